/*
 * Runs TaskExec against real shell scripts written into the fixture's temporary directory. It
 * checks what the task returns, stores in variables, logs and leaves on disk. The fixture's
 * helpers set task properties through the properties setter; each test then calls start, reads
 * variables back with var and inspects the captured log. The cases cover how the wait ends (exit,
 * timeout, interrupt), arguments passed without a shell, quote stripping, output catching, start
 * failures and the logged command block. Some tests call mkfifo, kill and sleep and read process
 * states, so they need a Unix-like host.
 */
#include "tasks/task_exec.h"
#include "core/process_helper.h"
#include "task_test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <thread>
#include <vector>

using task_test_env::readFile;
using task_test_env::writeFile;

namespace {

// Each helper expects the properties setter to return 0, so a setting the task refuses fails the
// test at the point where it is set.
class TaskExecTest : public task_test_env::TaskTest {
 protected:
  void set(const QString& key, const QString& value) {
    EXPECT_EQ(0, task_.getPropertiesSetter()->setString(key, value));
  }
  // The arguments go in as a string list rather than one string, so spaces and shell characters
  // inside one argument reach the program intact.
  void setArgs(const std::vector<QString>& args) {
    EXPECT_EQ(0, task_.getPropertiesSetter()->setStringList("args", args));
  }
  // The names pass through the task's expansion and trimming: the logging test passes " ${v}code "
  // and the value is stored under "exitcode".
  void setVars(const QString& exitCodeVar, const QString& waitResultVar) {
    set("exitcodevar", exitCodeVar);
    set("waitresultvar", waitResultVar);
  }

  // ID 1 is the "Task ID: 1" that every expected log line ends with.
  TaskExec task_{1, nullptr};
};

using testing_support::processState;

// The third case shows that an unreadable wait is trimmed (" abc " is logged as "abc") and then
// treated as waiting to the end. The 0.4 s sleep before exit 4 proves this, because a wait cut
// short would not see code 4.
TEST_F(TaskExecTest, StoresTheExitCodeOfAProgramThatEndsWithinTheWait) {
  const struct {
    const char* name;
    const char* body;
    const char* waitTime;
    const char* exitCode;
    const char* warning;
  } cases[] = {
      {"no wait given", "exit 3", "", "3", nullptr},
      {"ends within a positive wait", "exit 5", "60000", "5", nullptr},
      // Its exit code shows that the wait lasted to the end.
      {"bad wait waits to the end", "sleep 0.4; exit 4", " abc ", "4",
       "Invalid numeric value for 'waiting time': abc. Task ID: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is cleared for each case, so a case's warning check sees only its own run.
    capture_.clear();
    // Presetting "stale" proves that the "0" read afterwards was written by this run.
    EXPECT_EQ(0, vars_.set("res", "stale"));
    set("exe", script("prog.sh", c.body));
    set("waittime", c.waitTime);
    task_.setResultVar("res");
    setVars("code", "ended");
    EXPECT_EQ(0, start(task_));
    EXPECT_EQ(c.exitCode, var("code"));
    EXPECT_EQ("true", var("ended"));
    EXPECT_EQ("0", var("res"));
    if (c.warning) {
      EXPECT_TRUE(capture_.log().contains(c.warning));
    }
  }
}

// A 400 ms wait against a 30 s sleep ends by timeout. The exit code variable is reset from "stale"
// to "0" and the ended flag becomes "false". Because of exec, the pid the shell writes is the pid
// of the sleep itself.
TEST_F(TaskExecTest, LeavesALongProgramRunningWhenThePositiveWaitRunsOut) {
  const QString pidFile = path("pid");
  set("exe", script("long.sh", "echo $$ > '" + pidFile.toLocal8Bit() + "'; exec sleep 30"));
  set("waittime", "400");
  setVars("code", "ended");
  EXPECT_EQ(0, vars_.set("code", "stale"));
  EXPECT_EQ(0, start(task_));
  EXPECT_EQ("0", var("code"));
  EXPECT_EQ("false", var("ended"));

  // The pid is trimmed because echo appends a newline.
  const QString pid = QString::fromLatin1(readFile(pidFile)).trimmed();
  ASSERT_FALSE(pid.isEmpty());
  const QString state = processState(pid);
  // A state of S or R means the program is still alive after start returned.
  EXPECT_TRUE(state == "S" || state == "R") << state.toStdString();
  // The program is killed so that the 30 s sleep does not outlive the test.
  EXPECT_EQ(0, QProcess::execute("kill", {"-9", pid}));
}

// No waittime is set, so only the interrupt can end this wait. Opening the FIFO for reading blocks
// until the script opens it for writing, so interrupt is called only once the program is running.
TEST_F(TaskExecTest, InterruptEndsTheWaitAndTheProgramAndStartsNoOther) {
  // The program writes its pid into a pipe: reading it waits until the program runs.
  const QString pipe = path("pid");
  ASSERT_EQ(0, QProcess::execute("mkfifo", {pipe}));
  set("exe", script("long.sh", "echo $$ > '" + pipe.toLocal8Bit() + "'; exec sleep 600"));
  setVars("code", "ended");
  QByteArray pid;
  // The thread captures pid by reference. It is read only after join, so there is no race on it.
  std::thread interrupter([&] {
    pid = readFile(pipe);
    task_.interrupt();
  });
  EXPECT_EQ(0, start(task_));
  interrupter.join();
  // A wait that the interrupt did not end would last until the test's timeout.
  EXPECT_EQ("false", var("ended"));
  EXPECT_TRUE(task_.isInterrupted());
  // An empty state means the process is gone; Z means it ended and has not yet been reaped.
  const QString state = processState(QString::fromLatin1(pid));
  EXPECT_TRUE(state.isEmpty() || state == "Z") << state.toStdString();

  // A stop that comes before a start is not lost: the program is not started.
  const QString ran = path("ran");
  set("exe", script("quick.sh", "touch '" + ran.toLocal8Bit() + "'; exit 6"));
  // The interrupted flag stays set from the first run. The second start returns kInterrupted,
  // resets the exit code variable to "0" and never runs the script, so the marker file is not
  // created.
  EXPECT_EQ(ProcessHelper::kInterrupted, start(task_));
  EXPECT_EQ("0", var("code"));
  EXPECT_FALSE(QFileInfo::exists(ran));
}

// The program path holds a space and comes from the ${tools} variable. Only ${word} is expanded;
// $HOME, ';', quotes and '*' arrive literally. printf brackets each argument so that leading and
// trailing spaces show in the file.
TEST_F(TaskExecTest, PassesArgumentsAsAListWithoutAShell) {
  const QString out = path("args.txt");
  set("exe", "${tools}/echo args.sh");
  // The script is written here, but the task reaches it through the ${tools} path set above.
  script("echo args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out.toLocal8Bit() + "'");
  EXPECT_EQ(0, vars_.set("tools", dir_.path()));
  EXPECT_EQ(0, vars_.set("word", "expanded"));
  setArgs({"${word}", " two words ", "$HOME;echo x", "\"q\"", "'*'"});
  EXPECT_EQ(0, start(task_));
  EXPECT_EQ("[expanded]\n[ two words ]\n[$HOME;echo x]\n[\"q\"]\n['*']\n", readFile(out));
}

// An argument left unexpanded because it would outgrow the text limit is never run.
TEST_F(TaskExecTest, ArgumentBeyondTheTextLimitIsNotRun) {
  // Here 8*1024*1024+1 = 8388609 characters, so "${big}${big}" would expand to 16777218, two over
  // the 16777216 limit. The argument is refused, start returns 703 and the marker is never
  // created.
  const QString marker = path("ran");
  set("exe", script("touch.sh", "touch '" + marker.toLocal8Bit() + "'"));
  EXPECT_EQ(0, vars_.set("big", QString(8 * 1024 * 1024 + 1, 'x')));
  setArgs({"${big}${big}"});
  EXPECT_EQ(703, start(task_));
  EXPECT_FALSE(QFileInfo::exists(marker));
  EXPECT_TRUE(capture_.log().contains(
      "Nothing was done: a text of the task would be longer than 16777216 characters. Error: 703. Task ID: 1"));
}

TEST_F(TaskExecTest, StripsNestedQuotesFromProgramDirectoryAndOutput) {
  // The working directory's name holds a space, so any splitting on whitespace would break the cd.
  const QString workDir = path("work dir");
  ASSERT_TRUE(QDir().mkpath(workDir));
  const QString exe = script("print dir.sh", "pwd");
  // The test does not create "out dir", so the file appearing there shows the task made its parent
  // directory.
  const QString output = path("out dir/pwd.txt");
  // Each wrapper puts quotes around the program, the directory and the output path. The "single in
  // double" case also adds outer spaces. The task must trim and unquote every layer before use.
  const struct {
    const char* name;
    QString (*wrap)(const QString&);
  } cases[] = {
      {"double", [](const QString& s) { return "\"" + s + "\""; }},
      {"single", [](const QString& s) { return "'" + s + "'"; }},
      {"single in double", [](const QString& s) { return " \" '" + s + "' \" "; }},
      {"double in single", [](const QString& s) { return "'\"" + s + "\"'"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file from the previous case is removed so that a stale file cannot pass this case.
    QFile::remove(output);
    set("exe", c.wrap(exe));
    set("dir", c.wrap(workDir));
    set("output", c.wrap(output));
    set("catchoutput", "yes");
    setVars("code", "ended");
    EXPECT_EQ(0, start(task_));
    EXPECT_EQ("true", var("ended"));
    // The expected text uses the canonical path so that a symlinked temporary directory still
    // compares equal.
    EXPECT_EQ(QFileInfo(workDir).canonicalFilePath().toLocal8Bit() + "\n", readFile(output));
  }
}

TEST_F(TaskExecTest, CatchesOutputIntoTheLogAndTheFileOnlyWhenAskedAndShown) {
  const QString exe = script("talk.sh", "echo out; echo err >&2");
  const QString output = path("new/dir/log.txt");
  // "Yes" and "1" both count as asked. A show of "no" disables catching even when catching was
  // asked for. The output path sits in directories the task must create.
  const struct {
    const char* name;
    const char* catchOutput;
    const char* show;
    bool caught;
  } cases[] = {
      {"caught", "Yes", "", true},
      {"not asked", "", "", false},
      {"not shown", "1", "no", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole "new" tree is removed so that a directory made in an earlier case does not hide a
    // missing mkpath.
    QDir(path("new")).removeRecursively();
    capture_.clear();
    set("exe", exe);
    set("catchoutput", c.catchOutput);
    set("show", c.show);
    set("output", output);
    EXPECT_EQ(0, start(task_));
    // The raw log pieces are joined, so that stdout and stderr text can be found wherever the
    // chunks were split.
    const QString raw = capture_.log().raw.join(QString());
    if (c.caught) {
      EXPECT_TRUE(raw.contains("out\n") && raw.contains("err\n")) << raw.toStdString();
      const QByteArray file = readFile(output);
      EXPECT_TRUE(file.contains("out\n") && file.contains("err\n")) << file.toStdString();
    } else {
      EXPECT_TRUE(raw.isEmpty()) << raw.toStdString();
      EXPECT_FALSE(QFileInfo::exists(output));
    }
  }
}

// A missing program returns kFailedToStart. A file without execute permission, with failonerror
// "false", returns 0. Both cases store "81" in the result variable, "127" as the exit code and
// "false" as the ended flag, replacing the preset "stale" values.
TEST_F(TaskExecTest, AProgramThatCannotStartIsAFailureNotASuccess) {
  const QString notExecutable = path("plain.txt");
  writeFile(notExecutable, "exit 0\n");
  const struct {
    const char* name;
    QString exe;
    const char* failOnError;
    int returned;
  } cases[] = {
      {"missing program", path("missing/prog"), "", ProcessHelper::kFailedToStart},
      {"not executable, fail on error off", notExecutable, "false", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    capture_.clear();
    EXPECT_EQ(0, vars_.set("code", "stale"));
    EXPECT_EQ(0, vars_.set("ended", "stale"));
    set("exe", c.exe);
    task_.setResultVar("res");
    setVars("code", "ended");
    task_.setFailOnError(c.failOnError);
    EXPECT_EQ(c.returned, start(task_));
    EXPECT_EQ("81", var("res"));
    EXPECT_EQ("127", var("code"));  // as a shell gives it: nothing ran
    EXPECT_EQ("false", var("ended"));
    EXPECT_TRUE(capture_.log().containsPart("Failed to start process. Command: " + c.exe));
    EXPECT_TRUE(capture_.log().contains("Failed to starte process. Error: 81. Task ID: 1"));
  }
}

// An empty string, blanks, and quotes around a blank all reduce to no program after trimming and
// unquoting. Each one returns kNoCommand, stores 316, and resets the exit code and ended
// variables.
TEST_F(TaskExecTest, WithoutAProgramFailsWith316AndResetsTheVariables) {
  for (const char* exe : {"", "  ", " \"' '\" "}) {
    SCOPED_TRACE(exe);
    capture_.clear();
    EXPECT_EQ(0, vars_.set("code", "stale"));
    EXPECT_EQ(0, vars_.set("ended", "stale"));
    set("exe", exe);
    task_.setResultVar("res");
    setVars("code", "ended");
    EXPECT_EQ(TaskExec::kNoCommand, start(task_));
    EXPECT_EQ("316", var("res"));
    EXPECT_EQ("0", var("code"));
    EXPECT_EQ("false", var("ended"));
    EXPECT_TRUE(capture_.log().contains("The command to execute not defined. Task ID: 1"));
  }
}

// The first log entry must match exactly, with \r\n line ends. The exe and output are shown
// trimmed and unquoted, " ${v}code " becomes "exitcode", the first argument is expanded to "a
// exit", and the empty argument is still listed.
TEST_F(TaskExecTest, LogsWhatItIsAboutToRun) {
  EXPECT_EQ(0, vars_.set("v", "exit"));
  set("exe", " \"/bin/true\" ");
  set("dir", "/tmp");
  set("waittime", "100");
  set("show", "yes");
  set("catchoutput", "no");
  set("output", " 'out.txt' ");
  setVars(" ${v}code ", "");
  setArgs({"a ${v}", ""});
  EXPECT_EQ(0, start(task_));
  // /bin/true's exit code lands under the expanded, trimmed variable name.
  EXPECT_EQ("0", var("exitcode"));
  ASSERT_FALSE(capture_.log().entries.empty());
  EXPECT_EQ(
      "Task ID: 1. Try to execute: \r\n"
      "    Exe: /bin/true\r\n"
      "    Directory: /tmp\r\n"
      "    Waiting time: 100\r\n"
      "    Show: yes\r\n"
      "    Catch output: no\r\n"
      "    Output: out.txt\r\n"
      "    Exit code variable: exitcode\r\n"
      "    Waiting result variable: \r\n"
      "        Parameter: a exit\r\n"
      "        Parameter: \r\n",
      capture_.log().entries[0].text);
  // The block is tagged "Exec", separately from its text.
  EXPECT_EQ("Exec", capture_.log().entries[0].tag);
}

}  // namespace
