// Console writes once a stop has come, on a console that no one reads: they never block,
// whatever the console, and the console's own descriptor keeps its flags.

#include "platform/console_output.h"
#include "platform/stop_signals.h"
#include "pseudo_terminal.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

class QuietListener : public platform::IStopSignalListener {
 public:
  long long onStop(int) override { return -1; }
  long long onLaterSignal(int, long long) override { return -1; }
  long long onTimeUp(long long) override { return -1; }
};

// A console that a reader read a little of and then stopped reading: the console says it
// has some room, less than a long line needs.
class Console {
 public:
  virtual ~Console() {
    for (int fd : {written_, read_, filler_})
      if (fd >= 0) ::close(fd);
  }
  // The descriptor that the program writes, blocking as a console is.
  int written() const { return written_; }

  // Fills the console through a descriptor of the test's own, then reads from the other
  // end until the console says it has room again. False when it cannot be set up.
  bool stallWithSomeRoom() {
    if (written_ < 0 || read_ < 0 || filler_ < 0) return false;
    // A terminal makes room a moment after it is full, without always saying so.
    const std::string piece(1024, 'f');
    for (int round = 0; round < 100 && !testing_support::takesNoMore(written_); ++round) {
      for (int i = 0; i < 100000 && fill(piece); ++i) {
      }
      ::usleep(10000);
    }
    if (!testing_support::takesNoMore(written_)) return false;
    char bytes[256];
    for (int i = 0; i < 2000 && testing_support::takesNoMore(written_); ++i) {
      if (::read(read_, bytes, sizeof bytes) <= 0) return false;
      ::usleep(1000);
    }
    return !testing_support::takesNoMore(written_);
  }

 protected:
  // Whether any of the piece went in.
  virtual bool fill(const std::string& piece) { return ::write(filler_, piece.data(), piece.size()) > 0; }

  int written_ = -1;
  int read_ = -1;
  int filler_ = -1;  // another open of the console, non-blocking
};

class Terminal : public Console {
 public:
  Terminal() {
    if (!tty_.ok()) return;
    const QByteArray path = tty_.path().toLocal8Bit();
    written_ = ::open(path.constData(), O_WRONLY | O_NOCTTY);
    filler_ = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    read_ = ::dup(tty_.master());
  }

 private:
  testing_support::PseudoTerminal tty_;
};

class Pipe : public Console {
 public:
  Pipe() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    read_ = ends[0];
    written_ = ends[1];
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", written_);
    filler_ = ::open(self, O_WRONLY | O_NONBLOCK);
  }
};

class Socket : public Console {
 public:
  Socket() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
    written_ = ends[0];
    read_ = ends[1];
    filler_ = ::dup(written_);
  }

 protected:
  bool fill(const std::string& piece) override {
    return ::send(filler_, piece.data(), piece.size(), MSG_DONTWAIT) > 0;
  }
};

struct ConsoleCase {
  const char* name;
  std::unique_ptr<Console> (*make)();
};

// As the give-up writes its last line: after the stop, from a thread that the stop's tick
// does not wake. A write that blocks is ended by the alarm.
[[noreturn]] void writeALongLineAfterTheStop(int console) {
  ::alarm(30);
  static QuietListener listener;
  if (platform::listenForStopSignals(&listener) != 0 || ::dup2(console, STDOUT_FILENO) < 0) std::_Exit(1);
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  std::raise(SIGTERM);
  int result = -1;
  std::thread([&result] {
    const std::string line(64 * 1024, 'x');
    result = platform::writeStandardOutputAtOnce(line.data(), line.size());
  }).join();
  // All of it, or what the console took with the rest dropped.
  if (result != 0 && platform::consoleWriteFailsForGood(result)) std::_Exit(2);
  // Programs that share the console still find it as they left it.
  std::_Exit(::fcntl(STDOUT_FILENO, F_GETFL) == flags ? 0 : 3);
}

class ConsoleAfterStop : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleAfterStop, AWriteNeverBlocks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::unique_ptr<Console> console = GetParam().make();
  if (!console->stallWithSomeRoom()) GTEST_SKIP() << "cannot stall such a console here";
  EXPECT_EXIT(writeALongLineAfterTheStop(console->written()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConsoleAfterStop,
    ::testing::Values(ConsoleCase{"Terminal", [] { return std::unique_ptr<Console>(new Terminal); }},
                      ConsoleCase{"Pipe", [] { return std::unique_ptr<Console>(new Pipe); }},
                      ConsoleCase{"Socket", [] { return std::unique_ptr<Console>(new Socket); }}),
    [](const ::testing::TestParamInfo<ConsoleCase>& row) { return row.param.name; });

}  // namespace
