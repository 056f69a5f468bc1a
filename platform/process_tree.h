#pragma once

#include "platform/stop_signals.h"

namespace platform {

// Makes this program the reaper of what its children leave behind: a process whose
// parent ends comes to this one instead of to init, so endDescendants still finds it.
// Such orphans are reaped as they end, on a thread of this layer that SIGCHLD wakes (a
// handler that was there before is still called). 0 or errno.
[[nodiscard]] int adoptOrphans();

// Whether the processes below this one can be found at all (/proc is there); without it
// only the children that this program registered itself can be ended.
bool canSeeDescendants();

// Ends every process below this one, children of children included: SIGTERM (and
// SIGCONT, for one that is stopped) to each one found within graceMs, then SIGKILL to
// each one found, walk after walk, each signal as the walk finds the process, until a wait
// reports that no child is left (what a child leaves behind becomes this program's child,
// so a walk that misses a process handed on just then is not taken for the end). The
// grace is the call's, not each process's: what turns up late, or is handed on to a new
// process again and again, meets SIGKILL all the same when it runs out, and after a stop it
// runs out no later than the stop's. A process gets SIGTERM once in the program's life,
// whichever call finds it first, and counts as ended when all its threads have. Without a
// stop it gives up 5 s after the grace (or after its start, when that comes later); after
// one, only the stop's give-up ends it.
// Returns how many this call was the first to signal; 0 when there were none.
int endDescendants(int graceMs = kEndGraceMs);

// The sweep of a stop: endDescendants on this layer's thread, so that the caller goes on
// at once, with the stop's grace. From then on a child whose program is confirmed to run
// is treated as a swept one: SIGTERM at once within the grace, SIGKILL at once after it.
void sweepForStop();

// For a run given up: SIGKILL to every process below that a few walks find, without
// waiting for any to end (one that cannot be ended holds nothing up).
void killDescendantsAtOnce();

// A child that this program starts itself, registered from just before its start until
// its owner has taken its exit status. While a start is under way no ended child is taken
// for an orphan: its exit status belongs to the one that started it.
class ChildRegistration {
 public:
  ChildRegistration();
  // The owner has taken the child's exit status, or given up on it.
  ~ChildRegistration();
  ChildRegistration(const ChildRegistration&) = delete;
  ChildRegistration& operator=(const ChildRegistration&) = delete;

  // The child's id, once known; 0 or less when none was started.
  void started(long long pid);
  // The child runs its program (its exec is done), where no handler of this program can
  // take a signal meant for it: a child started after a stop's sweep is ended from here.
  void confirmed();
  // As the destructor, earlier.
  void collected();

 private:
  long long pid_ = 0;
  bool starting_ = true;
};

// Takes the exit status of every ended child that this program did not start itself (an
// orphan adopted from below), so that none stays a zombie while the run goes on.
void reapOrphans();

}  // namespace platform
