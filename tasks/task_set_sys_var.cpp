/*
 * Sets one environment variable, either for this process or system-wide, from the expanded "name",
 * "value" and "system" properties, and logs a report of the outcome. start passes the code from
 * write to finishStart with the setter, the result variable and the fail-on-error flag. write
 * expands the properties and stops early if any text is too long. It then picks the process or
 * system setter by the "system" flag and builds one report text, which goes to the error or the
 * info log.
 */
#include "tasks/task_set_sys_var.h"

#include "core/environment_access.h"
#include "core/logger.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables_expander.h"
#include "tasks/sys_var_report.h"

namespace {

const QLatin1String kName("SetSysVar");
const QLatin1String kVarName("name");
const QLatin1String kValue("value");
const QLatin1String kSystem("system");

}  // namespace

TaskSetSysVar::TaskSetSysVar(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskSetSysVar::~TaskSetSysVar() { markInterrupted(); }

int TaskSetSysVar::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                         IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(write(expander, texts), setter, resultVar, failOnError);
}

int TaskSetSysVar::write(IVariablesExpander* expander, const TextLimitWatch& texts) {
  const QString name = expandedTrimmed(expander, propertyText(kVarName));
  // The value is expanded but, unlike the name and the flag, not trimmed, so leading and trailing
  // spaces reach the variable.
  QString value = propertyText(kValue);
  expandVariables(expander, value);
  const bool system = isTrue(expandedTrimmed(expander, propertyText(kSystem)));
  if (const int code = refuseTooLongTexts(texts)) return code;

  // Both setters signal success with 0. Any other return counts as failure; its number is not kept
  // or logged.
  const bool ok = system ? setSystemEnvironmentVariable(name, value) == 0
                         : setProcessEnvironmentVariable(name, value) == 0;
  // One of four headers, chosen first by system and then by ok, so the log tells which kind of
  // variable was touched.
  const char* header = system ? (ok ? "System environment variable has been updated"
                                    : "Failed to set system environment variable")
                              : (ok ? "Process environment variable has been updated"
                                    : "Failed to set process environment variable");
  // The same report, naming the variable and its value, goes to the error log on failure (with
  // result kFailed) or to the info log on success (with result 0).
  const QString text = sysVarReport(header, {{"Variable", name}, {"Value", value}}, getId());
  if (!ok) {
    VLOG_ERROR(getName()) << text;
    return kFailed;
  }
  VLOG_INFO(getName()) << text;
  return 0;
}
