#include "intr/interpreter.h"
#include "xml/xml_task_factory.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

QString jobFileDoc() {
  QFile file(QStringLiteral(VARKEL_TEST_DATA_DIR "/../../docs/job-file.md"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  return QString::fromUtf8(file.readAll());
}

// The text under the "## <title>" heading, up to the next heading of that level.
QString section(const QString& doc, const QString& title) {
  const QRegularExpression heading(QStringLiteral("^## ") + QRegularExpression::escape(title) + QStringLiteral("\\s*$"),
                                   QRegularExpression::MultilineOption);
  const QRegularExpressionMatch start = heading.match(doc);
  if (!start.hasMatch()) return QString();
  const int from = start.capturedEnd();
  const int to = doc.indexOf(QRegularExpression(QStringLiteral("^## "), QRegularExpression::MultilineOption), from);
  return doc.mid(from, to < 0 ? -1 : to - from);
}

QSet<QString> firstCaptures(const QString& text, const QString& pattern) {
  QSet<QString> out;
  QRegularExpressionMatchIterator it =
      QRegularExpression(pattern, QRegularExpression::MultilineOption).globalMatch(text);
  while (it.hasNext()) out.insert(it.next().captured(1));
  return out;
}

std::string sortedList(const QSet<QString>& names) {
  QStringList list(names.begin(), names.end());
  list.sort();
  return list.join(QStringLiteral(", ")).toStdString();
}

class JobFileDoc : public testing::Test {
 protected:
  void SetUp() override {
    doc_ = jobFileDoc();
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
      firstCaptures(section(doc_, QStringLiteral("Task elements")), QStringLiteral("^### `([^`]+)`\\s*$"));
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
      firstCaptures(section(doc_, QStringLiteral("The condition language")), QStringLiteral("^\\| `(\\w+)\\("));
  EXPECT_EQ(sortedList(known - documented), "") << "functions that the interpreter has and the doc does not list";
  EXPECT_EQ(sortedList(documented - known), "") << "functions that the doc lists and the interpreter does not have";
}

}  // namespace
