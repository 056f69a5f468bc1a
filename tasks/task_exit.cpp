/*
 * Asks the runner, through notifications, to interrupt the tasks and passes along the expanded
 * message. Unless a text is over the length limit, the task itself always succeeds with "0".
 */
#include "tasks/task_exit.h"

#include "core/logger.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "tasks/task_callbacks.h"
#include "tasks/task_texts.h"

TaskExit::TaskExit(std::uint64_t id, ITask* parent) : TaskCommon(id, task_texts::kExit, parent) {}

TaskExit::~TaskExit() { markInterrupted(); }

int TaskExit::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                    IConditionHandler*, INotifications* notifications) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  const QString error = expandedTrimmed(expander, propertyText(task_texts::kError));
  const QString message = expandedTrimmed(expander, propertyText(task_texts::kMessage));
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);
  VLOG_INFO(getName()) << "\r\nError: '" << error << "'.\r\n    Message: '" << message << "'.\r\n    Task ID: "
                       << getId();
  if (notifications) {
    // Plain interruption is the default, and only an "error" text that isTrue accepts picks the
    // error kind. With no notifications, nothing is sent, yet the task still reports success.
    int code = INotifications::kInterrupt;
    if (isTrue(error)) {
      code = INotifications::kInterruptWithError;
      VLOG_INFO(getName()) << "Try send message to interrupt tasks (with error). Task ID: " << getId();
    } else {
      VLOG_INFO(getName()) << "Try send message to interrupt tasks. Task ID: " << getId();
    }
    (void)notifications->sendMessage(code, message);  // advisory
  }
  setVariable(setter, resultVar, QStringLiteral("0"));
  return 0;
}
