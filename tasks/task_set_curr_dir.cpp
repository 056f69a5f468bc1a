/*
 * Changes the process's current directory to the expanded "dir" property and reports how that
 * went. start reads the result variable and fail-on-error flag, then passes the code from run to
 * finishStart together with the setter. run expands and trims the directory and refuses texts that
 * are too long. It then sorts the outcome into four cases: no directory given, a lookup that
 * failed, a missing directory, or the result of the platform call.
 */
#include "tasks/task_set_curr_dir.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "platform/file_system.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

namespace {
const QLatin1String kName("SetCurrDir");
}  // namespace

TaskSetCurrDir::TaskSetCurrDir(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskSetCurrDir::~TaskSetCurrDir() { markInterrupted(); }

int TaskSetCurrDir::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                          IConditionHandler*, INotifications*) {
  // Created first and handed to run, whose refuseTooLongTexts check comes only after every
  // property has been expanded.
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(run(expander, texts), setter, resultVar, failOnError);
}

int TaskSetCurrDir::run(IVariablesExpander* expander, const TextLimitWatch& texts) {
  const QString dir = expandedTrimmed(expander, propertyText(task_texts::kDir));
  if (const int code = refuseTooLongTexts(texts)) return code;
  // An empty or all-blank dir is not an error: the current directory stays as it is and the task
  // reports kOk.
  if (dir.isEmpty()) {
    VLOG_INFO(kName) << "Directory not defined. Task ID: " << getId();
    return task_codes::kOk;
  }
  if (!dirExists(dir)) {
    // When dirExists is false, a nonzero lookupError separates a lookup that failed, reported as
    // kSetCurrentDirectoryFailed, from plain absence, reported as kDirectoryNotFound.
    if (const int error = lookupError(dir)) {
      VLOG_ERROR(kName) << lookupFailureText(dir, error) << ". Task ID: " << getId();
      return task_codes::kSetCurrentDirectoryFailed;
    }
    VLOG_INFO(kName) << "Directory '" << platform::readableName(dir) << "' not found. Task ID: " << getId();
    return task_codes::kDirectoryNotFound;
  }
  // The platform call gets fileSystemPath(dir), while the log lines show readableName(dir). Any
  // nonzero return is logged with its number and becomes kSetCurrentDirectoryFailed.
  const int error = platform::setCurrentDirectory(fileSystemPath(dir));
  if (error != 0) {
    VLOG_ERROR(kName) << "Failed to set current directory to '" << platform::readableName(dir) << "'. Error: " << error
                      << ". Task ID: " << getId();
    return task_codes::kSetCurrentDirectoryFailed;
  }
  VLOG_INFO(kName) << "Current directory was changed to '" << platform::readableName(dir) << "'. Task ID: " << getId();
  return task_codes::kOk;
}
