/*
 * Builds the manager's components, wires them to each other and to the manager's own callbacks,
 * and runs one build from start. start claims the running flag, clears what an earlier run left
 * and runs the stages in a fixed order. Each stage runs through guarded, so memory running out
 * becomes kOutOfMemory instead of an escaping exception. The first failing stage stops the rest.
 * Each accessor takes its own mutex and returns a copy.
 */
#include "manager/build_manager.h"

#include "core/logger.h"
#include "core/memory_reserve.h"
#include "manager/result_codes.h"

#include <QMutexLocker>

#include <new>

using namespace manager_codes;

// step is the address of guarded's callable, and call is the captureless lambda that casts it
// back; only std::bad_alloc is caught here.
int BuildManager::guardedCall(int (*call)(void*), void* step) {
  try {
    const int code = call(step);
    // Memory ran out where no failure could be returned (a log line): the step is over.
    return code == kOk && memoryRanOut() ? kOutOfMemory : code;
  } catch (const std::bad_alloc&) {
    noteMemoryRanOut();
    VLOG_ERROR(kLogTag) << "Memory ran out: the run ends.";
    return kOutOfMemory;
  }
}

BuildManager::BuildManager() {
  // Both stores are read through "${}", where a value naming itself never expands to an end.
  globalVariables_.setRefuseSelfReference(true);
  projectVariables_.setRefuseSelfReference(true);
  taskFactory_.setIdProvider(&taskIds_);

  xmlTaskFactory_.setTaskFactory(&taskFactory_);
  xmlTaskFactory_.setVariablesGetter(&globalVariables_);
  xmlTaskFactory_.setVariablesSetter(&globalVariables_);
  // The XML task factory reads and writes the global store and calls back into this object for
  // projects, macrodefs, notifications and project preprocessing.
  xmlTaskFactory_.setProjectsProvider(this);
  xmlTaskFactory_.setMacrodefProvider(this);
  xmlTaskFactory_.setNotifications(this);
  xmlTaskFactory_.setProjectPreprocessor(this);

  // The walker reads the project store only; the reader of solutions also keeps the
  // variables that 'build rules' files define.
  rulesEnum_.setVariablesGetter(&projectVariables_);
  projectParser_.setVariablesGetter(&projectVariables_);
  projectParser_.setVariablesSetter(&projectVariables_);

  // The command line's job file may be a pipe; the files it includes may not.
  jobParser_.setRegularFilesOnly(false);
  jobParser_.setVariablesGetter(&globalVariables_);
  jobParser_.setVariablesSetter(&globalVariables_);
  jobParser_.setProjectsProvider(this);
  jobParser_.setMacrodefProvider(this);
  jobParser_.setTaskParserFactory(this);
  jobParser_.setTaskFactory(&taskFactory_);
  jobParser_.setTaskHolder(this);

  // Conditions expand through the task expander, read the global store and ask this object for
  // projects.
  interpreter_.init(tasksExpander(), &globalVariables_, this);

  // Set last, so from here on every value set in either store passes through onVariableSet.
  projectVariables_.setTrigger(this);
  globalVariables_.setTrigger(this);

  setRunning(false);
  VLOG_TRACE(kLogTag) << "Start";
}

BuildManager::~BuildManager() { VLOG_TRACE(kLogTag) << "Finish"; }

int BuildManager::start(int argc, char** argv) {
  {
    QMutexLocker lock(&runningMutex_);
    // A second start while one runs is refused before any state is touched, and without calling
    // finish.
    if (running_) return kAlreadyRunning;
    running_ = 1;
  }
  {
    QMutexLocker lock(&finishMutex_);
    finishState_ = FinishNone;
    finishMessage_.clear();
  }
  {
    QMutexLocker lock(&cmdTasksMutex_);
    cmdTasks_.clear();
  }
  {
    QMutexLocker lock(&rootTasksMutex_);
    rootTasks_.clear();
  }

  // A default property file that failed leaves the run with half its settings.
  int code = initResult();
  if (code != kOk) return finish(code);  // logged where it failed
  // Captureless lambdas convert to function pointers, so the stage table is built once.
  struct Stage {
    const char* failure;
    int (*run)(BuildManager& manager, int argc, char** argv);
  };
  static const Stage kStages[] = {
      {"parse command line", [](BuildManager& m, int c, char** v) { return m.parseCommandLine(c, v); }},
      {"load variables from property file", [](BuildManager& m, int, char**) { return m.loadExtraPropertyFile(); }},
      {"load jobs", [](BuildManager& m, int, char**) { return m.loadJob(); }},
      {"load projects", [](BuildManager& m, int, char**) { return m.scan(); }},
      {"prepare 'cmd' tasks", [](BuildManager& m, int, char**) { return m.prepareCmdTasks(); }},
      {"process tasks", [](BuildManager& m, int, char**) { return m.performTasks(); }},
  };
  for (const Stage& stage : kStages) {
    // The first failing stage is logged by name and ends the loop. Example: loadJob returning
    // kJobNotFound logs "Failed to load jobs", the later stages are skipped, and finish gets
    // kJobNotFound.
    code = guarded([&] { return stage.run(*this, argc, argv); });
    if (code != kOk) {
      VLOG_ERROR(kLogTag) << "[Start] Failed to " << stage.failure << ". Error: " << code;
      break;
    }
  }
  // Past the initial check, finish runs whether the stages passed or failed.
  return guarded([&] { return finish(code); });
}

void BuildManager::setRunning(bool running) {
  QMutexLocker lock(&runningMutex_);
  running_ = running ? 1 : 0;
}

bool BuildManager::isRunning() {
  QMutexLocker lock(&runningMutex_);
  return running_ != 0;
}

std::vector<CmdTaskEntry> BuildManager::cmdTasks() {
  QMutexLocker lock(&cmdTasksMutex_);
  return cmdTasks_;
}

std::vector<std::shared_ptr<ITask>> BuildManager::rootTasks() {
  QMutexLocker lock(&rootTasksMutex_);
  return rootTasks_;
}

QString BuildManager::jobFilePath() {
  QMutexLocker lock(&settingsMutex_);
  return jobFilePath_;
}

QString BuildManager::propertiesFilePath() {
  QMutexLocker lock(&settingsMutex_);
  return propertiesFilePath_;
}

QString BuildManager::scanDirectory() {
  QMutexLocker lock(&settingsMutex_);
  return scanDirectory_;
}

bool BuildManager::stopOnError() {
  QMutexLocker lock(&settingsMutex_);
  return stopOnError_;
}

int BuildManager::finishState() {
  QMutexLocker lock(&finishMutex_);
  return finishState_;
}
