/*
 * Copies one file into a directory, under a file name, or both, and then copies each file set's
 * matching files into the destination directory, making its subdirectories as it goes. start
 * expands every text under one TextLimitWatch, copy checks that watch before any effect, and the
 * code goes through finishStart. The recursive walk moves a source cursor and a target cursor in
 * step, skips the destination tree when it lies inside the source, and checks the interrupt flag
 * between entries. Every single copy goes through copyOne, which passes over a target that is the
 * same file and applies the overwrite option.
 */
#include "tasks/task_copy_files.h"

#include "core/file_set_filter.h"
#include "core/file_utils.h"
#include "core/interrupted.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "platform/whole_file.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace {

const QLatin1String kName("CopyFiles");
// The copy operations log under their own tag.
const QLatin1String kCopyTag("TaskCopyFiles");

// For example, "*.txt" into "doc" and "*.h" with no subdirectory give "*.txt (doc),*.h ()" for the
// trace line.
QString includesText(const std::vector<FileSetInclude>& includes) {
  QStringList parts;
  for (const FileSetInclude& include : includes)
    parts << include.name + QLatin1String(" (") + include.targetsubdir + QLatin1Char(')');
  return parts.join(QLatin1Char(','));
}

}  // namespace

TaskCopyFiles::TaskCopyFiles(std::uint64_t id, ITask* parent) : TaskWithFileSets(id, kName, parent) {}

TaskCopyFiles::~TaskCopyFiles() { markInterrupted(); }

int TaskCopyFiles::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                         IConditionHandler*, INotifications*) {
  // The watch begins before the result variable is expanded, so it also covers that name and every
  // text that copy reads.
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  return finishStart(copy(expander, texts), setter, resultVar, failOnError);
}

int TaskCopyFiles::copy(IVariablesExpander* expander, const TextLimitWatch& texts) {
  using namespace task_texts;
  const QString baseDir = baseDirectory();
  const QString file = resolved(baseDir, expandedTrimmed(expander, propertyText(kFile)));
  const QString toFile = resolved(baseDir, expandedTrimmed(expander, propertyText(kToFile)));
  const QString toDir = resolved(baseDir, expandedTrimmed(expander, propertyText(kToDir)));
  const QString overwrite = expandedTrimmed(expander, propertyText(kOverwrite));
  // Read and logged only.
  const QString force = expandedTrimmed(expander, propertyText(kForce));
  const QString verbose = expandedTrimmed(expander, propertyText(kVerbose));
  Options options;
  options.overwrite = !isFalse(overwrite);
  options.verbose = !isFalse(verbose);
  // The working sets are expanded before refuseTooLongTexts, so their texts fall under the same
  // watch.
  const std::vector<WorkingSet> sets = workingFileSets(expander, baseDir);
  if (const int code = refuseTooLongTexts(texts)) return code;

  const QString in = indentUnit();
  VLOG_INFO(kName) << "Try to copy files. \r\n"
                   << in << "File: '" << platform::readableName(file) << "'.\r\n"
                   << in << "To file: '" << platform::readableName(toFile) << "'.\r\n"
                   << in << "To directory: '" << platform::readableName(toDir) << "'.\r\n"
                   << in << "Overwrite: " << overwrite << ".\r\n"
                   << in << "Force: " << force << ".\r\n"
                   << in << "Verbose: " << verbose << ".\r\n"
                   << in << "File sets: " << fileSets().size() << ".\r\n"
                   << in << "Task ID: " << getId();

  // Having nothing to copy is not an error: it gives kOk with a warning, and the missing
  // destination is then not checked.
  if (file.isEmpty() && fileSets().empty()) {
    VLOG_WARNING(kName) << "No files to copy. ID: " << getId();
    return task_codes::kOk;
  }
  if (toFile.isEmpty() && toDir.isEmpty()) {
    VLOG_ERROR(kName) << "Destination file and directory not defined! ID: " << getId();
    return task_codes::kNoDestination;
  }
  // The single file goes to the directory first and then to toFile; a failure of either ends the
  // task before any file set.
  if (!toDir.isEmpty()) {
    const int code = copyFileToDir(file, toDir, options);
    if (code != task_codes::kOk) return code;
  }
  if (!toFile.isEmpty()) {
    const int code = copyFile(file, toFile, options);
    if (code != task_codes::kOk) return code;
  }
  // File sets are copied only into toDir, so when only toFile is named they are left alone.
  if (toDir.isEmpty()) return task_codes::kOk;
  for (const WorkingSet& working : sets) {
    const FileSetInfo& set = working.set;
    // The set's directory is checked before the interrupt flag. lookupFailed turns a lookup error
    // into kCopyFailed and plain absence into kDirectoryNotFound.
    if (!dirExists(set.dir)) return lookupFailed(set.dir, task_codes::kDirectoryNotFound);
    if (isInterrupted()) return interrupted();
    const FileSetFilter filter(set.includes, set.excludes);
    // targetRoot is the cleaned absolute toDir, and the empty last field holds its file id once
    // isTargetTree looks it up for this set.
    Walk walk{filter, includesText(set.includes), set.excludes.join(QLatin1Char(',')), cleanAbsolutePath(toDir), {}};
    WalkDirectory source(fileSystemPath(set.dir), true);
    WalkDirectory target(fileSystemPath(toDir), true, true);
    const int code = copyDirectory(walk, source, target, set.dir, toDir, options);
    if (code != task_codes::kOk) return code;
  }
  return task_codes::kOk;
}

int TaskCopyFiles::interrupted() const {
  return reportInterrupted(kName, "Copying", getId());
}

int TaskCopyFiles::copyFileToDir(const QString& file, const QString& dir, const Options& options) {
  if (file.isEmpty()) return task_codes::kOk;
  // A source whose kind, with links followed, is not a regular file counts as missing.
  if (entryKindThroughLinks(file) != platform::EntryKind::File) return sourceMissing(file);
  (void)makePath(dir);  // judged by the test below
  if (!dirExists(dir)) {
    const int code = lookupFailed(dir, task_codes::kDirectoryNotFound);
    // Only plain absence gets this message here, because lookupFailed has already logged a failed
    // lookup.
    if (code == task_codes::kDirectoryNotFound)
      VLOG_ERROR(kCopyTag) << "Directory '" << platform::readableName(dir) << "' to copy not found. Task ID: " << getId();
    return code;
  }
  QString target = dir;
  // The target keeps the source's own file name, taken from the file-system form of the path.
  combinePath(target, QFileInfo(fileSystemPath(file)).fileName());
  return copyOne(file, target, options);
}

int TaskCopyFiles::copyFile(const QString& file, const QString& toFile, const Options& options) {
  if (file.isEmpty() || toFile.isEmpty()) return task_codes::kOk;
  if (entryKindThroughLinks(file) != platform::EntryKind::File) return sourceMissing(file);
  (void)makeParentPath(toFile);  // a missing parent shows as a failed copy
  return copyOne(file, toFile, options);
}

int TaskCopyFiles::sourceMissing(const QString& file) const {
  const int code = lookupFailed(file, task_codes::kFileNotFound);
  if (code == task_codes::kFileNotFound)
    VLOG_ERROR(kCopyTag) << "File '" << platform::readableName(file) << "' to copy not found. Task ID: " << getId();
  return code;
}

int TaskCopyFiles::lookupFailed(const QString& path, int missing) const {
  const int error = lookupError(path);
  // When the path is simply absent, the caller's missing code comes back without a log line here,
  // and the caller writes its own message.
  if (error == 0) return missing;
  VLOG_ERROR(kCopyTag) << lookupFailureText(path, error) << ". Task ID: " << getId();
  return task_codes::kCopyFailed;
}

int TaskCopyFiles::copyDirectory(Walk& walk, WalkDirectory& source, WalkDirectory& target, const QString& dir,
                                 const QString& targetDir, const Options& options) {
  if (options.verbose)
    VLOG_TRACE(kCopyTag) << "Includes: '" << walk.includesText << "'. Excludes: '" << walk.excludesText
                         << "'. Task ID: " << getId();
  std::vector<platform::DirEntry> entries;
  const int listed = listDirectorySorted(source, entries);
  // A directory gone meanwhile lists nothing; one that cannot be listed otherwise, also
  // for want of permission, would leave its files out unseen.
  if (!listsNothing(listed)) {
    VLOG_ERROR(kCopyTag) << "Failed to copy the files of the directory '" << platform::readableName(dir)
                         << "': " << listFailureReason(source, listed) << ". Task ID: " << getId();
    return task_codes::kCopyFailed;
  }
  // The target directory is made once, and only when a file here passes the filter, so a
  // subdirectory with nothing selected is not created in the target.
  bool targetMade = false;
  for (const platform::DirEntry& entry : entries) {
    // Between two files: the one copied last is whole.
    if (isInterrupted()) return interrupted();
    const QString path = childPath(dir, entry.name);
    int code = task_codes::kOk;
    if (entry.kind == platform::EntryKind::Directory) {
      // Skipping the destination tree keeps a copy into a subdirectory of the source from copying
      // its own output again.
      if (isTargetTree(walk, source, entry.name, path, options)) continue;
      QString subTarget = targetDir;
      combinePath(subTarget, entry.name);
      // Both cursors enter before the recursion and leave after it, even when it fails, so they
      // always stand at matching directories.
      source.enter(entry.name);
      target.enter(entry.name);
      code = copyDirectory(walk, source, target, path, subTarget, options);
      source.leave();
      target.leave();
    } else if (entry.kind == platform::EntryKind::File || entry.kind == platform::EntryKind::Link) {
      code = copyEntry(walk, source, target, entry, path, targetDir, targetMade, options);
    }
    if (code != task_codes::kOk) return code;
  }
  return task_codes::kOk;
}

bool TaskCopyFiles::isTargetTree(Walk& walk, WalkDirectory& source, const QString& name, const QString& path,
                                 const Options& options) {
  // The root's id is looked up on first need and then kept; while it cannot be had, no directory
  // is skipped.
  if (!walk.targetRootId.valid) walk.targetRootId = fileIdOf(walk.targetRoot, true);
  if (!walk.targetRootId.valid || !(walk.targetRootId == fileIdIn(source, name, false))) return false;
  if (options.verbose)
    VLOG_TRACE(kCopyTag) << "Directory '" << platform::readableName(path)
                         << "' is the target of the copy and is skipped. Task ID: " << getId();
  return true;
}

int TaskCopyFiles::copyEntry(const Walk& walk, WalkDirectory& source, WalkDirectory& target,
                             const platform::DirEntry& entry, const QString& path, const QString& targetDir,
                             bool& targetMade, const Options& options) {
  // Excludes are tested before includes, so a path that matches both is left out.
  if (walk.filter.isExcluded(path)) {
    if (options.verbose)
      VLOG_TRACE(kCopyTag) << "File '" << platform::readableName(path) << "' was excluded. Task ID: " << getId();
    return task_codes::kOk;
  }
  if (!walk.filter.isIncluded(path)) {
    if (options.verbose)
      VLOG_TRACE(kCopyTag) << "File '" << platform::readableName(path) << "' not included. Task ID: " << getId();
    return task_codes::kOk;
  }
  if (!targetMade) {
    (void)target.make();  // a missing directory shows as a failed copy
    targetMade = true;
  }
  QString targetPath = targetDir;
  combinePath(targetPath, entry.name);
  return copyOne(source, entry.name, path, target, entry.name, targetPath, entry.kind == platform::EntryKind::Link,
                 options);
}

int TaskCopyFiles::copyOne(const QString& source, const QString& target, const Options& options) {
  const QFileInfo from(fileSystemPath(source));
  const QFileInfo to(fileSystemPath(target));
  // Cursors on the two parent directories let a single-file copy share the name-based copy below
  // with the walk.
  WalkDirectory sourceDir(from.absolutePath(), true);
  WalkDirectory targetDir(to.absolutePath(), true);
  return copyOne(sourceDir, from.fileName(), source, targetDir, to.fileName(), target, false, options);
}

int TaskCopyFiles::copyOne(WalkDirectory& sourceDir, const QString& sourceName, const QString& source,
                           WalkDirectory& targetDir, const QString& targetName, const QString& target, bool asLink,
                           const Options& options) {
  // A valid targetId also means the target exists, which decides the overwrite check and the "was
  // removed" trace line.
  const platform::FileId targetId = fileIdIn(targetDir, targetName, false);
  if (targetId.valid) {
    // The very same file, by another spelling, a hard link or a link to it.
    if (targetId == fileIdIn(sourceDir, sourceName, false)) return task_codes::kOk;
    if (!asLink && fileIdIn(targetDir, targetName, true) == fileIdIn(sourceDir, sourceName, true))
      return task_codes::kOk;
    // Without overwrite, an existing target is only a warning and kOk, so the task carries on with
    // the next file.
    if (!options.overwrite) {
      VLOG_WARNING(kCopyTag) << "File '" << platform::readableName(target) << "' already exists. Task ID: " << getId();
      return task_codes::kOk;
    }
  }
  // The interrupt flag is handed down so that the copy can stop inside a long file.
  const int copied = copyFileSafely(sourceDir, sourceName, targetDir, targetName, asLink, interruptFlag());
  // A stop inside the file: it is left as it was, as between two files.
  if (copied != 0 && isInterrupted()) return interrupted();
  // A nonzero result is passed to fileErrorText as an errno value for the log line.
  if (copied != 0) {
    VLOG_ERROR(kCopyTag) << "Failed to copy file '" << platform::readableName(source) << "' to '"
                         << platform::readableName(target)
                         << "': " << platform::fileErrorText(static_cast<unsigned>(copied)) << ". Task ID: " << getId();
    return task_codes::kCopyFailed;
  }
  if (options.verbose) {
    // The "was removed" line stands for the overwritten target, which targetId showed to exist
    // before the copy.
    if (targetId.valid)
      VLOG_TRACE(kCopyTag) << "File '" << platform::readableName(target) << "' was removed. Task ID: " << getId();
    VLOG_TRACE(kCopyTag) << "File '" << platform::readableName(source) << "' was copied to '"
                         << platform::readableName(target) << "'. Task ID: " << getId();
  }
  return task_codes::kOk;
}
