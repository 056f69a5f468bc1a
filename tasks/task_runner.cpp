/*
 * startTask is the recursive driver for one task. It registers the task as running, limits nesting
 * depth, prepares attached project tasks through the preprocessor, logs details, checks the
 * condition, reads the result variable and fail-on-error, calls preStart, runs each child when the
 * task is not a container, and last calls the task's own start. Length refusals are tracked by
 * scopes and watches, so each task answers only for its own texts. The remaining functions work on
 * the task tree and its properties: they find and collect project task names, mark a subtree
 * prepared, and read project names, output and preferred output subdirectories.
 * updateDependentOutputSubDirs pushes a subdirectory into child tasks whose dependence condition
 * holds.
 */
#include "tasks/task_runner.h"

#include "core/config_keys.h"
#include "core/logger.h"
#include "core/properties_mgr.h"
#include "core/result_codes.h"
#include "core/text_limit.h"
#include "core/text_helpers.h"
#include "core/variables.h"
#include "core/variables_expander.h"
#include "platform/file_name_codec.h"
#include "project/iprojects_provider.h"
#include "tasks/result_codes.h"
#include "tasks/running_tasks.h"
#include "tasks/task.h"
#include "tasks/task_callbacks.h"
#include "tasks/task_common.h"
#include "tasks/task_texts.h"

namespace {

const char* yesNo(bool value) { return value ? "yes" : "no"; }

// The project names of one project task, as the runner reports them.
struct ProjectNames {
  QString original;  // "projectName", trimmed
  QString project;   // the same, expanded and trimmed
  QString current;   // "currentProjectName", trimmed
};

// The expanded name comes from the trimmed raw name and is trimmed again after expansion.
// "currentProjectName" is never expanded.
ProjectNames projectNamesOf(ITask* task, IVariablesExpander* expander) {
  ProjectNames names;
  names.original = propertyText(task->getProperties(), task_texts::kProjectName).trimmed();
  names.project = expandedTrimmed(expander, names.original);
  names.current = propertyText(task->getProperties(), task_texts::kCurrentProjectName).trimmed();
  return names;
}

// Kept out of line: startTask recurses once per level of the tree and of macro calls.
[[nodiscard]] Q_NEVER_INLINE int prepareProjectTask(const QString& logTag, ITask* task, const ProjectNames& names,
                                                    ITaskProjectPreprocessor* preprocessor) {
  const QString name = task->getName();
  const std::uint64_t id = task->getId();
  // Checks the expanded name, so a non-empty raw name that expands to nothing still fails with
  // kNoProjectName.
  if (names.project.isEmpty()) {
    VLOG_ERROR(logTag) << "Project name is not defined! Original project name: '" << names.original
                       << "'. Current project name: '" << names.current << "'. Task name: '" << name
                       << "'. Task ID: " << id << ". ";
    return task_codes::kNoProjectName;
  }
  // Preparation is skipped only when the task is already prepared for the same project, compared
  // case-insensitively. A different current name means it is prepared again.
  if (task->isPrepared() && names.project.compare(names.current, Qt::CaseInsensitive) == 0) return 0;
  VLOG_CAT(logger::LogTrace, logger::FilterTaskDetails, logTag)
      << "Try to prepare the project task. Project name: '" << names.project << "'. Original project name: '"
      << names.original << "'. Current project name: '" << names.current << "'. Task name: '" << name
      << "'. Task ID: " << id << ". ";
  // A missing preprocessor is only a warning: the task goes on unprepared and the run continues.
  if (!preprocessor) {
    VLOG_WARNING(logTag) << "'Task Project Preprocessor' is not defined! Project name: '" << names.project
                         << "'. Task name: '" << name << "'. Task ID: " << id << ". ";
    return 0;
  }
  const int code = preprocessor->prepareProjectTask(names.project, task);
  if (code != 0) {
    VLOG_ERROR(logTag) << "Failed to prepare project task. Error: " << code << ". Project name: '"
                       << names.project << "'. Original project name: '" << names.original
                       << "'. Current project name: '" << names.current << "'. Task name: '" << name
                       << "'. Task ID: " << id << ". ";
    return code;
  }
  VLOG_CAT(logger::LogTrace, logger::FilterTaskDetails, logTag)
      << "Project task was prepared to process. Project name: '" << names.project << "'. Task name: '" << name
      << "'. Task ID: " << id << ". ";
  return 0;
}

Q_NEVER_INLINE void logTaskDetails(const QString& logTag, ITask* task, IVariablesExpander* expander,
                                   IVariablesGetter* getter) {
  // Built in one buffer, without a temporary per piece: at the default level every task
  // writes this block.
  QString text;
  text.reserve(1024);
  text += QLatin1String("Try to start task:");
  // Starts a new indented line with the label and returns the buffer, so the caller can append the
  // value with += on the same line.
  auto line = [&](const char* label) -> QString& {
    text += QLatin1String("\r\n    ");
    text += QLatin1String(label);
    return text;
  };
  auto quoted = [&](const char* label, const QString& value) {
    line(label) += QLatin1Char('\'');
    text += value;
    text += QLatin1Char('\'');
  };
  // Some flags are shown as "1"/"0", others through yesNo or boolText as the labels call for.
  auto digit = [](bool value) { return QLatin1Char(value ? '1' : '0'); };

  const bool projectTask = task->isProjectTask();
  line("ID: ") += QString::number(task->getId());
  quoted("Name: ", task->getName());
  quoted("Comment: ", expandedTrimmed(expander, task->getComment()));
  quoted("Condition: ", expandedTrimmed(expander, task->getCondition()));
  quoted("Result variable: ", expandedTrimmed(expander, task->getResultVar()));
  line("Fail on error: ") += expandedTrimmed(expander, task->getFailOnError());
  line("Is project task: ") += QLatin1String(yesNo(projectTask));
  if (projectTask) {
    const ProjectNames names = projectNamesOf(task, expander);
    quoted("Project name: ", names.project);
    quoted("Original project name: ", names.original);
    quoted("Current project name: ", names.current);
    line("Attached to a project: ") += boolText(task->isAttachedToProject());
    line("Is depends from other projects: ") += boolText(task->isDependsFromOtherProjects(expander, getter));
    quoted("Output directory: ", platform::readableName(getTaskOutput(task, expander)));
    quoted("Prefer output subdirectory: ",
           platform::readableName(getPreferOutSubDir(task, names.project, expander, getter)));
    line("Is set prefer output subdirectory recursively: ")
        += digit(isPreferOutSubDirRecursively(task, names.project, expander, getter));
    line("Is prepared: ") += digit(task->isPrepared());
  }
  line("Is container: ") += QLatin1String(yesNo(task->isContainer()));
  if (const int n = task->getChildCount()) line("Number of child tasks: ") += QString::number(n);
  // A property that cannot be read by index or as a string is left out of the block.
  if (IPropertiesGetter* props = task->getProperties(); props && props->count() > 0) {
    line("Properties: ");
    for (int i = 0; i < props->count(); ++i) {
      QString name;
      QString value;
      std::uint32_t type = 0;
      if (props->getPropertyByIndex(i, name, type) != 0 || props->getString(name, value) != 0) continue;
      text += QLatin1String("\r\n        ");
      text += name;
      text += QLatin1String("='");
      text += value;
      text += QLatin1Char('\'');
    }
  }
  if (ITask* parent = task->getParent()) {
    quoted("Parent task name: ", parent->getName());
    line("Parent task ID: ") += QString::number(parent->getId());
  }
  quoted("File: ", platform::readableName(task->getFile()));
  text += QLatin1String("\r\n");
  VLOG_INFO(logTag) << text;
}

}  // namespace

int startTask(const QString& logTag, ITask* task, IVariablesExpander* expander, IVariablesGetter* getter,
              IVariablesSetter* setter, IConditionHandler* handler, INotifications* notifications,
              ITaskProjectPreprocessor* preprocessor) {
  // A null task is rejected before any scope is entered or any nesting is counted.
  if (!task) return task_codes::kNullArgument;
  // Entered before the check below: a stop either finds it running, or came before and
  // interrupts it as it enters. A stopped run starts nothing more.
  const RunningTaskScope running(task);
  // A task already interrupted returns kInterrupted. A global stop returns 0 and starts nothing,
  // not even children.
  if (task->isInterrupted()) return core_codes::kInterrupted;
  if (isInterruptTasks(getter)) return 0;

  // The depth is counted per thread, so runs on other threads do not share it. The check comes
  // before the guard, so a refused call never raises the count. The guard lowers the count on
  // every return after it.
  static thread_local int nesting = 0;
  if (nesting >= kMaxTaskNesting) {
    VLOG_ERROR(logTag) << "Tasks are nested too deeply (limit " << kMaxTaskNesting << "). Task name: '"
                       << task->getName() << "'. Task ID: " << task->getId();
    return kTasksNestedTooDeeply;
  }
  struct NestingGuard {
    NestingGuard() { ++nesting; }
    ~NestingGuard() { --nesting; }
  } guard;

  // A text refused for its length was left unexpanded: the task must not act on it. The
  // scope hides the task's refusals from the tasks around it: each task answers for its
  // own texts, a container not again for a child's.
  const TextLimitScope ownTexts;
  // The texts that say whether and how the task runs, and where its code goes: one of
  // them refused fails the task whatever it says.
  const auto failTooLong = [&] {
    VLOG_ERROR(logTag) << "A text of the task would be longer than " << kMaxTextLength
                       << " characters. Error: " << core_codes::kTextTooLong << ". Task name: '" << task->getName()
                       << "'. Task ID: " << task->getId();
    return core_codes::kTextTooLong;
  };

  // A project named by a refused text is not looked for: the task is refused below.
  if (task->isProjectTask() && task->isAttachedToProject()) {
    const ProjectNames names = projectNamesOf(task, expander);
    if (!ownTexts.hit()) {
      const int code = prepareProjectTask(logTag, task, names, preprocessor);
      if (code != 0) return code;
    }
  }
  // Taken before the details block. The shownOnly scope keeps the block's own expansions from
  // counting against ownTexts.
  const bool refusedInPreparation = ownTexts.hit();

  // The expanded common texts serve the details block only: skip them when it is off. A
  // text only the block shows refuses nothing.
  if (logger::LogManager::enabledFor(logger::LogInfo, logger::FilterTaskDetails)) {
    const TextLimitScope shownOnly;
    logTaskDetails(logTag, task, expander, getter);
  }

  // Without a handler the condition is not checked and the task runs. A failing check returns its
  // code, and a false condition returns 0 with nothing done.
  if (handler) {
    const TextLimitWatch conditionText;
    bool result = true;
    const int code = task->checkCondition(expander, handler, result);
    if (code != 0) return code;
    if (conditionText.hit()) return failTooLong();
    if (!result) return 0;
  }

  const TextLimitWatch commonTexts;
  const QString resultVar = expandedTrimmed(expander, task->getResultVar());
  // Fail-on-error holds unless isFalse recognizes the expanded text.
  const bool failOnError = !isFalse(expandedTrimmed(expander, task->getFailOnError()));
  if (commonTexts.hit()) return failTooLong();
  // Any other text refused before the task's own start (its project's name, what its
  // preparation reads) ends the task as its start would end: the code into the result
  // variable, returned only when fail-on-error holds.
  const auto refuseAsTheTask = [&] {
    VLOG_ERROR(logTag) << "Nothing was done: a text of the task would be longer than " << kMaxTextLength
                       << " characters. Error: " << core_codes::kTextTooLong << ". Task name: '" << task->getName()
                       << "'. Task ID: " << task->getId();
    // The code goes into the result variable only when a variable is named and a setter exists.
    if (!resultVar.isEmpty() && setter) (void)setter->set(resultVar, QString::number(core_codes::kTextTooLong));
    return failOnError ? core_codes::kTextTooLong : 0;
  };
  if (refusedInPreparation) return refuseAsTheTask();

  // A preStart failure is logged, and the run goes on unless interrupt-on-error is set. With no
  // children, the code survives to the child-failure check below. Otherwise the first child's code
  // replaces it.
  int lastCode = task->preStart(expander, getter, setter, handler, notifications);
  // A length refusal inside preStart takes precedence over preStart's own code.
  if (ownTexts.hit()) return refuseAsTheTask();
  if (lastCode != 0) {
    VLOG_ERROR(logTag) << "Failed to 'preStart' task. Error: " << lastCode << ". Task ID: " << task->getId();
    if (isInterruptTasksOnError(getter)) return lastCode;
  }

  if (!task->isContainer()) {
    // lastCode keeps only the latest child's code, so a later success clears an earlier failure.
    // For example, children returning 5, then 0, leave 0, and the task's start then runs without
    // the failure report.
    for (int index = 0; index < task->getChildCount(); ++index) {
      if (isInterruptTasks(getter)) break;
      ITask* child = nullptr;
      lastCode = task->getChild(index, &child);
      // A child that cannot be fetched ends the whole loop, and the remaining children are not
      // started.
      if (lastCode != 0) {
        VLOG_ERROR(logTag) << "Failed to get child task object by index. Error: " << lastCode
                           << ". Index: " << index << ". Task ID: " << task->getId();
        break;
      }
      lastCode = startTask(logTag, child, expander, getter, setter, handler, notifications, preprocessor);
      if (lastCode != 0) {
        VLOG_ERROR(logTag) << "Failed to start child task! Error: " << lastCode << ". Child task name: '"
                           << child->getName() << "'. Child task ID: " << child->getId()
                           << ". Task ID: " << task->getId();
        if (isInterruptTasksOnError(getter)) break;
      }
    }
  }

  // An interruption returns the last code without calling the task's own start.
  if (isInterruptTasks(getter)) {
    VLOG_WARNING(logTag) << "Processing of tasks was interrupted! Task name: '" << task->getName()
                         << "'. Task ID: " << task->getId() << ". ";
    return lastCode;
  }
  // When stop-on-error is off, the failure is only logged and the task's own start still runs.
  if (lastCode != 0) {
    const bool stopOnError = isInterruptTasksOnError(getter);
    VLOG_ERROR(logTag) << "Failed to process child tasks! Error: " << lastCode
                       << ". Stop tasks on error: " << (stopOnError ? 1 : 0) << ". Task name: '"
                       << task->getName() << "'. Task ID: " << task->getId() << ". ";
    if (stopOnError) return lastCode;
  }
  // The task's own refusals go through its own end, as any other failure of it does.
  return task->start(expander, getter, setter, handler, notifications);
}

namespace {

// The name a project task stands for below its root: the one it was last prepared for,
// else the one it was given.
QString standingProjectName(ITask* task) {
  // getTaskCurrentProjectName returns the raw trimmed property; neither name is expanded here.
  QString name = getTaskCurrentProjectName(task);
  return name.isEmpty() ? getTaskRawProjectName(task) : name;
}

}  // namespace

// Checks every direct child before descending, so a match among the direct children is found
// without recursing. The task passed in is never checked itself, and children that cannot be
// fetched are skipped.
bool hasProjectTask(ITask* task, const QString& projectName) {
  if (!task) return false;
  const int count = task->getChildCount();
  for (int i = 0; i < count; ++i) {
    ITask* child = nullptr;
    if (task->getChild(i, &child) != 0 || !child->isProjectTask()) continue;
    if (standingProjectName(child).compare(projectName, Qt::CaseInsensitive) == 0) return true;
  }
  for (int i = 0; i < count; ++i) {
    ITask* child = nullptr;
    if (task->getChild(i, &child) == 0 && hasProjectTask(child, projectName)) return true;
  }
  return false;
}

// The case-blind set makes names that differ only by case collapse into one entry. Non-project
// children are descended into as well, and the starting task's own name is not added.
void collectProjectTaskNames(ITask* task, std::set<QString, CaseBlindLess>& out) {
  if (!task) return;
  const int count = task->getChildCount();
  for (int i = 0; i < count; ++i) {
    ITask* child = nullptr;
    if (task->getChild(i, &child) != 0) continue;
    if (child->isProjectTask()) out.insert(standingProjectName(child));
    collectProjectTaskNames(child, out);
  }
}

// A null task gives null; otherwise the walk follows parents until one has none.
ITask* getRootTask(ITask* task) {
  while (task && task->getParent()) task = task->getParent();
  return task;
}

// Sets the flag on the task itself and on every descendant that can be fetched.
void setPreparedRecursively(ITask* task, bool prepared) {
  if (!task) return;
  task->setPrepared(prepared);
  for (int i = 0; i < task->getChildCount(); ++i) {
    ITask* child = nullptr;
    if (task->getChild(i, &child) == 0) setPreparedRecursively(child, prepared);
  }
}

IProject* getProjectByName(IProjectsProvider* provider, const QString& name) {
  return provider ? provider->getProject(name) : nullptr;
}

// The "projectName" property is expanded and trimmed. A null or non-project task gives empty.
QString getTaskProjectName(ITask* task, IVariablesExpander* expander) {
  if (!task || !task->isProjectTask()) return QString();
  return expandedTrimmed(expander, propertyText(task->getProperties(), task_texts::kProjectName));
}

QString getTaskCurrentProjectName(ITask* task) {
  if (!task || !task->isProjectTask()) return QString();
  return propertyText(task->getProperties(), task_texts::kCurrentProjectName).trimmed();
}

QString getTaskRawProjectName(ITask* task) {
  if (!task || !task->isProjectTask()) return QString();
  return propertyText(task->getProperties(), task_texts::kProjectName).trimmed();
}

QString getTaskOutput(ITask* task, IVariablesExpander* expander) {
  if (!task) return QString();
  return expandedTrimmed(expander, propertyText(task->getProperties(), task_texts::kOutput));
}

// A variable whose name is built from the project name, and itself expanded, comes first. The
// task's "preferOutSubDir" property is the fallback. When neither exists the result is empty, and
// neither value is trimmed.
QString getPreferOutSubDir(ITask* task, const QString& projectName, IVariablesExpander* expander,
                           IVariablesGetter* getter) {
  if (!task || !getter || projectName.isEmpty()) return QString();
  QString variable = preferOutSubdirKey(projectName);
  expandVariables(expander, variable);
  QString value;
  if (getter->get(variable, value) == 0) {
    VLOG_CAT(logger::LogTrace, logger::FilterTaskDetails, task->getName())
        << "Output subdirectory was found using variables. Variable: '" << variable << "'. Subdirectory: '"
        << platform::readableName(value) << "'. Task ID: " << task->getId();
    return value;
  }
  IPropertiesGetter* props = task->getProperties();
  if (!props || props->getString(task_texts::kPreferOutSubDir, value) != 0) return QString();
  VLOG_CAT(logger::LogTrace, logger::FilterTaskDetails, task->getName())
      << "Output subdirectory was found using task properties. Property name: 'preferOutSubDir'. Subdirectory: '"
      << platform::readableName(value) << "'. Task ID: " << task->getId();
  return value;
}

// The defaults differ by case. A null task or an empty name gives true; a missing expander, a
// missing getter or a missing variable gives false. For example, project "core" reads variable
// "core.prefer.out.subdir.recursively" after expansion and trims its value before isTrue.
bool isPreferOutSubDirRecursively(ITask* task, const QString& projectName, IVariablesExpander* expander,
                                  IVariablesGetter* getter) {
  if (!task) return true;
  if (!expander || !getter) return false;
  if (projectName.isEmpty()) return true;
  QString variable = projectName + QLatin1String(".prefer.out.subdir.recursively");
  expandVariables(expander, variable);
  QString value;
  if (getter->get(variable, value) != 0) return false;
  value = value.trimmed();
  VLOG_CAT(logger::LogTrace, logger::FilterTaskDetails, task->getName())
      << "Variable 'set output subdirectory recursively' was found. Variable: '" << variable
      << "'. Recursively: '" << value << "'. Task ID: " << task->getId();
  return isTrue(value);
}

// Read only from a variable keyed by project and file set id; there is no property fallback.
QString getFileSetOutSubDir(ITask* task, const QString& projectName, IVariablesExpander* expander,
                            IVariablesGetter* getter, const QString& fileSetId) {
  if (!task || !getter || projectName.isEmpty()) return QString();
  QString variable = filesetPreferOutSubdirKey(projectName, fileSetId);
  expandVariables(expander, variable);
  QString value;
  if (getter->get(variable, value) != 0) return QString();
  VLOG_CAT(logger::LogTrace, logger::FilterTaskDetails, task->getName())
      << "Output subdirectory for file set was found using variables. File set ID: '" << fileSetId << "'. Variable: '"
      << variable << "'. Subdirectory: '" << platform::readableName(value) << "'. Task ID: " << task->getId();
  return value;
}

namespace {

// Whether a dependence on the child holds: it does unless its condition evaluates to false.
bool dependenceHolds(ITask* child, const QString& rawCondition, IVariablesExpander* expander,
                     IConditionHandler* handler) {
  // No handler, an empty condition, or a condition that expands to nothing all count as holding.
  if (!handler || rawCondition.isEmpty()) return true;
  const QString condition = expandedTrimmed(expander, rawCondition);
  if (condition.isEmpty()) return true;
  bool result = true;
  const int code = handler->evaluateCondition(condition, result);
  const QString tail = QLatin1String("\n    Condition template: '") + rawCondition +
                       QLatin1String("'.\n    Condition: '") + condition + QLatin1String("'. \n    Task ID: ");
  // An evaluation error is logged and treated as holding, so the subdirectory is still passed on.
  if (code != 0) {
    VLOG_ERROR(child->getName()) << "Failed to calculate the condition for the dependence.\n    Error: " << code
                                 << "." << tail << child->getId();
    return true;
  }
  VLOG_CAT(logger::LogInfo, logger::FilterTaskDetails, child->getName())
      << (result ? "Condition was calculated successfully. Condition is true. "
                 : "Condition was calculated successfully. Condition is false.")
      << tail << child->getId();
  return result;
}

}  // namespace

bool updateDependentOutputSubDirs(ITask* task, const QString& projectName, IProjectsProvider* provider,
                                  IVariablesExpander* expander, IConditionHandler* handler,
                                  const QString& subdir) {
  // Returns whether any child's property was set at any depth. A non-project task, an empty name,
  // or an unknown project stops at once.
  if (!task || projectName.isEmpty() || !provider || !expander || !task->isProjectTask() ||
      task->getChildCount() == 0)
    return false;
  IProject* project = getProjectByName(provider, projectName);
  if (!project) return false;

  bool changed = false;
  for (int i = 0; i < task->getChildCount(); ++i) {
    ITask* child = nullptr;
    // A child that cannot be fetched ends the scan of this level, and later children are not
    // visited.
    if (task->getChild(i, &child) != 0) break;
    const QString childProject = getTaskProjectName(child, expander);
    if (child->isProjectTask() && !childProject.isEmpty()) {
      // A child is matched against each child-project entry by name, case-insensitively. A
      // duplicate entry whose condition holds sets the property again.
      const int entries = project->getChildProjectCount();
      for (int e = 0; e < entries; ++e) {
        ChildProject entry;
        if (project->getChildProjectAt(e, entry) != 0) continue;
        if (entry.name.compare(childProject, Qt::CaseInsensitive) != 0) continue;
        if (!dependenceHolds(child, entry.condition, expander, handler)) continue;
        IPropertiesSetter* props = child->getPropertiesSetter();
        if (props && props->setString(task_texts::kPreferOutSubDir, subdir) == 0) {
          changed = true;
          VLOG_CAT(logger::LogTrace, logger::FilterTaskDetails, child->getName())
              << "Output subdirectory was changed. Output subdirectory: '" << platform::readableName(subdir)
              << "'. Project name: '" << entry.name << "'. Task name: '" << child->getName()
              << "'. Task ID: " << child->getId();
        }
      }
    }
    // Recursion uses the child's own project name. For a non-project child or an empty name it
    // returns false at once, so the descendants of such a child are not reached.
    if (child->getChildCount() > 0 &&
        updateDependentOutputSubDirs(child, childProject, provider, expander, handler, subdir))
      changed = true;
  }
  return changed;
}
