#include "platform/file_system.h"

#include "platform/file_io.h"
#include "platform/file_system_detail.h"
#include "platform/path_at.h"
#include "platform/unique_fd.h"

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

bool widenForOwner(int dirFd, const char* name, mode_t bits) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) return false;
  if ((st.st_mode & bits) == bits) return false;
  const mode_t mode = (st.st_mode & 07777) | bits;
  if (::fchmodat(dirFd, name, mode, AT_SYMLINK_NOFOLLOW) == 0) return true;
  // Without /proc the C library cannot change bits without following; the entry was
  // not a link a moment ago.
  return (errno == EOPNOTSUPP || errno == ENOSYS) && ::fchmodat(dirFd, name, mode, 0) == 0;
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
  if (isRefused(error) && widenForOwner(toDir, to.constData(), S_IRUSR | S_IWUSR)) {
    if (::renameat(fromDir, from.constData(), toDir, to.constData()) == 0) return 0;
    error = errno;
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

int renamePath(const QString& from, const QString& to) {
  const PathAt f(from);
  const PathAt t(to);
  if (f.error() != 0 || t.error() != 0) return f.error() != 0 ? f.error() : t.error();
  const int rc = detail::renameOverAt(f.dir(), f.nameBytes(), t.dir(), t.nameBytes());
  if (rc != EXDEV) return rc;
  const EntryKind kind = entryKind(from);
  if (kind != EntryKind::File && kind != EntryKind::Link) return rc;
  const int copied = copyFileReplacing(from, to, kind == EntryKind::Link);
  if (copied != 0) return copied;
  // A source that cannot be removed stays beside its copy: nothing is lost.
  return ::unlinkat(f.dir(), f.name(), 0) == 0 ? 0 : lastErrno();
}

int renameDirectoryReplacing(const QString& from, const QString& to) {
  const QByteArray path = QFile::encodeName(to);
  const PathAt f(from);
  const PathAt t(path, detail::kTempRoom);
  if (f.error() != 0 || t.error() != 0) return f.error() != 0 ? f.error() : t.error();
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
  rc = detail::renameOverAt(f.dir(), f.nameBytes(), t.dir(), t.nameBytes());
  if (rc != 0) {
    (void)::renameat(t.dir(), aside.constData(), t.dir(), t.name());  // back where it was; rc tells the failure
    return rc;
  }
  // The rename is done; an old tree that resists removal stays hidden beside it.
  if (t.isSplit()) aside.prepend(path.left(path.size() - t.nameBytes().size()));
  (void)removeTree(QFile::decodeName(aside));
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
