/*
 * Holds the state that project tasks share and forwards most lookups to the runner's free
 * functions, passing this task. That state is a mutex-guarded list of file sets, an environment
 * map and the projects provider. passOutSubdirToDependences combines these lookups: it reads the
 * project name, its output subdirectory and whether that applies recursively, logs them, and then
 * has the holder task push the subdirectory into its children. VariablesPutBack records each
 * variable's prior state before setting it, so that putBack can undo the changes in reverse order.
 */
#include "tasks/task_project.h"

#include "core/logger.h"
#include "core/path_utils.h"
#include "core/variables.h"
#include "platform/file_name_codec.h"
#include "platform/file_system.h"
#include "tasks/task_runner.h"


#include <QMutexLocker>
#include <QStringList>

// The vector is copied under the same lock that getFileSets copies it under, so a reader never
// copies it while it is being replaced.
void TaskProject::setFileSets(const std::vector<FileSetInfo>& fileSets) {
  QMutexLocker lock(&fileSetsMutex_);
  if (&fileSets != &fileSets_) fileSets_ = fileSets;
}

std::vector<FileSetInfo> TaskProject::getFileSets() const {
  QMutexLocker lock(&fileSetsMutex_);
  return fileSets_;
}

// Unlike the file sets, the environment is copied without the mutex.
void TaskProject::setEnvironment(const TaskEnvironment& environment) {
  if (&environment != &environment_) environment_ = environment;
}

void TaskProject::getEnvironment(TaskEnvironment& out) const { out = environment_; }

IProject* TaskProject::getProject(const QString& name) const { return getProjectByName(projects_, name); }

QString TaskProject::getProjectName(IVariablesExpander* expander) { return getTaskProjectName(this, expander); }

QString TaskProject::getOutput(IVariablesExpander* expander) { return getTaskOutput(this, expander); }

// A relative output is resolved against the process's current directory at call time. An empty
// output stays empty instead of becoming the current directory.
QString TaskProject::getAbsoluteOutput(IVariablesExpander* expander) {
  const QString output = getOutput(expander);
  return output.isEmpty() ? output : makeAbsolutePath(platform::currentDirectory(), output);
}

QString TaskProject::getOutSubdir(const QString& projectName, IVariablesExpander* expander,
                                  IVariablesGetter* getter) {
  return getPreferOutSubDir(this, projectName, expander, getter);
}

bool TaskProject::isOutSubdirRecursive(const QString& projectName, IVariablesExpander* expander,
                                       IVariablesGetter* getter) {
  return isPreferOutSubDirRecursively(this, projectName, expander, getter);
}

QString TaskProject::getFileSetOutSubdir(const QString& projectName, IVariablesExpander* expander,
                                         IVariablesGetter* getter, const QString& fileSetId) {
  return getFileSetOutSubDir(this, projectName, expander, getter, fileSetId);
}

// Returns empty when there is no projects provider, even if some ancestors qualify. The walk
// covers every ancestor up to the root, and only project tasks that depend on other projects add
// their names. For example, parents A (depends), B (does not) and C (depends) give "A,C".
QString TaskProject::getParentProjectNames(IVariablesExpander* expander, IVariablesGetter* getter) {
  if (!projects_) return QString();
  QStringList names;
  for (ITask* t = getParent(); t; t = t->getParent()) {
    if (t->isProjectTask() && t->isDependsFromOtherProjects(expander, getter))
      names << getTaskProjectName(t, expander);
  }
  return names.join(QLatin1Char(','));
}

bool TaskProject::checkDependenceCondition(IVariablesExpander* expander, IConditionHandler* handler,
                                           const QString& subdir) {
  return updateDependentOutputSubDirs(this, getProjectName(expander), projects_, expander, handler, subdir);
}

void TaskProject::passOutSubdirToDependences(IVariablesExpander* expander, IVariablesGetter* getter,
                                             IConditionHandler* handler, std::uint64_t logCategory,
                                             TaskProject* dependencesHolder) {
  const QString projectName = getProjectName(expander);
  // An empty project name means nothing is logged and nothing is passed down.
  if (projectName.isEmpty()) return;
  const bool recursive = isOutSubdirRecursive(projectName, expander, getter);
  const QString subdir = getOutSubdir(projectName, expander, getter);
  VLOG_CAT(logger::LogInfo, logCategory, getName())
      << "Output subdirectories info. Project name: '" << projectName << "'. Subdirectory: '"
      << platform::readableName(subdir) << "'. Is set subdirectory recursively: " << (recursive ? 1 : 0)
      << ". Task ID: " << getId();
  // The holder's own checkDependenceCondition runs, so the match uses the holder's project name
  // and the holder's children. A build task passes its builder here.
  TaskProject* holder = dependencesHolder ? dependencesHolder : this;
  // The second line is logged only when updateDependentOutputSubDirs changed at least one child's
  // property.
  if (recursive && holder->checkDependenceCondition(expander, handler, subdir)) {
    VLOG_CAT(logger::LogInfo, logCategory, getName())
        << "Output subdirectory was set for all child tasks. Project name: '" << projectName << "'. Subdirectory: '"
        << platform::readableName(subdir) << "'. Task ID: " << getId();
  }
}

void TaskProject::VariablesPutBack::set(const QString& name, const QString& value) {
  // A null setter or empty name records and sets nothing. Without a getter every variable counts
  // as new, so putBack will remove it.
  if (!setter_ || name.isEmpty()) return;
  Old old{name, QString(), false};
  old.existed = getter_ && getter_->get(name, old.value) == 0;
  old_.push_back(old);
  setVariable(setter_, name, value);
}

// Undoes in reverse so that a name set twice ends at its first recorded value. For example, x is
// "1", set to "2", then to "3": the records are (x,"1") and (x,"2"), and reverse order leaves
// x="1". Records exist only if setter_ was non-null, so it is used without a check, and clearing
// makes a second call do nothing.
void TaskProject::VariablesPutBack::putBack() {
  for (auto it = old_.rbegin(); it != old_.rend(); ++it)
    (void)(it->existed ? setter_->set(it->name, it->value) : setter_->remove(it->name));  // as they were
  old_.clear();
}
