// A task whose text grows past the text limit, run by the real program: it is refused
// before it touches anything.

#include "varkel_run.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Every entry below dir but the program and its log, with the contents of each file.
QMap<QString, QByteArray> snapshotOf(const QString& dir) {
  QMap<QString, QByteArray> out;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QString name = it.filePath().mid(dir.size() + 1);
    if (name == "varkel" || name == "logs" || name.startsWith("logs/")) continue;
    out.insert(name, it.fileInfo().isDir() ? QByteArray("<dir>") : testing_support::readFile(it.filePath()));
  }
  return out;
}

// The names whose entry was added, removed or changed.
QStringList changedBetween(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after) {
  QStringList out;
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (after.value(it.key(), "<gone>") != it.value()) out << it.key();
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (!before.contains(it.key())) out << it.key();
  return out;
}

// x holds 10 000 000 characters, so "${x}${x}" is past the limit. The details block is
// off: it expands a task's result variable itself and would refuse that task earlier.
const char kProperties[] =
    "log.filter.task.details=0\n"
    "a=0123456789\n"
    "b=${a}${a}${a}${a}${a}${a}${a}${a}${a}${a}\n"
    "c=${b}${b}${b}${b}${b}${b}${b}${b}${b}${b}\n"
    "d=${c}${c}${c}${c}${c}${c}${c}${c}${c}${c}\n"
    "e=${d}${d}${d}${d}${d}${d}${d}${d}${d}${d}\n"
    "f=${e}${e}${e}${e}${e}${e}${e}${e}${e}${e}\n"
    "x=${f}${f}${f}${f}${f}${f}${f}${f}${f}${f}\n";

TEST(TooLongTextsEndToEnd, TaskWhoseTextFailsToExpandChangesNothingAndFails) {
  const struct {
    const char* name;
    const char* task;
    const char* tag;
  } cases[] = {
      {"writefile that truncates",
       "<writefile file='DIR/data/victim.txt' truncate='yes'><text>${x}${x}</text></writefile>", "WriteFile"},
      {"writefile that appends", "<writefile file='DIR/data/victim.txt'><text>${x}${x}</text></writefile>",
       "WriteFile"},
      {"delete of a file", "<delete file='DIR/data/victim${x}${x}'/>", "Delete"},
      {"delete of a file, then of a file set",
       "<delete file='DIR/data/victim.txt'><fileset dir='DIR/data/${x}${x}'/></delete>", "Delete"},
      {"rename", "<rename src='DIR/data/victim.txt' newname='victim${x}${x}'/>", "Rename"},
      {"copy to a file", "<copy file='DIR/data/victim.txt' tofile='DIR/data/copy${x}${x}'/>", "CopyFiles"},
      {"copy of a file, then of a file set",
       "<copy file='DIR/data/victim.txt' todir='DIR/out'><fileset dir='DIR/data/${x}${x}'/></copy>", "CopyFiles"},
      {"mkdir", "<mkdir dir='DIR/data/made${x}${x}'/>", "Mkdir"},
      {"mkdir whose result variable cannot be named", "<mkdir dir='DIR/data/made' resultvar='r${x}${x}'/>", "Mkdir"},
      {"versionfilewrite", "<versionfilewrite file='DIR/data/version.h' value='${x}${x}'/>", "VersionFileWrite"},
      {"setsysvar into the system-wide file", "<setsysvar name='B' value='${x}${x}' system='true'/>", "SetSysVar"},
      {"system whose exit code variable cannot be named",
       "<system cmd='touch DIR/data/touched' exitcodevar='${x}${x}'/>", "System"},
      {"copy of a project's files", "<libs name='proj' output='DIR/out' filesetids='all' configuration='${x}${x}'/>",
       "CopyProjectFiles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("varkel.properties", kProperties);
    v.write("environment", "A=1\n");
    v.write("data/victim.txt", "old text\n");
    v.write("data/victim${x}${x}", "named as written\n");
    v.write("data/version.h", "#define INTVER 1,0\n");
    v.writeFilesProject("proj", v.path("data"));
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.task + "\n<echo message='after'/>\n</tasks>"));
    const QMap<QString, QByteArray> before = snapshotOf(v.path("."));

    const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
    EXPECT_EQ(r.exitCode, 703 & 0xff) << qPrintable(r.log.right(3000));
    EXPECT_EQ(QStringList(), changedBetween(before, snapshotOf(v.path("."))));
    EXPECT_TRUE(r.logHas("[Variables] Text too long: expanding the variable 'x' would make it longer than 16777216"))
        << qPrintable(r.log.right(3000));
    EXPECT_TRUE(r.logHas(QString("[") + c.tag +
                         "] Nothing was done: a text of the task would be longer than 16777216 characters. "
                         "Error: 703. Task ID: 1"))
        << qPrintable(r.log.right(3000));
    EXPECT_FALSE(r.logHas("[Echo] after"));
  }
}

}  // namespace
