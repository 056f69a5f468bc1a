// A stop that comes while the run reads its files at the start: a named pipe that no one
// writes, or one whose writer keeps its text back, and a long job file. The run ends by
// the signal at once, as at any other moment, instead of when the stop gives it up.

#include "varkel_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

constexpr int kSigTerm = 15;

void expectStoppedAtOnce(const RunResult& r) {
  EXPECT_EQ(kSigTerm, r.endSignal) << "exit code " << r.exitCode;
  EXPECT_TRUE(lastLogLine(r).endsWith("[Mgr] Finish. The run was stopped by the signal SIGTERM. Result 30 leaves the "
                                      "process with exit code 143."))
      << qPrintable(r.log.right(3000));
  EXPECT_FALSE(r.log.contains("did not wind up")) << "the stop had to give the run up";
  EXPECT_FALSE(r.err.contains("did not wind up"));
  EXPECT_FALSE(r.logHas("[Echo] unreached"));
}

TEST(StartUpStopEndToEnd, ANamedPipeThatKeepsItsTextBackEndsOnAStop) {
  if (testing_support::ignoresSignal(kSigTerm)) GTEST_SKIP() << "SIGTERM is ignored here, and so by the program";
  struct Case {
    const char* name;
    const char* pipe;  // the named pipe, beside the program
    QStringList arguments;
    bool writerHoldsIt;  // a writer has it open and writes nothing
    QString logLine;
  };
  const Case cases[] = {
      {"the default property file", "varkel.properties", {"-job", "job.xml"}, false,
       "[Mgr] [Init] Failed to load property file. Error: 30"},
      {"-properties", "extra.properties", {"-properties", "extra.properties", "-job", "job.xml"}, false,
       "[Mgr] [Start] Failed to load variables from property file. Error: 30"},
      {"-properties whose writer writes nothing", "extra.properties",
       {"-properties", "extra.properties", "-job", "job.xml"}, true,
       "[Mgr] [Start] Failed to load variables from property file. Error: 30"},
      {"-job", "piped.xml", {"-job", "piped.xml"}, false, "[Mgr] [Start] Failed to load jobs. Error: 30"},
      {"-job whose writer writes nothing", "piped.xml", {"-job", "piped.xml"}, true,
       "[Mgr] [Start] Failed to load jobs. Error: 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.writeJob("job.xml", "<tasks><echo message='unreached'/></tasks>");
    ASSERT_TRUE(testing_support::makeFifo(v.path(c.pipe)));
    // Read and write: the open neither waits for a reader nor lets the run see an end.
    QFile writer(v.path(c.pipe));
    if (c.writerHoldsIt) {
      ASSERT_TRUE(writer.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    }
    QProcess p;
    v.start(p, c.arguments);
    // The run's first line, before it reads any file.
    ASSERT_TRUE(v.waitForOutput(p, "[Mgr] Start"));
    QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
    const RunResult r = v.finish(p);
    expectStoppedAtOnce(r);
    EXPECT_TRUE(r.logHas(c.logLine)) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(r.logHas("' was cut short by a stop.")) << qPrintable(r.log.right(3000));
  }
}

// 1.2 million "var" elements take seconds to read; a stop ends the reading where it is.
TEST(StartUpStopEndToEnd, ALongJobFileEndsOnAStop) {
  if (testing_support::ignoresSignal(kSigTerm)) GTEST_SKIP() << "SIGTERM is ignored here, and so by the program";
  VarkelRun v;
  ASSERT_READY(v);
  QByteArray job = "<project>\n<vars>\n";
  for (int i = 0; i < 1200000; ++i) job += "<var name='v" + QByteArray::number(i) + "' value='x'/>\n";
  job += "</vars>\n<tasks><echo message='unreached'/></tasks>\n</project>\n";
  testing_support::writeFile(v.path("job.xml"), job);
  QProcess p;
  v.start(p, {"-job", "job.xml"});
  ASSERT_TRUE(v.waitForOutput(p, "Try to add variable with name: 'v1000'"));
  QProcess::execute("kill", {"-TERM", QString::number(p.processId())});
  const RunResult r = v.finish(p);
  expectStoppedAtOnce(r);
  EXPECT_TRUE(r.logHas("[XmlParser] The reading of file '" + v.path("job.xml") + "' was cut short by a stop. Line: "))
      << qPrintable(r.log.right(3000));
  EXPECT_TRUE(r.logHas("[Mgr] [Start] Failed to load jobs. Error: 30\r\n"));
  EXPECT_FALSE(r.logHas("Try to add variable with name: 'v1199999'")) << "the file was read to its end";
}

}  // namespace

namespace {

// A read that fails while a file comes through a named pipe (EIO, as a failing disk gives)
// is no end of the file: the load fails and nothing of the run follows.
TEST(StartUpStopEndToEnd, AReadErrorOfAPipedFileFailsItsLoad) {
  struct Case {
    const char* name;
    const char* pipe;
    QStringList arguments;
    QByteArray given;  // before the read that fails
    QString logLine;
  };
  const Case cases[] = {
      {"-properties", "extra.properties", {"-properties", "extra.properties", "-job", "job.xml"}, "a=1\n",
       "[Mgr] [Start] Failed to load variables from property file. Error: 20"},
      {"-job", "piped.xml", {"-job", "piped.xml"}, "<project><tasks><echo message='unreached'/>",
       "[Mgr] [Start] Failed to load jobs."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.setEnv("LD_PRELOAD", VARKEL_BINARY_DIR "/libheld_calls.so");
    v.setEnv("VARKEL_TEST_READ_EIO", "1");
    v.writeJob("job.xml", "<tasks><echo message='unreached'/></tasks>");
    ASSERT_TRUE(testing_support::makeFifo(v.path(c.pipe)));
    QFile writer(v.path(c.pipe));
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    ASSERT_EQ(c.given.size(), writer.write(c.given));
    const RunResult r = v.run(c.arguments);
    EXPECT_NE(0, r.exitCode);
    EXPECT_TRUE(r.logHas(c.logLine)) << qPrintable(r.log.right(3000));
    EXPECT_FALSE(r.logHas("[Echo] unreached"));
    EXPECT_FALSE(r.logHas("was cut short by a stop")) << qPrintable(r.log.right(3000));
  }
}

}  // namespace
