#include "platform/stop_signals.h"

#include "platform/process_tree.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct SignalNameEntry {
  int number;
  const char* name;
};

const SignalNameEntry kSignalNames[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"},
    {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},       {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"},
    {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},     {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
    {SIGCHLD, "SIGCHLD"}, {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"}, {SIGTTIN, "SIGTTIN"},
    {SIGTTOU, "SIGTTOU"}, {SIGURG, "SIGURG"},       {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGPROF, "SIGPROF"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGWINCH, "SIGWINCH"}, {SIGIO, "SIGIO"}, {SIGPWR, "SIGPWR"},   {SIGSYS, "SIGSYS"},
};

const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

const char* knownName(int signal) {
  for (const SignalNameEntry& entry : kSignalNames)
    if (entry.number == signal) return entry.name;
  return nullptr;
}

// Written by the handler, read by the thread: plain atomics, never destroyed.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores into it");
static_assert(std::atomic<long long>::is_always_lock_free, "the signal handler stores into it");
std::atomic<int> g_stopSignal{0};
std::atomic<long long> g_firstSignalMs{0};
std::atomic<int> g_lastSignal{0};
std::atomic<long long> g_lastSignalMs{0};
std::atomic<unsigned> g_signalCount{0};
// The wake-up call to the module's thread; neither end blocks.
int g_wakeRead = -1;
int g_wakeWrite = -1;
pid_t g_owner = 0;
// Set once each, read by the module's thread, which may be running already.
std::atomic<pid_t> g_runThread{0};
std::atomic<IStopSignalListener*> g_listener{nullptr};

// The threads that the tick wakes besides the run's, each as often as it asked; never
// destroyed, as the module's thread may use it while the program exits.
struct Woken {
  pid_t tid;
  bool always;  // before the stop too
};
std::mutex& wokenMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}
std::vector<Woken>& woken() {
  static std::vector<Woken>* const threads = new std::vector<Woken>;
  return *threads;
}
std::atomic<int> g_alwaysTicked{0};
// Of the calling thread: it is woken already (the run's, or one inside a StopTick).
thread_local int t_woken = 0;

long long monotonicMs() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void onWake(int) {}

int wakeSignal() { return SIGRTMIN + 3; }

bool installWakeHandler() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    struct sigaction action = {};
    action.sa_handler = &onWake;
    ::sigemptyset(&action.sa_mask);
    installed = ::sigaction(wakeSignal(), &action, nullptr) == 0;
  });
  return installed;
}

void wakeTheThread() {
  const char byte = 1;
  if (::write(g_wakeWrite, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

void onStopSignal(int signal) {
  // A child between its fork and its exec still runs this: it ends as it would have.
  if (::getpid() != g_owner) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  const int savedErrno = errno;
  const long long now = monotonicMs();
  long long none = 0;
  if (g_firstSignalMs.compare_exchange_strong(none, now)) {
    // A program of the run may hold the terminal's foreground: the last lines are written
    // from the background all the same.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    (void)::sigaction(SIGTTOU, &ignore, nullptr);
  }
  g_lastSignal.store(signal);
  g_lastSignalMs.store(now);
  int noSignal = 0;
  g_stopSignal.compare_exchange_strong(noSignal, signal);
  g_signalCount.fetch_add(1);
  wakeTheThread();
  errno = savedErrno;
}

// A listener that fails cannot wind the run up: what it would have ended is ended now.
[[noreturn]] void endAtOnce() {
  try {
    killDescendantsAtOnce();
  } catch (...) {
  }
  dieBySignal(g_stopSignal.load());
}

template <typename Call>
long long told(Call call) {
  try {
    return call();
  } catch (...) {
    endAtOnce();
  }
}

void tick(bool stopped) {
  if (const pid_t run = g_runThread.load(); stopped && run > 0) (void)::tgkill(g_owner, run, wakeSignal());
  if (!stopped && g_alwaysTicked.load() == 0) return;
  std::lock_guard<std::mutex> lock(wokenMutex());
  for (const Woken& thread : woken())
    if (stopped || thread.always) (void)::tgkill(g_owner, thread.tid, wakeSignal());
}

void* watch(void*) {
  unsigned seen = 0;
  long long wakeAt = -1;  // ms after the first signal
  char bytes[64];
  for (;;) {
    int timeout = -1;
    if (seen > 0 && wakeAt >= 0)
      timeout = static_cast<int>(std::clamp(g_firstSignalMs.load() + wakeAt - monotonicMs(), 0LL, 1LL << 30));
    if (seen > 0 || g_alwaysTicked.load() > 0) timeout = timeout < 0 ? kStopTickMs : std::min(timeout, kStopTickMs);
    pollfd wakeUp{g_wakeRead, POLLIN, 0};
    (void)::poll(&wakeUp, 1, timeout);  // a failure is taken for a wake-up: everything is looked at again
    while (::read(g_wakeRead, bytes, sizeof bytes) > 0) {
    }
    const unsigned count = g_signalCount.load();
    IStopSignalListener* const listener = g_listener.load();
    if (count != seen && listener) {
      if (seen == 0) wakeAt = told([listener] { return listener->onStop(g_stopSignal.load()); });
      if (count > 1) {
        const long long after = g_lastSignalMs.load() - g_firstSignalMs.load();
        wakeAt = told([listener, after] { return listener->onLaterSignal(g_lastSignal.load(), after); });
      }
      seen = count;
    } else if (listener && seen > 0 && wakeAt >= 0 && monotonicMs() >= g_firstSignalMs.load() + wakeAt) {
      const long long after = monotonicMs() - g_firstSignalMs.load();
      wakeAt = told([listener, after] { return listener->onTimeUp(after); });
    }
    tick(seen > 0);
  }
}

// The module's thread, started once by whoever needs it first; false where it cannot be.
bool ensureThread() {
  static std::once_flag once;
  static bool running = false;
  std::call_once(once, [] {
    int ends[2];
    if (!installWakeHandler() || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_wakeRead = ends[0];
    g_wakeWrite = ends[1];
    g_owner = ::getpid();
    startBlockingStopSignals([] {
      pthread_t thread;
      running = ::pthread_create(&thread, nullptr, &watch, nullptr) == 0;
      if (running) ::pthread_detach(thread);
    });
  });
  return running;
}

void addWoken(bool always) {
  if (!ensureThread()) return;
  const pid_t self = ::gettid();
  {
    std::lock_guard<std::mutex> lock(wokenMutex());
    woken().push_back(Woken{self, always});
  }
  if (always) {
    g_alwaysTicked.fetch_add(1);
    wakeTheThread();  // to tick from now on
  }
}

void removeWoken(bool always) {
  if (g_wakeWrite < 0) return;
  const pid_t self = ::gettid();
  std::lock_guard<std::mutex> lock(wokenMutex());
  std::vector<Woken>& threads = woken();
  for (auto it = threads.begin(); it != threads.end(); ++it) {
    if (it->tid != self || it->always != always) continue;
    threads.erase(it);
    if (always) g_alwaysTicked.fetch_sub(1);
    return;
  }
}

}  // namespace

int listenForStopSignals(IStopSignalListener* listener) {
  if (g_listener.load() || !listener) return 0;
  if (!ensureThread()) return EAGAIN;
  g_runThread.store(::gettid());
  g_listener.store(listener);
  t_woken = 1;
  for (int signal : kStopSignals) {
    struct sigaction old;
    if (::sigaction(signal, nullptr, &old) != 0) return errno;
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = &onStopSignal;
    ::sigemptyset(&action.sa_mask);
    // Without SA_RESTART, so that a read of the terminal or a console write returns.
    action.sa_flags = 0;
    if (::sigaction(signal, &action, nullptr) != 0) return errno;
  }
  return 0;
}

int stopSignal() { return g_stopSignal.load(); }

StopClock::time_point stopGraceEnd() {
  const long long first = g_firstSignalMs.load();
  if (first == 0) return StopClock::time_point::max();
  // Both clocks are the system's monotonic one.
  return StopClock::time_point(std::chrono::milliseconds(first + kEndGraceMs));
}

long long stopGraceLeftMs() {
  const long long first = g_firstSignalMs.load();
  if (first == 0) return -1;
  return std::max(0LL, first + kEndGraceMs - monotonicMs());
}

StopTick::StopTick(bool beforeTheStopToo) : always_(beforeTheStopToo) {
  if (t_woken++ > 0 && !always_) return;
  addWoken(always_);
}

StopTick::~StopTick() {
  if (--t_woken > 0 && !always_) return;
  removeWoken(always_);
}

void wakeThisThreadAtStop() {
  if (t_woken++ == 0) addWoken(false);
}

void stopWakingThisThread() {
  if (t_woken > 0 && --t_woken == 0) removeWoken(false);
}

bool isWokenAtStop() { return t_woken > 0; }

int openUnlessStopped(int dir, const char* name, int flags, int mode, int& fd) {
  const StopTick tick;
  for (;;) {
    if (stopSignal() != 0) return kStopped;
    fd = ::openat(dir, name, flags | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0) return 0;
    if (errno != EINTR) return errno != 0 ? errno : EIO;
  }
}

int readUnlessStopped(int fd, void* data, std::size_t size, long long offset, std::size_t& got) {
  const StopTick tick;
  got = 0;
  for (;;) {
    if (stopSignal() != 0) return kStopped;
    const ssize_t n = offset < 0 ? ::read(fd, data, size) : ::pread(fd, data, size, static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno != 0 ? errno : EIO;
  }
}

int waitUnlessStopped(int ms, const std::function<int()>& tryOnce, const std::function<bool(int)>& heldByOther,
                      const std::function<int()>& block) {
  const int first = tryOnce();
  if (!heldByOther(first)) return first;
  // Without the tick nothing would wake the blocking call at its deadline.
  if (ms <= 0 || !ensureThread()) return ETIMEDOUT;
  const StopClock::time_point deadline = StopClock::now() + std::chrono::milliseconds(ms);
  const StopTick tick(true);
  for (;;) {
    if (stopSignal() != 0) return kStopped;
    if (StopClock::now() >= deadline) return ETIMEDOUT;
    if (block() == 0) return 0;
    if (errno != EINTR) return errno != 0 ? errno : EIO;
  }
}

void startBlockingStopSignals(const std::function<void()>& start) {
  sigset_t blocked;
  sigset_t previous;
  ::sigemptyset(&blocked);
  for (int signal : kStopSignals) ::sigaddset(&blocked, signal);
  ::sigaddset(&blocked, SIGCHLD);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  start();
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void dieBySignal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // A signal whose default is not to end the program.
  ::_exit(signalExitStatus(signal));
}

void waitToBeEnded() {
  for (;;) ::pause();
}

void dieBySignalWithin(int signal, int ms) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;  // to the process: a thread that does not block it takes it
  event.sigev_signo = signal;
  timer_t timer;
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return;
  itimerspec when{};
  when.it_value.tv_sec = ms / 1000;
  when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  (void)::timer_settime(timer, 0, &when, nullptr);
}

QString signalName(int signal) {
  const char* name = knownName(signal);
  return name ? QLatin1String(name) : QLatin1String("signal ") + QString::number(signal);
}

}  // namespace platform
