/*
 * Loads the job file and keeps the root tasks and macrodefs that the job parser hands back through
 * the holder and macrodef callbacks. Each list is owned through shared pointers under its own
 * mutex. Macrodefs also have a by-name index pointing at the first definition of each name, which
 * find and contains consult.
 */
#include "manager/build_manager.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "manager/result_codes.h"
#include "platform/file_name_codec.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

using namespace manager_codes;

namespace {

// Removes only the first entry holding that exact pointer; an absent item is left alone.
template <typename T>
void removeFirst(QMutex& mutex, std::vector<std::shared_ptr<T>>& list, const T* item) {
  std::shared_ptr<T> released;  // dropped after the unlock: its destructor may call back
  QMutexLocker lock(&mutex);
  auto it = std::find_if(list.begin(), list.end(), [item](const std::shared_ptr<T>& p) { return p.get() == item; });
  if (it == list.end()) return;
  released = std::move(*it);
  list.erase(it);
}

}  // namespace

int BuildManager::loadJob() {
  const QString path = jobFilePath();
  // An unset job path is not an error; the parser is still stopped, as on every path here.
  if (path.isEmpty()) {
    VLOG_INFO(kLogTag) << "[LoadJob] 'Job' file not defined.";
    jobParser_.stop();
    return kOk;
  }
  if (!fileExists(path)) {
    VLOG_ERROR(kLogTag) << "'Job' file not found. File: '" << platform::readableName(path) << "'.";
    jobParser_.stop();
    // A job that was asked for and is missing must not pass for a successful run.
    return kJobNotFound;
  }
  const int code = jobParser_.parseFile(path, true, QString(), QString());
  if (code != kOk) VLOG_ERROR(kLogTag) << "[LoadJob] Failed to parse file: '" << platform::readableName(path) << "'.";
  jobParser_.stop();
  return code;
}

int BuildManager::addTask(ITask* task) {
  if (!task) return kOk;
  std::shared_ptr<ITask> owner = shareTask(task);
  QMutexLocker lock(&rootTasksMutex_);
  rootTasks_.push_back(std::move(owner));
  return kOk;
}

int BuildManager::removeTask(ITask* task) {
  if (task) removeFirst(rootTasksMutex_, rootTasks_, task);
  return kOk;
}

int BuildManager::addMacrodef(IMacrodef* macrodef) {
  if (!macrodef) return kOk;
  // Ownership is taken first, so the macrodef is kept even when its name is already defined.
  std::shared_ptr<IMacrodef> owner(macrodef);
  macrodef->setId(static_cast<std::uint64_t>(macrodefIds_.nextId()));
  QMutexLocker lock(&macrodefsMutex_);
  macrodefs_.push_back(std::move(owner));
  // emplace leaves an existing equal name in place, so find keeps returning the first definition;
  // later ones live only in the list.
  macrodefsByName_.emplace(macrodef->getName(), macrodef);
  return kOk;
}

int BuildManager::removeMacrodef(IMacrodef* macrodef) {
  if (!macrodef) return kOk;
  {
    QMutexLocker lock(&macrodefsMutex_);
    auto it = macrodefsByName_.find(macrodef->getName());
    // The index changes only when it points at this very object; the next definition of the name
    // in list order then takes its place. Example: "X" added before "x"; removing the first makes
    // find("X") return the second.
    if (it != macrodefsByName_.end() && it->second == macrodef) {
      const QString name = it->first;
      macrodefsByName_.erase(it);
      for (const std::shared_ptr<IMacrodef>& m : macrodefs_) {
        if (m.get() != macrodef && m->getName().compare(name, Qt::CaseInsensitive) == 0) {
          macrodefsByName_.emplace(m->getName(), m.get());
          break;
        }
      }
    }
  }
  removeFirst(macrodefsMutex_, macrodefs_, macrodef);
  return kOk;
}

int BuildManager::createParser(const QString& elementName, XmlTaskParser** out) {
  return xmlTaskFactory_.createParser(elementName, out);
}

bool BuildManager::contains(const QString& name) { return find(name) != nullptr; }

IMacrodef* BuildManager::find(const QString& name) {
  QMutexLocker lock(&macrodefsMutex_);
  const auto it = macrodefsByName_.find(name);
  return it != macrodefsByName_.end() ? it->second : nullptr;
}
