/*
 * Renames one file system entry named by the "src" text to the "newName" text; a bare new name
 * becomes a path in the source's directory. run checks in order: length refusals, an empty or
 * missing source, an empty new name, and a target that already is the source. After that, files
 * and links take a single renameEntry call. Directories first face refusal checks, then
 * renameDirectoryReplacing, which reports through a LeftOver where any remnant of the old target
 * stands. stoppedBy separates stops from failures, and start passes run's code to finishStart.
 */
#include "tasks/task_rename.h"

#include "core/file_utils.h"
#include "core/interrupted.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "platform/stop_signals.h"
#include "platform/whole_file.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

#include <cerrno>

namespace {

const QLatin1String kName("Rename");

// "dir/" names dir: without this its new name would land inside it.
QString withoutTrailingSeparators(QString path) {
  while (path.size() > 1 && isPathSeparator(path.back())) path.chop(1);
  // The size check keeps a lone separator intact. For example, "out//" becomes "out", and "/"
  // stays "/".
  return path;
}

// A bare new name stays in the source's directory; one with a directory part is the
// target itself.
QString targetOf(const QString& src, const QString& newName) {
  // For example, source "a/b/old.txt" with new name "new.txt" gives the absolute form of "a/b"
  // plus "/new.txt". A new name "c/new.txt" is returned unchanged.
  if (!parentDirOf(newName).isEmpty()) return newName;
  QString target = absoluteDirPath(src);
  normalizeTrailingSeparator(target);
  // Leading separators of the new name are skipped, so the joined path has only the separator that
  // normalizeTrailingSeparator placed.
  int from = 0;
  while (from < newName.size() && isPathSeparator(newName.at(from))) ++from;
  return target + newName.mid(from);
}

// Why a rename failed, as the system tells it.
QString reasonOf(int error) {
  // A timeout gets its own text naming the wait limit; every other error uses the platform's text
  // for that code.
  if (error == ETIMEDOUT)
    return QStringLiteral("another process held its directory for longer than %1 ms").arg(platform::kWriterTurnWaitMs);
  return platform::fileErrorText(static_cast<unsigned>(error));
}

}  // namespace

TaskRename::TaskRename(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskRename::~TaskRename() { markInterrupted(); }

int TaskRename::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter, IConditionHandler*,
                      INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(run(expander, texts), setter, resultVar, failOnError);
}

int TaskRename::run(IVariablesExpander* expander, const TextLimitWatch& texts) {
  // Trailing separators are stripped before the lookups and before targetOf takes the source's
  // directory.
  const QString src = withoutTrailingSeparators(expandedTrimmed(expander, propertyText(task_texts::kSrc)));
  const QString newName = expandedTrimmed(expander, propertyText(task_texts::kNewName));
  if (const int code = refuseTooLongTexts(texts)) return code;
  const QString in = indentUnit();
  VLOG_INFO(kName) << "Try to rename the file (or directory). \r\n"
                   << in << "Source file or directory: '" << platform::readableName(src) << "'.\r\n"
                   << in << "New name: '" << platform::readableName(newName) << "'.\r\n"
                   << in << "Task ID: " << getId();
  // The empty source is checked after the log line, so the log still shows what was given.
  if (src.isEmpty()) {
    VLOG_ERROR(kName) << "Source file or directory not defined! Task ID: " << getId();
    return task_codes::kNotDefined;
  }
  // A dangling link is something to rename too.
  const platform::FileId srcId = fileIdOf(src, false);
  if (!srcId.valid) {
    // A non-zero lookup error means the path could not be checked at all, and it is reported as a
    // rename failure. Zero means the entry is simply absent.
    if (const int error = lookupError(src)) {
      VLOG_ERROR(kName) << lookupFailureText(src, error) << ". Task ID: " << getId();
      return task_codes::kRenameFailed;
    }
    VLOG_ERROR(kName) << "File or directory '" << platform::readableName(src) << "' not found. Task ID: " << getId();
    return task_codes::kFileNotFound;
  }
  if (newName.isEmpty()) {
    VLOG_ERROR(kName) << "New file (or directory) name not defined! Task ID: " << getId();
    return task_codes::kNotDefined;
  }
  const QString target = targetOf(src, newName);
  // Entry identities are compared, not path texts, so a target that names the same entry counts as
  // already done and nothing on disk is touched.
  if (srcId == fileIdOf(target, false)) {
    VLOG_INFO(kName) << "'" << platform::readableName(src) << "' is already named '" << platform::readableName(target)
                     << "'. Task ID: " << getId();
    return task_codes::kOk;
  }

  // A link is renamed as the link, like a file.
  if (platform::entryKind(fileSystemPath(src)) != platform::EntryKind::Directory) {
    // interruptFlag lets the operation be cut short. A non-zero code is then reported as an
    // interruption, not as a failure.
    const int rc = renameEntry(src, target, interruptFlag());
    if (rc != 0 && stoppedBy(rc)) return reportInterrupted(kName, "Renaming", getId());
    if (rc != 0) {
      VLOG_ERROR(kName) << "Failed to rename file '" << platform::readableName(src) << "' to '"
                        << platform::readableName(target) << "': " << reasonOf(rc) << "! Task ID: " << getId();
      return task_codes::kRenameFailed;
    }
    VLOG_INFO(kName) << "File '" << platform::readableName(src) << "' was renamed to '"
                     << platform::readableName(target) << "'. Task ID: " << getId();
    return task_codes::kOk;
  }

  // Removing the old target first would remove the source with it, or a directory
  // the run needs.
  QString refusal;
  // Both directions are checked. For example, source "a" with target "a/b", or source "a/b" with
  // target "a", is refused before anything moves.
  if (isSameOrAncestorDir(src, target) || isSameOrAncestorDir(target, src)) {
    refusal = QStringLiteral("one holds the other");
  } else if (platform::entryKind(fileSystemPath(target)) == platform::EntryKind::Directory) {
    // The directory of the task's file is passed as an extra place, or an empty string when the
    // task has no file. A non-empty result names the protected place the target is or holds.
    const QString place = protectedPlaceIn(target, getFile().isEmpty() ? QString() : parentDirOf(getFile()));
    if (!place.isEmpty()) refusal = QLatin1String("the target is or holds ") + place;
  }
  if (!refusal.isEmpty()) {
    VLOG_ERROR(kName) << "Refused to rename directory '" << platform::readableName(src) << "' to '"
                      << platform::readableName(target) << "': " << refusal << "! Task ID: " << getId();
    return task_codes::kRenameFailed;
  }
  platform::LeftOver left;
  // On failure, a non-empty left.path means the old target was moved aside and could not be
  // restored.
  const int rc = ::renameDirectoryReplacing(src, target, interruptFlag(), &left);
  if (rc != 0) {
    const bool stopped = stoppedBy(rc);
    if (!stopped)
      VLOG_ERROR(kName) << "Failed to rename directory '" << platform::readableName(src) << "' to '"
                        << platform::readableName(target) << "': " << reasonOf(rc) << "! Task ID: " << getId();
    if (!left.path.isEmpty())
      VLOG_ERROR(kName) << "The old directory '" << platform::readableName(target)
                        << "' could not be put back: it stands at '" << platform::readableName(left.path)
                        << "': " << reasonOf(left.error) << ". Task ID: " << getId();
    // Both messages may be logged first. A stop decides the returned code over the failure code.
    return stopped ? reportInterrupted(kName, "Renaming", getId()) : task_codes::kRenameFailed;
  }
  VLOG_INFO(kName) << "Directory '" << platform::readableName(src) << "' was renamed to '"
                   << platform::readableName(target) << "'. Task ID: " << getId();
  // A zero left.error means nothing of the old target remains.
  if (left.error == 0) return task_codes::kOk;
  // The rename itself succeeded, so a remnant is only a warning. The result stays kOk unless the
  // removal was ended by a stop.
  const QString why = left.error == ECANCELED ? QStringLiteral("a stop cut its removal short")
                                               : platform::treeRemovalFailureText(left.error);
  VLOG_WARNING(kName) << "What is left of the old directory '" << platform::readableName(target) << "' stands at '"
                      << platform::readableName(left.path) << "': " << why << ". Task ID: " << getId();
  return stoppedBy(left.error) ? reportInterrupted(kName, "Renaming", getId()) : task_codes::kOk;
}

// Counts a failure as a stop when either this task's interrupt flag is set or the platform
// returned its stop code. So any failure after interrupt() is reported as an interruption.
bool TaskRename::stoppedBy(int error) const { return isInterrupted() || error == platform::kStopped; }
