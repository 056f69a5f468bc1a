/*
 * Writes the expanded "text" items into a file, either appending to it or replacing its contents.
 * The optional "openExisting" and "createNew" flags require the file to exist or to be absent. run
 * expands the properties, checks their lengths, logs the attempt and resolves the path. It then
 * enforces those flags and only afterwards builds the bytes with putTogether, which watches the
 * task's interrupt flag. Finally it hands the bytes to writeWholeFile or appendToFile. Each
 * failure maps to its own task code; write failures go through reportFileWriteFailure.
 */
#include "tasks/task_write_file.h"

#include "core/file_utils.h"
#include "core/interrupted.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables_expander.h"
#include "platform/file_name_codec.h"
#include "platform/whole_file.h"
#include "tasks/file_write_failure.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <vector>

namespace {

const QLatin1String kName("WriteFile");

// Characters of an item turned into bytes between two looks at the stop.
constexpr int kPieceChars = 1 << 20;

// How the text was put together.
enum class Made { Whole, Stopped, TooLarge };

// The items' UTF-8 bytes, each up to its first NUL, put together a piece at a time so
// that a stop is heard while a large text is made.
Made putTogether(const std::vector<QString>& items, const std::atomic<bool>* stop, QByteArray& bytes) {
  // The reserve uses the total UTF-16 length, capped at the int maximum for QByteArray. For ASCII
  // text this matches the byte count exactly. Other text can need more bytes, as in "é", which is
  // 1 character and 2 bytes, and the array then grows.
  qint64 chars = 0;
  for (const QString& item : items) chars += item.size();
  try {
    bytes.reserve(static_cast<int>(std::min<qint64>(chars, std::numeric_limits<int>::max())));
    for (const QString& item : items) {
      for (int at = 0; at < item.size();) {
        // The stop is read before every piece. The relaxed load suffices because only the flag
        // itself is read.
        if (stop->load(std::memory_order_relaxed)) return Made::Stopped;
        // For example, with 1,048,577 characters and a high surrogate at index 1,048,575, n grows
        // to 1,048,577 so the low surrogate joins its pair.
        int n = std::min(kPieceChars, item.size() - at);
        // A pair of surrogates stays whole.
        if (at + n < item.size() && item.at(at + n - 1).isHighSurrogate()) ++n;
        const QStringRef piece = item.midRef(at, n);
        // A NUL ends its item: "ab\0cd" adds only "ab", and the next item follows.
        const int nul = piece.indexOf(QChar(0));
        bytes += (nul < 0 ? piece : piece.left(nul)).toUtf8();
        if (nul >= 0) break;
        at += n;
      }
    }
  } catch (const std::bad_alloc&) {
    // Cleared so that no partial text is left for the caller, who reports TooLarge as
    // kCannotOpenFile.
    bytes.clear();
    return Made::TooLarge;
  }
  return Made::Whole;
}

}  // namespace

TaskWriteFile::TaskWriteFile(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskWriteFile::~TaskWriteFile() { markInterrupted(); }

int TaskWriteFile::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                         IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(run(expander, texts), setter, resultVar, failOnError);
}

int TaskWriteFile::run(IVariablesExpander* expander, const TextLimitWatch& texts) {
  using namespace task_texts;
  QString file = expandedTrimmed(expander, propertyText(kFile));
  const QString openExisting = expandedTrimmed(expander, propertyText(kOpenExisting));
  const QString truncate = expandedTrimmed(expander, propertyText(kTruncate));
  const QString createNew = expandedTrimmed(expander, propertyText(kCreateNew));
  std::vector<QString> items;
  (void)getProperties()->getStringList(kText, items);  // no list: nothing to write
  // Items are expanded but not trimmed, so their spaces and line breaks are written as given.
  for (QString& item : items) expandVariables(expander, item);
  if (const int code = refuseTooLongTexts(texts)) return code;

  const QString in = indentUnit();
  VLOG_INFO(kName) << "Try to write into file. \r\n"
                   << in << "File: '" << platform::readableName(file) << "'.\r\n"
                   << in << "Open existing: '" << openExisting << "'.\r\n"
                   << in << "Truncate: '" << truncate << "'.\r\n"
                   << in << "Create new: '" << createNew << "'.\r\n"
                   << in << "Text items to write: " << items.size() << ".\r\n"
                   << in << "Task ID: " << getId();

  if (file.isEmpty()) {
    VLOG_ERROR(kName) << "File not defined! Task ID: " << getId();
    return task_codes::kNotDefined;
  }
  // The checks and the write use the converted path, while the log line above shows the name as
  // given.
  file = programRelativePath(file);
  // Existence is looked up only when one of the two flags asks for it. A failed lookup stops the
  // task with kCannotOpenFile before either rule is applied. With both flags true no write can
  // happen: an existing file gives kFileExists and a missing one gives kFileNotFound.
  const bool checked = isTrue(openExisting) || isTrue(createNew);
  const bool exists = checked && fileExists(file);
  if (checked && !exists) {
    if (const int error = lookupError(file)) {
      VLOG_ERROR(kName) << lookupFailureText(file, error) << ". Task ID: " << getId();
      return task_codes::kCannotOpenFile;
    }
  }
  if (isTrue(openExisting) && !exists) {
    VLOG_ERROR(kName) << "File '" << platform::readableName(file) << "' not found! Task ID: " << getId();
    return task_codes::kFileNotFound;
  }
  if (isTrue(createNew) && exists) {
    VLOG_ERROR(kName) << "File '" << platform::readableName(file) << "' already exists! Task ID: " << getId();
    return task_codes::kFileExists;
  }
  QByteArray bytes;
  // Bytes are built only after every check has passed, so a refused file costs no encoding.
  const Made made = putTogether(items, interruptFlag(), bytes);
  // A stop during encoding returns before the file is touched.
  if (made == Made::Stopped) return reportInterrupted(kName, "Writing", getId());
  if (made == Made::TooLarge) {
    VLOG_ERROR(kName) << "Failed to write the file '" << platform::readableName(file) << "'! Its text does not fit in memory. Task ID: "
                      << getId();
    return task_codes::kCannotOpenFile;
  }
  // A truncating write replaces the file only once the new text is whole, or puts the old
  // text back; a failed append is cut back, and so is one that a stop cuts short. Where
  // even that fails, the log says so.
  platform::WriteStep failedAt = platform::WriteStep::Open;
  const QString path = fileSystemPath(file);
  // A true truncate replaces the file; any other value, including an empty one, appends.
  const unsigned error = isTrue(truncate) ? platform::writeWholeFile(path, bytes, failedAt)
                                          : platform::appendToFile(path, bytes, failedAt);
  if (error != 0) {
    // failedAt starts at Open and is read only when error is nonzero, to choose "open" or "write"
    // for the message.
    const char* what = failedAt == platform::WriteStep::Open ? "open" : "write";
    return reportFileWriteFailure(kName, getId(), error, failedAt,
                                  QLatin1String("Failed to ") + QLatin1String(what) + QLatin1String(" the file '") +
                                      platform::readableName(file) + QLatin1String("'! "));
  }
  return task_codes::kOk;
}
