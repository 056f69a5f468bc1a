/*
 * Tests the path helpers of core/file_utils against a real temporary directory: existence checks,
 * path creation, removal of files and trees, reading with a size limit, copies and moves that
 * either finish or change nothing, and the sameness, ancestry and listing of paths. Every test
 * starts from the fixture's fresh tree, which holds an empty directory "dir" and a file "file.txt"
 * whose content is "x". Most tests are tables of cases run in a loop, with each case's name
 * streamed into its failure messages. The copy tests run twice through a parameterised fixture,
 * once with unnamed copy files allowed and once without, and the flag is set back to true after
 * each of them.
 */
#include "core/file_utils.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

namespace {

// Each test gets its own QTemporaryDir, which is removed with the fixture, so no test sees what
// another one left behind.
class FileUtilsTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends the test before its body runs, so the body may rely on "dir" and
  // "file.txt" existing.
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path();
    ASSERT_TRUE(QDir(root_).mkdir("dir"));
    writeFile("file.txt");
  }
  // Joins with a forward slash whatever the platform; an empty rel gives the root followed by "/",
  // which is how allEntries("") lists the root itself.
  QString at(const QString& rel) const { return root_ + "/" + rel; }
  // The default content "x" is the byte that later reads and copies are compared against.
  void writeFile(const QString& rel, const QByteArray& content = "x") { testing_support::writeFile(at(rel), content); }
  QByteArray read(const QString& rel) const { return testing_support::readFile(at(rel)); }
  // Every entry of a directory, dot-files included: what a copy may have left behind.
  QStringList allEntries(const QString& rel) const {
    return QDir(at(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
  }
  // Keeps the order of the entries, so that a listing's sort order can be compared as a plain
  // list.
  QStringList names(const std::vector<platform::DirEntry>& entries) const {
    QStringList out;
    for (const auto& e : entries) out << e.name;
    return out;
  }

  QTemporaryDir tmp_;
  QString root_;
};

// dirExists holds only for directories, while fileExists holds for anything that exists.
// Backslashes are taken as separators, and a name in the wrong case counts as missing on this
// case-sensitive file system.
TEST_F(FileUtilsTest, ExistenceTests) {
  const struct {
    const char* name;
    QString path;
    bool dir;
    bool any;
  } cases[] = {
      {"empty path", "", false, false},
      {"directory", at("dir"), true, true},
      {"directory with backslashes", QString(at("dir")).replace('/', '\\'), true, true},
      {"file", at("file.txt"), false, true},
      {"missing", at("missing"), false, false},
      {"case differs", at("DIR"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.dir, dirExists(c.path)) << c.name;
    EXPECT_EQ(c.any, fileExists(c.path)) << c.name;
  }
}

TEST_F(FileUtilsTest, MakePathAndMakeParentPath) {
  // An empty path is refused rather than taken as the current directory.
  EXPECT_FALSE(makePath(""));
  // A directory that already exists counts as success.
  EXPECT_TRUE(makePath(at("dir")));
  // Mixed separators are accepted, and all three missing levels are created in one call.
  EXPECT_TRUE(makePath(at("new\\deep/er")));
  EXPECT_TRUE(QFileInfo(at("new/deep/er")).isDir());
  EXPECT_FALSE(makePath(at("file.txt")));  // a file is in the way

  // The current directory is process-wide, so it is saved and set back; a relative path is created
  // under it, here under "dir".
  const QString savedCwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(at("dir")));
  EXPECT_TRUE(makePath("rel/sub"));
  QDir::setCurrent(savedCwd);
  EXPECT_TRUE(QFileInfo(at("dir/rel/sub")).isDir());

  // makeParentPath creates only the directory part of a file path, so the file itself must still
  // be absent afterwards.
  EXPECT_FALSE(makeParentPath(""));
  // The parent of file.txt is the root, which already exists, so this succeeds without creating
  // anything.
  EXPECT_TRUE(makeParentPath(at("file.txt")));
  EXPECT_TRUE(makeParentPath(at("p/q/out.log")));
  EXPECT_TRUE(QFileInfo(at("p/q")).isDir());
  EXPECT_FALSE(QFileInfo::exists(at("p/q/out.log")));
}

TEST_F(FileUtilsTest, RemoveFile) {
  writeFile("readonly.txt");
  // With only the owner's read bit set, the file shows that removal does not need write permission
  // on the file itself.
  ASSERT_TRUE(QFile::setPermissions(at("readonly.txt"), QFile::ReadOwner));
  writeFile("target.txt");
  ASSERT_TRUE(QFile::setPermissions(at("target.txt"), QFile::ReadOwner));
  // QFile::link makes a symbolic link, so the link below is removed on its own and its target's
  // bits can then be checked.
  ASSERT_TRUE(QFile::link(at("target.txt"), at("link")));
  // A link whose target does not exist must still be removable as an entry.
  ASSERT_TRUE(QFile::link(at("gone"), at("dangling")));

  // Removing something that is not there counts as success.
  EXPECT_TRUE(removeFile(at("missing")));
  EXPECT_TRUE(removeFile(at("file.txt")));
  EXPECT_FALSE(QFileInfo::exists(at("file.txt")));
  EXPECT_TRUE(removeFile(at("readonly.txt")));
  EXPECT_FALSE(QFileInfo::exists(at("readonly.txt")));

  // A directory is refused and left as it was.
  EXPECT_FALSE(removeFile(at("dir")));
  EXPECT_TRUE(QFileInfo(at("dir")).isDir());

  // A link goes; its target keeps its content and its permissions.
  EXPECT_TRUE(removeFile(at("link")));
  EXPECT_FALSE(QFileInfo(at("link")).isSymLink());
  // Only the owner's read and write bits are compared: the target must still be read-only, so
  // removing the link did not change its target's permissions.
  EXPECT_EQ(QFile::ReadOwner, QFile::permissions(at("target.txt")) & (QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_TRUE(removeFile(at("dangling")));
  EXPECT_FALSE(QFileInfo(at("dangling")).isSymLink());
}

// What a job names for reading must be a regular file; anything else is refused at
// once, without waiting on a FIFO that nobody writes.
TEST_F(FileUtilsTest, OnlyRegularFilesOpenForReading) {
  ASSERT_TRUE(testing_support::makeFifo(at("fifo")));
  ASSERT_TRUE(QFile::link(at("file.txt"), at("link-to-file")));
  ASSERT_TRUE(QFile::link(at("fifo"), at("link-to-fifo")));
  const struct {
    const char* name;
    QString path;
    ReadOpenResult result;
  } cases[] = {
      {"regular file", at("file.txt"), ReadOpenResult::Opened},
      {"link to a regular file", at("link-to-file"), ReadOpenResult::Opened},
      {"with backslashes", QString(at("file.txt")).replace('/', '\\'), ReadOpenResult::Opened},
      {"FIFO", at("fifo"), ReadOpenResult::NotRegularFile},
      {"link to a FIFO", at("link-to-fifo"), ReadOpenResult::NotRegularFile},
      {"directory", at("dir"), ReadOpenResult::NotRegularFile},
      {"device", "/dev/null", ReadOpenResult::NotRegularFile},
      {"missing", at("absent"), ReadOpenResult::CannotOpen},
      {"empty path", "", ReadOpenResult::CannotOpen},
  };
  // openRegularFile, isRegularFile and readRegularFile are checked against the same expected
  // result, so the three agree on what counts as a regular file.
  for (const auto& c : cases) {
    // A fresh QFile for each case, so that a file opened by an earlier case cannot carry over.
    QFile file;
    EXPECT_EQ(c.result, openRegularFile(file, c.path, QIODevice::ReadOnly)) << c.name;
    EXPECT_EQ(c.result == ReadOpenResult::Opened, isRegularFile(c.path)) << c.name;
    if (c.result == ReadOpenResult::Opened) {
      EXPECT_EQ(QByteArray("x"), file.readAll()) << c.name;
    }
    // Read whole the same way.
    QByteArray content = "untouched";
    // A limit of 1 equals the size of "x", so a file exactly at the limit is read; on any failure
    // the buffer must keep its "untouched" text.
    EXPECT_EQ(c.result, readRegularFile(c.path, 1, content)) << c.name;
    EXPECT_EQ(c.result == ReadOpenResult::Opened ? QByteArray("x") : QByteArray("untouched"), content) << c.name;
  }
  QByteArray content;
  // With a limit of 0 the one-byte file is refused as TooLarge and the buffer, empty before, stays
  // empty.
  EXPECT_EQ(ReadOpenResult::TooLarge, readRegularFile(at("file.txt"), 0, content));
  EXPECT_TRUE(content.isEmpty());
  const QByteArray longer(100000, 'y');
  testing_support::writeFile(at("longer.txt"), longer);
  // The limit is inclusive: 100000 bytes are read under a limit of 100000 and refused under 99999,
  // and the refused read leaves the earlier content in place.
  EXPECT_EQ(ReadOpenResult::Opened, readRegularFile(at("longer.txt"), longer.size(), content));
  EXPECT_EQ(longer, content);
  EXPECT_EQ(ReadOpenResult::TooLarge, readRegularFile(at("longer.txt"), longer.size() - 1, content));
  // Only TooLarge and NotRegularFile add a sentence to the message; CannotOpen gives the bare
  // "Failed to open file: 'f'".
  EXPECT_EQ("Failed to open file: 'f'. It is too large to be read.", openFailureText("f", ReadOpenResult::TooLarge));
  EXPECT_EQ("Failed to open file: 'f'. It is not a regular file.",
            openFailureText("f", ReadOpenResult::NotRegularFile));
  EXPECT_EQ("Failed to open file: 'f'", openFailureText("f", ReadOpenResult::CannotOpen));
}

// The command line's files are read whatever they are: a pipe to its writer's end, in
// more than one read takes; a directory is no file, and a limit still holds.
TEST_F(FileUtilsTest, AnyFileIsReadWholeToItsEnd) {
  ASSERT_TRUE(testing_support::makeFifo(at("fifo")));
  const QByteArray piped(100000, 'p');  // more than one read takes, within what one argument may hold
  const struct {
    const char* name;
    QString path;
    qint64 limit;
    const char* writes;  // a writer of the FIFO first
    ReadOpenResult result;
    QByteArray content;
  } cases[] = {
      {"regular file", at("file.txt"), 1, nullptr, ReadOpenResult::Opened, "x"},
      {"regular file beyond the limit", at("file.txt"), 0, nullptr, ReadOpenResult::TooLarge, "untouched"},
      {"pipe", at("fifo"), piped.size(), "p", ReadOpenResult::Opened, piped},
      {"pipe beyond the limit", at("fifo"), piped.size() - 1, "p", ReadOpenResult::TooLarge, "untouched"},
      {"device", "/dev/null", 1, nullptr, ReadOpenResult::Opened, ""},
      {"directory", at("dir"), 1, nullptr, ReadOpenResult::CannotOpen, "untouched"},
      {"missing", at("absent"), 1, nullptr, ReadOpenResult::CannotOpen, "untouched"},
  };
  // Unlike openRegularFile, readAnyFile reads a FIFO and /dev/null, which gives empty content; a
  // directory is CannotOpen here, not NotRegularFile, and a failed read leaves the buffer as it
  // was.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared for every case, so that the kill and wait at the end of the loop need no branch.
    QProcess writer;
    // The writer starts before the read, so that opening the FIFO finds a writer and the read
    // reaches end-of-file when the writer closes. Whatever text the case names, the writer always
    // sends piped, since writes only marks that a writer is needed.
    if (c.writes) testing_support::startFifoWriter(writer, c.path, piped);
    QByteArray content = "untouched";
    EXPECT_EQ(c.result, readAnyFile(c.path, c.limit, content));
    EXPECT_EQ(c.content, content);
    // Ends the writer also when the read stopped at the limit and left it blocked, before the next
    // case uses the same FIFO.
    writer.kill();
    writer.waitForFinished();
  }
}

// Copies go through a file without a name where the system allows it, else through a
// named temporary file: every copy test runs both ways.
class FileCopyTest : public FileUtilsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The base SetUp runs first so the tree exists; then the test parameter sets whether unnamed
  // copy files may be used.
  void SetUp() override {
    FileUtilsTest::SetUp();
    platform::allowUnnamedCopyFiles(GetParam());
  }
  // Sets the flag back to true, so tests that run later in this process do not inherit false from
  // the Named suite.
  void TearDown() override { platform::allowUnnamedCopyFiles(true); }
};

// Two instantiations with one value each give the suites distinct names, Unnamed for true and
// Named for false.
INSTANTIATE_TEST_SUITE_P(Unnamed, FileCopyTest, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(Named, FileCopyTest, ::testing::Values(false));

TEST_P(FileCopyTest, CopyReplacesTheTargetWholeAndKeepsThePermissionBits) {
  writeFile("tool.sh", "#!/bin/sh\n");
  // Owner rwx and group r-x, so the copy must carry execute bits and not only read and write.
  ASSERT_TRUE(QFile::setPermissions(at("tool.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup));
  // The third argument false takes the source's content, and the fourth, null, gives no stop flag;
  // 0 means success, while failures return a nonzero value such as ECANCELED.
  EXPECT_EQ(0, copyFileSafely(at("tool.sh"), at("dir/tool.sh"), false, nullptr));
  EXPECT_EQ("#!/bin/sh\n", read("dir/tool.sh"));
  EXPECT_EQ(QFile::permissions(at("tool.sh")), QFile::permissions(at("dir/tool.sh")));
  // Bits that the process's umask would take stay too.
  writeFile("shared.txt", "s");
  const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
  ASSERT_TRUE(QFile::setPermissions(at("shared.txt"), everyone));
  EXPECT_EQ(0, copyFileSafely(at("shared.txt"), at("dir/shared.txt"), false, nullptr));
  // ReadUser and WriteUser are masked out because QFile::permissions also reports the current
  // user's own access in those bits, which the owner bits already cover here.
  EXPECT_EQ(everyone, QFile::permissions(at("dir/shared.txt")) & ~(QFile::ReadUser | QFile::WriteUser));

  // A read-only target is replaced; a link at the target is replaced, not written through.
  writeFile("dir/old.txt", "old");
  ASSERT_TRUE(QFile::setPermissions(at("dir/old.txt"), QFile::ReadOwner));
  EXPECT_EQ(0, copyFileSafely(at("file.txt"), at("dir/old.txt"), false, nullptr));
  EXPECT_EQ("x", read("dir/old.txt"));
  writeFile("outside.txt", "outside");
  ASSERT_TRUE(QFile::link(at("outside.txt"), at("dir/link.txt")));
  EXPECT_EQ(0, copyFileSafely(at("file.txt"), at("dir/link.txt"), false, nullptr));
  EXPECT_FALSE(QFileInfo(at("dir/link.txt")).isSymLink());
  EXPECT_EQ("x", read("dir/link.txt"));
  EXPECT_EQ("outside", read("outside.txt"));

  // A link copied as the link keeps its text, even when it leads nowhere.
  ASSERT_TRUE(QFile::link("../nowhere", at("dangling")));
  EXPECT_EQ(0, copyFileSafely(at("dangling"), at("dir/dangling"), true, nullptr));
  EXPECT_EQ(root_ + "/nowhere", QFile::symLinkTarget(at("dir/dangling")));
  // The listing of every entry, dot-files included, shows that no temporary file was left in the
  // target directory.
  EXPECT_EQ((QStringList{"dangling", "link.txt", "old.txt", "shared.txt", "tool.sh"}), allEntries("dir"));
}

TEST_P(FileCopyTest, AFailedCopyLeavesTheTargetAsItWasAndNoTemporaryFile) {
  writeFile("dir/target.txt", "keep");
  // A file whose reading fails halfway: the process's own memory at address 0.
  EXPECT_NE(0, copyFileSafely("/proc/self/mem", at("dir/target.txt"), false, nullptr));
  EXPECT_EQ("keep", read("dir/target.txt"));
  // The rename over a directory fails after the data was written.
  ASSERT_TRUE(QDir(at("dir")).mkpath("sub/inner"));
  // dir/sub holds inner, so the rename of the written data over it must fail and leave inner in
  // place.
  EXPECT_NE(0, copyFileSafely(at("file.txt"), at("dir/sub"), false, nullptr));
  EXPECT_TRUE(QFileInfo(at("dir/sub/inner")).isDir());
  // A missing source and a directory as the source both fail without touching the old target.
  EXPECT_NE(0, copyFileSafely(at("missing"), at("dir/target.txt"), false, nullptr));
  EXPECT_NE(0, copyFileSafely(at("dir"), at("dir/target.txt"), false, nullptr));
  EXPECT_EQ("keep", read("dir/target.txt"));
  // Neither the failed copies nor their temporary files left any new entry in dir.
  EXPECT_EQ((QStringList{"sub", "target.txt"}), allEntries("dir"));
}

TEST_P(FileCopyTest, AStoppedCopyLeavesTheTargetAsItWas) {
  // The flag is already set when each call begins, so both copies are cancelled before anything is
  // made.
  const std::atomic<bool> stop{true};
  writeFile("dir/old.txt", "old");
  // An existing target keeps its content and a new target is never created; either way the call
  // returns ECANCELED.
  EXPECT_EQ(ECANCELED, copyFileSafely(at("file.txt"), at("dir/old.txt"), false, &stop));
  EXPECT_EQ(ECANCELED, copyFileSafely(at("file.txt"), at("dir/new.txt"), false, &stop));
  EXPECT_EQ("old", read("dir/old.txt"));
  EXPECT_EQ(QStringList{"old.txt"}, allEntries("dir"));
}

// A file or a link moved to another file system (/dev/shm, a tmpfs, where it is one) is
// copied and its source removed; what fails or is stopped changes neither name.
TEST_P(FileCopyTest, AMoveToAnotherFileSystemEndsWholeOrNotAtAll) {
  // If no temporary directory can be made under /dev/shm, or it lies on the same device as the
  // root, no cross-device move can be tried and the test is skipped.
  QTemporaryDir other(QStringLiteral("/dev/shm/varkel-move-XXXXXX"));
  if (!other.isValid() || platform::fileId(other.path(), true).device == platform::fileId(root_, true).device)
    GTEST_SKIP() << "no other file system at /dev/shm here";
  const auto there = [&other](const QString& name) { return other.path() + "/" + name; };
  // Set before any call, so the cases that use it are stopped from the start.
  const std::atomic<bool> stopped{true};
  const struct {
    const char* name;
    const char* target;         // in the other file system
    const char* oldTarget;      // its text before, or none
    bool link;                  // the source is a link to file.txt
    const std::atomic<bool>* stop;
    int result;
  } cases[] = {
      {"a new name", "new.txt", nullptr, false, nullptr, 0},
      {"over an old file", "old.txt", "old", false, nullptr, 0},
      {"a link as the link", "link", nullptr, true, nullptr, 0},
      {"stopped, new name", "new.txt", nullptr, false, &stopped, ECANCELED},
      {"stopped, over an old file", "old.txt", "old", false, &stopped, ECANCELED},
      {"onto a directory", "sub", nullptr, false, nullptr, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // removeRecursively removes the directory itself, and mkpath recreates it with sub/inner, so
    // every case starts with a non-empty sub that a move cannot replace.
    QDir(other.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(there("sub/inner")));
    if (c.oldTarget) testing_support::writeFile(there(c.target), c.oldTarget);
    // Clears the src left by the previous case, whether a file or a link, before the case makes
    // its own.
    QFile::remove(at("src"));
    if (c.link)
      ASSERT_TRUE(QFile::link(at("file.txt"), at("src")));
    else
      writeFile("src", "moved");
    EXPECT_EQ(c.result, renameEntry(at("src"), there(c.target), c.stop));
    QStringList expected{"sub"};
    // The target name exists after a success, or on failure when it existed before; sub is always
    // there. For example, "stopped, new name" expects only {"sub"}.
    if (c.result == 0 || c.oldTarget) expected << c.target;
    expected.sort();
    EXPECT_EQ(expected, QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot, QDir::Name));
    // isSymLink is checked as well as exists, so that src counts as present when it is a link; it
    // must remain exactly when the move failed.
    EXPECT_EQ(c.result != 0, QFileInfo::exists(at("src")) || QFileInfo(at("src")).isSymLink());
    // A link moved as the link keeps its target path, while a moved file keeps its content; a
    // failed move over an old file leaves that old content.
    if (c.result == 0 && c.link) {
      EXPECT_EQ(at("file.txt"), QFile::symLinkTarget(there(c.target)));
    } else if (c.result == 0) {
      EXPECT_EQ("moved", testing_support::readFile(there(c.target)));
    } else if (c.oldTarget) {
      EXPECT_EQ(c.oldTarget, testing_support::readFile(there(c.target)));
    }
  }
}

TEST_F(FileUtilsTest, SameFileByAnySpelling) {
  writeFile("other.txt");
  ASSERT_TRUE(QFile::link(at("file.txt"), at("link.txt")));
  ASSERT_TRUE(QDir(root_).mkpath("a/b"));
  // blink leads to a/b, so a ".." after it is taken from a/b and not from the root.
  ASSERT_TRUE(QFile::link(at("a/b"), at("blink")));
  const struct {
    const char* name;
    QString a;
    QString b;
    bool same;
  } cases[] = {
      {"equal", at("file.txt"), at("file.txt"), true},
      {"dot and double separators", at("file.txt"), root_ + "/dir/..//./file.txt", true},
      {"backslashes", at("file.txt"), QString(at("file.txt")).replace('/', '\\'), true},
      {"through a link", at("link.txt"), at("file.txt"), true},
      {"dot-dot after a link is taken where the link leads", at("blink/../file.txt"), at("file.txt"), false},
      {"dot-dot after a link, same place", at("blink/../b"), at("a/b"), true},
      {"other file", at("other.txt"), at("file.txt"), false},
      {"case differs", at("FILE.txt"), at("file.txt"), false},
      {"missing", at("missing"), at("missing2"), false},
      {"empty", "", at("file.txt"), false},
  };
  // blink/../file.txt names a/file.txt, which does not exist, so it is not the root's file.txt,
  // while blink/../b is a/b itself. Two missing paths are never the same file, even though neither
  // exists.
  for (const auto& c : cases) EXPECT_EQ(c.same, isSameFile(c.a, c.b)) << c.name;
}

TEST_F(FileUtilsTest, ListingIsSortedIgnoringCaseWithoutDotFilesAndNeverEntersALink) {
  // .hidden is written so that the listing can be shown to leave dot-files out.
  for (const char* name : {"b.txt", "A.txt", "c.TXT", ".hidden"}) writeFile(QString("dir/") + name);
  ASSERT_TRUE(QDir(at("dir")).mkdir("B"));
  // A link inside dir that leads back to dir, for checking that the listing does not follow it.
  ASSERT_TRUE(QFile::link(at("dir"), at("dir/zlink")));
  // The second argument marks the path as the root of a walk, which decides whether the path may
  // itself be a link.
  const auto list = [](const QString& path, bool isRoot, std::vector<platform::DirEntry>& entries) {
    WalkDirectory dir(path, isRoot);
    return listDirectorySorted(dir, entries);
  };
  std::vector<platform::DirEntry> entries;
  ASSERT_EQ(0, list(at("dir"), false, entries));
  // Sorting ignores case, so "B" and "b.txt" come between "A.txt" and "c.TXT"; of the two, "B"
  // comes first as the shorter name.
  EXPECT_EQ((QStringList{"A.txt", "B", "b.txt", "c.TXT", "zlink"}), names(entries));
  EXPECT_EQ(platform::EntryKind::Directory, entries[1].kind);
  EXPECT_EQ(platform::EntryKind::File, entries[2].kind);
  // zlink is reported as a link although it leads to a directory.
  EXPECT_EQ(platform::EntryKind::Link, entries[4].kind);

  // A walk's root may be reached through a link; a step down never is.
  EXPECT_EQ(0, list(at("dir/zlink"), true, entries));
  EXPECT_EQ(5u, entries.size());
  WalkDirectory walk(at("dir"), false);
  // Stepping down into a link, like listing a link that is not a root, a plain file or a missing
  // path, must fail.
  walk.enter("zlink");
  EXPECT_NE(0, listDirectorySorted(walk, entries));
  EXPECT_NE(0, list(at("dir/zlink"), false, entries));
  EXPECT_NE(0, list(at("file.txt"), true, entries));
  EXPECT_NE(0, list(at("missing"), true, entries));
  // The vector held five entries before the failing calls and is empty after them.
  EXPECT_TRUE(entries.empty());
}

TEST_F(FileUtilsTest, RemovingATreeRemovesLinksAsLinks) {
  ASSERT_TRUE(QDir(root_).mkpath("tree/a/b"));
  ASSERT_TRUE(QDir(root_).mkpath("outside/keep"));
  writeFile("outside/keep/file.txt");
  writeFile("tree/a/b/.hidden");
  writeFile("tree/a/readonly.txt");
  // A read-only file inside the tree must not stop the removal.
  ASSERT_TRUE(QFile::setPermissions(at("tree/a/readonly.txt"), QFile::ReadOwner));
  ASSERT_TRUE(QFile::link(at("outside"), at("tree/a/dirlink")));
  ASSERT_TRUE(QFile::link(at("outside/keep/file.txt"), at("tree/filelink")));
  // Following this link would lead back into the root and remove the whole test tree, file.txt
  // included.
  ASSERT_TRUE(QFile::link(root_, at("tree/a/b/up")));  // a link to an ancestor

  EXPECT_TRUE(removeDirectoryTree(at("tree")));
  EXPECT_FALSE(QFileInfo::exists(at("tree")));
  // The file that dirlink and filelink led to is untouched, so both links were removed as links.
  EXPECT_EQ("x", read("outside/keep/file.txt"));
  // A tree that is already gone counts as success.
  EXPECT_TRUE(removeDirectoryTree(at("tree")));  // nothing there

  // A link to a directory given as the tree goes alone.
  ASSERT_TRUE(QFile::link(at("outside"), at("toplink")));
  EXPECT_TRUE(removeDirectoryTree(at("toplink")));
  EXPECT_FALSE(QFileInfo(at("toplink")).isSymLink());
  EXPECT_EQ("x", read("outside/keep/file.txt"));
}

TEST_F(FileUtilsTest, ARenameOverADirectoryPutsItBackWhenItFails) {
  ASSERT_TRUE(QDir(root_).mkpath("from/sub"));
  ASSERT_TRUE(QDir(root_).mkpath("to/old"));
  // A missing source fails before anything is moved: to keeps its old content and no other name is
  // left in the root.
  EXPECT_NE(0, renameDirectoryReplacing(at("missing"), at("to")));
  EXPECT_TRUE(QFileInfo(at("to/old")).isDir());
  EXPECT_EQ((QStringList{"dir", "file.txt", "from", "to"}), allEntries(""));

  // On success, to holds from's content only, its old content is gone, and from no longer exists
  // under its own name.
  EXPECT_EQ(0, renameDirectoryReplacing(at("from"), at("to")));
  EXPECT_TRUE(QFileInfo(at("to/sub")).isDir());
  EXPECT_FALSE(QFileInfo::exists(at("to/old")));
  EXPECT_EQ((QStringList{"dir", "file.txt", "to"}), allEntries(""));
}

TEST_F(FileUtilsTest, AncestorsAndProtectedPlaces) {
  ASSERT_TRUE(QDir(root_).mkpath("a/b"));
  ASSERT_TRUE(QFile::link(at("a/b"), at("blink")));
  const struct {
    const char* name;
    QString dir;
    QString path;
    bool result;
  } cases[] = {
      {"same", at("a"), at("a"), true},
      {"parent", at("a"), at("a/b/c"), true},
      {"prefix only", at("a"), root_ + "/ab", false},
      {"child", at("a/b"), at("a"), false},
      {"root", "/", at("a"), true},
      {"through a link", at("a"), at("blink"), true},
      {"dot-dot", at("a/b/.."), at("a/x"), true},
      {"empty", "", at("a"), false},
  };
  // Paths are compared by whole components, so a is not an ancestor of ab. Links and ".." are
  // resolved first, so a is the ancestor of blink, which leads to a/b; an empty directory is an
  // ancestor of nothing.
  for (const auto& c : cases) EXPECT_EQ(c.result, isSameOrAncestorDir(c.dir, c.path)) << c.name;

  // The second argument is the job file's path; an empty QString gives the checks that do not
  // depend on a job file.
  EXPECT_EQ("the file-system root", protectedPlaceIn("/", QString()));
  EXPECT_EQ("the home directory", protectedPlaceIn(QDir::homePath(), QString()));
  // A name directly under the root counts as a top-level system directory even when it does not
  // exist, and "//opt/x/.." is taken as /opt.
  EXPECT_EQ("a top-level directory of the system", protectedPlaceIn("/no-such-top-level-dir", QString()));
  EXPECT_EQ("a top-level directory of the system", protectedPlaceIn("//opt/x/..", QString()));
  // at("a") is named as the job file's directory for a job path inside it, and nothing is reported
  // for one outside it, such as dir.
  EXPECT_EQ("the job file's directory", protectedPlaceIn(at("a"), at("a/b/")));
  EXPECT_EQ("", protectedPlaceIn(at("a"), at("dir")));
  // With the current directory at a/b, inside a, a is named as the current directory; the previous
  // current directory is set back afterwards because it is process-wide.
  const QString savedCwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(at("a/b")));
  EXPECT_EQ("the current directory", protectedPlaceIn(at("a"), QString()));
  QDir::setCurrent(savedCwd);
}

}  // namespace
