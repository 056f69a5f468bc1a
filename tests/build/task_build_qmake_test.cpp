/*
 * Tests TaskBuild running a qmake build. Fake qmake and make scripts log each run's directory,
 * arguments and two environment variables, then run a body each test chooses. Each test checks
 * what the tools were given, the task's return code, the variables it sets, and the "built" and
 * "resultoutputs" lists it records in the project's properties. The log is checked too. task()
 * configures the task's properties the way the element parser and driver would, and run() calls
 * preStart, then start only when preStart returns 0. The cases cover argument and environment
 * passing, banners around tool output, failures and checks before the tools run, reuse of finished
 * builds, file-set copies, the text limit, relative paths, default build directories and the task
 * tree.
 */
#include "build/task_build.h"
#include "build/task_build_qmake.h"

#include "core/text_limit.h"
#include "project/fake_projects.h"
#include "tasks/task_test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using task_test_env::readFile;
using task_test_env::writeFile;

// The project "app" (src/app.pro, build rules src/varkel.xml) with a fake qmake named by
// "linux.qmake.path" and a fake make first on PATH. Each tool appends what it was given
// to <tool>.log: "run", its directory, its arguments and two variables of its
// environment; then it does what the test asks.
class TaskBuildQmakeTest : public task_test_env::TaskTest {
 protected:
  // path("bin") goes first on PATH so that bin/make, the fake make, is found before any other
  // make.
  TaskBuildQmakeTest()
      : pathEnv_("PATH", QFile::encodeName(path("bin") + ":" + qEnvironmentVariable("PATH")).constData()) {
    project_ = projects_.add<ProjectBuild>("app");
    project_->setBuildType(BuildToolQmake);
    project_->setDefFile(path("src/varkel.xml"));
    project_->setSolutionDir(path("src"));
    project_->setProjectFile("app.pro");
    writeFile(path("src/app.pro"), "");
    // Each default body prints one line, so a successful run has output to log.
    qmake("echo qmake output");
    make("echo make output");
    // The qmake to run is taken from this variable, with a platform suffix when a platform is set,
    // as the tests with x64 and arm show.
    EXPECT_EQ(0, vars_.set("linux.qmake.path", path("tools/qmake")));
  }

  void tool(const QString& file, const QString& log, const QByteArray& body) {
    // Each run appends "run", "dir=<pwd>", one "arg=" line per argument, "FOO=" and "HOME=" before
    // the body runs. For example, qmake given CONFIG+=debug and the project file logs six lines.
    script(file, "{ echo run; echo \"dir=$(pwd)\"; for a in \"$@\"; do echo \"arg=$a\"; done; "
                 "echo \"FOO=$FOO\"; echo \"HOME=$HOME\"; } >> '" +
                     QFile::encodeName(path(log)) + "'\n" + body);
  }
  void qmake(const QByteArray& body) { tool("tools/qmake", "qmake.log", body); }
  void make(const QByteArray& body) { tool("bin/make", "make.log", body); }
  QStringList logOf(const QString& name) {
    const QByteArray text = readFile(path(name));
    // readFile reports an absent file as "<missing>", which becomes an empty log. SkipEmptyParts
    // drops the empty piece after the final newline.
    return text == "<missing>" ? QStringList() : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
  }
  // Logs are appended across runs, so each "run" line counts one start of the tool.
  int runs(const QString& name) { return logOf(name).count("run"); }

  // A build task as the element parser and the driver leave it.
  std::unique_ptr<TaskBuild> task(const QString& output, const QString& buildDir) {
    // ID 7 is what every expected message checks for as "Task ID: 7".
    auto t = std::make_unique<TaskBuild>(7, nullptr);
    t->setProjectsProvider(&projects_);
    IPropertiesSetter* p = t->getPropertiesSetter();
    // Every optional property is set to empty, so the task sees them as present but blank.
    for (const char* key : {"configuration", "target", "platform", "platformToolset", "skipBuild", "extraparam"})
      EXPECT_EQ(0, p->setString(key, ""));
    EXPECT_EQ(0, p->setString("projectName", "app"));
    EXPECT_EQ(0, p->setString("currentProjectName", "app"));
    EXPECT_EQ(0, p->setString("projectFile", "app.pro"));
    EXPECT_EQ(0, p->setString("rootdir", path("src")));
    EXPECT_EQ(0, p->setString("output", output));
    EXPECT_EQ(0, p->setString("outputbuilddir", buildDir));
    EXPECT_EQ(0, p->setString("resultvar", "built"));
    t->setResultVar("built");
    return t;
  }
  int run(TaskBuild& t) {
    // A non-zero preStart code is returned as it is, so the checks made before start are seen by
    // their code alone.
    const int code = t.preStart(&expander_, &vars_, &vars_, nullptr, nullptr);
    return code != 0 ? code : start(t);
  }
  // Reads a string list from the project's properties; "built" and "resultoutputs" are the lists
  // the task records.
  std::vector<QString> state(const char* list) {
    std::vector<QString> keys;
    (void)project_->getProperties()->getStringList(list, keys);  // missing-is-empty
    return keys;
  }

  testing_support::ScopedEnv pathEnv_;
  project_testing::FakeProjects projects_;
  ProjectBuild* project_;
};

// "conf" is set after the environment and configuration are given, so "release" in the log shows
// ${conf} is expanded when the task runs, not when the property is set.
TEST_F(TaskBuildQmakeTest, RunsQmakeThenMakeInTheBuildDirectoryWithTheProgramsEnvironment) {
  auto t = task(path("out"), path("build"));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("extraparam", " CONFIG+=debug "));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("configuration", "${conf}"));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("platform", "x64"));
  EXPECT_EQ(0, vars_.set("linux.qmake.path.x64", path("tools/qmake")));
  t->setEnvironment({{"FOO", "${conf}-bar"}});
  EXPECT_EQ(0, vars_.set("conf", "release"));

  // Platform x64 makes the task look up linux.qmake.path.x64, which is why it was set above.
  ASSERT_EQ(0, run(*t));
  EXPECT_EQ(QStringList({"run", "dir=" + path("build"), "arg=CONFIG+=debug", "arg=" + path("src/app.pro"),
                         "FOO=release-bar", "HOME=" + qEnvironmentVariable("HOME")}),
            logOf("qmake.log"))
      << "extraparam is one argument; the project file is absolute; the task's entries are added to the "
         "program's own environment";
  EXPECT_EQ(QStringList({"run", "dir=" + path("build"), "FOO=release-bar", "HOME=" + qEnvironmentVariable("HOME")}),
            logOf("make.log"));
  // The result variable holds the task's return code as text, here "0"; the failure cases below
  // store their non-zero code in it too.
  EXPECT_EQ("0", var("built"));
  EXPECT_EQ("release", var("internal.current.build.configuration"));
  EXPECT_EQ("", var("internal.current.build.target"));
  EXPECT_EQ("x64", var("internal.current.build.platform"));
  // A build is recorded by a key of configuration, platform, toolset and tool; the output entry is
  // that key with the output path appended.
  EXPECT_EQ(std::vector<QString>{"{configuration:release;platform:x64;toolset:;qmake}"}, state("built"));
  EXPECT_EQ(std::vector<QString>{"{configuration:release;platform:x64;toolset:;qmake}" + path("out")},
            state("resultoutputs"));
  // The logged command line ends in a space after the last argument.
  EXPECT_TRUE(capture_.log().contains("Task ID: 7. Try to run: \"" + path("tools/qmake") + "\" CONFIG+=debug " +
                                      path("src/app.pro") + " "));
  EXPECT_TRUE(capture_.log().contains("Task ID: 7. Environment variables: FOO=release-bar"));
  EXPECT_TRUE(capture_.log().containsPart("Try to build the project\r\n    Parent task IDs: ''.\r\n"));
}

// make writes the two UTF-8 bytes of "ä" in two writes a second apart. The expected log has the
// banner pairs between pieces removed, so however the output was cut into pieces, their joined
// text must be whole and bracketed by one START and one END.
TEST_F(TaskBuildQmakeTest, ToolOutputGoesToTheLogBetweenBannersAndSilenceGetsNone) {
  qmake("");
  make("printf 'make \\303'; sleep 1; printf '\\244 done\\n'");
  ASSERT_EQ(0, run(*task(path("out"), path("build"))));
  const QString dashes(20, '-');
  EXPECT_EQ("\r\n" + dashes + " START. Task ID: 7. Run make " + dashes + "\r\nmake \u00e4 done\n\r\n" + dashes +
                " END. Task ID: 7. Run make " + dashes + "\r\n",
            capture_.log().raw.join("").remove("\r\n" + dashes + " END. Task ID: 7. Run make " + dashes +
                                               "\r\n\r\n" + dashes + " START. Task ID: 7. Run make " + dashes +
                                               "\r\n"))
      << "the character split between two writes stays whole, and qmake's silence has no banner";
}

// The pause falls between two large bursts, so the output is logged as several pieces; each must
// be bracketed and none repeated or lost.
TEST_F(TaskBuildQmakeTest, EveryPieceOfALongOutputIsLoggedOnceBetweenBanners) {
  qmake("");
  // A pause longer than one step of the pump in the middle.
  make("seq 1 100000; sleep 0.7; seq 100001 150000");
  ASSERT_EQ(0, run(*task(path("out"), path("build"))));
  QString expected;
  for (int i = 1; i <= 150000; ++i) expected += QString::number(i) + '\n';
  const QString dashes(20, '-');
  const QString start = "\r\n" + dashes + " START. Task ID: 7. Run make " + dashes + "\r\n";
  const QString end = "\r\n" + dashes + " END. Task ID: 7. Run make " + dashes + "\r\n";
  const QString raw = capture_.log().raw.join("");
  QString text;
  // Walks the raw log. Each piece must start with a START banner exactly at the current offset,
  // hold no nested START, and close with an END. The pieces' text is joined for the comparison.
  for (int at = 0; at < raw.size();) {
    ASSERT_EQ(at, raw.indexOf(start, at)) << "output outside the banners at " << at;
    at += start.size();
    const int close = raw.indexOf(end, at);
    ASSERT_GE(close, 0) << "a START without its END";
    const QString piece = raw.mid(at, close - at);
    ASSERT_FALSE(piece.contains(start)) << "a START inside another";
    text += piece;
    at = close + end.size();
  }
  // Comparing with == keeps a failure from printing about a megabyte of text; only the two sizes
  // are shown.
  EXPECT_TRUE(text == expected) << "the output, once and in order: " << text.size() << " characters of "
                                << expected.size();
}

TEST_F(TaskBuildQmakeTest, AFailingOrMissingToolFailsTheBuildAndRecordsNothing) {
  const QString failed = "Failed to build. Exit code: %1. Project name: 'app'. Output: '" + path("out") +
                         "'. Task ID: 7";
  // The expected code differs by which tool failed, and the same code must appear in the result
  // variable. A crash is reported with exit code -1, and make never starts after qmake fails.
  const struct {
    const char* name;
    QByteArray qmake;
    QByteArray make;
    int code;
    QString error;
    int makeRuns;
  } cases[] = {
      {"qmake exits 2", "exit 2", "", 373, failed.arg(2), 0},
      {"make exits 2", "", "exit 2", 374, failed.arg(2), 1},
      {"qmake crashes", "kill -SEGV $$", "", 373, failed.arg(-1), 0},
      {"make crashes", "", "kill -SEGV $$", 374, failed.arg(-1), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log and make.log are reset for each case so runs() counts only this case; only make.log
    // is counted.
    capture_.clear();
    QFile::remove(path("make.log"));
    qmake(c.qmake);
    make(c.make);
    EXPECT_EQ(c.code, run(*task(path("out"), path("build"))));
    EXPECT_EQ(QString::number(c.code), var("built"));
    EXPECT_TRUE(capture_.log().contains(c.error));
    EXPECT_EQ(c.makeRuns, runs("make.log"));
    EXPECT_TRUE(state("built").empty()) << "a failed build is tried again later";
    EXPECT_TRUE(state("resultoutputs").empty());
  }

  // qmake is replaced by a script whose interpreter line names a file that does not exist, so the
  // tool cannot start. This still fails with the qmake code and exit code -1, and the log gives
  // the reason.
  capture_.clear();
  script("tools/qmake", "");
  QFile::rename(path("tools/qmake"), path("tools/qmake.sh"));
  writeFile(path("tools/qmake"), "#!" + QFile::encodeName(path("no-shell")) + "\n", true);
  EXPECT_EQ(373, run(*task(path("out"), path("build"))));
  EXPECT_TRUE(capture_.log().contains(failed.arg(-1)));
  EXPECT_TRUE(capture_.log().containsPart("Failed to run '" + path("tools/qmake") + "': "))
      << "the reason of a tool that cannot start";
}

TEST_F(TaskBuildQmakeTest, QmakePathMustNameAnExecutableFile) {
  writeFile(path("tools/data"), "");
  QDir(path("tools")).mkpath("dir");
  // A directory, a non-executable file and a path to nothing are each refused with the same code,
  // and qmake never runs.
  const struct {
    const char* tool;
    QString shown;  // the path the failure names
  } cases[] = {
      {"dir", path("tools/dir")},
      {"data", path("tools/data")},
      {"gone", ""},  // a path to nothing is dropped before the check
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    capture_.clear();
    EXPECT_EQ(0, vars_.set("linux.qmake.path", path("tools/") + c.tool));
    EXPECT_EQ(370, run(*task(path("out"), path("build"))));
    EXPECT_TRUE(capture_.log().contains("Qmake file not found! Qmake path: '" + c.shown +
                                        "'. Project name: 'app'. Task ID: 7"));
    EXPECT_EQ(0, runs("qmake.log"));
  }
  // A platform and toolset select a qmake of their own; there is no fallback to a shorter
  // key (nor, here, a qmake on PATH).
  testing_support::ScopedEnv noQmakeOnPath("PATH", QFile::encodeName(path("bin")).constData());
  EXPECT_EQ(0, vars_.set("linux.qmake.path", path("tools/qmake")));
  auto t = task(path("out"), path("build"));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("platform", "arm"));
  EXPECT_EQ(370, run(*t));
  EXPECT_EQ(0, vars_.set("linux.qmake.path.arm", path("tools/qmake")));
  EXPECT_EQ(0, run(*t));
}

// Each case stops before qmake runs. The project's own project file is cleared so only the task's
// projectFile property decides.
TEST_F(TaskBuildQmakeTest, ChecksBeforeTheToolsRun) {
  writeFile(path("file"), "");
  const struct {
    const char* name;
    QString output;
    QString buildDir;
    const char* projectFile;
    const char* rootDir;
    int code;
    QString error;
  } cases[] = {
      {"no output", "", path("build"), "app.pro", "src", 304, "Output folder not defined! Task ID: 7"},
      // Only a project file and a root directory that are both empty leave nothing to build.
      {"no project file, no root directory", path("out"), path("build"), "", "", 305,
       "Project file not defined. Project name: 'app'. Task ID: 7"},
      {"no build directory", path("out"), "", "app.pro", "src", 372,
       "Output build directory is not found! Path: ''. Project name: 'app'. Task ID: 7"},
      {"build directory below a file", path("out"), path("file/build"), "app.pro", "src", 372,
       "Output build directory is not found! Path: '" + path("file/build") + "'. Project name: 'app'. Task ID: 7"},
  };
  project_->setProjectFile("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    capture_.clear();
    // An empty C string for rootDir clears both the root directory and the project's definition
    // file.
    const QString rootDir = *c.rootDir ? path(c.rootDir) : QString();
    project_->setDefFile(*c.rootDir ? rootDir + "/varkel.xml" : QString());
    auto t = task(c.output, c.buildDir);
    EXPECT_EQ(0, t->getPropertiesSetter()->setString("projectFile", c.projectFile));
    EXPECT_EQ(0, t->getPropertiesSetter()->setString("rootdir", rootDir));
    EXPECT_EQ(c.code, run(*t));
    EXPECT_TRUE(capture_.log().contains(c.error));
    EXPECT_EQ(0, runs("qmake.log"));
    // A missing output folder also logs the failure to retrieve it.
    if (c.code == 304) {
      EXPECT_TRUE(capture_.log().contains("Failed to retrieve output folder! Task ID: 7. Error: 304"));
    }
  }
}

// A second run to the same output is "already processed": no new qmake run and no second output
// entry. A new output is "already built": it is only copied, and gets a second entry. A skipped
// build with a new configuration runs nothing but still adds a "built" entry.
TEST_F(TaskBuildQmakeTest, ABuildIsMadeOnceAndCopiedOncePerOutputDirectory) {
  ASSERT_EQ(0, run(*task(path("out"), path("build"))));
  ASSERT_EQ(1, runs("qmake.log"));

  capture_.clear();
  ASSERT_EQ(0, run(*task(path("out"), path("build"))));
  EXPECT_TRUE(capture_.log().containsPart("This project has been already processed\r\n"));
  EXPECT_EQ(1, runs("qmake.log"));
  EXPECT_EQ(1u, state("resultoutputs").size());

  capture_.clear();
  ASSERT_EQ(0, run(*task(path("second"), path("build"))));
  EXPECT_TRUE(capture_.log().containsPart("This project has been already built\r\n"));
  EXPECT_EQ(1, runs("qmake.log")) << "not built again";
  EXPECT_EQ(2u, state("resultoutputs").size()) << "but copied to the new output";

  capture_.clear();
  auto skipped = task(path("third"), path("build"));
  EXPECT_EQ(0, skipped->getPropertiesSetter()->setString("skipBuild", "yes"));
  EXPECT_EQ(0, skipped->getPropertiesSetter()->setString("configuration", "debug"));
  ASSERT_EQ(0, run(*skipped));
  EXPECT_TRUE(capture_.log().containsPart("Building of the project will be skipped\r\n"));
  EXPECT_EQ(1, runs("qmake.log"));
  EXPECT_EQ(2u, state("built").size()) << "a skipped build is recorded too";
}

// The "bin" set comes from the build directory into the output's "bin" subdirectory, named by
// app.bin.fileset.prefer.out.subdir. The "docs" set comes from the root directory's "docs" and
// lands directly in the output.
TEST_F(TaskBuildQmakeTest, FileSetsOfTheBuildDirectoryAreCopiedFromThisStartsBuild) {
  FileSetInfo bin;
  bin.id = "bin";
  bin.dir = ".";
  bin.includes.push_back({"app", QString(), QString()});
  FileSetInfo docs;
  docs.dir = "docs";
  docs.includes.push_back({"readme", QString(), QString()});
  project_->setOutputs({bin, docs});
  writeFile(path("src/docs/readme"), "read me");
  // make writes its working directory into "app", so each copy shows which build it came from.
  make("pwd > app");
  EXPECT_EQ(0, vars_.set("app.bin.fileset.prefer.out.subdir", "bin"));

  // One task started twice, as in a loop, each time with another configuration and build
  // directory: each start copies from its own build.
  auto t = task(path("out1"), path("build1"));
  ASSERT_EQ(0, run(*t));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("configuration", "debug"));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("output", path("out2")));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("outputbuilddir", path("build2")));
  // The second start, with configuration debug, is a new build, so it runs the tools in build2
  // rather than reusing the first build.
  ASSERT_EQ(0, run(*t));
  EXPECT_EQ(path("build1") + "\n", readFile(path("out1/bin/app")));
  EXPECT_EQ(path("build2") + "\n", readFile(path("out2/bin/app")));
  EXPECT_EQ("read me", readFile(path("out2/readme"))) << "other sets from the root directory";
  EXPECT_TRUE(capture_.log().containsPart("File set subdirectory info. \r\n    Project name: 'app'.\r\n"
                                          "    Output directory: '" + path("out2") + "'.\r\n"
                                          "    File set directory: '" + path("build2") + "'.\r\n"
                                          "    File set ID: 'bin'.\r\n    File set subdirectory: 'bin'.\r\n"));

  // A missing file fails the copy, and nothing is recorded.
  capture_.clear();
  // A new configuration and build3 force a fresh build; make now produces no "app", so the copy
  // fails and "built" stays at 2.
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("configuration", "other"));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("outputbuilddir", path("build3")));
  make("");
  EXPECT_EQ(338, run(*t));
  EXPECT_TRUE(capture_.log().contains("Failed to copy project files. Project name: 'app'. Output: '" + path("out2") +
                                      "'. Task ID: 7"));
  EXPECT_EQ(2u, state("built").size());
}

// A text refused for its length is found before the tools run: nothing is built, made
// or copied, and the current build's variables keep their values.
TEST_F(TaskBuildQmakeTest, ATextBeyondTheTextLimitStopsTheBuildBeforeItBegins) {
  FileSetInfo bin;
  bin.id = "bin";
  bin.dir = ".";
  bin.includes.push_back({"app", QString(), QString()});
  const struct {
    const char* name;
    TaskEnvironment environment;
    const char* include;        // of the project's file set
    const char* configuration;  // each case a build of its own
  } cases[] = {
      {"an entry of the tools' environment", {{"FOO", "${big}${big}"}}, "app", "release"},
      {"a file set of the copy after the build", {}, "${big}${big}", "debug"},
  };
  // "${big}${big}" expands to kMaxTextLength + 2 characters, two past the limit the log shows as
  // 16777216.
  EXPECT_EQ(0, vars_.set("big", QString(kMaxTextLength / 2 + 1, 'x')));
  make("touch app");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bin.includes[0].name = c.include;
    project_->setOutputs({bin});
    // These values are set beforehand so the test can show the refused task leaves the current
    // build's variables alone.
    EXPECT_EQ(0, vars_.set("internal.current.build.configuration", "before"));
    (void)vars_.remove("internal.current.build.target");  // gone, whether it was there or not
    const size_t built = state("built").size();
    auto t = task(path("out"), path("build"));
    EXPECT_EQ(0, t->getPropertiesSetter()->setString("configuration", c.configuration));
    t->setEnvironment(c.environment);

    EXPECT_EQ(703, run(*t));
    EXPECT_EQ(0, runs("qmake.log"));
    EXPECT_FALSE(QFileInfo::exists(path("build")));
    EXPECT_FALSE(QFileInfo::exists(path("out")));
    QFile::remove(path("qmake.log"));  // each case on its own, also where one fails
    QDir(path("build")).removeRecursively();
    QDir(path("out")).removeRecursively();
    EXPECT_EQ("before", var("internal.current.build.configuration"));
    EXPECT_EQ("<unset>", var("internal.current.build.target"));
    EXPECT_EQ(built, state("built").size());
    EXPECT_TRUE(capture_.log().contains(
        "Nothing was done: a text of the task would be longer than 16777216 characters. Error: 703. Task ID: 7"));
  }
}

// The current directory is restored before any assert, so a failure cannot leave the process in
// the test directory.
TEST_F(TaskBuildQmakeTest, RelativePathsAreTakenFromTheCurrentDirectoryOnceAtTheStart) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(path("")));
  QDir().mkpath("here");
  writeFile(path("here/local.pro"), "");
  auto t = task("out", "build/app");
  const int code = run(*t);
  // Configuration "local" makes this a build of its own instead of a reuse of the first one.
  auto local = task("out2", "build/local");
  EXPECT_EQ(0, local->getPropertiesSetter()->setString("projectFile", "here/local.pro"));
  EXPECT_EQ(0, local->getPropertiesSetter()->setString("configuration", "local"));
  const int localCode = run(*local);
  ASSERT_TRUE(QDir::setCurrent(before));

  ASSERT_EQ(0, code);
  ASSERT_EQ(0, localCode);
  const QStringList qmakeRuns = logOf("qmake.log");
  // The first run logs five lines: run, dir, one arg, FOO, HOME. Index 7 is therefore the second
  // run's argument, after its "run" at 5 and "dir" at 6.
  EXPECT_EQ("dir=" + path("build/app"), qmakeRuns.value(1));
  // app.pro exists only under src, so it is resolved against the solution directory, while
  // here/local.pro is resolved from the current directory.
  EXPECT_EQ("arg=" + path("src/app.pro"), qmakeRuns.value(2)) << "against the solution directory";
  EXPECT_EQ("arg=" + path("here/local.pro"), qmakeRuns.value(7)) << "a file found from here";
  EXPECT_EQ("{configuration:;platform:;toolset:;qmake}" + path("out"), state("resultoutputs").at(0));
}

TEST_F(TaskBuildQmakeTest, WithoutABuildDirectoryAttributeTheBuildGoesBesideTheProjectFile) {
  auto t = task(path("out"), QString());
  EXPECT_EQ(0, t->getPropertiesSetter()->remove("outputbuilddir"));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("configuration", "release"));
  ASSERT_EQ(0, run(*t));
  // With no build directory property, the build goes into build-<project>-<configuration> beside
  // the project file, here src/build-app-release.
  EXPECT_EQ("dir=" + path("src/build-app-release"), logOf("qmake.log").value(1));
}

// qmake given a directory builds the project file that the directory holds.
TEST_F(TaskBuildQmakeTest, WithoutAProjectFileQmakeGetsTheRootDirectory) {
  project_->setProjectFile("");
  auto t = task(path("out"), QString());
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("projectFile", ""));
  EXPECT_EQ(0, t->getPropertiesSetter()->remove("outputbuilddir"));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("configuration", "release"));
  ASSERT_EQ(0, run(*t));
  // The root directory is passed with a trailing separator, and the default build directory is
  // made inside it.
  EXPECT_EQ(QStringList({"dir=" + path("src/build-app-release"), "arg=" + path("src") + "/"}),
            logOf("qmake.log").mid(1, 2))
      << "the root directory with its separator; the build goes into it";
  EXPECT_TRUE(capture_.log().containsPart("    Project file: '" + path("src") + "/'.\r\n"));
}

TEST_F(TaskBuildQmakeTest, TheBuilderStandsInItsBuildTasksPlaceInTheTree) {
  // top (project "top") -> app's build task -> the task of app's dependence "lib".
  projects_.add<ProjectBuild>("top");
  // The dependence "lib" is what makes app's child task a dependence task that can receive the
  // output subdirectory.
  EXPECT_EQ(0, project_->addChildProject({"lib", ""}));
  auto top = std::make_unique<TaskBuild>(3, nullptr);
  top->setProjectsProvider(&projects_);
  EXPECT_EQ(0, top->getPropertiesSetter()->setString("projectName", "top"));
  TaskBuild* t = task(path("out"), path("build")).release();
  ASSERT_EQ(0, top->addChild(t));
  auto* lib = new TaskBuild(9, nullptr);
  EXPECT_EQ(0, lib->getPropertiesSetter()->setString("projectName", "lib"));
  ASSERT_EQ(0, t->addChild(lib));
  // A recursive preferred subdirectory puts app's output under out/sub and is passed down to lib's
  // task as its preferOutSubDir property.
  EXPECT_EQ(0, vars_.set("app.prefer.out.subdir", "sub"));
  EXPECT_EQ(0, vars_.set("app.prefer.out.subdir.recursively", "true"));

  ASSERT_EQ(0, run(*t));
  EXPECT_TRUE(capture_.log().containsPart("Parent task IDs: '3'.\r\n    Parent projects: 'top'.\r\n"));
  EXPECT_EQ("sub", propertyText(lib->getProperties(), "preferOutSubDir")) << "the subdirectory reaches the dependence's task";
  EXPECT_TRUE(capture_.log().contains(
      "Output subdirectory was set for all child tasks. Project name: 'app'. Subdirectory: 'sub'. Task ID: 7"));
  EXPECT_EQ(std::vector<QString>{"{configuration:;platform:;toolset:;qmake}" + path("out/sub")},
            state("resultoutputs"));
}

}  // namespace
