#include "core/caught_output.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "platform/file_name_codec.h"
#include "platform/whole_file.h"

#include <QHash>
#include <QMutex>

#include <cerrno>
#include <new>

namespace {

const char kTag[] = "ProcessHelper";

// The latest open of each output path, so that an earlier program still running gives
// the file up to a later one of the run.
QMutex g_openedMutex;
QHash<QString, quint64> g_opened;
quint64 g_lastSerial = 0;

// The length of text without a last UTF-8 character that has not come whole.
int wholeCharacters(const char* text, int size) {
  int tail = 0;  // continuation bytes at the end
  while (tail < 3 && tail < size && (static_cast<unsigned char>(text[size - 1 - tail]) & 0xC0) == 0x80) ++tail;
  if (tail == size) return size;
  const unsigned char lead = static_cast<unsigned char>(text[size - 1 - tail]);
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length > tail + 1 ? size - tail - 1 : size;
}

// One entry of the log, which ends its last line.
void logLines(const char* data, int size, bool ended) {
  // By length: Qt 5 decodes a QByteArray only up to its first NUL.
  QString text = QString::fromUtf8(data, size);
  if (text.isEmpty()) return;
  if (!ended) text += QLatin1Char('\n');
  logger::makeRawLogClient(logger::LogManager::instance()) << text;
}

}  // namespace

void CaughtOutput::openFile(const QString& path) {
  release();
  failed_ = false;
  written_ = false;
  path_ = path;
  key_ = cleanAbsolutePath(path);
  {
    QMutexLocker lock(&g_openedMutex);
    serial_ = ++g_lastSerial;
    g_opened.insert(key_, serial_);
  }
  int error = makeParentPath(path) ? 0 : lookupError(absoluteDirPath(path));
  if (error == 0) error = file_.open(fileSystemPath(path));
  if (error != 0) {
    // Fails the run as a write would; the output still goes to the log.
    failed_ = true;
    VLOG_ERROR(kTag) << "Failed to open file: '" << platform::readableName(path)
                     << "': " << platform::fileErrorText(static_cast<unsigned>(error)) << ".";
  }
}

void CaughtOutput::passOn(Channel channel, const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  written_ = true;
  writeToFile(bytes);
  // Out of memory here, a piece of the log is lost rather than the run.
  try {
    QByteArray& unfinished = unfinished_[channel];
    const int lineEnd = bytes.lastIndexOf('\n');
    if (lineEnd >= 0) {
      // Whole lines at once; what follows the last waits for its end.
      if (unfinished.isEmpty()) {
        logLines(bytes.constData(), lineEnd + 1, true);
      } else {
        unfinished.append(bytes.constData(), lineEnd + 1);
        logLines(unfinished.constData(), unfinished.size(), true);
        unfinished.clear();
      }
      unfinished.append(bytes.constData() + lineEnd + 1, bytes.size() - lineEnd - 1);
    } else {
      unfinished += bytes;
    }
    // A backlog without line ends goes out in pieces, moved down once at the end.
    int from = 0;
    while (unfinished.size() - from >= kMaxUnfinishedBytes) {
      const int cut = wholeCharacters(unfinished.constData() + from, kMaxUnfinishedBytes);
      logLines(unfinished.constData() + from, cut, false);
      from += cut;
    }
    if (from > 0) unfinished.remove(0, from);
  } catch (const std::bad_alloc&) {
    unfinished_[channel].clear();
  }
}

void CaughtOutput::endLines() {
  for (QByteArray& unfinished : unfinished_) {
    try {
      logLines(unfinished.constData(), unfinished.size(), false);
    } catch (const std::bad_alloc&) {
    }
    unfinished.clear();
  }
}

void CaughtOutput::finish() {
  endLines();
  if (file_.isOpen() && !failed_ && !takenOver() && (written_ || !file_.isNew())) {
    if (const int error = file_.keep()) fail("write", error);
  }
  release();
}

void CaughtOutput::writeToFile(const QByteArray& bytes) {
  if (!file_.isOpen() || failed_) return;
  if (takenOver()) {
    file_.discard();
    return;
  }
  const int error = file_.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // A stop: what reached the file stays as it is, and the run ends anyway.
  if (error == platform::kStopped)
    file_.discard();
  else if (error != 0)
    fail("write", error);
}

void CaughtOutput::fail(const char* what, int error) {
  // After a failed write the file is left alone; the output still goes to the log.
  failed_ = true;
  file_.discard();
  VLOG_ERROR(kTag) << "Failed to " << what << " file: '" << platform::readableName(path_)
                   << "': " << platform::fileErrorText(static_cast<unsigned>(error)) << ".";
}

bool CaughtOutput::takenOver() const {
  if (serial_ == 0) return false;
  QMutexLocker lock(&g_openedMutex);
  return g_opened.value(key_) != serial_;
}

void CaughtOutput::release() {
  if (serial_ != 0) {
    QMutexLocker lock(&g_openedMutex);
    if (g_opened.value(key_) == serial_) g_opened.remove(key_);
  }
  serial_ = 0;
  file_.discard();
}
