// What the layer's stop thread does when the one it tells fails.

#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>
#include <atomic>

namespace {

class ThrowingListener : public platform::IStopSignalListener {
 public:
  long long onStop(int) override { throw std::bad_alloc(); }
  long long onLaterSignal(int, long long) override { throw std::bad_alloc(); }
  long long onTimeUp(long long) override { throw std::bad_alloc(); }
};

[[noreturn]] void stopWithAListenerThatThrows() {
  static ThrowingListener listener;
  if (platform::listenForStopSignals(&listener) != 0) std::exit(1);
  std::raise(SIGTERM);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Not through std::terminate, whose SIGABRT would tell whoever waits a crash, not a stop.
TEST(StopSignalsTest, AListenerThatFailsEndsTheProgramByTheStopSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stopWithAListenerThatThrows(), ::testing::KilledBySignal(SIGTERM), "");
}

class QuietListener : public platform::IStopSignalListener {
 public:
  long long onStop(int) override { return -1; }
  long long onLaterSignal(int, long long) override { return -1; }
  long long onTimeUp(long long) override { return -1; }
};

// The stop comes before the open begins, so no signal of its own can cut the open short.
[[noreturn]] void openAPipeThatNoOneReadsAfterTheStop(const std::string& fifo) {
  static QuietListener listener;
  if (platform::listenForStopSignals(&listener) != 0) std::_Exit(1);
  std::raise(SIGTERM);
  int fd = -1;
  if (platform::openUnlessStopped(AT_FDCWD, fifo.c_str(), O_WRONLY, 0, fd) == platform::kStopped) std::_Exit(3);
  std::_Exit(2);
}

TEST(StopSignalsTest, ACallThatBlocksAfterTheStopIsCutShort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir dir;
  const std::string fifo = dir.filePath("pipe").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(openAPipeThatNoOneReadsAfterTheStop(fifo), ::testing::ExitedWithCode(3), "");
}

// The last steps of a run being given up block for good (a log on a file system that hangs).
[[noreturn]] void blockForGoodAfterTheGiveUpBegins() {
  platform::dieBySignalWithin(SIGTERM, 100);
  int ends[2];
  if (::pipe(ends) != 0) std::_Exit(1);
  char byte;
  for (;;) (void)::read(ends[0], &byte, 1);  // no one ever writes
}

TEST(StopSignalsTest, AGiveUpEndsTheProgramByTheSignalWhateverBlocksItsLastSteps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(blockForGoodAfterTheGiveUpBegins(), ::testing::KilledBySignal(SIGTERM), "");
}

// Threads that read pipes no one writes, more than any fixed table would hold, and a lock
// wait with a deadline far off: the stop's tick wakes every one of them.
[[noreturn]] void stopManyBlockedThreads() {
  static QuietListener listener;
  if (platform::listenForStopSignals(&listener) != 0) std::_Exit(1);
  constexpr int kThreads = 24;
  std::atomic<int> stopped{0};
  std::vector<std::thread> threads;
  std::vector<int> writers;
  for (int i = 0; i < kThreads; ++i) {
    int ends[2];
    if (::pipe(ends) != 0) std::_Exit(1);
    writers.push_back(ends[1]);
    threads.emplace_back([&stopped, in = ends[0]] {
      char byte;
      std::size_t got = 0;
      if (platform::readUnlessStopped(in, &byte, 1, -1, got) == platform::kStopped) stopped.fetch_add(1);
    });
  }
  std::thread waiter([&stopped] {
    const int rc = platform::waitUnlessStopped(
        600000, [] { return EAGAIN; }, [](int error) { return error == EAGAIN; }, [] { return ::pause(); });
    if (rc == platform::kStopped) stopped.fetch_add(1);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::raise(SIGTERM);
  for (std::thread& thread : threads) thread.join();
  waiter.join();
  std::_Exit(stopped.load() == kThreads + 1 ? 0 : 2);
}

TEST(StopSignalsTest, TheTickWakesEveryBlockedThreadHoweverMany) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stopManyBlockedThreads(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
