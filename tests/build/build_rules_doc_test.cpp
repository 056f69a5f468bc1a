/*
 * Checks that the "Elements" section of docs/build-rules.md names exactly the elements and
 * attributes that the two readers of a 'build rules' file ask about. AskedNames runs
 * ProjectXmlParser and BuildRulesEnum over kEveryElement. A shared name watcher records each
 * element name asked and, per element, each attribute name asked. documentedElements turns the
 * doc's headings and attribute tables into the same element-to-attributes shape. The fixture
 * builds both before SetUp, which stops the tests unless both readers returned 0 and the one
 * solution was read. The two tests then compare the sets in both directions; an empty sorted list
 * means they agree.
 */
#include "build/build_rules_enum.h"
#include "build/project_xml_parser.h"
#include "core/variables_mgr.h"
#include "doc_sections.h"
#include "rules_tree.h"
#include "test_support.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <string>

using build_testing::RulesTree;
using testing_support::ScopedLogCapture;

namespace {

// Every element the reference names, in its place, each holding a child no reader knows:
// a reader asks about the names it knows at every level it reaches, so a name added to it
// anywhere shows up in what it asks.
const char kEveryElement[] =
    "<?xml version=\"1.0\"?>\n"
    "<project>\n"
    "  <vars><var name=\"v\" value=\"1\"><probe/></var><probe/></vars>\n"
    "  <loadproperties><file file=\"p.properties\"><probe/></file><probe/></loadproperties>\n"
    "  <includes><include file=\"other.xml\"><probe/></include><probe/></includes>\n"
    "  <scan><targets><target path=\"sub\"><probe/></target><probe/></targets><probe/></scan>\n"
    "  <solutions>\n"
    "    <solution type=\"build\" buildtype=\"qmake\" name=\"a\">\n"
    "      <output><fileset id=\"f\"><include name=\"x\"><probe/></include>\n"
    "        <namecorrectors><namecorrector configuration=\"c\" suffix=\"d\"><probe/></namecorrector><probe/>"
    "</namecorrectors>\n"
    "        <probe/></fileset><probe/></output>\n"
    "      <versionfiles><versionfile file=\"v.h\"><probe/></versionfile><probe/></versionfiles>\n"
    "      <dependencies><dependence name=\"b\"><probe/></dependence><probe/></dependencies>\n"
    "      <platformmappings><platformmapping from=\"x\"><probe/></platformmapping><probe/></platformmappings>\n"
    "      <attributes><attribute name=\"k\"><probe/></attribute><probe/></attributes>\n"
    "      <probe/>\n"
    "    </solution>\n"
    "    <probe/>\n"
    "  </solutions>\n"
    "  <probe/>\n"
    "</project>\n";

// Element -> its attributes, from the "### `element`" headings (an element named by two
// headings, as "include", gets both) and the rows of the "| attribute |" table below each.
std::map<QString, QSet<QString>> documentedElements(const QString& elements) {
  // Element name to its attribute names; std::map keeps the elements in order, so the per-element
  // loop and its traces run alphabetically.
  std::map<QString, QSet<QString>> out;
  // Captures the backquoted name after "### ", so "### `fileset`" gives "fileset".
  const QRegularExpression heading(QStringLiteral("^### `([^`]+)`"));
  // Matches a row whose first cell is a backquoted name, so "| `file` | ..." captures "file"; the
  // table's "|---|" separator does not match.
  const QRegularExpression row(QStringLiteral("^\\| `([^`]+)` \\|"));
  QString current;
  bool inAttributeTable = false;
  for (const QString& line : elements.split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch h = heading.match(line);
    if (h.hasMatch()) {
      current = h.captured(1);
      // Creates the entry even when no attribute table follows, so an element without attributes
      // still counts as documented; a second heading with the same name reuses the entry and
      // merges both tables.
      out[current];
      // A table belongs only to the heading directly above it, so a new heading closes any open
      // one.
      inAttributeTable = false;
      continue;
    }
    // The header row opens the table but is not itself an attribute, hence the continue before the
    // row match.
    if (line.startsWith(QLatin1String("| attribute |"))) {
      inAttributeTable = true;
      continue;
    }
    // Any line that is not a table row, such as a blank line or prose, closes the table, so rows
    // of a later table are read only if that table has its own "| attribute |" header.
    if (!line.startsWith(QLatin1Char('|'))) {
      inAttributeTable = false;
      continue;
    }
    const QRegularExpressionMatch r = row.match(line);
    // Rows count only inside an attribute table and after some heading; rows before the first
    // heading are dropped.
    if (inAttributeTable && !current.isEmpty() && r.hasMatch()) out[current].insert(r.captured(1));
  }
  return out;
}

// QSet has no order, so the names are sorted to make the failure text stable; an empty set yields
// "", which is what every comparison expects.
std::string sortedList(const QSet<QString>& names) {
  QStringList list(names.begin(), names.end());
  list.sort();
  return list.join(QStringLiteral(", ")).toStdString();
}

// What the two readers of a 'build rules' file ask about while they read kEveryElement.
class AskedNames {
 public:
  AskedNames() {
    // The properties file and a "sub" directory holding no rules file give the loadproperties and
    // scan elements real targets to read.
    const QString file = tree_.write("varkel.xml", kEveryElement);
    tree_.write("p.properties", "x=1\n");
    tree_.write("sub/readme.txt", "no rules file here\n");
    // Element names are lowercased both as asked and as the element an attribute is asked on, but
    // attribute names keep their case.
    const auto watch = [this](const QString& standingOn, const QString& asked, bool isAttribute) {
      if (isAttribute)
        attributes_[standingOn.toLower()].insert(asked);
      else
        elements_.insert(asked.toLower());
    };

    // Results are stored rather than asserted here, because a constructor cannot use ASSERT; SetUp
    // checks them.
    ProjectXmlParser solutions;
    solutions.setVariablesGetter(&variables_);
    solutions.setVariablesSetter(&variables_);
    solutions.setNameWatcher(watch);
    solutionsCode_ = solutions.parseFile(file, true, QString(), QString());
    solutions.stop();
    std::vector<SolutionInfo> read;
    solutions.getSolutions(read);
    // SetUp expects exactly 1, so a probe child that made the parser drop the solution shows up as
    // a failure.
    solutionsRead_ = static_cast<int>(read.size());

    BuildRulesEnum scan;
    scan.setVariablesGetter(&variables_);
    scan.setNameWatcher(watch);
    // The scan reader feeds the same watcher, so elements_ and attributes_ hold the union of what
    // both readers ask.
    scanCode_ = scan.enumerate(1, tree_.path(), nullptr, nullptr);
  }

  ScopedLogCapture log_;
  RulesTree tree_;
  VariablesMgr variables_;
  // The -1 defaults fail SetUp's zero checks if a reader never stored its code.
  int solutionsCode_ = -1;
  int solutionsRead_ = 0;
  int scanCode_ = -1;
  QSet<QString> elements_;
  std::map<QString, QSet<QString>> attributes_;
};

class BuildRulesDoc : public testing::Test {
 protected:
  void SetUp() override {
    doc_ = readDoc("build-rules.md");
    ASSERT_FALSE(doc_.isEmpty()) << "docs/build-rules.md is missing or empty";
    // Only the "Elements" section is parsed, so headings elsewhere in the doc are not taken as
    // elements.
    documented_ = documentedElements(docSection(doc_, QStringLiteral("Elements")));
    ASSERT_FALSE(documented_.empty());
    ASSERT_EQ(asked_.solutionsCode_, 0);
    ASSERT_EQ(asked_.solutionsRead_, 1) << "the probe's solution is whole";
    ASSERT_EQ(asked_.scanCode_, 0);
  }
  QString doc_;
  std::map<QString, QSet<QString>> documented_;
  AskedNames asked_;
};

TEST_F(BuildRulesDoc, HasOneSectionPerElementOfTheReaders) {
  QSet<QString> documented;
  for (const auto& entry : documented_) documented.insert(entry.first);
  QSet<QString> known = asked_.elements_;
  // Makes sure the watcher recorded names at all, so an empty record fails here rather than as a
  // long list of undocumented elements.
  ASSERT_TRUE(known.contains(QStringLiteral("solution")));
  EXPECT_EQ(sortedList(known - documented), "") << "elements that a reader knows and the doc does not name";
  EXPECT_EQ(sortedList(documented - known), "") << "elements that the doc names and no reader knows";
}

TEST_F(BuildRulesDoc, ListsEveryAttributeOfEachElement) {
  for (const auto& [element, documented] : documented_) {
    SCOPED_TRACE(element.toStdString());
    // An element on which no attribute was asked compares against an empty set, so every attribute
    // the doc lists for it is reported.
    const auto asked = asked_.attributes_.find(element);
    const QSet<QString> known = asked == asked_.attributes_.end() ? QSet<QString>() : asked->second;
    EXPECT_EQ(sortedList(known - documented), "") << "attributes that a reader knows and the doc does not list";
    EXPECT_EQ(sortedList(documented - known), "") << "attributes that the doc lists and no reader knows";
  }
  // The first loop only visits documented elements; this one catches attributes asked on an
  // element the doc has no heading for.
  for (const auto& [element, known] : asked_.attributes_) {
    if (element == QLatin1String("probe")) continue;  // the probe elements are never matched, only asked about
    EXPECT_TRUE(documented_.count(element)) << "attributes asked on an element the doc does not name: "
                                            << element.toStdString() << " (" << sortedList(known) << ")";
  }
}

}  // namespace
