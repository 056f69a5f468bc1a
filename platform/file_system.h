#pragma once

#include "platform/directory_cursor.h"

#include <QString>

#include <atomic>

// File-system calls that Qt does not give in the form the file tasks need. Paths are
// in the file system's form ("/" between components), of any length: one past PATH_MAX
// is reached as a walk reaches it, from a directory held open. Results are 0 or errno.
// A symbolic link is never followed unless a function says so.
namespace platform {

// What lies at path, the link itself when it is one. error, when given: 0 when that is
// known (None: nothing there), else why the path could not be looked up (errno:
// ENAMETOOLONG for a name longer than the file system takes, EACCES, ELOOP, ...).
EntryKind entryKind(const QString& path, int* error = nullptr);
// What lies at path once links are followed: None also for a link that leads nowhere.
EntryKind entryKindThroughLinks(const QString& path, int* error = nullptr);

FileId fileId(const QString& path, bool followLinks);
// Of an open file; invalid when it cannot be asked.
FileId fileIdOfOpen(int fd);

// Whether the directory at dir is the directory at path or one above it, each reached
// through its links as the kernel follows them, path as far as it is there; false when
// dir names no directory. By identity, at any length; true where the climb from path
// does not end.
bool isSameOrAboveDirectory(const QString& dir, const QString& path);

// Copies the regular file at source (a link there is followed) into a new file beside
// target, gives it the source's permission bits and renames it over target, so that a
// failure leaves target as it was and no temporary file behind. A link at target is
// replaced, never written through. asLink: source is a link, and a new link with its
// text replaces target. The data goes in bounded pieces; a stop flag set before one of
// them ends the copy with ECANCELED, target as it was.
[[nodiscard]] int copyFileReplacing(const QString& source, const QString& target, bool asLink,
                                    const std::atomic<bool>* stop = nullptr);
[[nodiscard]] int copyFileReplacingAt(DirectoryCursor& sourceDir, const QString& sourceName,
                                      DirectoryCursor& targetDir, const QString& targetName, bool asLink,
                                      const std::atomic<bool>* stop = nullptr);

// Whether a copy may be written into a file without a name, linked in when whole (the
// default where the system allows it); false forces a named temporary file beside the
// target. For tests of both ways.
void allowUnnamedCopyFiles(bool allowed);

// Removes a file or a link (0 when nothing is there; EISDIR for a directory). When
// the first try is refused, the permission bits of the file itself are widened by
// read and write for its owner and it is tried once more.
[[nodiscard]] int removeFileEntry(const QString& path);
[[nodiscard]] int removeFileEntryAt(DirectoryCursor& dir, const QString& name);

// Removes path with everything below it, hidden entries included, at any depth up to
// kMaxWalkDepth; a link anywhere is removed as the link. 0 when nothing is there, also
// when another process removes entries, or the whole tree, meanwhile. Directories whose
// bits refuse the removal are widened for their owner. What could be removed is gone on
// failure. A set stop flag ends it between two entries with ECANCELED.
[[nodiscard]] int removeTree(const QString& path, const std::atomic<bool>* stop = nullptr);
// Why removeTree failed, for a log line; past kMaxWalkDepth levels it says so.
QString treeRemovalFailureText(int error);

// rename(2); a file or link moved to another file system is copied beside the target,
// put in its place, and the source removed. A source whose removal its directory's bits
// refuse is not copied; one that still cannot be removed gets the target back as it was
// (swapped back where the system can, else the copy stays beside the source). A set stop
// flag ends the copy between two pieces with ECANCELED, both names as they were.
[[nodiscard]] int renamePath(const QString& from, const QString& to, const std::atomic<bool>* stop = nullptr);

// What is left of a directory that a rename replaced, where it could not be wholly
// removed (or, after a failed rename, put back): its hidden name beside the target, and
// why (ECANCELED for a stop).
struct LeftOver {
  QString path;
  int error = 0;
};

// Renames the directory from over the real directory at to (a link there is replaced
// as a link): the old one is renamed aside, put back when the rename fails, and
// removed after it succeeds (left says where it stays when either cannot be done).
// Renames onto names of one directory by runs at once take turns (ETIMEDOUT after 10 s
// of waiting, kStopped for a stop meanwhile). A set stop flag ends it with ECANCELED before the rename, or ends the
// old tree's removal between two entries.
[[nodiscard]] int renameDirectoryReplacing(const QString& from, const QString& to,
                                           const std::atomic<bool>* stop = nullptr, LeftOver* left = nullptr);

// The current directory, also one deeper than PATH_MAX (where Qt's gives nothing);
// empty when it cannot be told.
QString currentDirectory();

// chdir(2) through Qt; past PATH_MAX fchdir(2) to the directory opened. errno on failure.
[[nodiscard]] int setCurrentDirectory(const QString& path);

// A directory for a child process to start in, as the child's chdir takes it: the path
// itself where the system takes it whole; past PATH_MAX the directory is held open here
// and the child enters it through /proc/self/fd. Kept until the child is started.
class ChildDirectory {
 public:
  explicit ChildDirectory(const QString& path);
  ~ChildDirectory();
  ChildDirectory(const ChildDirectory&) = delete;
  ChildDirectory& operator=(const ChildDirectory&) = delete;

  // The path to give the child; 0, or why the directory could not be opened.
  const QString& path() const { return path_; }
  int error() const { return error_; }

 private:
  QString path_;
  int fd_ = -1;
  int error_ = 0;
};

// mkdir(2) of one directory, with the umask's permissions; 0 also when one is there.
[[nodiscard]] int makeDirectory(const QString& path);

// The directory and every missing one above it; 0 also when it is there (made tells
// whether it was missing), EEXIST when something else is.
[[nodiscard]] int makeDirectoryPath(const QString& path, bool* made = nullptr);

}  // namespace platform
