#pragma once

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

// Small pieces of the platform's own file code, shared by its files.
namespace platform {

// errno, or EIO for a call that failed without setting it.
int lastErrno();

// The one call through which the platform's files are written: at the offset, or at the
// file's position where the offset is negative. It is write(2) or pwrite(2); a test puts
// in one of its own to make writes fail as on a full disk.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size, off_t offset);
// nullptr puts the system's call back.
void setWriteCallForTesting(WriteCall call);

// Writes all size bytes at the file's position, past interruptions and short writes:
// 0 or errno.
[[nodiscard]] int writeAll(int fd, const char* data, std::size_t size);

// Writes all size bytes from the offset on; written counts the bytes that reached the
// file, also when the write fails. 0 or errno.
[[nodiscard]] int writeAllAt(int fd, const char* data, std::size_t size, off_t offset, std::size_t& written);

// As writeAllAt (a negative offset writes at the file's position), for the long writes of
// whole files: in pieces of at most kWritePiece with a look at the stop before each, and a
// call that the stop cut short (a pipe that no one reads) is not tried again. ECANCELED
// once a stop has come.
[[nodiscard]] int writeAllUnlessStopped(int fd, const char* data, std::size_t size, off_t offset, std::size_t& written);
// A stop is heard within the time a slow disk takes to write this much.
constexpr std::size_t kWritePiece = std::size_t(4) << 20;

// fsync(2) of a file written whole, with its data sent to the disk a piece at a time
// before and a look at the stop between the pieces and after the sync: a stop that
// comes meanwhile is heard within one piece's write, not at the end of the whole file,
// and is not taken for a sync that went through. 0, errno, or ECANCELED once a stop has
// come.
[[nodiscard]] int syncUnlessStopped(int fd);

// How a write to a descriptor that never blocks waits for room for its line.
struct RoomWait {
  // Once a stop has come, the line waits at most this long in all, and not at all while
  // stalled is set; a line that finds no room in time is dropped.
  int stopWaitMs = 0;
  // Before a stop, the line waits as long as it takes (the stop's signal cuts the wait
  // short); without it, as after one.
  bool untilStop = false;
  // Of the reader: set by a dropped line, cleared by a line that went through whole.
  std::atomic<bool>* stalled = nullptr;
  // A socket, which cannot be opened again non-blocking, is sent to with MSG_DONTWAIT.
  bool socket = false;
  // A descriptor that blocks (one shared with others that cannot be had non-blocking): it
  // is written after it says it has room, in pieces; a piece that blocks all the same is
  // cut short by the stop's tick on a thread it wakes.
  bool blocks = false;
};

// The one room-wait: writes all the bytes to a descriptor opened non-blocking (a pipe, a
// terminal; a regular file takes them at once) or one that blocks, as said, waiting for
// room as the line asks: 0, EAGAIN for a line that was dropped (its start may have been
// written), or errno.
[[nodiscard]] int writeWaitingForRoom(int fd, const char* data, std::size_t size, const RoomWait& wait);

// A file opened non-blocking, so that a pipe without a reader is refused instead of
// waited on, is made blocking for its writes: what it is, or false with errno.
bool makeBlocking(int fd, struct stat& st);

// The process's file-creation mask.
mode_t processUmask();

// The directory of a path in "/" form: "." for a bare name, "/" for one right below the root.
QByteArray directoryOf(const QByteArray& path);

}  // namespace platform
