#include "platform/path_at.h"

#include "platform/file_io.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr int kOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens the piece one component at a time, making each that is missing.
int openMaking(int base, const QByteArray& piece, UniqueFd& out) {
  UniqueFd held(-1);
  int at = base;
  if (piece.startsWith('/')) {
    held.reset(::open("/", kOpenFlags));
    if (held.get() < 0) return lastErrno();
    at = held.get();
  }
  for (const QByteArray& name : piece.split('/')) {
    if (name.isEmpty()) continue;
    int fd = ::openat(at, name.constData(), kOpenFlags);
    if (fd < 0 && errno == ENOENT) {
      if (::mkdirat(at, name.constData(), 0777) != 0 && errno != EEXIST) return lastErrno();
      fd = ::openat(at, name.constData(), kOpenFlags);
    }
    if (fd < 0) return lastErrno();
    held.reset(fd);
    at = fd;
  }
  if (held.get() < 0) {
    held.reset(::openat(base, ".", kOpenFlags));
    if (held.get() < 0) return lastErrno();
  }
  out.reset(held.release());
  return 0;
}

}  // namespace

int openDirectoryPath(int base, const QByteArray& path, bool create, UniqueFd& out) {
  const int n = path.size();
  if (n == 0) return openDirectoryPath(base, QByteArrayLiteral("."), create, out);
  if (path.contains('\0')) return ENOENT;
  UniqueFd held(-1);
  int at = base;
  int pos = 0;
  while (pos < n) {
    // As many whole components as the kernel takes in one path.
    int end = n;
    if (n - pos >= PATH_MAX) {
      end = path.lastIndexOf('/', pos + PATH_MAX - 1);
      if (end <= pos) return ENAMETOOLONG;  // one name longer than any path
    }
    const QByteArray piece = path.mid(pos, end - pos);
    int fd = ::openat(at, piece.constData(), kOpenFlags);
    if (fd < 0 && errno == ENOENT && create) {
      UniqueFd made(-1);
      const int rc = openMaking(at, piece, made);
      if (rc != 0) return rc;
      fd = made.release();
    }
    if (fd < 0) return lastErrno();
    held.reset(fd);
    at = fd;
    pos = end;
    while (pos < n && path.at(pos) == '/') ++pos;
  }
  out.reset(held.release());
  return 0;
}

PathAt::PathAt(const QByteArray& path, int room) : name_(path) {
  // The system would take the name only up to the NUL: another file.
  if (path.contains('\0')) {
    error_ = ENOENT;
    name_.clear();
    return;
  }
  if (path.size() + room < PATH_MAX) return;
  int end = path.size();
  while (end > 0 && path.at(end - 1) == '/') --end;
  const int start = end > 0 ? path.lastIndexOf('/', end - 1) + 1 : 0;
  // A single name this long fails as the kernel fails it.
  if (start == 0) return;
  // On failure the name stays whole: a call made anyway fails, and never acts on a name
  // of the current directory.
  error_ = openDirectoryPath(AT_FDCWD, path.left(start), false, dir_);
  if (error_ == 0) name_ = path.mid(start);
}

}  // namespace platform
