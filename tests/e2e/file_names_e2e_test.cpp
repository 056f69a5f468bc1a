// File names that are not UTF-8 (Latin-1 here) copied, matched, renamed and deleted by
// the real program as the bytes they are, and shown readably in the log; names with
// control characters, which the log shows the same way, so that no name forges a line.

#include "raw_tree.h"
#include "varkel_run.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Three names hold bytes that are not UTF-8: a file in src, a directory, and a file inside that
// directory. Each task in the job must find a name by its bytes: the copy, the libs task, the
// renames through variables, and the deletes by pattern and by variable.
TEST(FileNamesEndToEnd, NamesThatAreNotUtf8AreTakenAsTheirBytes) {
  VarkelRun v;
  ASSERT_READY(v);
  // The root is kept as bytes so raw_tree can join it with such names. out and libout are its
  // siblings and are reached as src + "/../out" and src + "/../libout".
  const QByteArray src = QFile::encodeName(v.path("src"));
  // The arguments are the root, the directories to create below it, the file name and the content.
  // Each content differs, so the reads below show which source ended up under which name.
  ASSERT_TRUE(raw_tree::writeBelow(src, {}, "caf\xe9.txt", "latin"));
  ASSERT_TRUE(raw_tree::writeBelow(src, {}, "plain.txt", "plain"));
  ASSERT_TRUE(raw_tree::writeBelow(src, {"sub\xff"}, "\xe9t\xe9.txt", "summer"));
  // The job names them through process variables, which keep their bytes too.
  v.setEnv("ODD_FILE", QFile::decodeName("caf\xe9.txt"));
  v.setEnv("ODD_FOLDER", QFile::decodeName("sub\xff"));
  v.setEnv("NEW_NAME", QFile::decodeName("na\xefve.txt"));
  v.writeFilesProject("proj", v.path("src"));
  // The copy runs before the renames, so out still holds the names that ${odd} and ${odddir} look
  // up. The pattern '*caf?.txt' removes the file only if '?' matches its one non-UTF-8 byte as a
  // single character.
  v.writeJob("job.xml", v.inDir("<tasks>\n"
                                "<getsysvar name='ODD_FILE' valuevar='odd'/>\n"
                                "<getsysvar name='ODD_FOLDER' valuevar='odddir'/>\n"
                                "<getsysvar name='NEW_NAME' valuevar='new'/>\n"
                                "<copy todir='DIR/out'><fileset dir='DIR/src'><include name='*'/></fileset></copy>\n"
                                "<libs name='proj' output='DIR/libout' filesetids='all'/>\n"
                                "<rename src='DIR/out/${odd}' newname='cafe.txt'/>\n"
                                "<rename src='DIR/out/plain.txt' newname='${new}'/>\n"
                                "<rename src='DIR/out/${odddir}' newname='subdir'/>\n"
                                "<delete><fileset dir='DIR/src'><include name='*caf?.txt'/></fileset></delete>\n"
                                "<delete dir='DIR/src/${odddir}'/>\n"
                                "</tasks>"));

  const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);

  // entriesBelow lists one level, sorted, and marks each directory with a trailing "/".
  EXPECT_EQ((raw_tree::Names{"cafe.txt", "na\xefve.txt", "subdir/"}), raw_tree::entriesBelow(src + "/../out"));
  EXPECT_EQ("latin", raw_tree::readBelow(src + "/../out", {}, "cafe.txt"));
  EXPECT_EQ("plain", raw_tree::readBelow(src + "/../out", {}, "na\xefve.txt"));
  EXPECT_EQ("summer", raw_tree::readBelow(src + "/../out", {"subdir"}, "\xe9t\xe9.txt"));
  // The libs task renames nothing, so libout shows the source names with their bytes.
  EXPECT_EQ((raw_tree::Names{"caf\xe9.txt", "plain.txt", "sub\xff/"}), raw_tree::entriesBelow(src + "/../libout"));
  EXPECT_EQ("summer", raw_tree::readBelow(src + "/../libout", {"sub\xff"}, "\xe9t\xe9.txt"));
  EXPECT_EQ(raw_tree::Names{"plain.txt"}, raw_tree::entriesBelow(src)) << "the pattern matched the byte";

  // Each byte that is not UTF-8 reads as its value.
  EXPECT_TRUE(r.logHas("[TaskCopyFiles] File '" + v.path("src/caf\\xE9.txt") + "' was copied to '" +
                       v.path("out/caf\\xE9.txt") + "'."))
      << qPrintable(r.log);
  // The project copy logs its line without the final period that the copy task adds, so each line
  // is matched in its own form.
  EXPECT_TRUE(r.logHas("[Utils.CopyFiles] File '" + v.path("src/sub\\xFF/\\xE9t\\xE9.txt") + "' was copied to '" +
                       v.path("libout/sub\\xFF/\\xE9t\\xE9.txt") + "'"));
  EXPECT_TRUE(r.logHas("[Rename] File '" + v.path("out/plain.txt") + "' was renamed to '" +
                       v.path("out/na\\xEFve.txt") + "'."));
  EXPECT_TRUE(r.logHas("[Delete] File '" + v.path("src/caf\\xE9.txt") + "' was removed."));
  // A byte that a conversion gave up on would show as U+FFFD or as '?'. Neither may appear
  // anywhere in the log.
  EXPECT_FALSE(r.log.contains(QChar(0xFFFD)) || r.log.contains("caf?")) << qPrintable(r.log);
}

// The path goes in as a QString made by QFile::decodeName. The run finds the file only if it turns
// that string back into the same bytes.
TEST(FileNamesEndToEnd, AJobFileNamedOnTheCommandLineByItsBytesIsFound) {
  VarkelRun v;
  ASSERT_READY(v);
  const QByteArray dir = QFile::encodeName(v.path("jobs"));
  ASSERT_TRUE(raw_tree::writeBelow(dir, {"\xe9t\xe9"}, "job.xml",
                                   "<project><tasks><echo message='found'/></tasks></project>"));
  const RunResult r = v.run({"-job", QFile::decodeName(dir + "/\xe9t\xe9/job.xml")});
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas("[Echo] found\r\n")) << qPrintable(r.log);
  EXPECT_TRUE(r.logHas(v.path("jobs/\\xE9t\\xE9/job.xml"))) << "the path is logged readably";
}

// Names a stranger can give files in a tree that a job copies: each would end a line of
// the log and start one of its own, or move the cursor of a console.
const struct {
  const char* what;
  QByteArray name;
  // This is how the log must show the name: each byte of a control character or line separator,
  // and each byte that is not UTF-8, becomes \x and two upper-case hex digits. A multi-byte
  // character is shown byte by byte, as "\xC2\x85".
  const char* shown;
} kHostileNames[] = {
    {"a line feed", "lf\nINJECTED.txt", "lf\\x0AINJECTED.txt"},
    {"a carriage return", "cr\rINJECTED.txt", "cr\\x0DINJECTED.txt"},
    {"both", "crlf\r\nINJECTED.txt", "crlf\\x0D\\x0AINJECTED.txt"},
    {"a tab", "tab\tINJECTED.txt", "tab\\x09INJECTED.txt"},
    {"a vertical tab", "vt\x0bINJECTED.txt", "vt\\x0BINJECTED.txt"},
    {"an escape sequence", "esc\x1b[2KINJECTED.txt", "esc\\x1B[2KINJECTED.txt"},
    {"DEL", "del\x7fINJECTED.txt", "del\\x7FINJECTED.txt"},
    {"the C1 next line", "nel\xc2\x85INJECTED.txt", "nel\\xC2\\x85INJECTED.txt"},
    {"the line separator", "ls\xe2\x80\xa8INJECTED.txt", "ls\\xE2\\x80\\xA8INJECTED.txt"},
    {"the paragraph separator", "ps\xe2\x80\xa9INJECTED.txt", "ps\\xE2\\x80\\xA9INJECTED.txt"},
    {"a byte that is not UTF-8, then a line feed", "latin\xe9\nINJECTED.txt", "latin\\xE9\\x0AINJECTED.txt"},
};

// The first character of the text that a line of the log must not hold, or -1.
int strayControlAt(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    const ushort c = text.at(i).unicode();
    // CR and LF are the log's own line ends and are skipped here. A name turned into one is caught
    // by the split in the test instead.
    if (c == '\r' || c == '\n') continue;
    // Flags C0 controls (tab, vertical tab and escape among them), DEL, the C1 range and the two
    // Unicode separators. For "a\tb" it returns 1.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return i;
  }
  return -1;
}

// The files must keep their exact bytes on disk. No line of r.log or r.out may start with
// INJECTED, and neither may hold a stray control character.
TEST(FileNamesEndToEnd, ControlCharactersInNamesAreShownByTheirBytesAndForgeNoLine) {
  VarkelRun v;
  ASSERT_READY(v);
  const QByteArray src = QFile::encodeName(v.path("src"));
  for (const auto& n : kHostileNames) ASSERT_TRUE(raw_tree::writeBelow(src, {}, n.name, n.what)) << n.what;
  // A line feed in a directory name makes the copy escape a character in the middle of a path, not
  // only at its end.
  ASSERT_TRUE(raw_tree::writeBelow(src, {"dir\nINJECTED"}, "inner.txt", "inner"));
  // The scan walks into a directory that such a name leads to.
  ASSERT_TRUE(raw_tree::writeBelow(QFile::encodeName(v.path(".")), {"rules\nINJECTED"}, "varkel.xml",
                                   "<project><solutions><solution type='files' name='other'><output>"
                                   "<fileset id='all' dir='.'><include name='*'/></fileset>"
                                   "</output></solution></solutions></project>"));
  v.writeFilesProject("proj", v.path("src"));
  // &#10; is a line feed, so the second target names the directory written above, and the scan
  // must walk into it.
  v.write("varkel.xml",
          "<project><scan><targets><target path='proj'/><target path='rules&#10;INJECTED'/>"
          "</targets></scan></project>");
  // The job's own texts are its author's: only what the tasks make of them is looked at.
  v.writeJob("job.xml", v.inDir("<tasks>\n"
                                "<setvar name='log.filter.task.details' value='0'/>\n"
                                "<copy todir='DIR/out'><fileset dir='DIR/src'><include name='*'/></fileset></copy>\n"
                                "<libs name='proj' output='DIR/libout' filesetids='all'/>\n"
                                "<copy file='DIR/src/lf&#10;INJECTED.txt' tofile='DIR/one/cr&#13;INJECTED.txt'/>\n"
                                "<rename src='DIR/one/cr&#13;INJECTED.txt' newname='tab&#9;INJECTED.txt'/>\n"
                                "<mkdir dir='DIR/made/ls&#8232;INJECTED'/>\n"
                                "<exec exe='DIR/src/lf&#10;INJECTED.txt' dir='DIR/made/ls&#8232;INJECTED'\n"
                                "      catchoutput='yes' output='DIR/made/out&#10;INJECTED.txt' failonerror='no'/>\n"
                                "<delete><fileset dir='DIR/out'><include name='*'/></fileset></delete>\n"
                                "<printprojects details='yes' file='DIR/projects.txt'/>\n"
                                "</tasks>"));

  // In the job, &#13;, &#9; and &#8232; are carriage return, tab and U+2028. The exec has
  // failonerror='no', so the run goes on whatever the exec gives, and only the lines it logs
  // matter.
  const RunResult r = v.run({"-pmanifest", "varkel.xml", "-job", "job.xml"});
  ASSERT_EQ(0, r.exitCode) << qPrintable(r.log);

  // The files are the names they were.
  raw_tree::Names copied{"dir\nINJECTED/"};
  for (const auto& n : kHostileNames) copied << n.name;
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, raw_tree::entriesBelow(src + "/../libout"));
  // The fileset delete removes files only, so the directory stays.
  EXPECT_EQ(raw_tree::Names{"dir\nINJECTED/"}, raw_tree::entriesBelow(src + "/../out")) << "every file was removed";
  // The single-file copy made the cr name, and the rename turned it into the tab name.
  EXPECT_EQ(raw_tree::Names{"tab\tINJECTED.txt"}, raw_tree::entriesBelow(src + "/../one"));
  EXPECT_EQ(raw_tree::Names{"ls\xe2\x80\xa8INJECTED/"}, raw_tree::entriesBelow(src + "/../made"));
  // What the print task writes into its file is not the log: the names stand as they are.
  EXPECT_TRUE(v.read("projects.txt").contains(v.path("rules\nINJECTED/varkel.xml")));

  for (const QString& output : {r.log, r.out}) {
    // Splits the output at every character a reader might take for a line break. A name let
    // through raw would leave a piece that starts with INJECTED.
    const QStringList lines = output.split(QRegularExpression("[\\r\\n\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    for (const QString& line : lines) EXPECT_FALSE(line.startsWith("INJECTED")) << qPrintable(line);
    const int at = strayControlAt(output);
    // Shows 100 characters starting 80 before the stray one. qMax keeps the start at 0 when the
    // stray character is near the beginning.
    EXPECT_EQ(-1, at) << qPrintable(output.mid(qMax(0, at - 80), 100));
  }

  // Builds the expected logged form of a name: the run directory's path, then the escaped name.
  const auto shownIn = [&](const char* dir, const char* shown) { return v.path(dir) + '/' + shown; };
  for (const auto& n : kHostileNames) {
    SCOPED_TRACE(n.what);
    // ". Task ID: " must follow the whole message, which shows the escaped name did not end the
    // line early.
    EXPECT_TRUE(r.logHas("[TaskCopyFiles] File '" + shownIn("src", n.shown) + "' was copied to '" +
                         shownIn("out", n.shown) + "'. Task ID: "));
    EXPECT_TRUE(r.logHas("[Utils.CopyFiles] File '" + shownIn("src", n.shown) + "' was copied to '" +
                         shownIn("libout", n.shown) + "'\r\n"));
    EXPECT_TRUE(r.logHas("[Delete] File '" + shownIn("out", n.shown) + "' was removed. Task ID: "));
  }
  const struct {
    const char* what;
    QString line;
  } lines[] = {
      {"the walk into a directory", "[TaskCopyFiles] File '" + v.path("src/dir\\x0AINJECTED/inner.txt") +
                                        "' was copied to '" + v.path("out/dir\\x0AINJECTED/inner.txt") + "'."},
      // The continuation lines of the task's own block stay as they are.
      {"a copy's block", "[CopyFiles] Try to copy files. \r\n    File: '" + v.path("src/lf\\x0AINJECTED.txt") +
                             "'.\r\n    To file: '" + v.path("one/cr\\x0DINJECTED.txt") + "'.\r\n"},
      {"a copy of one file", "[TaskCopyFiles] File '" + v.path("src/lf\\x0AINJECTED.txt") + "' was copied to '" +
                                 v.path("one/cr\\x0DINJECTED.txt") + "'."},
      {"a rename", "[Rename] File '" + v.path("one/cr\\x0DINJECTED.txt") + "' was renamed to '" +
                       v.path("one/tab\\x09INJECTED.txt") + "'."},
      {"a new directory",
       "[Mkdir] Directory '" + v.path("made/ls\\xE2\\x80\\xA8INJECTED") + "' was created successfully."},
      {"the scan", "[RulesEnum] [Process rule] Try to process the build rules file: '" +
                       v.path("rules\\x0AINJECTED/varkel.xml") + "'."},
      {"the project table",
       "[FileFound] New project added. Name: other. Path: " + v.path("rules\\x0AINJECTED/varkel.xml") + ". Type: "},
      {"the listing in the log",
       QString("Definition file:").leftJustified(21) + " " + v.path("rules\\x0AINJECTED/varkel.xml") + "\n"},
  };
  for (const auto& l : lines) EXPECT_TRUE(r.logHas(l.line)) << l.what << ": " << qPrintable(l.line);
}

}  // namespace
