/*
 * Finds build-rules files and turns each project they define into a project entry. scan picks a
 * directory and stores it, then has rulesEnum_ walk it with this manager as the receiver of each
 * file found. The directory is the stored one, else the repository directory variable, else the
 * application directory. fileFound passes the rules files of the manager's own walk to
 * parseBuildRules. That parses the file, reads its solutions, and registers new projects under
 * projectsMutex_, linking parents and children in both directions.
 */
#include "manager/build_manager.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/run_variables.h"
#include "manager/result_codes.h"
#include "platform/file_name_codec.h"
#include "project/project_build.h"
#include "project/project_files.h"

#include <QMutexLocker>

using namespace manager_codes;

namespace {

// The task id of the driver's own walk; reports under any other id are not its own.
constexpr std::uint32_t kScanTaskId = 1;

// Types other than build and files give nullptr; parseBuildRules filters them out before calling.
std::shared_ptr<ProjectCommon> newProject(const SolutionInfo& solution, qint64 id) {
  switch (solution.type) {
    case ProjectTypeBuild: return std::make_shared<ProjectBuild>(id, solution.name);
    case ProjectTypeFiles: return std::make_shared<ProjectFiles>(id, solution.name);
    default: return nullptr;
  }
}

}  // namespace

// Gives empty text when the variable is unset or names no existing directory.
QString BuildManager::getScanDirectory() {
  QString directory;
  if (globalVariables_.get(run_variables::kSvnRepositoryDir, directory) != kOk) return QString();
  return dirExists(directory) ? directory : QString();
}

int BuildManager::scan() {
  QString directory = scanDirectory();
  // A stored directory that is missing falls back without failing, after a warning; only when
  // every choice is missing does the scan fail with kNoScanDirectory.
  if (!fileExists(directory)) {
    if (!directory.isEmpty()) {
      VLOG_WARNING(kLogTag) << "[Scan] Directory to scan 'Build rules' files not found. Directory: '"
                            << platform::readableName(directory) << "'.";
    }
    directory = getScanDirectory();
    if (!fileExists(directory)) directory = getApplicationDirectory();
    if (!fileExists(directory)) {
      VLOG_ERROR(kLogTag) << "[Scan] Directory to scan 'Build rules' files not found. Directory: '"
                          << platform::readableName(directory) << "'.";
      return kNoScanDirectory;
    }
  }
  {
    QMutexLocker lock(&settingsMutex_);
    scanDirectory_ = directory;
  }
  VLOG_INFO(kLogTag) << "[Scan] Try to scan 'Build rules' files. Initial directory: '"
                     << platform::readableName(directory) << "'.";
  // Any earlier walk is stopped before the new one starts.
  rulesEnum_.stop();
  return rulesEnum_.enumerate(kScanTaskId, directory, projectsExpander(), this);
}

// Directories need no handling; returning kOk lets the walk go on.
int BuildManager::directoryFound(std::uint32_t, const QString&) { return kOk; }

int BuildManager::fileFound(std::uint32_t taskId, const QString& path) {
  if (taskId != kScanTaskId || !BuildRulesEnum::isRulesFile(path)) return kOk;
  // The walker has just read the file: it is not read again.
  return parseBuildRules(path, rulesEnum_.reportedContent(path));
}

int BuildManager::parseBuildRules(const QString& path) { return parseBuildRules(path, nullptr); }

// Parses from the given bytes when the walker supplies them, else from disk. The parser is stopped
// before each parse and after both outcomes, so no parse state carries over into the next file.
int BuildManager::parseBuildRules(const QString& path, const QByteArray* content) {
  VLOG_TRACE(kLogTag) << "[ParseBuildRules] Try to process the build rules file: '" << platform::readableName(path)
                      << "'.";
  projectParser_.stop();
  const int parsed = content ? projectParser_.parseContent(path, *content, true, QString(), QString())
                             : projectParser_.parseFile(path, true, QString(), QString());
  if (parsed != kOk) {
    VLOG_ERROR(kLogTag) << "[ParseBuildRules] Failed to parse file: '" << platform::readableName(path) << "'.";
    projectParser_.stop();
    return parsed;
  }
  std::vector<SolutionInfo> solutions;
  projectParser_.getSolutions(solutions);
  projectParser_.stop();

  for (const SolutionInfo& solution : solutions) {
    QString existingDefFile;
    bool known = false;
    {
      QMutexLocker lock(&projectsMutex_);
      const auto it = projects_.find(solution.name);
      if (it != projects_.end()) {
        known = true;
        existingDefFile = it->second->getDefFile();
      }
    }
    if (known) {
      // The same name defined again by the same rules file is an error that ends this file's
      // processing; the same name from a different file is skipped.
      if (samePath(existingDefFile, solution.rulesFile)) {
        VLOG_ERROR(kLogTag) << "[ParseBuildRules] Found project with same name. Name: " << solution.name
                            << ". Path: " << platform::readableName(solution.rulesFile)
                            << ". Path of already existing project: " << platform::readableName(existingDefFile);
        return kProjectDefinedTwice;
      }
      continue;  // the first definition of a name wins
    }
    if (solution.type != ProjectTypeBuild && solution.type != ProjectTypeFiles) continue;
    // Ids are drawn only for accepted projects, so skipped solutions use none.
    const std::shared_ptr<ProjectCommon> project = newProject(solution, projectIds_.nextId());
    project->setBuildType(static_cast<BuildTool>(solution.buildType));
    project->setDistribution(static_cast<Distribution>(solution.distribution));
    project->setProjectFile(solution.projectFile);
    project->setSolutionDir(solution.solutionDir);
    project->setDefFile(solution.rulesFile);
    project->setCondition(solution.condition);
    project->setComment(solution.comment);
    project->setFilter(solution.filter);
    project->setPlatformToolset(solution.platformToolset);
    project->setPlatformMappings(solution.platformMappings);
    project->setOutputs(solution.outputs);
    project->setAttributes(solution.attributes);
    for (const VersionFileInfo& versionFile : solution.versionFiles)
      (void)project->addVersionFile(versionFile);  // a repeated file is kept once
    QStringList children;
    for (const DependenceInfo& dependence : solution.dependences) {
      // Only dependences the project accepts go into the list passed to insertProject.
      if (project->addChildProject({dependence.name, dependence.condition}) == kOk) children << dependence.name;
    }

    // Parent links both ways, whatever order the projects are read in.
    for (const DependenceInfo& dependence : solution.dependences) {
      // Children read before this project get the link now; children read later get it through
      // findParentProjects when they are added.
      if (IProject* child = getProject(dependence.name)) (void)child->addParentProject(solution.name);  // once
    }
    for (const QString& parent : findParentProjects(solution.name)) (void)project->addParentProject(parent);  // once

    insertProject(project, children);
    VLOG_INFO(kLogTag) << "[FileFound] New project added. Name: " << solution.name
                       << ". Path: " << platform::readableName(solution.rulesFile) << ". Type: " << solution.type;
  }
  return kOk;
}
