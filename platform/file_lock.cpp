#include "platform/file_lock.h"

#include "platform/file_io.h"
#include "platform/stop_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

struct flock wholeFile(FileLock kind) {
  struct flock lock {};
  lock.l_type = kind == FileLock::Exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;  // from 0 with length 0: the whole file, however long
  return lock;
}

}  // namespace

int tryFileLock(int fd, FileLock kind) {
  struct flock lock = wholeFile(kind);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return lastErrno();
  }
}

bool heldByAnother(int error) { return error == EAGAIN || error == EACCES; }

int waitForFileLock(int fd, FileLock kind, int ms) {
  struct flock lock = wholeFile(kind);
  return waitUnlessStopped(ms, [fd, kind] { return tryFileLock(fd, kind); }, &heldByAnother,
                           [fd, &lock] { return ::fcntl(fd, F_OFD_SETLKW, &lock); });
}

int tryWriterTurn(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return lastErrno();
  }
}

int waitForWriterTurn(int fd, int ms) {
  return waitUnlessStopped(ms, [fd] { return tryWriterTurn(fd); }, &heldByAnother,
                           [fd] { return ::flock(fd, LOCK_EX); });
}

}  // namespace platform
