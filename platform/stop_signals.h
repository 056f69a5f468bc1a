#pragma once

#include <QString>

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

// Installs the handlers of the stop signals. A handler only notes the signal and wakes
// this layer's thread, which tells the listener; the thread is born with the signals
// blocked, so that they come to the run's own thread and cut short what it waits on (a
// terminal, a pipe). A signal that was ignored when the program started (nohup) stays
// ignored. Should the listener fail (it throws), the program ends at once by the first
// signal with every process below it. Once per process; 0 or errno.
[[nodiscard]] int listenForStopSignals(IStopSignalListener* listener);

// The signal that asked the run to stop, the first one; 0 while none has.
int stopSignal();

// Whether a call that failed with error was cut short by the stop, so that a loop which
// retries an interrupted call gives up: EINTR once a stop has come. From the stop on, the
// thread that installed the handlers (the run's) is woken every kStopWakeTickMs by a signal
// that does nothing, so a call that blocks there (the open or the write of a named pipe
// that no one reads, a lock wait) returns EINTR even when the stop came just before it.
bool cutShortByStop(int error);
constexpr int kStopWakeTickMs = 50;

// The calling thread is woken by the stop's tick too, as the run's thread is, until it
// asks no more: a thread that may block in a write that the run's thread then waits on
// (one that reads a program left running and logs what it writes). At most eight.
void wakeThisThreadAtStop();
void stopWakingThisThread();
// Whether the calling thread is woken so: the run's thread or one that asked.
bool isWokenAtStop();

// The signal that wakes a thread of this program out of a blocking call, caught by a
// handler that does nothing (without SA_RESTART); false where it cannot be installed.
int wakeSignal();
bool installWakeHandler();

// Calls start, which starts a thread, with the stop signals and SIGCHLD held back: that
// thread is born with them blocked and leaves them to the run's own thread, where they
// cut short what it waits on.
void startBlockingStopSignals(const std::function<void()>& start);

// Ends this program by the signal, as the signal's default action does, so that whoever
// waits for it sees that death (a shell that ran it stops its script). Never returns.
[[noreturn]] void dieBySignal(int signal);

// From now on the signal ends this program by its default action, and within ms it comes
// by itself, so that the last steps of a run being given up (a line written to a log on a
// file system that hangs) cannot keep the program alive.
void dieBySignalWithin(int signal, int ms);

// What a shell reports for a program ended by the signal.
constexpr int signalExitStatus(int signal) { return 128 + signal; }

// "SIGSEGV" for 11; "signal 70" for a number without a name here.
QString signalName(int signal);

}  // namespace platform
