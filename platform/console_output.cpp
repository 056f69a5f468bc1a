#include "platform/console_output.h"

#include "platform/file_io.h"
#include "platform/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

// sharedIfNeeded: a thread that the stop's tick wakes may fall back on the shared
// descriptor; any other drops the line.
int writeAfterStop(int fd, const char* data, std::size_t size, int waitMs, bool sharedIfNeeded) {
  const int way = afterStop(fd);
  // Without a descriptor of its own (a pipe or a terminal that another user opened), the
  // shared one, whose write may block: the stop's tick cuts it short on a thread it wakes.
  if (way == kNoneOfItsOwn && !sharedIfNeeded) return EAGAIN;
  RoomWait wait;
  wait.stopWaitMs = waitMs;
  wait.stalled = &g_stalled;
  wait.socket = way == kSocket;
  wait.blocks = way == kNoneOfItsOwn;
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
