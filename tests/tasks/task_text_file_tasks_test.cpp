/*
 * Runs the find-in-file, write-file, print-vars and print-tasks tasks and checks the variables,
 * files and log lines each run leaves, along with its return code. Most tests go through run(),
 * which sets string properties, names 'res' as the result variable and clears the captured log
 * before starting the task. A test reuses one task object across its runs, so a property set in
 * one run stays set until a later run overwrites it. Later runs rely on this and pass only the
 * properties that change.
 */
#include "platform/whole_file.h"
#include "tasks/task_find_in_file.h"
#include "tasks/task_print_tasks.h"
#include "tasks/task_print_vars.h"
#include "tasks/task_write_file.h"
#include "task_test_env.h"
#include "fake_disk.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

using task_test_env::readFile;
using task_test_env::writeFile;

namespace {

class TextFileTasksTest : public task_test_env::TaskTest {
 protected:
  // Each attribute is set as a string property, and a nonzero setter return fails the test.
  // Clearing the capture before start means logged() and the entries only see this run. Properties
  // not listed keep the value an earlier call on the same task gave them.
  int run(ITask& task, std::initializer_list<std::pair<const char*, QString>> attributes) {
    for (const auto& [key, value] : attributes) EXPECT_EQ(0, task.getPropertiesSetter()->setString(key, value));
    task.setResultVar("res");
    capture_.clear();
    return start(task);
  }
  // True only when some entry's text equals the given text exactly; a part of an entry does not
  // match.
  bool logged(const QString& text) const { return capture_.log().contains(text); }
};

TEST_F(TextFileTasksTest, FindInFile) {
  // The content holds a CR LF line end and a NUL. The cases below show that CR LF is searched as a
  // line feed and that nothing after the NUL is searched.
  writeFile(path("f.txt"), QByteArray("first Line\r\nsecond") + '\0' + "hidden after a NUL");
  // The plain cases search for ${word}, so they also show that the text is expanded first.
  // Lower-case 'line' differs from the file's 'Line'.
  ASSERT_EQ(0, vars_.set("word", "line"));
  const struct {
    const char* name;
    QString text;
    const char* caseInsensitive;
    const char* asRegExp;
    const char* found;
  } cases[] = {
      {"plain, case differs", "${word}", "", "", "false"},
      {"plain, ignoring case", "${word}", "yes", "", "true"},
      {"regular expression", "f.rst\\s+L", "", "true", "true"},
      {"regular expressions ignore caseinsensitive", "first line", "true", "true", "false"},
      {"line ends are read as line feeds", "Line\\nsecond$", "", "1", "true"},
      {"an invalid expression matches nothing", "(", "", "true", "false"},
      {"a NUL ends the text", "hidden", "", "", "false"},
  };
  // One task serves every case, and all five properties are set again on each run, so no case
  // carries over into the next.
  TaskFindInFile find(1, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting to 'stale' before each run stops a case that stores nothing from passing on the
    // previous case's answer.
    ASSERT_EQ(0, vars_.set("found", "stale"));
    // The value variable is passed as ' found ' but stored and logged as 'found', so its name is
    // trimmed.
    EXPECT_EQ(0, run(find, {{"file", path("f.txt")}, {"text", c.text}, {"caseinsensitive", c.caseInsensitive},
                            {"asregexp", c.asRegExp}, {"valuevar", " found "}}));
    EXPECT_EQ(c.found, var("found"));
    // The result is 0 whether or not the text was found; not finding it is not a failure.
    EXPECT_EQ("0", var("res"));
  }
  // run() clears the log, so the first entry here comes from the last case (the NUL one), with its
  // empty flags shown as passed.
  EXPECT_EQ("Try to find in the file. \r\n"
            "    File: '" + path("f.txt") + "'.\r\n"
            "    Open existing: ''.\r\n"
            "    Text: 'hidden'.\r\n"
            "    Case insensitive: ''.\r\n"
            "    As regular expression: ''.\r\n"
            "    Values variable: 'found'.\r\n"
            "    Task ID: 1",
            capture_.log().entries.front().text);
}

TEST_F(TextFileTasksTest, FindInFileWithoutATextOrAFile) {
  TaskFindInFile find(2, nullptr);
  // A missing file without openExisting is logged as a warning and returns 0, and the value
  // variable keeps 'stale'.
  ASSERT_EQ(0, vars_.set("found", "stale"));
  EXPECT_EQ(0, run(find, {{"file", path("missing.txt")}, {"text", "x"}, {"valuevar", "found"}}));
  EXPECT_EQ("stale", var("found"));
  EXPECT_TRUE(logged("File '" + path("missing.txt") + "' not found! Task ID: 2"));
  EXPECT_EQ(logger::LogWarning, capture_.log().entries.back().level);

  // Only openExisting is passed, so file and text stay as the previous run left them. The same
  // missing file now fails with 72 at error level.
  EXPECT_EQ(72, run(find, {{"openExisting", "yes"}}));
  EXPECT_EQ("stale", var("found"));
  EXPECT_EQ("File '" + path("missing.txt") + "' not found! Task ID: 2", capture_.log().entries.back().text);
  EXPECT_EQ(logger::LogError, capture_.log().entries.back().level);

  // An empty file name fails with 71.
  EXPECT_EQ(71, run(find, {{"file", ""}}));
  EXPECT_TRUE(logged("File not defined! Task ID: 2"));

  // The file name is still empty from the previous run, yet this returns 0 and stores 'false'. So
  // a blank text is reported and ends the task before the file is checked.
  EXPECT_EQ(0, run(find, {{"text", " "}}));
  EXPECT_EQ("false", var("found"));
  EXPECT_TRUE(logged("Text to search is not defined. Task ID: 2"));

  // Nothing but a regular file is opened: a FIFO that nobody writes would block for ever.
  ASSERT_TRUE(testing_support::makeFifo(path("fifo")));
  // Both the directory and the FIFO fail with 20 and name the file as not regular. openExisting is
  // still 'yes' from earlier runs.
  for (const QString& notRegular : {dir_.path(), path("fifo")}) {
    SCOPED_TRACE(notRegular.toStdString());
    EXPECT_EQ(20, run(find, {{"file", notRegular}, {"text", "x"}}));
    EXPECT_TRUE(logged("Failed to open the file '" + notRegular + "'! It is not a regular file. Task ID: 2"));
  }
}

TEST_F(TextFileTasksTest, WriteFile) {
  TaskWriteFile write(3, nullptr);
  ASSERT_EQ(0, vars_.set("v", "B"));
  const QString file = path("out.txt");
  const struct {
    const char* name;
    std::vector<QString> items;
    const char* truncate;
    QByteArray expected;
  } cases[] = {
      {"creates the file, items expanded and joined as they are", {"a", " ${v} "}, "", "a B "},
      {"appends", {"line\n"}, "", "a B line\n"},
      {"truncates; a NUL ends an item", {QString("x") + QChar(0) + "y", "z"}, "true", "xz"},
      {"no items leave the file as it was", {}, "", "xz"},
  };
  // The cases run in order on one file, and each expects the file as the earlier cases left it.
  // For example, 'appends' expects 'a B ' from the first case followed by 'line\n'.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text items are a string list, which run() cannot pass, so they are set here directly.
    // The last case sets an empty list.
    ASSERT_EQ(0, write.getPropertiesSetter()->setStringList("text", c.items));
    EXPECT_EQ(0, run(write, {{"file", file}, {"truncate", c.truncate}}));
    EXPECT_EQ(c.expected, readFile(file));
  }
  // This entry comes from the last case: truncate empty and zero items.
  EXPECT_EQ("Try to write into file. \r\n"
            "    File: '" + file + "'.\r\n"
            "    Open existing: ''.\r\n"
            "    Truncate: ''.\r\n"
            "    Create new: ''.\r\n"
            "    Text items to write: 0.\r\n"
            "    Task ID: 3",
            capture_.log().entries.front().text);

  // With the file present, createNew fails with 73 and leaves the content 'xz'. The openExisting
  // set here stays on for the next run.
  EXPECT_EQ(73, run(write, {{"createNew", "yes"}, {"openExisting", "yes"}}));
  EXPECT_TRUE(logged("File '" + file + "' already exists! Task ID: 3"));
  EXPECT_EQ("xz", readFile(file));
  // openExisting is still on, so a file that does not exist fails with 72 and is not created.
  EXPECT_EQ(72, run(write, {{"file", path("new.txt")}}));
  EXPECT_TRUE(logged("File '" + path("new.txt") + "' not found! Task ID: 3"));
  EXPECT_FALSE(QFileInfo::exists(path("new.txt")));
  EXPECT_EQ(71, run(write, {{"file", ""}}));
  EXPECT_TRUE(logged("File not defined! Task ID: 3"));
  // Both flags are cleared, so opening is really tried; the directory then fails with 20 and the
  // EISDIR text.
  EXPECT_EQ(20, run(write, {{"file", dir_.path()}, {"openExisting", ""}, {"createNew", ""}}));
  EXPECT_TRUE(logged("Failed to open the file '" + dir_.path() + "'! " + platform::fileErrorText(EISDIR) +
                     ". Task ID: 3"));
}

// A device is written in place, truncating or not: it has no content to keep, and it
// stays the device.
TEST_F(TextFileTasksTest, WriteFileReportsAFailedWriteWithItsReason) {
  // /dev/full refuses every write with ENOSPC. Both truncate settings fail with 20 and store 20 in
  // 'res'.
  TaskWriteFile write(4, nullptr);
  ASSERT_EQ(0, write.getPropertiesSetter()->setStringList("text", {"lost on a full disk"}));
  for (const char* truncate : {"yes", "no"}) {
    SCOPED_TRACE(truncate);
    EXPECT_EQ(20, run(write, {{"file", "/dev/full"}, {"truncate", truncate}}));
    EXPECT_TRUE(logged("Failed to write the file '/dev/full'! " + platform::fileErrorText(ENOSPC) + ". Task ID: 4"));
    EXPECT_EQ("20", var("res"));
    // The task must not have replaced the device with a regular file.
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());
  }
}

// A file with two names is written itself; when even its old text cannot be written
// back, the line says so.
TEST_F(TextFileTasksTest, WriteFileSaysWhenAFailedWriteLeftNeitherText) {
  TaskWriteFile write(5, nullptr);
  writeFile(path("f.txt"), "old\n");
  // link.txt is a symbolic link to f.txt, and g.txt below is a second hard link to f.txt, so the
  // write goes through a link to a file that has two names.
  ASSERT_TRUE(QFile::link(path("f.txt"), path("link.txt")));
  ASSERT_EQ(0, write.getPropertiesSetter()->setStringList("text", {"new text, longer than the old"}));
  ASSERT_EQ(0, ::link(path("f.txt").toLocal8Bit().constData(), path("g.txt").toLocal8Bit().constData()));
  // While this guard lives the fake disk fails writes. The write then fails with ENOSPC, and the
  // log line adds that the old text could not be put back.
  const auto space = testing_support::ScopedDiskSpace::failingAfter(2);
  EXPECT_EQ(20, run(write, {{"file", path("link.txt")}, {"truncate", "yes"}}));
  // On failure every logged text is printed, to show which line was written instead.
  EXPECT_TRUE(logged("Failed to write the file '" + path("link.txt") + "'! " + platform::fileErrorText(ENOSPC) +
                     "; its old text could not be put back. Task ID: 5"))
      << qPrintable(capture_.log().texts().join('\n'));
}

TEST_F(TextFileTasksTest, PrintVarsPrintsATable) {
  // The test uses its own variable manager, passed twice to start(), so the listing holds only the
  // variables set here.
  VariablesMgr vars;
  VariableFlags readOnly;
  readOnly.readOnly = true;
  // This read-only variable holds CR LF, and its row shows nothing after the Constant column.
  ASSERT_EQ(0, vars.set("symbol.CRLF", "\r\n", readOnly));
  ASSERT_EQ(0, vars.set("b.var", "value b"));
  ASSERT_EQ(0, vars.set("a.var", " spaced ", readOnly));
  // The 50-character name is wider than the name column, which is 46 wide, so its row has a single
  // space before 'no'.
  const QString longName = QString("n").repeated(50);
  ASSERT_EQ(0, vars.set(longName, "long"));
  TaskPrintVars print(5, nullptr);
  // The spaces around the path are trimmed; the listing is read back from path("vars.txt") itself.
  ASSERT_EQ(0, print.getPropertiesSetter()->setString("file", " " + path("vars.txt") + " "));
  print.setResultVar("res");
  // 'res' is listed with 'stale', so the listing is made before the result 0 is stored.
  ASSERT_EQ(0, vars.set("res", "stale"));
  capture_.clear();
  EXPECT_EQ(0, print.start(&expander_, &vars, &vars, nullptr, nullptr));
  // Rows are sorted by name, so a.var comes before b.var although it was set later. Constant is
  // 'yes' for the read-only variables.
  const QString expected =
      "Variables list:\n\n"
      "-----------------------------                 --------   -----------------------------\n"
      "Variable Name                                 Constant   Variable Value\n"
      "-----------------------------                 --------   -----------------------------\n"
      "a.var                                         yes         spaced \n"
      "b.var                                         no         value b\n" +
      longName + " no         long\n"
      "res                                           no         stale\n"
      "symbol.CRLF                                   yes        \n"
      "\n";
  EXPECT_EQ(expected.toUtf8(), readFile(path("vars.txt")));
  // Exactly one log entry, tagged PrintVars at info level, carrying the same text that went into
  // the file.
  ASSERT_EQ(1u, capture_.log().entries.size());
  EXPECT_EQ(expected, capture_.log().entries[0].text);
  EXPECT_EQ("PrintVars", capture_.log().entries[0].tag);
  EXPECT_EQ(logger::LogInfo, capture_.log().entries[0].level);
  // 'res' is read back through this manager, and after success it holds 0.
  EXPECT_EQ("0", [&] {
    QString v;
    EXPECT_EQ(0, vars.get("res", v));
    return v;
  }());

  // A file that cannot be written: an error line and a failed task, the listing still in
  // the log.
  ASSERT_EQ(0, print.getPropertiesSetter()->setString("file", path("missing/vars.txt")));
  capture_.clear();
  // The task fails with 20 and logs an error line, and the listing still reaches the log.
  EXPECT_EQ(20, print.start(&expander_, &vars, &vars, nullptr, nullptr));
  EXPECT_TRUE(
      logged("Failed to open file: '" + path("missing/vars.txt") + "': " + std::strerror(ENOENT) + ". Task ID: 5"));
  EXPECT_TRUE(capture_.log().containsPart("Variables list:"));
}

// Print-tasks returns 0, yet it logs nothing and leaves 'res' at 'stale': it does not even store
// its result.
TEST_F(TextFileTasksTest, PrintTasksDoesNothing) {
  TaskPrintTasks print(6, nullptr);
  ASSERT_EQ(0, vars_.set("res", "stale"));
  EXPECT_EQ(0, run(print, {}));
  EXPECT_EQ("stale", var("res"));
  EXPECT_TRUE(capture_.log().entries.empty());
}

}  // namespace
