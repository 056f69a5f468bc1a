// writefile truncate="yes" run by the real program while the file's name changes under
// it: a system call of the write held open (strace) gives the test a window to act in.

#include "runs_at_once.h"
#include "traced_run.h"
#include "varkel_run.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

QStringList entriesOf(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool sh(const QString& command) { return QProcess::execute("sh", {"-c", command}) == 0; }

QString writeTask(const QString& file, const QString& text) {
  return "<writefile file='" + file + "' truncate='yes' resultvar='r' failonerror='no'><text>" + text +
         "</text></writefile>\n<echo message='result ${r}'/>\n";
}

QString writeJob(const QString& file, const QString& text) { return "<tasks>\n" + writeTask(file, text) + "</tasks>"; }

const char kOld[] = "old text, longer than the new\n";
// Long enough for the test to act on a loaded machine.
const char kHeld[] = "3000000";

// A change to the name between the choice of how to write and the end of the write is
// seen before the rename: the file is written as what it has become.
TEST(WriteFileRacesEndToEnd, ANameThatChangesDuringTheWriteIsWrittenAsItNowIs) {
  if (!traced_run::available()) GTEST_SKIP() << "strace cannot trace a program here";
  const struct {
    const char* name;
    const char* change;      // run while the new text is synced
    const char* newTextIn;   // every file that holds the new text afterwards
    QStringList entries;     // of DIR/d afterwards
  } cases[] = {
      {"a second name made", "ln DIR/d/f.txt DIR/d/g.txt", "f.txt g.txt", {"f.txt", "g.txt"}},
      {"the name swapped for a link", "mv DIR/d/f.txt DIR/d/real.txt && ln -s real.txt DIR/d/f.txt", "real.txt",
       {"f.txt", "real.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("d/f.txt", kOld);
    v.writeJob("job.xml", writeJob(v.path("d/f.txt"), "new"));
    traced_run::inject(v, QString("fsync:delay_enter=") + kHeld);
    QProcess p;
    v.start(p, {"-job", "job.xml"});
    ASSERT_TRUE(traced_run::waitForOpenFileIn(p, v.path("varkel"), v.path("d")));
    ASSERT_TRUE(sh(v.inDir(c.change)));
    const RunResult r = v.finish(p);
    ASSERT_EQ(0, r.exitCode) << qPrintable(r.log) << qPrintable(r.err);
    EXPECT_TRUE(r.logHas("[Echo] result 0\r\n")) << qPrintable(r.log);
    for (const QString& file : QString(c.newTextIn).split(' ')) EXPECT_EQ("new", v.read("d/" + file)) << qPrintable(file);
    EXPECT_EQ(c.entries, entriesOf(v.path("d")));
    if (c.entries.contains("real.txt")) {
      EXPECT_TRUE(QFileInfo(v.path("d/f.txt")).isSymLink());
    }
  }
}

// The file is reached through a link to its directory that is turned to another
// directory once the new file has its temporary name: the new file still takes the
// old one's place, and neither directory keeps a temporary file.
TEST(WriteFileRacesEndToEnd, ADirectoryLinkTurnedAwayDuringTheWriteLeavesNoTemporaryFile) {
  if (!traced_run::available()) GTEST_SKIP() << "strace cannot trace a program here";
  VarkelRun v;
  ASSERT_READY(v);
  v.write("d1/f.txt", kOld);
  v.write("d2/f.txt", "other\n");
  ASSERT_TRUE(QFile::link("d1", v.path("link")));
  v.writeJob("job.xml", writeJob(v.path("link/f.txt"), "new"));
  traced_run::inject(v, QString("linkat:delay_exit=") + kHeld);
  QProcess p;
  v.start(p, {"-job", "job.xml"});
  ASSERT_TRUE(traced_run::waitForHiddenEntryIn(p, v.path("d1")));
  ASSERT_TRUE(sh(v.inDir("ln -sfn d2 DIR/link")));
  const RunResult r = v.finish(p);
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log) << qPrintable(r.err);
  EXPECT_TRUE(r.logHas("[Echo] result 0\r\n")) << qPrintable(r.log);
  EXPECT_EQ("new", v.read("d1/f.txt"));
  EXPECT_EQ("other\n", v.read("d2/f.txt"));
  EXPECT_EQ(QStringList{"f.txt"}, entriesOf(v.path("d1")));
  EXPECT_EQ(QStringList{"f.txt"}, entriesOf(v.path("d2")));
}

// Where the new file without a name cannot be given one (no /proc, and a kernel that
// lets only a privileged user link such a file: both links fail with ENOENT there), a
// named temporary file takes its place.
TEST(WriteFileRacesEndToEnd, ANewFileThatCannotBeLinkedIsMadeWithAName) {
  if (!traced_run::available()) GTEST_SKIP() << "strace cannot trace a program here";
  VarkelRun v;
  ASSERT_READY(v);
  v.write("d/f.txt", kOld);
  ASSERT_TRUE(QFile::setPermissions(v.path("d/f.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  v.writeJob("job.xml", "<tasks>\n" + writeTask(v.path("d/f.txt"), "new") + writeTask(v.path("d/made.txt"), "made") + "</tasks>");
  traced_run::inject(v, "linkat:error=ENOENT");
  const RunResult r = v.runJob();
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log) << qPrintable(r.err);
  EXPECT_EQ(2, r.log.count("[Echo] result 0\r\n")) << qPrintable(r.log);
  EXPECT_EQ("new", v.read("d/f.txt"));
  EXPECT_EQ("made", v.read("d/made.txt"));
  const QFile::Permissions ownerGroupOther(0x7077);
  EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup,
            QFile::permissions(v.path("d/f.txt")) & ownerGroupOther);
  EXPECT_EQ((QStringList{"f.txt", "made.txt"}), entriesOf(v.path("d")));
}

// Runs at once that rewrite one file take turns: every write succeeds, and the file is
// always one writer's text whole, with the appends that came after it.
TEST(WriteFileRacesEndToEnd, RunsAtOnceThatRewriteOneFileTakeTurns) {
  constexpr int kWrites = 20;
  // A text long enough that the runs' writes overlap.
  const auto rewritten = [](int run, int write) { return QString("R %1 %2\n").arg(run).arg(write).repeated(4000); };
  const auto writeTask = [&rewritten](int run, int write) {
    return "<writefile file='DIR/f.txt' truncate='yes'><text>" + rewritten(run, write) + "</text></writefile>\n";
  };
  const auto appendTask = [](int run, int write) {
    return QString("<writefile file='DIR/f.txt'><text>A %1 %2\n</text></writefile>\n").arg(run).arg(write);
  };
  const auto versionTask = [](int run, int write) {
    return QString("<versionfilewrite file='DIR/f.txt' value='1.0.%1.%2'/>\n").arg(run).arg(write);
  };
  using Task = std::function<QString(int, int)>;
  const struct {
    const char* name;
    std::vector<Task> runs;  // the task of each run
    const char* before;
    QString whole;  // a pattern of what the file holds after
  } cases[] = {
      {"writefile truncate", {writeTask, writeTask, writeTask, writeTask}, "old\n", "((R \\d+ \\d+\n)\\2{3999})"},
      {"writefile truncate and append", {writeTask, appendTask, writeTask, appendTask}, "old\n",
       "((R \\d+ \\d+\n)\\2{3999})(A \\d+ \\d+\n)*"},
      {"versionfilewrite", {versionTask, versionTask}, "#define INTVER 1\n",
       "#pragma once\n#define INTVER (1\\.0\\.\\d+\\.\\d+)\n#define STRVER \"\\1\\\\0\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<VarkelRun>> runs;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      runs.push_back(std::make_unique<VarkelRun>());
      ASSERT_READY(*runs.back());
    }
    VarkelRun& first = *runs.front();
    first.write("f.txt", c.before);
    first.write("gate", "");
    for (std::size_t i = 0; i < runs.size(); ++i) {
      QString tasks =
          "<tasks>\n<setvar name='log.filter.task.details' value='0'/>\n" + runs_at_once::gateTask("DIR/gate");
      for (int w = 0; w < kWrites; ++w) tasks += c.runs[i](static_cast<int>(i), w);
      runs[i]->writeJob("job.xml", first.inDir(tasks + "</tasks>"));
    }
    const std::vector<RunResult> results = runs_at_once::runTogether(runs, first.path("gate"));
    for (std::size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(0, results[i].exitCode) << "run " << i << "\n" << qPrintable(results[i].out.right(3000));
    const QString after = first.read("f.txt");
    EXPECT_TRUE(QRegularExpression("\\A" + c.whole + "\\z").match(after).hasMatch()) << qPrintable(after.left(200));
    EXPECT_EQ(QStringList(), entriesOf(first.path("")).filter(QRegularExpression("^\\.")));  // no temporary file
  }
}

}  // namespace

// A run for each job's tasks, started together at the gate; the files are written into the
// first run's directory (DIR) before.
using Files = std::vector<std::pair<QString, QString>>;
std::vector<RunResult> runJobsTogether(std::vector<std::unique_ptr<VarkelRun>>& runs, const Files& files,
                                       const QStringList& jobs) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(jobs.size()); ++i) {
    runs.push_back(std::make_unique<VarkelRun>());
    if (!runs.back()->ok()) ADD_FAILURE() << "cannot copy the program";
  }
  VarkelRun& first = *runs.front();
  first.write("gate", "");
  for (const auto& f : files) first.write(f.first, f.second);
  for (std::size_t i = 0; i < runs.size(); ++i)
    runs[i]->writeJob("job.xml", first.inDir("<tasks>\n<setvar name='log.filter.task.details' value='0'/>\n" +
                                             runs_at_once::gateTask("DIR/gate") + jobs[static_cast<int>(i)] +
                                             "</tasks>"));
  return runs_at_once::runTogether(runs, first.path("gate"));
}

QString repeated(int times, const std::function<QString(int)>& task) {
  QString tasks;
  for (int i = 0; i < times; ++i) tasks += task(i);
  return tasks;
}

// A version stamped into a .NET file while another run appends to it keeps every line
// appended before it: the stamp reads the file in its turn.
TEST(WriteFileRacesEndToEnd, AVersionStampedWhileAnotherRunAppendsKeepsEveryAppend) {
  constexpr int kTimes = 200;
  std::vector<std::unique_ptr<VarkelRun>> runs;
  const QString file = "DIR/AssemblyInfo.cs";
  const std::vector<RunResult> results = runJobsTogether(
      runs,
      // Long enough that each stamp takes a while, so that appends come during it.
      {{"AssemblyInfo.cs", "[assembly: AssemblyVersion(\"1.0.0.0\")]\n[assembly: AssemblyFileVersion(\"1.0.0.0\")]\n" +
                               QString("// a comment line of the file\n").repeated(4000)}},
      {repeated(kTimes,
                      [&file](int i) {
                        return QString("<writefile file='%1'><text>// note %2\n</text></writefile>\n").arg(file).arg(i);
                      }),
             repeated(kTimes, [&file](int i) {
               return QString("<versionfilewrite file='%1' value='1.2.3.%2'/>\n").arg(file).arg(i);
             })});
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(0, results[i].exitCode) << "run " << i << "\n" << qPrintable(results[i].log.right(3000));
  const QString after = runs.front()->read("AssemblyInfo.cs");
  for (int i = 0; i < kTimes; ++i) EXPECT_EQ(1, after.count(QString("// note %1\n").arg(i))) << i;
  EXPECT_TRUE(after.startsWith("[assembly: AssemblyVersion(\"1.2.3.199\")]\n[assembly: AssemblyFileVersion(\"1.2.3.199\")]\n"))
      << qPrintable(after.left(200));
}

// Writes of a file that another program removes or replaces again and again make it anew
// or write the file that stands there now: none fails.
TEST(WriteFileRacesEndToEnd, WritesOfAFileRemovedOrReplacedMeanwhileSucceed) {
  constexpr int kTimes = 200;
  const struct {
    const char* name;
    std::function<QString(int)> task;
  } writes[] = {
      {"append", [](int i) { return QString("<writefile file='DIR/f.txt'><text>%1\n</text></writefile>\n").arg(i); }},
      {"truncate",
       [](int i) { return QString("<writefile file='DIR/f.txt' truncate='yes'><text>%1\n</text></writefile>\n").arg(i); }},
      {"setsysvar", [](int i) { return QString("<setsysvar name='V%1' value='%1' system='yes'/>\n").arg(i); }},
  };
  const struct {
    const char* name;
    const char* loop;  // of a shell, run for as long as the run writes
  } meddlers[] = {
      {"rm -f", "while :; do rm -f DIR/f.txt; done"},
      {"a new file put in its place", "while :; do echo other > DIR/new.txt && mv DIR/new.txt DIR/f.txt; done"},
  };
  for (const auto& w : writes) {
    for (const auto& m : meddlers) {
      SCOPED_TRACE(std::string(w.name) + ", " + m.name);
      VarkelRun v;
      ASSERT_READY(v);
      v.setEnv("VARKEL_SYSTEM_ENVIRONMENT_FILE", v.path("f.txt"));
      v.write("f.txt", "old\n");
      v.writeJob("job.xml", v.inDir("<tasks>\n<setvar name='log.filter.task.details' value='0'/>\n" +
                                    repeated(kTimes, w.task) + "</tasks>"));
      QProcess meddler;
      meddler.start("sh", {"-c", v.inDir(m.loop)});
      ASSERT_TRUE(meddler.waitForStarted());
      const RunResult r = v.runJob();
      meddler.kill();
      meddler.waitForFinished();
      EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(3000));
      EXPECT_FALSE(r.logHas("[ERROR]")) << qPrintable(r.log.right(3000));
      EXPECT_EQ(QStringList(), entriesOf(v.path("")).filter(QRegularExpression("^\\.")));  // no temporary file
    }
  }
}

// The run's own log, written by the run itself through a second name: the run does not
// wait for its own hold of the log, and the log stays the file the run writes its lines to.
TEST(WriteFileRacesEndToEnd, TheRunsOwnLogWrittenThroughASecondNameIsWrittenAtOnce) {
  const struct {
    const char* name;
    const char* second;    // made before the run
    const char* truncate;
    const char* logStart;  // of the log afterwards
  } cases[] = {
      {"a hard link, truncated", "ln DIR/logs/build_system.log DIR/second.log", "yes", "new text\n"},
      {"a symbolic link, truncated", "ln -s logs/build_system.log DIR/second.log", "yes", "new text\n"},
      {"a hard link, appended", "ln DIR/logs/build_system.log DIR/second.log", "no", "[20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("logs/build_system.log", "");
    ASSERT_TRUE(sh(v.inDir(c.second)));
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n<writefile file='DIR/second.log' truncate='%1'><text>new text\n"
                                          "</text></writefile>\n<echo message='after the write'/>\n</tasks>")
                                      .arg(c.truncate)));
    const RunResult r = v.runJob();
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.out);
    EXPECT_TRUE(r.log.startsWith(c.logStart)) << qPrintable(r.log);
    EXPECT_TRUE(r.log.contains("new text\n")) << qPrintable(r.log);
    EXPECT_TRUE(r.logHas("[Echo] after the write\r\n")) << qPrintable(r.log);
    EXPECT_FALSE(r.logHas("[ERROR]")) << qPrintable(r.log);
  }
}

// Another writer that replaces the file again and again, each time in its turn and for a
// second, for longer than one turn's wait in all: a write waits for each of its writes
// anew and is done after the last.
TEST(WriteFileRacesEndToEnd, AWriteWaitsForEachOfAnotherWritersTurnsAnew) {
  // The writer holds the turn of each new file before it lets go of the old one.
  const char kWriter[] =
      "cd DIR && exec 8<>f.txt && flock -x 8 && echo ready && i=0 && while [ $i -lt 12 ]; do "
      "i=$((i+1)); echo \"replaced $i\" > n.txt; exec 9<n.txt; flock -x 9; mv n.txt f.txt; "
      "exec 8<&- 8<&9 9<&-; sleep 1; done";
  const struct {
    const char* truncate;
    const char* after;
  } cases[] = {{"no", "replaced 12\nappended\n"}, {"yes", "appended\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.truncate);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("f.txt", "old\n");
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n<writefile file='DIR/f.txt' truncate='%1'><text>appended\n"
                                          "</text></writefile>\n</tasks>")
                                      .arg(c.truncate)));
    QProcess writer;
    writer.start("sh", {"-c", v.inDir(kWriter)});
    ASSERT_TRUE(writer.waitForReadyRead(kRunTimeoutMs));
    const RunResult r = v.runJob();
    writer.waitForFinished(kRunTimeoutMs);
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.out);
    EXPECT_EQ(c.after, v.read("f.txt"));
  }
}
