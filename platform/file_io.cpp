#include "platform/file_io.h"

#include "platform/stop_signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

ssize_t systemWrite(int fd, const void* data, std::size_t size, off_t offset) {
  return offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
}

std::atomic<WriteCall> g_write{systemWrite};

// A negative offset writes at the file's position.
int writeFrom(int fd, const char* data, std::size_t size, off_t offset, std::size_t& written, bool stoppable) {
  const WriteCall call = g_write.load(std::memory_order_relaxed);
  written = 0;
  while (written < size) {
    if (stoppable && stopSignal() != 0) return kStopped;
    const off_t at = offset < 0 ? -1 : offset + static_cast<off_t>(written);
    const std::size_t piece = stoppable ? std::min(size - written, kWritePiece) : size - written;
    const ssize_t n = call(fd, data + written, piece, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lastErrno();
    // A file that takes nothing would be asked again for ever.
    if (n == 0) return EIO;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

// Read once: umask() can only be read by setting it, and only tasks on the one task
// thread create files.
mode_t processUmask() {
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return mask;
}

int lastErrno() { return errno != 0 ? errno : EIO; }

void setWriteCallForTesting(WriteCall call) { g_write = call ? call : systemWrite; }

int writeAll(int fd, const char* data, std::size_t size) {
  std::size_t written = 0;
  return writeFrom(fd, data, size, -1, written, false);
}

int writeAllAt(int fd, const char* data, std::size_t size, off_t offset, std::size_t& written) {
  return writeFrom(fd, data, size, offset < 0 ? 0 : offset, written, false);
}

int syncUnlessStopped(int fd) {
  // A slow disk writes this much in about a second.
  constexpr off_t kSyncPiece = off_t(1) << 20;
  struct stat st;
  if (::fstat(fd, &st) != 0) return lastErrno();
  // The whole file is sent on its way at once, and waited for a piece at a time. Where the
  // pieces cannot be waited for on their own (not a regular file, a file system without
  // it), the sync waits for them all.
  bool inPieces = S_ISREG(st.st_mode) && st.st_size > kSyncPiece;
  if (inPieces && ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) {
    if (errno != EINVAL && errno != ESPIPE && errno != ENOSYS && errno != EINTR) return lastErrno();
    inPieces = false;
  }
  constexpr unsigned kWait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  for (off_t at = 0; inPieces && at < st.st_size;) {
    if (stopSignal() != 0) return kStopped;
    if (::sync_file_range(fd, at, kSyncPiece, kWait) == 0) {
      at += kSyncPiece;
    } else if (errno != EINTR) {
      return lastErrno();
    }
  }
  for (;;) {
    if (stopSignal() != 0) return kStopped;
    if (::fsync(fd) == 0) break;
    if (errno != EINTR) return lastErrno();
  }
  return stopSignal() != 0 ? kStopped : 0;
}

int writeAllUnlessStopped(int fd, const char* data, std::size_t size, off_t offset, std::size_t& written) {
  return writeFrom(fd, data, size, offset, written, true);
}

int writeWaitingForRoom(int fd, const char* data, std::size_t size, const RoomWait& wait) {
  using Clock = std::chrono::steady_clock;
  // A descriptor that says it has room and then takes nothing is asked again only after this.
  constexpr int kRoomRetryMs = 10;
  Clock::time_point deadline;
  bool timed = false;
  bool saidRoom = false;
  auto dropped = [&wait] {
    if (wait.stalled) wait.stalled->store(true);
    return EAGAIN;
  };
  if (wait.blocks) {
    pollfd out{fd, POLLOUT, 0};
    saidRoom = ::poll(&out, 1, 0) > 0;
  }
  while (size > 0) {
    ssize_t n = -1;
    errno = EAGAIN;
    // A descriptor that blocks is written only after it says it has room, in pieces that a
    // pipe with room takes whole.
    if (wait.socket)
      n = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    else if (!wait.blocks)
      n = ::write(fd, data, size);
    else if (saidRoom)
      n = ::write(fd, data, std::min<std::size_t>(size, PIPE_BUF));
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      saidRoom = false;
      continue;
    }
    if (n == 0) return EIO;
    const int error = errno;
    if (error == EINTR && stopSignal() == 0) continue;
    if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) return error;
    // Until a stop, in slices: a thread that the stop's tick does not wake (one that reads a
    // program left running) looks at the stop between them.
    int timeout = kStopTickMs;
    if (!wait.untilStop || stopSignal() != 0) {
      if (!timed) {
        const bool stalled = wait.stalled && wait.stalled->load();
        deadline = Clock::now() + std::chrono::milliseconds(stalled ? 0 : wait.stopWaitMs);
        timed = true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // A write that blocked all the same (a file on a hung server) was cut short by the stop.
      if (left <= 0 || error == EINTR) return dropped();
      timeout = static_cast<int>(left);
    }
    if (saidRoom && !wait.blocks) {
      saidRoom = false;
      (void)::poll(nullptr, 0, std::min(timeout, kRoomRetryMs));
      continue;
    }
    // Past the wait the line is tried once more: a terminal does not always wake a writer
    // that waits for the room it makes. Interrupted, the stop is looked at again.
    pollfd out{fd, POLLOUT, 0};
    saidRoom = ::poll(&out, 1, timeout) > 0;
  }
  if (wait.stalled) wait.stalled->store(false);
  return 0;
}

bool makeBlocking(int fd, struct stat& st) {
  const int flags = ::fcntl(fd, F_GETFL);
  return ::fstat(fd, &st) == 0 && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

QByteArray directoryOf(const QByteArray& path) {
  const int slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

}  // namespace platform
