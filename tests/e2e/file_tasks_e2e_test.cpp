// The file and text-file tasks run by the real program: the job of tests/data/file_tasks
// on a source tree in a temporary directory, and the example job of examples/files.

#include "small_disk.h"
#include "varkel_run.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every entry below dir, relative, sorted; directories end in "/".
QStringList treeOf(const QString& dir) {
  // Each entry is made relative to dir by cutting dir.size() + 1 characters, so dir must be given
  // without a trailing slash. Hidden entries are listed too, so a leftover temporary file would
  // show.
  QStringList out;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    out << it.filePath().mid(dir.size() + 1) + (it.fileInfo().isDir() ? "/" : "");
  }
  out.sort();
  return out;
}

QString line(const QString& name, const QString& constant, const QString& value) {
  // Builds one row of the variables table as the print task writes it: the name padded to 45
  // characters, the constant column to 10, and a space after each. leftJustified pads but does not
  // cut, so a longer name pushes the columns right.
  return name.leftJustified(45) + " " + constant.leftJustified(10) + " " + value + "\n";
}

QString row(const QString& name, bool readOnly, const QString& value) {
  // The constant column reads "yes" for a read-only variable and "no" otherwise.
  return line(name, readOnly ? "yes" : "no", value);
}

// Runs tests/data/file_tasks/job.xml on a source tree under job/src. It then checks the trees, the
// delete refusals, the notes file and the full variable listing.
TEST(FileTasksEndToEnd, TheJobCopiesDeletesRenamesWritesFindsAndPrints) {
  VarkelRun v;
  ASSERT_READY(v);
  // With this set, home.dir in the listing below must read the run's home directory.
  v.setEnv("HOME", v.path("home"));
  v.write("job/job.xml", QString::fromUtf8(testing_support::readFile(VARKEL_TEST_DATA_DIR "/file_tasks/job.xml")));
  // Each file's content is its own relative path, so a copied file's content shows where it came
  // from.
  for (const char* file : {"app.dll", "App2.DLL", "readme.txt", "main.obj", "lib/core.dll", "lib/core.OBJ",
                           "lib/debug/cored.dll", "lib/debug/cored.obj", "docs/guide.txt"})
    v.write(QString("job/src/") + file, file);
  // This target already exists, so a copy with overwrite off must leave it alone.
  v.write("job/out/bin/app.dll", "old");

  const RunResult r = v.runJob(v.path("job/job.xml"));
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);

  // "*.dll" minus "*/debug/*", an existing target kept: overwrite is off.
  EXPECT_EQ((QStringList{"App2.DLL", "app.dll", "lib/", "lib/core.dll"}), treeOf(v.path("job/out/bin")));
  EXPECT_EQ("old", v.read("job/out/bin/app.dll"));
  EXPECT_TRUE(r.logHas("[TaskCopyFiles] File '" + v.path("job/out/bin/app.dll") + "' already exists."));
  // "*.obj" went at every depth, in any case; the directories stayed.
  EXPECT_EQ((QStringList{"App2.DLL", "app.dll", "docs/", "docs/guide.txt", "lib/", "lib/core.dll", "lib/debug/",
                         "lib/debug/cored.dll", "readme.txt"}),
            treeOf(v.path("job/src")));
  // Copied and renamed onto itself: untouched.
  EXPECT_EQ("readme.txt", v.read("job/src/readme.txt"));
  // The delete refused the directory that holds the job file. The next checks cover /tmp and
  // confirm the job file is still there.
  EXPECT_TRUE(r.logHas("[Delete] Refused to remove the directory '" + v.path("job") +
                       "': it is or holds the job file's directory. Task ID: "))
      << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Delete] Refused to remove the directory '/tmp': it is or holds "));
  EXPECT_TRUE(QFileInfo(v.path("job/job.xml")).isFile());
  EXPECT_EQ("built with *.dll\nlibraries copied: 0", v.read("job/out/notes.txt"));

  // The job writes six values the test cannot know beforehand, joined by '|'. Index 0 is
  // current.time, 1 the build number, 2 the computer name, 3 the user name, 4 the domain and 5 the
  // user SID, as used below.
  const QStringList run = v.read("job/out/run.txt").split('|');
  ASSERT_EQ(6, run.size()) << qPrintable(v.read("job/out/run.txt"));
  // this.file must be the program's canonical path, and this.dir its directory.
  const QString program = QFileInfo(v.path("varkel")).canonicalFilePath();
  // These 29 dashes are the separator in the name and value columns.
  const QString rule = "-----------------------------";
  // Rows come sorted by name, with the read-only ones marked yes. The values taken from run cover
  // what changes from one machine or build to the next.
  const QString expected =
      "Variables list:\n\n" + line(rule, "--------", rule) + line("Variable Name", "Constant", "Variable Value") +
      line(rule, "--------", rule) +
      row("copy.self", false, "0") + row("copy.tree", false, "0") + row("current.time", true, run[0]) +
      row("delete.obj", false, "0") + row("delete.own", false, "322") + row("delete.tmp", false, "322") +
      row("empty", false, "") + row("find.notes", false, "0") + row("found", false, "true") +
      row("home.dir", true, v.path("home")) + row("interrupt.tasks", false, "false") +
      row("interrupt.tasks.on.error", false, "true") + row("lib.pattern", false, "*.dll") +
      row("log.filter.copy.files", false, "1") + row("log.filter.task.build", false, "1") +
      row("log.filter.task.copy", false, "1") + row("log.filter.task.details", false, "1") +
      row("log.filter.task.manager", false, "1") + row("log.level", false, "6") +
      row("play.sound.when.complete", false, "true") + row("rename.self", false, "0") +
      row("show.message.when.complete", false, "true") + row("symbol.cr", true, "") +
      row("symbol.crlf", true, "") + row("symbol.left.angle.bracket", true, "<") + row("symbol.lf", true, "") +
      row("symbol.quote", true, "\"") + row("symbol.right.angle.bracket", true, ">") +
      row("symbol.squote", true, "'") + row("this.computer.name", true, run[2]) +
      row("this.dir", true, QFileInfo(program).path()) + row("this.domain.name", true, run[4]) +
      row("this.file", true, program) + row("this.user.name", true, run[3]) + row("this.user.sid", true, run[5]) +
      row("version.build.number", true, run[1]) + row("write.notes", false, "0") + "\n";
  EXPECT_EQ(expected, v.read("job/out/vars.txt"));
  // The log holds the same listing after the task's tag, and its first 40 characters are enough to
  // confirm it.
  EXPECT_TRUE(r.logHas("[PrintVars] " + expected.left(40)));
}

// A listing that cannot go into the file it names fails the print task, and with it the
// run, unless the task says failonerror="no"; the line says why, and the log still gets
// the listing. A named pipe that no one reads is such a file: it holds nothing up.
TEST(FileTasksEndToEnd, APrintTaskWhoseFileCannotBeWrittenFails) {
  // These are two files a listing cannot go into: one in a missing directory, and the FIFO made
  // below, which has no reader. With LC_ALL=C the reasons are the C library's texts for ENOENT and
  // ENXIO. POSIX open gives ENXIO for a non-blocking write-only open of a FIFO without a reader.
  const struct {
    const char* target;
    const char* reason;
  } targets[] = {{"missing/list.txt", "No such file or directory"}, {"pipe", "No such device or address"}};
  // Tries both print tasks against both targets, each in a fresh run with its own FIFO.
  for (const char* element : {"printvars", "printprojects"}) {
    for (const auto& [target, reason] : targets) {
      SCOPED_TRACE(std::string(element) + " into " + target);
      VarkelRun v;
      ASSERT_READY(v);
      v.setEnv("LC_ALL", "C");
      ASSERT_EQ(0, ::mkfifo(QFile::encodeName(v.path("pipe")).constData(), 0600));
      // The first task fails without stopping the run and stores its result in r. The second keeps
      // failonerror at its default, so it must end the run with 20 and 'not reached' is never
      // echoed.
      v.writeJob("job.xml", QString("<tasks>\n"
                                    "<%1 file='DIR/%2' resultvar='r' failonerror='no'/>\n"
                                    "<echo message='result ${r}'/>\n"
                                    "<%1 file='DIR/%2'/>\n"
                                    "<echo message='not reached'/>\n"
                                    "</tasks>")
                                .arg(element, target)
                                .replace("DIR", v.path(".")));
      const RunResult r = v.runJob();
      EXPECT_EQ(20, r.exitCode) << qPrintable(r.log.right(2000));
      EXPECT_TRUE(r.logHas("[Echo] result 20\r\n"));
      // Task ID 1 is the first print task. The path keeps the "./" that DIR brought in.
      EXPECT_TRUE(r.logHas("Failed to open file: '" + v.path(QString("./") + target) + "': " + reason + ". Task ID: 1"))
          << qPrintable(r.log.right(2000));
      // This is part of the listing's heading, which shows the log still got the listing.
      EXPECT_TRUE(r.logHas(" list:\n\n"));
      EXPECT_FALSE(r.logHas("not reached"));
    }
  }
}

// A disk that fills up while writefile writes: a truncating write leaves the old file
// whole and keeps its mode, an append is cut back to where it began, a file the task
// would have made is not there, and no temporary file stays behind. Each failure is 20,
// with the file and the system's reason.
TEST(FileTasksEndToEnd, WriteFileOnAFullDiskLeavesEveryFileAsItWas) {
  VarkelRun v;
  ASSERT_READY(v);
  if (!small_disk::runOnSmallDisk(v, 64)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  v.setEnv("LC_ALL", "C");
  // Two distinct modes, so the test can tell whether each file kept its own.
  const QFile::Permissions oldMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
  const QFile::Permissions smallMode = oldMode | QFile::ExeOwner | QFile::ExeGroup;
  // The checks expect these contents back under after/, while the job writes them through disk/.
  v.write("seed/old.txt", "old content\n");
  v.write("seed/append.txt", "kept\n");
  v.write("seed/small.txt", "before\n");
  ASSERT_TRUE(QFile::setPermissions(v.path("seed/old.txt"), oldMode));
  ASSERT_TRUE(QFile::setPermissions(v.path("seed/small.txt"), smallMode));
  // 25 characters × 8192 = 204 800 characters per text, and the job writes it three times.
  const QString big = QString("more than the disk holds\n").repeated(8 * 1024);
  v.writeJob("job.xml", v.inDir("<tasks>\n"
                                "<writefile file='DIR/disk/old.txt' truncate='yes' resultvar='r1' failonerror='no'>"
                                "<text>" + big + "</text></writefile>\n"
                                "<writefile file='DIR/disk/append.txt' resultvar='r2' failonerror='no'>"
                                "<text>" + big + "</text></writefile>\n"
                                "<writefile file='DIR/disk/new.txt' resultvar='r3' failonerror='no'>"
                                "<text>" + big + "</text></writefile>\n"
                                "<writefile file='DIR/disk/small.txt' truncate='yes' resultvar='r4'>"
                                "<text>fits</text></writefile>\n"
                                "<echo message='results ${r1} ${r2} ${r3} ${r4}'/>\n"
                                "</tasks>"));
  // The last writefile has no failonerror='no' and must succeed with r4 = 0. That shows the three
  // failed writes freed the space they took.
  const RunResult r = v.runJob();
  // kNoDisk is the exit code when the small disk could not be set up, and stderr then says why.
  ASSERT_NE(small_disk::kNoDisk, r.exitCode) << qPrintable(r.err);
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Echo] results 20 20 20 0\r\n")) << qPrintable(r.log);
  for (const char* file : {"old.txt", "append.txt", "new.txt"})
    EXPECT_TRUE(r.logHas("[WriteFile] Failed to write the file '" + v.path(QString("disk/") + file) +
                         "'! No space left on device. Task ID: "))
        << file;
  // Exactly three files remain: new.txt was never made and no temporary file is left.
  EXPECT_EQ((QStringList{"append.txt", "old.txt", "small.txt"}), treeOf(v.path("after")));
  EXPECT_EQ("old content\n", v.read("after/old.txt"));
  EXPECT_EQ("kept\n", v.read("after/append.txt"));
  EXPECT_EQ("fits", v.read("after/small.txt"));
  // Covers every owner, group and other bit. QFile's user bits, which follow whoever runs the
  // test, are masked out.
  const QFile::Permissions modeBits = smallMode | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                      QFile::WriteGroup;
  // old.txt kept its mode through the failed truncating write, and small.txt through the one that
  // worked.
  EXPECT_EQ(oldMode, QFile::permissions(v.path("after/old.txt")) & modeBits);
  EXPECT_EQ(smallMode, QFile::permissions(v.path("after/small.txt")) & modeBits);
}

// Every way of copying onto a disk that is full says why the copy failed, in the line
// that names both files.
TEST(FileTasksEndToEnd, ACopyOntoAFullDiskSaysWhy) {
  VarkelRun v;
  ASSERT_READY(v);
  if (!small_disk::runOnSmallDisk(v, 64)) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  v.setEnv("LC_ALL", "C");
  // 262 144 bytes in one file.
  v.write("src/big.bin", QString(256 * 1024, QLatin1Char('b')));
  // The scan lists two projects, so the libs task is tried with a whole-directory fileset and with
  // a named one.
  v.write("varkel.xml",
          "<project><scan><targets><target path='whole'/><target path='named'/></targets></scan>"
          "</project>");
  // whole includes '*' and named only 'big.bin'; both take their files from src.
  for (const char* include : {"whole", "named"}) {
    v.write(QString(include) + "/varkel.xml",
            v.inDir("<project><solutions><solution type='files' name='" + QString(include) +
                    "'><output><fileset id='all' dir='DIR/src'><include name='" +
                    (QString(include) == "whole" ? "*" : "big.bin") +
                    "'/></fileset></output></solution>"
                    "</solutions></project>"));
  }
  // Each case gives a task and the exact failure line. The copy task's line ends in ". Task ID: ",
  // while the project copy's line ends in "\r\n".
  const struct {
    const char* what;
    const char* task;
    QString line;
  } cases[] = {
      {"a file to a file", "<copy file='DIR/src/big.bin' tofile='DIR/disk/a/big.bin' failonerror='no'/>",
       "[TaskCopyFiles] Failed to copy file '" + v.path("src/big.bin") + "' to '" + v.path("disk/a/big.bin") +
           "': No space left on device. Task ID: "},
      {"a file into a directory", "<copy file='DIR/src/big.bin' todir='DIR/disk/b' failonerror='no'/>",
       "[TaskCopyFiles] Failed to copy file '" + v.path("src/big.bin") + "' to '" + v.path("disk/b/big.bin") +
           "': No space left on device. Task ID: "},
      {"a file set",
       "<copy todir='DIR/disk/c' failonerror='no'><fileset dir='DIR/src'><include name='*'/></fileset></copy>",
       "[TaskCopyFiles] Failed to copy file '" + v.path("src/big.bin") + "' to '" + v.path("disk/c/big.bin") +
           "': No space left on device. Task ID: "},
      {"a project's whole directory", "<libs name='whole' output='DIR/disk/d' filesetids='all' failonerror='no'/>",
       "[Utils.CopyFiles] Failed to copy file '" + v.path("src/big.bin") + "' to '" + v.path("disk/d/big.bin") +
           "': No space left on device\r\n"},
      {"a project's named file", "<libs name='named' output='DIR/disk/e' filesetids='all' failonerror='no'/>",
       "[Utils.CopyFiles] Failed to copy file '" + v.path("src/big.bin") + "' to '" + v.path("disk/e/big.bin") +
           "': No space left on device\r\n"},
  };
  QString job = "<tasks>\n";
  // All five tasks go in one job. failonerror='no' on each lets the run reach them all.
  for (const auto& c : cases) job += QString(c.task) + '\n';
  v.writeJob("job.xml", v.inDir(job + "</tasks>"));

  const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
  ASSERT_NE(small_disk::kNoDisk, r.exitCode) << qPrintable(r.err);
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);
  for (const auto& c : cases) EXPECT_TRUE(r.logHas(c.line)) << c.what << ": " << qPrintable(c.line);
  // No partial big.bin may be left anywhere under after/.
  EXPECT_FALSE(treeOf(v.path("after")).join(' ').contains("big.bin")) << "no part of a copy is left";
}

TEST(FileTasksEndToEnd, TheExampleCopiesListsAndCleans) {
  VarkelRun v;
  ASSERT_READY(v);
  // The example is found relative to the test data directory and run by its absolute path.
  const RunResult r = v.runJob(QFileInfo(VARKEL_TEST_DATA_DIR "/../../examples/files/job.xml").absoluteFilePath());
  EXPECT_EQ(0, r.exitCode) << qPrintable(r.log);
  // The example works in files-example, beside the program's canonical directory.
  const QString work = QFileInfo(v.path("varkel")).canonicalPath() + "/files-example";
  EXPECT_TRUE(r.logHas("/tree/docs/guide.txt' was copied to '" + work + "/docs/guide.txt'.")) << qPrintable(r.log);
  EXPECT_FALSE(r.logHas("scratch.tmp' was copied"));
  EXPECT_TRUE(r.logHas("[Echo] The guide names varkel: true."));
  EXPECT_TRUE(r.logHas(work + "/docs:\nguide.txt\n")) << "the listing of the copy: " << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Delete] Directory '" + work + "' was removed."));
  // The example's own delete removed its work directory.
  EXPECT_FALSE(QFileInfo::exists(work));
}

}  // namespace
