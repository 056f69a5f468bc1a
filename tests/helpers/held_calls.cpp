// Preloaded into the program by a test (LD_PRELOAD), each behaviour by a variable:
//   VARKEL_TEST_HANG_RENAME=word: a rename of a path that holds the word never returns
//     (signals are handled as ever, the wait goes on after each);
//   VARKEL_TEST_HANG_UNLINK=word: nor does an unlink of such a path;
//   VARKEL_TEST_UNSIGNALLED=file: signals to the process whose id the file holds are
//     dropped, as if it could not be ended (no descriptor of it can be had either);
//   VARKEL_TEST_READ_EIO=1: a read of a named pipe that has given some bytes fails with EIO;
//   VARKEL_TEST_PIDFD_DELAY_MS=ms: each pidfd_open returns that late, so that a process that
//     a walk has just found has time to start another and end before it is signalled.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool holdsWord(const char* variable, const char* path) {
  const char* word = getenv(variable);
  return word && *word && path && strstr(path, word);
}

[[noreturn]] void hang() {
  for (;;) pause();
}

bool unsignalled(long pid) {
  const char* file = getenv("VARKEL_TEST_UNSIGNALLED");
  if (!file || pid <= 0) return false;
  const int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, file, O_RDONLY | O_CLOEXEC));
  if (fd < 0) return false;
  char text[32] = {};
  const ssize_t n = syscall(SYS_read, fd, text, sizeof text - 1);
  syscall(SYS_close, fd);
  return n > 0 && atol(text) == pid;
}

// Bytes given so far by each descriptor, for the reads that fail after them.
bool g_gave[1024];

}  // namespace

extern "C" int renameat(int from, const char* old, int to, const char* name) {
  if (holdsWord("VARKEL_TEST_HANG_RENAME", old)) hang();
  return next<int (*)(int, const char*, int, const char*)>("renameat")(from, old, to, name);
}

extern "C" int renameat2(int from, const char* old, int to, const char* name, unsigned flags) {
  if (holdsWord("VARKEL_TEST_HANG_RENAME", old)) hang();
  return next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(from, old, to, name, flags);
}

extern "C" int unlink(const char* path) {
  if (holdsWord("VARKEL_TEST_HANG_UNLINK", path)) hang();
  return next<int (*)(const char*)>("unlink")(path);
}

extern "C" int unlinkat(int dir, const char* path, int flags) {
  if (holdsWord("VARKEL_TEST_HANG_UNLINK", path)) hang();
  return next<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

extern "C" int kill(pid_t pid, int signal) {
  if (unsignalled(pid)) return 0;
  return next<int (*)(pid_t, int)>("kill")(pid, signal);
}

extern "C" long syscall(long number, ...) {
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (long& argument : a) argument = va_arg(arguments, long);
  va_end(arguments);
#ifdef SYS_pidfd_open
  if (number == SYS_pidfd_open && unsignalled(a[0])) {
    errno = ENOSYS;
    return -1;
  }
#endif
  using Syscall = long (*)(long, ...);
  static const Syscall real = next<Syscall>("syscall");
  const long result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
#ifdef SYS_pidfd_open
  static const long delayMs = [] {
    const char* text = getenv("VARKEL_TEST_PIDFD_DELAY_MS");
    return text ? atol(text) : 0L;
  }();
  if (number == SYS_pidfd_open && delayMs > 0) {
    const int saved = errno;
    const timespec late{delayMs / 1000, (delayMs % 1000) * 1000 * 1000};
    nanosleep(&late, nullptr);
    errno = saved;
  }
#endif
  return result;
}

extern "C" ssize_t read(int fd, void* data, size_t size) {
  static const bool failing = getenv("VARKEL_TEST_READ_EIO") != nullptr;
  struct stat st;
  char link[64];
  char path[8] = {};
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  // Named: the program's own pipes are left alone.
  const bool pipe = failing && fd >= 0 && fd < 1024 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) &&
                    readlink(link, path, sizeof path - 1) > 0 && path[0] == '/';
  if (pipe && g_gave[fd]) {
    errno = EIO;
    return -1;
  }
  const ssize_t n = next<ssize_t (*)(int, void*, size_t)>("read")(fd, data, size);
  if (pipe && n > 0) g_gave[fd] = true;
  return n;
}
