/*
 * Tests the logging core: the manager's level and category filter, how a statement gathers its
 * fields and reaches the manager, the appender list and its order, the text of a log line, the
 * clock that turns log time into local date and time, and the file and console appenders. Most
 * tests go through ScopedLogCapture, whose manager has a recording appender; the test then reads
 * its entries and raw texts. A statement is handed on when its client is flushed or destroyed. The
 * file appender tests use temporary directories and a size limit of one line to show when an
 * existing log is kept and when it is emptied.
 */
#include "core/log_appenders.h"
#include "core/logger.h"
#include "core/logger_clock.h"
#include "core/memory_reserve.h"
#include "platform/process_ids.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

using testing_support::ScopedLogCapture;

namespace {

// Levels run from 0, off, to 6, trace, as the names below show. A statement is written when its
// level is at most the manager's and the manager is not off. A categorised statement is written
// only when its bit is set in the mask, while uncategorised ones ignore the mask.
TEST(LogManagerTest, LevelAndCategoryDecideWhatIsWritten) {
  struct Case {
    const char* name;
    int managerLevel;
    int statementLevel;
    std::uint64_t mask;
    std::uint64_t category;  // 0: uncategorised
    bool written;
  };
  const Case cases[] = {
      {"warning at warning", 3, 3, 0, 0, true},
      {"info at warning", 3, 4, 0, 0, false},
      {"error at off", 0, 2, 0, 0, false},
      {"fatal at off", 0, 1, 0, 0, false},
      {"error at trace", 6, 2, 0, 0, true},
      {"category bit on", 6, 4, logger::FilterTaskDetails, logger::FilterTaskDetails, true},
      {"category bit off", 6, 4, logger::FilterTaskBuild, logger::FilterTaskDetails, false},
      {"empty mask", 6, 4, 0, logger::FilterCopyFiles, false},
  };
  for (const Case& c : cases) {
    ScopedLogCapture capture(c.managerLevel);
    // Clears all 64 filter bits first, so that only the case's mask is in force.
    capture.manager()->clearFilter(~std::uint64_t(0));
    capture.manager()->setFilter(c.mask);
    if (c.category) {
      VLOG_CAT(c.statementLevel, c.category, "T") << "x";
    } else {
      VLOG_AT(c.statementLevel, "T") << "x";
    }
    EXPECT_EQ(c.written, capture.log().entries.size() == 1) << c.name;
  }
}

TEST(LogManagerTest, EmptyTextAndNullManagerProduceNothing) {
  ScopedLogCapture capture;
  { logger::LogClient client(capture.manager(), logger::LogInfo, "T"); }
  // With no manager the client is invalid, and both its text and its flush are dropped without
  // error.
  logger::LogClient nullClient(nullptr, logger::LogInfo, "T");
  EXPECT_FALSE(nullClient.isValid());
  nullClient << "lost";
  nullClient.flush();
  EXPECT_TRUE(capture.log().entries.empty());
}

TEST(LogManagerTest, StatementCarriesFieldsAndFlushStartsASecondEntry) {
  ScopedLogCapture capture;
  {
    auto client = logger::logWarning(capture.manager(), "Tag");
    // Integers, a qint64 and a double are formatted into one text, here "a 42 -7 2.5".
    client << "a " << 42 << ' ' << qint64(-7) << ' ' << 2.5;
    // Flush ends the first entry, and the text streamed after it starts a second entry, which the
    // destructor writes.
    client.flush();
    client << "second";
  }
  const auto& entries = capture.log().entries;
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ("a 42 -7 2.5", entries[0].text);
  EXPECT_EQ("second", entries[1].text);
  EXPECT_EQ(logger::LogWarning, entries[0].level);
  EXPECT_EQ("Tag", entries[0].tag);
  EXPECT_NE(0u, entries[0].processId);
  EXPECT_NE(0u, entries[0].threadId);
  // The entry's time is in milliseconds since the epoch, and it must lie within five seconds of
  // now.
  EXPECT_LE(qAbs(QDateTime::currentMSecsSinceEpoch() - entries[0].time), 5000);
}

TEST(LogManagerTest, EachThreadsStatementsCarryItsOwnThreadId) {
  ScopedLogCapture capture;
  logger::logInfo(capture.manager(), "T") << "main";
  // Written inside the thread and read only after join, so the main thread sees the other thread's
  // value.
  std::uint64_t otherId = 0;
  std::thread other([&] {
    otherId = platform::currentThreadId();
    logger::logInfo(capture.manager(), "T") << "other";
  });
  other.join();
  logger::logInfo(capture.manager(), "T") << "main again";
  const auto& entries = capture.log().entries;
  ASSERT_EQ(3u, entries.size());
  // The thread id is taken from the thread that writes the statement, while both threads share one
  // process id.
  EXPECT_EQ(platform::currentThreadId(), entries[0].threadId);
  EXPECT_EQ(otherId, entries[1].threadId);
  EXPECT_NE(entries[0].threadId, entries[1].threadId);
  EXPECT_EQ(entries[0].threadId, entries[2].threadId);
  EXPECT_EQ(entries[0].processId, entries[1].processId);
}

TEST(LogManagerTest, RawStatementReachesRawWriteUnchanged) {
  ScopedLogCapture capture;
  // The raw client goes to writeRaw only: the newline is kept and no entry is made.
  logger::makeRawLogClient(capture.manager()) << "out\npart";
  ASSERT_EQ(1, capture.log().raw.size());
  EXPECT_EQ("out\npart", capture.log().raw[0]);
  EXPECT_TRUE(capture.log().entries.empty());
}

TEST(LogManagerTest, BytesAreDecodedByTheirLengthSoANulDoesNotCutThem) {
  ScopedLogCapture capture;
  // The three-byte array holds a NUL in the middle; it is decoded by its length into a
  // three-character text.
  logger::logInfo(capture.manager(), "T") << QByteArray("a\0b", 3);
  ASSERT_EQ(1u, capture.log().entries.size());
  EXPECT_EQ(QString::fromUtf8("a\0b", 3), capture.log().entries[0].text);
}

// A statement ends in its destructor, where a failure to allocate must not end the
// program: the reserve is let go and the line written again, cut short when it is
// itself what took the memory.
TEST(LogManagerTest, AStatementThatRunsOutOfMemoryIsWrittenAgainWithTheReserveLetGo) {
  // Throws bad_alloc on every odd call, so each statement's first write fails and its retry
  // succeeds. addRef and release do nothing because the manager lives on the stack.
  class FailingOnce : public logger::ILogManagerBase {
   public:
    void addRef() override {}
    void release() override {}
    void writeRaw(const QString&) override {}
    void write(const logger::LogEntry& entry) override {
      if (++calls_ % 2 == 1) throw std::bad_alloc();
      written << entry.text;
    }
    QStringList written;

   private:
    int calls_ = 0;
  };
  const auto writesBoth = [] {
    FailingOnce manager;
    logger::logError(&manager, "T") << "short";
    logger::logError(&manager, "T") << QString(5000, 'x');
    // The short line is written whole on the retry, while the 5000-character line is cut to
    // kLineKeptWhenMemoryRanOut characters and marked with the suffix; memoryRanOut must report
    // that the reserve was let go.
    const QStringList expected{"short", QString(logger::LogClient::kLineKeptWhenMemoryRanOut, 'x') +
                                            "... (memory ran out)"};
    return memoryRanOut() && manager.written == expected;
  };
  // The threadsafe style runs the check in a fresh child process, so the reserve let go there
  // stays out of the other tests; the exit code carries the result.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(writesBoth() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Records what it receives, tagged with its own number, into a list shared by all.
class OrderAppender : public logger::ILogAppender {
 public:
  OrderAppender(int id, QStringList* seen) : id_(id), seen_(seen) {}
  void writeRaw(const QString& text) override { *seen_ << QString("%1 raw %2").arg(id_).arg(text); }
  void write(const logger::LogEntry& entry) override { *seen_ << QString("%1 %2").arg(id_).arg(entry.text); }

 private:
  int id_;
  QStringList* seen_;
};

// Each entry, and then each raw text, reaches the appenders in the order they were added before
// the next one is handed on.
TEST(LogManagerTest, EveryAppenderGetsEveryStatementInRegistrationOrder) {
  QStringList seen;
  ScopedLogCapture capture;
  capture.manager()->addAppender(new OrderAppender(1, &seen));
  capture.manager()->addAppender(new OrderAppender(2, &seen));
  logger::logInfo(capture.manager(), "T") << "line";
  logger::makeRawLogClient(capture.manager()) << "out";
  EXPECT_EQ((QStringList{"1 line", "2 line", "1 raw out", "2 raw out"}), seen);
}

TEST(LogManagerTest, AppenderListStopsAtOneHundred) {
  // The cap counts the capture's own appender, so 150 more requests end with 100 in all.
  ScopedLogCapture capture;  // holds one appender already
  for (int i = 0; i < 150; ++i) capture.manager()->addAppender(new logger::LogAppenderConsole);
  EXPECT_EQ(100, capture.manager()->appenderCount());
}

TEST(LogManagerTest, LastReleaseGivesAFreshManager) {
  {
    ScopedLogCapture capture(3);
    capture.manager()->addAppender(new logger::LogAppenderConsole);
  }
  // addRef and release hold the new instance while it is checked: trace level, an empty mask and
  // no appenders.
  logger::LogManager* fresh = logger::LogManager::instance();
  fresh->addRef();
  EXPECT_EQ(6, fresh->level());
  EXPECT_EQ(0u, fresh->filterMask());
  EXPECT_EQ(0, fresh->appenderCount());
  fresh->release();
}

// The entry's time comes from a local QDateTime, so a formatted line shows that same local
// wall-clock time again.
logger::LogEntry entryAt(const QDateTime& local, quint64 pid, quint64 tid, int level,
                         const QString& tag, const QString& text) {
  logger::LogEntry e;
  e.time = local.toMSecsSinceEpoch();
  e.processId = pid;
  e.threadId = tid;
  e.level = level;
  e.tag = tag;
  e.text = text;
  return e;
}

// A line is "[date time:ms] [level] [pid] [tid] [tag] text": the ids are padded to four digits but
// not cut when longer (123456), the date appears only when withDate is set, and an unknown level
// such as 9 prints as XXXXX.
TEST(LogLineTest, FormatPadsEveryField) {
  const QDateTime justAfterMidnight(QDate(2024, 3, 5), QTime(0, 0, 0, 5), Qt::LocalTime);
  const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 3, 7, 45), Qt::LocalTime);
  struct Case {
    logger::LogEntry entry;
    bool withDate;
    const char* line;
  };
  const Case cases[] = {
      {entryAt(afternoon, 4312, 988, 2, "PropertiesFile", "Failed to open file: 'C:/x.properties'"), true,
       "[2024/03/05 14:03:07:045] [ERROR] [4312] [0988] [PropertiesFile] Failed to open file: 'C:/x.properties'"},
      {entryAt(justAfterMidnight, 7, 123456, 4, "", "t"), false, "[00:00:00:005] [INFRM] [0007] [123456] [] t"},
      {entryAt(afternoon, 1, 2, 9, "x", ""), false, "[14:03:07:045] [XXXXX] [0001] [0002] [x] "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, logger::formatLogLine(c.entry, c.withDate));
}

TEST(LogLineTest, LevelNames) {
  const char* names[] = {"OFFFF", "FATAL", "ERROR", "WARNG", "INFRM", "DEBUG", "TRACE"};
  // Every name has five letters, and any level outside 0 to 6 gives XXXXX.
  for (int level = 0; level <= 6; ++level) EXPECT_EQ(names[level], logger::logLevelName(level));
  EXPECT_EQ("XXXXX", logger::logLevelName(-1));
  EXPECT_EQ("XXXXX", logger::logLevelName(7));
}

qint64 utcMsecs(int y, int mo, int d, int h, int mi, int s, int ms) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// The clock with its offset to UTC from a seam: one hour east, two from a switch onwards.
TEST(LoggerClockTest, DatesAndTimesEitherSideOfMidnightAndOfAnOffsetChange) {
  const qint64 summerFrom = utcMsecs(2024, 3, 31, 1, 0, 0, 0);
  // The seam returns the offset in seconds for a UTC time: 3600 before 01:00 UTC on 2024-03-31 and
  // 7200 from then on, so 00:59:59.999 UTC reads 01:59:59:999 and 01:00 UTC reads 03:00:00:000.
  logger::LoggerClock clock([&](qint64 msecs) { return msecs < summerFrom ? 3600 : 7200; });
  const struct {
    qint64 utc;
    const char* local;
  } cases[] = {
      {utcMsecs(2023, 12, 31, 22, 59, 59, 999), "2023/12/31 23:59:59:999"},
      {utcMsecs(2023, 12, 31, 23, 0, 0, 0), "2024/01/01 00:00:00:000"},
      {utcMsecs(2024, 2, 28, 23, 0, 0, 5), "2024/02/29 00:00:00:005"},
      {utcMsecs(2024, 2, 29, 22, 59, 59, 999), "2024/02/29 23:59:59:999"},
      {utcMsecs(2024, 2, 29, 23, 0, 0, 0), "2024/03/01 00:00:00:000"},
      {summerFrom - 1, "2024/03/31 01:59:59:999"},
      {summerFrom, "2024/03/31 03:00:00:000"},
      {summerFrom - 1, "2024/03/31 01:59:59:999"},  // and back: the offset is that of the time
      {utcMsecs(1999, 12, 31, 23, 0, 0, 0), "2000/01/01 00:00:00:000"},
  };
  // The cases cross the year's end and the leap day of 2024. The repeated case before the switch
  // shows that the offset follows the time asked about, even when that time goes backwards.
  for (const auto& c : cases) {
    const logger::LoggerClock::Text t = clock.text(c.utc);
    EXPECT_EQ(QByteArray(c.local), QByteArray(t.chars, t.size));
    // time() points past the "yyyy/MM/dd " prefix, which is 11 characters, so it shows only the
    // time of day.
    EXPECT_EQ(QByteArray(c.local).mid(11), QByteArray(t.time(), t.timeSize()));
  }
}

TEST(LoggerClockTest, AsksForTheOffsetAtMostOncePerSecondOfLogTime) {
  int asked = 0;
  int offset = 0;
  logger::LoggerClock clock([&](qint64) {
    ++asked;
    return offset;
  });
  const qint64 second = utcMsecs(2024, 6, 1, 12, 0, 0, 0);
  // A thousand calls within one second of log time ask for the offset once.
  for (int ms = 0; ms < 1000; ++ms) (void)clock.text(second + ms);
  EXPECT_EQ(1, asked);
  offset = 3600;  // the zone changes: seen from the next second on
  // Still inside the first second, the cached offset of 0 is used; at the next second the new
  // offset of 3600 turns 12:00:01 UTC into 13:00:01, and the seam has been asked twice.
  EXPECT_EQ(QByteArray("12:00:00:999"), QByteArray(clock.text(second + 999).time(), 12));
  EXPECT_EQ(QByteArray("13:00:01:000"), QByteArray(clock.text(second + 1000).time(), 12));
  EXPECT_EQ(2, asked);
}

// The local zone of the system, set through TZ for this test: Central European time.
TEST(LoggerClockTest, FollowsTheSystemTimeZoneAcrossItsSwitchToSummerTime) {
  const QByteArray oldTz = qgetenv("TZ");
  const bool hadTz = qEnvironmentVariableIsSet("TZ");
  // A POSIX TZ rule: one hour east in winter, with summer time from the last Sunday in March.
  qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  logger::LoggerClock clock;
  const qint64 summerFrom = utcMsecs(2024, 3, 31, 1, 0, 0, 0);
  // 23 characters are the whole "yyyy/MM/dd hh:mm:ss:zzz" text.
  const QByteArray before = QByteArray(clock.text(summerFrom - 1).chars, 23);
  const QByteArray after = QByteArray(clock.text(summerFrom).chars, 23);
  const QByteArray winter = QByteArray(clock.text(utcMsecs(2024, 1, 15, 23, 30, 0, 0)).chars, 23);
  // TZ is set back before the checks, so the rest of the process sees the zone it had before.
  if (hadTz) {
    qputenv("TZ", oldTz);
  } else {
    qunsetenv("TZ");
  }
  EXPECT_EQ("2024/03/31 01:59:59:999", before);
  EXPECT_EQ("2024/03/31 03:00:00:000", after);
  // 23:30 UTC on January 15 plus one hour of winter offset gives 00:30 on the next day.
  EXPECT_EQ("2024/01/16 00:30:00:000", winter);
}

// Returns an empty array when the file cannot be opened, so a missing log compares as empty.
QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

TEST(LogAppenderFileTest, WritesLinesWithCrLfAndRawTextAsIs) {
  QTemporaryDir dir;
  const QString path = dir.filePath("build_system.log");
  {
    logger::LogAppenderFile file(logger::LogAppenderFile::kDefaultSizeLimit, path);
    file.writeRaw("raw");
    file.write(entryAt(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)), 1, 2, 4, "T", QString::fromUtf8("h\xc3\xa9")));
  }
  // Raw text is written as it stands, with no line end, while an entry's line ends in CR LF and
  // its text is encoded as UTF-8.
  EXPECT_EQ(QByteArray("raw[2024/01/02 03:04:05:006] [INFRM] [0001] [0002] [T] h\xc3\xa9\r\n"), readAll(path));
}

// A log left by an earlier run, and a size limit of one line.
class LogAppenderFileLimitTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::writeFile(path_, "from an earlier run\r\n"); }
  QByteArray log() const { return readAll(path_); }

  QTemporaryDir dir_;
  // dir_ is declared before path_, so it already exists when path_ is built from it.
  const QString path_ = dir_.filePath("build_system.log");
  const logger::LogEntry e_ = entryAt(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)), 1, 2, 4, "T", "0123456789");
  // This is exactly the text of e_, and its size serves as the limit in these tests.
  const QByteArray line_ = "[2024/01/02 03:04:05:006] [INFRM] [0001] [0002] [T] 0123456789\r\n";
};

TEST_F(LogAppenderFileLimitTest, OpenTruncatesAndFullFileIsEmptiedBeforeTheNextLine) {
  // Opening empties the line left by the earlier run.
  logger::LogAppenderFile file(line_.size(), path_);
  file.write(e_);
  EXPECT_EQ(line_, log());  // at the limit, not past it: kept
  file.writeRaw("x");
  // The raw "x" takes the file one byte past the limit, so it is emptied before the next line and
  // ends up holding that line alone.
  file.write(e_);           // one byte past the limit: emptied first
  EXPECT_EQ(line_, log());
}

// Two appenders on one file stand for two runs in one program directory: each one keeps
// the other's lines, and the file is emptied only by a run that has it alone.
TEST_F(LogAppenderFileLimitTest, AFileThatAnotherRunHoldsIsEmptiedNeitherAtTheOpenNorAtTheLimit) {
  auto first = std::make_unique<logger::LogAppenderFile>(line_.size(), path_);
  first->write(e_);
  // The second appender's open does not empty the file, because the first one still holds it.
  logger::LogAppenderFile second(line_.size(), path_);
  second.write(e_);
  first->write(e_);
  EXPECT_EQ(QString(line_ + line_ + line_), QString(log())) << "past the limit, but held by the other run";
  first.reset();
  // With the first appender gone, the second holds the file alone, so its next write finds it past
  // the limit and empties it first.
  second.write(e_);
  EXPECT_EQ(QString(line_), QString(log())) << "alone now";
}

TEST(LogAppenderFileTest, DefaultPathIsLogsUnderTheProgramDirectory) {
  const QString logDir = QCoreApplication::applicationDirPath() + "/logs";
  EXPECT_EQ(logDir + "/build_system.log", logger::LogAppenderFile::getLogFilePath());
  // The logs directory must exist after the path has been asked for.
  EXPECT_TRUE(QFileInfo(logDir).isDir());
}

TEST(LogAppenderFileTest, EntryIsDroppedWhileTheFileCannotBeOpenedAndOpenIsTriedAgain) {
  QTemporaryDir dir;
  const QString path = dir.filePath("later/build_system.log");
  const logger::LogEntry e = entryAt(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)), 1, 2, 4, "T", "x");
  logger::LogAppenderFile file(logger::LogAppenderFile::kDefaultSizeLimit, path);
  // The parent directory does not exist yet, so this entry and the raw text are dropped.
  file.write(e);
  file.writeRaw("lost");
  ASSERT_TRUE(QDir(dir.path()).mkdir("later"));
  // The open is tried again on this write, and the file then holds only this line.
  file.write(e);
  EXPECT_EQ(QByteArray("[2024/01/02 03:04:05:006] [INFRM] [0001] [0002] [T] x\r\n"), readAll(path));
}

TEST(LogAppenderConsoleTest, RawTextThenLineOnStandardOutput) {
  logger::LogAppenderConsole console;
  testing::internal::CaptureStdout();
  console.writeRaw("raw");
  console.write(entryAt(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)), 1, 2, 3, "T", "text"));
  // The console writes the raw text as it stands, then a line without the date that ends in CR LF.
  EXPECT_EQ("raw[03:04:05:006] [WARNG] [0001] [0002] [T] text\r\n", testing::internal::GetCapturedStdout());
}

// One statement, through the manager to both appenders, with a clock whose offset source
// answers differently each time it is asked: both lines must still show one time.
TEST(LogAppendersTest, BothAppendersOfAStatementWriteTheSameTime) {
  QTemporaryDir dir;
  const QString path = dir.filePath("build_system.log");
  int asked = 0;
  // Each ask gets a larger offset, 3600 then 7200 and so on, so two asks would show as two
  // different times.
  logger::LoggerClock clock([&](qint64) { return 3600 * ++asked; });
  {
    ScopedLogCapture capture;
    capture.manager()->addAppender(
        new logger::LogAppenderFile(logger::LogAppenderFile::kDefaultSizeLimit, path, &clock));
    capture.manager()->addAppender(new logger::LogAppenderConsole(&clock));
    testing::internal::CaptureStdout();
    logger::logWarning(capture.manager(), "T") << "one";
    const QByteArray console = QByteArray::fromStdString(testing::internal::GetCapturedStdout());
    const QByteArray file = readAll(path);
    ASSERT_TRUE(console.startsWith('[') && console.endsWith("] [T] one\r\n")) << console.constData();
    ASSERT_TRUE(file.startsWith('[') && file.endsWith("] [T] one\r\n")) << file.constData();
    // "[yyyy/MM/dd " comes before the time in the file only.
    EXPECT_EQ(console, "[" + file.mid(12));
    // The first ask's offset of 3600 applied to the entry's UTC time must give the file's whole
    // date and time.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(capture.log().entries.at(0).time, Qt::UTC).addSecs(3600);
    EXPECT_EQ(local.toString("[yyyy/MM/dd hh:mm:ss:zzz]").toLatin1(), file.left(25));
  }
  // One statement asked the clock for its offset once, for both appenders.
  EXPECT_EQ(1, asked);
}

}  // namespace
