#include "platform/console_output.h"

#include "platform/file_io.h"
#include "platform/stop_signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A line was dropped: the console is not being read.
std::atomic<bool> g_stalled{false};

// How a standard descriptor is written once a stop has come: a descriptor of its own,
// opened again non-blocking (the shared one keeps its flags, for the programs that share
// it), or one of these.
constexpr int kNotLookedAt = -1;
constexpr int kRegularFile = -2;  // no reader to wait for: written as it is
constexpr int kSocket = -3;       // cannot be opened again: sent to without waiting
constexpr int kNoneOfItsOwn = -4;
// By the standard descriptor's number.
std::atomic<int> g_afterStop[] = {{kNotLookedAt}, {kNotLookedAt}, {kNotLookedAt}};

int lookAt(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return kNoneOfItsOwn;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return kRegularFile;
  if (S_ISSOCK(st.st_mode)) return kSocket;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  // Neither a pipe nor a terminal waits here for its other end.
  const int own = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return own >= 0 ? own : kNoneOfItsOwn;
}

// Looked at once, by whichever thread comes first; never closed.
int afterStop(int fd) {
  std::atomic<int>& way = g_afterStop[fd];
  int known = way.load();
  if (known != kNotLookedAt) return known;
  const int found = lookAt(fd);
  if (way.compare_exchange_strong(known, found)) return found;
  if (found >= 0) ::close(found);
  return known;
}

// Without a descriptor of its own (a pipe or a terminal that another user opened): in
// pieces that a pipe with room takes whole, each after the console says it has room. A
// write that blocks all the same (a terminal) is cut short by the stop's tick on the run's
// thread, and the line is dropped.
int writeSharedInPieces(int fd, const char* data, std::size_t size, int waitMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(g_stalled.load() ? 0 : waitMs);
  while (size > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd out{fd, POLLOUT, 0};
    const int ready = ::poll(&out, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    const ssize_t n = ready > 0 ? ::write(fd, data, std::min<std::size_t>(size, PIPE_BUF)) : -1;
    if (ready <= 0 || (n < 0 && cutShortByStop(errno))) {
      g_stalled.store(true);
      return EAGAIN;
    }
    if (n <= 0) return n < 0 ? lastErrno() : EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  g_stalled.store(false);
  return 0;
}

// sharedIfNeeded: a thread that the stop's tick wakes may fall back on the shared
// descriptor; any other drops the line.
int writeAfterStop(int fd, const char* data, std::size_t size, int waitMs, bool sharedIfNeeded) {
  const int way = afterStop(fd);
  if (way == kNoneOfItsOwn) return sharedIfNeeded ? writeSharedInPieces(fd, data, size, waitMs) : EAGAIN;
  RoomWait wait;
  wait.stopWaitMs = waitMs;
  wait.stalled = &g_stalled;
  wait.socket = way == kSocket;
  return writeWaitingForRoom(way >= 0 ? way : fd, data, size, wait);
}

int writeAllTo(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // The stop's signal cuts a blocked write short; a console no one reads must not
    // take it up again.
    if (stopSignal() != 0) return writeAfterStop(fd, data, size, kStopWriteWaitMs, isWokenAtStop());
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? lastErrno() : EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int writeStandardOutput(const char* data, std::size_t size) { return writeAllTo(STDOUT_FILENO, data, size); }

int writeStandardError(const char* data, std::size_t size) { return writeAllTo(STDERR_FILENO, data, size); }

int writeStandardOutputAtOnce(const char* data, std::size_t size) {
  return writeAfterStop(STDOUT_FILENO, data, size, 0, false);
}

int writeStandardErrorAtOnce(const char* data, std::size_t size) {
  return writeAfterStop(STDERR_FILENO, data, size, 0, false);
}

bool consoleWriteFailsForGood(int error) { return error != EAGAIN && error != EWOULDBLOCK; }

}  // namespace platform
