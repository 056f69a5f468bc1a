// The 'build rules' scan, the project table and printprojects run by the real program
// on trees of 'build rules' files in a temporary directory.

#include "varkel_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

namespace {

// A rules file: the scan targets, then the given solutions.
QString rules(const QStringList& targets, const QString& solutions = QString()) {
  // Targets and solutions are pasted in as given, with no escaping, so callers pass paths and XML
  // that are already well formed. For example, rules({"lib"}) gives
  // "<project><scan><targets><target
  // path=\"lib\"/></targets></scan><solutions></solutions></project>\n", and an empty list still
  // leaves an empty targets pair.
  QString xml = "<project><scan><targets>";
  for (const QString& target : targets) xml += "<target path=\"" + target + "\"/>";
  return xml + "</targets></scan><solutions>" + solutions + "</solutions></project>\n";
}

// Runs the shipped example tree with its own job file, then checks the warning for the disabled
// solution, the job's echoes, and the full project listing, both as a file and as a log line.
TEST(BuildRulesEndToEnd, ExampleTreeIsScannedPrintedAndAsked) {
  VarkelRun v;
  ASSERT_READY(v);
  const QString examples = QFileInfo(QStringLiteral(VARKEL_TEST_DATA_DIR "/../../examples/projects")).absoluteFilePath();
  const RunResult r = v.run({"-pmanifest", examples + "/varkel.xml", "-job", examples + "/job.xml"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.log);
  // The two bracketed numbers before the message change from run to run, so they are matched as
  // \d+. The message itself is escaped to compare literally, down to the CRLF that ends each log
  // line.
  const QRegularExpression warning("\\[WARNG\\] \\[\\d+\\] \\[\\d+\\] " +
                                   QRegularExpression::escape("[ProjectXmlParser] Disabled solution. Solution name: "
                                                              "'old-tools'. File: '" + examples + "/varkel.xml'\r\n"));
  EXPECT_TRUE(r.log.contains(warning)) << "the disabled solution is warned about: " << qPrintable(r.log);
  EXPECT_FALSE(r.logHas("legacy/varkel.xml")) << "a disabled target is not walked";
  EXPECT_TRUE(r.logHas("[Echo] All projects: app,core\r\n"));
  EXPECT_TRUE(r.logHas("[Echo] app needs: core\r\n"));
  EXPECT_TRUE(r.logHas("[Echo] app is built into: " + examples + "/app/bin\r\n"));
  EXPECT_TRUE(r.logHas("[Echo] Filter 'tools': app,core\r\n"));
  // Paths in the listing lie under the example tree. They are written as EX and replaced
  // afterwards, so the expected text does not depend on where the tree sits.
  const QString expected = QString(
      "Projects list:\n\n"
      "--------------------------------------------------------\n"
      "Project name:         app\n"
      "Project type:         build\n"
      "Build type:           qmake\n"
      "Distribution type:    product\n"
      "Project file:         app.pro\n"
      "Definition file:      EX/app/varkel.xml\n"
      "Solution directory:   EX/app/\n"
      "Filter:               tools.gui\n"
      "Comment:              The program\n"
      "Condition:            \n"
      "Is processed:         0\n"
      "ID:                   1\n"
      "Platform toolset:     \n"
      "Project attributes: \n"
      "    kind='gui'\n"
      "Version files:\n"
      "    File: 'version.h', ID: 'main'\n"
      "Child projects:\n"
      "    core\n"
      "Output files:\n"
      "    Directory: 'bin', ID: 'bin', condition: ''\n"
      "    Includes:\n"
      "        'app', subdirectory: ''\n"
      "--------------------------------------------------------\n"
      "Project name:         core\n"
      "Project type:         files\n"
      "Distribution type:    internal\n"
      "Project file:         \n"
      "Definition file:      EX/core/varkel.xml\n"
      "Solution directory:   EX/core/\n"
      "Filter:               tools\n"
      "Comment:              \n"
      "Condition:            \n"
      "Is processed:         0\n"
      "ID:                   2\n"
      "Platform toolset:     \n"
      "Parent projects:\n"
      "    app\n"
      "Output files:\n"
      "    Directory: 'include', ID: 'headers', condition: ''\n"
      "    Includes:\n"
      "        '*', subdirectory: 'include'\n"
      "\n").replace("EX", examples);
  // The same text must appear in the file the job names and, followed by CRLF, in the log after
  // the [PrintProjects] tag.
  EXPECT_EQ(v.read("projects.txt"), expected);
  EXPECT_TRUE(r.logHas("[PrintProjects] " + expected + "\r\n"));
}

TEST(BuildRulesEndToEnd, BriefListingWithDependences) {
  VarkelRun v;
  ASSERT_READY(v);
  // The dependence on 'ssl' names no solution defined anywhere, yet the brief listing below still
  // shows it under App.
  v.write("rules/varkel.xml",
          rules({}, "<solution type='files' name='zlib'/>"
                    "<solution type='build' buildtype='make' name='App'><dependencies>"
                    "<dependence name='zlib' condition=\"IsOs('linux')\"/><dependence name='ssl'/>"
                    "</dependencies></solution>"));
  v.writeJob("job.xml", "<tasks><printprojects showdependence='yes' file='brief.txt'/></tasks>");
  const RunResult r = v.run({"-pmanifest", v.path("rules/varkel.xml"), "-job", "job.xml"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.log);
  // With showdependence, each dependence is indented four spaces under its project in the order
  // given. Only the conditional one carries a Condition part, and the quotes inside the condition
  // are kept as written.
  EXPECT_EQ(v.read("brief.txt"), "Projects list:\n\nApp\n    zlib Condition: 'IsOs('linux')'\n    ssl\nzlib\n\n");
}

// The scan's start directory and the directories that targets name give their rules
// file whatever the case of its name.
TEST(BuildRulesEndToEnd, ScannedDirectoriesFindTheirRulesFileInAnyCase) {
  VarkelRun v;
  ASSERT_READY(v);
  // The three rules files are named in three different cases, and the start file's targets name
  // both subdirectories.
  v.write("rules/VARKEL.XML", rules({"lib", "tools"}, "<solution type='files' name='top'/>"));
  v.write("rules/lib/Varkel.xml", rules({}, "<solution type='files' name='lib'/>"));
  v.write("rules/tools/varkel.xml", rules({}, "<solution type='files' name='tools'/>"));
  v.writeJob("job.xml",
             "<tasks><setvar name='all' value='GetAllProjects()' asexpression='yes'/>"
             "<echo message='projects ${all}'/></tasks>");
  const RunResult r = v.run({"-pmanifest", v.path("rules/VARKEL.XML"), "-job", "job.xml"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.log);
  // The expected list is lib,tools,top, alphabetical, even though top is the one defined in the
  // start file.
  EXPECT_TRUE(r.logHas("[Echo] projects lib,tools,top\r\n")) << qPrintable(r.log);
}

TEST(BuildRulesEndToEnd, AScanThatFailsEndsTheRunBeforeTheTasks) {
  struct Case {
    const char* name;
    QString root;
    int code;
    // Kept as text so that v.inDir can put in the real directory per run before the line is
    // matched.
    const char* line;  // an error line; DIR stands for the temporary directory
  };
  // 'a' and 'A' clash, so names are compared without regard to case; the message reports the
  // second one. Each reported column is the length up to the end of the second target tag: 24 + 20
  // + 21 = 65 for "gone", and 24 + 20 + 20 = 64 for the repeated "lib".
  const Case cases[] = {
      {"name defined twice in one file",
       rules({}, "<solution type='files' name='a'/><solution type='files' name='A'/>"), 402,
       "[Mgr] [ParseBuildRules] Found project with same name. Name: A. Path: DIR/rules/varkel.xml. "
       "Path of already existing project: DIR/rules/varkel.xml\r\n"},
      {"missing target", rules({"lib", "gone"}), 21,
       "[RulesEnum] [Enumerate files] Path 'DIR/rules/gone' not found. Task: 1. This XML file: "
       "'DIR/rules/varkel.xml'. Line: 1. Column: 65\r\n"},
      {"repeated target", rules({"lib", "lib"}), 41,
       "[RulesEnum] [Enumerate files] Path 'DIR/rules/lib' already processed. Task: 1. This XML file: "
       "'DIR/rules/varkel.xml'. Line: 1. Column: 64\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("rules/varkel.xml", c.root);
    // Every case gets a valid lib subdirectory, so the missing and repeated cases fail only on
    // their own target.
    v.write("rules/lib/varkel.xml", rules({}, "<solution type='files' name='lib'/>"));
    v.writeJob("job.xml", "<tasks><echo message='not reached'/></tasks>");
    const RunResult r = v.run({"-pmanifest", v.path("rules/varkel.xml"), "-job", "job.xml"});
    // A process's exit status holds only its low eight bits, so the expected code is masked: 402 &
    // 0xff = 146, while 21 and 41 pass unchanged. The log and standard error still carry the full
    // number.
    EXPECT_EQ(r.exitCode, c.code & 0xff) << qPrintable(r.log);
    const QRegularExpression errorLine("\\[ERROR\\] \\[\\d+\\] \\[\\d+\\] " +
                                       QRegularExpression::escape(v.inDir(c.line)));
    EXPECT_TRUE(r.log.contains(errorLine)) << qPrintable(r.log);
    EXPECT_TRUE(r.logHas("[Mgr] [Start] Failed to load projects. Error: " + QString::number(c.code) + "\r\n"));
    // The echo's text never shows, which proves the tasks did not start.
    EXPECT_FALSE(r.logHas("not reached"));
    EXPECT_TRUE(r.err.contains("| Error: " + QString::number(c.code) + ".\n")) << qPrintable(r.err);
  }
}

// The example of docs/build-rules.md, run as the reference says, and with the two changes
// it names: no configuration, and a property file that leaves the manual out.
TEST(BuildRulesEndToEnd, TheReferenceExampleDeliversWhatItSays) {
  const QString example = QFileInfo(QStringLiteral(VARKEL_TEST_DATA_DIR "/../../examples/rules")).absoluteFilePath();
  // Lists each file as its path relative to dir, "=", and the first line of its trimmed content,
  // or "?" when it cannot be read. Hidden files count too, and the result is sorted so the walk's
  // order does not matter.
  const auto filesBelow = [](const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      const QString content = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : "?";
      out << QDir(dir).relativeFilePath(path) + "=" + content.section('\n', 0, 0);
    }
    out.sort();
    return out;
  };
  const QString manual[] = {"share/manual/index.txt=stamp prints the date.",
                            "share/manual/usage/run.txt=Run stamp without arguments."};
  // The debug configuration yields libstampd.so, while the run without -config yields libstamp.so.
  // The property file sets stamp.manual=no, which drops both manual files.
  const struct {
    const char* name;
    QStringList more;
    QStringList expected;
  } cases[] = {
      {"as written",
       {"-config", "debug"},
       {"bin/stamp=#!/bin/sh", "etc/lite.conf=edition=lite", "lib/libstampd.so=debug library", manual[0], manual[1]}},
      {"no configuration, no manual",
       {"-properties", "nomanual.properties"},
       {"bin/stamp=#!/bin/sh", "etc/lite.conf=edition=lite", "lib/libstamp.so=release library"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    // Written in every case, but only the second case passes it with -properties.
    v.write("nomanual.properties", "stamp.manual=no\n");
    const RunResult r =
        v.run(QStringList{"-pmanifest", example + "/varkel.xml", "-build", "stamp", "-output", "rules-example"} +
              c.more);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.log);
    EXPECT_EQ(filesBelow(v.path("rules-example")), c.expected);
    // The copy of bin/stamp must keep its executable bit.
    EXPECT_TRUE(QFileInfo(v.path("rules-example/bin/stamp")).isExecutable());
  }
}

// Only the directory of -pmanifest counts: the file it names is neither read nor needed,
// a path without a file name names its parent, and a missing directory gives way to the
// program's directory, with a warning.
TEST(BuildRulesEndToEnd, TheScanStartsInTheDirectoryOfTheManifestPath) {
  // missing.xml does not exist, yet its directory top/rules is scanned, giving 'rules'. other.xml
  // exists, but its solution 'other' never appears, since only the directory counts. "top/rules"
  // without a trailing slash names the file rules in top. "gone" does not exist, so the run falls
  // back to the directory holding the varkel.xml that defines 'home'.
  const struct {
    const char* manifest;
    const char* projects;
    bool warned;
  } cases[] = {
      {"top/rules/missing.xml", "rules", false},
      {"top/rules/other.xml", "rules", false},
      {"top/rules", "top", false},
      {"gone/varkel.xml", "home", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest);
    VarkelRun v;
    ASSERT_READY(v);
    v.write("varkel.xml", rules({}, "<solution type='files' name='home'/>"));
    v.write("top/varkel.xml", rules({}, "<solution type='files' name='top'/>"));
    v.write("top/rules/varkel.xml", rules({}, "<solution type='files' name='rules'/>"));
    v.write("top/rules/other.xml", rules({}, "<solution type='files' name='other'/>"));
    v.writeJob("job.xml",
               "<tasks><setvar name='all' value='GetAllProjects()' asexpression='yes'/>"
               "<echo message='projects ${all}'/></tasks>");
    // The manifest path is passed relative, as each case lists it.
    const RunResult r = v.run({"-pmanifest", c.manifest, "-job", "job.xml"});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.log);
    EXPECT_TRUE(r.logHas(QString("[Echo] projects ") + c.projects + "\r\n")) << qPrintable(r.log);
    // Compared exactly, so the warning must also be absent in the three cases that find their
    // directory.
    EXPECT_EQ(r.logHas("[Scan] Directory to scan 'Build rules' files not found."), c.warned);
  }
}

}  // namespace
