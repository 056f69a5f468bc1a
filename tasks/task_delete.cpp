/*
 * Removes what a Delete task names: one file, one directory tree, and the files its file sets
 * select. start reads the result variable and the fail-on-error switch first, then hands the code
 * from remove to finishStart. remove expands each property, resolves the paths against the base
 * directory and refuses texts over the length limit. It then handles the file, the directory and
 * each set in that order, and stops at the first code that is not kOk. deleteInDirectory walks a
 * set's tree recursively and checks the interrupt flag before each entry.
 */
#include "tasks/task_delete.h"

#include "core/file_set_filter.h"
#include "core/file_utils.h"
#include "core/interrupted.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "platform/file_system.h"
#include "platform/whole_file.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

#include <vector>

namespace {
const QLatin1String kName("Delete");
}  // namespace

TaskDelete::TaskDelete(std::uint64_t id, ITask* parent) : TaskWithFileSets(id, kName, parent) {}

// Raising the interrupt flag here stops a tree removal or set walk that checks it.
TaskDelete::~TaskDelete() { markInterrupted(); }

int TaskDelete::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter, IConditionHandler*,
                      INotifications*) {
  // The watch is made before the first expansion, so the refuseTooLongTexts check in remove judges
  // every text expanded after this point.
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(remove(expander, texts), setter, resultVar, failOnError);
}

int TaskDelete::remove(IVariablesExpander* expander, const TextLimitWatch& texts) {
  using namespace task_texts;
  const QString baseDir = baseDirectory();
  const QString file = resolved(baseDir, expandedTrimmed(expander, propertyText(kFile)));
  const QString dir = resolved(baseDir, expandedTrimmed(expander, propertyText(kDir)));
  const QString verboseText = expandedTrimmed(expander, propertyText(kVerbose));
  // Verbose stays on for any text that isFalse does not accept, so trace lines are written unless
  // they are turned off explicitly.
  const bool verbose = !isFalse(verboseText);
  const std::vector<WorkingSet> sets = workingFileSets(expander, baseDir);
  // Texts over the limit end the task before anything is logged or removed.
  if (const int code = refuseTooLongTexts(texts)) return code;

  const QString in = indentUnit();
  VLOG_INFO(kName) << "Try to delete files. \r\n"
                   << in << "File: '" << platform::readableName(file) << "'.\r\n"
                   << in << "Directory: '" << platform::readableName(dir) << "'.\r\n"
                   << in << "Verbose: " << verboseText << ".\r\n"
                   << in << "File sets: " << fileSets().size() << ".\r\n"
                   << in << "Task ID: " << getId();

  // Having nothing to delete is only a warning, and the task still succeeds.
  if (file.isEmpty() && dir.isEmpty() && fileSets().empty()) {
    VLOG_WARNING(kName) << "No files to delete. ID: " << getId();
    return task_codes::kOk;
  }
  // The single file goes before the directory, and both go before the sets, so a failure here
  // means no set is touched.
  if (!file.isEmpty()) {
    const int code = removeFile(file, verbose);
    if (code != task_codes::kOk) return code;
  }
  if (!dir.isEmpty()) {
    const int code = removeDirectory(dir, verbose);
    if (code != task_codes::kOk) return code;
  }
  for (const WorkingSet& working : sets) {
    const FileSetInfo& set = working.set;
    // Patterns that all came out empty name no file; taking that as "all files" would
    // empty the tree.
    if (working.includesAllEmpty) {
      VLOG_WARNING(kName) << "Every include pattern of the file set in '" << platform::readableName(set.dir)
                          << "' is empty: nothing is deleted there. Task ID: " << getId();
      continue;
    }
    // A set directory that is not there is skipped. It fails with kRemoveFileFailed only when
    // lookupError reports a real error, such as a name that is too long.
    if (!fileExists(set.dir)) {
      if (const int error = lookupError(set.dir)) {
        VLOG_ERROR(kName) << lookupFailureText(set.dir, error) << ". Task ID: " << getId();
        return task_codes::kRemoveFileFailed;
      }
      continue;
    }
    // The path exists but is not a directory.
    if (!dirExists(set.dir)) return task_codes::kDirectoryNotFound;
    // The interrupt flag is checked once per set before the walk starts, and again per entry
    // inside the walk.
    if (isInterrupted()) return interrupted();
    const FileSetFilter filter(set.includes, set.excludes);
    WalkDirectory directory(fileSystemPath(set.dir), true);
    const int code = deleteInDirectory(filter, directory, set.dir, verbose);
    if (code != task_codes::kOk) return code;
  }
  return task_codes::kOk;
}

int TaskDelete::interrupted() const {
  return reportInterrupted(kName, "Deleting", getId());
}

int TaskDelete::removeFile(const QString& path, bool verbose) {
  // A dangling link is something to remove too.
  if (!fileIdOf(path, false).valid) {
    const int error = lookupError(path);
    if (error == 0) return task_codes::kOk;
    VLOG_ERROR(kName) << lookupFailureText(path, error) << ". Task ID: " << getId();
    return task_codes::kRemoveFileFailed;
  }
  int error = 0;
  if (!::removeFile(path, &error)) {
    VLOG_ERROR(kName) << "Failed to remove the file '" << platform::readableName(path)
                      << "': " << platform::fileErrorText(static_cast<unsigned>(error)) << ". Task ID: " << getId();
    return task_codes::kRemoveFileFailed;
  }
  if (verbose) VLOG_TRACE(kName) << "File '" << platform::readableName(path) << "' was removed. Task ID: " << getId();
  return task_codes::kOk;
}

int TaskDelete::removeDirectory(const QString& dir, bool verbose) {
  // The same rule as for a file applies: an absent directory returns kOk, and only an error from
  // the lookup fails.
  if (!dirExists(dir)) {
    const int error = lookupError(dir);
    if (error == 0) return task_codes::kOk;
    VLOG_ERROR(kName) << lookupFailureText(dir, error) << ". Task ID: " << getId();
    return task_codes::kRemoveDirectoryFailed;
  }
  // A link is removed as the link, which takes nothing else with it.
  if (platform::entryKind(cleanAbsolutePath(dir)) == platform::EntryKind::Directory) {
    const QString place = protectedPlaceIn(dir, baseDirectory());
    if (!place.isEmpty()) {
      VLOG_ERROR(kName) << "Refused to remove the directory '" << platform::readableName(dir) << "': it is or holds "
                        << place << ". Task ID: " << getId();
      return task_codes::kRemoveDirectoryFailed;
    }
  }
  int error = 0;
  // The tree removal watches the interrupt flag. A failure that happens after a stop is reported
  // as an interruption rather than as a removal error.
  if (!removeDirectoryTree(dir, interruptFlag(), &error)) {
    if (isInterrupted()) return interrupted();
    VLOG_ERROR(kName) << "Failed to remove the directory '" << platform::readableName(dir)
                      << "': " << platform::treeRemovalFailureText(error) << ". Task ID: " << getId();
    return task_codes::kRemoveDirectoryFailed;
  }
  if (verbose)
    VLOG_TRACE(kName) << "Directory '" << platform::readableName(dir) << "' was removed. Task ID: " << getId();
  return task_codes::kOk;
}

int TaskDelete::deleteInDirectory(const FileSetFilter& filter, WalkDirectory& directory, const QString& dir,
                                  bool verbose) {
  // Entries come back sorted, so files are removed in the same order on every run.
  std::vector<platform::DirEntry> entries;
  const int listed = listDirectorySorted(directory, entries);
  // A directory gone meanwhile lists nothing; one that cannot be listed otherwise, also
  // for want of permission, would keep its files unseen.
  if (!listsNothing(listed)) {
    VLOG_ERROR(kName) << "Failed to remove the files of the directory '" << platform::readableName(dir)
                      << "': " << listFailureReason(directory, listed) << ". Task ID: " << getId();
    return task_codes::kRemoveFileFailed;
  }
  for (const platform::DirEntry& entry : entries) {
    if (isInterrupted()) return interrupted();
    const QString path = childPath(dir, entry.name);
    // The walk enters a subdirectory and leaves it again before the code is checked, so directory
    // is back at this level even after a failure. Directories themselves are never removed, only
    // their matching files.
    if (entry.kind == platform::EntryKind::Directory) {
      directory.enter(entry.name);
      const int code = deleteInDirectory(filter, directory, path, verbose);
      directory.leave();
      if (code != task_codes::kOk) return code;
      continue;
    }
    // Entries that are neither files nor links are left alone.
    if (entry.kind != platform::EntryKind::File && entry.kind != platform::EntryKind::Link) continue;
    // Exclusion wins. A path that matches both an include and an exclude pattern is kept.
    if (filter.isExcluded(path) || !filter.isIncluded(path)) continue;
    int error = 0;
    // The file is removed by its name inside the open walk directory, not by its full path.
    if (!removeFileIn(directory, entry.name, &error)) {
      VLOG_ERROR(kName) << "Failed to remove the file '" << platform::readableName(path)
                        << "': " << platform::fileErrorText(static_cast<unsigned>(error)) << ". Task ID: " << getId();
      return task_codes::kRemoveFileFailed;
    }
    if (verbose) VLOG_TRACE(kName) << "File '" << platform::readableName(path) << "' was removed. Task ID: " << getId();
  }
  return task_codes::kOk;
}
