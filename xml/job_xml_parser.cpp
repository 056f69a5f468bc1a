/*
 * Reads a job file's "macrodefs" and "tasks" elements into a task holder, building each task
 * through a task-parser factory, and acts as its own include callback so that each included file
 * is read by a chained child parser. parseElement dispatches on each child of the root; parseTask
 * builds a task from its element and hands it to a macro or to the holder; parseMacrodef registers
 * a macro before reading its body. includeXml follows the includingParser_ links upward to refuse
 * cycles and too-deep nesting. It then runs the included file on one child parser, created on the
 * first include with the same providers, factories, holder and bounds, and reused for later
 * includes.
 */
#include "xml/job_xml_parser.h"

#include "core/logger.h"
#include "core/path_utils.h"
#include "platform/file_name_codec.h"
#include "tasks/macrodef_impl.h"
#include "tasks/task.h"
#include "tasks/task_callbacks.h"
#include "xml/xml_element_readers.h"
#include "xml/xml_task_parser.h"
#include "xml/xml_task_parser_factory.h"

#include <QFileInfo>

namespace {

const char* const kTag = "JobXmlParser";

// Both sides of the comparison in isBeingRead go through fileSystemPath and QFileInfo, so two
// spellings of one path compare equal.
QString absoluteFilePath(const QString& path) {
  return QFileInfo(fileSystemPath(path)).absoluteFilePath();
}

}  // namespace

// Each "include" element that the base reader meets comes back to this object's includeXml.
JobXmlParser::JobXmlParser() { setIncludeCallback(this); }

// The child reads files of this one's own run: it goes first.
JobXmlParser::~JobXmlParser() { childParser_.reset(); }

// Holder and factory are checked before the element is consumed. Any other element is skipped
// whole, so the base reader stands at its next sibling. Names compare case-insensitively.
int JobXmlParser::parseElement() {
  if (!taskHolder_) return kNoTaskHolder;
  if (!taskParserFactory_) return kNoParserFactory;
  if (isElement(QStringLiteral("macrodefs"))) return parseMacrodefs();
  if (isElement(QStringLiteral("tasks"))) return parseTasks();
  skipCurrentElement();
  return 0;
}

int JobXmlParser::parseMacrodefs() {
  return readChildren(QStringLiteral("macrodef"), [this] { return parseMacrodef(); });
}

// Each child of "tasks" names its task parser by its tag. The first nonzero code is returned at
// once and the remaining tasks stay unread; a stop request ends the loop with 0.
int JobXmlParser::parseTasks() {
  while (!isStopRequested() && readNextStartElement()) {
    const int code = parseTask(reader_.name().toString(), nullptr);
    if (code != 0) return code;
  }
  return 0;
}

// The position is taken at the start tag, before any attribute is read. A missing name reads as
// empty and fails. If registration fails, `created` still owns the macro and deletes it on return.
int JobXmlParser::parseMacrodef() {
  if (!taskFactory_) return kNoTaskFactory;
  const XmlPlace place = placeOf(reader_);
  QString name;
  readAttribute(QStringLiteral("name"), name);
  if (name.isEmpty()) {
    VLOG_ERROR(kTag) << "[ParseMacrodef] Macrodef name is empty! This XML file: '" << platform::readableName(fileName())
                     << "'. " << placeText(place) << ".";
    return kEmptyMacrodefName;
  }
  // Registered before its body is read, so that the body may call the macro itself.
  auto created = std::make_unique<MacrodefImpl>(name);
  int code = taskHolder_->addMacrodef(created.get());
  if (code != 0) {
    VLOG_ERROR(kTag) << "[ParseMacrodef] Failed to register macrodef '" << name << "'! This XML file: '"
                     << platform::readableName(fileName()) << "'. " << placeText(place) << ".";
    return code;
  }
  IMacrodef* macrodef = created.release();  // the holder owns it from here on
  code = parseMacrodefBody(macrodef);
  if (code != 0) (void)taskHolder_->removeMacrodef(macrodef);  // best-effort
  return code;
}

// An "attribute" child without a nonempty name is skipped without error. Tasks under "tasks" go to
// the macro rather than the holder. The inner loop stops at the end tag of "tasks", so that
// element needs no skip.
int JobXmlParser::parseMacrodefBody(IMacrodef* macrodef) {
  while (!isStopRequested() && readNextStartElement()) {
    if (isElement(QStringLiteral("attribute"))) {
      QString name;
      if (readAttribute(QStringLiteral("name"), name) && !name.isEmpty()) {
        const int code = macrodef->addAttribute(name);
        if (code != 0) return code;
      }
      skipCurrentElement();
    } else if (isElement(QStringLiteral("tasks"))) {
      while (!isStopRequested() && readNextStartElement()) {
        const int code = parseTask(reader_.name().toString(), macrodef);
        if (code != 0) return code;
      }
    } else {
      skipCurrentElement();
    }
  }
  return 0;
}

// `failed` starts at CreateParser, so a failure that sets no step is logged as a parser-creation
// failure. kNotFound gets its own "not found" message only outside a macro; inside one it falls
// through to the generic message.
int JobXmlParser::parseTask(const QString& name, IMacrodef* macrodef) {
  // Taken on the start tag: the element's parser reads on to its end.
  const XmlPlace place = placeOf(reader_);
  std::shared_ptr<ITask> task;
  TaskElementStep failed = TaskElementStep::CreateParser;
  int code = createTaskFromElement(taskParserFactory_, reader_, name, fileName(), task, failed);
  if (code != 0) {
    const QString at = placeText(place);
    if (failed == TaskElementStep::Parse) {
      VLOG_ERROR(kTag) << "Failed to parse task. Task name: '" << name << "'. XML file: '"
                       << platform::readableName(fileName()) << "'. " << at << ".";
    } else if (failed == TaskElementStep::CreateTask) {
      VLOG_ERROR(kTag) << "Failed to create task. Task name: '" << name << "'. XML file: '"
                       << platform::readableName(fileName()) << "'. " << at << ".";
    } else if (code == kNotFound && !macrodef) {
      VLOG_ERROR(kTag) << "Task with name: '" << name << "' is not found! This XML file: '"
                       << platform::readableName(fileName()) << "'. " << at << ".";
    } else {
      VLOG_ERROR(kTag) << "Failed to create task-parser with name: '" << name << "'. Error: " << code
                       << ". This XML file: '" << platform::readableName(fileName()) << "'. " << at << ".";
    }
    return code;
  }
  // The macro or the holder joins the ownership; a task it refuses ends with `task`.
  if (macrodef) return macrodef->addTask(task.get());
  // A holder refusal is logged here; a macro's refusal is returned without a log.
  code = taskHolder_->addTask(task.get());
  if (code != 0)
    VLOG_ERROR(kTag) << "Failed to register task. Task name: '" << name << "'. XML file: '"
                     << platform::readableName(fileName()) << "'. " << placeText(place) << ".";
  return code;
}

// Only active parsers count: stop clears a parser's file name. Example: a.xml includes b.xml,
// which includes a.xml. At b's parser the chain is b (reading b.xml), then a (reading a.xml),
// which matches the target.
bool JobXmlParser::isBeingRead(const QString& file) const {
  const QString target = absoluteFilePath(file);
  for (const JobXmlParser* p = this; p; p = p->includingParser_) {
    if (p->isActive() && samePath(absoluteFilePath(p->fileName()), target)) return true;
  }
  return false;
}

int JobXmlParser::includeXml(const QString& callerId, const QString& parentFile, const QString& thisFile,
                             bool replaceVariables, const QString& variablesPrefix,
                             const QString& objectPrefix) {
  logIncludeRequest(kTag, callerId, parentFile, thisFile, replaceVariables, variablesPrefix, objectPrefix);
  if (thisFile.isEmpty()) return 0;
  // The "include" element of this reader's file.
  const XmlPlace place = placeOf(reader_);
  // Each level of nesting has a reader of its own; a cycle would add levels forever.
  if (isBeingRead(thisFile)) {
    VLOG_ERROR(kTag) << "Include cycle: '" << platform::readableName(thisFile) << "' is already being read. "
                     << filePlaceText(fileName(), place);
    return kIncludeCycle;
  }
  // Counts this parser and each parser above it: the top file alone gives 1 and its include's
  // parser gives 2. The include is refused once the count exceeds kMaxIncludeNesting.
  int nesting = 0;
  for (const JobXmlParser* p = this; p; p = p->includingParser_) ++nesting;
  if (nesting > kMaxIncludeNesting) {
    VLOG_ERROR(kTag) << "Includes are nested too deeply (limit " << kMaxIncludeNesting << "). File: '"
                     << platform::readableName(thisFile) << "'. " << filePlaceText(fileName(), place);
    return kIncludesNestedTooDeeply;
  }
  // Includes of one file run one after another, since parseFile refuses an active parser with
  // kAlreadyActive. One child is enough; it inherits this parser's holder, so its tasks and macros
  // land in the same place.
  if (!childParser_) {
    childParser_ = std::make_unique<JobXmlParser>();
    childParser_->includingParser_ = this;
    // A job with everything it includes is one reading.
    childParser_->shareBoundsOf(*this);
    childParser_->setVariablesGetter(variablesGetter());
    childParser_->setVariablesSetter(variablesSetter());
    childParser_->setProjectsProvider(projectsProvider_);
    childParser_->setMacrodefProvider(macrodefProvider_);
    childParser_->setTaskParserFactory(taskParserFactory_);
    childParser_->setTaskFactory(taskFactory_);
    childParser_->setTaskHolder(taskHolder_);
  }
  const int result = childParser_->parseFile(thisFile, replaceVariables, variablesPrefix, objectPrefix);
  if (result != 0) {
    VLOG_ERROR(kTag) << "Failed to parse included XML file: '" << platform::readableName(thisFile) << "'. "
                     << filePlaceText(fileName(), place) << ".";
  }
  // The child is stopped on success too. This clears its active flag and file name, so the next
  // include can begin and the finished file no longer counts in cycle checks.
  childParser_->stop();
  return result;
}
