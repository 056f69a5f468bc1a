#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace platform {

// The file that a program's caught output goes to, as it comes.
//
// A regular file standing at the path itself (a link is not followed for this) is removed
// when the file is opened, and the output goes to a new file in the same directory that
// has no name (or a hidden one, where the file system cannot make a file without): it
// takes the path's name only at keep(), so that programs writing one path at once leave
// one whole output there, never two spliced, and a program that wrote nothing takes no
// name at all. Anything else at the path (a link, a named pipe, a terminal, a device, a
// socket, a directory) is opened as the shell's ">" opens it, through links, and written
// itself; it is never removed.
class ProgramOutputFile {
 public:
  ProgramOutputFile() = default;
  // What was not kept goes.
  ~ProgramOutputFile();
  ProgramOutputFile(const ProgramOutputFile&) = delete;
  ProgramOutputFile& operator=(const ProgramOutputFile&) = delete;

  // 0 or errno. Nothing waits: a pipe without a reader is refused (ENXIO).
  [[nodiscard]] int open(const QString& path);
  bool isOpen() const { return fd_ >= 0; }
  // Whether the output takes the name only at keep().
  bool isNew() const { return isNew_; }

  // Writes all the bytes, waiting for room as long as the reader takes (a slow terminal, a
  // pipe), but not past a stop: ECANCELED then. 0 or errno.
  [[nodiscard]] int write(const char* data, std::size_t size);

  // Puts a new file under the path's name, replacing whatever came there meanwhile, and
  // closes it; a file written itself is closed. 0 or errno (the new file is gone then).
  [[nodiscard]] int keep();
  // Closes the file; a new one goes without ever having had the name.
  void discard();

 private:
  int fd_ = -1;
  int dir_ = -1;  // of a new file: the directory it goes into
  QByteArray name_;
  QByteArray tempName_;  // of a new file that has a name of its own meanwhile
  bool isNew_ = false;
};

}  // namespace platform
