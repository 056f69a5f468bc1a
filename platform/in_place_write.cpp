#include "platform/in_place_write.h"

#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[nodiscard]] unsigned lastError() { return static_cast<unsigned>(lastErrno()); }

// The part of the old text that the new one overwrites, read before the file is touched.
struct KeptText {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;   // of the part kept, short of the wanted size where the file was
  off_t oldLength = 0;
};

// Reads up to size bytes from the file's start; a file that shrank meanwhile gives less.
unsigned keepHead(int fd, std::size_t size, KeptText& kept) {
  if (size == 0) return 0;
  kept.bytes.reset(new (std::nothrow) char[size]);
  if (!kept.bytes) return ENOMEM;
  while (kept.size < size) {
    const ssize_t n = ::pread(fd, kept.bytes.get() + kept.size, std::min(size - kept.size, kWritePiece),
                              static_cast<off_t>(kept.size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lastError();
    if (n == 0) return 0;
    kept.size += static_cast<std::size_t>(n);
  }
  return 0;
}

// Puts the old text back over the bytes that the new one changed, and the old length: a
// file that grew is cut back to it. Not once the file was cut: its old end is gone.
bool putBack(int fd, const KeptText& kept, std::size_t changed) {
  std::size_t written = 0;
  return writeAllAt(fd, kept.bytes.get(), std::min(changed, kept.size), 0, written) == 0 &&
         ::ftruncate(fd, kept.oldLength) == 0 && ::fsync(fd) == 0;
}

// A device, a pipe or a file of the kernel's takes the bytes as they come.
Attempt writeStream(UniqueFd& fd, const QByteArray& content) {
  std::size_t written = 0;
  unsigned rc = static_cast<unsigned>(writeAllUnlessStopped(
      fd.get(), content.constData(), static_cast<std::size_t>(content.size()), -1, written));
  if (fd.close() != 0 && rc == 0) rc = lastError();
  return rc == 0 ? Attempt{} : failedAt(WriteStep::Write, rc);
}

// Held against readers that lock the file while its text is half written: they wait for
// the write, not longer. Where the file system has no such locks, it goes on without.
unsigned holdAgainstReaders(int fd, int waitMs, const struct stat& file) {
  int rc = tryFileLock(fd, FileLock::Exclusive);
  // A file that this process holds a lock of itself (its own log) can never be had whole:
  // it is written without waiting for itself.
  if (heldByAnother(rc) && isOwnHold(file)) return 0;
  if (heldByAnother(rc)) rc = waitForFileLock(fd, FileLock::Exclusive, waitMs);
  return rc == 0 || rc == ETIMEDOUT || rc == kStopped ? static_cast<unsigned>(rc) : 0;
}

// A regular file of a disk: overwritten from its start, then synced, then cut to the new
// length and synced again, so that up to the cut every failure can be undone with only
// the overwritten part of the old text at hand.
Attempt writeFile(UniqueFd& fd, bool readable, const QByteArray& content, int waitMs) {
  struct stat now;
  if (::fstat(fd.get(), &now) != 0) return failedAt(WriteStep::Open, lastError());
  const unsigned held = holdAgainstReaders(fd.get(), waitMs, now);
  if (held != 0) return failedAt(WriteStep::Open, held);
  if (::fstat(fd.get(), &now) != 0) return failedAt(WriteStep::Open, lastError());
  const off_t length = static_cast<off_t>(content.size());
  KeptText kept;
  kept.oldLength = now.st_size;
  if (readable) {
    const unsigned rc = keepHead(fd.get(), static_cast<std::size_t>(std::min(now.st_size, length)), kept);
    if (rc != 0) return failedAt(WriteStep::Open, rc);
  }
  // Room for the whole new text first, where the file system can tell: a full disk
  // then fails before the file is touched.
  if (length > 0 && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, length) != 0 &&
      (errno == ENOSPC || errno == EDQUOT))
    return failedAt(WriteStep::Write, lastError());
  std::size_t written = 0;
  unsigned rc = static_cast<unsigned>(
      writeAllUnlessStopped(fd.get(), content.constData(), static_cast<std::size_t>(content.size()), 0, written));
  if (rc == 0) rc = static_cast<unsigned>(syncUnlessStopped(fd.get()));
  bool cut = false;
  if (rc == 0 && length < now.st_size) {
    if (::ftruncate(fd.get(), length) != 0) {
      rc = lastError();
    } else {
      cut = true;
      if (::fsync(fd.get()) != 0) rc = lastError();
    }
  }
  if (rc == 0) rc = fd.close() == 0 ? 0 : lastError();
  if (rc == 0) return {};
  const bool touched = written > 0 || cut;
  const bool restored = !touched || (readable && !cut && fd.get() >= 0 && putBack(fd.get(), kept, written));
  return failedAt(restored ? WriteStep::Write : WriteStep::Restore, rc);
}

}  // namespace

Attempt writeInPlace(const RewriteTarget& target, const QByteArray& content, int waitMs) {
  // Non-blocking only while opening: a pipe without a reader is refused, not waited on.
  const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  const bool regular = S_ISREG(target.old.st_mode);
  const int dir = target.dir.get();
  const char* name = target.name.constData();
  int opened = ::openat(dir, name, (regular ? O_RDWR : O_WRONLY) | flags);
  // A file we may write but not read is written all the same, its old text not kept.
  if (opened < 0 && regular && errno == EACCES) opened = ::openat(dir, name, O_WRONLY | flags);
  // Gone, or a link now: the name is looked at again.
  if (opened < 0)
    return errno == ELOOP || errno == ENOENT ? Attempt{Outcome::Changed} : failedAt(WriteStep::Open, lastError());
  UniqueFd fd(opened);
  struct stat now;
  if (!makeBlocking(fd.get(), now)) return failedAt(WriteStep::Open, lastError());
  if (now.st_dev != target.old.st_dev || now.st_ino != target.old.st_ino) return {Outcome::Changed};
  if (!S_ISREG(now.st_mode) || onPseudoFileSystem(fd.get())) return writeStream(fd, content);
  const bool readable = (::fcntl(fd.get(), F_GETFL) & O_ACCMODE) == O_RDWR;
  return writeFile(fd, readable, content, waitMs);
}

}  // namespace platform
