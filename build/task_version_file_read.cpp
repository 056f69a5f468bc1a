/*
 * Reads the version from a header or .NET version file into a variable. start creates the
 * text-limit watch, reads the result variable and fail-on-error setting, and hands read's code to
 * finishStart together with them. read expands and trims the file and variable properties, checks
 * the file name, then chooses the parser by the file's suffix. The variable is set only when the
 * parser succeeded.
 */
#include "build/task_version_file_read.h"

#include "build/h_version_file_parser.h"
#include "build/net_version_file_parser.h"
#include "build/result_codes.h"
#include "build/version_file_text.h"
#include "core/logger.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"

namespace {

const QLatin1String kName("VersionFileRead");
const QLatin1String kFile("file");
const QLatin1String kValueVar("valuevar");

}  // namespace

TaskVersionFileRead::TaskVersionFileRead(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskVersionFileRead::~TaskVersionFileRead() { markInterrupted(); }

int TaskVersionFileRead::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                               IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(read(expander, setter, texts), setter, resultVar, failOnError);
}

int TaskVersionFileRead::read(IVariablesExpander* expander, IVariablesSetter* setter, const TextLimitWatch& texts) {
  const QString file = expandedTrimmed(expander, propertyText(kFile));
  const QString valueVar = expandedTrimmed(expander, propertyText(kValueVar));
  // Checked after both expansions, so an overlong text in either property stops the task before
  // the file is opened.
  if (const int code = refuseTooLongTexts(texts)) return code;
  int code = checkFileNamed(file);
  if (code != build_codes::kOk) return code;

  QString version;
  if (isNetVersionFile(file)) {
    // The .NET parser also reports a file version; it is dropped here, and only the version goes
    // to the variable.
    QString fileVersion;
    code = NetVersionFileParser().readVersion(file, version, fileVersion);
  } else {
    code = HVersionFileParser().readVersion(file, version);
  }
  // On a parser failure the code is returned as it is, and the variable is left unset.
  if (code != build_codes::kOk) {
    VLOG_ERROR(getName()) << "Failed to read version from file '" << platform::readableName(file)
                          << "'. Error: " << code << ". Task ID: " << getId();
    return code;
  }
  setVariable(setter, valueVar, version);
  return build_codes::kOk;
}
