#include "platform/stop_aware_file.h"

#include "platform/path_at.h"
#include "platform/stop_signals.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

StopAwareFile::~StopAwareFile() { close(); }

int StopAwareFile::openForReading(const QString& path) {
  close();
  stopped_ = false;
  // Past PATH_MAX, from the parent directory as the walks reach it.
  const PathAt at(path);
  if (at.error() != 0) return at.error();
  // Blocking: a named pipe is opened once a writer comes, or given up at a stop.
  int handle;
  while ((handle = ::openat(at.dir(), at.name(), O_RDONLY | O_CLOEXEC)) < 0) {
    const int error = errno;
    if (cutShortByStop(error)) stopped_ = true;
    if (error != EINTR || stopped_) return error;
  }
  // A directory opens for reading too, and would read as an empty file.
  struct stat info;
  const int refused = ::fstat(handle, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  if (refused != 0) {
    ::close(handle);
    return refused;
  }
  fd_ = handle;
  if (!QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    close();
    return EINVAL;
  }
  return 0;
}

void StopAwareFile::close() {
  if (isOpen()) QIODevice::close();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

qint64 StopAwareFile::readData(char* data, qint64 maxSize) {
  if (fd_ < 0) return -1;
  const size_t wanted = static_cast<size_t>(qMin<qint64>(maxSize, INT_MAX));
  for (;;) {
    const ssize_t got = ::read(fd_, data, wanted);
    if (got >= 0) return got;
    const int error = errno;
    if (error == EINTR && !cutShortByStop(error)) continue;
    stopped_ = cutShortByStop(error);
    return -1;
  }
}

qint64 StopAwareFile::writeData(const char*, qint64) { return -1; }

}  // namespace platform
