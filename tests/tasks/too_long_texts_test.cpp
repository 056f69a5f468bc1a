// A task whose text was refused for its length sets no variable: not under a name as
// written, not from a value as written, not by a child run for an item as written.

#include "build/task_version_file_read.h"
#include "core/text_limit.h"
#include "task_test_support.h"
#include "tasks/task_echo.h"
#include "tasks/task_exit.h"
#include "tasks/task_expand_sys_var.h"
#include "tasks/task_find_in_file.h"
#include "tasks/task_foreach.h"
#include "tasks/task_foreach_break.h"
#include "tasks/task_foreach_continue.h"
#include "tasks/task_get_sys_var.h"
#include "tasks/task_load_properties.h"
#include "tasks/task_messagebox.h"
#include "tasks/task_question.h"
#include "tasks/task_setvar.h"
#include "tasks/task_sound.h"
#include "test_support.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace task_testing;
using testing_support::ScopedLogCapture;

namespace {

// Every task in this file gets this ID, which is why the expected lines end with 'Task ID: 4'.
constexpr std::uint64_t kId = 4;

// Builds a T with ID kId and a null second argument, then sets each property as a string. A
// nonzero setter return fails the test.
template <typename T>
std::unique_ptr<ITask> makeTask(std::initializer_list<std::pair<const char*, QString>> properties) {
  auto task = std::make_unique<T>(kId, nullptr);
  for (const auto& [key, value] : properties) EXPECT_EQ(0, task->getPropertiesSetter()->setString(key, value));
  return task;
}

// Takes a snapshot of every variable by index; an index whose getAt does not return 0 is left out.
QMap<QString, QString> variablesOf(VariablesMgr& variables) {
  QMap<QString, QString> out;
  for (int i = 0; i < variables.count(); ++i) {
    QString name, value;
    if (variables.getAt(i, name, value) == 0) out.insert(name, value);
  }
  return out;
}

// Lists the names that are new or have a different value in after, then the names that are gone
// from after. An empty list means the run set, changed and removed nothing.
QStringList changedBetween(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
  QStringList out;
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (!before.contains(it.key()) || before.value(it.key()) != it.value()) out << it.key();
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (!after.contains(it.key())) out << it.key();
  return out;
}

// In each case exactly one text of the task holds ${big}${big}. With the limit of 16777216 named
// in the expected line, big holds 8388609 characters and the pair expands to 16777218, which is
// over it.
TEST(TooLongTextsTest, TaskWhoseTextIsRefusedSetsNoVariable) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath("text.txt");
  const QString properties = dir.filePath("a.properties");
  const QString header = dir.filePath("version.h");
  // Real input files, so each task's own work would succeed if its text were accepted.
  testing_support::writeFile(text, "a needle\n");
  testing_support::writeFile(properties, "a=1\n");
  testing_support::writeFile(header, "#define INTVER 1,2,3,4\n");

  static const char kNothingDone[] =
      "Nothing was done: a text of the task would be longer than 16777216 characters. Error: 703. Task ID: 4";
  const struct {
    const char* name;
    std::function<std::unique_ptr<ITask>()> make;
    // This default means a case gives its own line only when it differs from kNothingDone.
    const char* line = kNothingDone;
  } cases[] = {
      {"setvar whose name is refused",
       [] { return makeTask<TaskSetvar>({{"varName", "v${big}${big}"}, {"varValue", "1"}}); }},
      {"setvar whose asExpression is refused",
       [] { return makeTask<TaskSetvar>({{"varName", "v"}, {"varValue", "1"}, {"asExpression", "${big}${big}"}}); }},
      {"findinfile whose variable is refused",
       [&] { return makeTask<TaskFindInFile>({{"file", text}, {"text", "needle"}, {"valuevar", "f${big}${big}"}}); }},
      {"findinfile whose text is refused",
       [&] { return makeTask<TaskFindInFile>({{"file", text}, {"text", "${big}${big}"}, {"valuevar", "found"}}); }},
      {"getsysvar whose variable is refused",
       [] { return makeTask<TaskGetSysVar>({{"name", "PATH"}, {"valuevar", "p${big}${big}"}}); }},
      {"expandsysvar whose text is refused",
       [] { return makeTask<TaskExpandSysVar>({{"text", "%PATH%${big}${big}"}, {"valuevar", "p"}}); }},
      {"loadproperties whose prefix is refused",
       [&] {
         // Loading a=1 with replace on would set a variable under the refused prefix.
         return makeTask<TaskLoadProperties>({{"file", properties}, {"replace", "yes"}, {"varprefix", "${big}${big}."}});
       }},
      {"versionfileread whose variable is refused",
       [&] { return makeTask<TaskVersionFileRead>({{"file", header}, {"valuevar", "v${big}${big}"}}); }},
      {"exit whose message is refused", [] { return makeTask<TaskExit>({{"message", "${big}${big}"}}); }},
      {"echo whose result variable is refused",
       [] {
         auto task = makeTask<TaskEcho>({{"message", "hi"}});
         // Only the result variable's name is too long here. Echo's line names the task and does
         // not say that nothing was done.
         task->setResultVar("r${big}${big}");
         return task;
       },
       "A text of the task would be longer than 16777216 characters. Error: 703. Task name: 'Echo'. Task ID: 4"},
      {"foreach whose items are refused",
       [] {
         auto loop = makeTask<TaskForeach>({{"in", "${big}${big}"}});
         // The child would set 'ran' to 'yes' if the loop ran it for an item, and changedBetween
         // would then report 'ran'.
         auto* child = new TaskSetvar(kId + 1, nullptr);
         EXPECT_EQ(0, child->getPropertiesSetter()->setString("varName", "ran"));
         EXPECT_EQ(0, child->getPropertiesSetter()->setString("varValue", "yes"));
         EXPECT_EQ(0, loop->addChild(child));
         return loop;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Errors only: the runner's details block would expand the result variable itself.
    ScopedLogCapture capture(logger::LogError);
    // A fresh fixture for each case, so no variable or handler state carries over between cases.
    RunFixture f;
    EXPECT_EQ(0, f.variables.set("big", QString(kMaxTextLength / 2 + 1, 'x')));
    const std::unique_ptr<ITask> task = c.make();
    // The snapshot is taken after big is set and the task is built, so only what the run itself
    // changes is compared.
    const QMap<QString, QString> before = variablesOf(f.variables);

    // 703 is the error number given in the expected lines.
    EXPECT_EQ(703, f.run(task.get()));
    EXPECT_EQ(QStringList(), changedBetween(before, variablesOf(f.variables)));
    // On failure every captured error line is printed.
    EXPECT_TRUE(capture.log().contains(c.line)) << capture.log().texts().join('\n').toStdString();
  }
}

// The tasks that never fail for their work still end a refusal by failonerror: with it
// off, the code goes into the result variable and the task returns 0. A loop's break and
// continue have no text of their own but the result variable, whose refusal leaves
// nothing to set.
TEST(TooLongTextsTest, TasksThatNeverFailOtherwiseEndARefusalByFailOnError) {
  // Each case gives a task, the result variable it is given and the value 'r' must hold after each
  // run.
  const struct {
    const char* name;
    std::function<std::unique_ptr<ITask>()> make;
    const char* resultVar;
    const char* result;
  } cases[] = {
      {"echo", [] { return makeTask<TaskEcho>({{"message", "${big}${big}"}}); }, "r", "703"},
      {"exit", [] { return makeTask<TaskExit>({{"message", "${big}${big}"}}); }, "r", "703"},
      {"messagebox", [] { return makeTask<TaskMessagebox>({{"message", "${big}${big}"}}); }, "r", "703"},
      {"question", [] { return makeTask<TaskQuestion>({{"message", "${big}${big}"}}); }, "r", "703"},
      {"sound", [] { return makeTask<TaskSound>({{"type", "${big}${big}"}}); }, "r", "703"},
      {"break", [] { return makeTask<TaskForeachBreak>({}); }, "r${big}${big}", ""},
      {"continue", [] { return makeTask<TaskForeachContinue>({}); }, "r${big}${big}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture capture(logger::LogError);
    RunFixture f;
    EXPECT_EQ(0, f.variables.set("big", QString(kMaxTextLength / 2 + 1, 'x')));
    // A new task is built for each setting, so the 'no' run does not see the 'yes' run's state.
    for (const char* failOnError : {"yes", "no"}) {
      const std::unique_ptr<ITask> task = c.make();
      task->setFailOnError(failOnError);
      task->setResultVar(c.resultVar);
      // With failonerror on, the refusal ends the task with 703; with it off, start returns 0.
      EXPECT_EQ(failOnError == QString("yes") ? 703 : 0,
                task->start(&f.expander, &f.variables, &f.variables, &f.handler, &f.notifications))
          << failOnError;
      // For the first five tasks 'r' receives 703 under both settings. For break and continue the
      // result variable's own name is the refused text, so 'r' is never set and stays empty.
      EXPECT_EQ(c.result, f.var("r"));
    }
    // None of the tasks sent a notification, not even messagebox or question.
    EXPECT_TRUE(f.notifications.messages.empty()) << "nothing was sent";
  }
}


}  // namespace
