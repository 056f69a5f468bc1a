/*
 * Walks a directory tree one level at a time by names while holding one descriptor. enter and
 * leave only change the list of names; fd and make call reach, which opens the root by its path
 * and then steps down with openat until the open level matches the depth. Each opened level
 * records its device and inode, so a step up through ".." is checked against the level it came
 * from, and on a mismatch the cursor closes and the next use starts again from the root.
 * listDirectory wraps the open descriptor in a DIR stream, which the cursor then closes in its
 * place.
 */
#include "platform/directory_cursor.h"

#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/file_system_detail.h"
#include "platform/path_at.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// d_type is taken as the file system gives it; for DT_UNKNOWN an fstatat of the entry itself, not
// through a link, decides, and an entry gone by then is None.
EntryKind kindOfEntry(int dirFd, const dirent* entry) {
  switch (entry->d_type) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Directory;
    case DT_LNK: return EntryKind::Link;
    case DT_UNKNOWN: {
      struct stat st;
      if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::None;
      return detail::kindOfMode(st.st_mode);
    }
    default: return EntryKind::Other;
  }
}

// Matches "." and ".." exactly; a name such as "..x" is an ordinary hidden entry.
bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The identity of an open directory; invalid when it cannot be read.
FileId idOfOpen(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? detail::idOf(st) : FileId();
}

}  // namespace

void DirectoryCursor::enter(const QString& name) { names_.push_back(QFile::encodeName(name)); }

void DirectoryCursor::leave() {
  if (names_.empty()) return;
  // Steps up only when the open descriptor is at the level being left; otherwise only the name is
  // dropped.
  if (openLevel() == depth()) stepUp();
  names_.pop_back();
}

int DirectoryCursor::fd(int* error) {
  const int rc = reach(false, nullptr);
  if (error) *error = rc;
  return rc == 0 ? fd_ : -1;
}

int DirectoryCursor::make(bool* made) {
  if (made) *made = false;
  return reach(true, made);
}

void DirectoryCursor::close() {
  if (dir_)
    ::closedir(static_cast<DIR*>(dir_));
  else if (fd_ >= 0)
    ::close(fd_);
  dir_ = nullptr;
  fd_ = -1;
  ids_.clear();
}

// openLevel is ids_.size() - 1, so -1 while nothing is open. Example: root and two levels open
// gives openLevel 2; after two more enter calls depth is 4 and the loop steps down twice.
int DirectoryCursor::reach(bool create, bool* made) {
  if (depth() > kMaxWalkDepth) return ENAMETOOLONG;
  if (fd_ < 0) {
    const int rc = openRoot(create, made);
    if (rc != 0) return rc;
  }
  while (openLevel() < depth()) {
    const int rc = stepDown(create, made);
    if (rc != 0) return rc;
  }
  return 0;
}

int DirectoryCursor::openRoot(bool create, bool* made) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followRootLink_ ? 0 : O_NOFOLLOW);
  const auto openPath = [this, flags] {
    const PathAt root(rootPath_);
    errno = root.error();
    return root.error() != 0 ? -1 : ::openat(root.dir(), root.name(), flags);
  };
  int fd = openPath();
  // Only a missing root is made, with the missing directories on its path; made is set only when
  // the root is the cursor's own target, at depth 0.
  if (fd < 0 && errno == ENOENT && create && makeDirectoryPath(rootPath_) == 0) {
    if (made) *made = depth() == 0;
    fd = openPath();
  }
  if (fd < 0) return lastErrno();
  replaceOpen(fd);
  ids_.push_back(idOfOpen(fd));
  return 0;
}

int DirectoryCursor::stepDown(bool create, bool* made) {
  const QByteArray& name = names_[static_cast<std::size_t>(openLevel())];
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks_ ? 0 : O_NOFOLLOW);
  int fd = ::openat(fd_, name.constData(), flags);
  if (fd < 0 && errno == ENOENT && create) {
    // EEXIST means the directory appeared meanwhile; the open is tried again all the same.
    if (::mkdirat(fd_, name.constData(), 0777) != 0 && errno != EEXIST) return lastErrno();
    if (made) *made = openLevel() + 1 == depth();
    fd = ::openat(fd_, name.constData(), flags);
  }
  if (fd < 0) return lastErrno();
  replaceOpen(fd);
  ids_.push_back(idOfOpen(fd));
  return 0;
}

void DirectoryCursor::stepUp() {
  // At the root there is no level above to check, so the cursor closes; otherwise ids_[size - 2]
  // is the identity recorded for the level above.
  const int parent = openLevel() > 0 ? ::openat(fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (parent >= 0 && idOfOpen(parent) == ids_[ids_.size() - 2]) {
    replaceOpen(parent);
    ids_.pop_back();
    return;
  }
  // Not where the walk came down from: the next use goes down from the root by the names.
  if (parent >= 0) ::close(parent);
  close();
}

void DirectoryCursor::replaceOpen(int fd) {
  if (dir_)
    ::closedir(static_cast<DIR*>(dir_));
  else if (fd_ >= 0)
    ::close(fd_);
  dir_ = nullptr;
  fd_ = fd;
}

int listDirectory(DirectoryCursor& directory, bool withHidden, std::vector<DirEntry>& out) {
  out.clear();
  int rc = 0;
  const int fd = directory.fd(&rc);
  if (fd < 0) return rc;
  // After fdopendir the stream owns fd_, so close and replaceOpen use closedir instead and the
  // descriptor is freed once.
  if (!directory.dir_) {
    // The stream takes the descriptor over; the cursor still uses it.
    directory.dir_ = ::fdopendir(fd);
    if (!directory.dir_) return lastErrno();
  }
  DIR* dir = static_cast<DIR*>(directory.dir_);
  ::rewinddir(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    // errno, cleared before the call, tells the end of the entries (0) from a failure.
    if (!entry) return errno;
    const char* name = entry->d_name;
    if (name[0] == '.' && (!withHidden || isDotOrDotDot(name))) continue;
    out.push_back({QFile::decodeName(name), kindOfEntry(fd, entry)});
  }
}

FileId fileIdAt(DirectoryCursor& dir, const QString& name, bool followLinks) {
  struct stat st;
  const int fd = dir.fd();
  if (fd == -1 ||
      ::fstatat(fd, QFile::encodeName(name).constData(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return FileId();
  return detail::idOf(st);
}

// ELOOP counts because an O_NOFOLLOW open refuses a link that took a directory's place.
bool isGone(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

}  // namespace platform
