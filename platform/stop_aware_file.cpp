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
  error_ = 0;
  // Past PATH_MAX, from the parent directory as the walks reach it.
  const PathAt at(path);
  if (at.error() != 0) return at.error();
  // Blocking: a named pipe is opened once a writer comes, or given up at a stop.
  int handle = -1;
  if (const int error = openUnlessStopped(at.dir(), at.name(), O_RDONLY, 0, handle)) {
    error_ = error;
    return error;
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
  std::size_t got = 0;
  if (const int error = readUnlessStopped(fd_, data, wanted, -1, got)) {
    error_ = error;
    return -1;
  }
  return static_cast<qint64>(got);
}

bool StopAwareFile::stopped() const { return error_ == kStopped; }

qint64 StopAwareFile::writeData(const char*, qint64) { return -1; }

}  // namespace platform
