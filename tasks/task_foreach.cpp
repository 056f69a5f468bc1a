/*
 * Runs its child tasks once for each comma-separated item of a list, with the current item visible
 * to them under a chosen variable name. For each pass, start builds a scope holding only the item,
 * placed over the caller's expander, and processChildTasks runs the children in order within it.
 * Child tasks steer the loop through onMessage, which only raises the break_ or continue_ flag
 * under its mutex. The flags are read after each child and after each pass.
 */
#include "tasks/task_foreach.h"

#include "core/interrupted.h"
#include "core/logger.h"
#include "core/result_codes.h"
#include "core/scoped_variables_expander.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables_expander_helper.h"
#include "core/variables_mgr.h"
#include "tasks/result_codes.h"
#include "tasks/task_runner.h"
#include "tasks/task_texts.h"

#include <QMutexLocker>
#include <QStringList>

namespace {

// Strips quotes layer by layer. Double-quote removal repeats while it reports a removal, then one
// single-quote removal is tried, and the loop ends only when that removes nothing. The result is
// then trimmed.
QString unquoted(QString text) {
  for (;;) {
    while (unquoteDoubleQuotes(text, true)) {
    }
    if (!unquoteSingleQuotes(text, true)) break;
  }
  return text.trimmed();
}

}  // namespace

TaskForeach::TaskForeach(std::uint64_t id, ITask* parent) : TaskContainer(id, task_texts::kForeach, parent) {}

TaskForeach::~TaskForeach() { markInterrupted(); }

// Reads a flag under its mutex and clears it only when asked. A read without clearing lets the
// caller one level up see the same flag again.
bool TaskForeach::takeFlag(QMutex& mutex, bool& flag, bool clear) {
  QMutexLocker lock(&mutex);
  const bool value = flag;
  if (clear) flag = false;
  return value;
}

void TaskForeach::setFlag(QMutex& mutex, bool& flag, bool value) {
  QMutexLocker lock(&mutex);
  flag = value;
}

// Any text other than the two trimmed keywords is ignored, and every message returns 0.
int TaskForeach::onMessage(const QString& message) {
  const QString text = message.trimmed();
  if (text == task_texts::kBreakMessage)
    setFlag(breakMutex_, break_, true);
  else if (text == task_texts::kContinueMessage)
    setFlag(continueMutex_, continue_, true);
  return 0;
}

int TaskForeach::start(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                       IConditionHandler* handler, INotifications* notifications) {
  const QString tag = task_texts::kForeach;
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);

  QString itemName = unquoted(expandedTrimmed(expander, propertyText(task_texts::kItem)));
  const QString items = unquoted(expandedTrimmed(expander, propertyText(task_texts::kIn)));
  // An empty item name falls back to the same text that names the item property.
  if (itemName.isEmpty()) itemName = task_texts::kItem;
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);

  VLOG_INFO(tag) << "Try to process internal tasks. \r\n    Items: '" << items << "'.\r\n    Item name: '"
                 << itemName << "'.\r\n    Number of child tasks: " << getChildCount() << ".\r\n    Task ID: "
                 << getId();

  // A macro that calls itself may run this loop again from inside its own pass;
  // the outer pass must get its own break and continue state back.
  const bool outerBreak = takeFlag(breakMutex_, break_, true);
  const bool outerContinue = takeFlag(continueMutex_, continue_, true);

  int code = 0;
  // Empty pieces are dropped twice: SkipEmptyParts removes those between adjacent commas, and the
  // trim below removes pieces of spaces only. So "a,,b, " gives two passes.
  const QStringList parts = items.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& rawPart : parts) {
    if (isInterrupted()) {
      code = reportInterrupted(tag, "The loop", getId());
      break;
    }
    if (isInterruptTasks(getter)) break;
    const QString part = rawPart.trimmed();
    if (part.isEmpty()) continue;
    VariablesMgr item;
    (void)item.set(itemName, part);  // cannot-fail
    // Each pass gets a fresh store, so one pass's item value is not seen by the next.
    ScopedVariablesExpander passExpander(VariablesExpanderHelper::KindHash, &item, expander);
    // Every pass overwrites the code, so the loop reports the code of the last pass it ran.
    code = processChildTasks(&passExpander, getter, setter, handler, notifications);
    if (code != 0 && isInterruptTasksOnError(getter)) break;
    if (takeFlag(breakMutex_, break_, false)) {
      VLOG_INFO(tag) << "Break. Task ID: " << getId();
      break;
    }
  }

  // Restoring the saved values hands an enclosing run of the same task exactly the state it had
  // before this run began.
  setFlag(breakMutex_, break_, outerBreak);
  setFlag(continueMutex_, continue_, outerContinue);
  return finishStart(code, setter, resultVar, failOnError);
}

int TaskForeach::processChildTasks(IVariablesExpander* expander, IVariablesGetter* getter,
                                   IVariablesSetter* setter, IConditionHandler* handler,
                                   INotifications* notifications) {
  const QString tag = task_texts::kForeach;
  int code = 0;
  for (int index = 0; index < getChildCount(); ++index) {
    if (isInterrupted()) return core_codes::kInterrupted;
    if (isInterruptTasks(getter)) return code;
    ITask* child = nullptr;
    code = getChild(index, &child);
    if (code != 0) {
      VLOG_ERROR(tag) << "Failed to get child task object by index. Error: " << code << ". Index: " << index
                      << ". Task ID: " << getId();
      return code;
    }
    code = startTask(tag, child, expander, getter, setter, handler, notifications, getTaskProjectPreprocessor());
    if (code != 0) {
      if (isInterruptTasksOnError(getter)) {
        VLOG_ERROR(tag) << "Failed to process tasks! Processing of following tasks will be interrupted. Error: "
                        << code << ". Task name: '" << child->getName() << "'. Task ID: " << child->getId()
                        << ". ";
        return code;
      }
      VLOG_WARNING(tag) << "Failed to process tasks! Processing of following tasks will be continued. Error: "
                        << code << ". Task name: '" << child->getName() << "'. Task ID: " << child->getId()
                        << ". ";
    }
    // Break returns without clearing its flag, so start also ends the whole loop. Continue is
    // cleared when taken and ends only the current pass.
    if (takeFlag(breakMutex_, break_, false)) {
      VLOG_INFO(tag) << "Break. Task ID: " << getId();
      return code;
    }
    if (takeFlag(continueMutex_, continue_, true)) {
      VLOG_INFO(tag) << "Continue. Task ID: " << getId();
      return code;
    }
  }
  return code;
}
