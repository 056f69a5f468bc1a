/*
 * Tests how registry-style paths map onto one system environment file: exact root names, splitting
 * a path at its first backslash, which keys reach the file, and how reads and writes share the
 * file under locks. Every test points the layer at a temporary file through
 * VARKEL_SYSTEM_ENVIRONMENT_FILE, so the real default is only ever named, never touched. The
 * fixture shortens the lock wait for each test and puts the default back afterwards.
 */
#include "fake_disk.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/system_environment.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <unistd.h>

namespace {

using platform::FileLock;
using platform::RegistryRootKey;
using testing_support::readFile;
using testing_support::ScopedEnv;
using testing_support::writeFile;

// Matching is case-sensitive and does not trim, so "hklm" and "HKLM " give None; of the short
// forms, only "HKCR" is expected to give None.
TEST(RegistryPathTest, RootNamesAreExact) {
  struct Case {
    const char* name;
    RegistryRootKey key;
  };
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT", RegistryRootKey::ClassesRoot}, {"HKCR", RegistryRootKey::None},
      {"HKEY_CURRENT_USER", RegistryRootKey::CurrentUser}, {"HKCU", RegistryRootKey::CurrentUser},
      {"HKEY_LOCAL_MACHINE", RegistryRootKey::LocalMachine}, {"HKLM", RegistryRootKey::LocalMachine},
      {"HKEY_USERS", RegistryRootKey::Users},              {"HKU", RegistryRootKey::Users},
      {"HKEY_CURRENT_CONFIG", RegistryRootKey::CurrentConfig}, {"HKCC", RegistryRootKey::CurrentConfig},
      {"hklm", RegistryRootKey::None},                     {"", RegistryRootKey::None},
      {"HKLM ", RegistryRootKey::None},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key, platform::parseRegistryRootKey(c.name)) << c.name;
}

TEST(RegistryPathTest, SplitAtTheFirstBackslash) {
  struct Case {
    const char* path;
    bool ok;
    RegistryRootKey root;
    const char* subkey;
  };
  // A non-empty subkey is expected back with a trailing backslash ("SYSTEM\\Env" becomes
  // "SYSTEM\\Env\\"), and "HKU\\" gives an empty one; a forward slash is no separator.
  const Case cases[] = {
      {"HKLM\\SYSTEM\\Env", true, RegistryRootKey::LocalMachine, "SYSTEM\\Env\\"},
      {"HKCU\\Software\\", true, RegistryRootKey::CurrentUser, "Software\\"},
      {"HKU\\", true, RegistryRootKey::Users, ""},
      {"HKLM", false, RegistryRootKey::None, ""},
      {"hklm\\SYSTEM", false, RegistryRootKey::None, ""},
      {"HKLM/SYSTEM", false, RegistryRootKey::None, ""},
      {"\\SYSTEM", false, RegistryRootKey::None, ""},
  };
  for (const Case& c : cases) {
    // Starting from None and an empty string shows that a failed split leaves both as they were.
    RegistryRootKey root = RegistryRootKey::None;
    QString subkey;
    EXPECT_EQ(c.ok, platform::splitRegistryPath(c.path, root, subkey)) << c.path;
    EXPECT_EQ(c.root, root) << c.path;
    EXPECT_EQ(QString(c.subkey), subkey) << c.path;
  }
}

TEST(RegistryPathTest, OnlyTheSystemEnvironmentKeyReachesTheFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath("environment");
  const ScopedEnv env("VARKEL_SYSTEM_ENVIRONMENT_FILE", file.toLocal8Bit().constData());
  struct Case {
    const char* path;
    unsigned rc;
  };
  // 87 is expected where the path has no subkey or its root is not an exact name, and 2 where the
  // root is known but the key is another.
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE", 87},
      {"hkey_local_machine\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", 87},
      {"HKCU\\Environment", 2},
      {"HKEY_USERS\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", 2},
      {"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager", 2},
      {"HKLM\\system\\currentcontrolset\\control\\session manager\\environment\\", 0},
  };
  // The cases run in order and only the last one succeeds, so the file must not exist until then;
  // the last one also shows the key matches without regard to case or a trailing backslash.
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, platform::writeRegistryString(c.path, "A", 0, "1")) << c.path;
    EXPECT_EQ(c.rc == 0, QFile::exists(file)) << c.path;
  }
  EXPECT_EQ(0u, platform::writeRegistryString(platform::kSystemEnvironmentKeyPath, "B", 2, "2"));
  QString value;
  // The read takes only the name, so it reads back from the file the write just made.
  EXPECT_EQ(0u, platform::readRegistryString("B", value));
  EXPECT_EQ("2", value);
}

TEST(RegistryPathTest, DefaultFileIsTheSystemOne) {
  // Unsetting the variable makes the layer fall back to the default path.
  const ScopedEnv env("VARKEL_SYSTEM_ENVIRONMENT_FILE", nullptr);
  EXPECT_EQ("/etc/environment", platform::systemEnvironmentFilePath());
}

// Every test here points the system environment at a file of its own, and waits for
// another holder of its lock only briefly.
class SystemEnvironmentFileTest : public ::testing::Test {
 protected:
  // path_ is built from dir_ and env_ from path_, which works only because members are initialised
  // in their declaration order.
  SystemEnvironmentFileTest()
      : path_(dir_.filePath("environment")), env_("VARKEL_SYSTEM_ENVIRONMENT_FILE", path_.toLocal8Bit().constData()) {
    platform::setSystemEnvironmentLockWaitForTesting(kWaitMs);
  }
  // The wait is set for the whole process, so leaving it short would leak into later tests.
  ~SystemEnvironmentFileTest() override {
    platform::setSystemEnvironmentLockWaitForTesting(platform::kSystemEnvironmentLockWaitMs);
  }

  static unsigned write(const char* name, const char* value) {
    return platform::writeRegistryString(platform::kSystemEnvironmentKeyPath, name, 0, value);
  }

  // Short, so that the cases expecting ETIMEDOUT fail quickly.
  static constexpr int kWaitMs = 100;
  QTemporaryDir dir_;
  QString path_;
  ScopedEnv env_;
};

// A writer waits for another writer's turn, and for readers while it writes the file
// itself; a reader waits only for a writer that writes the file itself, never for a turn.
TEST_F(SystemEnvironmentFileTest, AnotherHolderOfTheFileIsWaitedForOnlySoLong) {
  enum class Held { WriterTurn, ReadLock, WriteLock };
  const struct {
    const char* name;
    Held held;
    bool twoNames;  // the file is written itself
    unsigned write;
    unsigned read;
  } cases[] = {
      {"another writer's turn", Held::WriterTurn, false, ETIMEDOUT, 0},
      {"a reader of a file that is replaced", Held::ReadLock, false, 0, 0},
      {"a reader of a file written itself", Held::ReadLock, true, ETIMEDOUT, 0},
      {"a writer that writes the file itself", Held::WriteLock, false, 0, ETIMEDOUT},
  };
  // Each case uses its own directory and variable, which override the fixture's for that
  // iteration.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString file = dir.filePath("environment");
    const ScopedEnv env("VARKEL_SYSTEM_ENVIRONMENT_FILE", file.toLocal8Bit().constData());
    writeFile(file, "A=1\n");
    if (c.twoNames) {
      // A second hard link gives the file two names, so the writer cannot replace it and has to
      // write the file itself.
      ASSERT_EQ(0, ::link(file.toLocal8Bit().constData(), dir.filePath("again").toLocal8Bit().constData()));
    }
    QFile other(file);
    ASSERT_TRUE(other.open(c.held == Held::WriteLock ? QIODevice::ReadWrite : QIODevice::ReadOnly));
    if (c.held == Held::WriterTurn)
      ASSERT_EQ(0, platform::tryWriterTurn(other.handle()));
    else
      ASSERT_EQ(0, platform::tryFileLock(other.handle(),
                                         c.held == Held::ReadLock ? FileLock::Shared : FileLock::Exclusive));
    // The value starts as "old" to show that a failed read clears it.
    QString value = "old";
    EXPECT_EQ(c.read, platform::readRegistryString("A", value));
    EXPECT_EQ(c.read == 0 ? "1" : "", value);
    EXPECT_EQ(c.write, write("B", "2"));
    // A failed write leaves the text unchanged.
    EXPECT_EQ(QByteArray(c.write == 0 ? "A=1\nB=2\n" : "A=1\n"), readFile(file));
    const QStringList names = c.twoNames ? QStringList{"again", "environment"} : QStringList{"environment"};
    // No temporary file is left behind, whether the write succeeded or not.
    EXPECT_EQ(names, QDir(dir.path()).entryList(QDir::Files | QDir::Hidden));
  }
}

// The writer before renamed a new file over the one that this writer waited for.
TEST_F(SystemEnvironmentFileTest, AWriterThatWaitedChangesTheFileThatTheNameGivesNow) {
  // Long enough that the writer blocks until the test gives up its turn.
  platform::setSystemEnvironmentLockWaitForTesting(60000);
  writeFile(path_, "A=1\n");
  QFile held(path_);
  ASSERT_TRUE(held.open(QIODevice::ReadOnly));
  ASSERT_EQ(0, platform::tryWriterTurn(held.handle()));
  // ~0u marks that the writer thread has not returned yet.
  unsigned rc = ~0u;
  std::thread writer([&rc] { rc = write("B", "2"); });
  // The file is replaced only after the writer is seen blocking on the lock, so the swap happens
  // during its wait.
  EXPECT_TRUE(testing_support::someoneWaitsForLock(path_, 60000)) << "the writer never waited";
  writeFile(dir_.filePath("new"), "A=new\n");
  // If the writer used the file it first opened, "B=2" would go into the removed file and not into
  // "A=new".
  EXPECT_TRUE(QFile::remove(path_) && QFile::rename(dir_.filePath("new"), path_));
  // Closing the handle releases the writer turn and lets the waiting thread go on.
  held.close();
  writer.join();
  EXPECT_EQ(0u, rc);
  EXPECT_EQ(QByteArray("A=new\nB=2\n"), readFile(path_));
}

// A pipe in the file's place would block a read for ever.
TEST_F(SystemEnvironmentFileTest, APipeInTheFilesPlaceIsRefused) {
  ASSERT_TRUE(testing_support::makeFifo(path_));
  QString value = "old";
  // Both a read and a write fail with ESPIPE, and the value is still cleared.
  EXPECT_EQ(unsigned(ESPIPE), platform::readRegistryString("A", value));
  EXPECT_EQ(unsigned(ESPIPE), write("A", "1"));
  EXPECT_EQ("", value);
}

// The file made to be locked goes again when the write fails; a link stays a link.
TEST_F(SystemEnvironmentFileTest, AFailedWriteLeavesNoFileWhereThereWasNone) {
  const QString target = dir_.filePath("target");
  // The second pass makes path_ a symlink to a target that does not exist yet.
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "through a link" : "plain");
    if (link) {
      ASSERT_TRUE(QFile::link(target, path_));
    }
    {
      const auto space = testing_support::ScopedDiskSpace::failingAfter(0);
      EXPECT_EQ(unsigned(ENOSPC), write("A", "1"));
    }
    // The failed write removes what it created, so the target still does not exist.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(link, QFileInfo(path_).isSymLink());
    // The plain pass leaves the directory empty; the link pass leaves only the link.
    EXPECT_EQ(link ? QStringList{"environment"} : QStringList{},
              QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System));
  }
}

}  // namespace
