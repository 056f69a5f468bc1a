/*
 * Copies a project's file sets to an output directory as a task, at most once per configuration,
 * output directory and set selection. start expands the output, project name, configuration,
 * platform and set ids, checks them, and picks the project's sets by id. It then appends the
 * project's output subdirectory and skips if the project's state already holds the key from
 * processedStateKey. Otherwise it gives each set its own subdirectory, expands the sets with the
 * configuration and platform variables set, copies them, and records the key. preStart passes the
 * output subdirectory on to the dependences.
 */
#include "build/task_copy_project_files.h"

#include "build/log_block.h"
#include "build/result_codes.h"
#include "core/file_set_copy.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables_expander.h"
#include "platform/file_name_codec.h"
#include "project/iproject.h"
#include "project/project_state.h"
#include "tasks/task_texts.h"

#include <set>

using namespace build_codes;

namespace {

const QLatin1String kName("CopyProjectFiles");
const QLatin1String kBuildConfigurationVar("internal.current.build.configuration");
const QLatin1String kBuildPlatformVar("internal.current.build.platform");
// An id that selects every file set, whether given in the attribute or implied when the attribute
// is absent.
const QLatin1String kAllFileSets("*");

// The distinct, non-empty, trimmed ids in plain character order.
std::set<QString> idSet(const QString& ids) {
  std::set<QString> out;
  for (const QStringRef& part : ids.splitRef(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString id = part.trimmed().toString();
    if (!id.isEmpty()) out.insert(id);
  }
  return out;
}

// Because the set is sorted and deduplicated, "b, a" and "a,b" both become "a,b", and the state
// key does not depend on the spelling of the attribute.
QString joinIds(const std::set<QString>& ids) {
  QStringList list;
  for (const QString& id : ids) list << id;
  return list.join(QLatin1Char(','));
}

std::vector<FileSetInfo> selectFileSets(const std::vector<FileSetInfo>& all, const std::set<QString>& ids) {
  // A "*" anywhere in the list selects every set, in the project's order.
  if (ids.count(kAllFileSets)) return all;
  std::vector<FileSetInfo> out;
  // Otherwise sets come out in id order and match case-insensitively. Ids that match nothing add
  // nothing.
  for (const QString& id : ids)
    for (const FileSetInfo& set : all)
      if (set.id.compare(id, Qt::CaseInsensitive) == 0) out.push_back(set);
  return out;
}

}  // namespace

TaskCopyProjectFiles::TaskCopyProjectFiles(std::uint64_t id, ITask* parent) : TaskProject(id, kName, parent) {}

TaskCopyProjectFiles::~TaskCopyProjectFiles() { markInterrupted(); }

// For example "Debug", "/out/app" and "a,b" give "{configuration:Debug;filesetids:a,b;}/out/app".
QString TaskCopyProjectFiles::processedStateKey(const QString& configuration, const QString& outputDir,
                                                const QString& normalizedIds) {
  return QLatin1String("{configuration:") + configuration + QLatin1String(";filesetids:") + normalizedIds +
         QLatin1String(";}") + outputDir;
}

bool TaskCopyProjectFiles::isDependsFromOtherProjects(IVariablesExpander* expander, IVariablesGetter*) {
  // A project counts as dependent unless the not-recursively property expands to a true value.
  if (!isTrue(expandedTrimmed(expander, propertyText(task_texts::kNotRecursively)))) return true;
  VLOG_CAT(logger::LogInfo, logger::FilterTaskCopy, kName)
      << "This project marked as an independent. Task ID: " << getId();
  return false;
}

int TaskCopyProjectFiles::preStart(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter*,
                                   IConditionHandler* handler, INotifications*) {
  passOutSubdirToDependences(expander, getter, handler, logger::FilterTaskCopy);
  return kOk;
}

int TaskCopyProjectFiles::start(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                                IConditionHandler* handler, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  const std::uint64_t id = getId();
  // Every exit goes through finishStart, so the result variable and fail-on-error apply to each
  // return.
  const auto finish = [&](int code) { return finishStart(code, setter, resultVar, failOnError); };

  // Absolute: one base for every relative target below, whatever directory the copy takes
  // its sources from.
  QString output = getAbsoluteOutput(expander);
  const QString projectName = getProjectName(expander);
  const QString configuration = expandedTrimmed(expander, propertyText(task_texts::kConfiguration));
  const QString platform = expandedTrimmed(expander, propertyText(task_texts::kPlatform));
  // Without the attribute every set is meant: a -build group has no such option, and the
  // tasks made for dependences do not inherit it. An empty one names no set.
  const bool idsGiven = getProperties()->contains(task_texts::kFileSetIds);
  const std::set<QString> ids =
      idsGiven ? idSet(expandedTrimmed(expander, propertyText(task_texts::kFileSetIds))) : std::set<QString>{kAllFileSets};
  // The texts are checked before the checks below, which could otherwise report a truncated value
  // as missing.
  if (const int code = refuseTooLongTexts(texts)) return finish(code);
  if (output.isEmpty()) {
    VLOG_ERROR(kName) << "Output folder not defined! Task ID: " << id;
    return finish(kNotDefined);
  }
  if (projectName.isEmpty()) {
    VLOG_ERROR(kName) << "Project name not defined! Task ID: " << id;
    return finish(kNoProjectName);
  }
  IProject* project = getProject(projectName);
  if (!project) {
    VLOG_ERROR(kName) << "Project name: '" << projectName << "'. Task ID: " << id;
    return finish(kUnknownProject);
  }

  const QString normalizedIds = joinIds(ids);
  const std::vector<FileSetInfo> fileSets = selectFileSets(getFileSets(), ids);
  // An unmatched selection is only a warning: the task still returns kOk.
  if (fileSets.empty()) {
    VLOG_WARNING(kName) << logBlock(QStringLiteral("No files to copy (probably invalid fileset IDs). "),
                                 {{"Output directory", platform::readableName(output)},
                                  {"Configuration", configuration},
                                  {"Fileset IDs", normalizedIds}},
                                 id);
    return finish(kOk);
  }

  // The texts below may name these.
  VariablesPutBack variables(getter, setter);
  variables.set(kBuildConfigurationVar, configuration);
  variables.set(kBuildPlatformVar, platform);
  const auto refused = [&] {
    const int code = refuseTooLongTexts(texts);
    if (code != kOk) variables.putBack();
    return code;
  };

  const QString subdir = getOutSubdir(projectName, expander, getter);
  if (!subdir.isEmpty()) {
    // output is changed in place, so the state key, the log and the copy all use the extended
    // path.
    combinePath(output, subdir);
    VLOG_CAT(logger::LogInfo, logger::FilterTaskCopy, kName)
        << "Output directory was changed to '" << platform::readableName(output) << "'. Added subdirectory: '"
        << platform::readableName(subdir) << "'. Project name: '" << projectName << "'. Task ID: " << id;
  }

  const QString key = processedStateKey(configuration, output, normalizedIds);
  // A copy already made with the same configuration, extended output and ids is skipped.
  if (project_state::holds(project, project_state::kResultOutputs, key)) {
    VLOG_CAT(logger::LogInfo, logger::FilterTaskCopy, kName)
        << logBlock(QStringLiteral("This project has been already processed. "),
                 {{"Parent task IDs", getParentTaskIds()},
                  {"Parent projects", getParentProjectNames(expander, getter)},
                  {"Project name", projectName},
                  {"Output directory", platform::readableName(output)},
                  {"Configuration", configuration},
                  {"Fileset IDs", normalizedIds}},
                 id);
    return finish(refused());
  }

  // The root directory is expanded as written and, unlike the other texts, not trimmed.
  QString rootDir = propertyText(task_texts::kRootDir);
  expandVariables(expander, rootDir);
  VLOG_CAT(logger::LogInfo, logger::FilterTaskCopy, kName)
      << logBlock(QStringLiteral("Try to copy project files. "),
               {{"Parent task IDs", getParentTaskIds()},
                {"Parent projects", getParentProjectNames(expander, getter)},
                {"Project name", projectName},
                {"Output directory", platform::readableName(output)},
                {"Root directory", platform::readableName(rootDir)},
                {"Configuration", configuration},
                {"Platform", platform},
                {"Fileset IDs", normalizedIds}},
               id);
  FileSetSubdirs subdirs;
  for (const FileSetInfo& set : fileSets) {
    // Sets without an id have no subdirectory of their own.
    if (set.id.isEmpty()) continue;
    const QString setSubdir = getFileSetOutSubdir(projectName, expander, getter, set.id);
    VLOG_CAT(logger::LogInfo, logger::FilterTaskCopy, kName)
        << logBlock(QStringLiteral("File set subdirectory info. "),
                 {{"Project name", projectName},
                  {"Output directory", platform::readableName(output)},
                  {"File set directory", platform::readableName(set.dir)},
                  {"File set ID", set.id},
                  {"File set subdirectory", platform::readableName(setSubdir)},
                  {"Fileset IDs", normalizedIds}},
                 id);
    subdirs[set.id] = setSubdir;
  }

  const std::vector<ExpandedFileSet> sets = expandFileSets(fileSets, expander, subdirs);
  // Texts expanded into the sets are checked before anything is copied.
  if (const int code = refused()) return finish(code);
  const int code = copyFileSets(sets, output, rootDir, configuration, handler, interruptFlag());
  if (code != kOk) {
    VLOG_ERROR(kName) << "Failed to copy project files. Project name: '" << projectName << "'. Output: '"
                      << platform::readableName(output) << "'. Task ID: " << id;
    // The key is recorded only after a successful copy, so a failed copy is tried again by the
    // next start with the same key.
    return finish(code);
  }
  (void)project_state::add(project, project_state::kResultOutputs, key);  // infallible: a plain list store
  return finish(kOk);
}
