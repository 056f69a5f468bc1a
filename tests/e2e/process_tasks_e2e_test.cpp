// The process and system variable tasks run by the real program on job files in a
// temporary directory, with a system-wide variable file of the test's own.

#include "varkel_run.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using JobRun = RunResult;

// The program run on a job of the given tasks, with every DIR in a written file replaced.
class ProcessJob : public VarkelRun {
 public:
  void write(const QString& name, const QString& text, bool executable = false) {
    VarkelRun::write(name, inDir(text), executable);
  }

  // With no arguments the program is given the job.xml that writeTasks has just written; arguments
  // that are given replace that default entirely, so they must name a job themselves.
  RunResult run(const QString& tasks, const QStringList& arguments = {}) {
    writeTasks(tasks);
    return runArguments(arguments.isEmpty() ? QStringList{"-job", "job.xml"} : arguments);
  }
  // Wraps the tasks in a project's tasks element. This is kept apart from run so that a test can
  // write the job and then start the program its own way, as the stop-signal tests do.
  void writeTasks(const QString& tasks) {
    write("job.xml", "<?xml version=\"1.0\"?>\n<project>\n<tasks>\n" + tasks + "\n</tasks>\n</project>\n");
  }
  // Runs the program with exactly these arguments and writes nothing, for a job that lives
  // elsewhere.
  RunResult runArguments(const QStringList& arguments) { return VarkelRun::run(arguments); }
};

TEST(ProcessTasksEndToEnd, ExampleJobStartsItsProgramWhenTheConditionHolds) {
  ProcessJob job;
  ASSERT_READY(job);
  // The shipped example job is named by its absolute path in the source tree. Its log must show
  // the condition computed as true, the program's own line and that program's exit code 0.
  const JobRun r = job.runArguments(
      {"-job", QFileInfo(QStringLiteral(VARKEL_TEST_DATA_DIR "/../../examples/hello/job.xml")).absoluteFilePath()});
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("Condition was calculated successfully. Condition is true."));
  EXPECT_TRUE(r.logHas("Hello from a program\n")) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Echo] The program ended with exit code 0.\r\n"));
}

TEST(ProcessTasksEndToEnd, ProgramsShellCommandsAndEnvironmentVariables) {
  ProcessJob job;
  ASSERT_READY(job);
  // The working directory must exist before exec runs in it. tool.sh prints it with pwd -P, so the
  // expected text below uses the canonical path.
  ASSERT_TRUE(QDir().mkpath(job.path("work")));
  // Each argument is printed in brackets, so 'one two' shows as a single argument and '$HOME;x'
  // stays unexpanded. The greeting comes from the environment that setsysvar set, and the exit
  // code 3 must reach exitcodevar.
  job.write("tool.sh", "#!/bin/sh\nprintf '[%s]' \"$@\"; echo \" $VARKEL_E2E_GREETING in $(pwd -P)\"; exit 3\n", true);
  job.write("marker.sh", "#!/bin/sh\ntouch DIR/marker\n", true);
  // The test's own system-wide variable file: getsysvar with system='yes' reads VARKEL_E2E_SYS
  // from it, and setsysvar with system='true' appends to it while the comment line stays.
  job.write("environment", "# kept\nVARKEL_E2E_SYS=from-file\n");
  // The system command exits 2, so the condition '${sys.exit}' == '3' is false and marker.sh is
  // never started. expandsysvar expands %VARKEL_E2E_GREETING% to the value setsysvar gave it,
  // while the setsysvar value '%PATH%' is written as it stands.
  const JobRun r = job.run(job.inDir(
      "<setsysvar name='VARKEL_E2E_GREETING' value='hi there'/>\n"
      "<exec exe=\"'DIR/tool.sh'\" dir='DIR/work' catchoutput='yes' output='DIR/out/tool.txt'\n"
      "      exitcodevar='tool.exit' waitresultvar='tool.ended'>\n"
      "  <arg value='one two'/><arg value='$HOME;x'/>\n"
      "</exec>\n"
      "<system cmd='exit 2' exitcodevar='sys.exit'/>\n"
      "<exec exe='DIR/marker.sh' condition=\"'${sys.exit}' == '3'\"/>\n"
      "<getsysvar name='VARKEL_E2E_SYS' valuevar='sys.value' system='yes'/>\n"
      "<setsysvar name='VARKEL_E2E_WRITTEN' value='%PATH%' system='true'/>\n"
      "<expandsysvar text='%VARKEL_E2E_GREETING%!' valuevar='expanded'/>\n"
      "<echo message='tool ${tool.exit} ${tool.ended} system ${sys.exit} file ${sys.value} ${expanded}'/>"));
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
  const QString workDir = QFileInfo(job.path("work")).canonicalFilePath();
  EXPECT_EQ("[one two][$HOME;x] hi there in " + workDir + "\n", job.read("out/tool.txt"));
  // The values are: tool 3 from exitcodevar, true because the program ended within its wait, 2
  // from the system command, the value read from the file, and the expanded greeting followed by
  // '!'.
  EXPECT_TRUE(r.logHas("[Echo] tool 3 true system 2 file from-file hi there!\r\n")) << qPrintable(r.log);
  EXPECT_FALSE(QFileInfo::exists(job.path("marker")));
  // The existing line is kept, and the new variable is appended with %PATH% unexpanded.
  EXPECT_EQ("# kept\nVARKEL_E2E_SYS=from-file\nVARKEL_E2E_WRITTEN=%PATH%\n", job.read("environment"));
}

TEST(ProcessTasksEndToEnd, FailuresOfTheTasksAreTheRunsResult) {
  // nextRuns tells whether the echo after the failing task runs, that is, whether the run went on.
  const struct {
    const char* name;
    const char* tasks;
    int exitCode;
    const char* logLine;
    bool nextRuns;
  } cases[] = {
      {"program that cannot start", "<exec exe='DIR/no/such/program' exitcodevar='c' resultvar='r'/>", 81,
       "[ProcessHelper] Failed to start process. Command: DIR/no/such/program", false},
      {"not failing on error", "<exec exe='DIR/no/such/program' failonerror='no' resultvar='r'/>", 0,
       "[Exec] Failed to starte process. Error: 81. Task ID: 1\r\n", true},
      {"empty command", "<system cmd='  '/>", 316 & 0xff, "[System] The command to execute not defined. Task ID: 1\r\n",
       false},
      {"no program", "<exec exe=\"''\"/>", 316 & 0xff, "[Exec] The command to execute not defined. Task ID: 1\r\n",
       false},
  };
  // Each case gets a fresh directory and job, so no case sees another's files.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessJob job;
    ASSERT_READY(job);
    // "[Echo] next 81" appears only when the run went on past the task and resultvar r holds 81. A
    // run that stopped at the task never logs it, whatever r holds.
    const JobRun r = job.run(job.inDir(QString(c.tasks) + "\n<echo message='next ${r}'/>"));
    // An exit code keeps only its low 8 bits, so the expected 316 & 0xff is 60.
    EXPECT_EQ(c.exitCode, r.exitCode) << qPrintable(r.log);
    // The expected line goes through inDir as well, so its DIR matches the path that was written
    // into the job.
    EXPECT_TRUE(r.logHas(job.inDir(c.logLine))) << qPrintable(r.log);
    EXPECT_EQ(c.nextRuns, r.logHas("[Echo] next 81\r\n"));
  }
}

TEST(ProcessTasksEndToEnd, NothingTheRunStartedOutlivesIt) {
  // The pids are written before the job goes on: a waiting time could end sooner.
  const char* const waitForPids =
      "<system cmd='for i in $(seq 600); do [ -s DIR/script.pid ] &amp;&amp; break; sleep 0.1; done'/>";
  // Each case starts its own shape of leftover: a program still running when its waiting time
  // ends, a script that exits and leaves its background child running, and a shell command that
  // does the same.
  const struct {
    const char* name;
    const char* tasks;
  } cases[] = {
      {"a program left running after its waiting time, with its child",
       "<exec exe='DIR/script.sh' waittime='300' waitresultvar='ended'/>\n<echo message='ended ${ended}'/>"},
      {"a program that ends and leaves its child behind", "<exec exe='DIR/leaves.sh'/>"},
      {"a command that ends and leaves its child behind",
       "<system cmd='sleep 300 &amp; echo $! &gt; DIR/child.pid; echo $$ &gt; DIR/script.pid'/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessJob job;
    ASSERT_READY(job);
    // Both scripts are written for every case. The system case starts neither of them and writes
    // the pid files from its own command.
    job.write("script.sh", kScriptWithAChild, true);
    job.write("leaves.sh", "#!/bin/sh\nsleep 300 &\necho $! > DIR/child.pid\necho $$ > DIR/script.pid\n", true);
    // waitForPids polls up to 600 times at 0.1 s, about 60 s in all, for a non-empty script.pid.
    // That way both pid files exist before the run reaches its end.
    const JobRun r = job.run(job.inDir(QString(c.tasks) + "\n" + waitForPids));
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
    EXPECT_TRUE(r.logHas("[Mgr] Finish. Processes still running at the end of the run were ended: "))
        << qPrintable(r.log);
    // Both the script's pid and its child's are checked, so a child left behind by a parent that
    // already exited is caught too.
    job.expectEnded({"script.pid", "child.pid"});
  }
}

// Its output is read on while the run goes on: a program whose pipe was left unread would
// never get past its first 64 KiB.
TEST(ProcessTasksEndToEnd, AProgramLeftRunningGoesOnWritingToTheLogAndItsFile) {
  ProcessJob job;
  ASSERT_READY(job);
  constexpr int kLines = 20000;
  job.write("talk.sh",
            QString("#!/bin/sh\nsleep 0.5\ni=0\nwhile [ $i -lt %1 ]; do echo \"line $i of the program\"; i=$((i+1)); "
                    "done\necho last words >&2\ntouch DIR/finished\n")
                .arg(kLines),
            true);
  // The run logs lines of its own meanwhile.
  const JobRun r = job.run(job.inDir(
      "<exec exe='DIR/talk.sh' catchoutput='yes' output='DIR/talk.txt' waittime='200' waitresultvar='ended'/>\n"
      "<echo message='ended ${ended}'/>\n"
      "<foreach item='i' in='1,2,3,4,5,6,7,8,9,10'><system cmd='sleep 0.1'/><echo message='tick #{i}'/></foreach>\n"
      "<system cmd='for i in $(seq 300); do [ -e DIR/finished ] &amp;&amp; break; sleep 0.1; done'/>\n"
      "<system cmd='test -e DIR/finished' exitcodevar='missing'/><echo message='missing ${missing}'/>"));
  // Only the log's tail is printed, since the full log holds all 20000 program lines.
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(3000));
  EXPECT_TRUE(r.logHas("[Echo] ended false\r\n"));
  EXPECT_TRUE(r.logHas("[Echo] missing 0\r\n")) << "the program never finished while the run went on";
  QString expected;
  for (int i = 0; i < kLines; ++i) expected += QString("line %1 of the program\n").arg(i);
  // The stderr line ends up in the file after all stdout lines because the script writes it last.
  // == with a size in the message is used instead of EXPECT_EQ, so that a failure does not print
  // two strings of about 500 KB.
  EXPECT_TRUE(job.read("talk.txt") == expected + "last words\n") << "the output file holds "
                                                                   << job.read("talk.txt").size() << " characters";
  // Line by line: neither the program's lines nor the run's own are broken into.
  int programLines = 0;
  // A program line split or joined with a run line would contain " of the program" without
  // matching the whole-line pattern, and a tick line with text in front would not start with '['.
  for (const QString& line : r.log.split('\n')) {
    if (line.contains(" of the program")) {
      EXPECT_TRUE(QRegularExpression("^line \\d+ of the program$").match(line).hasMatch()) << qPrintable(line);
      ++programLines;
    }
    if (line.contains("[Echo] tick")) {
      EXPECT_TRUE(line.startsWith('[')) << qPrintable(line);
    }
    // This stops at the first failing line so a broken log does not flood the output with
    // thousands of failures.
    if (HasFailure()) break;
  }
  // Matching exactly kLines shows that no line was lost or split into two.
  EXPECT_EQ(kLines, programLines);
  EXPECT_TRUE(r.logHas("\nlast words\n"));
}

// A file of no output is removed once the program has ended, not while more may come;
// and never one that a later run has made anew at that path.
TEST(ProcessTasksEndToEnd, TheOutputFileOfAProgramLeftRunningIsKeptWithItsOutput) {
  const struct {
    const char* name;
    const char* passes;
    // #{i} is replaced by the foreach pass number (1 or 2), so in the third case only pass 1
    // sleeps and only pass 2 writes.
    const char* script;  // #{i} is the pass
    const char* fileAfter;  // null: none
  } cases[] = {
      {"it writes only after its waiting time", "1", "sleep 0.5; echo late", "late\n"},
      {"it writes nothing", "1", "sleep 0.5", nullptr},
      // The second pass runs while the first pass's program still does.
      {"it writes nothing while a later run writes the file anew", "1,2",
       "[ #{i} = 1 ] &amp;&amp; sleep 0.5; [ #{i} = 2 ] &amp;&amp; echo second", "second\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessJob job;
    ASSERT_READY(job);
    // '&amp;&amp;' inside the XML attribute reaches the shell as '&&'. The final one-second sleep
    // keeps the run alive past each program's 0.5 s, so the programs end, and any empty file is
    // removed, while the run still goes on.
    const JobRun r = job.run(job.inDir(
        QString("<foreach item='i' in='") + c.passes +
        "'><exec exe='/bin/sh' catchoutput='yes' output='DIR/out.txt' waittime='200'><arg value='-c'/><arg value='" +
        c.script + "'/></exec></foreach>\n<system cmd='sleep 1'/>"));
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
    // In the third case, pass 1's empty output must not remove the file that pass 2 wrote anew at
    // the same path.
    if (c.fileAfter) {
      EXPECT_EQ(c.fileAfter, job.read("out.txt"));
    } else {
      EXPECT_FALSE(QFileInfo::exists(job.path("out.txt")));
    }
  }
}

TEST(ProcessTasksEndToEnd, AStopSignalEndsTheRunAndWhatItStarted) {
  // In every case the program logs its end by SIGTERM with exit code 143 = 128 + 15, whichever
  // signal stopped the run.
  const struct {
    const char* name;
    const char* task;
    int signal;
    const char* signalName;
    const char* logLine;  // of the program's end
  } cases[] = {
      {"exec, SIGTERM", "<exec exe='DIR/script.sh' catchoutput='yes'/>", 15, "SIGTERM",
       "[Exec] The program was ended by the signal SIGTERM. Exit code: 143. Task ID: 1\r\n"},
      {"exec writing to our console, SIGHUP", "<exec exe='DIR/script.sh' show='no'/>", 1, "SIGHUP",
       "[Exec] The program was ended by the signal SIGTERM. Exit code: 143. Task ID: 1\r\n"},
      {"system, SIGINT", "<system cmd='DIR/script.sh'/>", 2, "SIGINT",
       "[System] The command was ended by the signal SIGTERM. Exit code: 143. Task ID: 1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Inherited from whoever runs the tests: the program rightly keeps ignoring it.
    if (testing_support::ignoresSignal(c.signal)) continue;
    ProcessJob job;
    ASSERT_READY(job);
    job.write("script.sh", kScriptWithAChild, true);
    // The job is only written here, because runAndStop starts the program itself and is given the
    // signal as its number in text.
    job.writeTasks(job.inDir(QString(c.task) + "\n<echo message='next'/>"));
    const JobRun r = job.runAndStop({"-job", "job.xml"}, QString::number(c.signal));
    EXPECT_EQ(c.signal, r.endSignal) << "the program dies by the signal; exit code " << r.exitCode;
    EXPECT_TRUE(r.logHas(c.logLine)) << qPrintable(r.log);
    EXPECT_FALSE(r.logHas("[Echo] next")) << "a stopped run starts nothing more";
    // The process exit code is 128 plus the signal: SIGTERM 15 gives 143, SIGHUP 1 gives 129, and
    // SIGINT 2 gives 130.
    EXPECT_TRUE(lastLogLine(r).endsWith(QString("[Mgr] Finish. The run was stopped by the signal ") + c.signalName +
                                        ". Result 30 leaves the process with exit code " +
                                        QString::number(128 + c.signal) + "."))
        << qPrintable(lastLogLine(r));
    // The program's child is checked as well as the program, so ending the run reaches processes
    // that the started program started.
    job.expectEnded({"script.pid", "child.pid"});
  }
}

TEST(ProcessTasksEndToEnd, ARunStuckOutsideItsTasksIsGivenUpOrEndedByALaterStopSignal) {
  const struct {
    const char* name;
    int secondAfterMs;
    QStringList told;  // pieces of the log's last line, also told on standard error
  } cases[] = {
      // More than a second after the first: not part of the same stop.
      {"a later signal asks for haste",
       1500,
       {"[Mgr] Finish. Another stop signal, SIGTERM, came ",
        " ms after SIGTERM: the run was ended at once. The process ends by the signal SIGTERM (exit code 143)."}},
      {"one that comes with the first is the same stop: the run is given up after its time",
       100,
       {"[Mgr] Finish. The run did not wind up within 10 s of SIGTERM: it was ended. The process ends by the signal "
        "SIGTERM (exit code 143)."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessJob job;
    ASSERT_READY(job);
    // Every wait of the run gives up at a stop: here the open of the job file never returns.
    job.write("stuck.sh", "#!/bin/sh\nLD_PRELOAD=" VARKEL_BINARY_DIR "/libstuck_open.so exec \"$@\"\n", true);
    // Every start of the program goes through stuck.sh, which sets LD_PRELOAD and then execs the
    // program with the same arguments.
    job.setLauncher(job.path("stuck.sh"));
    job.writeTasks("<echo message='unreached'/>");
    QFile::rename(job.path("job.xml"), job.path("stuck.xml"));
    QProcess p;
    job.start(p, {"-job", job.path("stuck.xml")});
    // The first signal is sent only once the program has logged the job path, so it is surely
    // running when stopped.
    ASSERT_TRUE(job.waitForOutput(p, job.path("stuck.xml").toUtf8()));  // the command line, logged
    QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
    // The gap between the signals decides the case: 1500 ms counts as a second stop, and 100 ms
    // counts as part of the first.
    QThread::msleep(c.secondAfterMs);
    QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
    const JobRun r = job.finish(p);
    EXPECT_EQ(15, r.endSignal);
    for (const QString& piece : c.told) {
      EXPECT_TRUE(lastLogLine(r).contains(piece)) << qPrintable(r.log);
      // Standard error holds the same words from "Finish." on, without the log line's leading
      // part.
      EXPECT_TRUE(r.err.contains(piece.mid(piece.indexOf("Finish.")))) << qPrintable(r.err);
    }
  }
}

TEST(ProcessTasksEndToEnd, AProgramEndedByASignalStores128PlusItWithAWarning) {
  const struct {
    const char* name;
    const char* task;
    const char* exitCode;
    const char* warning;
  } cases[] = {
      {"exec, SIGSEGV", "<exec exe='DIR/crash.sh' exitcodevar='c' resultvar='r'><arg value='SEGV'/></exec>", "139",
       "[Exec] The program was ended by the signal SIGSEGV. Exit code: 139. Task ID: 1\r\n"},
      {"exec, SIGKILL", "<exec exe='DIR/crash.sh' exitcodevar='c' resultvar='r'><arg value='KILL'/></exec>", "137",
       "[Exec] The program was ended by the signal SIGKILL. Exit code: 137. Task ID: 1\r\n"},
      {"system, SIGSEGV", "<system cmd='kill -SEGV $$' exitcodevar='c' resultvar='r'/>", "139",
       "[System] The command was ended by the signal SIGSEGV. Exit code: 139. Task ID: 1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessJob job;
    ASSERT_READY(job);
    // The script kills itself with the signal named by its argument, so it ends by that signal and
    // not by an exit call.
    job.write("crash.sh", "#!/bin/sh\nkill -$1 $$\n", true);
    const JobRun r = job.run(job.inDir(QString(c.task) + "\n<echo message='code ${c} result ${r}'/>"));
    EXPECT_EQ(0, r.exitCode) << "a program's end is never the task's failure";
    // 128 plus the signal is stored: SIGSEGV 11 gives 139, and SIGKILL 9 gives 137. Result 0 shows
    // the task itself did not fail.
    EXPECT_TRUE(r.logHas(QString("[Echo] code ") + c.exitCode + " result 0\r\n")) << qPrintable(r.log);
    EXPECT_TRUE(r.logHas(c.warning)) << qPrintable(r.log);
  }
}

TEST(ProcessTasksEndToEnd, AnOutputFileThatCannotBeWrittenFailsTheExecTask) {
  if (!testing_support::haveFullDevice()) GTEST_SKIP() << "no /dev/full that refuses every write";
  ProcessJob job;
  ASSERT_READY(job);
  // Through a link: whatever the program does with the path, the device stays.
  ASSERT_TRUE(QDir().mkpath(job.path("out")));
  // Every write to /dev/full fails with "No space left on device", which gives the exact reason
  // expected below.
  ASSERT_TRUE(QFile::link("/dev/full", job.path("out/full.txt")));
  // More than a pipe holds: a program whose output was no longer read would never end.
  job.write("talk.sh", "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' x\necho\necho last words\nexit 4\n", true);
  // With failonerror='no' the run goes on to the echo. There the script's own exit 4, its normal
  // end and the task's result 82 are all visible.
  const JobRun r = job.run(job.inDir(
      "<exec exe='DIR/talk.sh' catchoutput='yes' output='DIR/out/full.txt' exitcodevar='c' waitresultvar='e'\n"
      "      resultvar='r' failonerror='no'/>\n"
      "<echo message='code ${c} ended ${e} result ${r}'/>"));
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(2000));
  EXPECT_TRUE(r.logHas(
      job.inDir("[ProcessHelper] Failed to write file: 'DIR/out/full.txt': No space left on device.\r\n")))
      << qPrintable(r.log.right(2000));
  EXPECT_TRUE(
      r.logHas(job.inDir("[Exec] Failed to write the output file: 'DIR/out/full.txt'. Error: 82. Task ID: 1\r\n")));
  EXPECT_TRUE(r.logHas("\nlast words\n")) << "the output is still read to its end and logged";
  EXPECT_TRUE(r.logHas("[Echo] code 4 ended true result 82\r\n"));
  // The path is still the link, and was not replaced by a regular file.
  EXPECT_TRUE(QFileInfo(job.path("out/full.txt")).isSymLink());
}

// An output file that cannot be opened fails the task as one that cannot be written,
// and the run with it; the program still runs and its output is logged.
TEST(ProcessTasksEndToEnd, AnOutputFileThatCannotBeOpenedFailsTheExecTask) {
  struct Case {
    const char* name;
    const char* output;
    const char* reason;
  };
  const Case cases[] = {
      {"its directory is a file", "DIR/taken/tool.txt", "Not a directory"},
      {"it is a directory", "DIR/folder", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessJob job;
    ASSERT_READY(job);
    // With 'taken' a regular file, DIR/taken/tool.txt cannot be opened ("Not a directory"). The
    // directory 'folder' gives "Is a directory".
    job.write("taken", "a file\n");
    ASSERT_TRUE(QDir().mkpath(job.path("folder")));
    job.write("tool.sh", "#!/bin/sh\necho still heard\n", true);
    const QString output = job.inDir(c.output);
    const JobRun r = job.run("<exec exe='" + job.path("tool.sh") + "' catchoutput='yes' output='" + output +
                             "' resultvar='r'/>\n<echo message='not reached'/>");
    // With failonerror left unset, the failed output file ends the whole run with 82, and the echo
    // after it never runs.
    EXPECT_EQ(r.exitCode, 82) << qPrintable(r.log.right(2000));
    EXPECT_TRUE(r.logHas("[ProcessHelper] Failed to open file: '" + output + "': " + c.reason + ".\r\n"))
        << qPrintable(r.log.right(2000));
    EXPECT_TRUE(r.logHas("[Exec] Failed to write the output file: '" + output + "'. Error: 82. Task ID: 1\r\n"));
    EXPECT_TRUE(r.logHas("still heard\n"));
    EXPECT_FALSE(r.logHas("[Echo] not reached"));
    // Neither path is changed by the failed open.
    EXPECT_EQ(job.read("taken"), "a file\n");
    EXPECT_TRUE(QFileInfo(job.path("folder")).isDir());
  }
}

}  // namespace
