/*
 * Drives the file-copy task against a temporary tree and checks four results of each run: the
 * returned code, the value stored in the result variable "res", the files left on disk and the
 * captured log lines. Each test sets string properties or file sets on one task object, calls
 * run(), which clears the log and starts the task, and then compares tree() listings and logged
 * texts. Properties stay set between runs of the same task, so later steps in a test inherit
 * earlier settings unless they overwrite them. A last test checks that the move task leaves files
 * where they are.
 */
#include "tasks/task_copy_files.h"
#include "platform/whole_file.h"
#include "tasks/task_move.h"
#include "task_test_env.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <functional>

using task_test_env::readFile;
using task_test_env::writeFile;

namespace {

class TaskCopyFilesTest : public task_test_env::TaskTest {
 protected:
  // Every run stores its code in "res", and var("res") reads it back as text, such as "0" or "74".
  TaskCopyFilesTest() { task_.setResultVar("res"); }

  // The assertion fails the test at once if a key is rejected; setting "" is how a case clears a
  // property left over from an earlier run.
  void set(const char* key, const QString& value) { ASSERT_EQ(0, task_.getPropertiesSetter()->setString(key, value)); }
  // Every file below rel, as relative paths in sorted order; links marked with "@".
  QStringList tree(const QString& rel) {
    QStringList out;
    const QString base = path(rel);
    std::function<void(const QString&)> walk = [&](const QString& dir) {
      for (const QFileInfo& info :
           QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name | QDir::IgnoreCase)) {
        // Strips the base and the separator after it: with base ".../out", the entry
        // ".../out/x/b.txt" becomes "x/b.txt".
        const QString name = info.filePath().mid(base.size() + 1);
        // Links are tested before directories, so a link to a directory is listed with "@" and not
        // walked; a link to an ancestor, such as src/lib/up later on, would otherwise make the
        // walk recurse without end.
        if (info.isSymLink()) {
          out << name + "@";
        } else if (info.isDir()) {
          // A directory is listed with a trailing "/" just before its contents, so the list is
          // depth-first.
          out << name + "/";
          walk(info.filePath());
        } else {
          out << name;
        }
      }
    };
    walk(base);
    return out;
  }
  int run() {
    // Clearing first means logged() and entries.front() see only this run's lines.
    capture_.clear();
    return start(task_);
  }
  bool logged(const QString& text) const { return capture_.log().contains(text); }

  TaskCopyFiles task_{7, nullptr};
};

TEST_F(TaskCopyFilesTest, RelativePathsAreTakenAgainstTheJobFileAndTheAttemptIsLogged) {
  put("jobs/src/a.txt", "a");
  // With the job file in jobs/, " src/./a.txt " is trimmed and resolved to jobs/src/a.txt, and
  // "${out}/deep" expands to jobs/out/deep, which the run creates.
  task_.setFile(path("jobs/job.xml"));
  ASSERT_EQ(0, vars_.set("out", "out"));
  set("file", " src/./a.txt ");
  set("toDir", "${out}/deep");
  set("overwrite", "No");
  set("force", "whatever");
  EXPECT_EQ(0, run());
  EXPECT_EQ("a", readFile(path("jobs/out/deep/a.txt")));
  EXPECT_EQ("0", var("res"));
  ASSERT_FALSE(capture_.log().entries.empty());
  // The first entry is the attempt line tagged "CopyFiles"; it shows the resolved paths, the
  // properties as given ("whatever", an empty verbose) and the set count, joined by "\r\n".
  const auto& first = capture_.log().entries.front();
  EXPECT_EQ("CopyFiles", first.tag);
  EXPECT_EQ("Try to copy files. \r\n"
            "    File: '" + path("jobs/src/a.txt") + "'.\r\n"
            "    To file: ''.\r\n"
            "    To directory: '" + path("jobs/out/deep") + "'.\r\n"
            "    Overwrite: No.\r\n"
            "    Force: whatever.\r\n"
            "    Verbose: .\r\n"
            "    File sets: 0.\r\n"
            "    Task ID: 7",
            first.text);
  EXPECT_TRUE(logged("File '" + path("jobs/src/a.txt") + "' was copied to '" + path("jobs/out/deep/a.txt") +
                     "'. Task ID: 7"));
  // The last entry carries the tag "TaskCopyFiles", not the first entry's tag.
  EXPECT_EQ("TaskCopyFiles", capture_.log().entries.back().tag);
}

TEST_F(TaskCopyFilesTest, OneFileToAFileAndIntoADirectory) {
  put("a.txt", "new");
  // Each case starts from an out/ that holds only old.txt with "old". With toFile and toDir both
  // set, a.txt lands in both places. An empty overwrite replaces the target, "no" keeps it, and a
  // case with neither destination returns 319 and copies nothing.
  const struct {
    const char* name;
    QString toFile;
    QString toDir;
    QString overwrite;
    int code;
    QStringList out;
    const char* old;
  } cases[] = {
      {"to a file whose directory is missing", path("out/x/b.txt"), "", "", 0, {"x/", "x/b.txt"}, "old"},
      {"to both, the directory first", path("out/b.txt"), path("out/d"), "", 0, {"b.txt", "d/", "d/a.txt"}, "old"},
      {"overwrite off leaves an existing target", path("out/old.txt"), "", "no", 0, {}, "old"},
      {"overwrite on replaces it", path("out/old.txt"), "", "", 0, {}, "new"},
      {"no destination", "", "", "", 319, {}, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(path("out")).removeRecursively();
    put("out/old.txt", "old");
    set("file", path("a.txt"));
    set("toFile", c.toFile);
    set("toDir", c.toDir);
    set("overwrite", c.overwrite);
    EXPECT_EQ(c.code, run());
    EXPECT_EQ(QString::number(c.code), var("res"));
    QStringList expected = c.out;
    // old.txt is recreated for every case, so it belongs in each expected listing even where a
    // case names no entries.
    if (!expected.contains("old.txt")) expected << "old.txt";
    expected.sort();
    EXPECT_EQ(expected, tree("out"));
    EXPECT_EQ(c.old, readFile(path("out/old.txt")));
  }
  // Only the last run's log is still captured, and that run is the no-destination case, so its
  // message can be checked after the loop.
  EXPECT_TRUE(logged("Destination file and directory not defined! ID: 7"));
}

TEST_F(TaskCopyFilesTest, ACopyOntoTheVeryFileDoesNothing) {
  // link.txt points at the file and dirlink at its directory, so two of the cases below reach the
  // same file through a link.
  put("dir/a.txt", "keep");
  QFile::link(path("dir/a.txt"), path("link.txt"));
  QFile::link(path("dir"), path("dirlink"));
  const struct {
    const char* name;
    QString file;
    QString toFile;
    QString toDir;
  } cases[] = {
      {"toFile equal to file", path("dir/a.txt"), path("dir/a.txt"), ""},
      {"another spelling", path("dir/a.txt"), path("dir/../dir/./a.txt"), ""},
      {"into its own directory", path("dir/a.txt"), "", path("dir")},
      {"through a linked directory", path("dir/a.txt"), "", path("dirlink")},
      {"onto a link to it", path("dir/a.txt"), path("link.txt"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set("file", c.file);
    set("toFile", c.toFile);
    set("toDir", c.toDir);
    // Each spelling leads to the same file, so the run returns 0, the content stays "keep" and no
    // copy is logged.
    EXPECT_EQ(0, run());
    EXPECT_EQ("keep", readFile(path("dir/a.txt")));
    EXPECT_FALSE(capture_.log().containsPart("was copied"));
  }
  // Copying onto the link left it a link and did not replace it with a regular file.
  EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
}

TEST_F(TaskCopyFilesTest, FailuresOfASingleFile) {
  put("a.txt");
  // blocker is a plain file, so a directory blocker/sub cannot be made below it.
  put("blocker");
  const struct {
    const char* name;
    QString file;
    QString toFile;
    QString toDir;
    int code;
    QString message;
  } cases[] = {
      {"missing file", path("missing.txt"), "", path("out"), 72,
       "File '" + path("missing.txt") + "' to copy not found. Task ID: 7"},
      {"a directory is no file", path("out"), path("x"), "", 72, "File '" + path("out") + "' to copy not found. Task ID: 7"},
      {"directory cannot be made", path("a.txt"), "", path("blocker/sub"), 321,
       "Directory '" + path("blocker/sub") + "' to copy not found. Task ID: 7"},
      {"target is a directory", path("a.txt"), path("out"), "", 74,
       "Failed to copy file '" + path("a.txt") + "' to '" + path("out") + "': " + platform::fileErrorText(EISDIR) +
           ". Task ID: 7"},
  };
  // out/inner makes out an existing directory: it is the source that is no file (72) and the
  // target that is a directory (EISDIR, 74).
  QDir().mkpath(path("out/inner"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set("file", c.file);
    set("toFile", c.toFile);
    set("toDir", c.toDir);
    EXPECT_EQ(c.code, run());
    EXPECT_TRUE(logged(c.message)) << capture_.log().texts().join("\n").toStdString();
  }
  // out still holds only inner/, so none of the failing cases wrote anything.
  EXPECT_EQ((QStringList{"inner/"}), tree("out"));

  // Without fail-on-error the code only reaches the result variable.
  task_.setFailOnError("false");
  // The last case's settings (a.txt onto the directory out) are still in place, so the same
  // failure now returns 0 while "res" gets 74.
  EXPECT_EQ(0, run());
  EXPECT_EQ("74", var("res"));

  set("file", "");
  set("toFile", "");
  // toDir is still "" from that case, so the file and all destinations are empty.
  EXPECT_EQ(0, run());
  EXPECT_TRUE(logged("No files to copy. ID: 7"));
}

// A stop that comes before or while one file is copied leaves the target as it was.
TEST_F(TaskCopyFilesTest, AStopEndsTheCopyOfOneFile) {
  put("a.txt", "new");
  put("out/a.txt", "old");
  set("file", path("a.txt"));
  set("toDir", path("out"));
  // The stop is requested before the run starts; out/a.txt keeps "old" and no other entry appears
  // in out.
  task_.interrupt();
  EXPECT_EQ(30, run());
  EXPECT_TRUE(logged("Copying was interrupted. Error: 30. Task ID: 7"));
  EXPECT_EQ("old", readFile(path("out/a.txt")));
  EXPECT_EQ(QStringList{"a.txt"}, tree("out"));
}

class TaskCopyFileSetsTest : public TaskCopyFilesTest {
 protected:
  TaskCopyFileSetsTest() {
    // Names mix case, include a hidden file and nest debug directories at two depths; each file's
    // content is its own relative path, so a copied file's text shows which source it came from.
    for (const char* file : {"src/app.DLL", "src/readme.txt", "src/.hidden.dll", "src/lib/core.dll",
                             "src/lib/debug/cored.dll", "src/Debug/x.dll", "src/docs/manual.txt"})
      put(file, file);
    // With the job file at the root, "out" and the set directories resolve against path("").
    task_.setFile(path("job.xml"));
    set("toDir", "out");
  }
  void setSets(std::vector<FileSetInfo> sets) { task_.setFileSets(sets); }
  // This static overload hides the base's set(key, value); the using declaration below brings that
  // one back so both resolve by their arguments.
  static FileSetInfo set(const QString& dir, std::vector<FileSetInclude> includes, QStringList excludes) {
    FileSetInfo s;
    s.dir = dir;
    s.includes = std::move(includes);
    s.excludes = std::move(excludes);
    return s;
  }
  using TaskCopyFilesTest::set;
};

TEST_F(TaskCopyFileSetsTest, IncludesAndExcludesMatchTheWholePathIgnoringCase) {
  ASSERT_EQ(0, vars_.set("ext", "dll"));
  setSets({set("src", {{"*.${ext}", {}, "sub"}, {" ", {}, {}}}, {"*/debug/*", " "})});
  EXPECT_EQ(0, run());
  // Directories exist only where a file was copied; hidden files are not listed.
  EXPECT_EQ((QStringList{"app.DLL", "lib/", "lib/core.dll"}), tree("out"));
  EXPECT_TRUE(logged("Includes: '*.dll (sub)'. Excludes: '*/debug/*'. Task ID: 7"));
  EXPECT_TRUE(logged("File '" + path("src/Debug/x.dll") + "' was excluded. Task ID: 7"));
  EXPECT_TRUE(logged("File '" + path("src/readme.txt") + "' not included. Task ID: 7"));

  // "a.dll" alone is a whole path and never matches.
  QDir(path("out")).removeRecursively();
  setSets({set("src", {{"core.dll", {}, {}}}, {})});
  EXPECT_EQ(0, run());
  EXPECT_FALSE(QFileInfo::exists(path("out")));

  // A set without includes takes every file; files are copied in name order.
  setSets({set("src/lib", {}, {})});
  EXPECT_EQ(0, run());
  EXPECT_EQ((QStringList{"core.dll", "debug/", "debug/cored.dll"}), tree("out"));
  const QStringList texts = capture_.log().texts();
  EXPECT_LT(texts.indexOf("File '" + path("src/lib/core.dll") + "' was copied to '" + path("out/core.dll") +
                          "'. Task ID: 7"),
            texts.indexOf("File '" + path("src/lib/debug/cored.dll") + "' was copied to '" +
                          path("out/debug/cored.dll") + "'. Task ID: 7"));
}

TEST_F(TaskCopyFileSetsTest, OverwriteVerboseAndMissingSets) {
  // An existing target, with overwrite "false", is kept and warned about.
  put("out/core.dll", "old");
  setSets({set("src/lib", {{"*core.dll", {}, {}}}, {})});
  set("overwrite", "false");
  set("verbose", "no");
  EXPECT_EQ(0, run());
  EXPECT_EQ("old", readFile(path("out/core.dll")));
  EXPECT_EQ((QStringList{"core.dll"}), tree("out"));
  // The warning stays; the trace lines go with "verbose".
  EXPECT_TRUE(logged("File '" + path("out/core.dll") + "' already exists. Task ID: 7"));
  for (const auto& entry : capture_.log().entries) EXPECT_NE(logger::LogTrace, entry.level);

  set("overwrite", "");
  // An empty overwrite replaces the file; its new text names the source it came from.
  EXPECT_EQ(0, run());
  EXPECT_EQ("src/lib/core.dll", readFile(path("out/core.dll")));

  // A set whose directory is missing or a file ends the copy with 321.
  for (const char* dir : {"nowhere", "src/app.DLL"}) {
    // A missing set directory and a set directory that is a file both return 321.
    setSets({set(dir, {}, {})});
    EXPECT_EQ(321, run()) << dir;
  }
  // Without "toDir" the sets are not copied.
  setSets({set("src", {}, {})});
  set("toDir", "");
  set("toFile", "one.txt");
  set("file", "src/readme.txt");
  // file and toFile resolve against the job root; out is unchanged.
  EXPECT_EQ(0, run());
  EXPECT_EQ((QStringList{"core.dll"}), tree("out"));
  EXPECT_EQ("src/readme.txt", readFile(path("one.txt")));
}

TEST_F(TaskCopyFileSetsTest, WalksCopyLinksAsLinksAndSkipTheTargetTree) {
  // A link to an ancestor of the set directory, which the walk must copy without entering.
  QFile::link(path("src"), path("src/lib/up"));          // a link to an ancestor
  QFile::link(path("src/readme.txt"), path("src/docs/readme-link.txt"));
  setSets({set("src", {}, {})});
  set("toDir", "src/copy");  // inside the set's directory
  EXPECT_EQ(0, run());
  EXPECT_EQ((QStringList{"app.DLL", "Debug/", "Debug/x.dll", "docs/", "docs/manual.txt", "docs/readme-link.txt@",
                         "lib/", "lib/core.dll", "lib/debug/", "lib/debug/cored.dll", "lib/up@", "readme.txt"}),
            tree("src/copy"));
  // The copied link keeps its absolute target, path("src").
  EXPECT_EQ(path("src"), QFile::symLinkTarget(path("src/copy/lib/up")));

  // Run again: the copy now lies inside the walk and is skipped.
  EXPECT_EQ(0, run());
  // The copy made by the first run now lies inside the set directory; it is skipped and logged,
  // and no nested copy appears.
  EXPECT_TRUE(logged("Directory '" + path("src/copy") + "' is the target of the copy and is skipped. Task ID: 7"));
  EXPECT_FALSE(QFileInfo::exists(path("src/copy/copy")));
}

TEST_F(TaskCopyFileSetsTest, AFailedCopyEndsTheWalkAndKeepsWhatIsThere) {
  // A directory with content at out/lib/core.dll makes the copy of src/lib/core.dll fail with
  // EISDIR.
  QDir().mkpath(path("out/lib/core.dll/inside"));  // a directory where a file goes
  put("out/readme.txt", "old");
  setSets({set("src", {}, {})});
  EXPECT_EQ(74, run());
  EXPECT_TRUE(logged("Failed to copy file '" + path("src/lib/core.dll") + "' to '" + path("out/lib/core.dll") +
                     "': " + platform::fileErrorText(EISDIR) + ". Task ID: 7"));
  // Copied before the failure: app.DLL and the Debug and docs trees; readme.txt comes after.
  EXPECT_EQ((QStringList{"app.DLL", "Debug/", "Debug/x.dll", "docs/", "docs/manual.txt", "lib/",
                         "lib/core.dll/", "lib/core.dll/inside/", "readme.txt"}),
            tree("out"));
  // readme.txt comes after lib in the walk, so the failure stops the copy before it is
  // overwritten.
  EXPECT_EQ("old", readFile(path("out/readme.txt")));
}

TEST(TaskMoveTest, DoesNothing) {
  QTemporaryDir dir;
  writeFile(dir.filePath("a.txt"), "a");
  // The move task is started with only the variables manager; it returns 0 without setting "res",
  // moves nothing and creates no out. Its name is "Move" and its type 306.
  TaskMove move(3, nullptr);
  ASSERT_EQ(0, move.getPropertiesSetter()->setString("file", dir.filePath("a.txt")));
  ASSERT_EQ(0, move.getPropertiesSetter()->setString("toDir", dir.filePath("out")));
  move.setResultVar("res");
  VariablesMgr vars;
  EXPECT_EQ(0, move.start(nullptr, &vars, &vars, nullptr, nullptr));
  EXPECT_FALSE(vars.exists("res"));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("a.txt")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
  EXPECT_EQ("Move", move.getName());
  EXPECT_EQ(306, move.getType());
}

}  // namespace
