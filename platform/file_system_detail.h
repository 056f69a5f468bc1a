#pragma once

// What the files of the file-system layer share among themselves; nothing outside
// platform/ includes this.

#include "platform/directory_cursor.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>

namespace platform {
namespace detail {

EntryKind kindOfMode(mode_t mode);
FileId idOf(const struct stat& st);

inline bool isRefused(int error) { return error == EACCES || error == EPERM; }

// Adds bits to the entry's own permissions; a link (or what a link points to) is
// never changed. True when the bits were changed, so that a retry may help; was then
// holds the bits before, for a caller to put them back.
bool widenForOwner(int dirFd, const char* name, mode_t bits, mode_t* was = nullptr);

// Gives the file without a name (O_TMPFILE) that fd holds the name in dir: 0 or errno.
// Through /proc any user may; without /proc, before Linux 6.10, only a privileged one.
int linkUnnamedAt(int fd, int dir, const char* name);

// A hidden name beside target, unused so far: ".<name>.<pid>.<n>.tmp".
QByteArray tempNameBeside(const QByteArray& target);
constexpr int kTempAttempts = 100;
// linkUnnamedAt under a hidden name beside target, named in temp (empty on failure).
int linkUnnamedBeside(int fd, int dir, const QByteArray& target, QByteArray& temp);
// The most that tempNameBeside adds to a path.
constexpr int kTempRoom = 32;

// renameat; a target refused for its bits is widened for its owner and tried once more,
// and gets its bits back when that fails too.
int renameOverAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to);
inline int renameOverAt(int dirFd, const QByteArray& from, const QByteArray& to) {
  return renameOverAt(dirFd, from, dirFd, to);
}

// Copies the regular file at source (asLink: the link) into a new hidden file beside
// target, named in temp; 0, or errno with nothing left beside target. A set stop flag
// ends the copy between two pieces with ECANCELED.
int copyBeside(int sourceDir, const QByteArray& source, int targetDir, const QByteArray& target, bool asLink,
               const std::atomic<bool>* stop, QByteArray& temp);

// fstatat of a path of any length: 0 or errno.
int statPath(const QString& path, bool followLinks, struct stat& st);

}  // namespace detail
}  // namespace platform
