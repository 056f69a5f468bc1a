#include "platform/file_lock.h"

#include "platform/file_io.h"
#include "platform/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// A stop that comes between the test of stopSignal and the wait is seen at the next tick.
constexpr int kWakeTickMs = kStopWakeTickMs;

struct flock wholeFile(FileLock kind) {
  struct flock lock {};
  lock.l_type = kind == FileLock::Exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;  // from 0 with length 0: the whole file, however long
  return lock;
}

timespec inTimespec(std::chrono::milliseconds ms) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ms.count() / 1000);
  t.tv_nsec = static_cast<long>(ms.count() % 1000) * 1000000L;
  return t;
}

// Tries once, then waits with block (a call that returns 0 once the lock is had, or fails
// with errno) until the lock is had, the time is up or a stop comes. The stop signal comes
// to the run's own thread (the stop's thread blocks it) and cuts the wait short; a timer of
// this thread wakes it at every tick to look at the clock.
template <typename Try, typename Block>
int waitTicking(int ms, Try tryLock, Block block) {
  const auto tryOnce = [&tryLock] {
    const int rc = tryLock();
    return heldByAnother(rc) ? ETIMEDOUT : rc;
  };
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = wakeSignal();
  event._sigev_un._tid = ::gettid();
  timer_t timer;
  if (ms <= 0 || !installWakeHandler() || ::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return tryOnce();
  itimerspec when{};
  when.it_value = inTimespec(std::chrono::milliseconds(std::min(ms, kWakeTickMs)));
  when.it_interval = inTimespec(std::chrono::milliseconds(kWakeTickMs));
  int result = ::timer_settime(timer, 0, &when, nullptr) == 0 ? -1 : tryOnce();
  while (result < 0) {
    if (stopSignal() != 0) {
      result = EINTR;
    } else if (block() == 0) {
      result = 0;
    } else if (errno != EINTR) {
      result = lastErrno();
    } else if (Clock::now() >= deadline) {
      result = ETIMEDOUT;
    }
  }
  ::timer_delete(timer);
  return result;
}

struct Held {
  dev_t dev;
  ino_t ino;
  OwnHold kind;
  bool used;
};

// A few files at most (the log, and a descriptor kept of it for the stop's line); plain
// data without a destructor, as the log may be closed while the program's statics go.
constexpr int kMaxHeld = 16;
std::mutex g_heldMutex;
Held g_held[kMaxHeld];

Held* findHeld(const struct stat& file, OwnHold kind) {
  for (Held& held : g_held)
    if (held.used && held.dev == file.st_dev && held.ino == file.st_ino && held.kind == kind) return &held;
  return nullptr;
}

}  // namespace

// Past kMaxHeld a hold is not noted: a write of the process's own then waits for it as for
// another's, as it did before holds were noted.
void noteOwnHold(int fd, OwnHold kind) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  const std::lock_guard<std::mutex> lock(g_heldMutex);
  for (Held& held : g_held) {
    if (held.used) continue;
    held = {st.st_dev, st.st_ino, kind, true};
    return;
  }
}

void forgetOwnHold(int fd, OwnHold kind) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  const std::lock_guard<std::mutex> lock(g_heldMutex);
  if (Held* held = findHeld(st, kind)) held->used = false;
}

bool isOwnHold(const struct stat& file, OwnHold kind) {
  const std::lock_guard<std::mutex> lock(g_heldMutex);
  return findHeld(file, kind) != nullptr;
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
  return waitTicking(ms, [fd, kind] { return tryFileLock(fd, kind); },
                     [fd, &lock] { return ::fcntl(fd, F_OFD_SETLKW, &lock); });
}

int tryWriterTurn(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return lastErrno();
  }
}

int waitForWriterTurn(int fd, int ms) {
  return waitTicking(ms, [fd] { return tryWriterTurn(fd); }, [fd] { return ::flock(fd, LOCK_EX); });
}

}  // namespace platform
