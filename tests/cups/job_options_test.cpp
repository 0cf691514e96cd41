// The CUPS filter's table of what a print job may ask: the words it turns
// into FOLIAN options and the words it refuses, each accepted list read
// back by FOLIAN's own option reader; the job title as literal text; the
// queue's paper from its PPD.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cups/cups.h"
#include "driver/driver.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"
#include "support/run.h"
#include "titles/titles.h"

namespace {

class JobOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    // The title's compiled lines are heap blocks kept in their slot.
    for (int slot : {kHeaderLinesSlot, kTitleLinesSlot}) {
      if (listRestoreSlot(slot)) listFreeAll();
      listSaveSlot(slot);
    }
    resetSettings();
    resetFileLists();
    resetTemplates();
    resetOutput();
    recomputeFontGeometry();
    setStartupDefaults();
  }
};

// FOLIAN's option reader over the filter's arguments as the filter passes
// them: every one must be read as an option, the listing must go to
// standard output, and no file may be opened or named.
void expectFolianReadsOnlyOptions(const std::vector<std::string>& options,
                                  const std::string& label) {
  std::vector<std::string> words = {"FOLIAN.EXE"};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), {"/O-", "--", "-"});
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  int first = -1;
  OptionError error;
  // A value FOLIAN refuses is its to report; what matters is that the
  // reader never stops early at a file specification.
  if (!readOptions(nullptr, static_cast<int>(argv.size()), argv.data(), &first, &error)) return;
  EXPECT_EQ(first, static_cast<int>(argv.size()) - 1) << label;
  EXPECT_EQ(settings.outputKind, kOutputStandard) << label;
  EXPECT_EQ(settings.macroFileOn, 0) << label;
  EXPECT_EQ(settings.networkJobOn, 0) << label;
  EXPECT_EQ(settings.headerFileHandle, 0) << label;
}

TEST_F(JobOptionsTest, WordsAJobMayGive) {
  struct Case {
    std::string options;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      // CUPS's own options that are not FOLIAN's are left for others.
      {"columns=3 landscape number-up=1 job-uuid=urn:uuid:1 finishings=3", {"/C3"}},
      // A value is FOLIAN's to check: columns=9 fails with its reason.
      {"columns=9", {"/C9"}},
      {"sides=two-sided-long-edge page-ranges=2-3,7-9", {"/DL", "/RP2-3"}},
      {"sides=two-sided-short-edge", {"/DS"}},
      {"sides=one-sided", {}},
      {"media=iso_a4_210x297mm", {"/GA4"}},
      {"media=Letter,Plain,Tray1", {"/GLETTER"}},
      {"PageSize=Legal", {"/GLEGAL"}},
      {"media=Executive", {}},
      {"folian='/N /W4'", {"/N", "/W4"}},
      // lp -o folian="/N /W4" from a shell: lp splits the rest at the blank.
      {"folian=/N /W4", {"/N", "/W4"}},
      // Letters are raised; values kept as given.
      {"folian=/c2 /dl /fp /e4 /z", {"/C2", "/Dl", "/Fp", "/E4", "/Z"}},
      {"folian=\"/T'My Notes $PN' /H'$JR$FN~page $PN' /A /B /IL5 /K /L40\"",
       {"/TMy Notes $PN", "/H$JR$FN~page $PN", "/A", "/B", "/IL5", "/K", "/L40"}},
      {"folian='/RL10-20 /X2 /P2 /S4 /GA4'", {"/RL10-20", "/X2", "/P2", "/S4", "/GA4"}},
      // A contents sheet and wrap marks are layout too.
      {"folian='/q /V /N'", {"/Q", "/V", "/N"}},
      // A word that names no path is an option: here the title "mp/...",
      // raised so that no later /tmp/... can make it a path.
      {"/tmp/folian-no-such-file", {"/Tmp/folian-no-such-file"}},
  };
  for (const Case& c : cases) {
    reset();
    std::vector<std::string> options;
    JobRefusalReport report;
    EXPECT_TRUE(folianOptionsForJob({.options = c.options}, &options, &report))
        << c.options << ": " << jobRefusalText(report);
    EXPECT_EQ(options, c.expected) << c.options;
    expectFolianReadsOnlyOptions(options, c.options);
  }
}

TEST_F(JobOptionsTest, WordsRefusedWithTheWordAndWhy) {
  struct Case {
    std::string options;
    JobRefusal refusal;
    std::string word;
  } cases[] = {
      // Another user's held job, the filter's environment, the output.
      {"folian=/H@/var/spool/cups/d00001-001", JobRefusal::NamesFile,
       "/H@/var/spool/cups/d00001-001"},
      {"folian=/h@notes.txt", JobRefusal::NamesFile, "/h@notes.txt"},
      {"folian=/M/proc/self/environ", JobRefusal::NamesFile, "/M/proc/self/environ"},
      {"folian=/O/tmp/out.pcl", JobRefusal::NamesOutput, "/O/tmp/out.pcl"},
      {"folian=/o", JobRefusal::NamesOutput, "/o"},
      {"folian='/N /OLPT1 /W4'", JobRefusal::NamesOutput, "/OLPT1"},
      {"folian=/Jcapture", JobRefusal::RunsProgram, "/Jcapture"},
      // An existing path would end FOLIAN's options there.
      {"folian=/etc/passwd", JobRefusal::ExistingPath, "/etc/passwd"},
      {"/etc/passwd", JobRefusal::ExistingPath, "/etc/passwd"},
      {"folian=/usr/*", JobRefusal::ExistingPath, "/usr/*"},
      {"folian=/tmp", JobRefusal::ExistingPath, "/tmp"},
      // A file specification, or a word that is no option.
      {"folian=notes.txt", JobRefusal::NotAnOption, "notes.txt"},
      {"folian='/N -'", JobRefusal::NotAnOption, "-"},
      {"folian=/", JobRefusal::NotAnOption, "/"},
      {"folian=/3", JobRefusal::NotAnOption, "/3"},
      // The text's escape bytes sent to the printer as commands.
      {"folian=/U27", JobRefusal::NotForJobs, "/U27"},
      {"columns=3 folian=/N /M/etc/shadow", JobRefusal::NamesFile, "/M/etc/shadow"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options;
    JobRefusalReport report;
    EXPECT_FALSE(folianOptionsForJob({.options = c.options}, &options, &report)) << c.options;
    EXPECT_EQ(report.refusal, c.refusal) << c.options;
    EXPECT_EQ(report.word, c.word) << c.options;
    const std::string text = jobRefusalText(report);
    EXPECT_NE(text.find(c.word), std::string::npos) << text;
  }
}

TEST_F(JobOptionsTest, RefusalTextIsOneLineOfTheJobsWord) {
  JobRefusalReport report = {JobRefusal::NotAnOption,
                             "x\nPAGE: 99 1\rATTR: y" + std::string(200, 'z')};
  const std::string text = jobRefusalText(report);
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("xPAGE: 99 1ATTR: y"), std::string::npos) << text;
  EXPECT_LT(text.size(), 160u) << text;
}

// The title, copies and the queue's paper come first, in that order, and
// the job's own options after them override.
TEST_F(JobOptionsTest, TitleCopiesAndQueuePaperFirst) {
  std::vector<std::string> options;
  JobRefusalReport report;
  ASSERT_TRUE(folianOptionsForJob(
      {.title = "notes", .copies = 3, .options = "media=Letter folian=/T", .ppdPaper = "A4"},
      &options, &report));
  EXPECT_EQ(options, (std::vector<std::string>{"/Tnotes$MC$Fd  $Ft  Pg $PN", "/GA4", "/X3",
                                               "/GLETTER", "/T"}));
  expectFolianReadsOnlyOptions(options, "title");
}

// A title is text: template codes, line breaks and blanks marks print as
// themselves, control bytes are dropped, and it never becomes an option.
TEST_F(JobOptionsTest, JobTitleIsLiteralText) {
  struct Case {
    std::string title;
    std::string option;
  } cases[] = {
      {"notes", "/Tnotes$MC$Fd  $Ft  Pg $PN"},
      {"a~b_c$PN 100%", "/Ta$~b$_c$$PN 100%$MC$Fd  $Ft  Pg $PN"},
      {"tab\there\r\n", "/Ttabhere$MC$Fd  $Ft  Pg $PN"},
      {"/O/etc/x", "/T/O/etc/x$MC$Fd  $Ft  Pg $PN"},
      {"Données été", "/TDonnées été$MC$Fd  $Ft  Pg $PN"},
      // A lead byte without its continuation does not take the next byte.
      {"a\xc3\x01"
       "b\xe2\x82",
       "/Ta\xc3"
       "b\xe2\x82$MC$Fd  $Ft  Pg $PN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jobTitleOption(c.title), c.option) << c.title;
    // FOLIAN compiles it to one line whose only fields are its own three.
    reset();
    const std::string source = c.option.substr(2);
    ASSERT_EQ(compileTemplate(TemplateKind::Title, false, source.c_str(), source.size()), 1)
        << c.title;
    EXPECT_EQ(compiledTitle.fieldCount[0], 3) << c.title;
    EXPECT_EQ(compiledTitle.fieldKind[0][0], FileDateShort) << c.title;
  }
}

// A long title is cut to whole characters and escapes, so that FOLIAN's
// title stays one line with its page number.
TEST_F(JobOptionsTest, LongTitleIsCutWhole) {
  for (const std::string& title : {std::string(400, '$'), std::string(400, 'a'), [] {
                                     std::string text;
                                     for (int i = 0; i < 200; ++i) text += "é";
                                     return text;
                                   }()}) {
    const std::string option = jobTitleOption(title);
    const std::string literal = option.substr(2, option.size() - 2 - 19);
    EXPECT_LE(literal.size(), 150u);
    EXPECT_GE(literal.size(), 75u);
    EXPECT_NE(literal.back(), '\xc3');  // no character cut in two
    if (title[0] == '$') {
      EXPECT_EQ(literal.size() % 2, 0u);  // no "$" cut from its pair
    }
    reset();
    const std::string source = option.substr(2);
    ASSERT_EQ(compileTemplate(TemplateKind::Title, false, source.c_str(), source.size()), 1);
    EXPECT_EQ(compiledTitle.fieldCount[0], 3);
  }
}

TEST_F(JobOptionsTest, QueuePaperFromThePpd) {
  struct Case {
    std::string ppd;
    std::string paper;
  } cases[] = {
      {"*PPD-Adobe: \"4.3\"\n*DefaultPageSize: Letter\n*PageSize A4/A4: \"\"\n", "LETTER"},
      {"*PPD-Adobe: \"4.3\"\r\n*DefaultPageSize: A4\r\n", "A4"},
      {"*DefaultPageSize:\tLegal", "LEGAL"},
      {"*DefaultPageSize: Executive\n", ""},
      {"*PageSize A4/A4: \"\"\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ppdDefaultPaper(c.ppd), c.paper) << c.ppd;
}

// Syntax highlighting: on by the queue's default or the job's highlight=,
// off by highlight=false; the language is the one named, else told by the
// job's title as the name of the file printed (its last component, without
// control bytes), else by the text's first line.
TEST_F(JobOptionsTest, HighlightingFromTheQueueAndTheJob) {
  struct Case {
    bool queue;
    std::string title;
    std::string options;
    std::string word;  // the highlighting option, "" for none
  } cases[] = {
      {false, "main.c", "", ""},
      {true, "main.c", "", "/Y@main.c"},
      {true, "/home/me/src/tool.py", "", "/Y@tool.py"},
      {true, "", "", "/Y"},
      {true, "a\tb\x1b[2Jc.sh", "", "/Y@ab[2Jc.sh"},  // control bytes dropped
      {true, "main.c", "highlight=false", ""},
      {true, "main.c", "Highlight=Off", ""},
      {false, "main.c", "highlight", "/Y@main.c"},
      {false, "main.c", "highlight=yes", "/Y@main.c"},
      {false, "notes", "highlight=python", "/Ypython"},
      {true, "notes", "highlight=false highlight=rust", "/Yrust"},
  };
  for (const Case& c : cases) {
    reset();
    std::vector<std::string> options;
    JobRefusalReport report;
    ASSERT_TRUE(folianOptionsForJob(
        {.title = c.title, .options = c.options, .ppdHighlight = c.queue}, &options, &report))
        << c.options << jobRefusalText(report);
    std::string word;
    for (const std::string& option : options) {
      if (option.compare(0, 2, "/Y") == 0) word = option;
    }
    EXPECT_EQ(word, c.word) << c.title << " " << c.options;
    expectFolianReadsOnlyOptions(options, c.options);
  }
  // The job may also give /Y itself among its FOLIAN options.
  std::vector<std::string> options;
  JobRefusalReport report;
  ASSERT_TRUE(folianOptionsForJob({.options = "folian=/YC++"}, &options, &report));
  EXPECT_EQ(options, (std::vector<std::string>{"/YC++"}));
}

TEST_F(JobOptionsTest, QueueHighlightingFromThePpd) {
  struct Case {
    std::string ppd;
    bool highlight;
  } cases[] = {
      {"*OpenUI *Highlight: Boolean\n*DefaultHighlight: True\n", true},
      {"*DefaultHighlight: False\r\n", false},
      {"*DefaultHighlight:\ttrue", true},
      {"*DefaultPageSize: A4\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ppdDefaultHighlight(c.ppd), c.highlight) << c.ppd;
  // The packaged PPDs highlight by default.
  for (const char* ppd : {"/cups/folian.ppd", "/cups/folian-pdf.ppd"}) {
    EXPECT_TRUE(ppdDefaultHighlight(readFile(std::string(FOLIAN_SOURCE_DIR) + ppd))) << ppd;
  }
}

}  // namespace
