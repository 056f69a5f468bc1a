/*
 * Gathers the settings of a build task from its properties and its project into a BuildRun, and
 * records in the project state what has been built and processed. Each getter reads one task
 * property, expands variables in it and mostly trims it, falling back to the project where the
 * task gives nothing. readBuildRun checks the output directory, project name and project, calls
 * the getters, and resolves the project file and build directory to absolute paths. The mark and
 * isAlready methods then record or test a run, and the environment helpers turn the task's
 * environment into a process environment and a log text.
 */
#include "build/task_build_impl.h"

#include "build/log_block.h"
#include "build/result_codes.h"
#include "core/file_utils.h"
#include "core/iproperties.h"
#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "core/variables_expander.h"
#include "platform/file_name_codec.h"
#include "project/iproject.h"
#include "project/project_state.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

#include <QStringList>

using namespace build_codes;

namespace {

const QLatin1String kPlatformToolset("platformToolset");
const QLatin1String kExtraParam("extraparam");
const QLatin1String kSkipBuild("skipBuild");

// The path made absolute against the current directory and cleaned; empty stays empty.
QString absoluteAgainstCurrent(const QString& path) { return path.isEmpty() ? path : cleanAbsolutePath(path); }

// The attribute expanded and trimmed into out; when missing, the store's code and out
// as it was.
[[nodiscard]] int readExpandedTrimmed(IPropertiesGetter* properties, const QString& key,
                                      IVariablesExpander* expander, QString& out) {
  // On kOk out is replaced by the expanded, trimmed text; on any other code out is left as it was.
  QString text;
  const int code = properties->getString(key, text);
  if (code == kOk) out = expandedTrimmed(expander, text);
  return code;
}

}  // namespace

int TaskBuildImpl::getConfiguration(IVariablesExpander* expander, QString& out) {
  return readExpandedTrimmed(getProperties(), task_texts::kConfiguration, expander, out);
}

int TaskBuildImpl::getTarget(IVariablesExpander* expander, QString& out) {
  return readExpandedTrimmed(getProperties(), task_texts::kTarget, expander, out);
}

int TaskBuildImpl::getExtraParam(IVariablesExpander* expander, QString& out) {
  return readExpandedTrimmed(getProperties(), kExtraParam, expander, out);
}

// Unlike the other getters the value is expanded but not trimmed; a missing property returns the
// store's code with out unchanged.
int TaskBuildImpl::getOutputBuildDir(IVariablesExpander* expander, QString& out) {
  QString text;
  const int code = getProperties()->getString(task_texts::kOutputBuildDir, text);
  if (code != kOk) return code;
  expandVariables(expander, text);
  out = text;
  return kOk;
}

// A missing or empty platform returns at once, without mapping.
int TaskBuildImpl::getPlatform(IVariablesExpander* expander, QString& out) {
  const int code = readExpandedTrimmed(getProperties(), task_texts::kPlatform, expander, out);
  if (code != kOk || out.isEmpty()) return code;
  if (IProject* project = getProject(getProjectName(expander))) {
    for (const PlatformMapping& mapping : project->getPlatformMappings()) {
      // The first mapping whose from side matches, ignoring case, replaces the platform with its
      // to side as written: with a mapping from Win32 to x86, a task platform of win32 becomes
      // x86. Without a project, or without a match, the platform stays.
      if (mapping.from.compare(out, Qt::CaseInsensitive) == 0) {
        out = mapping.to;
        break;
      }
    }
  }
  return kOk;
}

int TaskBuildImpl::getPlatformToolset(IVariablesExpander* expander, QString& out) {
  // A task without the attribute takes the project's toolset, as one with an empty one.
  out = expandedTrimmed(expander, propertyText(kPlatformToolset));
  if (!out.isEmpty()) return kOk;
  const QString projectName = getProjectName(expander);
  // kNoProjectName and kUnknownProject come only when the task has no toolset of its own; out is
  // then empty.
  if (projectName.isEmpty()) return task_codes::kNoProjectName;
  IProject* project = getProject(projectName);
  if (!project) return kUnknownProject;
  out = expandedTrimmed(expander, project->getPlatformToolset());
  return kOk;
}

// The task's root directory, expanded but not trimmed; failing that, the absolute directory of the
// project's definition file, or a null string without a project.
QString TaskBuildImpl::getRootDir(IVariablesExpander* expander) {
  QString rootDir = propertyText(task_texts::kRootDir);
  expandVariables(expander, rootDir);
  if (!rootDir.isEmpty()) return rootDir;
  IProject* project = getProject(getProjectName(expander));
  return project ? absoluteDirPath(project->getDefFile()) : QString();
}

QString TaskBuildImpl::getProjectFilePath(IVariablesExpander* expander) {
  const QString projectFile = expandedTrimmed(expander, propertyText(task_texts::kProjectFile));
  if (!projectFile.isEmpty()) return projectFile;
  IProject* project = getProject(getProjectName(expander));
  // Without a project file this names the root directory, with its separator: qmake
  // builds the project file that a directory holds.
  return project ? makeAbsolutePath(getRootDir(expander), project->getProjectFile()) : QString();
}

// Fails with kNotDefined when there is no output and kNoProjectName when there is no project name,
// leaving out untouched; otherwise out is the absolute output, with the project's subdirectory
// appended when there is one.
int TaskBuildImpl::getOutputDirectory(QString& out, IVariablesExpander* expander, IVariablesGetter* getter) {
  const QString output = getOutput(expander);
  if (output.isEmpty()) {
    VLOG_ERROR(getName()) << "Output folder not defined! Task ID: " << getId();
    return kNotDefined;
  }
  const QString projectName = getProjectName(expander);
  if (projectName.isEmpty()) {
    VLOG_ERROR(getName()) << "Project name not defined! Task ID: " << getId();
    return task_codes::kNoProjectName;
  }
  out = getAbsoluteOutput(expander);
  const QString sub = getOutSubdir(projectName, expander, getter);
  if (!sub.isEmpty()) {
    combinePath(out, sub);
    VLOG_CAT(logger::LogInfo, logger::FilterTaskBuild, getName())
        << "Output directory was changed to '" << platform::readableName(out) << "'. Added subdirectory: '"
        << platform::readableName(sub) << "'. Project name: '" << projectName << "'. Task ID: " << getId();
  }
  return kOk;
}

// A missing property reads as empty text and so gives false.
bool TaskBuildImpl::isSkipBuild(IVariablesExpander* expander) {
  return isTrue(expandedTrimmed(expander, propertyText(kSkipBuild)));
}

namespace {

// The file qmake gets: always absolute, since qmake runs in the build directory. A
// relative path that names a file from here is taken from here; any other is taken
// against the project's solution directory, itself against its build rules' directory.
QString absoluteProjectFile(const QString& path, IProject* project) {
  // A relative path that does not name a file here needs a non-null project; readBuildRun has
  // checked it before calling.
  if (path.isEmpty() || isAbsolutePath(path)) return path;
  // Example: "app/app.pro" found under the current directory becomes its absolute path there;
  // otherwise it is joined under the solution directory, which is itself taken against the rules
  // directory, and the result is made absolute.
  if (fileExists(path)) return absoluteAgainstCurrent(path);
  const QString rulesDir = absoluteDirPath(project->getDefFile());
  return absoluteAgainstCurrent(makeAbsolutePath(makeAbsolutePath(rulesDir, project->getSolutionDir()), path));
}

// Where a build goes that names no build directory (a -build group cannot): beside the
// project file, as qmake users shadow-build.
QString defaultOutputBuildDir(const BuildRun& run) {
  // Without a project file there is no default, and the build directory stays empty.
  if (run.projectFile.isEmpty()) return QString();
  QString name = QLatin1String("build-") + run.projectName;
  if (!run.configuration.isEmpty()) name += QLatin1Char('-') + run.configuration;
  // Example: project file /src/app/app.pro, project app and configuration Release give
  // /src/app/build-app-Release; without a configuration, /src/app/build-app.
  QString dir = absoluteDirPath(run.projectFile);
  return combinePath(dir, name);
}

}  // namespace

// Fills run in order, each step using fields set before it: output directory, project name and
// project first, then the attributes, root directory and project file, and last the build
// directory, whose default needs projectFile, projectName and configuration. Returns the first
// failing code, leaving run partly filled.
int TaskBuildImpl::readBuildRun(IVariablesExpander* expander, IVariablesGetter* getter, BuildRun& run) {
  const int code = getOutputDirectory(run.output, expander, getter);
  if (code != kOk) {
    VLOG_ERROR(getName()) << "Failed to retrieve output folder! Task ID: " << getId() << ". Error: " << code;
    return code;
  }
  run.projectName = getProjectName(expander);
  if (run.projectName.isEmpty()) {
    VLOG_ERROR(getName()) << "Project name not defined! Task ID: " << getId();
    return task_codes::kNoProjectName;
  }
  run.project = getProject(run.projectName);
  if (!run.project) {
    VLOG_ERROR(getName()) << "Project with name '" << run.projectName << "' not found. Task ID: " << getId();
    return kUnknownProject;
  }
  // Attributes a task does not carry (a -build group gives few) read as empty.
  (void)getConfiguration(expander, run.configuration);       // missing-is-empty
  (void)getTarget(expander, run.target);                     // missing-is-empty
  (void)getPlatform(expander, run.platform);                 // missing-is-empty
  (void)getPlatformToolset(expander, run.platformToolset);  // the project is there
  (void)getExtraParam(expander, run.extraParam);             // missing-is-empty
  run.rootDir = getRootDir(expander);
  run.projectFile = absoluteProjectFile(getProjectFilePath(expander), run.project);
  if (getProperties()->contains(task_texts::kOutputBuildDir)) {
    QString dir;
    (void)getOutputBuildDir(expander, dir);  // it is there
    // A property that is present but expands to empty text gives an empty build directory, not the
    // default.
    run.outputBuildDir = absoluteAgainstCurrent(dir);
  } else {
    run.outputBuildDir = defaultOutputBuildDir(run);
  }
  return kOk;
}

// The built record is keyed by configuration, platform and toolset; the processed record also
// takes the output directory, so one build copied to two outputs is built once and processed
// twice.
bool TaskBuildImpl::isAlreadyBuilt(const BuildRun& run) const {
  return project_state::holds(run.project, project_state::kBuilt,
                              buildStateKey(run.configuration, run.platform, run.platformToolset));
}

bool TaskBuildImpl::isAlreadyProcessed(const BuildRun& run) const {
  return project_state::holds(
      run.project, project_state::kResultOutputs,
      projectBuildStateKey(run.configuration, run.platform, run.platformToolset, run.output));
}

int TaskBuildImpl::markBuilt(const BuildRun& run) const {
  return project_state::add(run.project, project_state::kBuilt,
                            buildStateKey(run.configuration, run.platform, run.platformToolset));
}

int TaskBuildImpl::markProcessed(const BuildRun& run) const {
  return project_state::add(run.project, project_state::kResultOutputs,
                            projectBuildStateKey(run.configuration, run.platform, run.platformToolset, run.output));
}

// Entries with an empty name are skipped before expansion; the name is expanded and trimmed, the
// value only expanded. A later entry whose name comes out the same replaces the earlier value.
QProcessEnvironment TaskBuildImpl::getProcessEnvironment(IVariablesExpander* expander) const {
  TaskEnvironment entries;
  getEnvironment(entries);
  QProcessEnvironment environment;
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    if (it.key().isEmpty()) continue;
    QString name = it.key();
    QString value = it.value();
    expandVariables(expander, name);
    expandVariables(expander, value);
    environment.insert(name.trimmed(), value);
  }
  return environment;
}

// Names are sorted and pairs joined with semicolons: PATH=/bin and HOME=/root give
// HOME=/root;PATH=/bin.
QString TaskBuildImpl::environmentToText(const QProcessEnvironment& environment) {
  QStringList names = environment.keys();
  names.sort();
  QStringList pairs;
  for (const QString& name : names) pairs << name + QLatin1Char('=') + environment.value(name);
  return pairs.join(QLatin1Char(';'));
}

// Needs a run filled by a successful readBuildRun, since run.project is read for the build and
// distribution types.
void TaskBuildImpl::logBuildInfo(const QString& message, const BuildRun& run, IVariablesExpander* expander,
                                 IVariablesGetter* getter) {
  TaskProject* owner = actingFor();
  VLOG_CAT(logger::LogInfo, logger::FilterTaskBuild, getName())
      << logBlock(message,
                  {{"Parent task IDs", owner->getParentTaskIds()},
                   {"Parent projects", owner->getParentProjectNames(expander, getter)},
                   {"Project name", run.projectName},
                   {"Project file", platform::readableName(run.projectFile)},
                   {"Build type", buildToolName(run.project->getBuildType())},
                   {"Distribution type", distributionName(run.project->getDistribution())},
                   {"Output directory", platform::readableName(run.output)},
                   {"Output build directory", platform::readableName(run.outputBuildDir)},
                   {"Root directory", platform::readableName(run.rootDir)},
                   {"Configuration", run.configuration},
                   {"Target", run.target},
                   {"Platform", run.platform},
                   {"Platform toolset", run.platformToolset},
                   {"Extra parameters", run.extraParam}},
                  getId());
}
