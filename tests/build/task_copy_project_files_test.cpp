/*
 * Tests the task that copies a project's file sets into an output directory. Each test builds a
 * task with task(), which sets its properties through the properties setter. It then runs preStart
 * and start and checks the copied files, the log, and the keys the project keeps under
 * project_state::kResultOutputs. A key joins the configuration, the fileset ids and the output
 * directory, so a later run whose key is already recorded copies nothing. Subdirectories come from
 * variables named after the project and the file set. A text that expands past the length limit
 * stops the task before any file is copied.
 */
#include "build/task_copy_project_files.h"

#include "core/text_limit.h"
#include "project/fake_projects.h"
#include "tasks/task_test_env.h"
#include "project/project_state.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

namespace {

using task_test_env::readFile;
using task_test_env::writeFile;

// Builds a set with one include whose synonym and target subdirectory are empty, so the file lands
// under its own name directly in the output.
FileSetInfo fileSet(const QString& id, const QString& dir, const QString& include) {
  FileSetInfo set;
  set.id = id;
  set.dir = dir;
  set.includes.push_back({include, QString(), QString()});
  return set;
}

// The project "lib" with the file sets "bin" (bin/app.bin) and "lib" (lib/core.lib),
// its definition file in the temporary directory.
class TaskCopyProjectFilesTest : public task_test_env::TaskTest {
 protected:
  TaskCopyProjectFilesTest() {
    writeFile(path("bin/app.bin"), "app");
    writeFile(path("lib/core.lib"), "core");
    // task() hands projects_ to every task, so "projectName" = "lib" finds this entry and its
    // properties, which recorded() reads back.
    project_ = projects_.add<ProjectFiles>("lib");
    sets_ = {fileSet("bin", "bin", "app.bin"), fileSet("lib", "lib", "core.lib")};
  }

  // A task as the driver prepares it; a null ids text leaves "filesetids" out.
  std::unique_ptr<TaskCopyProjectFiles> task(const QString& output, const char* ids) {
    // 7 is the task id that ends every log line these tests look for ("Task ID: 7").
    auto t = std::make_unique<TaskCopyProjectFiles>(7, nullptr);
    t->setProjectsProvider(&projects_);
    IPropertiesSetter* p = t->getPropertiesSetter();
    EXPECT_EQ(0, p->setString("projectName", "lib"));
    EXPECT_EQ(0, p->setString("output", output));
    EXPECT_EQ(0, p->setString("configuration", "release"));
    EXPECT_EQ(0, p->setString("rootdir", dir_.path()));
    EXPECT_EQ(0, p->setString("resultvar", "copied"));
    if (ids) {
      EXPECT_EQ(0, p->setString("filesetids", ids));
    }
    // Besides the "resultvar" property, the result variable and the file sets are set directly;
    // tests read the outcome from the "copied" variable.
    t->setResultVar("copied");
    t->setFileSets(sets_);
    return t;
  }
  int run(ITask& t) {
    // A nonzero code from preStart is returned as is and start never runs; this is how the 304 and
    // 400 failures below surface.
    if (const int code = t.preStart(&expander_, &vars_, &vars_, nullptr, nullptr); code != 0) return code;
    return start(t);
  }
  // Each key read here has the form "{configuration:...;filesetids:...;}" followed by the output
  // directory.
  std::vector<QString> recorded() {
    std::vector<QString> keys;
    (void)project_->getProperties()->getStringList(project_state::kResultOutputs, keys);  // missing: none yet
    return keys;
  }

  project_testing::FakeProjects projects_;
  ProjectFiles* project_;
  std::vector<FileSetInfo> sets_;
};

// The ids "bin, lib" are recorded as "bin,lib". On the second run "lib,bin,,lib" yields that same
// key, so nothing is copied. A new output directory makes a new key, giving two in all.
TEST_F(TaskCopyProjectFilesTest, TheSameIdsInAnyOrderAreCopiedOncePerOutput) {
  ASSERT_EQ(0, run(*task(path("out"), "bin, lib")));
  EXPECT_EQ("app", readFile(path("out/app.bin")));
  EXPECT_EQ("core", readFile(path("out/core.lib")));
  EXPECT_EQ(std::vector<QString>{"{configuration:release;filesetids:bin,lib;}" + path("out")}, recorded());
  EXPECT_EQ("release", var("internal.current.build.configuration"));

  // Deleting a copied file shows the second run really skips the copy instead of rewriting
  // identical files.
  QFile::remove(path("out/app.bin"));
  ASSERT_EQ(0, run(*task(path("out"), "lib,bin,,lib")));
  EXPECT_FALSE(QFileInfo::exists(path("out/app.bin"))) << "the same copy is not made twice";
  EXPECT_TRUE(capture_.log().containsPart("This project has been already processed. \r\n"));

  ASSERT_EQ(0, run(*task(path("second"), "bin,lib")));
  EXPECT_EQ("app", readFile(path("second/app.bin"))) << "another output directory is another copy";
  EXPECT_EQ(2u, recorded().size());
}

// Each case gets its own outN directory so earlier copies never show in entryList; "copied" is "0"
// even when no set matched.
TEST_F(TaskCopyProjectFilesTest, IdsSelectFileSetsIgnoringCase) {
  const struct {
    const char* name;
    const char* ids;  // null: no "filesetids" at all
    QStringList copied;
    QString keyIds;
  } cases[] = {
      {"a star takes every set", "*", {"app.bin", "core.lib"}, "*"},
      {"ids ignore case, the key keeps it", "BIN", {"app.bin"}, "BIN"},
      {"no attribute takes every set", nullptr, {"app.bin", "core.lib"}, "*"},
      {"an empty attribute takes none", " ", {}, ""},
      {"unknown ids take none", "nope", {}, "nope"},
  };
  // n numbers the output directories out0 to out4, one per case.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString out = path(QString("out%1").arg(n++));
    capture_.clear();
    ASSERT_EQ(0, run(*task(out, c.ids)));
    QStringList copied = QDir(out).entryList(QDir::Files);
    EXPECT_EQ(c.copied, copied);
    EXPECT_EQ("0", var("copied"));
    // When nothing matches, no key is written and the log quotes the ids as they would be keyed:
    // "*" for a missing attribute, empty for a blank one.
    if (c.copied.isEmpty()) {
      EXPECT_TRUE(capture_.log().containsPart("No files to copy (probably invalid fileset IDs). \r\n    Output directory: '" +
                                              out + "'.\r\n    Configuration: 'release'.\r\n    Fileset IDs: '" +
                                              c.keyIds + "'.\r\n    Task ID: 7"));
    } else {
      EXPECT_EQ("{configuration:release;filesetids:" + c.keyIds + ";}" + out, recorded().back());
    }
  }
}

// Each failure uses a fresh task: a blank output or a blank project name gives 304, and a name the
// provider does not know gives 400.
TEST_F(TaskCopyProjectFilesTest, FailuresAreReportedAndNothingIsRecorded) {
  auto noOutput = task("", "*");
  EXPECT_EQ(304, run(*noOutput));
  EXPECT_TRUE(capture_.log().contains("Output folder not defined! Task ID: 7"));

  auto noName = task(path("out"), "*");
  EXPECT_EQ(0, noName->getPropertiesSetter()->setString("projectName", " "));
  EXPECT_EQ(304, run(*noName));
  EXPECT_TRUE(capture_.log().contains("Project name not defined! Task ID: 7"));

  auto unknown = task(path("out"), "*");
  EXPECT_EQ(0, unknown->getPropertiesSetter()->setString("projectName", "other"));
  EXPECT_EQ(400, run(*unknown));
  EXPECT_TRUE(capture_.log().contains("Project name: 'other'. Task ID: 7"));

  // With failOnError off the run returns 0, but the result variable holds 338, the code the copy
  // gives for a missing source file. No key is recorded.
  QFile::remove(path("lib/core.lib"));
  auto missing = task(path("out"), "*");
  missing->setFailOnError("false");
  EXPECT_EQ(0, run(*missing));
  EXPECT_EQ("338", var("copied"));
  EXPECT_TRUE(capture_.log().contains("Failed to copy project files. Project name: 'lib'. Output: '" + path("out") +
                                      "'. Task ID: 7"));
  EXPECT_TRUE(recorded().empty()) << "a failed copy is tried again by a later task";
}

// A relative output is resolved against the process's working directory, not rootdir. The previous
// directory is restored before any assertion, so a failure cannot leak it into later tests.
TEST_F(TaskCopyProjectFilesTest, ARelativeOutputIsTakenAgainstTheCurrentDirectory) {
  // The "*" include makes the bin set copy its whole directory, while the lib set still names one
  // file.
  sets_ = {fileSet("bin", "bin", "*"), fileSet("lib", "lib", "core.lib")};
  QDir(dir_.path()).mkpath("work");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(path("work")));
  const int code = run(*task("out", "*"));
  QDir::setCurrent(before);
  ASSERT_EQ(0, code);
  EXPECT_EQ("app", readFile(path("work/out/app.bin"))) << "a whole-directory include";
  EXPECT_EQ("core", readFile(path("work/out/core.lib"))) << "and a file include land in one tree";
}

// "lib.prefer.out.subdir" moves the whole output to out/x64, which also appears in the key. The
// per-set variable "tools, bin" gives app.bin one copy in each listed subdirectory.
TEST_F(TaskCopyProjectFilesTest, SubdirectoriesFromVariables) {
  ASSERT_EQ(0, vars_.set("lib.prefer.out.subdir", "x64"));
  ASSERT_EQ(0, vars_.set("lib.bin.fileset.prefer.out.subdir", "tools, bin"));
  ASSERT_EQ(0, run(*task(path("out"), "*")));
  EXPECT_EQ("app", readFile(path("out/x64/tools/app.bin")));
  EXPECT_EQ("app", readFile(path("out/x64/bin/app.bin")));
  EXPECT_EQ("core", readFile(path("out/x64/core.lib"))) << "a set without a mapping goes straight in";
  EXPECT_EQ("{configuration:release;filesetids:*;}" + path("out") + "/x64", recorded().back());
  EXPECT_TRUE(capture_.log().containsPart("File set subdirectory info. \r\n    Project name: 'lib'.\r\n"
                                          "    Output directory: '" + path("out") + "/x64'.\r\n"
                                          "    File set directory: 'bin'.\r\n    File set ID: 'bin'.\r\n"
                                          "    File set subdirectory: 'tools, bin'.\r\n"
                                          "    Fileset IDs: '*'.\r\n    Task ID: 7"));
}

// The later set's subdirectory is refused for its length: the earlier set is not copied
// either, and the current build's variables keep their values.
TEST_F(TaskCopyProjectFilesTest, ATextBeyondTheTextLimitCopiesNothing) {
  // big is one character over half of kMaxTextLength, so "${big}${big}" expands to a text over the
  // limit and preStart refuses it with 703.
  ASSERT_EQ(0, vars_.set("big", QString(kMaxTextLength / 2 + 1, 'x')));
  ASSERT_EQ(0, vars_.set("lib.lib.fileset.prefer.out.subdir", "${big}${big}"));
  ASSERT_EQ(0, vars_.set("internal.current.build.configuration", "before"));
  EXPECT_EQ(703, run(*task(path("out"), "bin,lib")));
  // Although the bin set comes first and is small, the output directory is never even created.
  EXPECT_FALSE(QFileInfo::exists(path("out")));
  EXPECT_EQ("before", var("internal.current.build.configuration"));
  EXPECT_EQ("<unset>", var("internal.current.build.platform"));
  EXPECT_TRUE(recorded().empty());
  EXPECT_TRUE(capture_.log().contains(
      "Nothing was done: a text of the task would be longer than 16777216 characters. Error: 703. Task ID: 7"));
}

// With "recursively" on, preStart passes the parent's subdirectory to each child task as its
// "preferOutSubDir" property. Only preStart runs, so the check is on the child's property, not on
// copied files.
TEST_F(TaskCopyProjectFilesTest, ARecursiveSubdirectoryReachesTheDependences) {
  projects_.add<ProjectFiles>("core");
  EXPECT_EQ(0, project_->addChildProject({"core", ""}));
  auto t = task(path("out"), "*");
  auto* child = new TaskCopyProjectFiles(8, nullptr);
  EXPECT_EQ(0, child->getPropertiesSetter()->setString("projectName", "core"));
  ASSERT_EQ(t->addChild(child), 0);
  ASSERT_EQ(0, vars_.set("lib.prefer.out.subdir", "x64"));
  ASSERT_EQ(0, vars_.set("lib.prefer.out.subdir.recursively", "yes"));
  ASSERT_EQ(t->preStart(&expander_, &vars_, &vars_, nullptr, nullptr), 0);
  QString subdir;
  EXPECT_EQ(child->getProperties()->getString("preferOutSubDir", subdir), 0);
  EXPECT_EQ(subdir, "x64");
  EXPECT_TRUE(capture_.log().contains("Output subdirectory was set for all child tasks. Project name: 'lib'. "
                                      "Subdirectory: 'x64'. Task ID: 7"));
}

// A task depends on other projects by default. "notrecursively" is expanded first, and " Yes ",
// surrounding spaces included, counts as set, which makes the project independent.
TEST_F(TaskCopyProjectFilesTest, NotRecursivelyMakesTheProjectIndependent) {
  auto t = task(path("out"), "*");
  EXPECT_TRUE(t->isDependsFromOtherProjects(&expander_, &vars_));
  ASSERT_EQ(0, vars_.set("alone", " Yes "));
  EXPECT_EQ(0, t->getPropertiesSetter()->setString("notrecursively", "${alone}"));
  EXPECT_FALSE(t->isDependsFromOtherProjects(&expander_, &vars_));
  EXPECT_TRUE(capture_.log().contains("This project marked as an independent. Task ID: 7"));
}

}  // namespace
