/*
 * Copies one environment variable into a job variable. read expands the name, the target variable
 * and the system switch, then reads the value from the process environment. When system is true it
 * reads from the system-wide environment instead, with expansion of %name% as a fallback. start
 * passes the resulting code to finishStart.
 */
#include "tasks/task_get_sys_var.h"

#include "core/environment_access.h"
#include "core/logger.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "tasks/sys_var_report.h"

namespace {

const QLatin1String kName("GetSysVar");
const QLatin1String kVarName("name");
const QLatin1String kValueVar("valuevar");
const QLatin1String kSystem("system");

}  // namespace

TaskGetSysVar::TaskGetSysVar(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskGetSysVar::~TaskGetSysVar() { markInterrupted(); }

int TaskGetSysVar::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                         IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(read(expander, setter, texts), setter, resultVar, failOnError);
}

int TaskGetSysVar::read(IVariablesExpander* expander, IVariablesSetter* setter, const TextLimitWatch& texts) {
  const QString name = expandedTrimmed(expander, propertyText(kVarName));
  const QString valueVar = expandedTrimmed(expander, propertyText(kValueVar));
  // Any text that isTrue rejects selects the process environment.
  const bool system = isTrue(expandedTrimmed(expander, propertyText(kSystem)));
  if (const int code = refuseTooLongTexts(texts)) return code;

  QString value;
  const char* received = nullptr;
  const char* failed = nullptr;
  // Only the process environment is asked unless system is true, and a failure there has no
  // fallback.
  if (!system) {
    if (getProcessEnvironmentVariable(value, name) == 0)
      received = "Process environment variable has been received";
    else
      failed = "Failed to get process environment variable";
  } else if (getSystemEnvironmentVariable(value, name) == 0) {
    received = "System environment variable has been received";
  } else if (expandEnvironmentStrings(value, QLatin1Char('%') + name + QLatin1Char('%')) == 0) {
    // Missing system-wide: the process variable of that name, or the reference itself.
    received = "System environment variable has been received (*)";
  } else {
    failed = "Failed to get system environment variable";
  }

  // On failure the target variable is not written and kFailed is returned. The value logged is
  // whatever the failed lookup left in it.
  if (failed) {
    VLOG_ERROR(getName()) << sysVarReport(
        failed, {{"Variable", name}, {"Value", value}, {"Variable name to save value", valueVar}}, getId());
    return kFailed;
  }
  setVariable(setter, valueVar, value);
  VLOG_INFO(getName()) << sysVarReport(
      received, {{"Variable", name}, {"Value", value}, {"Variable name to save value", valueVar}}, getId());
  return 0;
}
