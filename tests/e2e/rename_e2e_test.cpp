// rename run by the real program where it cannot be done whole: as another user, across
// file systems (a tmpfs of the run's own), over a tree it cannot wholly remove, and by
// runs at once onto one name.

#include "runs_at_once.h"
#include "small_disk.h"
#include "traced_run.h"
#include "varkel_run.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

bool sh(const QString& command) { return QProcess::execute("sh", {"-c", command}) == 0; }

QStringList entriesOf(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

int modeOf(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Nobody renames f.txt onto out/t.txt (nobody's, "old", mode 0444) on the tmpfs DIR/disk;
// what it may not do leaves both files as they were, with no file beside either.
TEST(RenameEndToEnd, AFailedRenameLeavesBothNamesTheirTextsAndTheirModes) {
  if (!sh(kAsNobody + " true")) GTEST_SKIP() << "cannot run a program as nobody here";
  const struct {
    const char* name;
    const char* setup;   // as root, before the tmpfs is filled from DIR/seed
    const char* source;  // of f.txt ("new"), DIR/disk when on the tmpfs
    const char* reason;  // in the failure line; none for a rename that is done
  } cases[] = {
      {"one file system, a source directory nobody may not write", "mkdir DIR/seed/ro", "DIR/disk/ro",
       "Permission denied"},
      {"across file systems, a source directory nobody may not write", "mkdir DIR/ro", "DIR/ro", "Permission denied"},
      {"across file systems, another's file in a sticky directory", "mkdir -m 1777 DIR/sticky", "DIR/sticky",
       "Operation not permitted"},
      {"across file systems, a source nobody may move", "mkdir DIR/mine && chown 65534 DIR/mine", "DIR/mine",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    small_disk::Disk disk;
    disk.kilobytes = 1024;
    disk.runUnder = kAsNobody;
    if (!small_disk::runOnSmallDisk(v, disk)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    v.setEnv("LC_ALL", "C");
    const QString source = v.inDir(c.source);
    ASSERT_TRUE(sh(v.inDir("mkdir -p DIR/logs DIR/seed/out && chmod 777 DIR DIR/logs && chmod 755 DIR/seed && "
                           "printf old > DIR/seed/out/t.txt && chmod 444 DIR/seed/out/t.txt && "
                           "chown -R 65534 DIR/seed/out && ") +
                   v.inDir(c.setup)));
    // The source as the run sees it, written where the run will find it.
    const QString seeded = QString(source).replace(v.path("disk"), v.path("seed"));
    testing_support::writeFile(seeded + "/f.txt", "new");
    if (!c.reason) {
      ASSERT_TRUE(sh("chown 65534 " + seeded + "/f.txt"));
    }
    v.writeJob("job.xml", "<tasks>\n<rename src='" + source + "/f.txt' newname='" + v.path("disk/out/t.txt") +
                              "'/>\n</tasks>");
    const RunResult r = v.runJob();
    ASSERT_NE(small_disk::kNoDisk, r.exitCode) << qPrintable(r.err);
    const QString after = QString(source).replace(v.path("disk"), v.path("after")) + "/f.txt";
    if (!c.reason) {
      EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
      EXPECT_EQ("new", v.read("after/out/t.txt"));
      EXPECT_FALSE(QFile::exists(after));
      EXPECT_EQ(QStringList{"t.txt"}, entriesOf(v.path("after/out")));
      continue;
    }
    EXPECT_EQ(75, r.exitCode) << qPrintable(r.log);
    EXPECT_TRUE(r.logHas("[Rename] Failed to rename file '" + source + "/f.txt' to '" + v.path("disk/out/t.txt") +
                         "': " + c.reason + "! Task ID: 1"))
        << qPrintable(r.log);
    EXPECT_EQ("new", testing_support::readFile(after));
    EXPECT_EQ("old", v.read("after/out/t.txt"));
    EXPECT_EQ(0444, modeOf(v.path("after/out/t.txt")));
    EXPECT_EQ(QStringList{"t.txt"}, entriesOf(v.path("after/out")));
    EXPECT_EQ(QStringList{"f.txt"}, entriesOf(QFileInfo(after).path()));
  }
}

// The old tree holds a directory of root's that nobody cannot empty: the new tree takes
// its place, and a warning names where what is left of the old one stands.
TEST(RenameEndToEnd, AnOldTreeThatCannotBeWhollyRemovedIsNamedWhereItIsLeft) {
  if (!sh(kAsNobody + " true")) GTEST_SKIP() << "cannot run a program as nobody here";
  VarkelRun v;
  ASSERT_READY(v);
  v.setEnv("LC_ALL", "C");
  v.write("work/src/new.txt", "new");
  v.write("work/target/old.txt", "old");
  v.write("work/target/keep/k.txt", "k");
  ASSERT_TRUE(sh(v.inDir("mkdir DIR/logs && chmod 777 DIR DIR/logs && chown -R 65534 DIR/work && "
                         "chown -R 0 DIR/work/target/keep")));
  v.writeJob("job.xml", v.inDir("<tasks>\n<rename src='DIR/work/src' newname='target'/>\n</tasks>"));
  runAsNobody(v);
  const RunResult r = v.runJob();
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Rename] Directory '" + v.path("work/src") + "' was renamed to '" + v.path("work/target") +
                       "'. Task ID: 1"));
  EXPECT_EQ(QStringList{"new.txt"}, entriesOf(v.path("work/target")));
  const QStringList hidden = entriesOf(v.path("work")).filter(QRegularExpression("^\\."));
  ASSERT_EQ(1, hidden.size()) << qPrintable(hidden.join(' '));
  EXPECT_TRUE(r.logHas("[Rename] What is left of the old directory '" + v.path("work/target") + "' stands at '" +
                       v.path("work/" + hidden.first()) + "': Permission denied. Task ID: 1"))
      << qPrintable(r.log);
  EXPECT_EQ("k", v.read("work/" + hidden.first() + "/keep/k.txt"));
}

// Each run makes its own directory again and again, writes into it and renames it onto
// one shared name: every rename succeeds, the tree of the last one stands, and nothing
// is left under a hidden name.
TEST(RenameEndToEnd, DirectoryRenamesOntoOneNameByRunsAtOnceTakeTurns) {
  constexpr int kRuns = 4;
  constexpr int kRenames = 50;
  QStringList items;
  for (int n = 1; n <= kRenames; ++n) items << QString::number(n);
  std::vector<std::unique_ptr<VarkelRun>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::make_unique<VarkelRun>());
    ASSERT_READY(*runs.back());
  }
  VarkelRun& first = *runs.front();
  ASSERT_TRUE(QDir().mkpath(first.path("out")));
  for (int i = 0; i < kRuns; ++i) {
    const QString own = runs[i]->path("d");
    runs[i]->writeJob("job.xml", first.inDir("<tasks>\n<setvar name='log.filter.task.details' value='0'/>\n" +
                                             runs_at_once::gateTask("DIR/gate") + "<foreach item='n' in='" +
                                             items.join(',') + "'>\n<mkdir dir='" + own + "'/>\n<writefile file='" +
                                             own + QString("/r%1.#{n}.txt' truncate='yes'><text>x</text></writefile>\n"
                                                           "<rename src='")
                                                       .arg(i) +
                                             own + "' newname='DIR/out/shared'/>\n</foreach>\n</tasks>"));
  }
  const std::vector<RunResult> results = runs_at_once::runTogether(runs, first.path("gate"));
  for (int i = 0; i < kRuns; ++i) {
    EXPECT_EQ(0, results[i].exitCode) << "run " << i << "\n" << qPrintable(results[i].log.right(3000));
    EXPECT_FALSE(results[i].logHas("[Rename] Failed")) << "run " << i;
  }
  EXPECT_EQ(QStringList{"shared"}, entriesOf(first.path("out")));
  const QStringList last = entriesOf(first.path("out/shared"));
  ASSERT_EQ(1, last.size()) << qPrintable(last.join(' '));
  EXPECT_TRUE(QRegularExpression(QString("\\Ar[0-9]\\.%1\\.txt\\z").arg(kRenames)).match(last.first()).hasMatch())
      << qPrintable(last.first());
}

}  // namespace

namespace {

// The new tree cannot take the old one's place, and the old one cannot be put back
// (every renameat fails): the failure names where the old tree stands.
TEST(RenameEndToEnd, AnOldTreeThatCannotBePutBackIsNamedWhereItStands) {
  if (!traced_run::available()) GTEST_SKIP() << "strace cannot trace a program here";
  VarkelRun v;
  ASSERT_READY(v);
  v.setEnv("LC_ALL", "C");
  v.write("src/new.txt", "new");
  v.write("target/old.txt", "old");
  v.writeJob("job.xml", v.inDir("<tasks>\n<rename src='DIR/src' newname='DIR/target'/>\n</tasks>"));
  traced_run::inject(v, "renameat:error=EIO");
  const RunResult r = v.runJob();
  EXPECT_EQ(75, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Rename] Failed to rename directory '" + v.path("src") + "' to '" + v.path("target") +
                       "': Input/output error! Task ID: 1"))
      << qPrintable(r.log);
  const QStringList hidden = entriesOf(v.path("")).filter(QRegularExpression("^\\."));
  ASSERT_EQ(1, hidden.size()) << qPrintable(hidden.join(' '));
  EXPECT_TRUE(r.logHas("[Rename] The old directory '" + v.path("target") + "' could not be put back: it stands at '" +
                       v.path(hidden.first()) + "': Input/output error. Task ID: 1"))
      << qPrintable(r.log);
  EXPECT_EQ("old", v.read(hidden.first() + "/old.txt"));
  EXPECT_EQ("new", v.read("src/new.txt"));
}

}  // namespace

namespace {

// Another holds the turn of the target's directory: a stop ends the wait for it, and
// both trees stay as they were.
TEST(RenameEndToEnd, AStopEndsTheWaitForTheTurnAndChangesNothing) {
  VarkelRun v;
  ASSERT_READY(v);
  v.write("src/new.txt", "new");
  v.write("out/shared/old.txt", "old");
  v.writeJob("job.xml", v.inDir("<tasks>\n<exec exe='/bin/echo' show='no'><arg value='ready'/></exec>\n"
                                "<rename src='DIR/src' newname='DIR/out/shared'/>\n</tasks>"));
  const int other = ::open(QFile::encodeName(v.path("out")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, platform::tryWriterTurn(other));

  QProcess p;
  v.start(p, {"-job", "job.xml"});
  ASSERT_TRUE(v.waitForOutput(p, "ready"));
  EXPECT_TRUE(testing_support::someoneWaitsForLock(v.path("out"), kRunTimeoutMs)) << "the run never waited";
  QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
  const RunResult r = v.finish(p);
  EXPECT_TRUE(r.logHas("[Rename] Renaming was interrupted. Error: 30. Task ID: 2")) << qPrintable(r.log.right(3000));
  EXPECT_TRUE(lastLogLine(r).contains("[Mgr] Finish. The run was stopped by the signal SIGTERM."));
  EXPECT_EQ("new", v.read("src/new.txt"));
  EXPECT_EQ(QStringList{"shared"}, entriesOf(v.path("out")));
  EXPECT_EQ(QStringList{"old.txt"}, entriesOf(v.path("out/shared")));
  ::close(other);
}

}  // namespace
