/*
 * Plays a sound for the task. If the "file" property names an existing file, that WAV file is
 * played. Otherwise the "type" property picks a success or error sound. Whether anything plays or
 * not, the result variable is set to "0" and 0 is returned. The one exception is texts that are
 * too long: that code goes through finishStart with the fail-on-error flag.
 */
#include "tasks/task_sound.h"

#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "platform/sound.h"
#include "tasks/task_texts.h"

#include <QFileInfo>

#include <initializer_list>

namespace {

const QLatin1String kName("Sound");
const QLatin1String kSoundType("type");

// Whole-word, case-insensitive match against the list: "OK" and "Fail" match, "okay" does not.
bool isAnyOf(const QString& text, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

TaskSound::TaskSound(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskSound::~TaskSound() { markInterrupted(); }

int TaskSound::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter, IConditionHandler*,
                     INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  const QString type = expandedTrimmed(expander, propertyText(kSoundType));
  const QString file = expandedTrimmed(expander, propertyText(task_texts::kFile));
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);
  bool played = false;
  if (!file.isEmpty()) {
    // A relative file is taken against parentDirOf(getFile()), then converted and made absolute
    // before the existence check.
    const QString path =
        QFileInfo(fileSystemPath(makeAbsolutePath(parentDirOf(getFile()), file))).absoluteFilePath();
    if (fileExists(path)) {
      platform::playWavFile(path);
      played = true;
    }
  }
  // The type sound is only a fallback. It plays when file is empty or names no existing file. A
  // type in neither list, such as "warn", plays nothing.
  if (!played && !type.isEmpty()) {
    if (isAnyOf(type, {"success", "s", "ok"}))
      playSuccessSound();
    else if (isAnyOf(type, {"error", "err", "e", "fail"}))
      playErrorSound();
  }
  // The result is written here directly rather than through finishStart, so fail-on-error has no
  // effect on a normal run.
  setVariable(setter, resultVar, QStringLiteral("0"));
  return 0;
}
