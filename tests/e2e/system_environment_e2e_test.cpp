// Runs of the real program that share one file of system-wide variables.

#include "platform/file_lock.h"
#include "runs_at_once.h"
#include "varkel_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <iostream>
#include <memory>
#include <vector>

namespace {

// Compared with the signal that ended the run; 15 is SIGTERM's number on Linux, the signal the
// second test sends.
constexpr int kSigTerm = 15;

// Whatever the file's mode, runs at once take turns at it: each keeps the others'
// variables. A run as nobody may only read nobody's own file, which it still replaces.
TEST(SystemEnvironmentEndToEnd, RunsAtOnceKeepEveryOnesVariables) {
  // Three runs of twenty variables each, so the shared file must end with 60 new lines after its
  // two old ones.
  constexpr int kRuns = 3;
  constexpr int kVariables = 20;
  const struct {
    const char* name;
    bool asNobody;
    QFile::Permissions mode;
  } cases[] = {
      {"a file the runs may write", false, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
      {"a file the runs may only read", true, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only this case is passed over, by continue rather than GTEST_SKIP, so the other case still
    // runs and the test is not marked skipped.
    if (c.asNobody && !canRunAsNobody()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot switch to the user nobody here\n";
      continue;
    }
    std::vector<std::unique_ptr<VarkelRun>> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(std::make_unique<VarkelRun>());
      ASSERT_READY(*runs.back());
      if (c.asNobody) {
        ASSERT_TRUE(openToNobody(*runs.back()));
        runAsNobody(*runs.back());
      }
    }
    // Only the first run's directory holds the shared file and the gate; every run reaches the
    // file through VARKEL_SYSTEM_ENVIRONMENT_FILE.
    VarkelRun& first = *runs.front();
    const QString shared = first.path("own/environment");
    // These two lines must still be the file's first two once all runs are done, which is checked
    // below.
    first.write("own/environment", "# kept\nBEFORE=1\n");
    // The empty gate's path goes both into each job's gate task and to runTogether.
    first.write("gate", "");
    if (c.asNobody) {
      // Hands the directory, and the file in it, to the user nobody, so the runs as nobody own the
      // file they may only read.
      ASSERT_EQ(0, QProcess::execute("chown", {"-R", "65534:65534", first.path("own")}));
    }
    // The mode is set last, after the write and the change of owner.
    ASSERT_TRUE(QFile::setPermissions(shared, c.mode));
    for (int i = 0; i < kRuns; ++i) {
      QString tasks = "<tasks>\n" + runs_at_once::gateTask(first.path("gate"));
      // For run 2 and variable 7 this writes RUN2_VAR7 with the value "value 2 7", expected back
      // as the line RUN2_VAR7="value 2 7".
      for (int v = 0; v < kVariables; ++v)
        tasks += QString("<setsysvar name='RUN%1_VAR%2' value='value %1 %2' system='yes'/>\n").arg(i).arg(v);
      runs[i]->writeJob("job.xml", tasks + "</tasks>");
      runs[i]->setEnv("VARKEL_SYSTEM_ENVIRONMENT_FILE", shared);
    }
    const std::vector<RunResult> results = runs_at_once::runTogether(runs, first.path("gate"));
    for (int i = 0; i < kRuns; ++i)
      EXPECT_EQ(0, results[i].exitCode) << "run " << i << "\n" << qPrintable(results[i].out);
    QStringList expected;
    for (int i = 0; i < kRuns; ++i)
      for (int v = 0; v < kVariables; ++v) expected << QString("RUN%1_VAR%2=\"value %1 %2\"").arg(i).arg(v);
    expected.sort();
    // SkipEmptyParts drops the empty piece after the final newline.
    QStringList lines = first.read("own/environment").split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ((QStringList{"# kept", "BEFORE=1"}), lines.mid(0, 2));
    lines = lines.mid(2);
    // The order of the runs' lines is not fixed, so both lists are sorted; a lost or doubled line
    // still fails the comparison.
    lines.sort();
    EXPECT_EQ(expected, lines);
    // 0x0700 clears Qt's user bits, which tell this process's own access rather than the file's
    // mode.
    EXPECT_EQ(c.mode, QFile::permissions(shared) & ~QFile::Permissions(0x0700));  // this test's own access aside
    // Hidden is included so that a dot-named file left beside the target also fails.
    EXPECT_EQ(QStringList{"environment"}, QDir(first.path("own")).entryList(QDir::Files | QDir::Hidden));
  }
}

TEST(SystemEnvironmentEndToEnd, AStopEndsTheWaitForAnotherWritersLock) {
  VarkelRun job;
  ASSERT_READY(job);
  job.write("environment", "A=1\n");
  job.writeJob("job.xml", job.inDir("<tasks>\n<exec exe='/bin/echo' show='no'><arg value='ready'/></exec>\n"
                                    "<setsysvar name='B' value='2' system='yes'/>\n</tasks>"));
  // Another writer holds the file for as long as this test runs.
  QFile other(job.path("environment"));
  ASSERT_TRUE(other.open(QIODevice::ReadOnly));
  // A return of 0 means this test took the writer turn, which it keeps until the test ends.
  ASSERT_EQ(0, platform::tryWriterTurn(other.handle()));

  QProcess p;
  job.start(p, {"-job", "job.xml"});
  // The echo comes just before setsysvar, so after it the run soon waits for the lock.
  ASSERT_TRUE(job.waitForOutput(p, "ready"));
  // The signal is sent only once a wait for the lock is seen, so the stop lands inside that wait.
  EXPECT_TRUE(testing_support::someoneWaitsForLock(job.path("environment"), kRunTimeoutMs))
      << "the run never waited for the lock";
  QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
  const RunResult r = job.finish(p);
  EXPECT_EQ(kSigTerm, r.endSignal);
  EXPECT_TRUE(r.logHas("Cannot lock the system environment file '" + job.path("environment") +
                       "': a stop came while waiting for it."))
      << qPrintable(r.log);
  EXPECT_TRUE(lastLogLine(r).contains("[Mgr] Finish. The run was stopped by the signal SIGTERM.")) << qPrintable(r.log);
  // The stopped run left the file's text as it was.
  EXPECT_EQ("A=1\n", job.read("environment"));
}

// A run as nobody, of nobody's own file in a directory of nobody's: a file it may only read
// is still replaced, one it may not read cannot be changed.
TEST(SystemEnvironmentEndToEnd, AnotherUsersRunWritesItsReadOnlyFileButNotOneItMayNotRead) {
  if (!canRunAsNobody()) GTEST_SKIP() << "cannot switch to the user nobody here";
  const struct {
    const char* name;
    QFile::Permissions mode;
    const char* line;
    const char* after;
  } cases[] = {
      {"read-only", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther,
       "[SetSysVar] System environment variable has been updated.", "A=1\nB=2\n"},
      {"write-only", QFile::WriteOwner, "Failed to call 'setSystemEnvironmentVariable'. Native error: 13", "A=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    ASSERT_TRUE(openToNobody(v));
    // Written before the change of owner, while this test may still write there.
    v.write("own/environment", "A=1\n");
    ASSERT_EQ(0, QProcess::execute("chown", {"-R", "65534:65534", v.path("own")}));
    ASSERT_TRUE(QFile::setPermissions(v.path("own/environment"), c.mode));
    v.setEnv("VARKEL_SYSTEM_ENVIRONMENT_FILE", v.path("own/environment"));
    v.writeJob("job.xml", "<tasks><setsysvar name='B' value='2' system='yes'/></tasks>");
    runAsNobody(v);
    const RunResult r = v.runJob();
    EXPECT_TRUE(r.out.contains(c.line)) << qPrintable(r.out);  // nobody may not write the log
    // Same mask as above: the run must leave the file's mode as the case set it.
    EXPECT_EQ(c.mode, QFile::permissions(v.path("own/environment")) & ~QFile::Permissions(0x0700));  // this test's own access aside
    EXPECT_EQ(c.after, testing_support::readFile(v.path("own/environment")));
  }
}

}  // namespace
