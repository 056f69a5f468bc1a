/*
 * Expands the task's message and shows it as a yes/no question, then writes the answer as true or
 * false text into the result variable. A text refused for its length ends the task through
 * finishStart before anything is shown. With no terminal to answer, the answer counts as No and a
 * warning is logged.
 */
#include "tasks/task_question.h"

#include "core/logger.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables_expander.h"
#include "platform/message_box.h"
#include "tasks/task_texts.h"

namespace {
const QLatin1String kName("Question");
}  // namespace

TaskQuestion::TaskQuestion(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskQuestion::~TaskQuestion() { markInterrupted(); }

int TaskQuestion::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                        IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  QString message = propertyText(task_texts::kMessage);
  expandVariables(expander, message);
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);
  // An empty message shows nothing, returns 0 and leaves the result variable untouched.
  if (message.isEmpty()) return 0;
  const platform::QuestionAnswer answer = platform::showQuestion(QStringLiteral("BUILD SYSTEM"), message);
  if (answer == platform::QuestionAnswer::Unattended)
    VLOG_WARNING(kName) << "No one could answer the question (no terminal): the answer is No. Question: '" << message
                        << "'. Task ID: " << getId();
  // Every answer other than Yes, including Unattended, writes the false text.
  setVariable(setter, resultVar, answer == platform::QuestionAnswer::Yes ? trueString() : falseString());
  return 0;
}
