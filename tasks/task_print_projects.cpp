/*
 * Writes a listing of the projects known to the projects provider to the log, or to a file. start
 * reads the dependence and details switches and the file name. listing walks every project and
 * gives either a name line with optional child lines or, with details, a block built by
 * appendDetails. The NameShown function passed in decides how paths appear, so the log and the
 * file may show the same path differently.
 */
#include "tasks/task_print_projects.h"

#include "core/logger.h"
#include "core/text_helpers.h"
#include "core/text_limit.h"
#include "platform/file_name_codec.h"
#include "project/iprojects_provider.h"
#include "tasks/print_listing.h"
#include "tasks/result_codes.h"
#include "tasks/task_texts.h"

namespace {

const QLatin1String kName("PrintProjects");
const QLatin1String kShowDependence("showDependence");
const QLatin1String kDetails("details");
const QLatin1String kRule("--------------------------------------------------------\n");
// Wide enough for the longest label used, "Solution directory:" with 19 characters, so the values
// line up.
constexpr int kLabelWidth = 21;

// One "label value" line of the details.
void detail(QString& out, const char* label, const QString& value) {
  // leftJustified pads but does not cut. So "ID:", 3 characters, gets 18 spaces and, with the
  // separator, its value starts at column 22 counting from 0.
  out += QString::fromLatin1(label).leftJustified(kLabelWidth);
  out += QLatin1Char(' ');
  out += value;
  out += QLatin1Char('\n');
}

// A heading and its entries, each indented by one unit; nothing without entries.
void section(QString& out, const char* heading, const QStringList& entries) {
  // An empty list leaves no heading at all, so a project without attributes shows no such section.
  if (entries.isEmpty()) return;
  out += QLatin1String(heading);
  for (const QString& entry : entries) out += indentUnit() + entry + QLatin1Char('\n');
}

QString quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

QString childLine(const ChildProject& child) {
  // A child without a condition shows its bare name; otherwise the condition follows in quotes, as
  // in "lib Condition: 'x'".
  return child.condition.isEmpty() ? child.name : child.name + QLatin1String(" Condition: ") + quoted(child.condition);
}

QStringList childLines(IProject* project) {
  QStringList lines;
  const int count = project->getChildProjectCount();
  for (int i = 0; i < count; ++i) {
    ChildProject child;
    // Children whose lookup fails are left out silently, here and in the other lists below.
    if (project->getChildProjectAt(i, child) == 0) lines << childLine(child);
  }
  return lines;
}

// A file set's entry and, below it, its correctors, includes and excludes.
QString fileSetEntry(const FileSetInfo& set, TaskPrintProjects::NameShown shown) {
  // Items under the Correctors, Includes and Excludes headings sit two indent units deep, one more
  // than those headings.
  const QString inner = QLatin1Char('\n') + indent(2);
  QString entry = QLatin1String("Directory: ") + quoted(shown(set.dir)) + QLatin1String(", ID: ") + quoted(set.id) +
                  QLatin1String(", condition: ") + quoted(set.condition);
  if (!set.nameCorrectors.empty()) {
    entry += QLatin1Char('\n') + indentUnit() + QLatin1String("Correctors:");
    for (const NameCorrector& c : set.nameCorrectors)
      entry += inner + QLatin1String("Configuration: ") + quoted(c.configuration) + QLatin1String(", prefix: ") +
               quoted(c.prefix) + QLatin1String(", suffix: ") + quoted(c.suffix) + QLatin1String(", file ext: ") +
               quoted(c.extensions);
  }
  if (!set.includes.empty()) {
    entry += QLatin1Char('\n') + indentUnit() + QLatin1String("Includes:");
    for (const FileSetInclude& include : set.includes)
      entry +=
          inner + quoted(shown(include.name)) + QLatin1String(", subdirectory: ") + quoted(shown(include.targetsubdir));
  }
  if (!set.excludes.isEmpty()) {
    entry += QLatin1Char('\n') + indentUnit() + QLatin1String("Excludes:");
    for (const QString& pattern : set.excludes) entry += inner + quoted(shown(pattern));
  }
  return entry;
}

void appendDetails(QString& out, IProject* project, TaskPrintProjects::NameShown shown) {
  out += kRule;
  detail(out, "Project name:", project->getName());
  detail(out, "Project type:", projectTypeName(project->getType()));
  // The build tool line appears only for build projects.
  if (project->getType() == ProjectTypeBuild) detail(out, "Build type:", buildToolName(project->getBuildType()));
  detail(out, "Distribution type:", distributionName(project->getDistribution()));
  detail(out, "Project file:", shown(project->getProjectFile()));
  detail(out, "Definition file:", shown(project->getDefFile()));
  detail(out, "Solution directory:", shown(project->getSolutionDir()));
  detail(out, "Filter:", project->getFilter());
  detail(out, "Comment:", project->getComment());
  detail(out, "Condition:", project->getCondition());
  detail(out, "Is processed:", project->isProcessed() ? QStringLiteral("1") : QStringLiteral("0"));
  detail(out, "ID:", QString::number(project->getId()));
  detail(out, "Platform toolset:", project->getPlatformToolset());

  QStringList entries;
  const int attributeCount = project->getAttributeCount();
  for (int i = 0; i < attributeCount; ++i) {
    QString name, value;
    if (project->getAttributeAt(i, name, value) == 0) entries << name + QLatin1Char('=') + quoted(value);
  }
  section(out, "Project attributes: \n", entries);

  entries.clear();
  if (IPropertiesGetter* properties = project->getProperties()) {
    const int count = properties->count();
    for (int i = 0; i < count; ++i) {
      QString name, value;
      std::uint32_t type = 0;
      // A property is listed only when both its name lookup by index and its string read succeed.
      if (properties->getPropertyByIndex(i, name, type) == 0 && properties->getString(name, value) == 0)
        entries << name + QLatin1Char('=') + quoted(value);
    }
  }
  section(out, "Project properties: \n", entries);

  entries.clear();
  const int versionFileCount = project->getVersionFileCount();
  for (int i = 0; i < versionFileCount; ++i) {
    VersionFileInfo info;
    if (project->getVersionFileAt(i, info) == 0)
      entries << QLatin1String("File: ") + quoted(shown(info.file)) + QLatin1String(", ID: ") + quoted(info.id);
  }
  section(out, "Version files:\n", entries);

  section(out, "Child projects:\n", childLines(project));

  entries.clear();
  const int parentCount = project->getParentProjectCount();
  for (int i = 0; i < parentCount; ++i) {
    QString name;
    if (project->getParentProjectAt(i, name) == 0) entries << name;
  }
  section(out, "Parent projects:\n", entries);

  entries.clear();
  for (const PlatformMapping& mapping : project->getPlatformMappings())
    entries << quoted(mapping.from) + QLatin1String(" -> ") + quoted(mapping.to);
  section(out, "Platform mappings:\n", entries);

  entries.clear();
  for (const FileSetInfo& set : project->getOutputs()) entries << fileSetEntry(set, shown);
  section(out, "Output files:\n", entries);
}

}  // namespace

TaskPrintProjects::TaskPrintProjects(std::uint64_t id, ITask* parent) : TaskProject(id, kName, parent) {}

TaskPrintProjects::~TaskPrintProjects() { markInterrupted(); }

int TaskPrintProjects::start(IVariablesExpander* expander, IVariablesGetter*, IVariablesSetter* setter,
                             IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  if (!getProjectsProvider()) return finishStart(task_codes::kNoProjectsProvider, setter, resultVar, failOnError);
  const bool showDependence = isTrue(expandedTrimmed(expander, propertyText(kShowDependence)));
  const bool details = isTrue(expandedTrimmed(expander, propertyText(kDetails)));
  const QString file = expandedTrimmed(expander, propertyText(task_texts::kFile));
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);
  // The log version is built first, with readableName. A second version with asItIs is built only
  // when a file is named; otherwise the log text is also what printListing gets as content.
  const QString logged = listing(details, showDependence, platform::readableName);
  const int code =
      printListing(getName(), getId(), file, file.isEmpty() ? logged : listing(details, showDependence, asItIs), logged);
  return finishStart(code, setter, resultVar, failOnError);
}

QString TaskPrintProjects::listing(bool details, bool showDependence, NameShown shown) {
  QString out = QStringLiteral("Projects list:\n\n");
  IProjectsProvider* projects = getProjectsProvider();
  // A missing provider gives a listing with the heading only.
  const int count = projects ? projects->count() : 0;
  for (int i = 0; i < count; ++i) {
    IProject* project = projects->getProjectAt(i);
    if (!project) continue;
    // With details set, showDependence has no effect, since the detail block already lists child
    // projects.
    if (details) {
      appendDetails(out, project, shown);
      continue;
    }
    out += project->getName() + QLatin1Char('\n');
    if (!showDependence) continue;
    for (const QString& line : childLines(project)) out += indentUnit() + line + QLatin1Char('\n');
  }
  out += QLatin1Char('\n');
  return out;
}
