#pragma once

// The stop, in one place. How a stop travels:
// - Signal: SIGTERM, SIGINT or SIGHUP comes to a handler that only notes it (the first one
//   is the stop's), ignores SIGTTOU from then on (a terminal must not stop the program's
//   last lines) and wakes this module's thread.
// - State: stopSignal() is the one question "has the stop come", for every layer.
// - Tick: from the stop on, this module's thread sends every thread that may block (the
//   run's own and each one that asked) a signal that does nothing, every kStopTickMs, so a
//   blocking call returns EINTR even when the stop came just before it; a timed wait asks
//   for the tick before the stop too, to look at its clock.
// - Calls that give up: everything that may block goes through the calls below (open,
//   read, lock waits) or the room-wait of file_io and the console; each returns
//   kStopped at a stop, which its callers pass up as the run's "interrupted".
// - Sweep and grace: the stop's sweep (process_tree) ends every process below, SIGTERM at
//   once and SIGKILL when the one grace runs out, kEndGraceMs after the first signal, and
//   ends only when a wait reports no child left.
// - Last line: the policy (manager/stop_policy) logs it and the program dies by the first
//   signal. A run given up (a later signal, or 10 s) first times its own death, so that it
//   dies within a second whatever it still waits on, then kills what runs without waiting
//   for it, removes its temporary files and writes its last line.

#include <QString>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>

namespace platform {

// What hears the stop signals (SIGTERM, SIGINT, SIGHUP), on a thread of this layer, never
// in a signal handler: the first signal, every later one, and the time it asked for. Each
// call returns when, in ms after the first signal, onTimeUp is to come if no signal comes
// before; a negative value asks for no such call. A call must return quickly.
class IStopSignalListener {
 public:
  virtual ~IStopSignalListener() = default;
  virtual long long onStop(int signal) = 0;
  virtual long long onLaterSignal(int signal, long long msAfterFirst) = 0;
  virtual long long onTimeUp(long long msAfterFirst) = 0;
};

// Installs the handlers of the stop signals. A signal that was ignored when the program
// started (nohup) stays ignored. Should the listener fail (it throws), the program ends at
// once by the first signal with every process below it. Once per process; 0 or errno.
[[nodiscard]] int listenForStopSignals(IStopSignalListener* listener);

// The one question: the signal that asked the run to stop, the first one; 0 while none has.
int stopSignal();

// The one error of every call that gave up at a stop.
constexpr int kStopped = ECANCELED;

// The one grace: the processes below have this long after the first signal (or after the
// start of a sweep at the run's end) between SIGTERM and SIGKILL.
constexpr int kEndGraceMs = 2000;
using StopClock = std::chrono::steady_clock;
// When the stop's grace runs out; the far future while no stop has come.
StopClock::time_point stopGraceEnd();
// What is left of it in ms, 0 once it has run out; -1 while no stop has come.
long long stopGraceLeftMs();

// The one tick.
constexpr int kStopTickMs = 50;

// While it lives, the calling thread is woken by the tick from the stop on, as the run's
// thread always is; ticking also before the stop (a timed wait that looks at its clock).
// Any number of threads at once.
class StopTick {
 public:
  explicit StopTick(bool beforeTheStopToo = false);
  ~StopTick();
  StopTick(const StopTick&) = delete;
  StopTick& operator=(const StopTick&) = delete;

 private:
  bool always_;
};

// The same for the life of a thread (one that reads programs left running), until it asks
// no more.
void wakeThisThreadAtStop();
void stopWakingThisThread();
// Whether the calling thread is woken so: the run's thread or one that asked.
bool isWokenAtStop();

// The calls that give up at a stop. Each tries again after an interruption that was no
// stop, and returns kStopped once a stop has come.
// Opens a file that may make the open wait (a named pipe): 0 with fd, or errno.
[[nodiscard]] int openUnlessStopped(int dir, const char* name, int flags, int mode, int& fd);
// A read or pread (offset >= 0) that may wait: 0 with got bytes (0 at the end), or errno.
[[nodiscard]] int readUnlessStopped(int fd, void* data, std::size_t size, long long offset, std::size_t& got);
// Tries once with tryOnce (0, or an errno; heldByOther tells which errno means "not now"),
// then waits with block (a call that returns 0 once done, or fails with errno) up to ms:
// 0, ETIMEDOUT, kStopped, or errno. The tick wakes block to look at the clock and the stop.
[[nodiscard]] int waitUnlessStopped(int ms, const std::function<int()>& tryOnce,
                                    const std::function<bool(int)>& heldByOther,
                                    const std::function<int()>& block);

// The one way to start a thread: start starts it with the stop signals and SIGCHLD held
// back, so that the thread is born with them blocked and leaves them to the run's thread,
// where they cut short what it waits on.
void startBlockingStopSignals(const std::function<void()>& start);

// Ends this program by the signal, as the signal's default action does, so that whoever
// waits for it sees that death (a shell that ran it stops its script). Never returns.
[[noreturn]] void dieBySignal(int signal);

// From now on the signal ends this program by its default action, and within ms it comes
// by itself, so that the last steps of a run being given up (a file removal or a log line
// on a file system that hangs) cannot keep the program alive.
void dieBySignalWithin(int signal, int ms);

// For a thread that leaves the end of the program to another (a run being given up): it
// waits here until the program ends.
[[noreturn]] void waitToBeEnded();

// What a shell reports for a program ended by the signal.
constexpr int signalExitStatus(int signal) { return 128 + signal; }

// "SIGSEGV" for 11; "signal 70" for a number without a name here.
QString signalName(int signal);

}  // namespace platform
