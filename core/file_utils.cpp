/*
 * Wraps the platform layer's file calls so that each takes a path text: every path goes through
 * fileSystemPath first, and most functions answer false, CannotOpen or an empty result for an
 * empty path without calling down. Results come back as bools or errno codes; succeeded turns a
 * platform return code into both. The walk helpers work on a WalkDirectory cursor that the caller
 * keeps between calls. The read functions check the file's kind first, so a pipe or device cannot
 * block the run, except readAnyFile, which reads any kind and gives up at a stop.
 */
#include "core/file_utils.h"

#include "core/path_utils.h"
#include "platform/file_name_codec.h"
#include "platform/regular_file.h"
#include "platform/stop_aware_file.h"
#include "platform/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <utility>

bool dirExists(const QString& path) {
  return !path.isEmpty() && platform::entryKindThroughLinks(fileSystemPath(path)) == platform::EntryKind::Directory;
}

bool fileExists(const QString& path) {
  return !path.isEmpty() && platform::entryKindThroughLinks(fileSystemPath(path)) != platform::EntryKind::None;
}

// Only the error out-parameter matters here: the kind is thrown away. For an empty path, error
// stays 0.
int lookupError(const QString& path) {
  int error = 0;
  if (!path.isEmpty()) (void)platform::entryKindThroughLinks(fileSystemPath(path), &error);
  return error;
}

QString lookupFailureText(const QString& path, int error) {
  return QStringLiteral("Cannot tell whether '") + platform::readableName(path) + QStringLiteral("' exists: ") +
         platform::fileErrorText(static_cast<unsigned>(error));
}

platform::EntryKind entryKindThroughLinks(const QString& path) {
  return path.isEmpty() ? platform::EntryKind::None : platform::entryKindThroughLinks(fileSystemPath(path));
}

namespace {

// Passes the outcome of a call on: true for 0, else false with the reason in error.
bool succeeded(int rc, int* error) {
  // The code is stored even when it is 0, so a given error always holds this call's outcome.
  if (error) *error = rc;
  return rc == 0;
}

}  // namespace

bool makePath(const QString& path, int* error) {
  if (path.isEmpty()) return false;
  // A directory that already exists answers true without calling down, and error is then left as
  // the caller set it.
  return dirExists(path) || succeeded(platform::makeDirectoryPath(fileSystemPath(path)), error);
}

bool makeParentPath(const QString& filePath) {
  if (filePath.isEmpty()) return false;
  // Anything already at filePath counts as success, so nothing is created. Otherwise the parent is
  // taken from absoluteDirPath.
  if (fileExists(filePath)) return true;
  return makePath(absoluteDirPath(filePath));
}

bool removeFile(const QString& path, int* error) {
  // An empty path leaves nothing to remove, so it counts as success and error is not written.
  if (path.isEmpty()) return true;
  return succeeded(platform::removeFileEntry(fileSystemPath(path)), error);
}

QString cleanAbsolutePath(const QString& path) {
  return QDir::cleanPath(againstCurrentDirectory(fileSystemPath(path)));
}

QString programRelativePath(const QString& path) {
  return makeAbsolutePath(QCoreApplication::applicationDirPath(), path);
}

platform::FileId fileIdOf(const QString& path, bool followLinks) {
  return platform::fileId(fileSystemPath(path), followLinks);
}

bool isSameFile(const QString& a, const QString& b) {
  // By identity alone: folding "a/link/.." by the text would judge another place.
  return !a.isEmpty() && !b.isEmpty() && fileIdOf(a, true) == fileIdOf(b, true);
}

namespace {

bool isSameOrBelow(const QString& dir, const QString& path) {
  // The root is above every path. Without this, the separator test below would look for "//" after
  // the prefix.
  if (dir == QLatin1String("/")) return true;
  const Qt::CaseSensitivity cs = pathCaseSensitivity();
  // The separator test keeps "/a/bc" from counting as below "/a": the prefix matches, but the
  // character at index 2 is 'b'. For "/a/b" it is '/', so the answer is true.
  return path.startsWith(dir, cs) && (path.size() == dir.size() || path.at(dir.size()) == QLatin1Char('/'));
}

}  // namespace

bool isSameOrAncestorDir(const QString& dir, const QString& path) {
  // An empty text on either side is never an ancestor, and is not cleaned into some other place.
  if (dir.isEmpty() || path.isEmpty()) return false;
  const QString cleanDir = cleanAbsolutePath(dir);
  const QString cleanPath = cleanAbsolutePath(path);
  // By the text, then by what the file system has there, through links, at any length.
  return isSameOrBelow(cleanDir, cleanPath) ||
         platform::isSameOrAboveDirectory(fileSystemPath(cleanDir), fileSystemPath(cleanPath));
}

QString protectedPlaceIn(const QString& dir, const QString& jobDir) {
  const struct {
    QString path;
    const char* what;
  } places[] = {
      {QStringLiteral("/"), "the file-system root"},
      {QDir::homePath(), "the home directory"},
      {QCoreApplication::applicationDirPath(), "the program's directory"},
      {jobDir, "the job file's directory"},
      {platform::currentDirectory(), "the current directory"},
  };
  // Entries are tried in this order, so the first match gives the name. An empty jobDir, or an
  // empty home path, is skipped.
  for (const auto& place : places)
    if (!place.path.isEmpty() && isSameOrAncestorDir(dir, place.path)) return QLatin1String(place.what);
  // "${out}/tmp" with an empty "out" is "/tmp": no job empties a directory of the system.
  const QString clean = cleanAbsolutePath(dir);
  // After cleaning, "/tmp" has its last '/' at index 0 and is refused. "/tmp/x" has it at 4 and
  // passes.
  if (clean.lastIndexOf(QLatin1Char('/')) == 0) return QStringLiteral("a top-level directory of the system");
  return QString();
}

int listDirectorySorted(WalkDirectory& dir, std::vector<platform::DirEntry>& out) {
  const int rc = platform::listDirectory(dir, false, out);
  // On failure out is emptied, so a caller never walks a partial listing.
  if (rc != 0) {
    out.clear();
    return rc;
  }
  std::sort(out.begin(), out.end(), [](const platform::DirEntry& a, const platform::DirEntry& b) {
    const int c = a.name.compare(b.name, Qt::CaseInsensitive);
    // Names that are equal ignoring case are ordered by their exact UTF-16 values, so the order is
    // fixed. "B", "a", "A" sorts to "A", "a", "B".
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return 0;
}

bool listsNothing(int error) { return error == 0 || platform::isGone(error); }

QString listFailureReason(const WalkDirectory& dir, int error) {
  // Past the walk's depth limit, the reason names the depth and the root rather than the errno
  // text.
  if (dir.depth() > platform::kMaxWalkDepth)
    return QStringLiteral("it lies more than %1 levels below '%2'")
        .arg(platform::kMaxWalkDepth)
        .arg(platform::readableName(dir.rootPath()));
  return platform::fileErrorText(static_cast<unsigned>(error));
}

QString childPath(const QString& dir, const QString& name) {
  QString path;
  path.reserve(dir.size() + 1 + name.size());
  path = dir;
  // No separator is added after an empty dir or one that already ends in a separator. "" with "x"
  // gives "x", "d/" gives "d/x", and "d" gives "d/x".
  if (!path.isEmpty() && !isPathSeparator(path.back())) path += QLatin1Char('/');
  path += name;
  return path;
}

int copyFileSafely(const QString& source, const QString& target, bool asLink, const std::atomic<bool>* stop) {
  return platform::copyFileReplacing(fileSystemPath(source), fileSystemPath(target), asLink, stop);
}

int copyFileSafely(WalkDirectory& sourceDir, const QString& sourceName, WalkDirectory& targetDir,
                   const QString& targetName, bool asLink, const std::atomic<bool>* stop) {
  return platform::copyFileReplacingAt(sourceDir, sourceName, targetDir, targetName, asLink, stop);
}

bool removeFileIn(WalkDirectory& dir, const QString& name, int* error) {
  return succeeded(platform::removeFileEntryAt(dir, name), error);
}

bool removeDirectoryTree(const QString& path, const std::atomic<bool>* stop, int* error) {
  return !path.isEmpty() && succeeded(platform::removeTree(fileSystemPath(path), stop), error);
}

int renameEntry(const QString& from, const QString& to, const std::atomic<bool>* stop) {
  return platform::renamePath(fileSystemPath(from), fileSystemPath(to), stop);
}

int renameDirectoryReplacing(const QString& from, const QString& to, const std::atomic<bool>* stop,
                             platform::LeftOver* left) {
  const int rc = platform::renameDirectoryReplacing(fileSystemPath(from), fileSystemPath(to), stop, left);
  if (left) toNativeSeparators(left->path);
  return rc;
}

bool isRegularFile(const QString& path) {
  return !path.isEmpty() && platform::isRegularFile(fileSystemPath(path));
}

ReadOpenResult openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode) {
  // Refused before the platform call, so an empty path never reaches the file system.
  if (path.isEmpty()) return ReadOpenResult::CannotOpen;
  int fd = -1;
  int error = 0;
  switch (platform::openRegularFileForReading(fileSystemPath(path), &fd, &error)) {
    case platform::ReadOpen::NotRegular: return ReadOpenResult::NotRegularFile;
    case platform::ReadOpen::Failed:
    // Here a file too large to read is reported as one that cannot be opened. Only readRegularFile
    // tells the two apart.
    case platform::ReadOpen::TooLarge: return ReadOpenResult::CannotOpen;
    case platform::ReadOpen::Opened: break;
  }
  // On success the QFile takes the descriptor and closes it itself; ReadOnly is added whatever
  // mode asks.
  if (file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return ReadOpenResult::Opened;
  // The QFile did not take the descriptor, so it is closed here to avoid leaking it.
  platform::closeDescriptor(fd);
  return ReadOpenResult::CannotOpen;
}

ReadOpenResult readRegularFile(const QString& path, qint64 limit, QByteArray& content) {
  if (path.isEmpty()) return ReadOpenResult::CannotOpen;
  int error = 0;
  switch (platform::readRegularFile(fileSystemPath(path), limit, &content, &error)) {
    case platform::ReadOpen::Opened: return ReadOpenResult::Opened;
    case platform::ReadOpen::NotRegular: return ReadOpenResult::NotRegularFile;
    case platform::ReadOpen::TooLarge: return ReadOpenResult::TooLarge;
    case platform::ReadOpen::Failed: break;
  }
  // Reached only for Failed: every other platform result returns inside the switch.
  return ReadOpenResult::CannotOpen;
}

ReadOpenResult readAnyFile(const QString& path, qint64 limit, QByteArray& content) {
  if (path.isEmpty()) return ReadOpenResult::CannotOpen;
  platform::StopAwareFile file;
  if (file.openForReading(fileSystemPath(path)) != 0)
    return file.stopped() ? ReadOpenResult::Stopped : ReadOpenResult::CannotOpen;
  constexpr int kChunk = 64 * 1024;
  // The clamp keeps used + kChunk within int, so resize cannot overflow. A negative limit becomes
  // 0.
  limit = qBound<qint64>(0, limit, std::numeric_limits<int>::max() - kChunk);
  QByteArray data;
  for (;;) {
    // The size is checked before each read, so a file of exactly limit bytes still passes. With
    // limit 100, reading 100 bytes then 0 gives Opened, while reading 150 bytes gives TooLarge on
    // the next turn.
    if (data.size() > limit) return ReadOpenResult::TooLarge;
    const int used = data.size();
    data.resize(used + kChunk);
    const qint64 got = file.read(data.data() + used, kChunk);
    // The buffer shrinks back to the bytes actually read; a failed read adds none.
    data.resize(used + static_cast<int>(qMax<qint64>(got, 0)));
    // A read of 0 is end of input, for a pipe too, once its writer has closed.
    if (got == 0) break;
    if (got < 0) return file.stopped() ? ReadOpenResult::Stopped : ReadOpenResult::CannotOpen;
  }
  content = std::move(data);
  return ReadOpenResult::Opened;
}

QString openFailureText(const QString& path, ReadOpenResult result) {
  // Opened and CannotOpen get only this first sentence; the three results below each add their
  // reason.
  QString text = QStringLiteral("Failed to open file: '") + platform::readableName(path) + QLatin1Char('\'');
  if (result == ReadOpenResult::NotRegularFile) text += QStringLiteral(". It is not a regular file.");
  if (result == ReadOpenResult::TooLarge) text += QStringLiteral(". It is too large to be read.");
  if (result == ReadOpenResult::Stopped) text += QStringLiteral(". A stop came before it was read.");
  return text;
}
