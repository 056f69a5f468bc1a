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

}  // namespace
