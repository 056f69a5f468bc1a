// Preloaded into the program by a test (LD_PRELOAD): an open (or openat) of a path that holds
// "stuck" never returns. The signals that come meanwhile are handled as ever, and the
// wait goes on after each, so that the run hangs where no stop can reach it.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

namespace {

int openOrHang(int dir, const char* path, int flags, mode_t mode) {
  if (std::strstr(path, "stuck"))
    for (;;) pause();
  return static_cast<int>(syscall(SYS_openat, dir, path, flags, mode));
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

#define OPEN_OR_HANG(name)                                \
  extern "C" int name(const char* path, int flags, ...) { \
    va_list arguments;                                    \
    va_start(arguments, flags);                           \
    const mode_t mode = modeOf(flags, arguments);         \
    va_end(arguments);                                    \
    return openOrHang(AT_FDCWD, path, flags, mode);       \
  }

#define OPENAT_OR_HANG(name)                                       \
  extern "C" int name(int dir, const char* path, int flags, ...) { \
    va_list arguments;                                             \
    va_start(arguments, flags);                                    \
    const mode_t mode = modeOf(flags, arguments);                  \
    va_end(arguments);                                             \
    return openOrHang(dir, path, flags, mode);                     \
  }

OPEN_OR_HANG(open)
OPEN_OR_HANG(open64)
OPENAT_OR_HANG(openat)
OPENAT_OR_HANG(openat64)
