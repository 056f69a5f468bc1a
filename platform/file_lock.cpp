#include "platform/file_lock.h"

#include "platform/file_io.h"
#include "platform/stop_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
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

struct Held {
  dev_t dev;
  ino_t ino;
  bool used;
};

// A few files at most (the log, and a descriptor kept of it for the stop's line); plain
// data without a destructor, as the log may be closed while the program's statics go.
constexpr int kMaxHeld = 16;
std::mutex g_heldMutex;
Held g_held[kMaxHeld];

Held* findHeld(const struct stat& file) {
  for (Held& held : g_held)
    if (held.used && held.dev == file.st_dev && held.ino == file.st_ino) return &held;
  return nullptr;
}

}  // namespace

// Past kMaxHeld a hold is not noted: a write of the process's own then waits for it as for
// another's, as it did before holds were noted.
void noteOwnHold(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  const std::lock_guard<std::mutex> lock(g_heldMutex);
  for (Held& held : g_held) {
    if (held.used) continue;
    held = {st.st_dev, st.st_ino, true};
    return;
  }
}

void forgetOwnHold(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  const std::lock_guard<std::mutex> lock(g_heldMutex);
  if (Held* held = findHeld(st)) held->used = false;
}

bool isOwnHold(const struct stat& file) {
  const std::lock_guard<std::mutex> lock(g_heldMutex);
  return findHeld(file) != nullptr;
}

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
