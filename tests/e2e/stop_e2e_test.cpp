// What a stop signal does to a run of the real program, seen from outside: how it dies,
// what its children get, what it leaves behind.

#include "pseudo_terminal.h"
#include "traced_run.h"
#include "varkel_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <random>
#include <vector>

namespace {

constexpr int kSigInt = 2;
constexpr int kSigTerm = 15;

class StopJob : public VarkelRun {
 public:
  void write(const QString& name, const QString& text, bool executable = false) {
    VarkelRun::write(name, inDir(text), executable);
  }
  void writeTasks(const QString& tasks) {
    write("job.xml", "<?xml version=\"1.0\"?>\n<project>\n<tasks>\n" + tasks + "\n</tasks>\n</project>\n");
  }
};

void sendSignal(const QString& signal, qint64 pid) {
  QProcess::execute("kill", {"-" + signal, "--", QString::number(pid)});
}

// Says "ready" on the program's own console once its id is written, then sleeps.
const char kReadySleeper[] = "#!/bin/sh\necho $$ > DIR/sleep.pid\necho ready\nexec sleep 300\n";

TEST(StopEndToEnd, AStoppedRunDiesByTheSignalSoThatItsScriptGoesNoFurther) {
  if (testing_support::ignoresSignal(kSigInt)) GTEST_SKIP() << "SIGINT is ignored here, and so by the program";
  StopJob job;
  ASSERT_READY(job);
  job.write("sleeper.sh", kReadySleeper, true);
  job.writeTasks(job.inDir("<exec exe='DIR/sleeper.sh' show='no'/>"));
  // A group of its own, so that ^C can be played: SIGINT to every process of the group.
  job.write("script.sh",
            "#!/bin/sh\nexec setsid bash -c '\"$0\" \"$@\"; echo second > DIR/second; \"$0\" \"$@\"' \"$@\"\n",
            true);
  job.setLauncher(job.path("script.sh"));
  QProcess p;
  job.start(p, {"-job", "job.xml"});
  ASSERT_TRUE(job.waitForOutput(p, "ready"));
  sendSignal("INT", -p.processId());
  const RunResult r = job.finish(p);
  EXPECT_EQ(kSigInt, r.endSignal) << "the script went on; exit code " << r.exitCode;
  EXPECT_FALSE(QFileInfo::exists(job.path("second")));
  EXPECT_TRUE(lastLogLine(r).contains("[Mgr] Finish. The run was stopped by the signal SIGINT.")) << qPrintable(r.log);
  job.expectEnded({"sleep.pid"});
}

TEST(StopEndToEnd, SignalsWithinASecondOfTheFirstAreOneStopThatTheFirstNames) {
  if (testing_support::ignoresSignal(kSigInt)) GTEST_SKIP() << "SIGINT is ignored here, and so by the program";
  StopJob job;
  ASSERT_READY(job);
  job.write("sleeper.sh", kReadySleeper, true);
  job.writeTasks(job.inDir("<exec exe='DIR/sleeper.sh' show='no'/>\n<echo message='next'/>"));
  QProcess p;
  job.start(p, {"-job", "job.xml"});
  ASSERT_TRUE(job.waitForOutput(p, "ready"));
  sendSignal("INT", p.processId());
  QThread::msleep(100);
  sendSignal("TERM", p.processId());
  const RunResult r = job.finish(p);
  EXPECT_EQ(kSigInt, r.endSignal);
  EXPECT_FALSE(r.err.contains("ended at once")) << qPrintable(r.err);
  EXPECT_FALSE(r.logHas("[Echo] next"));
  EXPECT_TRUE(lastLogLine(r).endsWith("[Mgr] Finish. The run was stopped by the signal SIGINT. Result 30 leaves the "
                                      "process with exit code 130."))
      << qPrintable(r.log);
  job.expectEnded({"sleep.pid"});
}

TEST(StopEndToEnd, EachProcessBelowGetsSIGTERMOnce) {
  // Both live on after SIGTERM, counting it, until SIGKILL comes after the grace.
  const char* const child =
      "#!/bin/sh\ntrap 'echo TERM >> DIR/child.count' TERM\necho $$ > DIR/child.pid\n"
      "while :; do sleep 0.2; done\n";
  const char* const script =
      "#!/bin/sh\ntrap 'echo TERM >> DIR/script.count' TERM\nDIR/child.sh &\n"
      "while [ ! -s DIR/child.pid ]; do sleep 0.05; done\necho $$ > DIR/script.pid\necho ready\n"
      "while :; do sleep 0.2; done\n";
  const struct {
    const char* name;
    const char* task;
  } cases[] = {
      {"exec", "<exec exe='DIR/script.sh' show='no'/>"},
      {"system", "<system cmd='exec DIR/script.sh'/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StopJob job;
    ASSERT_READY(job);
    job.write("child.sh", child, true);
    job.write("script.sh", script, true);
    job.writeTasks(job.inDir(c.task));
    const RunResult r = job.runAndStop({"-job", "job.xml"}, "TERM");
    EXPECT_EQ(kSigTerm, r.endSignal);
    job.expectEnded({"script.pid", "child.pid"});
    EXPECT_EQ("TERM\n", job.read("script.count"));
    EXPECT_EQ("TERM\n", job.read("child.count"));
  }
}

// Programs that ignore SIGTERM and keep making new processes: each new one is ended with
// the rest when the grace runs out, a stop's or the run end's, not after a grace of its own.
TEST(StopEndToEnd, TheGraceRunsOutForEveryProcessAtOnceHoweverLateItCame) {
  // Each writes its id, says "ready" once on the program's console and leaves it; "halt"
  // lets a test that failed end them.
  const char* const start =
      "#!/bin/sh\ntrap '' TERM\necho $$ >> DIR/pids\n[ -e DIR/halt ] && exit 0\n"
      "[ -e DIR/said ] || { touch DIR/said; echo ready; }\nexec > /dev/null 2>&1\n";
  const struct {
    const char* name;
    const char* rest;  // of the script "DIR/chain.sh"
  } programs[] = {
      {"hands itself on to a new process every 0.1 s", "sleep 0.1\nDIR/chain.sh &\n"},
      {"starts one like itself 1 s after its start and waits for it", "sleep 1\nDIR/chain.sh &\nwait\n"},
  };
  struct Run {
    const char* program;  // its name
    const char* rest;
    bool stopped;
    // A pause of 30 ms between a walk that finds a process and its signal: the process
    // the walk found has often ended by then, and its successor lives.
    bool heldOpen;
  };
  std::vector<Run> runs;
  for (const auto& program : programs)
    for (const bool stopped : {true, false}) runs.push_back({program.name, program.rest, stopped, false});
  runs.push_back({programs[0].name, programs[0].rest, false, true});
  for (const Run& run : runs) {
    SCOPED_TRACE(std::string(run.program) + (run.stopped ? ", stopped" : ", at the run's end") +
                 (run.heldOpen ? ", each signal 30 ms after its walk" : ""));
    StopJob job;
    ASSERT_READY(job);
    if (run.heldOpen) {
      job.setEnv("LD_PRELOAD", VARKEL_BINARY_DIR "/libheld_calls.so");
      job.setEnv("VARKEL_TEST_PIDFD_DELAY_MS", "30");
    }
    job.write("chain.sh", QString(start) + run.rest, true);
    job.writeTasks(job.inDir(QString("<exec exe='DIR/chain.sh' show='no' waittime='200'/>\n<system cmd='sleep ") +
                             (run.stopped ? "100" : "0.5") + "'/>"));
    const RunResult r = run.stopped ? job.runAndStop({"-job", "job.xml"}, "TERM") : job.runJob();
    if (run.stopped)
      EXPECT_EQ(kSigTerm, r.endSignal) << "exit code " << r.exitCode;
    else
      EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
    const QString before = job.read("pids");
    // Longer than either program takes to make a new process.
    QThread::msleep(1500);
    const QStringList pids = job.read("pids").split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(before, job.read("pids")) << "the program went on after the run";
    job.write("halt", "");
    for (const QString& pid : pids) {
      if (testing_support::processEnds(pid, 0)) continue;
      ADD_FAILURE() << "still running: " << pid.toStdString();
      QProcess::execute("kill", {"-KILL", pid});
    }
  }
}

TEST(StopEndToEnd, OrphansAreReapedAsTheyEndAndTheRunsOwnChildrenKeepTheirExitCodes) {
  StopJob job;
  ASSERT_READY(job);
  // Each sleep loses its parent at once and comes to the program; they end while the
  // execs after them run.
  const QString orphans = "<system cmd='for i in $(seq 150); do (sleep 0.0$((i % 10)) &amp;); done'/>\n";
  QString execs;
  for (int i = 0; i < 5; ++i)
    execs += QString("<exec exe='/bin/sh' exitcodevar='c%1'><arg value='-c'/><arg value='exit 3'/></exec>\n").arg(i);
  job.writeTasks(orphans + execs +
                 job.inDir("<system cmd='sleep 1'/>\n"
                           "<exec exe='/bin/sh' catchoutput='yes' output='DIR/zombies'><arg value='-c'/>"
                           "<arg value='ps -o stat= --ppid $PPID | grep -c Z'/></exec>\n"
                           "<echo message='codes ${c0} ${c1} ${c2} ${c3} ${c4}'/>"));
  const RunResult r = job.runJob();
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Echo] codes 3 3 3 3 3\r\n")) << qPrintable(r.log);
  EXPECT_EQ("0\n", job.read("zombies"));
}

TEST(StopEndToEnd, AProcessWhoseMainThreadEndedIsStillEndedWithItsChild) {
  StopJob job;
  ASSERT_READY(job);
  job.writeTasks(job.inDir("<exec exe='" VARKEL_BINARY_DIR "/leader_exits' show='no'><arg value='DIR'/></exec>"));
  const RunResult r = job.runAndStop({"-job", "job.xml"}, "TERM");
  EXPECT_EQ(kSigTerm, r.endSignal);
  job.expectEnded({"script.pid", "child.pid"});
}

TEST(StopEndToEnd, WithoutProcAStopStillEndsTheProgramsTheRunStarted) {
  StopJob job;
  ASSERT_READY(job);
  QProcess probe;
  probe.start("unshare", {"--mount", "--propagation", "private", "true"});
  if (!probe.waitForFinished(kRunTimeoutMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
    GTEST_SKIP() << "no mount namespace of our own here";
  // An empty /proc in a mount namespace of the run's own.
  job.write("no-proc.sh",
            "#!/bin/sh\nexec unshare --mount --propagation private sh -c "
            "'mount -t tmpfs none /proc || exit 97; exec \"$0\" \"$@\"' \"$@\"\n",
            true);
  job.setLauncher(job.path("no-proc.sh"));
  job.write("sleeper.sh", kReadySleeper, true);
  job.writeTasks(job.inDir("<exec exe='DIR/sleeper.sh' show='no'/>"));
  const RunResult r = job.runAndStop({"-job", "job.xml"}, "TERM");
  EXPECT_EQ(kSigTerm, r.endSignal) << "exit code " << r.exitCode;
  EXPECT_TRUE(r.logHas("[Mgr] The processes of the system cannot be listed (no /proc): a stop can end only the "
                       "programs that the run starts itself, not what they start.\r\n"))
      << qPrintable(r.log);
  job.expectEnded({"sleep.pid"});
}

TEST(StopEndToEnd, AProgramOnTheConsoleReadsTheProgramsInput) {
  StopJob job;
  ASSERT_READY(job);
  job.setInput("hello\n");
  job.writeTasks("<exec exe='/bin/sh' show='false'><arg value='-c'/><arg value='read x; echo got:$x'/></exec>");
  const RunResult r = job.runJob();
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.out.contains("got:hello\n")) << qPrintable(r.out);
}

const char kStoppedLine[] = "[Mgr] Finish. The run was stopped by the signal SIGTERM. Result 30 leaves the process with exit code 143.";

// The items "1,2,...,count" of a loop.
QString items(int count) {
  QStringList list;
  for (int i = 1; i <= count; ++i) list << QString::number(i);
  return list.join(',');
}

struct UnreadConsoleCase {
  const char* name;
  bool terminal;  // else a named pipe
  // The program runs as nobody on a terminal that root opened: it cannot open one of its
  // own and writes through the one it shares.
  bool anotherUsers = false;
};

class ConsoleNoOneReads : public ::testing::TestWithParam<UnreadConsoleCase> {};

TEST_P(ConsoleNoOneReads, HoldsNoStopUp) {
  StopJob job;
  ASSERT_READY(job);
  testing_support::PseudoTerminal tty;
  if (GetParam().terminal && !tty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
  if (GetParam().anotherUsers) {
    if (!canRunAsNobody()) GTEST_SKIP() << "cannot switch to the user nobody here";
    ASSERT_TRUE(openToNobody(job));
    ASSERT_TRUE(QDir().mkpath(job.path("logs")));
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                   QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(job.path("."), all) && QFile::setPermissions(job.path("logs"), all));
  }
  // Standard output and error into one pipe whose reader never reads, or a terminal that
  // no one reads; the launcher's exit code is the program's.
  QString launcher = "#!/bin/sh\n";
  if (!GetParam().terminal) launcher += "mkfifo DIR/console\nsleep 300 < DIR/console &\nreader=$!\n";
  if (GetParam().anotherUsers) launcher += "set -- setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"\n";
  launcher += "\"$@\" > " + (GetParam().terminal ? tty.path() : QString("DIR/console")) +
              " 2>&1 &\necho $! > DIR/varkel.pid\nwait $!\nrc=$?\n";
  if (!GetParam().terminal) launcher += "kill $reader\n";
  job.write("unread.sh", launcher + "exit $rc\n", true);
  job.setLauncher(job.path("unread.sh"));
  job.write("sleeper.sh", "#!/bin/sh\necho $$ > DIR/sleep.pid\nexec sleep 300\n", true);
  if (GetParam().anotherUsers) {
    ASSERT_TRUE(QFile::setPermissions(job.path("sleeper.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                  QFile::ReadOther | QFile::ExeOther));
  }
  // The loop's lines fill the console long before it ends.
  job.writeTasks(job.inDir("<exec exe='DIR/sleeper.sh' waittime='1'/>\n<foreach item='i' in='" + items(200) +
                           "'><foreach item='j' in='" + items(200) +
                           "'><echo message='line #{i}.#{j} of a console that no one reads'/></foreach></foreach>"));
  QProcess p;
  job.start(p, {"-job", "job.xml"});
  // Stuck in a console write once the loop has begun and the log stops growing.
  const QString log = job.path("logs/build_system.log");
  qint64 size = -1;
  for (int i = 0; i < 200 && (!job.read("logs/build_system.log").contains("line 1.1 of") || QFileInfo(log).size() != size);
       ++i) {
    size = QFileInfo(log).size();
    QThread::msleep(300);
  }
  const QString pid = job.read("varkel.pid").trimmed();
  ASSERT_GT(pid.toInt(), 0);
  sendSignal("TERM", pid.toLongLong());
  const RunResult r = job.finish(p);
  EXPECT_EQ(143, r.exitCode) << "the launcher passes on the program's death by SIGTERM";
  EXPECT_TRUE(lastLogLine(r).endsWith(kStoppedLine)) << qPrintable(lastLogLine(r));
  EXPECT_FALSE(r.logHas("did not wind up"));
  job.expectEnded({"sleep.pid"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConsoleNoOneReads,
                         ::testing::Values(UnreadConsoleCase{"NamedPipe", false}, UnreadConsoleCase{"Terminal", true},
                                           UnreadConsoleCase{"TerminalOfAnotherUser", true, true}),
                         [](const ::testing::TestParamInfo<UnreadConsoleCase>& row) { return row.param.name; });

// The person asked the run to end: it fails, but no sound plays and no box waits.
TEST(StopEndToEnd, AStoppedRunFailsWithoutASoundOrABox) {
  StopJob job;
  ASSERT_READY(job);
  job.write("bin/paplay", "#!/bin/sh\necho \"$@\" >> DIR/played.txt\n", true);
  job.setEnv("PATH", job.path("bin") + ":" + QProcessEnvironment::systemEnvironment().value("PATH"));
  job.write("error.wav", "RIFF");
  job.write("success.wav", "RIFF");
  job.write("sleeper.sh", kReadySleeper, true);
  job.writeTasks(job.inDir("<setvar name='play.sound.when.complete' value='true'/>\n"
                           "<setvar name='show.message.when.complete' value='true'/>\n"
                           "<exec exe='DIR/sleeper.sh' show='no'/>"));
  const RunResult r = job.runAndStop({"-job", "job.xml"}, "TERM");
  EXPECT_EQ(kSigTerm, r.endSignal);
  EXPECT_TRUE(r.logHas("[Mgr] Finish. Show message: 1. Play sound: 1. Result: 30\r\n")) << qPrintable(r.log);
  EXPECT_TRUE(lastLogLine(r).endsWith(kStoppedLine)) << qPrintable(lastLogLine(r));
  EXPECT_FALSE(QFileInfo::exists(job.path("played.txt")));
  EXPECT_FALSE(r.err.contains("BUILD SYSTEM")) << qPrintable(r.err);
  job.expectEnded({"sleep.pid"});
}

TEST(StopEndToEnd, AHastenedStopEndsTheLogWithBothSignals) {
  if (testing_support::ignoresSignal(kSigInt)) GTEST_SKIP() << "SIGINT is ignored here, and so by the program";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    StopJob job;
    ASSERT_READY(job);
    // Ignores SIGTERM, as do the programs it starts: only SIGKILL after the grace ends them.
    // "ready" is put together as the command runs: the task's logged details must not say it.
    job.writeTasks(
        "<system cmd=\"trap '' TERM; printf 'rea%sdy\\n' ''; sleep 100; echo after\"/>\n<echo message='next'/>");
    QProcess p;
    job.start(p, {"-job", "job.xml"});
    ASSERT_TRUE(job.waitForOutput(p, "ready"));
    sendSignal("TERM", p.processId());
    QThread::msleep(1300);
    sendSignal("INT", p.processId());
    const RunResult r = job.finish(p);
    EXPECT_EQ(kSigTerm, r.endSignal);
    const QString last = lastLogLine(r);
    EXPECT_TRUE(last.contains("[Mgr] Finish. Another stop signal, SIGINT, came ")) << qPrintable(r.log);
    EXPECT_TRUE(last.endsWith(" ms after SIGTERM: the run was ended at once. The process ends by the signal SIGTERM "
                              "(exit code 143)."))
        << qPrintable(last);
    EXPECT_FALSE(r.logHas("[Echo] next"));
  }
}

TEST(StopEndToEnd, StopsAtAnyMomentOfALoopOfProgramsEndEveryOneOfThem) {
  std::mt19937 random(20261211);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    StopJob job;
    ASSERT_READY(job);
    // Each program ignores SIGTERM once it runs, and leaves behind one that ignores it from
    // its start and would live on: the grace and SIGKILL end them.
    job.writeTasks(job.inDir("<foreach item='i' in='" + items(1000) +
                             "'><exec exe='/bin/sh' show='no'><arg value='-c'/>"
                             "<arg value=\"trap '' TERM; echo $$ >> DIR/pids; sleep 100 &amp; echo $! >> DIR/pids; "
                             "[ #{i} = 1 ] &amp;&amp; printf 'rea%sdy\\n' ''; sleep 0.05\"/></exec></foreach>"));
    QProcess p;
    job.start(p, {"-job", "job.xml"});
    ASSERT_TRUE(job.waitForOutput(p, "ready"));
    QThread::msleep(std::uniform_int_distribution<int>(0, 400)(random));
    sendSignal("TERM", p.processId());
    const RunResult r = job.finish(p);
    EXPECT_EQ(kSigTerm, r.endSignal);
    EXPECT_TRUE(lastLogLine(r).endsWith(kStoppedLine)) << qPrintable(lastLogLine(r));
    for (const QString& pid : job.read("pids").split('\n', Qt::SkipEmptyParts))
      EXPECT_TRUE(testing_support::processEnds(pid, 0)) << "still running: " << pid.toStdString();
    if (HasFailure()) break;
  }
}

TEST(StopEndToEnd, AnExecStartedAgainWhileItsEarlierProgramRunsStartsItsOwn) {
  StopJob job;
  ASSERT_READY(job);
  job.writeTasks(job.inDir(
      "<foreach item='i' in='1,2,3'><exec exe='/bin/sh' waittime='200' exitcodevar='code' waitresultvar='ended'>"
      "<arg value='-c'/><arg value='echo $$ >> DIR/pids; [ #{i} = 3 ] &amp;&amp; exit 3; sleep 0.5'/></exec>"
      "</foreach>\n<echo message='last ${code} ${ended}'/>"));
  const RunResult r = job.runJob();
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_EQ(3, job.read("pids").split('\n', Qt::SkipEmptyParts).size());
  EXPECT_TRUE(r.logHas("[Echo] last 3 true\r\n")) << qPrintable(r.log);
  EXPECT_FALSE(r.logHas("Failed to starte process"));
}

}  // namespace

namespace {

// Ids a program adds to DIR/pids, still read after the run: the run ended them all when
// no new one comes in 1.5 s and none of them runs. "halt" ends what is left.
void expectChainEnded(StopJob& job) {
  const QString before = job.read("pids");
  QThread::msleep(1500);
  EXPECT_EQ(before, job.read("pids")) << "the program went on after the run";
  job.write("halt", "");
  for (const QString& pid : job.read("pids").split('\n', Qt::SkipEmptyParts)) {
    if (testing_support::processEnds(pid, 0)) continue;
    ADD_FAILURE() << "still running: " << pid.toStdString();
    QProcess::execute("kill", {"-KILL", pid});
  }
}

// A program that hands itself on every 2 ms, faster than a walk of the processes: only the
// wait that reports no child left (the run adopts what its children leave) ends the sweep.
TEST(StopEndToEnd, AProgramThatHandsItselfOnEveryTwoMillisecondsDoesNotOutliveTheRun) {
  for (const bool stopped : {true, false}) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(std::string(stopped ? "stopped" : "at the run's end") + ", try " + std::to_string(i));
      StopJob job;
      ASSERT_READY(job);
      job.writeTasks(job.inDir(QString("<exec exe='" VARKEL_BINARY_DIR "/hops' show='no'><arg value='DIR/pids'/>"
                                       "<arg value='DIR/halt'/><arg value='2'/></exec>\n"
                                       "<system cmd='sleep 0.3; printf \"rea%sdy\\n\" \"\"; sleep ") +
                               (stopped ? "100" : "0.2") + "'/>"));
      const RunResult r = stopped ? job.runAndStop({"-job", "job.xml"}, "TERM") : job.runJob();
      if (stopped) {
        EXPECT_EQ(kSigTerm, r.endSignal) << "exit code " << r.exitCode;
        EXPECT_TRUE(lastLogLine(r).endsWith(kStoppedLine)) << qPrintable(lastLogLine(r));
      } else {
        EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
        EXPECT_TRUE(r.logHas("[Mgr] Finish. Processes still running at the end of the run were ended: "));
      }
      expectChainEnded(job);
      if (HasFailure()) return;
    }
  }
}

// A run that a stop gives up dies within a second of the give-up whatever it still waits on:
// here the rename of a new file and the removal of its temporary name never return.
TEST(StopEndToEnd, ARunGivenUpDiesWhateverItsLastStepsWaitOn) {
  StopJob job;
  ASSERT_READY(job);
  job.setEnv("LD_PRELOAD", VARKEL_BINARY_DIR "/libheld_calls.so");
  job.setEnv("VARKEL_TEST_HANG_RENAME", "stuck");
  job.setEnv("VARKEL_TEST_HANG_UNLINK", "stuck");
  job.write("stuck.txt", "old\n");
  job.writeTasks(job.inDir("<writefile file='DIR/stuck.txt' truncate='yes'><text>new</text></writefile>"));
  QProcess p;
  job.start(p, {"-job", "job.xml"});
  ASSERT_TRUE(traced_run::waitForHiddenEntryIn(p, job.path(".")));
  QElapsedTimer sinceStop;
  sinceStop.start();
  sendSignal("TERM", p.processId());
  const RunResult r = job.finish(p);
  EXPECT_EQ(kSigTerm, r.endSignal) << "exit code " << r.exitCode;
  // The give-up comes 10 s after the signal and its last steps have a second.
  EXPECT_LT(sinceStop.elapsed(), 20000);
  EXPECT_EQ("old\n", job.read("stuck.txt"));
}

// The steps of a give-up, end to end: the program left running is killed, the temporary
// file of the write that hangs is removed, the log's last line tells why, and the program
// dies by the first signal.
TEST(StopEndToEnd, AGiveUpKillsWhatRunsRemovesTemporaryFilesAndEndsTheLogWithItsLine) {
  StopJob job;
  ASSERT_READY(job);
  job.setEnv("LD_PRELOAD", VARKEL_BINARY_DIR "/libheld_calls.so");
  job.setEnv("VARKEL_TEST_HANG_RENAME", "stuck");  // the removal of its temporary file returns
  job.write("stuck.txt", "old\n");
  job.write("stubborn.sh", "#!/bin/sh\ntrap '' TERM\necho $$ > DIR/stubborn.pid\nexec sleep 300\n", true);
  job.writeTasks(job.inDir("<exec exe='DIR/stubborn.sh' show='no' waittime='200'/>\n"
                           "<writefile file='DIR/stuck.txt' truncate='yes'><text>new</text></writefile>"));
  QProcess p;
  job.start(p, {"-job", "job.xml"});
  ASSERT_TRUE(traced_run::waitForHiddenEntryIn(p, job.path(".")));
  sendSignal("TERM", p.processId());
  const RunResult r = job.finish(p);
  EXPECT_EQ(kSigTerm, r.endSignal) << "exit code " << r.exitCode;
  const QString line =
      "[Mgr] Finish. The run did not wind up within 10 s of SIGTERM: it was ended. The process ends by the signal "
      "SIGTERM (exit code 143).";
  EXPECT_TRUE(lastLogLine(r).endsWith(line)) << qPrintable(r.log.right(2000));
  EXPECT_TRUE(r.err.contains(line.mid(6))) << qPrintable(r.err);
  EXPECT_TRUE(QDir(job.path(".")).entryList({".stuck*"}, QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_EQ("old\n", job.read("stuck.txt"));
  job.expectEnded({"stubborn.pid"});
}

// A child that no signal ends (one that is frozen) holds up neither the give-up, which
// comes 10 s after the signal, nor a second signal, which ends the run at once.
TEST(StopEndToEnd, AChildThatCannotBeEndedHoldsUpNoGiveUp) {
  const struct {
    const char* name;
    int secondAfterMs;  // 0: none
    int endsWithinMs;   // after the last signal
    const char* line;
  } cases[] = {
      {"the give-up", 0, 14000, "The run did not wind up within 10 s of SIGTERM: it was ended."},
      {"a second signal", 1500, 4000, "Another stop signal, SIGTERM, came "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StopJob job;
    ASSERT_READY(job);
    job.setEnv("LD_PRELOAD", VARKEL_BINARY_DIR "/libheld_calls.so");
    job.setEnv("VARKEL_TEST_UNSIGNALLED", job.path("frozen.pid"));
    job.write("frozen.sh", "#!/bin/sh\ntrap '' TERM\necho $$ > DIR/frozen.pid\necho ready\nexec sleep 300\n", true);
    job.writeTasks(job.inDir("<exec exe='DIR/frozen.sh' show='no'/>"));
    QProcess p;
    job.start(p, {"-job", "job.xml"});
    ASSERT_TRUE(job.waitForOutput(p, "ready"));
    sendSignal("TERM", p.processId());
    if (c.secondAfterMs > 0) {
      QThread::msleep(c.secondAfterMs);
      sendSignal("TERM", p.processId());
    }
    QElapsedTimer sinceLast;
    sinceLast.start();
    const RunResult r = job.finish(p);
    EXPECT_LT(sinceLast.elapsed(), c.endsWithinMs);
    EXPECT_EQ(kSigTerm, r.endSignal) << "exit code " << r.exitCode;
    EXPECT_TRUE(lastLogLine(r).contains(c.line)) << qPrintable(r.log.right(2000));
    QProcess::execute("kill", {"-KILL", job.read("frozen.pid").trimmed()});
  }
}

// A program of the run took the terminal's foreground, and the terminal stops a writer in
// the background (tostop): from the stop on, the run's own lines still go out.
TEST(StopEndToEnd, AStopOnATerminalThatAProgramTookIsNotHeldByIt) {
  if (QStandardPaths::findExecutable("script").isEmpty() || QStandardPaths::findExecutable("python3").isEmpty())
    GTEST_SKIP() << "no script(1) or python3";
  StopJob job;
  ASSERT_READY(job);
  job.write("foreground.py",
            "import os, signal, time\n"
            "signal.signal(signal.SIGTTOU, signal.SIG_IGN)\n"
            "os.setpgid(0, 0)\n"
            "tty = os.open('/dev/tty', os.O_RDWR)\n"
            "os.tcsetpgrp(tty, os.getpgrp())\n"
            "print('ready', flush=True)\n"
            "time.sleep(300)\n");
  job.writeTasks(job.inDir("<exec exe='python3' show='no'><arg value='DIR/foreground.py'/></exec>"));
  // A shell with job control, as a terminal user's: the run is a job of its own, in a
  // group that the shell still watches (one without would get EIO, not SIGTTOU).
  job.write("run.sh",
            "#!/bin/bash\nset -m\nstty tostop\n/bin/sh -c 'echo $$ > DIR/varkel.pid; exec DIR/varkel -job job.xml'\n"
            "while kill -0 \"$(cat DIR/varkel.pid)\" 2>/dev/null; do sleep 0.1; done\n",
            true);
  QProcess p;
  p.setWorkingDirectory(job.path("."));
  p.start("script", {"-qfec", job.path("run.sh"), "/dev/null"});
  ASSERT_TRUE(job.waitForOutput(p, "ready"));
  sendSignal("TERM", job.read("varkel.pid").trimmed().toLongLong());
  if (!p.waitForFinished(kRunTimeoutMs)) {
    ADD_FAILURE() << "the run was held by the terminal";
    sendSignal("KILL", job.read("varkel.pid").trimmed().toLongLong());
    p.waitForFinished();
  }
  const QString log = job.read("logs/build_system.log");
  EXPECT_TRUE(log.trimmed().endsWith(kStoppedLine)) << qPrintable(log.right(2000));
}

}  // namespace
