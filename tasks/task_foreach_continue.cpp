/*
 * Asks the parent task to skip the rest of its current pass by sending it the continue message,
 * and ignores the reply; with no parent nothing is sent. Either way the result variable is set to
 * "0" and 0 is returned, unless a property text is refused as too long.
 */
#include "tasks/task_foreach_continue.h"

#include "core/logger.h"
#include "core/text_limit.h"
#include "tasks/task_texts.h"

TaskForeachContinue::TaskForeachContinue(std::uint64_t id, ITask* parent)
    : TaskCommon(id, task_texts::kForeachContinue, parent) {}

TaskForeachContinue::~TaskForeachContinue() { markInterrupted(); }

int TaskForeachContinue::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                               IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);
  if (ITask* parent = getParent()) {
    VLOG_INFO(getName()) << "Send 'continue' message. Task ID: " << getId();
    (void)parent->onMessage(task_texts::kContinueMessage);  // advisory
  }
  setVariable(setter, resultVar, QStringLiteral("0"));
  return 0;
}
