/*
 * Walks a tree of build rules files from a start path, reports each rules file it finds to a
 * callback, then follows the targets that file lists. enumerate resets the shared walk state (stop
 * flag, visited set, nesting depth) and calls walkPath. walkPath expands the path, rejects repeats
 * and missing entries, and sends a directory to processDirectory and a file named like a rules
 * file to processRule. processRule parses the file, whose scan targets the element hooks below
 * collect into targets_, reports it, and walks each target relative to the file's directory
 * through walkPath again. The first nonzero code anywhere ends the whole walk and is returned; the
 * stop and running flags each have their own mutex, so they can be set or polled while a walk
 * runs.
 */
#include "build/build_rules_enum.h"

#include "build/ifile_enum_callback.h"
#include "build/result_codes.h"
#include "core/file_utils.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/variables_expander.h"
#include "platform/file_name_codec.h"

#include <QDir>
#include <QMutexLocker>

namespace {

const QLatin1String kTag("RulesEnum");
const QLatin1String kRulesFileName("varkel.xml");

// Expanded, then stripped of every pair of surrounding quotes.
QString expandedUnquoted(const QString& path, IVariablesExpander* expander) {
  QString text = path;
  if (expander) expander->expand(text);
  stripQuotes(text, true);
  return text;
}

}  // namespace

// Takes the text after the last path separator and compares it to the rules file name, ignoring
// case: "/src/App/VARKEL.XML" matches, while "/src/varkel.xml/" ends in an empty name and does
// not.
bool BuildRulesEnum::isRulesFile(const QString& path) {
  int start = path.size();
  while (start > 0 && !isPathSeparator(path.at(start - 1))) --start;
  return QStringRef(&path, start, path.size() - start).compare(kRulesFileName, Qt::CaseInsensitive) == 0;
}

// Only sets the flag; the walk notices it at its next isStopped test. enumerate clears the flag on
// entry, so a request made before a walk starts is lost.
void BuildRulesEnum::requestStop() {
  QMutexLocker lock(&stopMutex_);
  stop_ = true;
}

bool BuildRulesEnum::isStopped() const {
  QMutexLocker lock(&stopMutex_);
  return stop_;
}

bool BuildRulesEnum::isRunning() const {
  QMutexLocker lock(&runningMutex_);
  return running_;
}

void BuildRulesEnum::setRunning(bool running) {
  QMutexLocker lock(&runningMutex_);
  running_ = running;
}

// An empty start path returns kEmptyPath before any state is touched, so isRunning never turns
// true for it; otherwise the result is the walk's first nonzero code, or 0.
int BuildRulesEnum::enumerate(std::uint32_t taskId, const QString& startPath, IVariablesExpander* expander,
                              IFileEnumCallback* callback) {
  if (startPath.isEmpty()) return build_codes::kEmptyPath;
  setRunning(true);
  {
    QMutexLocker lock(&stopMutex_);
    stop_ = false;
  }
  // A fresh visited set and a depth of zero keep each call independent of the one before; the set
  // is emptied again afterwards so a finished walk holds no paths.
  visited_.clear();
  nestedTargets_ = 0;
  const int code = enumerateFiles(taskId, startPath, expander, callback);
  visited_.clear();
  setRunning(false);
  return code;
}

int BuildRulesEnum::enumerateFiles(std::uint32_t taskId, const QString& path, IVariablesExpander* expander,
                                   IFileEnumCallback* callback) {
  return walkPath(taskId, path, nullptr, expander, callback);
}

// Suffix for error lines about a target: a period and the place in the file that named it, or
// nothing for the start path, whose namedBy is null.
QString BuildRulesEnum::namedByText(const NamedBy* namedBy) {
  return namedBy ? QLatin1String(". ") + filePlaceText(namedBy->rulesFile, namedBy->place) : QString();
}

int BuildRulesEnum::walkPath(std::uint32_t taskId, const QString& path, const NamedBy* namedBy,
                             IVariablesExpander* expander, IFileEnumCallback* callback) {
  const QString text = expandedUnquoted(path, expander);
  if (text.isEmpty()) return build_codes::kEmptyPath;
  // The test uses the expanded text as given, before it is made absolute. A repeat returns
  // kAlreadyProcessed, which, like every nonzero code, ends the whole walk.
  if (visited_.contains(text)) {
    VLOG_ERROR(kTag) << "[Enumerate files] Path '" << platform::readableName(text)
                     << "' already processed. Task: " << taskId << namedByText(namedBy);
    return build_codes::kAlreadyProcessed;
  }
  // Marked before the existence test: a missing path counts as walked.
  visited_.insert(text);
  const platform::EntryKind kind = entryKindThroughLinks(text);
  if (kind == platform::EntryKind::None) {
    VLOG_ERROR(kTag) << "[Enumerate files] Path '" << platform::readableName(text) << "' not found. Task: " << taskId
                     << namedByText(namedBy);
    return build_codes::kPathNotFound;
  }
  // Cleaned, so that every visit of one rules file derives the same target texts.
  const QString absolute = isAbsolutePath(text) ? QDir::cleanPath(fileSystemPath(text)) : cleanAbsolutePath(text);
  VLOG_TRACE(kTag) << "[Enumerate files] Try process the path: '" << platform::readableName(absolute)
                   << "'. Task: " << taskId;
  // A directory goes to processDirectory; a file not named like a rules file returns 0 below and
  // is passed over without being read.
  if (kind == platform::EntryKind::Directory) return processDirectory(taskId, absolute, expander, callback);
  // Anything else named like a rules file goes to the reader, which refuses a pipe or
  // a device at once instead of blocking on it.
  return isRulesFile(absolute) ? processRule(taskId, absolute, nullptr, expander, callback) : 0;
}

// Returns 0 at once after a stop request, and 0 when the directory holds no rules file, so a
// directory without one is not an error.
int BuildRulesEnum::processDirectory(std::uint32_t taskId, const QString& directory, IVariablesExpander* expander,
                                     IFileEnumCallback* callback) {
  if (isStopped()) return 0;
  // The usual name is asked for first, so that most directories are never listed.
  const QString file = QDir::cleanPath(directory + QLatin1Char('/') + kRulesFileName);
  QByteArray content;
  // A successful read hands its bytes on, so processRule does not read the file again as long as
  // expansion leaves the path unchanged.
  if (readRegularFile(file, kMaxRulesFileSize, content) == ReadOpenResult::Opened)
    return processRule(taskId, file, &content, expander, callback);
  // A file there that cannot be read fails as the reader reports it.
  if (isRegularFile(file)) return processRule(taskId, file, nullptr, expander, callback);
  // The directory is listed only when the exact name is absent, looking for a name that differs
  // only in case; the stop flag is tested again after the listing.
  const QString other = rulesFileInAnyCase(directory);
  return other.isNull() || isStopped() ? 0 : processRule(taskId, other, nullptr, expander, callback);
}

// Returns the child path of the chosen regular file, or a null string when none matches or the
// directory cannot be listed.
QString BuildRulesEnum::rulesFileInAnyCase(const QString& directory) {
  WalkDirectory dir(fileSystemPath(directory), true);
  std::vector<platform::DirEntry> entries;
  if (platform::listDirectory(dir, false, entries) != 0) return QString();  // unreadable: no rules file
  // Every candidate equals the others without regard to case, so the lister's order
  // comes down to the exact one.
  QString best;
  for (const platform::DirEntry& entry : entries) {
    if (entry.name.compare(kRulesFileName, Qt::CaseInsensitive) != 0) continue;
    // Keeps the smallest matching name in QString order, which compares UTF-16 code units: of
    // "Varkel.xml" and "VARKEL.XML" the second wins, since 'A' (0x41) sorts before 'a' (0x61). A
    // smaller name that is not a regular file is passed over.
    if (!best.isNull() && !(entry.name < best)) continue;
    const QString path = childPath(directory, entry.name);
    if (isRegularFile(path)) best = entry.name;
  }
  return best.isNull() ? QString() : childPath(directory, best);
}

int BuildRulesEnum::processRule(std::uint32_t taskId, const QString& rulesFile, IVariablesExpander* expander,
                                IFileEnumCallback* callback) {
  return processRule(taskId, rulesFile, nullptr, expander, callback);
}

// Non-null only while callback->fileFound runs for that same path, so the callback can take the
// bytes already read instead of reading the file again.
const QByteArray* BuildRulesEnum::reportedContent(const QString& path) const {
  return !reportedPath_.isNull() && path == reportedPath_ ? &reportedContent_ : nullptr;
}

// content, when given, must hold the bytes of rulesFile; it is used only if expansion leaves
// rulesFile unchanged, and it is emptied before the targets are walked.
int BuildRulesEnum::processRule(std::uint32_t taskId, const QString& rulesFile, QByteArray* content,
                                IVariablesExpander* expander, IFileEnumCallback* callback) {
  const QString path = expandedUnquoted(rulesFile, expander);
  if (path.compare(rulesFile, Qt::CaseInsensitive) == 0) {
    VLOG_TRACE(kTag) << "[Process rule] Try to process the build rules file: '" << platform::readableName(path)
                     << "'. Task: " << taskId;
  } else {
    VLOG_TRACE(kTag) << "[Process rule] Try to process the build rules file: '" << platform::readableName(path)
                     << "' ('" << platform::readableName(rulesFile) << "'). Task: " << taskId;
  }
  stop();  // ends the parse that the previous file left open
  QByteArray read;
  int parsed = 0;
  if (!content || path != rulesFile) {
    content = &read;
    parsed = readWholeFile(path, kMaxRulesFileSize, read);
  }
  // A read error skips the parse and is logged and returned as a parse failure, with the reader's
  // code.
  if (parsed == 0) parsed = parseContent(path, *content, false, QString(), QString());
  if (parsed != 0) {
    VLOG_ERROR(kTag) << "[Process rule] Failed to parse file: '" << platform::readableName(path)
                     << "'. Error: " << parsed;
    return parsed;
  }
  // The walk below parses further files into the member list.
  const std::vector<ScanTarget> targets = targets_;
  // A stop request skips only the report; the targets below are still walked.
  if (callback && !isStopped()) {
    // The path and bytes are held only for the length of fileFound, for reportedContent; a nonzero
    // answer from the callback ends the walk with that code.
    reportedPath_ = path;
    reportedContent_ = *content;
    const int code = callback->fileFound(taskId, path);
    reportedPath_ = QString();
    reportedContent_ = QByteArray();
    if (code != 0) return code;
  }
  *content = QByteArray();  // not held while the targets are walked
  const QString directory = parentDirOf(path);
  for (const ScanTarget& raw : targets) {
    // A target with no path text is passed over, but one that expands to empty text ends the walk
    // with kEmptyPath.
    if (raw.path.isEmpty()) continue;
    const QString target = expandedUnquoted(raw.path, expander);
    // Joined to the directory, an empty target would name the directory itself.
    if (target.isEmpty()) return build_codes::kEmptyPath;
    // nestedTargets_ rises by one per level of recursion and falls on return, so it counts depth,
    // not targets: with a limit of 2, the start file's targets and theirs are walked, and the
    // targets of that second level are refused here.
    if (nestedTargets_ >= kMaxNestedTargets) {
      VLOG_ERROR(kTag) << "[Process rule] Targets nested more than " << kMaxNestedTargets << " deep. Target: '"
                       << platform::readableName(target) << "'. File: '" << platform::readableName(path) << "'. "
                       << placeText(raw.place) << ". Task: " << taskId;
      return build_codes::kTargetsNestedTooDeeply;
    }
    ++nestedTargets_;
    const NamedBy namedBy{path, raw.place};
    const int code = walkPath(taskId, makeAbsolutePath(directory, target), &namedBy, expander, callback);
    --nestedTargets_;
    // The first failing target ends the loop, so the later targets of this file are not walked.
    if (code != 0) return code;
  }
  return build_codes::kOk;
}

// Each parse starts from an empty target list.
int BuildRulesEnum::beginParse() {
  targets_.clear();
  return build_codes::kOk;
}

// Only scan elements at this level are read; any other element is skipped whole, children
// included.
int BuildRulesEnum::parseElement() {
  if (isElement(QStringLiteral("scan")))
    readScanElement();
  else
    skipCurrentElement();
  return build_codes::kOk;
}

int BuildRulesEnum::endParse() { return build_codes::kOk; }

void BuildRulesEnum::readScanElement() {
  while (readNextStartElement()) {
    // A child of scan that is not an enabled targets element is skipped with everything inside it.
    if (!isElement(QStringLiteral("targets")) || !isEnabled()) {
      skipCurrentElement();
      continue;
    }
    while (readNextStartElement()) {
      QString path;
      // A target is kept only when it is enabled and carries a path attribute, along with the
      // reader's place for later error lines; skipCurrentElement then moves past its end whether
      // it was kept or not.
      if (isElement(QStringLiteral("target")) && isEnabled() && readAttribute(QStringLiteral("path"), path))
        targets_.push_back({path, placeOf(reader_)});
      skipCurrentElement();
    }
  }
}
