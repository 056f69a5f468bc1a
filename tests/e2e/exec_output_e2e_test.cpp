// What exec does with a program's caught output, seen through the real program: the output
// file, whatever stands at its path, and the log, in whole lines.

#include "pseudo_terminal.h"
#include "runs_at_once.h"
#include "varkel_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <poll.h>
#include <unistd.h>

namespace {

class ExecJob : public VarkelRun {
 public:
  void write(const QString& name, const QString& text, bool executable = false) {
    VarkelRun::write(name, inDir(text), executable);
  }
  void writeTasks(const QString& tasks) {
    write("job.xml", "<?xml version=\"1.0\"?>\n<project>\n<tasks>\n" + tasks + "\n</tasks>\n</project>\n");
  }
  RunResult runTasks(const QString& tasks) {
    writeTasks(tasks);
    return runJob();
  }
};

// An exec of "/bin/sh -c script" with its output caught into output.
QString shellExec(const QString& script, const QString& output, const QString& more = QString()) {
  return "<exec exe='/bin/sh' catchoutput='yes' output='" + output + "' " + more + "><arg value='-c'/><arg value=\"" +
         script + "\"/></exec>";
}

// The log entries that begin inside a line: each must begin one.
QStringList entriesInsideALine(const QString& log) {
  QStringList found;
  const QRegularExpression inside("[^\\n](\\[\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}:\\d{3}\\] \\[[A-Z]+\\])");
  for (auto it = inside.globalMatch(log); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    found << log.mid(qMax(0, m.capturedStart() - 40), 120);
  }
  return found;
}

TEST(ExecOutputEndToEnd, AProgramThatCannotStartSaysSoAndChangesNoOutputFile) {
  ExecJob job;
  ASSERT_READY(job);
  job.write("out.txt", "an earlier output\n");
  const RunResult r = job.runTasks(job.inDir(
      "<exec exe='DIR/no/such/program' catchoutput='yes' output='DIR/out.txt' exitcodevar='c' waitresultvar='w' "
      "failonerror='no'/>\n"
      "<exec exe='DIR/no/such/program' catchoutput='yes' output='DIR/new/out.txt' failonerror='no'/>\n"
      "<echo message='code ${c} ended ${w}'/>"));
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Echo] code 127 ended false\r\n")) << qPrintable(r.log);
  EXPECT_EQ("an earlier output\n", job.read("out.txt"));
  EXPECT_FALSE(QFileInfo::exists(job.path("new"))) << "nothing is made for a program that never ran";
}

// A regular file at the path itself is replaced; anything else there is written as the
// shell's ">" writes it, through links, and stays.
TEST(ExecOutputEndToEnd, OnlyARegularFileAtThePathIsReplaced) {
  const struct {
    const char* name;
    const char* setup;  // a shell script run in DIR before the job
    const char* readBack;  // the file that gets the output
    const char* kept;  // a shell test that must hold afterwards
  } cases[] = {
      {"a regular file", "echo old > out.txt; ln out.txt other.txt", "out.txt",
       "[ -f out.txt ] && [ ! -L out.txt ] && [ \"$(cat other.txt)\" = old ]"},
      {"a link to a regular file", "echo old > target.txt; ln -s target.txt out.txt", "target.txt",
       "[ -L out.txt ] && [ \"$(readlink out.txt)\" = target.txt ]"},
      {"a link to a file not made yet", "ln -s later.txt out.txt", "later.txt", "[ -L out.txt ]"},
      {"a link to a named pipe that a reader holds open", "mkfifo fifo; ln -s fifo out.txt", "got.txt",
       "[ -L out.txt ] && [ -p fifo ]"},
      {"a named pipe that a reader holds open", "mkfifo out.txt", "got.txt", "[ -p out.txt ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExecJob job;
    ASSERT_READY(job);
    ASSERT_EQ(0, QProcess::execute("sh", {"-c", QString("cd '%1' && %2").arg(job.path("."), c.setup)}));
    QProcess reader;
    const bool piped = QString(c.readBack) == "got.txt";
    if (piped) {
      reader.start("sh", {"-c", QString("cd '%1' && cat %2 > got.txt").arg(job.path("."), "out.txt")});
      ASSERT_TRUE(reader.waitForStarted());
    }
    const RunResult r = job.runTasks(job.inDir(shellExec("echo one; echo two", "DIR/out.txt")));
    if (piped && !reader.waitForFinished(10000)) {
      reader.kill();
      reader.waitForFinished();
      ADD_FAILURE() << "the pipe's reader got no end";
    }
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(1500));
    EXPECT_EQ("one\ntwo\n", job.read(c.readBack));
    EXPECT_EQ(0, QProcess::execute("sh", {"-c", QString("cd '%1' && %2").arg(job.path("."), c.kept)}));
  }
}

// A terminal that is a moment slow to read takes all the output all the same.
TEST(ExecOutputEndToEnd, ASlowTerminalAsTheOutputGetsItAll) {
  testing_support::PseudoTerminal tty;
  if (!tty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
  ExecJob job;
  ASSERT_READY(job);
  constexpr int kBytes = 200 * 1024;
  job.writeTasks(shellExec(QString("head -c %1 /dev/zero | tr '\\0' x").arg(kBytes), tty.path(),
                           "exitcodevar='c' resultvar='r' failonerror='no'") +
                 "\n<echo message='code ${c} result ${r}'/>");
  QProcess p;
  // The console gets the output too, and is not read here meanwhile.
  p.setStandardOutputFile(QProcess::nullDevice());
  job.start(p, {"-job", "job.xml"});
  QThread::sleep(2);
  int got = 0;
  QElapsedTimer timer;
  timer.start();
  char buffer[4096];
  while (got < kBytes && !timer.hasExpired(kRunTimeoutMs)) {
    pollfd in{tty.master(), POLLIN, 0};
    if (::poll(&in, 1, 100) <= 0) {
      if (p.state() == QProcess::NotRunning) break;
      continue;
    }
    const ssize_t n = ::read(tty.master(), buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) got += buffer[i] == 'x';
  }
  const RunResult r = job.finish(p);
  EXPECT_EQ(kBytes, got);
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(1500));
  EXPECT_TRUE(r.logHas("[Echo] code 0 result 0\r\n")) << qPrintable(r.log.right(1500));
}

// A terminal that no one reads holds the output up only until a stop.
TEST(ExecOutputEndToEnd, AStopEndsTheWaitForATerminalThatNoOneReads) {
  testing_support::PseudoTerminal tty;
  if (!tty.ok()) GTEST_SKIP() << "no pseudo-terminal here";
  ExecJob job;
  ASSERT_READY(job);
  job.writeTasks(shellExec("echo $$ > DIR/flood.pid; echo ready; sleep 0.3; head -c 1000000 /dev/zero", tty.path()) +
                 "\n<echo message='next'/>");
  QProcess p;
  job.start(p, {"-job", "job.xml"});
  ASSERT_TRUE(job.waitForOutput(p, "ready"));
  QThread::msleep(1000);  // into the wait for room
  QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
  const RunResult r = job.finish(p);
  EXPECT_EQ(15, r.endSignal);
  EXPECT_TRUE(lastLogLine(r).endsWith(
      "[Mgr] Finish. The run was stopped by the signal SIGTERM. Result 30 leaves the process with exit code 143."))
      << qPrintable(lastLogLine(r));
  EXPECT_FALSE(r.logHas("[Echo] next"));
  job.expectEnded({"flood.pid"});
}

// A run removes no output file but one that it made itself and that got nothing.
TEST(ExecOutputEndToEnd, AProgramThatWritesNothingTakesNoOutputOfAnotherAway) {
  // Someone else writes the file while the program runs; the program writes nothing.
  const char* const otherWrites = "(sleep 0.3; echo other > DIR/out.txt) > /dev/null 2&gt;&amp;1 &amp; sleep 1";
  const struct {
    const char* name;
    QString tasks;
  } cases[] = {
      {"waited for", shellExec(otherWrites, "DIR/out.txt")},
      {"left running", shellExec("sleep 0.5", "DIR/out.txt", "waittime='200'") +
                           "<system cmd='echo other > DIR/out.txt; sleep 1'/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExecJob job;
    ASSERT_READY(job);
    const RunResult r = job.runTasks(job.inDir(c.tasks));
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(1500));
    EXPECT_EQ("other\n", job.read("out.txt"));
  }
}

// Runs at once whose programs write one output file: it ends holding one program's
// whole output, never both spliced.
TEST(ExecOutputEndToEnd, TwoRunsWritingOneOutputFileLeaveOneWholeOutput) {
  QTemporaryDir shared;
  ASSERT_TRUE(shared.isValid());
  const QString gate = shared.filePath("gate");
  testing_support::writeFile(gate, "");
  const QString output = shared.filePath("out.txt");
  // Of different lengths, so that one spliced into the other shows.
  const int lines[] = {300, 200};
  QString expected[2];
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < lines[k]; ++i) expected[k] += QString("run %1 line %2\n").arg(k).arg(i);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<std::unique_ptr<VarkelRun>> runs;
    for (int k = 0; k < 2; ++k) {
      runs.push_back(std::make_unique<VarkelRun>());
      ASSERT_READY(*runs.back());
      runs.back()->writeJob("job.xml", "<tasks>" + runs_at_once::gateTask(gate) +
                                           shellExec(QString("i=0; while [ $i -lt %1 ]; do echo &quot;run %2 line "
                                                             "$i&quot;; i=$((i+1)); done")
                                                         .arg(lines[k])
                                                         .arg(k),
                                                     output) +
                                           "</tasks>");
    }
    for (const RunResult& r : runs_at_once::runTogether(runs, gate)) EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
    const QString text = QString::fromUtf8(testing_support::readFile(output));
    EXPECT_TRUE(text == expected[0] || text == expected[1]) << qPrintable(text.left(300));
    if (HasFailure()) break;
  }
}

// Every entry of the log begins a line, whatever the programs' output leaves open.
TEST(ExecOutputEndToEnd, CaughtOutputReachesTheLogInWholeLines) {
  const struct {
    const char* name;
    QString tasks;
    const char* logged;  // the program's output as one entry
  } cases[] = {
      {"a line that comes in pieces", shellExec("printf half-; sleep 0.3; echo line", "DIR/out.txt"),
       "\nhalf-line\n"},
      {"a last line without its end", shellExec("echo first; printf last", "DIR/out.txt"), "\nfirst\nlast\n"},
      {"a waiting time that runs out mid-line",
       shellExec("printf early-; sleep 2; echo late", "DIR/out.txt", "waittime='600'") +
           "<foreach item='i' in='1,2,3,4,5,6'><system cmd='sleep 0.3'/><echo message='tick #{i}'/></foreach>",
       "\nearly-\n"},
      {"two caught programs, one left running",
       shellExec("sleep 0.3; echo left-running", "DIR/a.txt", "waittime='200'") +
           shellExec("printf waited-; sleep 0.6; echo for", "DIR/b.txt") + "<system cmd='sleep 0.5'/>",
       "\nwaited-for\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExecJob job;
    ASSERT_READY(job);
    const RunResult r = job.runTasks(job.inDir(c.tasks));
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(1500));
    EXPECT_TRUE(r.logHas(c.logged)) << qPrintable(r.log.right(3000));
    EXPECT_EQ(QStringList(), entriesInsideALine(r.log));
  }
}

// Nine exec elements leave their programs running, the last one flooding a console that no
// one reads: the one thread that reads them all hears the stop, and the run winds up.
TEST(ExecOutputEndToEnd, AStopEndsARunWithManyProgramsLeftRunningOnAConsoleNoOneReads) {
  ExecJob job;
  ASSERT_READY(job);
  job.write("unread.sh",
            "#!/bin/sh\nmkfifo DIR/console\nsleep 300 < DIR/console &\nreader=$!\n\"$@\" > DIR/console 2>&1 &\n"
            "echo $! > DIR/varkel.pid\nwait $!\nrc=$?\nkill $reader\nexit $rc\n",
            true);
  job.setLauncher(job.path("unread.sh"));
  QString tasks;
  for (int i = 0; i < 8; ++i)
    tasks += "<exec exe='/bin/sh' catchoutput='yes' waittime='100'><arg value='-c'/>"
             "<arg value='echo $$ >> DIR/pids; exec sleep 300'/></exec>\n";
  tasks += "<exec exe='/bin/sh' catchoutput='yes' waittime='100'><arg value='-c'/>"
           "<arg value='echo $$ >> DIR/pids; sleep 0.5; yes a line of a flood | head -c 5000000; exec sleep 300'/>"
           "</exec>\n"
           "<system cmd='sleep 300'/>";
  job.writeTasks(job.inDir(tasks));
  QProcess p;
  job.start(p, {"-job", "job.xml"});
  // Stuck in a console write once the flood has begun and the log stops growing.
  const QString log = job.path("logs/build_system.log");
  qint64 size = -1;
  for (int i = 0; i < 200 && (!job.read("logs/build_system.log").contains("a line of a flood") ||
                              QFileInfo(log).size() != size);
       ++i) {
    size = QFileInfo(log).size();
    QThread::msleep(300);
  }
  const QString pid = job.read("varkel.pid").trimmed();
  ASSERT_GT(pid.toInt(), 0);
  QProcess::execute("kill", {"-TERM", pid});
  const RunResult r = job.finish(p);
  EXPECT_EQ(143, r.exitCode) << "the launcher passes on the program's death by SIGTERM";
  EXPECT_TRUE(lastLogLine(r).endsWith(
      "[Mgr] Finish. The run was stopped by the signal SIGTERM. Result 30 leaves the process with exit code 143."))
      << qPrintable(lastLogLine(r));
  for (const QString& program : job.read("pids").split('\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(testing_support::processEnds(program, kRunTimeoutMs)) << "still running: " << program.toStdString();
}

// The end of a run waits for the programs it left running only within the stop's grace:
// here the one thread that reads them waits for room in a pipe that no one reads.
TEST(ExecOutputEndToEnd, ARunEndsThoughAProgramLeftRunningWritesToAPipeNoOneReads) {
  ExecJob job;
  ASSERT_READY(job);
  ASSERT_TRUE(testing_support::makeFifo(job.path("fifo")));
  QProcess holder;
  holder.start("sh", {"-c", "exec sleep 300 < \"$0\"", job.path("fifo")});
  ASSERT_TRUE(holder.waitForStarted());
  const RunResult r = job.runTasks(job.inDir(
      shellExec("sleep 0.5; head -c 1000000 /dev/zero", "DIR/fifo", "waittime='200'") + "<system cmd='sleep 1'/>"));
  holder.kill();
  holder.waitForFinished();
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(1500));
  EXPECT_TRUE(r.logHas("[Mgr] Finish. Processes still running at the end of the run were ended: "))
      << qPrintable(r.log.right(1500));
}

}  // namespace
