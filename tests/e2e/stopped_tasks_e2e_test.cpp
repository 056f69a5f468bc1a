// Runs stopped by SIGTERM while a task works through many files: the task ends
// between two of them and the run winds up by itself, long before the fallback that
// ends a run stuck outside its tasks, with the stop as the log's last line.

#include "raw_tree.h"
#include "runs_at_once.h"
#include "small_disk.h"
#include "traced_run.h"
#include "varkel_run.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

namespace {

// Enough that working through them takes seconds here.
constexpr int kFiles = 20000;
constexpr int kFilesPerDir = 1000;

// kFiles files below dir, in directories of kFilesPerDir; sizes differ so that a cut
// copy shows.
void makeTree(const QString& dir) {
  for (int d = 0; d < kFiles / kFilesPerDir; ++d) {
    const QString sub = dir + QStringLiteral("/d%1").arg(d, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(QDir().mkpath(sub));
    for (int f = 0; f < kFilesPerDir; ++f) {
      QFile file(sub + QStringLiteral("/f%1.txt").arg(f, 4, 10, QLatin1Char('0')));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(QByteArray(1 + (d * kFilesPerDir + f) % 3000, 'x')), 1 + (d * kFilesPerDir + f) % 3000);
    }
  }
}

// Relative path -> size of every file below dir.
QMap<QString, qint64> sizesBelow(const QString& dir) {
  QMap<QString, qint64> out;
  QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    out.insert(it.filePath().mid(dir.size() + 1), it.fileInfo().size());
  }
  return out;
}

class StoppedRun : public VarkelRun {
 public:
  // Runs the job and sends SIGTERM once the standard output holds marker; msToEnd is
  // the time from the signal to the program's end.
  RunResult stopAt(const QStringList& arguments, const QByteArray& marker) {
    QProcess p;
    start(p, arguments);
    if (!waitForOutput(p, marker)) {
      ADD_FAILURE() << "the output never held " << marker.constData();
      return finish(p);
    }
    QElapsedTimer timer;
    timer.start();
    QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
    RunResult r = finish(p);
    msToEnd = timer.elapsed();
    return r;
  }

  // Runs the job and sends SIGTERM once the program holds the file open.
  RunResult stopWhenOpen(const QStringList& arguments, const QString& file) {
    QProcess p;
    start(p, arguments);
    QElapsedTimer timer;
    timer.start();
    while (!holdsOpen(p.processId(), file)) {
      if (timer.hasExpired(kRunTimeoutMs) || p.state() == QProcess::NotRunning) {
        ADD_FAILURE() << "the program never opened " << qPrintable(file);
        return finish(p);
      }
      QThread::msleep(5);
    }
    QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
    return finish(p);
  }

  qint64 msToEnd = 0;

 private:
  static bool holdsOpen(qint64 pid, const QString& file) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      if (QFile::symLinkTarget(fds + '/' + fd) == file) return true;
    return false;
  }
};

void expectWoundUpByItself(const StoppedRun& v, const RunResult& r) {
  EXPECT_TRUE(lastLogLine(r).contains("[Mgr] Finish. The run was stopped by the signal SIGTERM."))
      << qPrintable(lastLogLine(r));
  EXPECT_FALSE(r.err.contains("did not wind up")) << qPrintable(r.err);
  EXPECT_FALSE(r.logHas("[Echo] next")) << "a stopped run starts nothing more";
  // The fallback ends the run 10 s after the signal.
  EXPECT_LT(v.msToEnd, 8000);
  std::printf("[   INFO   ] ended %lld ms after the signal\n", static_cast<long long>(v.msToEnd));
}

TEST(StoppedTasksEndToEnd, ACopyEndsBetweenTwoFilesAndLeavesEachWholeOrAbsent) {
  const struct {
    const char* name;
    const char* source;  // of the tree
    const char* tasks;
    QStringList arguments;
  } cases[] = {
      {"copy of a file set", "src",
       "<copy todir='DIR/out'><fileset dir='DIR/src'><include name='*'/></fileset></copy>",
       {"-job", "job.xml"}},
      {"file sets of a project", "big/src", "<libs name='big' output='DIR/out' filesetids='all'/>",
       {"-pmanifest", "varkel.xml", "-job", "job.xml"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoppedRun v;
    ASSERT_READY(v);
    v.writeFilesProject("big", "src");
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.tasks + "\n<echo message='next'/>\n</tasks>"));
    makeTree(v.path(c.source));
    const RunResult r = v.stopAt(c.arguments, "was copied to");
    expectWoundUpByItself(v, r);

    const QMap<QString, qint64> sources = sizesBelow(v.path(c.source));
    const QMap<QString, qint64> targets = sizesBelow(v.path("out"));
    EXPECT_LT(targets.size(), sources.size()) << "the copy went on to its end";
    EXPECT_GT(targets.size(), 0);
    for (auto it = targets.cbegin(); it != targets.cend(); ++it)
      ASSERT_EQ(sources.value(it.key(), -1), it.value()) << "not a whole copy of a source: " << qPrintable(it.key());
  }
}

TEST(StoppedTasksEndToEnd, ADeleteEndsBetweenTwoFiles) {
  const struct {
    const char* name;
    const char* tasks;
    const char* marker;
  } cases[] = {
      {"files of a set", "<delete><fileset dir='DIR/src'><include name='*'/></fileset></delete>", "was removed"},
      {"a directory tree", "<delete dir='DIR/src'/>", "Try to delete files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoppedRun v;
    ASSERT_READY(v);
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.tasks + "\n<echo message='next'/>\n</tasks>"));
    makeTree(v.path("src"));
    const RunResult r = v.stopAt({"-job", "job.xml"}, c.marker);
    expectWoundUpByItself(v, r);
    EXPECT_GT(sizesBelow(v.path("src")).size(), 0) << "the delete went on to its end";
  }
}

// One file that takes seconds to copy: the stop ends the copy inside it, and the target
// is as it was before (absent, or the old file), with no temporary file beside it.
TEST(StoppedTasksEndToEnd, ACopyOfOneLargeFileEndsInsideIt) {
  const struct {
    const char* name;
    const char* tasks;
    const char* logged;
    raw_tree::Names left;  // in the target directory afterwards
  } cases[] = {
      {"a file into a directory", "<copy file='DIR/big.bin' todir='DIR/out'/>",
       "[CopyFiles] Copying was interrupted. Error: 30. Task ID: 1", {}},
      {"a file over its old copy", "<copy file='DIR/big.bin' tofile='DIR/out/big.bin'/>",
       "[CopyFiles] Copying was interrupted. Error: 30. Task ID: 1", {"big.bin"}},
      {"a file of a project", "<libs name='big' output='DIR/out' filesetids='all'/>",
       "[Utils.CopyFiles] Copying was interrupted. Error: 30", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoppedRun v;
    ASSERT_READY(v);
    v.writeFilesProject("big", v.path(""), "big.bin");
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.tasks + "\n<echo message='next'/>\n</tasks>"));
    QDir().mkpath(v.path("out"));
    if (!c.left.isEmpty()) v.write("out/big.bin", "old");
    QFile big(v.path("big.bin"));
    // Sparse: nothing to write here, 3 GB to write for the copy.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(3) << 30));
    big.close();

    const RunResult r = v.stopWhenOpen({"-pmanifest", "varkel.xml", "-job", "job.xml"}, v.path("big.bin"));
    EXPECT_TRUE(r.logHas(c.logged)) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(lastLogLine(r).contains("[Mgr] Finish. The run was stopped by the signal SIGTERM."))
        << qPrintable(lastLogLine(r));
    EXPECT_FALSE(r.err.contains("did not wind up")) << qPrintable(r.err);
    EXPECT_FALSE(r.logHas("[Echo] next"));
    EXPECT_EQ(c.left, raw_tree::entriesBelow(QFile::encodeName(v.path("out"))));
    if (!c.left.isEmpty()) {
      ASSERT_EQ(3, QFileInfo(v.path("out/big.bin")).size()) << "not the old file";
      EXPECT_EQ("old", v.read("out/big.bin"));
    }
  }
}

// A print task that waits for its file while another process holds the file's writer
// turn: the stop ends the wait as it ends writefile's, with the stop's code and line, not
// a failure to open; the file keeps its old text.
TEST(StoppedTasksEndToEnd, APrintTaskWaitingForItsFileEndsAtTheStop) {
  for (const char* element : {"printvars", "printprojects"}) {
    SCOPED_TRACE(element);
    StoppedRun v;
    ASSERT_READY(v);
    v.write("list.txt", "old\n");
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n<%1 file='DIR/list.txt'/>\n<echo message='next'/>\n</tasks>")
                                      .arg(element)));
    QFile held(v.path("list.txt"));
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    ASSERT_EQ(0, platform::tryWriterTurn(held.handle()));
    QProcess p;
    v.start(p, {"-job", "job.xml"});
    QElapsedTimer timer;
    timer.start();
    // Nothing tells of a wait: looked at again every 5 ms.
    while (runs_at_once::waitersOf(v.path("list.txt")) < 1 && p.state() != QProcess::NotRunning &&
           !timer.hasExpired(kRunTimeoutMs))
      QThread::msleep(5);
    QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
    const RunResult r = v.finish(p);
    held.close();
    const QString tag = element == QString("printvars") ? "[PrintVars] " : "[PrintProjects] ";
    EXPECT_TRUE(r.logHas(tag + "Writing was interrupted. Error: 30. Task ID: 1\r\n")) << qPrintable(r.log.right(3000));
    EXPECT_FALSE(r.logHas("Failed to open file")) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(lastLogLine(r).contains("[Mgr] Finish. The run was stopped by the signal SIGTERM."))
        << qPrintable(lastLogLine(r));
    EXPECT_FALSE(r.logHas("[Echo] next"));
    EXPECT_EQ("old\n", v.read("list.txt"));
  }
}

}  // namespace

namespace {

// A file moved to another file system (here from a tmpfs of the run's own) is copied;
// a stop inside the copy leaves both names as they were and nothing beside the target.
TEST(StoppedTasksEndToEnd, ARenameAcrossFileSystemsEndsInsideItsCopy) {
  const struct {
    const char* name;
    bool oldTarget;
  } cases[] = {{"a new name", false}, {"over an old file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoppedRun v;
    ASSERT_READY(v);
    small_disk::Disk disk;
    disk.kilobytes = 64 * 1024;
    if (!small_disk::runOnSmallDisk(v, disk)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    QDir().mkpath(v.path("out"));
    if (c.oldTarget) v.write("out/big.bin", "old");
    QFile big(v.path("seed/big.bin"));
    // Sparse: nothing on the tmpfs, 3 GB to write for the copy.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(3) << 30));
    big.close();
    v.writeJob("job.xml", v.inDir("<tasks>\n<rename src='DIR/disk/big.bin' newname='DIR/out/big.bin'/>\n"
                                  "<echo message='next'/>\n</tasks>"));
    QProcess p;
    v.start(p, {"-job", "job.xml"});
    if (traced_run::waitForOpenFileIn(p, v.path("varkel"), v.path("out")))
      QProcess::execute("kill", {"-TERM", QString::number(traced_run::processRunning(v.path("varkel")))});
    else
      ADD_FAILURE() << "the copy never began";
    const RunResult r = v.finish(p);
    ASSERT_NE(small_disk::kNoDisk, r.exitCode) << qPrintable(r.err);
    EXPECT_TRUE(r.logHas("[Rename] Renaming was interrupted. Error: 30. Task ID: 1")) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(lastLogLine(r).contains("[Mgr] Finish. The run was stopped by the signal SIGTERM."))
        << qPrintable(lastLogLine(r));
    EXPECT_FALSE(r.logHas("[Echo] next"));
    EXPECT_EQ(qint64(3) << 30, QFileInfo(v.path("after/big.bin")).size()) << "the source is gone";
    EXPECT_EQ(c.oldTarget ? raw_tree::Names{"big.bin"} : raw_tree::Names{},
              raw_tree::entriesBelow(QFile::encodeName(v.path("out"))));
    if (c.oldTarget) {
      EXPECT_EQ("old", v.read("out/big.bin"));
    }
  }
}

// The old tree that a directory rename replaced is removed after the rename; a stop
// during that removal leaves the rename done and names where the rest of the old tree is.
TEST(StoppedTasksEndToEnd, ARenameOverABigTreeEndsInsideItsRemovalAndNamesWhatIsLeft) {
  StoppedRun v;
  ASSERT_READY(v);
  v.write("new/n.txt", "new");
  makeTree(v.path("old"));
  v.writeJob("job.xml",
             v.inDir("<tasks>\n<rename src='DIR/new' newname='DIR/old'/>\n<echo message='next'/>\n</tasks>"));
  const RunResult r = v.stopAt({"-job", "job.xml"}, "Try to rename");
  expectWoundUpByItself(v, r);
  EXPECT_TRUE(r.logHas("[Rename] Directory '" + v.path("new") + "' was renamed to '" + v.path("old") + "'"))
      << qPrintable(r.log.right(3000));
  EXPECT_EQ("new", v.read("old/n.txt"));
  EXPECT_FALSE(QFileInfo::exists(v.path("new")));
  const QStringList hidden = QDir(v.path(""))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                 .filter(QRegularExpression("^\\."));
  ASSERT_EQ(1, hidden.size()) << "the removal went on to its end";
  EXPECT_TRUE(r.logHas("[Rename] What is left of the old directory '" + v.path("old") + "' stands at '" +
                       v.path(hidden.first()) + "': a stop cut its removal short. Task ID: 1"))
      << qPrintable(r.log.right(3000));
  EXPECT_TRUE(r.logHas("[Rename] Renaming was interrupted. Error: 30. Task ID: 1"));
  EXPECT_GT(sizesBelow(v.path(hidden.first())).size(), 0);
}

}  // namespace
