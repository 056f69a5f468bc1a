// A task whose text grows past the text limit, run by the real program: it is refused
// before it touches anything, and ends as its failonerror says unless the refused text
// is one that says whether and how it runs.

#include "varkel_run.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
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

// x holds 10 000 000 characters, so "${x}${x}" is past the limit.
const char kProperties[] =
    "a=0123456789\n"
    "b=${a}${a}${a}${a}${a}${a}${a}${a}${a}${a}\n"
    "c=${b}${b}${b}${b}${b}${b}${b}${b}${b}${b}\n"
    "d=${c}${c}${c}${c}${c}${c}${c}${c}${c}${c}\n"
    "e=${d}${d}${d}${d}${d}${d}${d}${d}${d}${d}\n"
    "f=${e}${e}${e}${e}${e}${e}${e}${e}${e}${e}\n"
    "x=${f}${f}${f}${f}${f}${f}${f}${f}${f}${f}\n";

// A run directory with the properties and the files the tasks below would change.
void prepare(VarkelRun& v) {
  v.write("varkel.properties", kProperties);
  v.write("environment", "A=1\n");
  v.write("data/victim.txt", "old text\n");
  v.write("data/victim${x}${x}", "named as written\n");
  v.write("data/version.h", "#define INTVER 1,0\n");
  v.writeFilesProject("proj", v.path("data"));
}

const char kTooLong[] = "[Variables] Text too long: expanding the variable 'x' would make it longer than 16777216";

// A task whose own text is refused does nothing, and ends as a task ends: the code 703
// into its result variable, and returned only when failonerror holds. ATTRS stands for
// the result variable and failonerror of the task that refuses.
TEST(TooLongTextsEndToEnd, TaskWhoseTextFailsToExpandChangesNothingAndEndsByItsFailOnError) {
  const struct {
    const char* name;
    const char* task;
    const char* tag;
  } cases[] = {
      {"writefile that truncates",
       "<writefile ATTRS file='DIR/data/victim.txt' truncate='yes'><text>${x}${x}</text></writefile>", "WriteFile"},
      {"writefile that appends", "<writefile ATTRS file='DIR/data/victim.txt'><text>${x}${x}</text></writefile>",
       "WriteFile"},
      {"delete of a file", "<delete ATTRS file='DIR/data/victim${x}${x}'/>", "Delete"},
      {"delete of a file, then of a file set",
       "<delete ATTRS file='DIR/data/victim.txt'><fileset dir='DIR/data/${x}${x}'/></delete>", "Delete"},
      {"rename", "<rename ATTRS src='DIR/data/victim.txt' newname='victim${x}${x}'/>", "Rename"},
      {"copy to a file", "<copy ATTRS file='DIR/data/victim.txt' tofile='DIR/data/copy${x}${x}'/>", "CopyFiles"},
      {"copy of a file, then of a file set",
       "<copy ATTRS file='DIR/data/victim.txt' todir='DIR/out'><fileset dir='DIR/data/${x}${x}'/></copy>",
       "CopyFiles"},
      {"mkdir", "<mkdir ATTRS dir='DIR/data/made${x}${x}'/>", "Mkdir"},
      {"mkdir in a loop",
       "<foreach item='i' in='a,b'><mkdir ATTRS dir='DIR/data/made#{i}${x}${x}'/>"
       "<echo message='in #{i}'/></foreach>",
       "Mkdir"},
      {"versionfilewrite", "<versionfilewrite ATTRS file='DIR/data/version.h' value='${x}${x}'/>",
       "VersionFileWrite"},
      {"setsysvar into the system-wide file", "<setsysvar ATTRS name='B' value='${x}${x}' system='true'/>",
       "SetSysVar"},
      {"system whose exit code variable cannot be named",
       "<system ATTRS cmd='touch DIR/data/touched' exitcodevar='${x}${x}'/>", "System"},
      {"copy of a project's files",
       "<libs ATTRS name='proj' output='DIR/out' filesetids='all' configuration='${x}${x}'/>", "CopyProjectFiles"},
      {"copy of a project whose name is refused", "<libs ATTRS name='pro${x}${x}' output='DIR/out'/>", "Mgr"},
      {"build of a project whose name is refused", "<build ATTRS name='pro${x}${x}' output='DIR/out'/>", "Mgr"},
      {"echo", "<echo ATTRS message='${x}${x}'/>", "Echo"},
      {"exit", "<exit ATTRS error='yes' message='${x}${x}'/>", "Exit"},
      {"messagebox", "<messagebox ATTRS message='${x}${x}'/>", "Messagebox"},
      {"question", "<question ATTRS message='${x}${x}'/>", "Question"},
      {"sound", "<sound ATTRS type='${x}${x}'/>", "Sound"},
  };
  for (const bool failOnError : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (failOnError ? "" : ", failonerror off"));
      VarkelRun v;
      ASSERT_READY(v);
      prepare(v);
      const QString attributes = failOnError ? "resultvar='r'" : "resultvar='r' failonerror='false'";
      v.writeJob("job.xml", v.inDir(QString("<tasks>\n") + c.task + "\n<echo message='after ${r}'/>\n</tasks>")
                                .replace("ATTRS", attributes));
      const QMap<QString, QByteArray> before = snapshotOf(v.path("."));

      const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
      EXPECT_EQ(failOnError ? 703 & 0xff : 0, r.exitCode) << qPrintable(r.log.right(3000));
      EXPECT_EQ(QStringList(), changedBetween(before, snapshotOf(v.path("."))));
      EXPECT_TRUE(r.logHas(kTooLong)) << qPrintable(r.log.right(3000));
      EXPECT_TRUE(r.logHas(QString("[") + c.tag +
                           "] Nothing was done: a text of the task would be longer than 16777216 characters. "
                           "Error: 703. Task "))
          << qPrintable(r.log.right(3000));
      EXPECT_EQ(!failOnError, r.logHas("[Echo] after 703\r\n")) << qPrintable(r.log.right(3000));
      if (QString(c.name) == "mkdir in a loop") {
        EXPECT_EQ(failOnError ? 0 : 2, r.log.count(QRegularExpression("\\[Echo\\] in [ab]\r\n")));
      }
    }
  }
}

// The texts that say whether a task runs, how it ends and where its code goes fail it
// whatever it says, and it does nothing; a text that only the details block of the log
// shows (a comment) refuses nothing, whatever the log shows.
TEST(TooLongTextsEndToEnd, TheCommonTextsOfATask) {
  const struct {
    const char* name;
    const char* attributes;
    const char* details;  // log.filter.task.details
    bool fails;
  } cases[] = {
      {"condition", "condition='${x}${x}' failonerror='false' resultvar='r'", "1", true},
      {"failonerror", "failonerror='${x}${x}' resultvar='r'", "1", true},
      {"result variable", "failonerror='false' resultvar='r${x}${x}'", "1", true},
      {"result variable, details off", "failonerror='false' resultvar='r${x}${x}'", "0", true},
      {"comment", "comment='${x}${x}' resultvar='r'", "1", false},
      {"comment, details off", "comment='${x}${x}' resultvar='r'", "0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    prepare(v);
    v.write("varkel.properties", QString(kProperties) + "log.filter.task.details=" + c.details + "\n");
    v.writeJob("job.xml", v.inDir(QString("<tasks>\n<mkdir dir='DIR/data/made' ") + c.attributes +
                                  "/>\n<echo message='after ${r}'/>\n</tasks>"));

    const RunResult r = v.run({"-job", "job.xml"});
    EXPECT_EQ(c.fails ? 703 & 0xff : 0, r.exitCode) << qPrintable(r.log.right(3000));
    EXPECT_EQ(!c.fails, QFileInfo(v.path("data/made")).isDir());
    EXPECT_EQ(c.fails,
              r.logHas("[Mgr] A text of the task would be longer than 16777216 characters. Error: 703. "
                       "Task name: 'Mkdir'. Task ID: 1"))
        << qPrintable(r.log.right(3000));
    EXPECT_EQ(!c.fails, r.logHas("[Echo] after 0\r\n")) << qPrintable(r.log.right(3000));
  }
}

}  // namespace
