/*
 * Runs one command line through the command interpreter and stores its exit code as text in the
 * variable named by "exitcodevar". runSystem wraps platform::runShellCommand and maps any native
 * error to kSystemCallFailed. start passes the code from execute to finishStart with the result
 * variable and the fail-on-error flag. execute resets the exit-code variable, refuses an empty
 * command, and runs the command. It stores the exit code and warns when a signal ended the
 * command. The task's result reflects only whether the command could be run, not its exit code.
 */
#include "tasks/task_system.h"

#include "core/logger.h"
#include "core/text_limit.h"
#include "platform/shell_command.h"
#include "platform/stop_signals.h"
#include "tasks/result_codes.h"

namespace {

const QLatin1String kName("System");
const QLatin1String kCmd("cmd");
const QLatin1String kExitCodeVar("exitcodevar");

}  // namespace

// exitCode and *endSignal are filled by runShellCommand. A nonzero native error is logged under
// the tag "System" and replaced by kSystemCallFailed, hiding the native number from the caller.
int runSystem(int& exitCode, const QString& command, int* endSignal) {
  const unsigned error = platform::runShellCommand(command, exitCode, endSignal);
  if (error == 0) return 0;
  VLOG_ERROR("System") << "Failed to call 'runSystem'. Native error: " << error;
  return task_codes::kSystemCallFailed;
}

TaskSystem::TaskSystem(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskSystem::~TaskSystem() { markInterrupted(); }

int TaskSystem::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                      IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(execute(expander, setter, texts), setter, resultVar, failOnError);
}

int TaskSystem::execute(IVariablesExpander* expander, IVariablesSetter* setter, const TextLimitWatch& texts) {
  const QString cmd = expandedTrimmed(expander, propertyText(kCmd));
  const QString exitCodeVar = expandedTrimmed(expander, propertyText(kExitCodeVar));
  if (const int code = refuseTooLongTexts(texts)) return code;
  // Reset to "0" before anything can fail, so the variable never keeps a value from an earlier run
  // when the command is empty or cannot be started.
  setVariable(setter, exitCodeVar, QStringLiteral("0"));
  VLOG_INFO(getName()) << "Task ID: " << getId() << ". Try to execute: \r\n    Command: " << cmd
                       << "\r\n    Exit code variable: " << exitCodeVar << "\r\n";
  if (cmd.isEmpty()) {
    VLOG_INFO(getName()) << "The command to execute not defined. Task ID: " << getId();
    // An empty command is reported as kNoCommand after the attempt has been logged.
    return kNoCommand;
  }
  int exitCode = 0;
  int signal = 0;
  // signal is passed by address so that an ending by signal can be noticed. The exit code is
  // stored either way.
  const int code = runSystem(exitCode, cmd, &signal);
  if (code != 0) {
    setVariable(setter, exitCodeVar, QStringLiteral("0"));
    VLOG_ERROR(getName()) << "Failed to run command. Error: " << code << ". Task ID: " << getId();
    return kRunFailed;
  }
  // Stored as decimal text. A nonzero exit code, for example 1 or 128 + a signal, still leaves the
  // task's result at 0.
  setVariable(setter, exitCodeVar, QString::number(exitCode));
  // Only a warning: an ending by signal does not change the result.
  if (signal != 0)
    VLOG_WARNING(getName()) << "The command was ended by the signal " << platform::signalName(signal)
                            << ". Exit code: " << exitCode << ". Task ID: " << getId();
  VLOG_INFO(getName()) << "Command result: " << exitCode << ". Task ID: " << getId();
  return 0;
}
