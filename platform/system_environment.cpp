#include "platform/system_environment.h"

#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/stop_signals.h"
#include "platform/unique_fd.h"
#include "platform/whole_file.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace platform {

const char kSystemEnvironmentKeyPath[] =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

namespace {

const char kSystemEnvironmentSubkey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment\\";
const char kDefaultFile[] = "/etc/environment";
// The file is a list of lines that every login reads: anything larger is not that file.
// A change holds it about three times in memory (the old text, the new one, and the part
// that a write in place keeps to put back).
const qint64 kMaxFileSize = 256 * 1024 * 1024;

struct RootName {
  const char* name;
  RegistryRootKey key;
};

const RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", RegistryRootKey::ClassesRoot},
    {"HKEY_CURRENT_USER", RegistryRootKey::CurrentUser},
    {"HKCU", RegistryRootKey::CurrentUser},
    {"HKEY_LOCAL_MACHINE", RegistryRootKey::LocalMachine},
    {"HKLM", RegistryRootKey::LocalMachine},
    {"HKEY_USERS", RegistryRootKey::Users},
    {"HKU", RegistryRootKey::Users},
    {"HKEY_CURRENT_CONFIG", RegistryRootKey::CurrentConfig},
    {"HKCC", RegistryRootKey::CurrentConfig},
};

[[nodiscard]] unsigned lastError() { return static_cast<unsigned>(lastErrno()); }

std::atomic<int> g_lockWaitMs{kSystemEnvironmentLockWaitMs};

// Non-blocking, so that a pipe in the file's place is refused instead of waited on.
int openForReading(const QByteArray& path) {
  int fd = -1;
  if (const int error = openUnlessStopped(AT_FDCWD, path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, fd)) {
    errno = error;
    return -1;
  }
  return fd;
}

// The file as it stands, shared with other readers while no writer changes it in place:
// 0, ETIMEDOUT, kStopped for a stop, or errno.
[[nodiscard]] unsigned openForRead(const QByteArray& path, int& fd) {
  UniqueFd file(openForReading(path));
  if (file.get() < 0) return lastError();
  int rc = tryFileLock(file.get(), FileLock::Shared);
  if (heldByAnother(rc)) rc = waitForFileLock(file.get(), FileLock::Shared, g_lockWaitMs.load());
  if (rc == ETIMEDOUT || rc == kStopped) return static_cast<unsigned>(rc);
  fd = file.release();
  return 0;
}

// The file's text, kMaxFileSize at most (EFBIG); ENOMEM where it does not fit in memory.
[[nodiscard]] unsigned readAll(int fd, QByteArray& content) {
  content.clear();
  char buffer[65536];
  try {
    for (;;) {
      std::size_t n = 0;
      if (const int error = readUnlessStopped(fd, buffer, sizeof(buffer), content.size(), n))
        return static_cast<unsigned>(error);
      if (n == 0) return 0;
      if (content.size() + static_cast<qint64>(n) > kMaxFileSize) return EFBIG;
      content.append(buffer, static_cast<int>(n));
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
}

// The name of a line "NAME=value", blanks around the name ignored; empty for a
// comment, an empty line or a line without "=".
QByteArray lineName(const QByteArray& line) {
  const QByteArray trimmed = line.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith('#')) return QByteArray();
  const int eq = line.indexOf('=');
  return eq < 0 ? QByteArray() : line.left(eq).trimmed();
}

QByteArray lineValue(QByteArray line) {
  if (line.endsWith('\r')) line.chop(1);
  QByteArray value = line.mid(line.indexOf('=') + 1);
  if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
  return value;
}

// One line of a text: from start up to its line end (or the text's end).
struct LineSpan {
  int start = -1;
  int end = -1;
};

// Later lines override earlier ones, as when the file is read at login. The lines are
// looked at where they stand, not copied out of a file that may be large.
LineSpan lastLineOf(const QByteArray& text, const QByteArray& name) {
  LineSpan found;
  for (int start = 0; start < text.size();) {
    int end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    if (lineName(QByteArray::fromRawData(text.constData() + start, end - start)) == name) found = {start, end};
    start = end + 1;
  }
  return found;
}

bool isWritableName(const QByteArray& name) {
  if (name.isEmpty() || name.startsWith('#')) return false;
  for (char c : name)
    if (c == '=' || c == '\0' || c == '\n' || c == '\r' || c == ' ' || c == '\t') return false;
  return true;
}

bool isWritableValue(const QByteArray& value) {
  return !value.contains('\n') && !value.contains('\r') && !value.contains('\0');
}

// Quoted when the bare text would not read back the same.
QByteArray formatLine(const QByteArray& name, const QByteArray& value) {
  bool quote = false;
  for (char c : value)
    if (c == ' ' || c == '\t' || c == '#' || c == '"' || c == '\'') quote = true;
  return name + '=' + (quote ? '"' + value + '"' : value);
}

}  // namespace

RegistryRootKey parseRegistryRootKey(const QString& name) {
  for (const RootName& root : kRootNames)
    if (name == QLatin1String(root.name)) return root.key;
  return RegistryRootKey::None;
}

bool splitRegistryPath(const QString& path, RegistryRootKey& root, QString& subkey) {
  const int slash = path.indexOf(QLatin1Char('\\'));
  if (slash < 0) return false;
  const RegistryRootKey key = parseRegistryRootKey(path.left(slash));
  if (key == RegistryRootKey::None) return false;
  root = key;
  subkey = path.mid(slash + 1);
  if (!subkey.isEmpty() && !subkey.endsWith(QLatin1Char('\\'))) subkey += QLatin1Char('\\');
  return true;
}

QString systemEnvironmentFilePath() {
  const QString replaced = qEnvironmentVariable("VARKEL_SYSTEM_ENVIRONMENT_FILE");
  return replaced.isEmpty() ? QString::fromLatin1(kDefaultFile) : replaced;
}

unsigned readRegistryString(const QString& valueName, QString& value) {
  value.clear();
  if (valueName.isEmpty()) return 0;
  int fd = -1;
  unsigned rc = openForRead(QFile::encodeName(systemEnvironmentFilePath()), fd);
  if (rc != 0) return rc;
  const UniqueFd file(fd);
  QByteArray content;
  rc = readAll(fd, content);
  if (rc != 0) return rc;
  const LineSpan line = lastLineOf(content, valueName.toUtf8());
  if (line.start < 0) return kErrorFileNotFound;
  value = QString::fromUtf8(lineValue(content.mid(line.start, line.end - line.start)));
  return 0;
}

unsigned writeRegistryString(const QString& path, const QString& valueName, int view, const QString& value,
                             bool* oldTextLost) {
  (void)view;
  if (oldTextLost) *oldTextLost = false;
  RegistryRootKey root = RegistryRootKey::None;
  QString subkey;
  if (!splitRegistryPath(path, root, subkey)) return kErrorInvalidParameter;
  // Key names compare without regard to case, as the registry's do.
  if (root != RegistryRootKey::LocalMachine ||
      subkey.compare(QLatin1String(kSystemEnvironmentSubkey), Qt::CaseInsensitive) != 0)
    return kErrorFileNotFound;

  const QByteArray name = valueName.toUtf8();
  const QByteArray nativeValue = value.toUtf8();
  if (!isWritableName(name) || !isWritableValue(nativeValue)) return EINVAL;

  // The read, the change and the write in one writer's turn; a link stays a link.
  const TextEdit withVariable = [&name, &nativeValue](const QByteArray& old, QByteArray& text) {
    const QByteArray line = formatLine(name, nativeValue);
    const LineSpan at = lastLineOf(old, name);
    if (at.start >= 0) {
      const bool crlf = at.end > at.start && old.at(at.end - 1) == '\r';
      text = old.left(at.start) + line + (crlf ? "\r" : "") + old.mid(at.end);
    } else {
      // The text after the last line end is an unfinished line, or nothing.
      text = old;
      if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
      text += line + '\n';
    }
    return 0u;
  };
  WriteStep failedAt = WriteStep::Open;
  const unsigned rc = editFile(systemEnvironmentFilePath(), kMaxFileSize, g_lockWaitMs.load(), withVariable, failedAt);
  if (oldTextLost) *oldTextLost = rc != 0 && failedAt == WriteStep::Restore;
  return rc;
}

void setSystemEnvironmentLockWaitForTesting(int ms) { g_lockWaitMs = ms; }

QString systemEnvironmentLockFailure(unsigned code) {
  if (code == ETIMEDOUT)
    return QStringLiteral("another process held it for %1 ms").arg(g_lockWaitMs.load());
  if (code == kStopped) return QStringLiteral("a stop came while waiting for it");
  return QString();
}

}  // namespace platform
