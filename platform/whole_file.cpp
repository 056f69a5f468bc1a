#include "platform/whole_file.h"

#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/file_replacement.h"
#include "platform/in_place_write.h"
#include "platform/rewrite_choice.h"
#include "platform/stop_signals.h"
#include "platform/unique_fd.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A writer that waited for a turn and found the file replaced by the writer before waits
// for the next one anew: the wait is for each writer under way, not for all of them, as a
// writer that comes again and again (another run's loop of stamps) would otherwise wear
// it out. So many writers one after another at most.
constexpr int kMaxWritersWaitedFor = 100000;

struct TurnWait {
  explicit TurnWait(int ms) : waitMs(ms), deadline(Clock::now() + std::chrono::milliseconds(ms)) {}
  bool over() const { return Clock::now() >= deadline; }
  void writerDone() {
    if (++writers >= kMaxWritersWaitedFor) return;
    deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  }
  int waitMs;
  Clock::time_point deadline;
  int writers = 0;
};

[[nodiscard]] unsigned lastError() { return static_cast<unsigned>(lastErrno()); }

bool isSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where the file system has no writer turns, writers go on without them.
bool turnsUnknown(int error) { return error == ENOLCK || error == EINVAL || error == EBADF || error == EOPNOTSUPP; }

// Waits for the turn at the file fd holds, then looks whether the name still gives that
// file: a writer before may have put a new file in its place meanwhile (Changed). The
// target then says what the file is now.
Attempt holdTurn(int fd, RewriteTarget& target, TurnWait& wait) {
  struct stat held, named;
  int rc = tryWriterTurn(fd);
  const bool waited = heldByAnother(rc);
  if (waited) rc = waitForWriterTurn(fd, msUntil(wait.deadline));
  if (rc != 0 && !turnsUnknown(rc)) return failedAt(WriteStep::Open, static_cast<unsigned>(rc));
  if (::fstat(fd, &held) != 0) return failedAt(WriteStep::Open, lastError());
  if (!S_ISREG(held.st_mode)) return {Outcome::Changed};
  if (::fstatat(target.dir.get(), target.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !isSameFile(held, named)) {
    if (waited) wait.writerDone();
    return {Outcome::Changed};
  }
  target.old = named;
  return {};
}

// The turn of a rewrite, on a descriptor of its own: one opened for reading where the
// file may be read, for the old text of an edit.
struct Turn {
  UniqueFd fd{-1};
  bool readable = false;
};

// Files that are not a disk's regular files are written as they come, without turns.
Attempt takeTurn(RewriteTarget& target, TurnWait& wait, Turn& turn) {
  if (!target.exists || !S_ISREG(target.old.st_mode)) return {};
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int dir = target.dir.get();
  int opened = ::openat(dir, target.name.constData(), O_RDONLY | flags);
  turn.readable = opened >= 0;
  if (opened < 0 && errno == EACCES) opened = ::openat(dir, target.name.constData(), O_WRONLY | flags);
  if (opened < 0) {
    if (errno == ELOOP || errno == ENOENT) return {Outcome::Changed};
    if (errno == EINTR && stopSignal() != 0) return failedAt(WriteStep::Open, kStopped);
    // One that cannot be opened at all (neither read nor written by us) is reached only by
    // a new file, and the rewrite tells why not where that fails too.
    return {};
  }
  turn.fd.reset(opened);
  if (onPseudoFileSystem(opened)) return {};
  return holdTurn(opened, target, wait);
}

// The whole old text of an edit, maxBytes at most (EFBIG past that; ENOMEM where it does
// not fit in memory).
unsigned readOld(const RewriteTarget& target, const Turn& turn, qint64 maxBytes, QByteArray& old) {
  UniqueFd own(-1);
  int fd = turn.fd.get();
  if (!turn.readable) {
    own.reset(::openat(target.dir.get(), target.name.constData(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (own.get() < 0) return lastError();
    fd = own.get();
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) return lastError();
  if (st.st_size > maxBytes) return EFBIG;
  char buffer[65536];
  try {
    // Files of the kernel's say no size: theirs grows as it is read.
    old.reserve(static_cast<int>(st.st_size));
    for (;;) {
      const ssize_t n = ::pread(fd, buffer, sizeof buffer, old.size());
      if (n < 0 && errno == EINTR) {
        if (stopSignal() != 0) return kStopped;
        continue;
      }
      if (n < 0) return lastError();
      if (n == 0) return 0;
      if (old.size() + n > maxBytes) return EFBIG;
      old.append(buffer, static_cast<int>(n));
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

// The edit's new text; a text too large for memory is ENOMEM, not the end of the program.
unsigned edited(const TextEdit& edit, const QByteArray& old, QByteArray& text) {
  try {
    return edit(old, text);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

// The new text of a rewrite: given, or made from the old one in the writer's turn.
struct NewText {
  const QByteArray* given = nullptr;
  const TextEdit* edit = nullptr;
  qint64 maxOldBytes = 0;
  bool makeMissing = true;
};

[[nodiscard]] unsigned rewrite(const QString& path, const NewText& source, bool refuseReadOnly, int waitMs,
                               WriteStep& failedAt) {
  TurnWait wait(waitMs);
  for (;;) {
    failedAt = WriteStep::Open;
    if (stopSignal() != 0) return kStopped;
    RewriteTarget target;
    const unsigned rc = resolveTarget(path, target);
    if (rc != 0) return rc;
    if (refuseReadOnly && target.exists &&
        ::faccessat(target.dir.get(), target.name.constData(), W_OK, AT_EACCESS) != 0) {
      if (errno != ENOENT) return lastError();
      if (wait.over()) return EAGAIN;
      continue;  // removed meanwhile: made again
    }
    Turn turn;
    Attempt attempt = takeTurn(target, wait, turn);
    // The new file of the writer before is waited for anew.
    if (attempt.outcome == Outcome::Changed && wait.over()) return ETIMEDOUT;
    if (attempt.outcome == Outcome::Changed) continue;
    if (attempt.outcome == Outcome::Failed) return attempt.error;
    QByteArray text;
    const QByteArray* content = source.given;
    if (source.edit) {
      if (!target.exists && !source.makeMissing) return ENOENT;
      QByteArray old;
      unsigned edit = target.exists ? readOld(target, turn, source.maxOldBytes, old) : 0;
      if (edit == 0) edit = edited(*source.edit, old, text);
      if (edit != 0) return edit;
      content = &text;
    }
    attempt = {Outcome::CannotKeep};
    if (rewriteOf(target) == Rewrite::Replace) attempt = writeReplacement(target, *content);
    if (attempt.outcome == Outcome::CannotKeep) attempt = writeInPlace(target, *content, msUntil(wait.deadline));
    // Removed or replaced under the write (by another program than a writer in turn): the
    // file it is now is written, within the one wait.
    if (attempt.outcome == Outcome::Changed) {
      if (wait.over()) return EAGAIN;
      continue;
    }
    failedAt = attempt.step;
    return attempt.outcome == Outcome::Done ? 0 : attempt.error;
  }
}

// Cuts a closed file back to its old length.
bool cutAgain(const RewriteTarget& target, const struct stat& old) {
  UniqueFd fd(::openat(target.dir.get(), target.name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat now;
  return fd.get() >= 0 && ::fstat(fd.get(), &now) == 0 && now.st_ino == old.st_ino && now.st_dev == old.st_dev &&
         ::ftruncate(fd.get(), old.st_size) == 0;
}

// Removes the file that an append made, unless its name has gone to another file since.
void removeMade(const RewriteTarget& target, const struct stat& made) {
  struct stat named;
  if (::fstatat(target.dir.get(), target.name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      isSameFile(named, made))
    (void)::unlinkat(target.dir.get(), target.name.constData(), 0);
}

// The file to append to, open and, for a disk's regular file, in its turn; created when
// missing. Changed when another writer put a new file in its place meanwhile.
Attempt openForAppend(RewriteTarget& target, TurnWait& wait, UniqueFd& fd, bool& created,
                      struct stat& old) {
  const int dir = target.dir.get();
  const char* name = target.name.constData();
  // Non-blocking only while opening: a pipe without a reader is refused, not waited on.
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  created = false;
  int opened = -1;
  if (!target.exists) {
    opened = ::openat(dir, name, flags | O_CREAT | O_EXCL, 0666);
    created = opened >= 0;
  }
  if (opened < 0 && (target.exists || errno == EEXIST)) opened = ::openat(dir, name, flags);
  // Removed meanwhile: made again.
  if (opened < 0 && errno == ENOENT) return {Outcome::Changed};
  if (opened < 0) return failedAt(WriteStep::Open, lastError());
  fd.reset(opened);
  if (!makeBlocking(opened, old)) return failedAt(WriteStep::Open, lastError());
  if (!S_ISREG(old.st_mode) || onPseudoFileSystem(opened)) return {};
  const Attempt turn = holdTurn(opened, target, wait);
  if (turn.outcome == Outcome::Done) old = target.old;
  return turn;
}

}  // namespace

unsigned replaceFile(const QString& path, const QByteArray& content, WriteStep& failedAt) {
  NewText source;
  source.given = &content;
  return rewrite(path, source, false, kWriterTurnWaitMs, failedAt);
}

unsigned replaceFile(const QString& path, const QByteArray& content) {
  WriteStep failedAt;
  return replaceFile(path, content, failedAt);
}

unsigned editFile(const QString& path, qint64 maxOldBytes, int waitMs, const TextEdit& edit, WriteStep& failedAt,
                  bool makeMissing) {
  NewText source;
  source.edit = &edit;
  source.maxOldBytes = maxOldBytes;
  source.makeMissing = makeMissing;
  return rewrite(path, source, false, waitMs, failedAt);
}

unsigned writeWholeFile(const QString& path, const QByteArray& content, WriteStep& failedAt) {
  NewText source;
  source.given = &content;
  return rewrite(path, source, true, kWriterTurnWaitMs, failedAt);
}

unsigned appendToFile(const QString& path, const QByteArray& content, WriteStep& failedAt) {
  TurnWait wait(kWriterTurnWaitMs);
  for (;;) {
    failedAt = WriteStep::Open;
    if (stopSignal() != 0) return kStopped;
    // The file a link names is the one made here, and the one removed again.
    RewriteTarget target;
    const unsigned resolved = resolveTarget(path, target);
    if (resolved != 0) return resolved;
    UniqueFd fd(-1);
    bool created = false;
    struct stat old {};
    const Attempt opened = openForAppend(target, wait, fd, created, old);
    // A file made here that another writer replaced at once is gone with it.
    if (opened.outcome == Outcome::Changed && wait.over()) return ETIMEDOUT;
    if (opened.outcome == Outcome::Changed) continue;
    if (opened.outcome == Outcome::Failed) {
      if (created && fd.get() >= 0 && ::fstat(fd.get(), &old) == 0) removeMade(target, old);
      return opened.error;
    }
    failedAt = WriteStep::Write;
    const bool cutBack = S_ISREG(old.st_mode) && !created;
    std::size_t written = 0;
    unsigned rc = static_cast<unsigned>(writeAllUnlessStopped(
        fd.get(), content.constData(), static_cast<std::size_t>(content.size()), -1, written));
    if (rc != 0 && cutBack && ::ftruncate(fd.get(), old.st_size) != 0) failedAt = WriteStep::Restore;
    if (fd.close() != 0 && rc == 0) {
      rc = lastError();
      if (cutBack && !cutAgain(target, old)) failedAt = WriteStep::Restore;
    }
    if (rc != 0 && created) removeMade(target, old);
    return rc;
  }
}

QString fileErrorText(unsigned code) { return QString::fromLocal8Bit(std::strerror(static_cast<int>(code))); }

QString fileErrorText(unsigned code, WriteStep failedAt) {
  QString reason;
  if (failedAt == WriteStep::Open && code == ETIMEDOUT)
    reason = QStringLiteral("another process held it for longer than %1 ms").arg(kWriterTurnWaitMs);
  else if (failedAt == WriteStep::Open && code == EAGAIN)
    reason = QStringLiteral("other processes kept removing or replacing it for %1 ms").arg(kWriterTurnWaitMs);
  else if (failedAt == WriteStep::Open && code == kStopped)
    reason = QStringLiteral("a stop came before it was written");
  else if (code == kStopped)
    reason = QStringLiteral("a stop cut the write short");
  else
    reason = fileErrorText(code);
  return failedAt == WriteStep::Restore ? reason + QLatin1String("; its old text could not be put back") : reason;
}

}  // namespace platform
