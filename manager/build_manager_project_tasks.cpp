/*
 * Turns the project names of each command-line build group into root tasks, and grows a tree of
 * child tasks from a project's dependences when a project task is prepared. prepareCmdTasks
 * creates one root task per named project from the group's attributes, gives it an id and project
 * texts, and appends it to rootTasks_ under rootTasksMutex_. prepareProjectTask clears a task's
 * children and refreshes its texts through setProjectTaskVariables. For a task that depends on
 * other projects, it adds a child for each dependence whose condition holds, through the recursive
 * addChildProjectTask, which keeps a set of names collected from the root so each project appears
 * once per tree. It then passes the task's environment down to build children and marks the whole
 * tree prepared.
 */
#include "manager/build_manager.h"

#include "core/logger.h"
#include "core/path_utils.h"
#include "core/text_helpers.h"
#include "manager/result_codes.h"
#include "tasks/task_types.h"
#include "tasks/task_runner.h"
#include "tasks/task_texts.h"

#include <QMutexLocker>

#include <algorithm>
#include <iterator>

using namespace manager_codes;

namespace {

// Global variable read into every project task's MSBuild path text; when the lookup fails the text
// is stored empty rather than left out.
const QLatin1String kMsbuildPathVar("win.msbuild.path");

// The options of a -build group that every project task reads; a group that lacks one
// gives its task the empty text, never a getter's failure.
const QLatin1String kGroupTexts[] = {task_texts::kConfiguration, task_texts::kTarget, task_texts::kPlatform};

// Only a files project maps to the copy task type; every other project type, including ones
// addChildProjectTask would refuse, maps to the build task type.
unsigned int taskTypeFor(IProject* project) {
  return project->getType() == ProjectTypeFiles ? task_types::kCopyProjectFiles : task_types::kBuild;
}

// Gives the name and id as log text, for example prefix "Task " with a task named core and id 7
// gives "Task name: 'core'. Task ID: 7. ".
QString taskFields(const char* prefix, ITask* task) {
  return QLatin1String(prefix) + QLatin1String("name: '") + task->getName() + QLatin1String("'. ") +
         QLatin1String(prefix) + QLatin1String("ID: ") + QString::number(task->getId()) + QLatin1String(". ");
}

// Parent, project and child, as the lines about an added child task give them.
QString childTaskFields(ITask* parent, const QString& projectName, ITask* child) {
  return taskFields("Parent task ", parent) + QLatin1String("Project name: '") + projectName +
         QLatin1String("'. ") + taskFields("Task ", child);
}

// The build tasks below task, down through build tasks only, take the environment;
// text is how the trace shows it, built once for the whole tree.
void passEnvironmentDown(ITask* task, const TaskEnvironment& environment, const QString& text) {
  const int count = task->getChildCount();
  for (int index = 0; index < count; ++index) {
    ITask* child = nullptr;
    // A child that cannot be read is skipped and the walk goes on with the next index; this never
    // fails.
    if (task->getChild(index, &child) != kOk) continue;
    auto* build = dynamic_cast<TaskProject*>(child);
    // Recursion happens only below a build task, so a copy task and everything under it keep their
    // own environment.
    if (!build || child->getType() != static_cast<int>(task_types::kBuild)) continue;
    build->setEnvironment(environment);
    VLOG_CAT(logger::LogTrace, logger::FilterTaskManager, BuildManager::kLogTag)
        << "[addEnvironmentVariablesToChildTasks] Environment variables have been updated. "
        << taskFields("Parent task ", task) << "Task name: '" << child->getName() << "'. Task ID: " << child->getId()
        << "'. Variables: " << text << ". ";
    passEnvironmentDown(child, environment, text);
  }
}

}  // namespace

// Fills each group's missing configuration, target and platform with empty text, then creates one
// root task per non-empty project name. The first unknown project or factory failure returns its
// code at once; root tasks pushed before that stay in rootTasks_.
int BuildManager::prepareCmdTasks() {
  for (CmdTaskEntry& group : cmdTasks()) {
    PropertiesMgrUnsafe& attributes = group.properties;
    for (QLatin1String key : kGroupTexts)
      if (!attributes.contains(key)) (void)attributes.setString(key, QString());  // infallible
    std::vector<QString> names;
    (void)attributes.getStringList(CmdTaskEntry::kProjectNames, names);  // a group without names has no list
    for (const QString& name : names) {
      // Empty entries in the name list are skipped rather than looked up.
      if (name.isEmpty()) continue;
      IProject* project = getProject(name);
      if (!project) {
        VLOG_ERROR(kLogTag) << "[PrepareCmdTasks] Project with name '" << name << "' not found";
        return kProjectNotFound;
      }
      ITask* created = nullptr;
      // A null parent makes the factory produce a root task; the group's own attribute store is
      // what every task of that group is created from.
      if (taskFactory_.createTask(nullptr, taskTypeFor(project), name, &attributes, this, this, this, &created) !=
          kOk) {
        VLOG_ERROR(kLogTag) << "[PrepareCmdTasks] Failed to create the 'project task'. Project name: '" << name
                            << "'. Error: " << kCannotCreateProjectTask;
        return kCannotCreateProjectTask;
      }
      // The raw task is put under shared ownership right after a successful create, so the later
      // steps cannot leak it.
      std::shared_ptr<ITask> task(created);
      task->setId(static_cast<std::uint64_t>(taskIds_.nextId()));
      (void)setProjectTaskVariables(project, task.get(), true);  // both are there
      // Root tasks start unprepared; prepareProjectTask is what later marks a tree prepared.
      task->setPrepared(false);
      // The lock covers only the append, since rootTasks_ is the one piece of shared state here.
      QMutexLocker lock(&rootTasksMutex_);
      rootTasks_.push_back(std::move(task));
    }
  }
  return kOk;
}

// Writes the project's texts into a project task's own store: the project name (only when
// setProjectName is set), the current project name, the project file, the absolute directory of
// the definition file as root directory, and the MSBuild path. It then replaces the task's file
// sets with the project's outputs. A null argument gives kNullTask; a task that is not a
// TaskProject is left untouched and still gives kOk.
int BuildManager::setProjectTaskVariables(IProject* project, ITask* task, bool setProjectName) {
  if (!project || !task) return kNullTask;
  auto* projectTask = dynamic_cast<TaskProject*>(task);
  if (!projectTask) return kOk;
  IPropertiesSetter* properties = task->getPropertiesSetter();
  const QString name = project->getName();
  QString msbuildPath;
  if (globalVariables_.get(kMsbuildPathVar, msbuildPath) != kOk) msbuildPath.clear();
  // A task's own store takes every text.
  if (setProjectName) (void)properties->setString(task_texts::kProjectName, name);  // infallible
  (void)properties->setString(task_texts::kCurrentProjectName, name);                // infallible
  (void)properties->setString(task_texts::kProjectFile, project->getProjectFile());  // infallible
  (void)properties->setString(task_texts::kRootDir, absoluteDirPath(project->getDefFile()));  // infallible
  (void)properties->setString(task_texts::kMsbuildPath, msbuildPath);                // infallible
  // The file sets are replaced on each call, so a re-prepared task takes the project's current
  // outputs.
  projectTask->setFileSets(project->getOutputs());
  return kOk;
}

// Rebuilds a project task's subtree from its project's dependences. A task that is not an attached
// project task is left as it is with kOk, and an unknown project gives kProjectNotFound before
// anything changes. Passing false to setProjectTaskVariables leaves the task's stored project name
// as it stands.
int BuildManager::prepareProjectTask(const QString& projectName, ITask* task) {
  if (!task || !task->isProjectTask() || !task->isAttachedToProject()) return kOk;
  // Asked before the children are cleared, so the answer reflects the task's own settings rather
  // than the tree being rebuilt.
  const bool dependent = task->isDependsFromOtherProjects(projectsExpander(), &projectVariables_);
  VLOG_CAT(logger::LogTrace, logger::FilterTaskManager, kLogTag)
      << "[PrepareProjectTask] Try to prepare the project task. Project name: '" << projectName << "'. Task name: '"
      << task->getName() << "'. Depends from other projects: " << boolText(dependent) << ". Task ID: "
      << task->getId();
  IProject* project = getProject(projectName);
  if (!project) {
    VLOG_ERROR(kLogTag) << "[PrepareProjectTask] Project with name '" << projectName << "' is not found. Task name: '"
                        << task->getName() << "'. Task ID: " << task->getId();
    return kProjectNotFound;
  }
  (void)task->clearChildren();                             // infallible
  (void)setProjectTaskVariables(project, task, false);  // both are there

  int result = kOk;
  if (dependent) {
    // The children take the task's attributes, but the file sets they copy are their own,
    // and so is the directory they build in: the default one beside their project file.
    PropertiesMgrUnsafe withoutOwnKeys;
    // With neither own key present, the children read the task's own store directly and no copy is
    // made.
    IPropertiesGetter* childProperties = task->getProperties();
    const QLatin1String ownKeys[] = {task_texts::kFileSetIds, task_texts::kOutputBuildDir};
    if (std::any_of(std::begin(ownKeys), std::end(ownKeys),
                    [&](QLatin1String key) { return childProperties->contains(key); })) {
      (void)withoutOwnKeys.copyFrom(childProperties, true);  // plain copy
      for (QLatin1String key : ownKeys) (void)withoutOwnKeys.remove(key);  // a missing one stays missing
      childProperties = &withoutOwnKeys;
    }
    ProjectTaskNames namesBelowRoot;
    // Names are gathered from the root of the whole tree, not just this task, so a project already
    // anywhere in the tree is not added below this task again.
    collectProjectTaskNames(getRootTask(task), namesBelowRoot);
    const int count = project->getChildProjectCount();
    for (int index = 0; index < count; ++index) {
      ChildProject dependence;
      // A dependence that cannot be read ends the loop with kCannotReadDependence; children added
      // before it remain, and the environment and prepared steps below still run.
      if (project->getChildProjectAt(index, dependence) != kOk) {
        VLOG_ERROR(kLogTag) << "[PrepareProjectTask] Failed to get child project. Index: " << index << ". Project: '"
                            << projectName << "'. Parent task name: '" << task->getName()
                            << "', ID: " << task->getId();
        result = kCannotReadDependence;
        break;
      }
      if (!calculateDependenceCondition(projectName, dependence)) continue;
      // Direct dependences start at depth 1, which addChildProjectTask checks against
      // kMaxTaskNesting.
      result = addChildProjectTask(task, childProperties, dependence, namesBelowRoot, 1);
      if (result != kOk) break;
    }
  }
  // The environment is passed on whatever the dependence loop returned, so the children added
  // before a failure receive it too.
  if (auto* projectTask = dynamic_cast<TaskProject*>(task)) {
    TaskEnvironment environment;
    projectTask->getEnvironment(environment);
    if (!environment.isEmpty()) (void)addEnvironmentVariablesToChildTasks(task, environment);  // task is there
  }
  // Every task in the tree is marked prepared whatever result holds; that result is what the
  // caller receives.
  setPreparedRecursively(task, true);
  return result;
}

// Returns true for a dependence with no name or no condition, and for a condition that expands to
// blanks only, for example one that trims to empty after expansion. Otherwise the expanded,
// trimmed text goes to evaluateCondition, and its verdict is logged at info level along with the
// template and the expanded text.
bool BuildManager::calculateDependenceCondition(const QString& projectName, const ChildProject& dependence) {
  if (dependence.name.isEmpty() || dependence.condition.isEmpty()) return true;
  QString condition = dependence.condition;
  tasksExpander()->expand(condition);
  condition = condition.trimmed();
  if (condition.isEmpty()) return true;
  const QString details = indentUnit() + QLatin1String("Condition template: '") + dependence.condition +
                          QLatin1String("'.\n") + indentUnit() + QLatin1String("Condition: '") + condition +
                          QLatin1String("'.\n") + indentUnit() + QLatin1String("Project: ") + projectName;
  bool applies = true;
  const int code = evaluateCondition(condition, applies);
  if (code != kOk) {
    // A dependence that cannot be judged is taken rather than silently dropped.
    VLOG_ERROR(kLogTag) << "Failed to calculate the condition for the dependence.\n"
                        << indentUnit() << "Error: " << code << ".\n"
                        << details;
    return true;
  }
  VLOG_CAT(logger::LogInfo, logger::FilterTaskManager, kLogTag)
      << (applies ? "Condition was calculated successfully. Condition is true. \n"
                  : "Condition was calculated successfully. Condition is false.\n")
      << details;
  return applies;
}

// Each call rebuilds the name set from the tree's root, so a caller that adds many children pays
// one full walk per child.
int BuildManager::addChildProjectTask(ITask* parent, IPropertiesGetter* properties, const ChildProject& dependence) {
  if (!parent) return kNullTask;
  ProjectTaskNames namesBelowRoot;
  collectProjectTaskNames(getRootTask(parent), namesBelowRoot);
  return addChildProjectTask(parent, properties, dependence, namesBelowRoot, 1);
}

// The checks run in this order: project lookup, name already in the tree, project type, nesting
// depth. Only then is a task created, so a duplicate name succeeds quietly even when it is nested
// too deeply. The project type itself is passed to the factory as the task type.
int BuildManager::addChildProjectTask(ITask* parent, IPropertiesGetter* properties, const ChildProject& dependence,
                                      ProjectTaskNames& namesBelowRoot, int depth) {
  if (!parent) return kNullTask;
  const QString& name = dependence.name;
  IProject* project = getProject(name);
  if (!project) {
    VLOG_ERROR(kLogTag) << "[AddChildProjectTask] Project for task not found. Project name: '" << name << "'";
    return kProjectNotFound;
  }
  // A project stands at most once below a root task: that ends dependence cycles.
  if (namesBelowRoot.count(name)) {
    // Returning kOk lets the caller go on with its other dependences; the dependence is simply not
    // repeated.
    VLOG_WARNING(kLogTag) << "[AddChildProjectTask] Child task with name '" << name << "' already exists!";
    return kOk;
  }
  const int type = project->getType();
  if (type != ProjectTypeBuild && type != ProjectTypeFiles) {
    VLOG_ERROR(kLogTag) << "[AddChildProjectTask] Invalid project type. Project name: '" << name
                        << "'. Project type: " << type;
    return kInvalidProjectType;
  }
  // Direct children are depth 1, so a chain of kMaxTaskNesting levels is allowed and the next
  // level fails with kTasksNestedTooDeeply.
  if (depth > kMaxTaskNesting) {
    VLOG_ERROR(kLogTag) << "[AddChildProjectTask] Dependences are nested too deeply (limit " << kMaxTaskNesting
                        << "). Project name: '" << name << "'";
    return manager_codes::kTasksNestedTooDeeply;
  }
  ITask* created = nullptr;
  const int code = taskFactory_.createTask(parent, static_cast<unsigned int>(type), name, properties, this, this,
                                           this, &created);
  if (code != kOk) {
    VLOG_ERROR(kLogTag) << "[AddChildProjectTask] Failed to create the 'project task'. Project name: '" << name
                        << "'. Error: " << code;
    return kCannotCreateProjectTask;
  }
  // Until addChild succeeds, the unique_ptr deletes the new task on any early return.
  std::unique_ptr<ITask> child(created);
  (void)setProjectTaskVariables(project, child.get(), true);  // both are there
  const int added = parent->addChild(child.get());
  if (added != kOk) {
    VLOG_ERROR(kLogTag) << "[AddChildProjectTask] Failed to add the child 'project task'. "
                        << childTaskFields(parent, name, child.get()) << "Error: " << added;
    return kCannotAddChildTask;
  }
  ITask* task = child.release();  // the parent owns it now
  // The name joins the set only after the child is in the tree, so a failed add does not block a
  // later attempt under that name.
  namesBelowRoot.insert(project->getName());
  VLOG_CAT(logger::LogTrace, logger::FilterTaskManager, kLogTag)
      << "[AddChildProjectTask] A child 'project task' was added. " << childTaskFields(parent, name, task);

  // Below a dependence that was taken, its own dependences all come along.
  const int count = project->getChildProjectCount();
  for (int index = 0; index < count; ++index) {
    ChildProject nested;
    if (project->getChildProjectAt(index, nested) != kOk) {
      VLOG_ERROR(kLogTag) << "[AddChildProjectTask] Failed to get child project. Index: " << index << ". Project: '"
                          << name << "'";
      return kCannotReadDependence;
    }
    // Nested dependences receive the same properties as their parent dependence, and are added
    // without their conditions being evaluated.
    const int rc = addChildProjectTask(task, properties, nested, namesBelowRoot, depth + 1);
    // The first failure is returned up the whole recursion; tasks added before it stay in the
    // tree.
    if (rc != kOk) {
      VLOG_ERROR(kLogTag) << "[AddChildProjectTask] Failed to add task into collection. Task index: " << index
                          << ". Project: '" << name << "'. Res: " << rc;
      return rc;
    }
  }
  return kOk;
}

// Joins the environment into one "key=value;key=value" text, in the environment's iteration order,
// for example A=1 and B=2 give "A=1;B=2". The text is built once and handed to the whole walk. A
// null task gives kNullTask; an empty environment changes nothing.
int BuildManager::addEnvironmentVariablesToChildTasks(ITask* task, const TaskEnvironment& environment) {
  if (!task) return kNullTask;
  if (environment.isEmpty()) return kOk;
  QStringList pairs;
  for (auto it = environment.cbegin(); it != environment.cend(); ++it) pairs << it.key() + QLatin1Char('=') + it.value();
  passEnvironmentDown(task, environment, pairs.join(QLatin1Char(';')));
  return kOk;
}
