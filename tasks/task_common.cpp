/*
 * Implements the shared base of every task. Each flag has its own mutex, while the interrupt flag
 * is an atomic that is read without a lock. Children are owned through shared pointers under
 * childrenMutex_, and the attribute texts are expanded and trimmed when asked for. checkCondition,
 * finishStart, refuseTooLongTexts and checkFileNamed give each task the same logged codes for the
 * common steps of start(): the condition, the result variable, over-long texts and a named file.
 */
#include "tasks/task_common.h"

#include "core/file_utils.h"
#include "core/logger.h"
#include "core/result_codes.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "core/variables.h"
#include "core/variables_expander.h"
#include "platform/file_name_codec.h"
#include "tasks/result_codes.h"
#include "tasks/task_callbacks.h"

#include <QMutexLocker>
#include <QStringList>

// The text is taken by value, so the expansion works on a copy and the caller's string stays as
// written.
QString expandedTrimmed(IVariablesExpander* expander, QString text) {
  if (text.isEmpty()) return text;  // no reference to expand: most common attributes are empty
  expandVariables(expander, text);
  return text.trimmed();
}

QString propertyText(IPropertiesGetter* properties, const QString& key) {
  QString value;
  // A nonzero getString result and a null store both give an empty string, so a caller cannot tell
  // a missing property from an empty one.
  if (!properties || properties->getString(key, value) != 0) return QString();
  return value;
}

namespace {

// The names of the task classes, each built once: a job of many tasks keeps one copy.
QString sharedTaskName(QLatin1String name) {
  // The static list is shared by every thread that builds tasks, so it is searched and grown only
  // under this mutex; a match returns a QString that shares the stored one's data.
  static QMutex mutex;
  static std::vector<QString> names;  // one per task class that has been built
  QMutexLocker lock(&mutex);
  for (const QString& known : names)
    if (known == name) return known;
  // The returned copy is made from names.back() before the locker is destroyed, so a later growth
  // of the vector by another thread cannot touch it.
  names.emplace_back(name);
  return names.back();
}

}  // namespace

TaskCommon::TaskCommon(std::uint64_t id, const QString& name, ITask* parent)
    : parent_(parent), id_(id), name_(name) {}

TaskCommon::TaskCommon(std::uint64_t id, QLatin1String name, ITask* parent)
    : TaskCommon(id, sharedTaskName(name), parent) {}

TaskCommon::~TaskCommon() {
  // The children are swapped out under the lock and released after it, so their destruction never
  // runs while childrenMutex_ is held.
  std::vector<std::shared_ptr<ITask>> children;
  {
    QMutexLocker lock(&childrenMutex_);
    children.swap(children_);
  }
}

bool TaskCommon::isEnabled() const {
  QMutexLocker lock(&enabledMutex_);
  return enabled_;
}

bool TaskCommon::isPrepared() const {
  QMutexLocker lock(&preparedMutex_);
  return prepared_;
}

bool TaskCommon::isProcessed() const {
  QMutexLocker lock(&processedMutex_);
  return processed_;
}

bool TaskCommon::getStateFlag() const {
  QMutexLocker lock(&stateFlagMutex_);
  return stateFlag_;
}

// Relaxed ordering is enough here: the flag only signals a stop and orders no other data.
bool TaskCommon::isInterrupted() const { return interrupted_.load(std::memory_order_relaxed); }

void TaskCommon::setEnabled(bool value) {
  QMutexLocker lock(&enabledMutex_);
  enabled_ = value;
}

void TaskCommon::setPrepared(bool value) {
  QMutexLocker lock(&preparedMutex_);
  prepared_ = value;
}

void TaskCommon::setProcessed(bool value) {
  QMutexLocker lock(&processedMutex_);
  processed_ = value;
}

void TaskCommon::markInterrupted() { interrupted_.store(true, std::memory_order_relaxed); }

int TaskCommon::getChildCount() const {
  QMutexLocker lock(&childrenMutex_);
  return static_cast<int>(children_.size());
}

int TaskCommon::getChild(int index, ITask** out) const {
  if (!out) return task_codes::kNullArgument;
  QMutexLocker lock(&childrenMutex_);
  if (index < 0 || index >= static_cast<int>(children_.size())) return task_codes::kIndexOutOfRange;
  *out = children_[static_cast<size_t>(index)].get();
  return 0;
}

int TaskCommon::addChild(ITask* child) {
  if (!child) return task_codes::kNullArgument;
  child->setParent(this);
  std::shared_ptr<ITask> owner = shareTask(child);
  QMutexLocker lock(&childrenMutex_);
  children_.push_back(std::move(owner));
  return 0;
}

int TaskCommon::clearChildren() {
  // This is the same swap-then-release as in the destructor; it returns 0 even when there were no
  // children.
  std::vector<std::shared_ptr<ITask>> children;
  {
    QMutexLocker lock(&childrenMutex_);
    children.swap(children_);
  }
  return 0;
}

int TaskCommon::checkCondition(IVariablesExpander* expander, IConditionHandler* handler, bool& result) {
  if (!handler) return task_codes::kNoConditionHandler;
  // The template and its expansion are kept apart, because the log lines below show both.
  const QString raw = condition_;
  const QString text = expandedTrimmed(expander, raw);
  // result starts as true, so a handler that leaves it untouched counts the condition as met.
  result = true;
  const int code = handler->evaluateCondition(text, result);
  // Built only for a line that is written: most tasks have no condition and log nothing here.
  auto tail = [&]() -> QString {
    return QLatin1String("    Condition template: '") + raw + QLatin1String("'. \n    Condition: '") + text +
           QLatin1String("'. \n    Task ID: ");
  };
  if (code != 0) {
    VLOG_ERROR(name_) << "Checking conditions. \n    Failed to calculate the condition. \n    Error: " << code
                      << ". \n" << tail() << id_;
    return code;
  }
  if (!result) {
    VLOG_INFO(name_) << "Checking conditions. \n    Condition was calculated successfully. Condition is false. \n"
                        "    This task will not be executed! \n"
                     << tail() << id_;
    return 0;
  }
  // A true condition is logged only when there was one: an empty template, or one that expands to
  // empty text, returns quietly.
  if (raw.isEmpty() || text.isEmpty()) return 0;
  VLOG_INFO(name_) << "Checking conditions. \n    Condition was calculated successfully. Condition is true. \n"
                   << tail() << id_;
  return 0;
}

QString TaskCommon::getCommentExpanded(IVariablesExpander* expander) const {
  QString text = comment_;
  expandVariables(expander, text);
  return text;
}

QString TaskCommon::getDependsExpanded(IVariablesExpander* expander) const {
  return expandedTrimmed(expander, depends_);
}

QString TaskCommon::getResultVarExpanded(IVariablesExpander* expander) const {
  // The watch spans only this expansion, and its hit() decides whether the expanded name is used.
  const TextLimitWatch watch;
  QString name = expandedTrimmed(expander, resultVar_);
  return watch.hit() ? QString() : name;
}

bool TaskCommon::isFailOnError(IVariablesExpander* expander) const {
  return !isFalse(expandedTrimmed(expander, failOnError_));
}

bool TaskCommon::setVariable(IVariablesSetter* setter, const QString& name, const QString& value) {
  // An empty name is refused before the setter is called; a nonzero setter result also gives
  // false.
  if (!setter || name.isEmpty()) return false;
  return setter->set(name, value) == 0;
}

QString TaskCommon::getParentTaskIds() const {
  QStringList ids;
  // Walks from parent_ up through each getParent() to the root; for example, a parent with id 7
  // inside one with id 3 gives "7,3".
  for (ITask* t = parent_; t; t = t->getParent()) ids << QString::number(t->getId());
  return ids.join(QLatin1Char(','));
}

QString TaskCommon::propertyText(const QString& key) { return ::propertyText(&properties_, key); }

QString TaskCommon::propertyText(QLatin1String key) {
  QString value;
  if (properties_.getString(key, value) != 0) return QString();
  return value;
}

int TaskCommon::finishStart(int code, IVariablesSetter* setter, const QString& resultVar, bool failOnError) const {
  // The result variable gets the code even when failOnError is false: code 20 with failOnError
  // false sets it to "20" and returns 0.
  if (!resultVar.isEmpty()) setVariable(setter, resultVar, QString::number(code));
  return failOnError ? code : 0;
}

int TaskCommon::refuseTooLongTexts(const TextLimitWatch& texts) const {
  if (!texts.hit()) return task_codes::kOk;
  VLOG_ERROR(name_) << "Nothing was done: a text of the task would be longer than " << kMaxTextLength
                    << " characters. Error: " << core_codes::kTextTooLong << ". Task ID: " << id_;
  return core_codes::kTextTooLong;
}

int TaskCommon::checkFileNamed(const QString& file) const {
  if (file.isEmpty()) {
    VLOG_ERROR(name_) << "File not defined! Task ID: " << id_;
    return task_codes::kNotDefined;
  }
  // lookupError tells plain absence from a lookup that failed: a nonzero error gives
  // kCannotOpenFile, and zero gives kFileNotFound.
  if (!fileExists(file)) {
    if (const int error = lookupError(file)) {
      VLOG_ERROR(name_) << lookupFailureText(file, error) << ". Task ID: " << id_;
      return task_codes::kCannotOpenFile;
    }
    VLOG_ERROR(name_) << "File '" << platform::readableName(file) << "' not found. Task ID: " << id_;
    return task_codes::kFileNotFound;
  }
  return task_codes::kOk;
}
