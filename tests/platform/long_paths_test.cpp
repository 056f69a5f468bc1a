// Paths longer than PATH_MAX, named whole to the file-system layer: each is reached as
// the kernel would walk it, links on the way and ".." after them included.

#include "e2e/raw_tree.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>

namespace {

using platform::EntryKind;

// Names n0 to n27 of 150 bytes below root/deep: 28 levels, past PATH_MAX.
raw_tree::Names levels(int from, int to) {
  raw_tree::Names names;
  // The range stops before to, so levels(0, 14) is n0 to n13; joined, each name takes 151 bytes
  // and all 28 take 4228, more than the 4096 of PATH_MAX on Linux.
  for (int i = from; i < to; ++i) names << ("n" + QByteArray::number(i)).leftJustified(150, 'x');
  return names;
}

// A slash goes before each name, so the result is appended to a path with no trailing slash; an
// empty list gives an empty string.
QByteArray joined(const raw_tree::Names& names) {
  QByteArray out;
  for (const QByteArray& name : names) out += '/' + name;
  return out;
}

class LongPaths : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary tree with bottom.txt under all 28 levels; bottom_ is its full
  // path, too long to hand to the system whole.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = QFile::encodeName(dir_.path());
    deep_ = root_ + "/deep";
    ASSERT_TRUE(raw_tree::writeBelow(deep_, levels(0, 28), "bottom.txt", "at the bottom"));
    bottom_ = deep_ + joined(levels(0, 28)) + "/bottom.txt";
  }
  void TearDown() override { raw_tree::removeAll(dir_.path()); }

  // A link of that text in the directory below deep_.
  bool link(const raw_tree::Names& in, const QByteArray& name, const QByteArray& text) {
    // The directory is opened by its names, not by its path, and the link is made against that
    // descriptor, so no long path reaches the system; a failed open or link gives false, and the
    // descriptor is closed either way.
    const int fd = raw_tree::openBelow(deep_, in, false);
    const bool made = fd >= 0 && ::symlinkat(text.constData(), fd, name.constData()) == 0;
    if (fd >= 0) ::close(fd);
    return made;
  }

  QTemporaryDir dir_;
  QByteArray root_;
  QByteArray deep_;
  QByteArray bottom_;
};

TEST_F(LongPaths, AreLookedUpAsTheKernelWalksThem) {
  const raw_tree::Names to13 = levels(0, 14);
  // The relative text is resolved from root_, where hop sits, so hop stands for deep/n0.
  ASSERT_TRUE(::symlink("deep/" + levels(0, 1)[0], root_ + "/hop") == 0);
  // jump lies in n13 and names n13 itself by an absolute path, so n13/jump/n14 reaches n14 below
  // n13.
  ASSERT_TRUE(link(to13, "jump", deep_ + joined(to13)));
  // up lies in n20 and leads to n5; its ".." is n4, so that case goes on with n5 to n27 from
  // there.
  ASSERT_TRUE(link(levels(0, 21), "up", deep_ + joined(levels(0, 6))));
  // link.txt lies beside bottom.txt and names it; nowhere, beside it too, names an entry that does
  // not exist.
  ASSERT_TRUE(link(levels(0, 28), "link.txt", "bottom.txt"));
  ASSERT_TRUE(link(levels(0, 28), "nowhere", "missing"));
  const QByteArray bottomDir = deep_ + joined(levels(0, 28));
  const platform::FileId bottom = platform::fileId(QFile::decodeName(bottom_), false);
  ASSERT_TRUE(bottom.valid);

  const struct {
    const char* name;
    QByteArray path;
    EntryKind kind;         // of the entry itself
    EntryKind throughLinks;
  } cases[] = {
      {"plain", bottom_, EntryKind::File, EntryKind::File},
      {"a relative link near the root", root_ + "/hop" + joined(levels(1, 28)) + "/bottom.txt", EntryKind::File,
       EntryKind::File},
      {"an absolute link in the middle", deep_ + joined(to13) + "/jump" + joined(levels(14, 28)) + "/bottom.txt",
       EntryKind::File, EntryKind::File},
      // Folding "up/.." by the text would name n20/n5, which is not there.
      {"'..' after a link is the parent of its target",
       deep_ + joined(levels(0, 21)) + "/up/.." + joined(levels(5, 28)) + "/bottom.txt", EntryKind::File,
       EntryKind::File},
      {"'.' and '..' between directories",
       deep_ + joined(levels(0, 2)) + "/../." + joined(levels(1, 28)) + "//bottom.txt", EntryKind::File,
       EntryKind::File},
      {"a link at the end", bottomDir + "/link.txt", EntryKind::Link, EntryKind::File},
      {"a link at the end that leads nowhere", bottomDir + "/nowhere", EntryKind::Link, EntryKind::None},
      {"a directory missing on the way", deep_ + joined(levels(0, 27)) + "/gone" + joined(levels(0, 3)),
       EntryKind::None, EntryKind::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is at least PATH_MAX long, so none could be taken whole by the system.
    ASSERT_GE(c.path.size(), PATH_MAX);
    const QString path = QFile::decodeName(c.path);
    // It starts at -1, so 0 afterwards shows that the call set it, even where the answer is None.
    int error = -1;
    EXPECT_EQ(c.kind, platform::entryKind(path, &error));
    EXPECT_EQ(0, error);
    EXPECT_EQ(c.throughLinks, platform::entryKindThroughLinks(path, &error));
    EXPECT_EQ(0, error);
    // With true a final link is followed, so the link.txt case must give bottom.txt's id.
    if (c.throughLinks == EntryKind::File) {
      EXPECT_EQ(bottom, platform::fileId(path, true));
    }
  }

  // Against the current directory, as the kernel takes a relative path.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  // "deep" (4 bytes), the 28 levels (4228) and "/bottom.txt" (11) make 4243 bytes, past PATH_MAX
  // even without the root; fromLatin1 serves because every name here is ASCII.
  EXPECT_EQ(bottom, platform::fileId(QString::fromLatin1("deep" + joined(levels(0, 28)) + "/bottom.txt"), false));
  ASSERT_TRUE(QDir::setCurrent(before));
}

TEST_F(LongPaths, ANameLongerThanTheFileSystemTakesIsNoAnswer) {
  int error = 0;
  const QString path = QFile::decodeName(deep_ + joined(levels(0, 28)) + '/' + QByteArray(300, 'n') + "/f.txt");
  EXPECT_EQ(EntryKind::None, platform::entryKindThroughLinks(path, &error));
  // error starts at 0, so ENAMETOOLONG comes from the call; makeDirectoryPath returns the same
  // code.
  EXPECT_EQ(ENAMETOOLONG, error);
  EXPECT_EQ(ENAMETOOLONG, platform::makeDirectoryPath(path));
}

// The old directory is set aside beside the target and removed: nothing of it is left.
TEST_F(LongPaths, ADirectoryRenamedOverAnotherLeavesNothingAside) {
  const raw_tree::Names here = levels(0, 28);
  // from holds new.txt and to holds old.txt, both in the bottom directory beside bottom.txt.
  ASSERT_TRUE(raw_tree::writeBelow(deep_, here + raw_tree::Names{"from"}, "new.txt", "new"));
  ASSERT_TRUE(raw_tree::writeBelow(deep_, here + raw_tree::Names{"to"}, "old.txt", "old"));
  const QByteArray dir = deep_ + joined(here);

  ASSERT_EQ(0, platform::renameDirectoryReplacing(QFile::decodeName(dir + "/from"), QFile::decodeName(dir + "/to")));
  // A trailing slash marks a directory: from is gone and only to stands beside bottom.txt.
  EXPECT_EQ((raw_tree::Names{"bottom.txt", "to/"}), raw_tree::entriesBelow(deep_, here));
  EXPECT_EQ(raw_tree::Names{"new.txt"}, raw_tree::entriesBelow(deep_, here + raw_tree::Names{"to"}));
}

// The system would take such a name only up to its NUL: another file.
TEST_F(LongPaths, APathHoldingANulNamesNothing) {
  // keep is the file that the part of each name before its NUL would reach.
  ASSERT_TRUE(raw_tree::writeBelow(root_, {}, "keep", "kept"));
  const QString keep = QFile::decodeName(root_ + "/keep");
  const QString withNul = keep + QChar(0) + "gone";
  EXPECT_EQ(EntryKind::None, platform::entryKind(withNul));
  // Removing under such a name returns 0 though nothing is removed; creating under one fails.
  EXPECT_EQ(0, platform::removeFileEntry(withNul));
  EXPECT_EQ(0, platform::removeTree(withNul));
  EXPECT_NE(0, platform::makeDirectoryPath(QFile::decodeName(root_ + "/made") + QChar(0) + "x"));
  EXPECT_EQ("kept", raw_tree::readBelow(root_, {}, "keep"));
  // No "made" directory appeared, and keep still holds what was written.
  EXPECT_EQ((raw_tree::Names{"deep/", "keep"}), raw_tree::entriesBelow(root_));
}

}  // namespace
