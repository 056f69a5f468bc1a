/*
 * Shows a message box with the expanded message and an icon chosen by a keyword, then writes "0"
 * to the result variable. An empty message shows nothing.
 */
#include "tasks/task_messagebox.h"

#include "core/text_limit.h"
#include "core/variables_expander.h"
#include "platform/message_box.h"
#include "tasks/task_texts.h"

namespace {

const QLatin1String kName("Messagebox");
const QLatin1String kIcon("icon");

struct IconWord {
  const char* word;
  int kind;
};

// Matched with letter case: "Warning" is not "warning".
const IconWord kIcons[] = {
    {"info", platform::BoxInformation},
    {"warning", platform::BoxWarning},
    {"error", platform::BoxError},
    {"stop", platform::BoxStop},
};

// Unknown or empty keywords fall back to the information icon.
int boxKindOf(const QString& icon) {
  for (const IconWord& i : kIcons)
    if (icon == QLatin1String(i.word)) return i.kind;
  return platform::BoxInformation;
}

}  // namespace

TaskMessagebox::TaskMessagebox(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskMessagebox::~TaskMessagebox() { markInterrupted(); }

int TaskMessagebox::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                          IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  QString message = propertyText(task_texts::kMessage);
  expandVariables(expander, message);
  // The texts are expanded but not trimmed, so " warning" does not match and shows the information
  // icon. The icon text is read only when there is a message.
  QString icon = message.isEmpty() ? QString() : propertyText(kIcon);
  expandVariables(expander, icon);
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);
  if (!message.isEmpty())
    (void)platform::showMessageBox(boxKindOf(icon), QStringLiteral("BUILD SYSTEM"), message);  // always-zero
  // Success is reported whatever showMessageBox returned.
  setVariable(setter, resultVar, QStringLiteral("0"));
  return 0;
}
