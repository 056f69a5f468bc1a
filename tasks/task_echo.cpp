/*
 * Writes the expanded "message" property to the trace log and sets the result variable to "0".
 * "level" and "file" are expanded only so that their length counts against the text limit.
 */
#include "tasks/task_echo.h"

#include "core/logger.h"
#include "core/text_limit.h"
#include "core/variables_expander.h"
#include "tasks/task_texts.h"

namespace {
const QLatin1String kName("Echo");
const QLatin1String kLevel("level");
}  // namespace

TaskEcho::TaskEcho(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskEcho::~TaskEcho() { markInterrupted(); }

int TaskEcho::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter, IConditionHandler*,
                    INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  QString message = propertyText(task_texts::kMessage);
  expandVariables(expander, message);
  // "level" and "file" are read and expanded, but the text always goes to the trace log.
  QString level = propertyText(kLevel);
  expandVariables(expander, level);
  QString file = propertyText(task_texts::kFile);
  expandVariables(expander, file);
  // Only an overlong text goes through finishStart. On the normal path the result variable is set
  // to "0" directly and 0 is returned.
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);
  VLOG_TRACE(kName) << message;
  setVariable(setter, resultVar, QStringLiteral("0"));
  return 0;
}
