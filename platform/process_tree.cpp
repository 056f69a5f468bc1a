#include "platform/process_tree.h"

#include "platform/process_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_set>

namespace platform {

namespace {

// After the grace each walk kills what it finds and waits this long for it to end. A
// sweep gives up after kMaxKillRounds of that: what outlives SIGKILL so long is in the
// kernel's hands, and so is what forks faster than the walks end it.
constexpr int kKillWaitMs = 500;
constexpr int kMaxKillRounds = 10;
// Where the system cannot tell us of an end, it is looked for this often.
constexpr int kLookStepMs = 10;

using Clock = ProcessClock;

bool isEnded(char state) { return state == 'Z' || state == 'X'; }

// A leader that has ended while other threads of it still run: /proc/<pid>/task lists
// them beside it.
bool hasOtherThreads(pid_t pid) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* dir = ::opendir(path);
  if (!dir) return false;
  int threads = 0;
  while (threads < 2) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    if (entry->d_name[0] != '.') ++threads;
  }
  ::closedir(dir);
  return threads > 1;
}

// Without /proc: the children this program started, all it can know of.
std::vector<ProcessStat> ownChildren() {
  std::vector<ProcessStat> found;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (pid_t pid : r.children) {
    ProcessStat stat;
    stat.pid = pid;
    stat.parent = ::getpid();
    stat.state = 'R';
    found.push_back(stat);
  }
  return found;
}

// A process as signalled: through a descriptor of its own where the system has them, so
// that a signal never reaches another process that got the number since.
struct Target {
  pid_t pid = 0;
  unsigned long long startTime = 0;
  int pidfd = -1;
};

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool sendSignal(const Target& target, int signal) {
#ifdef SYS_pidfd_send_signal
  if (target.pidfd >= 0) return ::syscall(SYS_pidfd_send_signal, target.pidfd, signal, nullptr, 0) == 0;
#endif
  return ::kill(target.pid, signal) == 0;
}

// A descriptor of a process becomes readable once all its threads have ended.
bool hasEnded(const Target& target) {
  if (target.pidfd >= 0) {
    pollfd fd{target.pidfd, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
  }
  ProcessStat now;
  return !readStat(target.pid, now) || now.startTime != target.startTime || isGone(now);
}

// Still the process the walk found, and running. The start time tells a number given to
// another process since; without /proc a registered child keeps its number until it is
// collected.
bool isSameAndRunning(const Target& target, bool procVisible) {
  if (procVisible) {
    ProcessStat now;
    if (!readStat(target.pid, now) || now.startTime != target.startTime || isGone(now)) return false;
  }
  return !hasEnded(target);
}

void closeAll(std::vector<Target>& targets) {
  for (const Target& target : targets)
    if (target.pidfd >= 0) ::close(target.pidfd);
  targets.clear();
}

// Until every target has ended or the deadline has passed. Without descriptors the
// processes are looked at in short steps.
void waitForEnd(std::vector<Target> targets, Clock::time_point deadline) {
  const bool allHaveDescriptors =
      std::all_of(targets.begin(), targets.end(), [](const Target& t) { return t.pidfd >= 0; });
  std::vector<pollfd> fds;
  while (!targets.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    if (!allHaveDescriptors) {
      targets.erase(std::remove_if(targets.begin(), targets.end(), hasEnded), targets.end());
      if (!targets.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, kLookStepMs)));
      continue;
    }
    fds.clear();
    for (const Target& target : targets) fds.push_back(pollfd{target.pidfd, POLLIN, 0});
    const int ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < targets.size(); ++i)
      if (fds[i].revents == 0) targets[kept++] = targets[i];
    targets.resize(kept);
  }
}

}  // namespace

// Fields of /proc/<pid>/stat: "pid (name) state parent ... start" with start the 22nd;
// the name may hold blanks and parentheses, so the fields are counted from its last ")".
bool readStat(pid_t pid, ProcessStat& out) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  ssize_t size;
  do {
    size = ::read(fd, text, sizeof text - 1);
  } while (size < 0 && errno == EINTR);
  ::close(fd);
  if (size <= 0) return false;
  text[size] = '\0';
  const char* p = std::strrchr(text, ')');
  if (!p) return false;
  ++p;
  constexpr int kStartField = 22;
  int field = 2;  // the name
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    ++field;
    if (field == 3) out.state = *p;
    if (field == 4) out.parent = static_cast<pid_t>(std::strtol(p, nullptr, 10));
    if (field == kStartField) {
      out.startTime = std::strtoull(p, nullptr, 10);
      out.pid = pid;
      return true;
    }
    while (*p && *p != ' ') ++p;
  }
  return false;
}

// Ended with all its threads: only then can it neither run nor start anything.
bool isGone(const ProcessStat& stat) {
  if (!isEnded(stat.state)) return false;
  return stat.state != 'Z' || !hasOtherThreads(stat.pid);
}

bool canSeeDescendants() {
  ProcessStat self;
  return readStat(::getpid(), self);
}

bool walkProcesses(const std::function<void(const ProcessStat&)>& visit) {
  DIR* dir = ::opendir("/proc");
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    ProcessStat stat;
    if (readStat(static_cast<pid_t>(pid), stat)) visit(stat);
  }
  ::closedir(dir);
  return true;
}

namespace {

// What a sweep does to each process it finds: SIGTERM (once in the program's life) before
// killFrom, SIGKILL from then on, whoever gave it SIGTERM and whenever.
struct Signaller {
  Clock::time_point killFrom;
  bool procVisible = true;
  bool killing = false;
  int ended = 0;
  std::vector<Target> targets;

  void signal(const ProcessStat& stat) {
    Target target{stat.pid, stat.startTime, openPidfd(stat.pid)};
    if (!isSameAndRunning(target, procVisible)) {
      if (target.pidfd >= 0) ::close(target.pidfd);
      return;
    }
    Registry& r = registry();
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      if (r.signalled.insert(ProcessKey{stat.pid, stat.startTime}).second) {
        ++ended;
        if (!killing) {
          (void)sendSignal(target, SIGTERM);
          (void)sendSignal(target, SIGCONT);
        }
      }
      if (killing) (void)sendSignal(target, SIGKILL);
    }
    targets.push_back(target);
  }
};

// One walk, then each living process below this one is signalled. Once it kills, the walk
// halts each one (SIGSTOP) as it finds it: a process that hands itself on has the least
// time to, and a halted one neither starts another nor ends, so its children are found
// under it whoever reaps what is left behind.
void walkAndSignal(Signaller& signaller) {
  if (!signaller.procVisible) {
    for (const ProcessStat& stat : ownChildren()) signaller.signal(stat);
    return;
  }
  std::unordered_set<pid_t> below{::getpid()};
  std::vector<ProcessStat> all;
  walkProcesses([&](const ProcessStat& stat) {
    all.push_back(stat);
    if (!signaller.killing || below.count(stat.parent) == 0) return;
    below.insert(stat.pid);
    if (isGone(stat)) return;
    const Target target{stat.pid, stat.startTime, openPidfd(stat.pid)};
    if (target.pidfd >= 0 || isSameAndRunning(target, true)) (void)sendSignal(target, SIGSTOP);
    if (target.pidfd >= 0) ::close(target.pidfd);
  });
  // By parent, so that each process's children are one lookup; each entry is taken once,
  // whatever a list read while processes come and go says.
  std::sort(all.begin(), all.end(), [](const ProcessStat& a, const ProcessStat& b) { return a.parent < b.parent; });
  std::vector<bool> taken(all.size(), false);
  std::vector<pid_t> parents{::getpid()};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    auto first = std::lower_bound(all.begin(), all.end(), parent,
                                  [](const ProcessStat& s, pid_t p) { return s.parent < p; });
    for (auto it = first; it != all.end() && it->parent == parent; ++it) {
      const std::size_t index = static_cast<std::size_t>(it - all.begin());
      if (taken[index]) continue;
      taken[index] = true;
      // What an ended one started is ours all the same, whoever its parent is by now.
      if (!isGone(*it)) signaller.signal(*it);
      parents.push_back(it->pid);
    }
  }
}

// The one sure sign that nothing is left below: this program reaps what its children leave
// behind, so a process handed on is its child. A child that has ended and waits for the
// owner that started it to take its status counts as gone once no walk finds a living one.
bool noChildLeft() {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
  if (info.si_pid == 0) return false;  // one runs that the walk missed
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.children.count(info.si_pid) != 0;
}

// Until no child is left, or without a stop, until limit.
int sweep(Clock::time_point killFrom) {
  Signaller signaller;
  signaller.killFrom = killFrom;
  signaller.procVisible = canSeeDescendants();
  // A sweep that starts after the grace still gets its rounds.
  const Clock::time_point limit =
      std::max(killFrom, Clock::now()) + std::chrono::milliseconds(kKillWaitMs * kMaxKillRounds);
  for (;;) {
    const Clock::time_point now = Clock::now();
    signaller.killing = now >= killFrom;
    walkAndSignal(signaller);
    const bool pastLimit = stopSignal() == 0 && Clock::now() >= limit;
    if (signaller.targets.empty()) {
      // The stop's sweep may run on the thread that reaps: what ended is taken here too.
      if (signaller.procVisible) reapOrphans();
      if (pastLimit || (signaller.procVisible ? noChildLeft() : true)) break;
      // An ended child that is not collected yet, or one the walk missed: not at once.
      std::this_thread::sleep_for(std::chrono::milliseconds(kLookStepMs));
      continue;
    }
    // In the grace, until they have all ended: what they leave behind is looked for then.
    waitForEnd(signaller.targets, signaller.killing ? now + std::chrono::milliseconds(kKillWaitMs) : killFrom);
    closeAll(signaller.targets);
    if (pastLimit) break;
  }
  return signaller.ended;
}

}  // namespace

int endDescendants(int graceMs) {
  Clock::time_point killFrom = Clock::now() + std::chrono::milliseconds(graceMs);
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.endOnStart) killFrom = std::min(killFrom, stopGraceEnd());
  }
  return sweep(killFrom);
}

void sweepForStop() {
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.endOnStart = true;
  }
  requestSweep();
}

void killDescendantsAtOnce() {
  Signaller signaller;
  signaller.killFrom = Clock::now();
  signaller.procVisible = canSeeDescendants();
  signaller.killing = true;
  for (int round = 0; round < kMaxKillRounds; ++round) {
    walkAndSignal(signaller);
    const bool none = signaller.targets.empty();
    closeAll(signaller.targets);
    if (none) return;
  }
}

void runStopSweep() { (void)endDescendants(kEndGraceMs); }

}  // namespace platform
