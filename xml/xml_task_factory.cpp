/*
 * Maps a task element's name to a parser for it, builds the parser, and wires it with the
 * factory's collaborators. The name is compared without regard to case, first against the
 * kElements table and then against the defined macros. A match in the table that has no create
 * function ends the search right there. Each parser handed out counts against maxTaskElements_.
 * Loop parsers get this factory back, so the tasks nested inside a loop go through the same
 * lookup, count and wiring.
 */
#include "xml/xml_task_factory.h"

#include "core/logger.h"
#include "tasks/task_callbacks.h"
#include "xml/xml_task_build.h"
#include "xml/xml_task_directories.h"
#include "xml/xml_task_exec.h"
#include "xml/xml_task_file_sets.h"
#include "xml/xml_task_foreach.h"
#include "xml/xml_task_macrodef.h"
#include "xml/xml_task_plain.h"
#include "xml/xml_task_print.h"
#include "xml/xml_task_text_files.h"

#include <memory>

namespace {

const char* const kTag = "XmlTaskFactory";

// One instance of this function exists per parser type, and its address fills a table entry's
// create slot. No parser is allocated until a name matches that entry.
template <typename T>
std::unique_ptr<XmlTaskParser> make() {
  return std::make_unique<T>();
}

struct ElementKind {
  const char* word;
  std::unique_ptr<XmlTaskParser> (*create)();
};

// Built-in element words, searched in order; they win over macros of the same name.
// Words whose task classes do not exist yet have no parser and fail as unknown, even
// when a macro carries that name: such a call would change meaning once the word has one.
const ElementKind kElements[] = {
    {"build", &make<XmlTaskBuild>},
    {"libs", &make<XmlTaskLibs>},
    {"echo", &make<XmlTaskEcho>},
    {"setcurrdir", &make<XmlTaskSetCurrDir>},
    {"setvar", &make<XmlTaskSetvar>},
    {"copy", &make<XmlTaskCopy>},
    {"delete", &make<XmlTaskDelete>},
    {"exec", &make<XmlTaskExec>},
    {"system", &make<XmlTaskSystem>},
    {"exit", &make<XmlTaskExit>},
    {"expandsysvar", &make<XmlTaskExpandSysVar>},
    {"getsysvar", &make<XmlTaskGetSysVar>},
    {"setsysvar", &make<XmlTaskSetSysVar>},
    {"findinfile", &make<XmlTaskFindInFile>},
    {"foreach", &make<XmlTaskForeach>},
    {"break", &make<XmlTaskForeachBreak>},
    {"continue", &make<XmlTaskForeachContinue>},
    {"loadproperties", &make<XmlTaskLoadProperties>},
    {"messagebox", &make<XmlTaskMessagebox>},
    {"mkdir", &make<XmlTaskMkdir>},
    {"move", &make<XmlTaskMove>},
    {"printprojects", &make<XmlTaskPrintProjects>},
    {"printtasks", &make<XmlTaskPrintTasks>},
    {"printvars", &make<XmlTaskPrintVars>},
    {"question", &make<XmlTaskQuestion>},
    {"rename", &make<XmlTaskRename>},
    {"setprojectversion", &make<XmlTaskSetProjectVersion>},
    {"sound", &make<XmlTaskSound>},
    {"versionfileread", &make<XmlTaskVersionFileRead>},
    {"versionfilewrite", &make<XmlTaskVersionFileWrite>},
    {"writefile", &make<XmlTaskWriteFile>},
};

// The parsers of project tasks also get the project table and the macro definitions.
const char* const kProjectElements[] = {"build", "libs", "printprojects", "setprojectversion"};

// Compares without regard to case, as createParser does. So "BUILD" also gets the project table
// and the macro definitions.
bool isProjectElement(const QString& elementName) {
  for (const char* word : kProjectElements)
    if (elementName.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

QStringList XmlTaskFactory::elementWords() {
  QStringList words;
  for (const ElementKind& kind : kElements) words << QLatin1String(kind.word);
  return words;
}

// *out is cleared before any lookup, so the caller sees null on every failure except a null out.
// For example, "Echo" matches "echo" and the search stops there. A table word with a null create
// returns kNotFound before the macros are ever tried.
int XmlTaskFactory::createParser(const QString& elementName, XmlTaskParser** out) {
  if (!out) return kNoOutPointer;
  *out = nullptr;
  std::unique_ptr<XmlTaskParser> parser;
  for (const ElementKind& kind : kElements) {
    if (elementName.compare(QLatin1String(kind.word), Qt::CaseInsensitive) == 0) {
      if (!kind.create) return kNotFound;
      parser = kind.create();
      break;
    }
  }
  bool isMacroCall = false;
  // Macros are consulted only when no built-in word matched. With no macro provider set, every
  // name that is not built in fails as unknown.
  if (!parser && macrodefProvider_ && macrodefProvider_->contains(elementName)) {
    parser = std::make_unique<XmlTaskMacrodef>(elementName);
    isMacroCall = true;
  }
  if (!parser) return kNotFound;
  // The limit is checked only once a parser exists, so unknown names do not use up the budget. The
  // check comes before the increment. With a limit of 3, the fourth call is refused and the count
  // stays at 3, while the unique_ptr destroys the parser it had made.
  if (parsersHandedOut_ >= maxTaskElements_) {
    VLOG_ERROR(kTag) << "Too many task elements: a job may hold " << maxTaskElements_ << " of them. Element: '"
                     << elementName << "'.";
    return kTooManyTaskElements;
  }
  ++parsersHandedOut_;

  parser->setTaskFactory(taskFactory_);
  parser->setVariablesGetter(variablesGetter_);
  parser->setVariablesSetter(variablesSetter_);
  parser->setNotifications(notifications_);
  if (isMacroCall || isProjectElement(elementName)) {
    parser->setProjectsProvider(projectsProvider_);
    parser->setMacrodefProvider(macrodefProvider_);
  }
  // A macro call gets the preprocessor through the base setter. A loop gets it through its own
  // setter, along with this factory, which will create its children.
  if (isMacroCall) {
    parser->setProjectPreprocessor(projectPreprocessor_);
  } else if (auto* loop = dynamic_cast<XmlTaskForeach*>(parser.get())) {
    loop->setProjectPreprocessor(projectPreprocessor_);
    loop->setParserFactory(this);
  }
  *out = parser.release();
  return 0;
}
