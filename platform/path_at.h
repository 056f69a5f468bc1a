#pragma once

// Paths of any length for the *at calls; nothing outside platform/ includes this.

#include "platform/unique_fd.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>

namespace platform {

// A path as a directory and a name in it. A path that the kernel takes whole (shorter
// than PATH_MAX bytes) is the name itself, against the current directory, and costs no
// call. A longer one has its parent directory opened as the kernel would walk to it, in
// pieces it takes, links on the way followed; the name is then its last component. A
// path that holds a NUL names nothing (ENOENT).
class PathAt {
 public:
  // room: bytes that a caller adds to the name, such as a temporary name beside it.
  explicit PathAt(const QString& path, int room = 0) : PathAt(QFile::encodeName(path), room) {}
  explicit PathAt(const QByteArray& path, int room = 0);

  // 0, or why the parent directory could not be reached (errno): the call on the path
  // would have failed with it.
  int error() const { return error_; }
  int dir() const { return dir_.get() >= 0 ? dir_.get() : AT_FDCWD; }
  const char* name() const { return name_.constData(); }
  const QByteArray& nameBytes() const { return name_; }
  // Whether the name is the last component alone, below a directory held open.
  bool isSplit() const { return dir_.get() >= 0; }

 private:
  UniqueFd dir_{-1};
  QByteArray name_;
  int error_ = 0;
};

// Opens the directory at path, taken against base (an open directory or AT_FDCWD), as a
// descriptor that only names it (O_PATH); with create, every missing directory on the
// way is made (mode 0777 less the umask). One call for a path the kernel takes whole.
// 0 or errno.
[[nodiscard]] int openDirectoryPath(int base, const QByteArray& path, bool create, UniqueFd& out);

}  // namespace platform
