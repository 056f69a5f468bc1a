/*
 * Loads a properties file into job variables. load expands the file name, the replace switch and
 * the variable prefix, then checks their lengths and the file name. It then lets PropertiesFile
 * read the file with the getter and setter of the run.
 */
#include "tasks/task_load_properties.h"

#include "core/logger.h"
#include "core/properties_file.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

TaskLoadProperties::TaskLoadProperties(std::uint64_t id, ITask* parent)
    : TaskCommon(id, task_texts::kLoadProperties, parent) {}

TaskLoadProperties::~TaskLoadProperties() { markInterrupted(); }

int TaskLoadProperties::start(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                              IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(load(expander, getter, setter, texts), setter, resultVar, failOnError);
}

int TaskLoadProperties::load(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                             const TextLimitWatch& texts) {
  const QString file = expandedTrimmed(expander, propertyText(task_texts::kFile));
  const QString replace = expandedTrimmed(expander, propertyText(task_texts::kReplace));
  const QString prefix = expandedTrimmed(expander, propertyText(task_texts::kVarPrefix));
  if (const int code = refuseTooLongTexts(texts)) return code;
  // A code other than kOk from the name check is returned before any file is read.
  int code = checkFileNamed(file);
  if (code != task_codes::kOk) return code;
  PropertiesFile properties;
  // Any nonzero code from the loader is logged and returned unchanged, so finishStart sees the
  // loader's own code.
  code = properties.load(file, getter, setter, isTrue(replace), prefix);
  if (code != 0)
    VLOG_ERROR(getName()) << "Failed to read properties file ('" << platform::readableName(file)
                          << "'). Error: " << code << ". Task ID: " << getId();
  return code;
}
