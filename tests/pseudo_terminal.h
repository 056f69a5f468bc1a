#pragma once

// A terminal that no one reads: a pseudo-terminal whose master this process holds and
// never reads, for a console or a log given to the program by its path.

#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace testing_support {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || !::ptsname(master_)) {
      ::close(master_);
      master_ = -1;
      return;
    }
    path_ = QString::fromLocal8Bit(::ptsname(master_));
  }
  ~PseudoTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  // The terminal's own end, "/dev/pts/N".
  const QString& path() const { return path_; }

 private:
  int master_ = -1;
  QString path_;
};

// Whether the pipe or terminal that fd writes to has no room left.
inline bool takesNoMore(int fd) {
  pollfd out{fd, POLLOUT, 0};
  return ::poll(&out, 1, 0) == 0;
}

}  // namespace testing_support
