#pragma once

#include <cstddef>

namespace platform {

// How long a console or log line waits for room once a stop has come; a line that finds
// none is dropped, and the lines after it then wait for none at all until one goes through.
constexpr int kStopWriteWaitMs = 100;

// Writes all the bytes to standard output, or standard error, past interruptions and short
// writes, at once and without a lock (a thread that must not wait on one held by another
// may call it): 0 or errno (EPIPE once the reader has gone). Once a stop has come, a
// console that no one reads holds nothing up: the write goes through a descriptor of its
// own that never blocks (the console opened again non-blocking; a socket is sent to
// without waiting; a regular file is written as it is), waits as said above and gives
// EAGAIN for a line it dropped. Where no such descriptor can be had (a console opened by
// another user), it writes through the shared one in pieces after the console says it
// has room; a piece that blocks all the same is cut short by the stop's tick on the run's
// thread (on another, it waits for the console).
[[nodiscard]] int writeStandardOutput(const char* data, std::size_t size);
[[nodiscard]] int writeStandardError(const char* data, std::size_t size);

// For any thread once a stop has come: only what the console takes at once is written,
// through a descriptor that never blocks, and nothing where none can be had.
[[nodiscard]] int writeStandardOutputAtOnce(const char* data, std::size_t size);
[[nodiscard]] int writeStandardErrorAtOnce(const char* data, std::size_t size);

// Whether a console write that failed with the error would fail for every later line too:
// any failure but a full pipe of a non-blocking console, or a line dropped in a stop.
bool consoleWriteFailsForGood(int error);

}  // namespace platform
