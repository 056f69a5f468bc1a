#pragma once

#include <sys/stat.h>

// Locks of an open file description, for files that several runs share. Unlike flock, a
// shared lock turns exclusive (and back) in one step or not at all; unlike the process's
// record locks, closing another descriptor of the file drops nothing, and a child process
// started later holds none. Each covers the whole file, however long.
namespace platform {

enum class FileLock { Shared, Exclusive };

// Takes the lock at once: 0, EAGAIN or EACCES while another holds it (heldByAnother),
// or errno (EINVAL or ENOLCK where the file system has no such locks).
[[nodiscard]] int tryFileLock(int fd, FileLock kind);

// Waits for the lock up to ms, cut short by a stop: 0, ETIMEDOUT, kStopped, or errno as
// tryFileLock gives it.
[[nodiscard]] int waitForFileLock(int fd, FileLock kind, int ms);

bool heldByAnother(int error);

// A writer's turn at a file: an exclusive lock of the file (flock) that a descriptor
// opened for reading takes as well as one opened for writing, so that every writer of the
// file can take it whatever its mode. Apart from the locks above: a reader's lock neither
// waits for a turn nor holds one up. The same results as the two calls above (ENOLCK,
// EINVAL or EBADF where the file system has no such locks).
[[nodiscard]] int tryWriterTurn(int fd);
[[nodiscard]] int waitForWriterTurn(int fd, int ms);

// Locks of this process's own that outlast one call (the log's shared lock, kept as long as
// the log is open): both kinds belong to an open file, not to the process, so a second
// open of the same file by the same process meets them as another's. A write of the
// process's own that meets one of them does not wait for itself: it looks here, by the
// file's device and inode, whether the holder is its own. Note when the lock is had, forget
// just before the descriptor that holds it is closed (a file noted twice is forgotten twice).
void noteOwnHold(int fd);
void forgetOwnHold(int fd);
bool isOwnHold(const struct stat& file);

}  // namespace platform
