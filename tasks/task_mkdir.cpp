/*
 * Creates a directory and its missing parents. run expands the directory property and treats an
 * empty name or an existing directory as success. Otherwise it calls makePath and logs its error
 * number as text when it fails. start passes run's code to finishStart.
 */
#include "tasks/task_mkdir.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "platform/whole_file.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

namespace {
const QLatin1String kName("Mkdir");
}  // namespace

TaskMkdir::TaskMkdir(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskMkdir::~TaskMkdir() { markInterrupted(); }

int TaskMkdir::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter, IConditionHandler*,
                     INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(run(expander, texts), setter, resultVar, failOnError);
}

// The path is used as expanded, without resolving it against the program's directory.
int TaskMkdir::run(IVariablesExpander* expander, const TextLimitWatch& texts) {
  const QString dir = expandedTrimmed(expander, propertyText(task_texts::kDir));
  if (const int code = refuseTooLongTexts(texts)) return code;
  if (dir.isEmpty()) {
    VLOG_INFO(kName) << "Directory to create not defined. Task ID: " << getId();
    return task_codes::kOk;
  }
  if (dirExists(dir)) {
    VLOG_INFO(kName) << "Directory '" << platform::readableName(dir) << "' already exists. Task ID: " << getId();
    return task_codes::kOk;
  }
  int error = 0;
  // Only a failed makePath gives an error result; the number it stores is turned into readable
  // text for the log.
  if (!makePath(dir, &error)) {
    VLOG_ERROR(kName) << "Failed to create directory '" << platform::readableName(dir)
                      << "': " << platform::fileErrorText(static_cast<unsigned>(error)) << ". Task ID: " << getId();
    return task_codes::kCreateDirectoryFailed;
  }
  VLOG_INFO(kName) << "Directory '" << platform::readableName(dir)
                   << "' was created successfully. Task ID: " << getId();
  return task_codes::kOk;
}
