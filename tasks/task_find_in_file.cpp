/*
 * Searches one file for a text and stores the result of the search, as boolText, in a job
 * variable. start reads the result variable and the fail-on-error setting, then hands the code of
 * run to finishStart. run expands every property and checks their lengths. It then resolves the
 * path against the program's directory, opens only a regular file, reads it through readText and
 * tests the contents with a plain substring search or a regular expression.
 */
#include "tasks/task_find_in_file.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

namespace {

const QLatin1String kName("FindInFile");
// Far beyond any text file a job searches; /dev/zero or a runaway log would
// otherwise fill the memory.
constexpr qint64 kMaxBytes = qint64(256) * 1024 * 1024;
// Read size per step. The limit is checked only between steps, so the buffer can pass kMaxBytes by
// up to one chunk before TooLarge is returned.
constexpr qint64 kChunk = 1024 * 1024;

// Failed comes from a device error at the end of reading and TooLarge from the size limit; run
// turns both into kCannotOpenFile.
enum class ReadResult { Ok, Failed, TooLarge };

// The contents up to the first NUL byte, line ends read as line feeds.
ReadResult readText(QFile& file, QByteArray& out) {
  // Appends chunk after chunk until read returns nothing; file.error() tells end of file from an
  // error. Example: a 300 MiB file without NUL holds 256 MiB after 256 chunks, which is not larger
  // than kMaxBytes, so the 257th chunk makes it larger and stops the read with TooLarge.
  for (;;) {
    const QByteArray chunk = file.read(kChunk);
    if (chunk.isEmpty()) return file.error() == QFileDevice::NoError ? ReadResult::Ok : ReadResult::Failed;
    const int nul = chunk.indexOf('\0');
    // Everything from the NUL on is dropped and reading stops, so a binary file is searched only
    // up to its first zero byte.
    out += nul < 0 ? chunk : chunk.left(nul);
    if (nul >= 0) return ReadResult::Ok;
    if (out.size() > kMaxBytes) return ReadResult::TooLarge;
  }
}

}  // namespace

TaskFindInFile::TaskFindInFile(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskFindInFile::~TaskFindInFile() { markInterrupted(); }

int TaskFindInFile::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                          IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(run(expander, setter, texts), setter, resultVar, failOnError);
}

int TaskFindInFile::run(IVariablesExpander* expander, IVariablesSetter* setter, const TextLimitWatch& texts) {
  using namespace task_texts;
  QString file = expandedTrimmed(expander, propertyText(kFile));
  const QString openExisting = expandedTrimmed(expander, propertyText(kOpenExisting));
  const QString text = expandedTrimmed(expander, propertyText(kText));
  const QString caseInsensitive = expandedTrimmed(expander, propertyText(kCaseInsensitive));
  const QString asRegExp = expandedTrimmed(expander, propertyText(kAsRegExp));
  const QString valueVar = expandedTrimmed(expander, propertyText(kValueVar));
  // Every property is expanded before this single length check, and a refusal returns before any
  // of them is logged or used.
  if (const int code = refuseTooLongTexts(texts)) return code;

  const QString in = indentUnit();
  VLOG_INFO(kName) << "Try to find in the file. \r\n"
                   << in << "File: '" << platform::readableName(file) << "'.\r\n"
                   << in << "Open existing: '" << openExisting << "'.\r\n"
                   << in << "Text: '" << text << "'.\r\n"
                   << in << "Case insensitive: '" << caseInsensitive << "'.\r\n"
                   << in << "As regular expression: '" << asRegExp << "'.\r\n"
                   << in << "Values variable: '" << valueVar << "'.\r\n"
                   << in << "Task ID: " << getId();

  // An empty search text counts as not found and succeeds without touching the file, even when no
  // file is defined or the file is missing.
  if (text.isEmpty()) {
    setVariable(setter, valueVar, falseString());
    VLOG_WARNING(kName) << "Text to search is not defined. Task ID: " << getId();
    return task_codes::kOk;
  }
  if (file.isEmpty()) {
    VLOG_ERROR(kName) << "File not defined! Task ID: " << getId();
    return task_codes::kNotDefined;
  }
  file = programRelativePath(file);
  // If even the lookup failed, the task returns an open error. Otherwise openExisting decides
  // between kFileNotFound and plain success, and in both of these cases the value variable is not
  // written.
  if (!fileExists(file)) {
    if (const int error = lookupError(file)) {
      VLOG_ERROR(kName) << lookupFailureText(file, error) << ". Task ID: " << getId();
      return task_codes::kCannotOpenFile;
    }
    if (isTrue(openExisting)) {
      VLOG_ERROR(kName) << "File '" << platform::readableName(file) << "' not found! Task ID: " << getId();
      return task_codes::kFileNotFound;
    }
    VLOG_WARNING(kName) << "File '" << platform::readableName(file) << "' not found! Task ID: " << getId();
    return task_codes::kOk;
  }
  // Only a regular file: a FIFO would block the run in open() for ever.
  QFile input;
  const ReadOpenResult opened = openRegularFile(input, file, QIODevice::ReadOnly | QIODevice::Text);
  if (opened != ReadOpenResult::Opened) {
    VLOG_ERROR(kName) << "Failed to open the file '" << platform::readableName(file) << "'! "
                      << (opened == ReadOpenResult::NotRegularFile ? "It is not a regular file. " : "")
                      << "Task ID: " << getId();
    return task_codes::kCannotOpenFile;
  }
  QByteArray bytes;
  switch (readText(input, bytes)) {
    case ReadResult::Ok: break;
    case ReadResult::Failed:
      VLOG_ERROR(kName) << "Failed to read the file '" << platform::readableName(file) << "'! Task ID: " << getId();
      return task_codes::kCannotOpenFile;
    case ReadResult::TooLarge:
      VLOG_ERROR(kName) << "The file '" << platform::readableName(file) << "' is larger than " << kMaxBytes
                        << " bytes and is not searched! Task ID: " << getId();
      return task_codes::kCannotOpenFile;
  }
  // The bytes are decoded as UTF-8, so the search text is compared with characters, not raw bytes.
  const QString contents = QString::fromUtf8(bytes);
  bool found = false;
  if (isTrue(asRegExp)) {
    // Always case-sensitive; an invalid expression matches nothing.
    const QRegularExpression expression(text);
    found = expression.isValid() && expression.match(contents).hasMatch();
  } else {
    // The case-insensitive property takes effect on this path only.
    found = contents.contains(text, isTrue(caseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive);
  }
  setVariable(setter, valueVar, boolText(found));
  return task_codes::kOk;
}
