// writefile truncate="yes" run by the real program: the file written stays the file it
// was, whoever writes it and wherever it is, and a stop leaves nothing beside it.

#include "traced_run.h"
#include "varkel_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <iostream>
#include <sys/syscall.h>

#include <gtest/gtest.h>

namespace {

QStringList entriesOf(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool sh(const QString& command) { return QProcess::execute("sh", {"-c", command}) == 0; }

// The standard output of a shell command, trimmed.
QString outputOf(const QString& command) {
  QProcess p;
  p.start("sh", {"-c", command});
  p.waitForFinished(kRunTimeoutMs);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString statOf(const QString& format, const QString& path) { return outputOf("stat -c '" + format + "' " + path); }

QString writeJob(const QString& file, const QString& text) {
  return "<tasks>\n<writefile file='" + file + "' truncate='yes' resultvar='r' failonerror='no'><text>" + text +
         "</text></writefile>\n<echo message='result ${r}'/>\n</tasks>";
}

const char kOld[] = "old text, longer than the new\n";
constexpr int kSigTerm = 15;

// Run as nobody, the file is written where an open for writing is allowed, also one the
// writer may not read, and keeps its owner and mode.
TEST(WriteFileEndToEnd, AnotherUsersFileIsWrittenWhereTheWriterMayWriteIt) {
  const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups"};
  if (QProcess::execute("setpriv", asNobody + QStringList{"true"}) != 0)
    GTEST_SKIP() << "cannot run a program as nobody here";
  const struct {
    const char* name;
    const char* dirMode;  // the directory is root's
    const char* owner;    // the file's
    const char* mode;
    bool twoNames;        // g.txt is a second name of the file
  } cases[] = {
      {"root's file in a directory the writer may write", "777", "0:0", "666", false},
      {"a file in a directory the writer cannot write", "755", "0:0", "666", false},
      {"another user's file in a sticky directory", "1777", "1000:1000", "666", false},
      {"another user's write-only file in a shared directory", "1777", "0:0", "622", false},
      {"the writer's write-only file with two names", "777", "65534:65534", "200", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("d/f.txt", kOld);
    if (c.twoNames) {
      ASSERT_TRUE(sh(v.inDir("ln DIR/d/f.txt DIR/d/g.txt")));
    }
    ASSERT_TRUE(sh(v.inDir("mkdir DIR/logs && chmod 777 DIR DIR/logs && chmod ") + c.mode + v.inDir(" DIR/d/f.txt && chown ") +
                   c.owner + v.inDir(" DIR/d/f.txt && chmod ") + c.dirMode + v.inDir(" DIR/d")));
    v.write("as-nobody.sh", "#!/bin/sh\nexec setpriv " + asNobody.join(' ') + " \"$@\"\n", true);
    v.setLauncher(v.path("as-nobody.sh"));
    v.writeJob("job.xml", writeJob(v.path("d/f.txt"), "new"));
    const RunResult r = v.runJob();
    ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);
    EXPECT_TRUE(r.logHas("[Echo] result 0\r\n")) << qPrintable(r.log);
    EXPECT_EQ("new", v.read("d/f.txt"));
    EXPECT_EQ(QString(c.owner) + " " + c.mode, statOf("%u:%g %a", v.path("d/f.txt")));
    if (c.twoNames) {
      EXPECT_EQ("new", v.read("d/g.txt"));
    }
    const QStringList names = c.twoNames ? QStringList{"f.txt", "g.txt"} : QStringList{"f.txt"};
    EXPECT_EQ(names, entriesOf(v.path("d")));
  }
}

// Where a new file could not stand in for the file, the file itself is written: the new
// text is seen through every way to it.
TEST(WriteFileEndToEnd, AFileThatANewOneCouldNotStandInForIsWrittenItself) {
  const struct {
    const char* name;
    const char* written;
    const char* setup;     // a shell command run before the program, or null
    const char* launcher;  // a shell line that ends by running "$@", or null
    const char* seen;      // where the new text shows, or null
    QStringList entries;   // of DIR/d afterwards
  } cases[] = {
      {"a file with two names", "DIR/d/f.txt", "ln DIR/d/f.txt DIR/d/g.txt", nullptr, "d/g.txt", {"f.txt", "g.txt"}},
      {"a file mounted over its name", "DIR/d/f.txt", "cp DIR/d/f.txt DIR/source.txt",
       "unshare --mount --propagation private sh -c 'mount --bind DIR/source.txt DIR/d/f.txt || exit 97; \"$@\"' sh",
       "source.txt", {"f.txt"}},
      {"a file of the kernel's", "/proc/self/comm", nullptr, nullptr, nullptr, {"f.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("d/f.txt", kOld);
    if (c.setup) {
      ASSERT_TRUE(sh(v.inDir(c.setup)));
    }
    if (c.launcher) {
      v.write("launch.sh", v.inDir(QString("#!/bin/sh\nexec ") + c.launcher + " \"$@\"\n"), true);
      v.setLauncher(v.path("launch.sh"));
    }
    v.writeJob("job.xml", writeJob(v.inDir(c.written), "new"));
    const RunResult r = v.runJob();
    if (r.exitCode == 97) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot mount here\n";
      continue;
    }
    ASSERT_EQ(0, r.exitCode) << qPrintable(r.log) << qPrintable(r.err);
    EXPECT_TRUE(r.logHas("[Echo] result 0\r\n")) << qPrintable(r.log);
    if (c.seen) {
      EXPECT_EQ("new", v.read(c.seen));
    }
    EXPECT_EQ(c.entries, entriesOf(v.path("d")));
  }
}

// A file written itself keeps only the part of its old text that the new one overwrites,
// so one of any size is rewritten; the system-environment file takes the same way.
TEST(WriteFileEndToEnd, ALargeFileWithTwoNamesIsRewritten) {
  const QByteArray large = QByteArray("OLD_VARIABLE=a value of the large file\n").repeated(70 * 1024 * 1024 / 39);
  const struct {
    const char* name;
    const char* task;
    QByteArray after;
  } cases[] = {
      {"writefile", "<writefile file='DIR/d/f.txt' truncate='yes'><text>short\n</text></writefile>", "short\n"},
      {"setsysvar", "<setsysvar name='SHORT' value='1' system='yes'/>", large + "SHORT=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    testing_support::writeFile(v.path("d/f.txt"), large);
    ASSERT_TRUE(sh(v.inDir("ln DIR/d/f.txt DIR/d/g.txt")));
    v.setEnv("VARKEL_SYSTEM_ENVIRONMENT_FILE", v.path("d/f.txt"));
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.task + "\n</tasks>"));
    const RunResult r = v.runJob();
    ASSERT_EQ(0, r.exitCode) << qPrintable(r.log.right(2000));
    for (const char* name : {"d/f.txt", "d/g.txt"})
      EXPECT_TRUE(testing_support::readFile(v.path(name)) == c.after) << name;
    EXPECT_EQ((QStringList{"f.txt", "g.txt"}), entriesOf(v.path("d")));
  }
}

// A rename that puts a new file in the old one's place lasts only once its directory is
// synced: else a power cut after the task reported success can bring the old text back.
TEST(WriteFileEndToEnd, AReplacementIsFollowedByASyncOfItsDirectory) {
  if (!traced_run::available()) GTEST_SKIP() << "strace cannot trace a program here";
  const struct {
    const char* name;
    const char* task;
  } cases[] = {
      {"writefile", "<writefile file='DIR/d/f.txt' truncate='yes'><text>new</text></writefile>"},
      {"versionfilewrite", "<versionfilewrite file='DIR/d/f.txt' value='2.0'/>"},
      {"setsysvar", "<setsysvar name='B' value='2' system='yes'/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("d/f.txt", "#define INTVER 1\n");
    v.setEnv("VARKEL_SYSTEM_ENVIRONMENT_FILE", v.path("d/f.txt"));
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.task + "\n</tasks>"));
    // Each descriptor shown with the path it stands for.
    v.write("traced.sh", v.inDir("#!/bin/sh\nexec env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -y "
                                 "-o DIR/trace.txt -e trace=rename,renameat,renameat2,fsync \"$@\"\n"),
            true);
    v.setLauncher(v.path("traced.sh"));
    const RunResult r = v.runJob();
    ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);
    const QString trace = v.read("trace.txt");
    const int renamed = trace.indexOf(QRegularExpression("rename[a-z0-9]*\\(.*\"f\\.txt\"(, [A-Z_]+)?\\) += 0"));
    ASSERT_GE(renamed, 0) << qPrintable(trace);
    EXPECT_GE(trace.indexOf(QRegularExpression("fsync\\(\\d+<" + QRegularExpression::escape(v.path("d")) + ">\\) += 0"),
                            renamed),
              0)
        << qPrintable(trace);
  }
}

// A write-only entry of the kernel's is written as the shell's ">" writes it; "4" only
// quiets the kernel's message about dropped caches, it drops nothing.
TEST(WriteFileEndToEnd, AWriteOnlyEntryOfTheKernelsIsWritten) {
  const QString entry = "/proc/sys/vm/drop_caches";
  if (!sh("test ! -r " + entry + " && echo 4 > " + entry)) GTEST_SKIP() << entry.toStdString() << " cannot be written here";
  VarkelRun v;
  ASSERT_READY(v);
  v.writeJob("job.xml", writeJob(entry, "4"));
  const RunResult r = v.runJob();
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Echo] result 0\r\n")) << qPrintable(r.log);
}

// A file that writefile makes takes the directory's default ACL, as an append (or the
// shell's ">") does: the user whom the ACL lets write may write it.
TEST(WriteFileEndToEnd, AMadeFileTakesTheDirectorysDefaultAcl) {
  VarkelRun v;
  ASSERT_READY(v);
  ASSERT_TRUE(QDir().mkpath(v.path("d")));
  if (!sh(v.inDir("setfacl -d -m u:65534:rw- DIR/d"))) GTEST_SKIP() << "no ACLs here";
  v.writeJob("job.xml", v.inDir("<tasks>\n<writefile file='DIR/d/new.txt' truncate='yes'><text>new</text></writefile>\n"
                                "<writefile file='DIR/d/appended.txt'><text>new</text></writefile>\n</tasks>"));
  const RunResult r = v.runJob();
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);
  for (const char* file : {"new.txt", "appended.txt"}) {
    SCOPED_TRACE(file);
    const QString acl = outputOf("getfacl -c -n " + v.path("d/") + file);
    EXPECT_TRUE(acl.contains("user:65534:rw-")) << qPrintable(acl);
    EXPECT_TRUE(acl.contains("mask::rw-")) << qPrintable(acl);
  }
}

// A run stopped while it writes a large file leaves the old file or the new one, and no
// temporary file beside it: ended by a second stop signal, or killed.
TEST(WriteFileEndToEnd, AStopDuringALargeWriteLeavesNoTemporaryFile) {
  const QStringList signalCases[] = {{"TERM", "TERM"}, {"KILL"}};
  const QString item = "<text>" + QString("a line of the large file\n").repeated(400 * 1024) + "</text>";
  for (const QStringList& stops : signalCases) {
    SCOPED_TRACE(stops.join(' ').toStdString());
    VarkelRun v;
    ASSERT_READY(v);
    v.write("d/big.txt", "old\n");
    // The task's own lines only: its text is not logged.
    v.writeJob("job.xml", v.inDir("<tasks>\n<setvar name='log.filter.task.details' value='0'/>\n"
                                  "<writefile file='DIR/d/big.txt' truncate='yes'>" +
                                  item.repeated(6) + "</writefile>\n</tasks>"));
    QProcess p;
    v.start(p, {"-job", "job.xml"});
    ASSERT_TRUE(traced_run::waitForOpenFileIn(p, v.path("varkel"), v.path("d")));
    for (const QString& signal : stops)
      QProcess::execute("kill", {"-" + signal, QString::number(p.processId())});
    const RunResult r = v.finish(p);
    EXPECT_NE(0, r.exitCode);
    EXPECT_EQ(QStringList{"big.txt"}, entriesOf(v.path("d")));
    const qint64 size = QFileInfo(v.path("d/big.txt")).size();
    EXPECT_TRUE(size == 4 || size == 6 * 400 * 1024 * 25) << size;
  }
}

// A stop ends a write that would go on long, a piece at a time: into a named pipe that no
// one reads, or to a slow disk (each write held a second, or the sync held). The run winds
// up by itself, the file keeps its old text, and nothing is left beside it.
TEST(WriteFileEndToEnd, AStopEndsALongWrite) {
  const struct {
    const char* name;
    const char* setup;
    const char* injection;  // null: run untraced
    const char* target;
    int megabytes;
    QStringList entries;  // of DIR/d, before and after
    long stopInCall;      // the stop comes inside this system call, held open
  } cases[] = {
      {"a named pipe that no one reads", "mkfifo DIR/d/pipe", nullptr, "d/pipe", 1, {"f.txt", "pipe"}, -1},
      {"a slow disk", "ln DIR/d/f.txt DIR/d/g.txt", "pwrite64:delay_enter=1000000", "d/f.txt", 16, {"f.txt", "g.txt"},
       -1},
      {"a sync held, of a new file", "true", "fsync:delay_enter=3000000", "d/f.txt", 1, {"f.txt"}, SYS_fsync},
      {"a piece of a sync held", "true", "sync_file_range:delay_enter=3000000", "d/f.txt", 3, {"f.txt"},
       SYS_sync_file_range},
      {"a sync held, of the file itself", "ln DIR/d/f.txt DIR/d/g.txt", "fsync:delay_enter=3000000", "d/f.txt", 1,
       {"f.txt", "g.txt"}, SYS_fsync},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.injection && !traced_run::available()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": strace cannot trace a program here\n";
      continue;
    }
    VarkelRun v;
    ASSERT_READY(v);
    v.write("d/f.txt", kOld);
    ASSERT_TRUE(sh(v.inDir(c.setup)));
    // Holds the pipe open for reading, and never reads.
    QProcess reader;
    if (c.entries.contains("pipe")) reader.start("sh", {"-c", v.inDir("exec 3<>DIR/d/pipe; exec sleep 300")});
    if (c.injection) traced_run::inject(v, c.injection);
    const QString text = "<text>" + QString(1023, 'x') + "\n</text>";
    v.writeJob("job.xml", v.inDir("<tasks>\n<setvar name='log.filter.task.details' value='0'/>\n") +
                              v.inDir("<writefile file='DIR/") + c.target + "' truncate='yes'>" +
                              text.repeated(c.megabytes * 1024) + "</writefile>\n</tasks>");
    QProcess p;
    v.start(p, {"-job", "job.xml"});
    ASSERT_TRUE(traced_run::waitForOpenFileIn(p, v.path("varkel"), v.path("d")));
    // On the disk, the stop comes once the first piece of the new text is there.
    QElapsedTimer timer;
    timer.start();
    while (c.injection && c.stopInCall < 0 && testing_support::readFile(v.path("d/g.txt")).startsWith("old") &&
           !timer.hasExpired(kRunTimeoutMs) && !p.waitForFinished(2)) {
    }
    if (c.stopInCall >= 0) {
      ASSERT_TRUE(traced_run::waitInCall(p, traced_run::processRunning(v.path("varkel")), c.stopInCall));
    }
    QProcess::execute("kill", {"-TERM", QString::number(traced_run::processRunning(v.path("varkel")))});
    const RunResult r = v.finish(p);
    reader.kill();
    reader.waitForFinished();
    EXPECT_EQ(kSigTerm, r.endSignal);
    EXPECT_TRUE(r.logHas("[WriteFile] Writing was interrupted. Error: 30. Task ID: 2\r\n")) << qPrintable(r.log);
    EXPECT_TRUE(lastLogLine(r).contains("[Mgr] Finish. The run was stopped by the signal SIGTERM."))
        << qPrintable(r.log);
    EXPECT_EQ(kOld, v.read("d/f.txt"));
    EXPECT_EQ(c.entries, entriesOf(v.path("d")));
  }
}

}  // namespace
