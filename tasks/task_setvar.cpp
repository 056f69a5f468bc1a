/*
 * Sets one variable through the variables setter, either to an expanded text or to the value of an
 * expression computed by the condition handler. start passes the code from setValue to finishStart
 * with the result variable and the fail-on-error flag. setValue expands the name and the value,
 * with a length check of its own for the value. It then checks all texts, optionally calculates,
 * and stores the result with setter->set, whose code becomes the task's result.
 */
#include "tasks/task_setvar.h"

#include "core/logger.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables.h"
#include "core/variables_expander.h"
#include "tasks/task_callbacks.h"
#include "tasks/task_texts.h"

TaskSetvar::TaskSetvar(std::uint64_t id, ITask* parent) : TaskCommon(id, task_texts::kSetVar, parent) {}

TaskSetvar::~TaskSetvar() { markInterrupted(); }

int TaskSetvar::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                      IConditionHandler* handler, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(setValue(expander, setter, handler, texts), setter, resultVar, failOnError);
}

int TaskSetvar::setValue(IVariablesExpander* expander, IVariablesSetter* setter, IConditionHandler* handler,
                         const TextLimitWatch& texts) {
  const QString name = expandedTrimmed(expander, propertyText(task_texts::kVarName));
  QString value = propertyText(task_texts::kVarValue);
  // A value too long after expansion stops the task at once with core_codes::kTextTooLong, logged
  // with the variable's name, before asExpression is read or refuseTooLongTexts runs.
  if (expandVariablesChecked(expander, value) != 0) {
    VLOG_ERROR(getName()) << "Failed to update variable: its value is too long. Name: '" << name
                          << "'. Task ID: " << getId();
    return core_codes::kTextTooLong;
  }
  const bool asExpression = isTrue(expandedTrimmed(expander, propertyText(task_texts::kAsExpression)));
  if (const int code = refuseTooLongTexts(texts)) return code;
  // Without a setter nothing is calculated or stored, and the task still reports 0.
  if (!setter) return 0;

  // asExpression takes effect only when a handler is given. With a null handler the expanded value
  // is stored as plain text, even if asExpression is true.
  if (asExpression && handler) {
    QString result;
    const int code = handler->calculate(value, result);
    if (code != 0) {
      VLOG_ERROR(getName()) << "Failed to calculate expression. Expression: '" << value << "'. Error: " << code
                            << ". Task ID: " << getId();
      // The handler's nonzero code is returned unchanged as the task's result, and the variable
      // keeps its old value.
      return code;
    }
    value = result;
  }
  VLOG_INFO(getName()) << "Try to update variable. Name: '" << name << "'. Value: '" << value
                       << "'. Task ID: " << getId();
  // The setter's code is the result, so 0 means the store succeeded. A failure is logged with that
  // code.
  const int code = setter->set(name, value);
  if (code != 0)
    VLOG_ERROR(getName()) << "Failed to update variable. Error: " << code << ". Task ID: " << getId();
  return code;
}
