// Preloaded into the program by a test (LD_PRELOAD): an open of a path that holds
// "stuck" never returns. The signals that come meanwhile are handled as ever, and the
// wait goes on after each, so that the run hangs where no stop can reach it.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

namespace {

int openOrHang(const char* path, int flags, mode_t mode) {
  if (std::strstr(path, "stuck"))
    for (;;) pause();
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

}  // namespace

#define OPEN_OR_HANG(name)                                    \
  extern "C" int name(const char* path, int flags, ...) {     \
    mode_t mode = 0;                                          \
    if (flags & (O_CREAT | O_TMPFILE)) {                      \
      va_list arguments;                                      \
      va_start(arguments, flags);                             \
      mode = static_cast<mode_t>(va_arg(arguments, int));     \
      va_end(arguments);                                      \
    }                                                         \
    return openOrHang(path, flags, mode);                     \
  }

OPEN_OR_HANG(open)
OPEN_OR_HANG(open64)
