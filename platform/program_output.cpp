/*
 * Sends a program's output to a path, keeping or dropping the result once the program is done.
 * open() splits the path into a held directory and a last name. It then either opens a non-regular
 * file there without blocking, or removes a regular file and starts an unnamed (O_TMPFILE) or
 * hidden temporary file beside it. write() follows the route open() chose, and keep() gives a new
 * file the name before discard() closes everything; fd_, dir_, name_, tempName_ and isNew_ carry
 * that state between the calls.
 */
#include "platform/program_output.h"

#include "platform/file_io.h"
#include "platform/file_system_detail.h"
#include "platform/path_at.h"
#include "platform/stop_signals.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int openNoWait(int dir, const char* name, int flags, mode_t mode) {
  int fd = -1;
  // The error is put into errno so that the caller reads it with lastErrno(), as after a plain
  // openat.
  if (const int error = openUnlessStopped(dir, name, flags, static_cast<int>(mode), fd)) {
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

ProgramOutputFile::~ProgramOutputFile() { discard(); }

int ProgramOutputFile::open(const QString& path) {
  // A new file left unkept by an earlier open is removed here, before anything else is opened.
  discard();
  const PathAt at(path);
  if (at.error() != 0) return at.error();
  const QByteArray& whole = at.nameBytes();
  // For "out.txt" slash is -1, so name is the whole path and the directory is "."; for
  // "a/b/out.txt" name is "out.txt".
  const int slash = whole.lastIndexOf('/');
  const QByteArray name = whole.mid(slash + 1);
  UniqueFd dir(-1);
  if (const int rc = openDirectoryPath(at.dir(), slash < 0 ? QByteArrayLiteral(".") : directoryOf(whole), false, dir))
    return rc;

  struct stat st;
  // A link is looked at itself, so it counts as not regular and is opened through below rather
  // than removed.
  const bool there = ::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there && errno != ENOENT) return lastErrno();
  if (there && !S_ISREG(st.st_mode)) {
    // Written itself, never waited on: a pipe without a reader is refused.
    const int fd = openNoWait(dir.get(), name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return lastErrno();
    fd_ = fd;
    return 0;
  }
  // ENOENT is accepted: the file may have gone between the fstatat and the unlinkat.
  if (there && ::unlinkat(dir.get(), name.constData(), 0) != 0 && errno != ENOENT) return lastErrno();
  int fd = ::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  // Only these three errors lead on to the named temporary below; any other ends the open.
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return lastErrno();
  QByteArray temp;
  // O_EXCL makes a clashing name fail with EEXIST, which only tries another name, at most
  // kTempAttempts times.
  for (int i = 0; fd < 0 && i < detail::kTempAttempts; ++i) {
    temp = detail::tempNameBeside(name);
    fd = ::openat(dir.get(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return lastErrno();
  }
  if (fd < 0) return EEXIST;
  fd_ = fd;
  // Holding the directory lets keep() link or rename into this same directory even if the path
  // changes meanwhile.
  dir_ = dir.release();
  name_ = name;
  tempName_ = temp;
  isNew_ = true;
  return 0;
}

int ProgramOutputFile::write(const char* data, std::size_t size) {
  if (fd_ < 0) return EBADF;
  // A new file never waits; a file written itself was opened non-blocking, and EAGAIN from its
  // wait for room is reported as kStopped.
  if (isNew_) return writeAll(fd_, data, size);
  RoomWait wait;
  wait.untilStop = true;
  const int rc = writeWaitingForRoom(fd_, data, size, wait);
  return rc == EAGAIN ? kStopped : rc;
}

int ProgramOutputFile::keep() {
  if (fd_ < 0) return EBADF;
  int rc = 0;
  // An empty tempName_ marks an unnamed O_TMPFILE file, which is linked straight to name_; a
  // hidden temporary is renamed over it instead.
  if (isNew_ && tempName_.isEmpty()) {
    rc = detail::linkUnnamedAt(fd_, dir_, name_.constData());
    // Something came under the name meanwhile: linked beside it, then put over it.
    if (rc == EEXIST) rc = detail::linkUnnamedBeside(fd_, dir_, name_, tempName_);
  }
  if (rc == 0 && isNew_ && !tempName_.isEmpty()) {
    rc = detail::renameOverAt(dir_, tempName_, name_);
    if (rc == 0) tempName_.clear();
  }
  // A file written itself keeps what reached it.
  if (rc == 0 && isNew_) isNew_ = false;
  // After a failure isNew_ is still set, so discard() also removes any hidden temporary left
  // behind.
  discard();
  return rc;
}

void ProgramOutputFile::discard() {
  if (isNew_ && !tempName_.isEmpty()) (void)::unlinkat(dir_, tempName_.constData(), 0);
  if (fd_ >= 0) ::close(fd_);
  if (dir_ >= 0) ::close(dir_);
  fd_ = -1;
  dir_ = -1;
  name_.clear();
  tempName_.clear();
  isNew_ = false;
}

}  // namespace platform
