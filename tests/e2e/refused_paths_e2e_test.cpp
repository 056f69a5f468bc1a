// The file tasks run as nobody over directories of root's that nobody may not enter: a
// directory a walk may not list, and a path below one nobody may not search, fail the
// task naming the path and why, instead of passing over it as if nothing were there.

#include "varkel_run.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

bool sh(const QString& command) { return QProcess::execute("sh", {"-c", command}) == 0; }

// DIR open to nobody, with a log directory and DIR/work of nobody's, and the directory
// locked (relative to DIR) made root's with that mode.
bool prepareForNobody(VarkelRun& v, const QString& locked, const QString& mode = "700") {
  return openToNobody(v) && sh(v.inDir("mkdir -p DIR/logs DIR/work && chown -R 65534:65534 DIR/logs DIR/work && "
                                       "chown -R 0:0 DIR/" + locked + " && chmod " + mode + " DIR/" + locked));
}

// src/locked, root's and mode 700, holds l.o inside the file set's directory src, which
// is nobody's: the walk may not list it.
TEST(RefusedPathsEndToEnd, ADirectoryOfAFileSetThatMayNotBeListedFailsTheTask) {
  if (!canRunAsNobody()) GTEST_SKIP() << "cannot switch to the user nobody here";
  const QString line = "Failed to copy the files of the directory 'DIR/work/src/locked': Permission denied";
  const struct {
    const char* name;
    QStringList arguments;  // after -pmanifest varkel.xml
    const char* tasks;
    int result;
    QString logged;
  } cases[] = {
      {"copy of a file set", {"-job", "job.xml"}, "<copy todir='DIR/work/out'><fileset dir='DIR/work/src'/></copy>", 74,
       "[TaskCopyFiles] " + line + ". Task ID: 1"},
      {"delete of a file set", {"-job", "job.xml"}, "<delete><fileset dir='DIR/work/src'/></delete>", 323,
       "[Delete] Failed to remove the files of the directory 'DIR/work/src/locked': Permission denied. Task ID: 1"},
      {"file set of a project", {"-job", "job.xml"}, "<libs name='proj' output='DIR/work/out' filesetids='all'/>",
       74, "[Utils.CopyFiles] " + line},
      {"-build of a files project", {"-build", "proj", "-output", "DIR/work/out"}, "", 74, "[Utils.CopyFiles] " + line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("work/src/a.o", "a");
    v.write("work/src/locked/l.o", "l");
    v.writeFilesProject("proj", v.path("work/src"));
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.tasks + "\n</tasks>"));
    ASSERT_TRUE(prepareForNobody(v, "work/src/locked"));
    runAsNobody(v);

    QStringList arguments{"-pmanifest", "varkel.xml"};
    for (const QString& argument : c.arguments) arguments << v.inDir(argument);
    const RunResult r = v.run(arguments);
    EXPECT_EQ(c.result % 256, r.exitCode) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(r.logHas(v.inDir(c.logged))) << qPrintable(r.log.right(3000));
    EXPECT_EQ("l", v.read("work/src/locked/l.o"));
    EXPECT_FALSE(QFileInfo::exists(v.path("work/out/locked")));
  }
}

// priv, root's and mode 700, holds f.txt and sub: nobody cannot tell whether anything
// below it exists, and every task that looks such a path up fails with its own code.
TEST(RefusedPathsEndToEnd, APathBelowADirectoryThatMayNotBeSearchedCannotBeTold) {
  if (!canRunAsNobody()) GTEST_SKIP() << "cannot switch to the user nobody here";
  const struct {
    const char* name;
    const char* tasks;  // @F is DIR/priv/f.txt, @S is DIR/priv/sub
    const char* path;   // the path the line names
    int result;
    QString tag;
  } cases[] = {
      {"delete of a file", "<delete file='@F'/>", "@F", 323, "[Delete] "},
      {"delete of a directory", "<delete dir='@S'/>", "@S", 322, "[Delete] "},
      {"delete of a file set", "<delete><fileset dir='@S'/></delete>", "@S", 323, "[Delete] "},
      {"copy of a file", "<copy file='@F' tofile='DIR/work/c.txt'/>", "@F", 74, "[TaskCopyFiles] "},
      {"copy into a directory", "<copy file='DIR/job.xml' todir='@S/new'/>", "@S/new", 74, "[TaskCopyFiles] "},
      {"copy of a file set", "<copy todir='DIR/work/out'><fileset dir='@S'/></copy>", "@S", 74, "[TaskCopyFiles] "},
      {"findinfile", "<findinfile file='@F' text='x' valuevar='found'/>", "@F", 20, "[FindInFile] "},
      {"writefile", "<writefile file='@F' openexisting='yes'><text>x</text></writefile>", "@F", 20, "[WriteFile] "},
      {"versionfileread", "<versionfileread file='@F' valuevar='v'/>", "@F", 20, "[VersionFileRead] "},
      {"versionfilewrite", "<versionfilewrite file='@F' value='1,2,3,4'/>", "@F", 20, "[VersionFileWrite] "},
      {"loadproperties", "<loadproperties file='@F'/>", "@F", 20, "[LoadProperties] "},
      {"rename", "<rename src='@F' newname='x.txt'/>", "@F", 75, "[Rename] "},
      {"setcurrdir", "<setcurrdir dir='@S'/>", "@S", 324, "[SetCurrDir] "},
      {"exec in a directory", "<exec exe='/bin/true' dir='@S'/>", "@S", 81,
       "[ProcessHelper] Failed to start process. Command: /bin/true. Error: "},
      {"condition on a file", "<echo message='ran' condition=\"ExistsFile('@F')\"/>", "@F", 5, "[Interpreter] "},
      {"condition on a directory", "<echo message='ran' condition=\"ExistsDir('@S')\"/>", "@S", 5, "[Interpreter] "},
      {"file set of a project", "<libs name='proj' output='DIR/work/out' filesetids='all'/>", "@F", 74,
       "[Utils.CopyFiles] "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("priv/f.txt", "#define INTVER 1,1,1,1\n");
    v.write("priv/sub/g.txt", "g");
    v.writeFilesProject("proj", v.path("priv"), "f.txt");
    const auto placed = [&v](QString text) {
      return v.inDir(text.replace("@F", "DIR/priv/f.txt").replace("@S", "DIR/priv/sub"));
    };
    v.writeJob("job.xml", "<tasks>\n" + placed(c.tasks) + "\n</tasks>");
    ASSERT_TRUE(prepareForNobody(v, "priv"));
    runAsNobody(v);

    const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
    EXPECT_EQ(c.result % 256, r.exitCode) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(r.logHas(c.tag + "Cannot tell whether '" + placed(c.path) + "' exists: Permission denied"))
        << qPrintable(r.log.right(3000));
    EXPECT_FALSE(r.log.contains("not found")) << qPrintable(r.log.right(3000));
    EXPECT_FALSE(r.logHas("[Echo] ran"));
    EXPECT_EQ("#define INTVER 1,1,1,1\n", v.read("priv/f.txt"));
    EXPECT_EQ("g", v.read("priv/sub/g.txt"));
  }
}

// ro, root's and mode 755, holds f.txt and sub/g.txt: nobody may look but not remove or
// make anything there, and each failure line says why.
TEST(RefusedPathsEndToEnd, TheFailureLinesOfDeleteAndMkdirSayWhy) {
  if (!canRunAsNobody()) GTEST_SKIP() << "cannot switch to the user nobody here";
  const struct {
    const char* name;
    const char* tasks;
    int result;
    const char* logged;
  } cases[] = {
      {"mkdir", "<mkdir dir='DIR/ro/new/deeper'/>", 315,
       "[Mkdir] Failed to create directory 'DIR/ro/new/deeper': Permission denied. Task ID: 1"},
      {"delete of a file", "<delete file='DIR/ro/f.txt'/>", 323,
       "[Delete] Failed to remove the file 'DIR/ro/f.txt': Permission denied. Task ID: 1"},
      {"delete of a directory", "<delete dir='DIR/ro/sub'/>", 322,
       "[Delete] Failed to remove the directory 'DIR/ro/sub': Permission denied. Task ID: 1"},
      {"delete of a file set", "<delete><fileset dir='DIR/ro'/></delete>", 323,
       "[Delete] Failed to remove the file 'DIR/ro/f.txt': Permission denied. Task ID: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("ro/f.txt", "f");
    v.write("ro/sub/g.txt", "g");
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.tasks + "\n</tasks>"));
    ASSERT_TRUE(prepareForNobody(v, "ro", "-R 755"));
    runAsNobody(v);

    const RunResult r = v.runJob();
    EXPECT_EQ(c.result % 256, r.exitCode) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(r.logHas(v.inDir(c.logged))) << qPrintable(r.log.right(3000));
    EXPECT_EQ("f", v.read("ro/f.txt"));
    EXPECT_EQ("g", v.read("ro/sub/g.txt"));
  }
}

}  // namespace
