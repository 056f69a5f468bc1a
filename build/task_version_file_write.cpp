/*
 * Writes a version, optionally stamped, into a header or .NET version file. start reads the result
 * variable and fail-on-error setting and passes write's code to finishStart. write expands and
 * trims the file, version and autoStamp properties and refuses overlong texts. It logs the
 * attempt, then checks the file name. When autoStamp holds, it replaces the version by
 * stampVersion's result, then writes with the parser chosen by the file's suffix.
 */
#include "build/task_version_file_write.h"

#include "build/h_version_file_parser.h"
#include "build/log_block.h"
#include "build/net_version_file_parser.h"
#include "build/result_codes.h"
#include "build/version_file_text.h"
#include "core/logger.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/version_utils.h"
#include "platform/file_name_codec.h"

namespace {

const QLatin1String kName("VersionFileWrite");
const QLatin1String kFile("file");
const QLatin1String kVersion("version");
const QLatin1String kAutoStamp("autoStamp");

}  // namespace

TaskVersionFileWrite::TaskVersionFileWrite(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskVersionFileWrite::~TaskVersionFileWrite() { markInterrupted(); }

int TaskVersionFileWrite::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                                IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(write(expander, texts), setter, resultVar, failOnError);
}

int TaskVersionFileWrite::write(IVariablesExpander* expander, const TextLimitWatch& texts) {
  const QString file = expandedTrimmed(expander, propertyText(kFile));
  QString version = expandedTrimmed(expander, propertyText(kVersion));
  const QString autoStamp = expandedTrimmed(expander, propertyText(kAutoStamp));
  if (const int code = refuseTooLongTexts(texts)) return code;
  // Logged before the file name is checked, so a refused name still shows what was asked.
  VLOG_INFO(getName()) << logBlock(
      QStringLiteral("Try to update version. "),
      {{"File", platform::readableName(file)}, {"Version", version}, {"Auto stamp", autoStamp}}, getId());
  int code = checkFileNamed(file);
  if (code != build_codes::kOk) return code;

  // A failed stamp returns before any parser runs, so the file is not touched.
  if (isTrue(autoStamp)) {
    QString stamped;
    code = stampVersion(version, stamped);
    if (code != build_codes::kOk) {
      VLOG_ERROR(getName()) << "Failed to generate file version. Error: " << code << ". Task ID: " << getId();
      return code;
    }
    VLOG_INFO(getName()) << "Version has been modified from '" << version << "' to '" << stamped
                         << "'. Task ID: " << getId();
    // From here on the stamped text is what gets written; the line above logs the old and new
    // forms.
    version = stamped;
  }

  const bool net = isNetVersionFile(file);
  // Uses the same suffix rule as the reading task, so a file written here is read back by the same
  // parser.
  code = net ? NetVersionFileParser().writeVersion(file, version) : HVersionFileParser().writeVersion(file, version);
  if (code != build_codes::kOk) {
    VLOG_ERROR(getName()) << (net ? "" : "[start] ") << "Failed to update version in the file '"
                          << platform::readableName(file) << "'. Error: " << code << ". Task ID: " << getId();
  }
  return code;
}
