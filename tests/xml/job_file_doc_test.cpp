/*
 * Keeps docs/job-file.md in step with the code. The task elements the XML reader knows must match
 * the ### headings of the 'Task elements' section. The interpreter's functions must match the
 * table rows of 'The condition language'. Each check compares both ways and prints the sorted
 * names missing on either side.
 */
#include "doc_sections.h"
#include "intr/interpreter.h"
#include "xml/xml_task_factory.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

// Collects capture group 1 of every match, with ^ and $ matching at each line start and end.
QSet<QString> firstCaptures(const QString& text, const QString& pattern) {
  QSet<QString> out;
  QRegularExpressionMatchIterator it =
      QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text);
  while (it.hasNext()) out.insert(it.next().captured(1));
  return out;
}

// Sorts and comma-joins the names, so an empty set equals "" and a failure lists the names in a
// stable order.
std::string sortedList(const QSet<QString>& names) {
  QStringList list(names.begin(), names.end());
  list.sort();
  return list.join(QStringLiteral(", ")).toStdString();
}

class JobFileDoc : public testing::Test {
 protected:
  void SetUp() override {
    doc_ = readDoc("job-file.md");
    // An empty doc text stops the test here, before any comparison.
    ASSERT_FALSE(doc_.isEmpty()) << "docs/job-file.md is missing or empty";
  }
  QString doc_;
};

// A word the reader knows must have its own section, and a section must name a word the
// reader knows: the reference follows the element table whichever of them changes.
TEST_F(JobFileDoc, HasOneSectionPerTaskElementOfTheReader) {
  const QStringList words = XmlTaskFactory::elementWords();
  ASSERT_FALSE(words.isEmpty());
  const QSet<QString> known(words.begin(), words.end());
  const QSet<QString> documented =
      firstCaptures(docSection(doc_, QStringLiteral("Task elements")), QStringLiteral("^### `([^`]+)`\\s*$"));
  EXPECT_EQ(sortedList(known - documented), "") << "elements that the reader knows and the doc does not name";
  EXPECT_EQ(sortedList(documented - known), "") << "elements that the doc names and the reader does not know";
}

TEST_F(JobFileDoc, ListsEveryFunctionOfTheConditionLanguage) {
  intr::Interpreter interpreter;
  interpreter.init(nullptr, nullptr, nullptr);
  const QStringList names = interpreter.functionNames();
  ASSERT_FALSE(names.isEmpty());
  const QSet<QString> known(names.begin(), names.end());
  const QSet<QString> documented =
      firstCaptures(docSection(doc_, QStringLiteral("The condition language")), QStringLiteral("^\\| `(\\w+)\\("));
  EXPECT_EQ(sortedList(known - documented), "") << "functions that the interpreter has and the doc does not list";
  EXPECT_EQ(sortedList(documented - known), "") << "functions that the doc lists and the interpreter does not have";
}

}  // namespace
