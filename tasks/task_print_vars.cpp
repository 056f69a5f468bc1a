/*
 * Builds a fixed-width table of every variable the getter holds, giving its name, whether it is
 * read-only and its value, and hands it to printListing along with the task's optional "file"
 * target. The texts are expanded first under a TextLimitWatch. A refusal ends the task through
 * finishStart before anything is listed, which is the same path the listing's own result takes.
 */
#include "tasks/task_print_vars.h"

#include "core/text_limit.h"
#include "core/variables.h"
#include "tasks/print_listing.h"
#include "tasks/task_texts.h"

namespace {

const QLatin1String kName("PrintVars");
constexpr int kNameWidth = 45;
constexpr int kConstantWidth = 10;

// Pads the name to 45 columns and the constant column to 10, with one space between them.
// leftJustified does not cut longer text, so a 50-character name pushes that row's "yes"/"no" out
// to column 52 instead of column 47.
void appendRow(QString& out, const QString& name, const QString& constant, const QString& value) {
  out += name.leftJustified(kNameWidth);
  out += QLatin1Char(' ');
  out += constant.leftJustified(kConstantWidth);
  out += QLatin1Char(' ');
  out += value;
  out += QLatin1Char('\n');
}

// Their values would break the table's lines.
bool isLineEndSymbol(const QString& name) {
  for (const char* symbol : {"symbol.cr", "symbol.lf", "symbol.crlf"})
    if (name.compare(QLatin1String(symbol), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

TaskPrintVars::TaskPrintVars(std::uint64_t id, ITask* parent) : TaskCommon(id, kName, parent) {}

TaskPrintVars::~TaskPrintVars() { markInterrupted(); }

int TaskPrintVars::start(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                         IConditionHandler*, INotifications*) {
  const TextLimitWatch texts;
  const QString resultVar = getResultVarExpanded(expander);
  const bool failOnError = isFailOnError(expander);
  const QString file = expandedTrimmed(expander, propertyText(task_texts::kFile));
  if (const int code = refuseTooLongTexts(texts)) return finishStart(code, setter, resultVar, failOnError);
  const QString rule = QStringLiteral("-----------------------------");
  QString listing = QStringLiteral("Variables list:\n\n");
  appendRow(listing, rule, QStringLiteral("--------"), rule);
  appendRow(listing, QStringLiteral("Variable Name"), QStringLiteral("Constant"), QStringLiteral("Variable Value"));
  appendRow(listing, rule, QStringLiteral("--------"), rule);
  // A null getter gives a table with only its headings and the closing blank line.
  const int count = getter ? getter->count() : 0;
  for (int i = 0; i < count; ++i) {
    QString name, value;
    VariableFlags flags;
    // An entry the getter cannot return is left out of the table and is not reported.
    if (getter->getAt(i, name, value, flags) != 0) continue;
    // A line-end symbol keeps its row but shows an empty value, so the table's
    // one-line-per-variable layout holds.
    appendRow(listing, name, flags.readOnly ? QStringLiteral("yes") : QStringLiteral("no"),
              isLineEndSymbol(name) ? QString() : value);
  }
  listing += QLatin1Char('\n');
  return finishStart(printListing(kName, getId(), file, listing), setter, resultVar, failOnError);
}
