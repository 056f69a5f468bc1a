// Preloaded into the program by a test (LD_PRELOAD): each pidfd_open returns late, by the
// milliseconds of VARKEL_TEST_PIDFD_DELAY_MS, so that a process that a walk has just found
// has time to start another and end before it is signalled.

#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>

#include <cstdarg>
#include <cstdlib>

extern "C" long syscall(long number, ...) {
  va_list arguments;
  va_start(arguments, number);
  long a[6];
  for (long& argument : a) argument = va_arg(arguments, long);
  va_end(arguments);
  using Syscall = long (*)(long, ...);
  static const Syscall real = reinterpret_cast<Syscall>(dlsym(RTLD_NEXT, "syscall"));
  const long result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
#ifdef SYS_pidfd_open
  static const long delayMs = [] {
    const char* text = getenv("VARKEL_TEST_PIDFD_DELAY_MS");
    return text ? atol(text) : 0L;
  }();
  if (number == SYS_pidfd_open && delayMs > 0) {
    const timespec late{delayMs / 1000, (delayMs % 1000) * 1000 * 1000};
    nanosleep(&late, nullptr);
  }
#endif
  return result;
}
