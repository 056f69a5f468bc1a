// The file tasks over a tree deeper than any path the system takes (PATH_MAX, 4 096
// bytes): 28 levels of 150-character folders.

#include "platform/directory_cursor.h"
#include "raw_tree.h"
#include "varkel_run.h"

#include <gtest/gtest.h>

namespace {

// Twenty-eight levels of 150-byte names, each with its '/', take 28 × 151 = 4 228 bytes below the
// run's directory, which is already more than PATH_MAX.
constexpr int kLevels = 28;

// Each name starts with its level as three digits, padded on the right with 'x' to 150 bytes.
// Level 7, for example, becomes "007" followed by 147 'x'. The names therefore sort in the order
// of their levels.
raw_tree::Names deepNames() {
  raw_tree::Names names;
  for (int i = 0; i < kLevels; ++i) names << QByteArray::number(i).rightJustified(3, '0').leftJustified(150, 'x');
  return names;
}

// Puts a '/' before every name and none after the last, so the result can be appended straight to
// a directory path. An empty list gives an empty string. Latin-1 is enough because deepNames()
// yields only digits and 'x'.
QString joined(const raw_tree::Names& names) {
  QByteArray out;
  for (const QByteArray& name : names) out += '/' + name;
  return QString::fromLatin1(out);
}

TEST(DeepTreesEndToEnd, CopyAndDeleteGoAsDeepAsTheTree) {
  const raw_tree::Names names = deepNames();
  // The directory one level above the bottom. A file is put there as well, so each task must
  // handle files at two depths past PATH_MAX.
  raw_tree::Names upper = names;
  upper.removeLast();
  const struct {
    const char* name;
    const char* tasks;
    const char* target;  // where the bottom file is expected, or nullptr
    const char* gone;    // what is expected to be gone, or nullptr
  } cases[] = {
      // The second copy replaces what the first made.
      {"copy of a file set",
       "<copy todir='DIR/out'><fileset dir='DIR/deep'><include name='*.txt'/></fileset></copy>\n"
       "<copy todir='DIR/out'><fileset dir='DIR/deep'><include name='*.txt'/></fileset></copy>",
       "out", nullptr},
      {"file set of a project", "<libs name='proj' output='DIR/libout' filesetids='all'/>", "libout", nullptr},
      {"delete of a file set", "<delete><fileset dir='DIR/deep'><include name='*.txt'/></fileset></delete>", nullptr,
       "bottom"},
      {"delete of the tree", "<delete dir='DIR/deep'/>", nullptr, "deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own VarkelRun and builds its own tree, so no case sees what an earlier
    // one copied or deleted.
    VarkelRun v;
    ASSERT_READY(v);
    // The tree is built through raw_tree on byte paths, so the run's directory is encoded once
    // here for every raw_tree call in the case.
    const QByteArray deep = QFile::encodeName(v.path("deep"));
    ASSERT_TRUE(raw_tree::writeBelow(deep, names, "bottom.txt", "at the bottom"));
    ASSERT_TRUE(raw_tree::writeBelow(deep, upper, "upper.txt", "one above"));
    // The project's file set is rooted at the deep tree. Only the "file set of a project" case
    // uses it, through its libs task.
    v.writeFilesProject("proj", v.path("deep"));
    // The case's tasks are wrapped in one tasks element and passed through inDir, so DIR in them
    // names this run's directory.
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.tasks + "\n</tasks>"));

    const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
    // On failure, only the last 3 000 characters of the log are printed, because a log full of 4
    // 000-byte paths is long.
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(3000));
    // Both copied files must arrive at the same depth below the target as they had below deep. The
    // log must name the bottom file's destination in full, more than PATH_MAX bytes long.
    if (c.target) {
      const QByteArray target = QFile::encodeName(v.path(c.target));
      EXPECT_EQ("at the bottom", raw_tree::readBelow(target, names, "bottom.txt"));
      EXPECT_EQ("one above", raw_tree::readBelow(target, upper, "upper.txt"));
      EXPECT_TRUE(r.logHas(joined(names) + "/bottom.txt' was copied to '" + v.path(c.target) + joined(names) +
                           "/bottom.txt'"));
    }
    // A file-set delete removes the .txt files but keeps the directories. The bottom directory
    // ends empty, and the one above it keeps only the bottom directory, whose entry carries a
    // trailing '/'.
    if (c.gone == QByteArray("bottom")) {
      EXPECT_EQ(raw_tree::Names{}, raw_tree::entriesBelow(deep, names)) << "directories stay, files go";
      EXPECT_EQ(raw_tree::Names{names.last() + '/'}, raw_tree::entriesBelow(deep, upper));
    }
    if (c.gone == QByteArray("deep")) {
      // With no names below it, openBelow tries to open deep itself. The expected -1 means the
      // whole tree is gone.
      EXPECT_EQ(-1, raw_tree::openBelow(deep, {}, false));
    }
    // Deeper than the temporary directory's own removal goes.
    for (const char* dir : {"deep", "out", "libout"}) raw_tree::removeAll(v.path(dir));
  }
}

// Deeper than a walk goes (platform::kMaxWalkDepth levels below its directory), a task
// fails naming the directory where it stopped, instead of leaving files out unseen.
TEST(DeepTreesEndToEnd, PastTheBoundOfAWalkTheTaskFailsNamingTheDirectory) {
  // Holds kMaxWalkDepth + 1 levels named "d", one more than a walk may go, so the bottom file lies
  // just past the bound.
  raw_tree::Names names;
  for (int i = 0; i <= platform::kMaxWalkDepth; ++i) names << "d";
  // The bound as text, as each expected log line quotes it.
  const QString bound = QString::number(platform::kMaxWalkDepth);
  const struct {
    const char* name;
    const char* tasks;
    int result;  // the exit code holds its low 8 bits
    QString logged;
  } cases[] = {
      {"copy of a file set", "<copy todir='DIR/out'><fileset dir='DIR/deep'><include name='*'/></fileset></copy>", 74,
       "[TaskCopyFiles] Failed to copy the files of the directory 'DIR/deep" + joined(names) +
           "': it lies more than " + bound + " levels below 'DIR/deep'. Task ID: 1"},
      {"file set of a project", "<libs name='proj' output='DIR/out' filesetids='all'/>", 74,
       "[Utils.CopyFiles] Failed to copy the files of the directory 'DIR/deep" + joined(names) +
           "': it lies more than " + bound + " levels below 'DIR/deep'"},
      {"delete of a file set", "<delete><fileset dir='DIR/deep'><include name='*'/></fileset></delete>", 323,
       "[Delete] Failed to remove the files of the directory 'DIR/deep" + joined(names) + "': it lies more than " +
           bound + " levels below 'DIR/deep'. Task ID: 1"},
      {"delete of the tree", "<delete dir='DIR/deep'/>", 322,
       "[Delete] Failed to remove the directory 'DIR/deep': a directory in it lies more than " + bound +
           " levels below it. Task ID: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    // Only the bottom directory holds a file, so every task must reach the bound before it finds
    // anything to copy or delete.
    ASSERT_TRUE(raw_tree::writeBelow(QFile::encodeName(v.path("deep")), names, "bottom.txt", "too deep"));
    v.writeFilesProject("proj", v.path("deep"));
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.tasks + "\n</tasks>"));

    const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
    // Only the low 8 bits of the result reach the exit code. For example, 323 gives 67, 322 gives
    // 66, and 74 stays 74.
    EXPECT_EQ(c.result % 256, r.exitCode);
    // The expected line goes through inDir so that its DIR names this run's directory, as the log
    // does.
    EXPECT_TRUE(r.logHas(v.inDir(c.logged))) << qPrintable(r.log.right(2000));
    // Nothing may be copied to out before the failure, so the walk must stop before any copying
    // rather than part-way through.
    EXPECT_EQ(raw_tree::Names{}, raw_tree::entriesBelow(QFile::encodeName(v.path("out"))));
    for (const char* dir : {"deep", "out"}) raw_tree::removeAll(v.path(dir));
  }
}

}  // namespace

namespace {

// The directory of deepNames() below DIR/deep: more than PATH_MAX bytes from the root.
QString longDir(const VarkelRun& v) { return v.path("deep") + joined(deepNames()); }

// deepNames() with one more level appended. For example, below("made") gives 29 names ending in
// "made", the directory that holds inside.txt.
raw_tree::Names below(QByteArray name) { return deepNames() << name; }

}  // namespace

// Every task that takes a path names one past PATH_MAX, as the walks reach it.
TEST(DeepTreesEndToEnd, EveryTaskThatTakesAPathNamesOnePastPathMax) {
  const raw_tree::Names names = deepNames();
  const struct {
    const char* name;
    const char* tasks;  // LONG is the long directory, DIR the run's own
    const char* echoed;          // a line the log holds, or nullptr
    const char* file;            // a file below LONG (a/b for one in a directory there), or nullptr
    const char* content;         // what it holds then ("<missing>" for none)
  } cases[] = {
      {"delete of a file", "<delete file='LONG/bottom.txt'/>", nullptr, "bottom.txt", "<missing>"},
      {"delete of a directory", "<delete dir='LONG/made'/>", nullptr, "made/inside.txt", "<missing>"},
      {"delete of a file set", "<delete><fileset dir='LONG'><include name='*.txt'/></fileset></delete>", nullptr,
       "bottom.txt", "<missing>"},
      {"findinfile", "<findinfile file='LONG/bottom.txt' text='bottom' openexisting='yes' valuevar='found'/>"
                     "<echo message='found ${found}'/>",
       "[Echo] found true", nullptr, nullptr},
      {"copy of a file to a file", "<copy file='LONG/bottom.txt' tofile='DIR/copied.txt'/>"
                                   "<findinfile file='DIR/copied.txt' text='bottom' valuevar='found'/>"
                                   "<echo message='found ${found}'/>",
       "[Echo] found true", nullptr, nullptr},
      {"copy of a file into a directory", "<copy file='DIR/short.txt' todir='LONG/new'/>", nullptr, "new/short.txt",
       "short"},
      {"copy of a file onto a file", "<copy file='DIR/short.txt' tofile='LONG/bottom.txt'/>", nullptr, "bottom.txt",
       "short"},
      {"copy of a file set", "<copy todir='LONG/new'><fileset dir='LONG'><include name='*/bottom.txt'/></fileset></copy>",
       nullptr, "new/bottom.txt", "at the bottom"},
      {"versionfileread", "<versionfileread file='LONG/version.h' valuevar='v'/><echo message='version ${v}'/>",
       "[Echo] version 1,2,3,4", nullptr, nullptr},
      {"versionfilewrite", "<versionfilewrite file='LONG/version.h' value='5,6,7,8'/>", nullptr, "version.h",
       "#pragma once\n#define INTVER 5,6,7,8\n#define STRVER \"5,6,7,8\\0\"\n"},
      {"writefile truncating", "<writefile file='LONG/bottom.txt' truncate='yes' openexisting='yes'>"
                               "<text>new</text></writefile>",
       nullptr, "bottom.txt", "new"},
      {"writefile appending", "<writefile file='LONG/bottom.txt' createnew='no'><text>, more</text></writefile>",
       nullptr, "bottom.txt", "at the bottom, more"},
      {"mkdir", "<mkdir dir='LONG/new/sub'/><writefile file='LONG/new/sub/f.txt'><text>f</text></writefile>", nullptr,
       "new/sub/f.txt", "f"},
      {"rename", "<rename src='LONG/bottom.txt' newname='renamed.txt'/>", nullptr, "renamed.txt", "at the bottom"},
      {"setcurrdir", "<setcurrdir dir='LONG'/><rename src='bottom.txt' newname='moved.txt'/>", nullptr, "moved.txt",
       "at the bottom"},
      {"loadproperties", "<loadproperties file='LONG/p.properties' replace='yes'/><echo message='loaded ${from.long}'/>",
       "[Echo] loaded yes", nullptr, nullptr},
      {"exec in a directory", "<exec exe='/bin/sh' dir='LONG'><arg value='-c'/><arg value='cat bottom.txt > seen.txt'/>"
                              "</exec>",
       nullptr, "seen.txt", "at the bottom"},
      {"exec with an output file", "<exec exe='/bin/echo' catchoutput='yes' output='LONG/out.txt'>"
                                   "<arg value='caught'/></exec>",
       nullptr, "out.txt", "caught\n"},
      {"condition", "<echo message='both seen' condition=\"ExistsFile('LONG/bottom.txt') and ExistsDir('LONG')\"/>",
       "[Echo] both seen", nullptr, nullptr},
      {"file set of a project", "<libs name='proj' output='DIR/libout' filesetids='all'/>"
                                "<findinfile file='DIR/libout/bottom.txt' text='bottom' valuevar='found'/>"
                                "<echo message='found ${found}'/>",
       "[Echo] found true", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    const QByteArray deep = QFile::encodeName(v.path("deep"));
    // Each file that some case reads, rewrites, renames or deletes is laid out first, all in the
    // bottom directory or just below it.
    ASSERT_TRUE(raw_tree::writeBelow(deep, names, "bottom.txt", "at the bottom"));
    // The version file holds 1,2,3,4, the value the versionfileread case expects to echo.
    ASSERT_TRUE(raw_tree::writeBelow(deep, names, "version.h", "#define INTVER 1,2,3,4\n"));
    ASSERT_TRUE(raw_tree::writeBelow(deep, names, "p.properties", "from.long=yes\n"));
    ASSERT_TRUE(raw_tree::writeBelow(deep, below("made"), "inside.txt", "inside"));
    // A short file in the run's own directory, which the copy cases place into or onto the long
    // directory.
    v.write("short.txt", "short");
    v.writeFilesProject("proj", longDir(v));
    // DIR is replaced first and LONG afterwards, so the long path put in is not passed through
    // inDir again.
    QString tasks = v.inDir(c.tasks);
    tasks.replace("LONG", longDir(v));
    v.writeJob("job.xml", "<tasks>\n" + tasks + "\n</tasks>");

    const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
    EXPECT_EQ(0, r.exitCode) << qPrintable(r.log.right(3000));
    if (c.echoed) {
      EXPECT_TRUE(r.logHas(c.echoed)) << qPrintable(r.log.right(3000));
    }
    if (c.file) {
      // Every part of the case's file path except the last is a directory below the long one. For
      // example, "new/sub/f.txt" reads f.txt from the names followed by "new" and "sub".
      const QList<QByteArray> parts = QByteArray(c.file).split('/');
      raw_tree::Names dir = names;
      for (int i = 0; i + 1 < parts.size(); ++i) dir << parts[i];
      EXPECT_EQ(QByteArray(c.content), raw_tree::readBelow(deep, dir, parts.last()));
    }
    // Each case built its own tree, so each case removes it with raw_tree, which reaches levels
    // the temporary directory's own removal does not.
    raw_tree::removeAll(v.path("deep"));
  }
}

// A name longer than the file system takes cannot be looked up: the task fails naming the
// path and why, instead of saying it is not there or doing nothing.
TEST(DeepTreesEndToEnd, ANameTooLongForTheFileSystemFailsTheTask) {
  // One 300-character name, longer than the 255 bytes that common file systems take for one name,
  // so looking it up fails with "File name too long". It is not a plain absence.
  const QString tooLong = "DIR/" + QString(300, 'n') + "/f.txt";
  // The same message is expected from every task, with only the tag before it changing.
  const QString line = "Cannot tell whether '" + tooLong + "' exists: File name too long";
  const struct {
    const char* name;
    QString tasks;  // TOO is the path
    int result;
    QString tag;
  } cases[] = {
      {"delete of a file", "<delete file='TOO'/>", 323, "[Delete] "},
      {"delete of a directory", "<delete dir='TOO'/>", 322, "[Delete] "},
      {"delete of a file set", "<delete><fileset dir='TOO'/></delete>", 323, "[Delete] "},
      {"copy of a file", "<copy file='TOO' tofile='DIR/c.txt'/>", 74, "[TaskCopyFiles] "},
      {"copy into a directory", "<copy file='DIR/job.xml' todir='TOO'/>", 74, "[TaskCopyFiles] "},
      {"copy of a file set", "<copy todir='DIR/out'><fileset dir='TOO'/></copy>", 74, "[TaskCopyFiles] "},
      {"findinfile", "<findinfile file='TOO' text='x' valuevar='found'/>", 20, "[FindInFile] "},
      {"writefile", "<writefile file='TOO' openexisting='yes'><text>x</text></writefile>", 20, "[WriteFile] "},
      {"versionfileread", "<versionfileread file='TOO' valuevar='v'/>", 20, "[VersionFileRead] "},
      {"loadproperties", "<loadproperties file='TOO'/>", 20, "[LoadProperties] "},
      {"rename", "<rename src='TOO' newname='x.txt'/>", 75, "[Rename] "},
      {"setcurrdir", "<setcurrdir dir='TOO'/>", 324, "[SetCurrDir] "},
      {"exec in a directory", "<exec exe='/bin/true' dir='TOO'/>", 81,
       "[ProcessHelper] Failed to start process. Command: /bin/true. Error: "},
      {"condition", "<echo message='ran' condition=\"ExistsFile('TOO')\"/>", 5, "[Interpreter] "},
      {"file set of a project", "<libs name='proj' output='DIR/out' filesetids='all'/>", 74, "[Utils.CopyFiles] "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    // mid(4) drops the leading "DIR/", so the project names the 300-character name and f.txt
    // relative to the run's directory.
    v.writeFilesProject("proj", v.inDir("DIR"), tooLong.mid(4));
    QString tasks = c.tasks;
    tasks.replace("TOO", tooLong);
    // Here TOO is replaced before inDir runs, because tooLong itself begins with DIR and needs it
    // resolved too.
    v.writeJob("job.xml", v.inDir("<tasks>\n" + tasks + "\n</tasks>"));

    const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
    // Only the low 8 bits of the result reach the exit code. For example, 324 gives 68, and 5, 20
    // and 81 stay as they are.
    EXPECT_EQ(c.result % 256, r.exitCode);
    EXPECT_TRUE(r.logHas(v.inDir(c.tag + line))) << qPrintable(r.log.right(3000));
    // The failure must not be reported as the path being absent.
    EXPECT_FALSE(r.log.contains("not found")) << qPrintable(r.log.right(3000));
    // In the condition case, an ExistsFile that cannot be decided must stop the task rather than
    // let the echo run.
    EXPECT_FALSE(r.logHas("[Echo] ran"));
  }
}

// The job file and the property file that the command line names, past PATH_MAX too.
TEST(DeepTreesEndToEnd, TheCommandLinesFilesArePastPathMax) {
  VarkelRun v;
  ASSERT_READY(v);
  const QByteArray deep = QFile::encodeName(v.path("deep"));
  // This job file is a whole project document, because it is read directly, unlike those written
  // with writeJob.
  ASSERT_TRUE(raw_tree::writeBelow(deep, deepNames(), "job.xml",
                                   "<?xml version='1.0'?>\n<project><tasks><echo message='from ${where}'/></tasks>"
                                   "</project>\n"));
  ASSERT_TRUE(raw_tree::writeBelow(deep, deepNames(), "x.properties", "where=the long path\n"));

  // Both files are named on the command line by their full paths, each more than PATH_MAX bytes
  // long, with no manifest given.
  const RunResult r = v.run({"-job", longDir(v) + "/job.xml", "-properties", longDir(v) + "/x.properties"});
  EXPECT_EQ(0, r.exitCode);
  // The echo reads its value from the property file, so this line shows that both long paths were
  // read.
  EXPECT_TRUE(r.logHas("[Echo] from the long path\r\n")) << qPrintable(r.log.right(3000));
  raw_tree::removeAll(v.path("deep"));
}

// A directory named through a link on a path past PATH_MAX is judged where it leads: the
// program's own directory is neither removed nor replaced by one inside it, whatever path
// names it.
TEST(DeepTreesEndToEnd, ThePlacesARunKeepsAreKnownThroughALongPath) {
  const struct {
    const char* name;
    const char* tasks;
    int result;
    const char* logged;
  } cases[] = {
      {"delete", "<delete dir='LONG/upDIR'/>", 322,
       "[Delete] Refused to remove the directory 'LONG/upDIR': it is or holds the program's directory. Task ID: 1"},
      {"rename over it", "<rename src='DIR/other' newname='LONG/upDIR'/>", 75,
       "[Rename] Refused to rename directory 'DIR/other' to 'LONG/upDIR': one holds the other! Task ID: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    const QByteArray deep = QFile::encodeName(v.path("deep"));
    ASSERT_TRUE(raw_tree::writeBelow(deep, deepNames(), "bottom.txt", "at the bottom"));
    // Opens the bottom directory so that the link can be made relative to it, a path that would be
    // too long to name in one piece.
    const int dir = raw_tree::openBelow(deep, deepNames(), false);
    // The link "up" in the bottom directory leads to '/'. LONG/up followed by the run directory's
    // absolute path therefore names the run directory itself, through more than PATH_MAX bytes.
    ASSERT_EQ(0, ::symlinkat("/", dir, "up"));
    ::close(dir);
    // The source of the rename case. It must still be there afterwards, showing that the refused
    // rename moved nothing.
    ASSERT_TRUE(QDir().mkpath(v.path("other/sub")));
    // LONG is replaced before inDir runs, so the DIR after "up" in the tasks and in the expected
    // line becomes the run's absolute path.
    const auto inRun = [&](QString text) { return v.inDir(text.replace("LONG", longDir(v))); };
    v.writeJob("job.xml", inRun(QString("<tasks>\n") + c.tasks + "\n</tasks>"));

    const RunResult r = v.runJob();
    EXPECT_EQ(c.result % 256, r.exitCode);
    EXPECT_TRUE(r.logHas(inRun(c.logged))) << qPrintable(r.log.right(3000));
    // The program's directory inside the run must survive both the delete and the rename.
    EXPECT_TRUE(QFile::exists(v.path("varkel")));
    EXPECT_TRUE(QFile::exists(v.path("other/sub")));
    // The long tree itself must also be untouched, so the refusal came before anything below LONG
    // was removed.
    EXPECT_EQ("at the bottom", raw_tree::readBelow(deep, deepNames(), "bottom.txt"));
    raw_tree::removeAll(v.path("deep"));
  }
}
