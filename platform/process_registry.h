#pragma once

// Inside the platform layer only: what the sweep, the registration of children and the
// reaper share.

#include "platform/stop_signals.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

struct ProcessStat {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = 0;
  unsigned long long startTime = 0;  // clock ticks since boot: tells a reused number apart
};

// The one walk of /proc: each process of the system as /proc/<pid>/stat says, in the
// order of their numbers; false when there is no /proc.
bool walkProcesses(const std::function<void(const ProcessStat&)>& visit);

// What /proc/<pid>/stat says of the process; false when it is not there (or no /proc).
bool readStat(pid_t pid, ProcessStat& out);
// Ended with all its threads: only then can it neither run nor start anything.
bool isGone(const ProcessStat& stat);

using ProcessClock = StopClock;
using ProcessKey = std::pair<pid_t, unsigned long long>;  // the number and the start time

// The children this program started and what has been signalled, under one mutex.
// Never destroyed: a thread of this layer may still use it as the program exits.
struct Registry {
  std::mutex mutex;
  std::unordered_set<pid_t> children;
  int starting = 0;
  bool reapDeferred = false;
  pid_t reapBlockedBy = 0;  // a registered child that has ended and hid the others
  bool endOnStart = false;  // a stop's sweep has begun: its grace is the stop's
  std::set<ProcessKey> signalled;
};

Registry& registry();

// The sweep of a stop, with the stop's grace.
void runStopSweep();

// Asks this layer's thread for the stop's sweep; without that thread the sweep runs on a
// thread of its own, or at last on the caller's.
void requestSweep();

}  // namespace platform
