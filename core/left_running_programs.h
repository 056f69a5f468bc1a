#pragma once

#include "platform/process_tree.h"

#include <memory>

class CaughtOutput;
class QProcess;

// The programs that runners left running after their waiting time. What they write goes
// on to the log and to their output file through their CaughtOutput, as while their task
// waited, until they end or the run ends them. The run's thread has no event loop, so
// one thread, the run's only one for this, reads every such program; it is started with
// the first and is woken by the stop's tick as the run's thread is.
class LeftRunningPrograms {
 public:
  // The run's reader, made when none is held; it lives as long as a runner holds it.
  static std::shared_ptr<LeftRunningPrograms> shared();

  LeftRunningPrograms();
  // Ends the programs that still run (SIGKILL), passes on their last output and returns
  // once they are let go, or once the stop's grace has run out: what is still under way
  // then (a program that does not end, a log that takes nothing) is left to itself.
  ~LeftRunningPrograms();
  LeftRunningPrograms(const LeftRunningPrograms&) = delete;
  LeftRunningPrograms& operator=(const LeftRunningPrograms&) = delete;

  // From the thread of the process object, whose signals are connected to nothing else:
  // the program goes on here. output: null when its output is not caught here. Without a
  // thread (it could not be started) the program only waits here, unread, to be ended
  // with this object.
  void adopt(std::unique_ptr<QProcess> process, std::unique_ptr<platform::ChildRegistration> registration,
             std::unique_ptr<CaughtOutput> output);

 private:
  struct Reader;
  // Left to its thread when that does not end in time.
  Reader* reader_;
};
