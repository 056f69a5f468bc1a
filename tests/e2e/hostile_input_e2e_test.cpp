/*
 * Runs the real program on inputs built to grow without end or to block: self-multiplying
 * variables and macros, includes and entities that multiply, a capped address space, FIFOs, pipes,
 * and a NUL in program output. Each case gets a fresh VarkelRun and is run once. The test then
 * checks that the program did not crash and that its exit code is the expected result code cut to
 * its low 8 bits. It also checks that the named log lines appear and that no echo after the
 * failure ran.
 */
#include "varkel_run.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <utility>
#include <vector>

// Hostile inputs run through the real program: each ends with a clear line and a non-zero
// exit code, in bounded memory, instead of crashing, hanging or passing for a success.
// They must end, not be fast: the suite's timeout catches a hang.

namespace {

using testing_support::hostileFixture;

TEST(HostileInputEndToEnd, EachEndsWithItsCodeAndAClearLine) {
  // Describes one hostile input: its trace name, the program's arguments, the result code, and the
  // lines the log must hold.
  struct Case {
    const char* name;
    QStringList arguments;  // "JOB" stands for a job with one echo task
    int code;
    QStringList logLines;
  };
  // The bounds named by these lines are 16 777 216 characters for one expanded text, 33 554 432
  // for all the variables of a store, and 256 nested macro calls.
  const Case cases[] = {
      {"property file whose references multiply",
       {"-properties", hostileFixture("expansion_bomb.properties"), "-job", "JOB"},
       703,
       {"[Variables] Text too long: expanding the variable 'l6' would make it longer than 16777216 characters.",
        "expansion_bomb.properties' expands to a text that is too long (result 703): 'l7=${l6}",
        "[Mgr] [Start] Failed to load variables from property file. Error: 703"}},
      {"property file whose copies outgrow what the variables may hold",
       {"-properties", hostileFixture("copies_beyond_bound.properties"), "-job", "JOB"},
       703,
       {"[Variables] Too much text: storing the variable 'c1' would make the variables of its store hold 33777794 "
        "characters, more than 33554432.",
        "[PropertiesFile] Line 8 of file '" + hostileFixture("copies_beyond_bound.properties") +
            "' stores the variable 'c1' beyond what the variables may hold (result 703): 'c1=${l6}-1'",
        "[Mgr] [Start] Failed to load variables from property file. Error: 703"}},
      {"property file copying unresolved references into many names",
       {"-properties", hostileFixture("unresolved_copies.properties"), "-job", "JOB"},
       703,
       {"[Variables] Too much text: storing the variable 'c8' would make the variables of its store hold 36444474 "
        "characters, more than 33554432.",
        "[PropertiesFile] Line 15 of file '" + hostileFixture("unresolved_copies.properties") +
            "' stores the variable 'c8' beyond what the variables may hold (result 703): 'c8=${l6}'",
        "[Mgr] [Start] Failed to load variables from property file. Error: 703"}},
      {"variables whose references multiply",
       {"-job", hostileFixture("expansion_bomb_vars.xml")},
       703,
       {"[Variables] Text too long: expanding the variable 'l6'", "[XmlParser] Text too long in an attribute.",
        "[Mgr] [Start] Failed to load jobs. Error: 703"}},
      {"setvar tasks whose references multiply",
       {"-job", hostileFixture("expansion_bomb_setvar.xml")},
       703,
       {"[Variables] Text too long: expanding the variable 'l6'",
        "[SetVar] Failed to update variable: its value is too long. Name: 'l7'.",
        "[Mgr] [Start] Failed to process tasks. Error: 703"}},
      {"macro parameter that doubles at every call",
       {"-job", hostileFixture("macro_doubling.xml")},
       703,
       {"[Variables] Text too long: expanding the macro parameter 'q' would make it longer than 16777216 characters.",
        "[Macrodef] Failed to set the macro parameter 'q'. Error: 703. Macro: 'twice'.",
        "[Mgr] [Start] Failed to process tasks. Error: 703"}},
      {"nested ReplaceAll in a condition",
       {"-job", hostileFixture("nested_replace_all.xml")},
       703,
       {"[Interpreter] Text too long: the function 'ReplaceAll' would give more than 16777216 characters.",
        "[Mgr] [Start] Failed to process tasks. Error: 703"}},
      {"macro calling itself 256 deep with a long parameter",
       {"-job", hostileFixture("macro_linear_recursion.xml")},
       311,
       {"[Macrodef] Macro calls are nested too deeply (limit 256). Macro: 'down'.",
        "[Mgr] [Start] Failed to process tasks. Error: 311"}},
      {"element after the root element",
       {"-job", hostileFixture("element_after_root.xml")},
       502,
       {"element_after_root.xml'. Line: 7. Column: 32. Error: Extra content at end of document.",
        "[Mgr] [Start] Failed to load jobs. Error: 502"}},
      {"property line holding a NUL byte",
       {"-properties", hostileFixture("nul_in_line.properties"), "-job", "JOB"},
       204,
       {"[PropertiesFile] Line 2 of file '" + hostileFixture("nul_in_line.properties") +
            "' holds a NUL character (result 204): 'b=1",
        "[Mgr] [Start] Failed to load variables from property file. Error: 204"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    v.writeJob("job.xml", "<tasks><echo message='unreached'/></tasks>");
    QStringList arguments = c.arguments;
    // The pattern is anchored, so only an argument that is exactly JOB becomes the job path. A
    // path that merely holds those letters is left alone.
    arguments.replaceInStrings(QRegExp("^JOB$"), v.path("job.xml"));
    const RunResult r = v.run(arguments);
    EXPECT_FALSE(r.crashed);
    // An exit status keeps only the low 8 bits of the result: 703 & 0xff = 191, 311 & 0xff = 55,
    // and 204 stays 204.
    EXPECT_EQ(r.exitCode, c.code & 0xff) << qPrintable(r.log.right(3000));
    for (const QString& line : c.logLines) EXPECT_TRUE(r.logHas(line)) << qPrintable(line);
    EXPECT_FALSE(r.logHas("[Echo] unreached"));
    EXPECT_FALSE(r.logHas("[Echo] inside")) << "not even the task before the bad element";
    EXPECT_FALSE(r.logHas("after the root")) << "nothing of the document is run";
  }
}

// What one reading of a job builds in total is bounded, whatever its files look like:
// each ends at once with a line naming the file where the bound was passed.
TEST(HostileInputEndToEnd, WhatAJobBuildsInTotalIsBounded) {
  // Builds an <includes> element that includes file the given number of times, one include per
  // line.
  const auto includes = [](const QString& file, int times) {
    return "<includes>" + QString("<include file='" + file + "'/>\n").repeated(times) + "</includes>";
  };
  // Wraps a body in a document whose internal DTD subset holds the given declarations.
  const auto declaring = [](const QString& declarations, const QString& body) {
    return "<?xml version='1.0'?>\n<!DOCTYPE project [" + declarations + "]>\n<project>\n" + body +
           "\n</project>\n";
  };
  // Declares one entity of 4000 characters, so each &e; adds 4000 characters once expanded.
  const QString entity = "<!ENTITY e '" + QString(4000, 'x') + "'>";
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> files;  // DIR stands for the directory
    int code;
    QStringList logLines;
    // Most cases run just job.xml; the case for the build rules file also passes -pmanifest.
    QStringList arguments = {"-job", "job.xml"};
  };
  const Case cases[] = {
      {"files that include the next one 300 times: 27 million tasks",
       {{"job.xml", "<project>" + includes("b.xml", 300) + "</project>"},
        {"b.xml", "<project>" + includes("c.xml", 300) + "</project>"},
        {"c.xml", "<project><tasks>" + QString("<echo message='x'/>\n").repeated(300) + "</tasks></project>"}},
       507,
       {"[XmlTaskFactory] Too many task elements: a job may hold 200000 of them. Element: 'echo'.",
        "[JobXmlParser] Failed to create task-parser with name: 'echo'. Error: 507. This XML file: 'DIR/c.xml'.",
        "[Mgr] [Start] Failed to load jobs. Error: 507"}},
      {"files that include the next one 30 times, down to an empty one read 27 000 times",
       {{"job.xml", "<project>" + includes("b.xml", 30) + "</project>"},
        {"b.xml", "<project>" + includes("c.xml", 30) + "</project>"},
        {"c.xml", "<project>" + includes("d.xml", 30) + "</project>"},
        {"d.xml", "<project/>"}},
       506,
       {"[XmlParser] Too much XML: with 'DIR/d.xml' one reading would read more than 10000 files, counting an "
        "included file each time it is included.",
        "[JobXmlParser] Failed to parse included XML file: 'DIR/d.xml'. This XML file: 'DIR/c.xml'.",
        "[Mgr] [Start] Failed to load jobs. Error: 506"}},
      {"an entity of 4 000 characters used 200 000 times in an attribute",
       {{"job.xml", declaring(entity, "<tasks><echo message='" + QString("&e;").repeated(200000) + "'/></tasks>")}},
       508,
       {"[XmlParser] The document type declaration of 'DIR/job.xml' makes its entity references and default "
        "attributes add more than 1048576 characters, with the files read before it. Line: 2",
        "[Mgr] [Start] Failed to load jobs. Error: 508"}},
      {"the same in the text of a writefile",
       {{"job.xml", declaring(entity, "<tasks><writefile file='DIR/out.txt'><text>" +
                                          QString("&e;").repeated(200000) + "</text></writefile></tasks>")}},
       508,
       {"[XmlParser] The document type declaration of 'DIR/job.xml' makes its entity references",
        "[Mgr] [Start] Failed to load jobs. Error: 508"}},
      {"a long default value of an attribute that every element gets",
       {{"job.xml", declaring("<!ATTLIST var comment CDATA '" + QString(4000, 'x') + "'>",
                              "<vars>" + QString("<var name='a' value='1'/>\n").repeated(1000) + "</vars>")}},
       508,
       {"[XmlParser] The document type declaration of 'DIR/job.xml' makes its entity references"}},
      {"entities of several files that together pass the bound",
       {{"job.xml", declaring(entity, "<vars><var name='a' value='" + QString("&e;").repeated(200) + "'/></vars>" +
                                          includes("part.xml", 1))},
        {"part.xml", declaring(entity, "<vars><var name='b' value='" + QString("&e;").repeated(100) + "'/></vars>")}},
       508,
       {"[XmlParser] The document type declaration of 'DIR/part.xml' makes its entity references",
        "[JobXmlParser] Failed to parse included XML file: 'DIR/part.xml'. This XML file: 'DIR/job.xml'."}},
      {"a 'build rules' file whose entity is used 200 000 times",
       {{"varkel.xml", declaring(entity, "<solutions><solution type='files' name='p' comment='" +
                                            QString("&e;").repeated(200000) + "'/></solutions>")},
        {"job.xml", "<project><tasks><echo message='unreached'/></tasks></project>"}},
       508,
       {"[XmlParser] The document type declaration of 'DIR/varkel.xml' makes its entity references",
        "[Mgr] [Start] Failed to load projects. Error: 508"},
       {"-pmanifest", "varkel.xml", "-job", "job.xml"}},
      {"a file of 9 MiB included again and again: 64 MiB of XML",
       {{"job.xml", "<project>" + includes("big.xml", 8) + "</project>"},
        {"big.xml", "<project><!--" + QString(9 * 1024 * 1024, 'c') + "--></project>"}},
       506,
       {"[XmlParser] Too much XML: with 'DIR/big.xml' the files of one reading would hold more than 67108864 bytes "
        "together.",
        "[JobXmlParser] Failed to parse included XML file: 'DIR/big.xml'. This XML file: 'DIR/job.xml'. Line: 8."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    // DIR in each file becomes the run's directory, as it does in the expected lines.
    for (const auto& file : c.files) v.write(file.first, v.inDir(file.second));
    const RunResult r = v.run(c.arguments);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, c.code & 0xff) << qPrintable(r.log.right(3000));
    for (const QString& line : c.logLines) EXPECT_TRUE(r.logHas(v.inDir(line))) << qPrintable(v.inDir(line));
    EXPECT_FALSE(r.logHas("[Echo] unreached"));
    // out.txt stays absent because the writefile case ended while the job was being read.
    EXPECT_FALSE(QFileInfo::exists(v.path("out.txt")));
  }
}

// Memory that runs out, here while a job of many tasks is read, ends the run through its
// finish: a line says so, the stage that failed is logged, and the run exits with 8.
TEST(HostileInputEndToEnd, MemoryThatRunsOutEndsTheRunThroughItsFinish) {
#if defined(__SANITIZE_ADDRESS__)
  // GCC defines __SANITIZE_ADDRESS__, while Clang reports the sanitizer through __has_feature
  // instead.
  GTEST_SKIP() << "the sanitizer's own memory does not fit under a limit of the address space";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's own memory does not fit under a limit of the address space";
#endif
#endif
  VarkelRun v;
  ASSERT_READY(v);
  // The run alone takes about 60 MB of address space; its tasks would take 150 MB more.
  v.write("limited.sh", "#!/bin/sh\nexec prlimit --as=134217728 \"$@\"\n", true);
  // Each run of the program goes through this script.
  v.setLauncher(v.path("limited.sh"));
  const QString task = "<echo message='" + QString(100, 'm') + "'/>\n";
  // 150 000 tasks stay under the 200 000 task bound, so memory, not the task count, is what ends
  // the reading.
  v.writeJob("job.xml", "<tasks>\n" + task.repeated(150000) + "<echo message='unreached'/>\n</tasks>");
  const RunResult r = v.runJob();
  // crashed would mean a signal ended the process, and the signal and stderr are shown if so.
  EXPECT_FALSE(r.crashed) << "ended by the signal " << r.endSignal << qPrintable(r.err.right(2000));
  EXPECT_EQ(8, r.exitCode) << qPrintable(r.log.right(3000));
  EXPECT_TRUE(r.logHas("[Mgr] Memory ran out: the run ends.\r\n")) << qPrintable(r.log.right(3000));
  EXPECT_TRUE(r.logHas("[Mgr] [Start] Failed to load jobs. Error: 8\r\n"));
  // The finish still runs and logs the result 8.
  EXPECT_TRUE(r.logHas("[Mgr] Finish. Show message: 1. Play sound: 1. Result: 8\r\n"));
  EXPECT_FALSE(r.logHas("[Echo] unreached"));
}

// A path of the command line is expanded like any text, and fails like any text.
TEST(HostileInputEndToEnd, CommandLinePathBeyondTheTextLimitFails) {
  for (const char* option : {"-job", "-properties"}) {
    SCOPED_TRACE(option);
    VarkelRun v;
    ASSERT_READY(v);
    // The run reads varkel.properties from its directory without an option naming it. 8 388 609
    // characters twice make 16 777 218, two over the 16 777 216 bound, so expanding the path
    // itself fails.
    v.write("varkel.properties", "big=" + QString(8 * 1024 * 1024 + 1, 'x') + "\n");
    const RunResult r = v.run({option, "${big}${big}"});
    EXPECT_EQ(r.exitCode, 703 & 0xff) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(r.logHas("[Variables] Text too long: expanding the variable 'big'"));
    EXPECT_TRUE(r.logHas("[Mgr] [Start] Failed to parse command line. Error: 703"));
  }
}

// A FIFO named by a job would block the run for ever in open(); it is refused at once.
TEST(HostileInputEndToEnd, FilesThatAreNotRegularAreRefused) {
  struct Case {
    const char* name;
    const char* job;
    int code;
    const char* logLine;
  };
  const Case cases[] = {
      {"include", "<includes><include file='fifo'/></includes>", 501,
       "[JobXmlParser] Failed to parse included XML file: 'DIR/fifo'."},
      {"loadproperties element", "<loadproperties><file file='fifo'/></loadproperties>", 20,
       "[XmlParser] Failed to read properties file ('DIR/fifo'). Error: 20."},
      {"loadproperties task", "<tasks><loadproperties file='DIR/fifo'/></tasks>", 20,
       "[LoadProperties] Failed to read properties file ('DIR/fifo'). Error: 20."},
      {"include of a directory", "<includes><include file='.'/></includes>", 501,
       "[XmlParser] Failed to open file: 'DIR'. It is not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VarkelRun v;
    ASSERT_READY(v);
    // A FIFO with no writer, which an open for reading would wait on.
    ASSERT_TRUE(testing_support::makeFifo(v.path("fifo")));
    // The case's element comes first and the echo after it, and that echo must not run.
    v.writeJob("job.xml", v.inDir(c.job) + "<tasks><echo message='unreached'/></tasks>");
    const RunResult r = v.runJob();
    EXPECT_EQ(r.exitCode, c.code & 0xff) << qPrintable(r.log.right(3000));
    EXPECT_TRUE(r.logHas(v.inDir(c.logLine))) << qPrintable(r.log.right(3000));
    // The directory case is not a FIFO, and its own line already says it is not a regular file.
    if (QString(c.name) != "include of a directory") {
      EXPECT_TRUE(r.logHas(v.inDir("Failed to open file: 'DIR/fifo'. It is not a regular file.")));
    }
    EXPECT_FALSE(r.logHas("[Echo] unreached"));
  }
}

// The command line's own files may come through pipes, as a shell passes <(...): they
// are read to their end.
TEST(HostileInputEndToEnd, CommandLineFilesMayBePipes) {
  VarkelRun v;
  ASSERT_READY(v);
  // Bash's <(...) hands the program /dev/fd paths that are pipes, so each file can be read only
  // once. b=${a}2 expands to 12, which gives "piped 1 12".
  v.write("run.sh",
          "#!/bin/bash\n"
          "exec \"$(dirname \"$0\")/varkel\" -properties <(printf 'a=1\\nb=${a}2\\n') "
          "-job <(printf '<project><tasks><echo message=\"piped ${a} ${b}\"/></tasks></project>')\n",
          true);
  QProcess p;
  p.start(v.path("run.sh"), QStringList());
  // The script runs outside VarkelRun::run, so the test waits for it itself, up to kRunTimeoutMs.
  ASSERT_TRUE(p.waitForFinished(kRunTimeoutMs));
  EXPECT_EQ(p.exitCode(), 0) << qPrintable(v.read("logs/build_system.log"));
  const QString log = v.read("logs/build_system.log");
  EXPECT_TRUE(log.contains("[Echo] piped 1 12\r\n")) << qPrintable(log);
  EXPECT_TRUE(log.contains("' was loaded successfully."));
}

// A NUL byte in a program's output is logged with everything after it.
TEST(HostileInputEndToEnd, ProcessOutputHoldingANulIsLoggedWhole) {
  VarkelRun v;
  ASSERT_READY(v);
  // printf's \000 writes a NUL byte between the two words.
  v.write("nul.sh", "#!/bin/sh\nprintf 'before\\000after\\n'\n", true);
  v.writeJob("job.xml", v.inDir("<tasks><exec exe='DIR/nul.sh' catchoutput='yes' output='DIR/out.txt'/></tasks>"));
  const RunResult r = v.runJob();
  EXPECT_EQ(r.exitCode, 0) << qPrintable(r.log);
  // fromUtf8 is given the length 13, because a bare char pointer would stop at the NUL: 6 + 1 + 5
  // + 1 = 13.
  EXPECT_TRUE(r.logHas(QString::fromUtf8("before\0after\n", 13)));
  EXPECT_EQ(v.read("out.txt"), QString::fromUtf8("before\0after\n", 13));
}

}  // namespace
