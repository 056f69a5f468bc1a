// Runs at once that delete one tree: what another run removed first is gone as it should
// be, and no run fails for it.

#include "runs_at_once.h"
#include "varkel_run.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Three hundred subdirectories, each holding a.txt and deeper/b.txt, make the delete long enough
// for the two runs to overlap.
constexpr int kSubdirectories = 300;
// Today's fault showed in each of 5 trials.
constexpr int kTrials = 5;

TEST(DeletesAtOnceEndToEnd, TwoRunsDeletingOneTreeBothSucceed) {
  const struct {
    const char* name;
    const char* tasks[2];
    bool treeGone;
  } cases[] = {
      {"both delete the tree", {"<delete dir='DIR/tree'/>", "<delete dir='DIR/tree'/>"}, true},
      {"one deletes the tree, one its files",
       {"<delete dir='DIR/tree'/>", "<delete><fileset dir='DIR/tree'><include name='*.txt'/></fileset></delete>"},
       true},
      {"both delete its files",
       {"<delete><fileset dir='DIR/tree'/></delete>", "<delete><fileset dir='DIR/tree'/></delete>"}, false},
  };
  for (const auto& c : cases) {
    for (int trial = 0; trial < kTrials; ++trial) {
      SCOPED_TRACE(QString("%1, trial %2").arg(c.name).arg(trial).toStdString());
      std::vector<std::unique_ptr<VarkelRun>> runs;
      for (int i = 0; i < 2; ++i) {
        runs.push_back(std::make_unique<VarkelRun>());
        ASSERT_READY(*runs.back());
      }
      // The shared tree and the gate live in the first run's directory. Both jobs are built with
      // first.inDir, so both runs name the same tree.
      VarkelRun& first = *runs.front();
      for (int d = 0; d < kSubdirectories; ++d) {
        // Names are padded to three digits, for example d=7 gives "tree/d007/", so d000 and d299
        // are the first and the last.
        const QString sub = QString("tree/d%1/").arg(d, 3, 10, QChar('0'));
        first.write(sub + "a.txt", "a");
        first.write(sub + "deeper/b.txt", "b");
      }
      first.write("gate", "");
      // Each job first waits on the gate, then deletes, so that the two deletes start together
      // once runTogether opens the gate.
      for (int i = 0; i < 2; ++i)
        runs[static_cast<std::size_t>(i)]->writeJob(
            "job.xml", first.inDir("<tasks>\n" + runs_at_once::gateTask("DIR/gate") + c.tasks[i] + "\n</tasks>"));

      const std::vector<RunResult> results = runs_at_once::runTogether(runs, first.path("gate"));
      for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(0, results[i].exitCode) << "run " << i << "\n" << qPrintable(results[i].log.right(3000));
      if (c.treeGone) {
        EXPECT_FALSE(QFileInfo::exists(first.path("tree")));
      } else {
        // A delete of only a file set keeps every one of the 300 directories. The first and the
        // last subdirectories are checked for their files being gone.
        EXPECT_EQ(kSubdirectories, QDir(first.path("tree")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
        EXPECT_FALSE(QFileInfo::exists(first.path("tree/d000/a.txt")));
        EXPECT_FALSE(QFileInfo::exists(first.path("tree/d299/deeper/b.txt")));
      }
    }
  }
}

}  // namespace
