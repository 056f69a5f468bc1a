#include "platform/file_system.h"

#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/file_system_detail.h"
#include "platform/path_at.h"
#include "platform/unique_fd.h"
#include "platform/whole_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace detail {

EntryKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

FileId idOf(const struct stat& st) {
  FileId id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.valid = true;
  return id;
}

bool widenForOwner(int dirFd, const char* name, mode_t bits, mode_t* was) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) return false;
  if ((st.st_mode & bits) == bits) return false;
  if (was) *was = st.st_mode & 07777;
  const mode_t mode = (st.st_mode & 07777) | bits;
  if (::fchmodat(dirFd, name, mode, AT_SYMLINK_NOFOLLOW) == 0) return true;
  // Without /proc the C library cannot change bits without following; the entry was
  // not a link a moment ago.
  return (errno == EOPNOTSUPP || errno == ENOSYS) && ::fchmodat(dirFd, name, mode, 0) == 0;
}

int linkUnnamedAt(int fd, int dir, const char* name) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return lastErrno();
  return ::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0 ? 0 : lastErrno();
}

int linkUnnamedBeside(int fd, int dir, const QByteArray& target, QByteArray& temp) {
  int rc = EEXIST;
  for (int i = 0; i < kTempAttempts && rc == EEXIST; ++i) {
    temp = tempNameBeside(target);
    rc = linkUnnamedAt(fd, dir, temp.constData());
  }
  if (rc != 0) temp.clear();
  return rc;
}

QByteArray tempNameBeside(const QByteArray& target) {
  static std::atomic<unsigned> counter{0};
  const int slash = target.lastIndexOf('/');
  // Room for the added parts within the 255 bytes a name may hold.
  const QByteArray base = target.mid(slash + 1).left(200);
  QByteArray name = target.left(slash + 1);
  name += '.';
  name += base;
  name += '.';
  static const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid()));
  name += pid;
  name += '.';
  name += QByteArray::number(counter.fetch_add(1, std::memory_order_relaxed));
  name += ".tmp";
  return name;
}

int renameOverAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to) {
  if (::renameat(fromDir, from.constData(), toDir, to.constData()) == 0) return 0;
  int error = errno;
  mode_t was = 0;
  if (isRefused(error) && widenForOwner(toDir, to.constData(), S_IRUSR | S_IWUSR, &was)) {
    if (::renameat(fromDir, from.constData(), toDir, to.constData()) == 0) return 0;
    error = errno;
    // A failed rename leaves the target as it was, its bits too.
    if (::fchmodat(toDir, to.constData(), was, AT_SYMLINK_NOFOLLOW) != 0 && (errno == EOPNOTSUPP || errno == ENOSYS))
      (void)::fchmodat(toDir, to.constData(), was, 0);
  }
  return error;
}

int statPath(const QString& path, bool followLinks, struct stat& st) {
  const PathAt at(path);
  if (at.error() != 0) return at.error();
  return ::fstatat(at.dir(), at.name(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0 : lastErrno();
}

}  // namespace detail

namespace {

EntryKind kindAt(const QString& path, bool followLinks, int* error) {
  struct stat st;
  const int rc = detail::statPath(path, followLinks, st);
  if (error) *error = rc == ENOENT || rc == ENOTDIR ? 0 : rc;
  return rc == 0 ? detail::kindOfMode(st.st_mode) : EntryKind::None;
}

bool isDirectoryAt(const PathAt& at) {
  struct stat st;
  return ::fstatat(at.dir(), at.name(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

EntryKind entryKind(const QString& path, int* error) { return kindAt(path, false, error); }

EntryKind entryKindThroughLinks(const QString& path, int* error) { return kindAt(path, true, error); }

FileId fileId(const QString& path, bool followLinks) {
  struct stat st;
  return detail::statPath(path, followLinks, st) == 0 ? detail::idOf(st) : FileId();
}

bool isSameOrAboveDirectory(const QString& dir, const QString& path) {
  struct stat st;
  if (detail::statPath(dir, true, st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const FileId wanted = detail::idOf(st);
  // The deepest directory of path that is there.
  QByteArray native = QFile::encodeName(path);
  UniqueFd at(-1);
  while (openDirectoryPath(AT_FDCWD, native, false, at) != 0) {
    if (native == "/" || native == ".") return false;
    int end = native.size();
    while (end > 1 && native.at(end - 1) == '/') --end;
    const int slash = native.lastIndexOf('/', end - 1);
    native = slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : native.left(slash);
  }
  // Up by "..", which ends at the root (its own parent).
  constexpr int kMaxLevels = 1 << 16;
  for (int level = 0; level < kMaxLevels; ++level) {
    if (::fstat(at.get(), &st) != 0) return false;
    const FileId here = detail::idOf(st);
    if (here == wanted) return true;
    UniqueFd parent(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0 || ::fstat(parent.get(), &st) != 0) return false;
    if (detail::idOf(st) == here) return false;
    at.reset(parent.release());
  }
  return true;
}

FileId fileIdOfOpen(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? detail::idOf(st) : FileId();
}

namespace {

bool isSet(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

enum class Placement { New, Exchanged, Replaced };

// The copy at temp takes the target's place. Where the system can, the two swap names,
// so that the old target stays whole under temp until the source has gone; a missing
// target is never made over one that appeared meanwhile.
int putInPlace(int dir, const QByteArray& temp, const QByteArray& target, Placement& placed) {
  placed = Placement::Replaced;
  struct stat st;
  if (::fstatat(dir, target.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return lastErrno();
    placed = Placement::New;
    if (::renameat2(dir, temp.constData(), dir, target.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return lastErrno();
  } else if (S_ISDIR(st.st_mode)) {
    return EISDIR;
  } else if (::renameat2(dir, temp.constData(), dir, target.constData(), RENAME_EXCHANGE) == 0) {
    placed = Placement::Exchanged;
    return 0;
  } else if (errno != EINVAL && errno != ENOSYS) {
    return lastErrno();
  }
  return detail::renameOverAt(dir, temp, target);
}

// A file or a link moved to another file system: copied beside the target, put in its
// place, and the source removed; where the source cannot go, the target is put back.
int moveAcross(const PathAt& f, const PathAt& t, bool asLink, const std::atomic<bool>* stop) {
  // No copy is made for a source whose directory's bits keep it.
  if (::faccessat(f.dir(), directoryOf(f.nameBytes()).constData(), W_OK | X_OK, AT_EACCESS) != 0) return lastErrno();
  QByteArray temp;
  int rc = detail::copyBeside(f.dir(), f.nameBytes(), t.dir(), t.nameBytes(), asLink, stop, temp);
  if (rc != 0) return rc;
  // From here the move ends whole or not at all.
  Placement placed = Placement::New;
  rc = isSet(stop) ? ECANCELED : putInPlace(t.dir(), temp, t.nameBytes(), placed);
  if (rc != 0) {
    (void)::unlinkat(t.dir(), temp.constData(), 0);  // rc tells the failure
    return rc;
  }
  if (::unlinkat(f.dir(), f.name(), 0) == 0) {
    if (placed == Placement::Exchanged) (void)::unlinkat(t.dir(), temp.constData(), 0);  // the old target
    return 0;
  }
  rc = lastErrno();
  // The source stays, and the target is what it was; where the old target is gone, the
  // copy stays rather than nothing.
  if (placed == Placement::Exchanged) {
    if (::renameat2(t.dir(), temp.constData(), t.dir(), t.name(), RENAME_EXCHANGE) == 0)
      (void)::unlinkat(t.dir(), temp.constData(), 0);
  } else if (placed == Placement::New) {
    (void)::unlinkat(t.dir(), t.name(), 0);
  }
  return rc;
}

}  // namespace

int renamePath(const QString& from, const QString& to, const std::atomic<bool>* stop) {
  const PathAt f(from);
  const PathAt t(to, detail::kTempRoom);
  if (f.error() != 0 || t.error() != 0) return f.error() != 0 ? f.error() : t.error();
  const int rc = detail::renameOverAt(f.dir(), f.nameBytes(), t.dir(), t.nameBytes());
  if (rc != EXDEV) return rc;
  const EntryKind kind = entryKind(from);
  if (kind != EntryKind::File && kind != EntryKind::Link) return rc;
  return moveAcross(f, t, kind == EntryKind::Link, stop);
}

namespace {

// Renames of directories onto names of one directory take turns, so that runs at once
// each set an old tree aside and put their own in its place without the other between:
// a lock of that directory (flock, as writers of one file take theirs), held from the
// look at the target until the new tree has its name. A directory that cannot be opened
// for reading, or one whose file system has no such locks, gives no turn.
class DirectoryTurn {
 public:
  int take(int dir, const QByteArray& name) {
    fd_.reset(::openat(dir, directoryOf(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd_.get() < 0) return 0;
    int rc = tryWriterTurn(fd_.get());
    if (heldByAnother(rc)) rc = waitForWriterTurn(fd_.get(), kWriterTurnWaitMs);
    return rc == ENOLCK || rc == EINVAL || rc == EBADF || rc == EOPNOTSUPP ? 0 : rc;
  }
  void release() { fd_.reset(-1); }

 private:
  UniqueFd fd_{-1};
};

}  // namespace

int renameDirectoryReplacing(const QString& from, const QString& to, const std::atomic<bool>* stop,
                             LeftOver* left) {
  const QByteArray path = QFile::encodeName(to);
  const PathAt f(from);
  const PathAt t(path, detail::kTempRoom);
  if (f.error() != 0 || t.error() != 0) return f.error() != 0 ? f.error() : t.error();
  DirectoryTurn turn;
  if (const int rc = turn.take(t.dir(), t.nameBytes())) return rc;
  if (isSet(stop)) return ECANCELED;
  struct stat st;
  if (::fstatat(t.dir(), t.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
    return detail::renameOverAt(f.dir(), f.nameBytes(), t.dir(), t.nameBytes());
  QByteArray aside;
  int rc = EEXIST;
  for (int i = 0; i < detail::kTempAttempts && rc == EEXIST; ++i) {
    aside = detail::tempNameBeside(t.nameBytes());
    // Never over an entry of that name.
    rc = ::renameat2(t.dir(), t.name(), t.dir(), aside.constData(), RENAME_NOREPLACE) == 0 ? 0 : lastErrno();
    if (rc == EINVAL && ::fstatat(t.dir(), aside.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      rc = ::renameat(t.dir(), t.name(), t.dir(), aside.constData()) == 0 ? 0 : lastErrno();
  }
  if (rc != 0) return rc;
  // The old tree by its whole path, for the caller to name where it stays.
  const QString asidePath =
      QFile::decodeName(t.isSplit() ? path.left(path.size() - t.nameBytes().size()) + aside : aside);
  const auto tell = [left, &asidePath](int error) {
    if (!left) return;
    left->path = asidePath;
    left->error = error;
  };
  rc = detail::renameOverAt(f.dir(), f.nameBytes(), t.dir(), t.nameBytes());
  if (rc != 0) {
    // Back where it was; rc tells the failure.
    if (::renameat(t.dir(), aside.constData(), t.dir(), t.name()) != 0) tell(lastErrno());
    return rc;
  }
  // The old tree is this run's alone now: it is removed after the turn.
  turn.release();
  rc = removeTree(asidePath, stop);
  if (rc != 0) tell(rc);
  return 0;
}

QString currentDirectory() {
  // The C library's own buffer goes past PATH_MAX.
  char* path = ::getcwd(nullptr, 0);
  if (!path) return QString();
  const QString out = QFile::decodeName(path);
  std::free(path);
  return out;
}

int setCurrentDirectory(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (native.size() < PATH_MAX) {
    errno = 0;
    return QDir::setCurrent(path) ? 0 : lastErrno();
  }
  UniqueFd dir(-1);
  const int rc = openDirectoryPath(AT_FDCWD, native, false, dir);
  if (rc != 0) return rc;
  return ::fchdir(dir.get()) == 0 ? 0 : lastErrno();
}

ChildDirectory::ChildDirectory(const QString& path) : path_(path) {
  const QByteArray native = QFile::encodeName(path);
  if (native.size() < PATH_MAX) return;
  UniqueFd dir(-1);
  error_ = openDirectoryPath(AT_FDCWD, native, false, dir);
  if (error_ != 0) return;
  fd_ = dir.release();
  path_ = QStringLiteral("/proc/self/fd/") + QString::number(fd_);
}

ChildDirectory::~ChildDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

int makeDirectory(const QString& path) {
  const PathAt at(path);
  if (at.error() != 0) return at.error();
  if (::mkdirat(at.dir(), at.name(), 0777) == 0) return 0;
  const int error = lastErrno();
  return error == EEXIST && isDirectoryAt(at) ? 0 : error;
}

int makeDirectoryPath(const QString& path, bool* made) {
  if (made) *made = false;
  const QByteArray native = QFile::encodeName(path);
  int error = 0;
  {
    const PathAt at(native);
    error = at.error();
    if (error == 0) {
      if (::mkdirat(at.dir(), at.name(), 0777) == 0) {
        if (made) *made = true;
        return 0;
      }
      error = lastErrno();
      if (error == EEXIST) return isDirectoryAt(at) ? 0 : EEXIST;
    }
  }
  if (error != ENOENT) return error;
  // A directory above is missing too: the path is made from its top down.
  UniqueFd dir(-1);
  error = openDirectoryPath(AT_FDCWD, native, true, dir);
  if (error == 0 && made) *made = true;
  return error;
}

}  // namespace platform
