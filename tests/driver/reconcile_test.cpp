// The reconciliation rules that let the run go on (widening, dropping,
// adjusting), the exact lines of the run summary, and the refusals: their
// values and messages, what was printed before them and the settings they
// leave for the usage screen.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "driver/driver.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"
#include "support/run.h"
#include "titles/titles.h"

namespace {

// Fixture over the program's global state: each case reads its results from the global `settings`
// after reconciling. SetUp is called again inside tests so that each case in a table starts from
// startup defaults.
class ReconcileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before the resets, so the list entries left by the last case are freed before the
    // modules start over.
    releaseFiles();  // cases within one test start again
    resetSettings();
    resetFileLists();
    resetTemplates();
    resetOutput();
    recomputeFontGeometry();
    // The startup defaults come last, after the font geometry is recomputed for the reset
    // settings.
    setStartupDefaults();
  }
  void TearDown() override { releaseFiles(); }

  // Releases the files and the compiled template lines of the last case.
  static void releaseFiles() {
    // The three slots are the input files, the compiled header lines and the compiled title lines.
    for (int slot : {kFilesSlot, kHeaderLinesSlot, kTitleLinesSlot}) {
      // Each slot is loaded into the working list, freed, and saved back, so every slot is left
      // empty.
      listRestoreSlot(slot);
      listFreeAll();
      listSaveSlot(slot);
    }
  }

  // Reads `args` as options over `files` entries, reconciles (which must
  // accept them), and returns the console text.
  std::string reconcile(std::vector<std::string> args, int files = 1) {
    OptionError error;
    std::string console;
    EXPECT_TRUE(reconcileWith(std::move(args), files, &console, &error))
        << console << refusalMessage(error);
    return console;
  }

  // The same for options the reconciliation may refuse: returns whether it
  // accepted them, the console text in *console.
  bool reconcileWith(std::vector<std::string> args, int files, std::string* console,
                     OptionError* error) {
    // readOptions takes argv as the program gets it, with the program name at index 0 and the
    // options after it.
    args.insert(args.begin(), "FOLIAN.EXE");
    std::vector<char*> argv;
    // The pointers point into `args`, which lives until this call returns, so argv stays valid
    // through readOptions.
    for (std::string& a : args) argv.push_back(a.data());
    int first = 0;
    // The option syntax must be accepted here. The refusals these tests expect come from
    // reconcileOptions.
    EXPECT_TRUE(readOptions(nullptr, static_cast<int>(argv.size()), argv.data(), &first, error))
        << refusalMessage(*error);
    // Recomputed after the options are read so that, for example, /C shapes the column width
    // before reconciliation checks against it.
    recomputeFontGeometry();
    releaseFiles();
    // Builds the file names C:\F0.TXT, C:\F1.TXT and so on. With `files` = 0 the slot is saved
    // empty, which one /K case relies on.
    for (int i = 0; i < files; ++i) {
      listAppend(("C:\\F" + std::to_string(i) + ".TXT").c_str(), nullptr);
    }
    listSaveSlot(kFilesSlot);
    // The console as FOLIAN.EXE shows it: the notes, then the summary of
    // an accepted run.
    std::string notes;
    // The warnings arrive in `notes`, not on stdout. Only the run summary is captured, so on a
    // refusal the console holds just the notes printed before it.
    const bool accepted = reconcileOptions(error, &notes);
    testing::internal::CaptureStdout();
    if (accepted) printRunSummary();
    *console = notes + testing::internal::GetCapturedStdout();
    return accepted;
  }

  // reconcileWith from a fresh start for a run with /O (a dry run) before
  // `args`, which must be refused: the refusal in *error, the console
  // before it in *console. Returns `args` as a trace of the case.
  std::string refusedRun(const std::vector<std::string>& args, int files, std::string* console,
                         OptionError* error) {
    // Starts over here because the refusal tables run many cases in one test.
    SetUp();
    std::vector<std::string> all = args;
    // /O is put first so that a refused run writes no output. The trace in `shown` leaves it out
    // and ends with a blank.
    all.insert(all.begin(), "/O");
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_FALSE(reconcileWith(all, files, console, error)) << shown;
    return shown;
  }
};

TEST_F(ReconcileTest, DefaultSummary) {
  // The defaults are column format, simplex, letter paper, 2 columns of 83 characters and 66
  // lines, and a tab stop every 8 spaces.
  EXPECT_EQ(reconcile({"/OOUT.PCL"}),
            "\n      Column Format\n"
            "      Output To File OUT.PCL\n"
            "      Simplex (One Side) Mode\n"
            "      Letter Paper\n"
            "       2 Columns Per Side\n"
            "      83 Characters Per Column\n"
            "      66 Lines Of Text Per Column\n"
            "       8 Spaces Per Tab Stop\n");
  EXPECT_EQ(settings.maxLinesPerColumn, 66);
  // File output gives outputKind 1. The printer output of /O2 in the next test gives 0.
  EXPECT_EQ(settings.outputKind, 1);
}

TEST_F(ReconcileTest, SummaryShowsEveryOptionalLine) {
  EXPECT_EQ(reconcile({"/O2", "/FP", "/RP3-3", "/RL5-", "/RC10-40", "/J", "/DM", "/B", "/C3", "/N",
                       "/IL2", "/IR3", "/IT4", "/IB1", "/E4", "/T"},
                      1),
            "\n      Page Format\n"
            "      Printing Page 3 Thru Page 4\n"
            "      Printing Line 5 Thru Last Line\n"
            "      Printing Column 10 Thru Column 40\n"
            "      Output To Printer LPT2\n"
            "      Using Network Capture Job  \n"
            "      Manual Duplex (Both Sides) With Long Binding Mode\n"
            "      Binder Format\n"
            "      Letter Paper\n"
            "       3 Columns Per Side\n"
            "      45 Characters Per Column\n"
            "       2 Space Left Margin\n"
            "       3 Space Right Margin\n"
            "      63 Lines Of Text Per Column\n"
            "       4 Line Top Margin\n"
            "       1 Line Bottom Margin\n"
            "       4 Spaces Per Tab\n"
            "      Long Lines Truncated\n"
            "      No Title Line\n");
  // /O2 sends the output to LPT2, and /J is kept because the output goes to a printer.
  EXPECT_EQ(settings.outputKind, 0);
}

TEST_F(ReconcileTest, AlphabetizeWrapAndBinderLines) {
  std::string out = reconcile({"/O", "/ZF", "/W12", "/DS", "/BN", "/C1"}, 2);
  EXPECT_NE(out.find("      No Output (Dry Run)\n"
                     "      Alphabetical Order For Each File Specification\n"
                     "      Duplex (Both Sides) With Short Binding Mode\n"
                     "      Binder Format Without Hole Punch Markers\n"
                     "      Letter Paper\n"
                     "       1 Columns Per Side\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("      12 Spaces To Indent Continued Lines\n"), std::string::npos) << out;
  EXPECT_EQ(settings.binderMode, 2);  // /BN follows the duplex binding
  // The second run needs its own start; otherwise the /ZF of the first would still be set.
  SetUp();
  out = reconcile({"/O", "/ZA"}, 2);
  EXPECT_NE(out.find("      Alphabetical Order\n"), std::string::npos) << out;
}

// The range is widened to whole sides, or to whole sheets when duplex. With 2 columns, page 3 lies
// on the side holding 3–4. With /D a sheet holds 4, giving 1–4. With /C3 /DS a sheet holds 6, so 8
// gives 7–12. /FP gives no widening.
TEST_F(ReconcileTest, PageRangeWidensToWholeSides) {
  struct Case {
    std::vector<std::string> args;
    uint16_t first, last;
  } cases[] = {
      {{"/RP3-3"}, 3, 4},
      {{"/RP3-3", "/D"}, 1, 4},
      {{"/RP3-3", "/FP"}, 3, 3},
      {{"/RP5-"}, 5, kRangeToEnd},
      {{"/RP8-8", "/C3", "/DS"}, 7, 12},
      {{"/RP2-65519", "/C5", "/D"}, 1, kRangeToEnd},  // never wraps past the end
  };
  for (const Case& c : cases) {
    SetUp();
    std::string out = reconcile(c.args);
    EXPECT_EQ(settings.rangeFirst[kRangePages], c.first) << c.args.front() << out;
    EXPECT_EQ(settings.rangeLast[kRangePages], c.last) << c.args.front();
  }
  SetUp();
  EXPECT_NE(reconcile({"/RP5-"}).find("\n      Printing Page 5 Thru Last Page\n"),
            std::string::npos);
}

// A defaulted binder or duplex value takes the other's binding. /D with /BS gives duplex 2, and
// /DS with /B or /BN gives binder 2.
TEST_F(ReconcileTest, BinderFollowsDuplexWhenOneIsDefaulted) {
  struct Case {
    std::vector<std::string> args;
    int16_t binder, duplex;
  } cases[] = {
      {{"/D", "/BS"}, 2, 2},
      {{"/DS", "/B"}, 2, 2},
      {{"/DS", "/BN"}, 2, 2},
      {{"/DL", "/BL"}, 1, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    reconcile(c.args);
    EXPECT_EQ(settings.binderMode, c.binder) << c.args[0] << c.args[1];
    EXPECT_EQ(settings.duplexMode, c.duplex) << c.args[0] << c.args[1];
  }
}

// /K and /Z are dropped with fewer than two files and kept with two. /J is dropped unless the
// output goes to a printer. /F3 drops /E and /RL when they are given with it.
TEST_F(ReconcileTest, WarningsDropOptionsAndTheRunGoesOn) {
  struct Case {
    std::vector<std::string> args;
    int files;
    const char* warning;  // null: no warning at all
  } cases[] = {
      {{"/O", "/K"}, 1, "\nIgnoring Keep /K Option\n"},
      {{"/O", "/K"}, 0, "\nIgnoring Keep /K Option\n"},
      {{"/O", "/Z"}, 1, "\nIgnoring Alphabetize /Z Option\n"},
      {{"/O", "/K", "/Z"}, 2, nullptr},
      {{"/OFILE.PRN", "/J"}, 1, "\nIgnoring Network Print Job /J Option\n"},
      {{"/O", "/J"}, 1, "\nIgnoring Network Print Job /J Option\n"},
      {{"/O2", "/J"}, 1, nullptr},
      {{"/O", "/F3", "/E4"},
       1,
       "\nIgnoring One Or More Of /E /F1 /F2 /N /RL /S /W With Compression /F3 Option\n"},
      {{"/O", "/F3", "/RL10-20"},
       1,
       "\nIgnoring One Or More Of /E /F1 /F2 /N /RL /S /W With Compression /F3 Option\n"},
      {{"/O", "/F3"}, 1, nullptr},
  };
  for (const Case& c : cases) {
    SetUp();
    std::string out = reconcile(c.args, c.files);
    std::string shown = c.args[1];
    if (c.warning != nullptr) {
      // An rfind at position 0 only matches at the start, so the warning must open the console.
      EXPECT_EQ(out.rfind(c.warning, 0), 0u) << shown << out;
    } else {
      EXPECT_EQ(out.find("Ignoring"), std::string::npos) << shown << out;
    }
  }
  SetUp();
  std::string out = reconcile({"/O", "/F3", "/E4", "/RL10-20"});
  // Tab stops come back on after the compression cleared them.
  EXPECT_NE(out.find("       4 Spaces Per Tab Stop\n"), std::string::npos) << out;
  // The line range dropped under /F3 leaves no "Printing Line" line and a zero first line.
  EXPECT_EQ(out.find("Printing Line"), std::string::npos) << out;
  EXPECT_EQ(settings.rangeFirst[kRangeLines], 0);
  EXPECT_EQ(settings.keepFilesTogether, 0);
}

// The wrap indent is cut to half the column: with /C5 a column is 27 characters, so /W40 becomes
// 27 / 2 = 13. /W5 is kept.
TEST_F(ReconcileTest, ColumnRangeAndWrapIndentFitTheColumn) {
  reconcile({"/O", "/RC10-80"});
  // A column range reaching column 80 turns truncation on. An open-ended range (/RC10-) leaves it
  // off.
  EXPECT_NE(settings.truncateLongLines, 0);
  SetUp();
  reconcile({"/O", "/RC10-", "/W5"});
  EXPECT_EQ(settings.truncateLongLines, 0);
  EXPECT_EQ(settings.wrapIndent, 5);
  SetUp();
  reconcile({"/O", "/C5", "/W40"});  // 27 characters per column
  EXPECT_EQ(settings.charsPerColumn, 27);
  EXPECT_EQ(settings.wrapIndent, 13);
}

// The title takes two lines out of 68. Without a title (/T) the column keeps all 68; a top indent
// of 2 leaves 66 − 2 = 64.
TEST_F(ReconcileTest, TitleLinesComeOutOfTheColumn) {
  reconcile({"/O", "/L60"});
  EXPECT_EQ(settings.linesPerColumn, 60);
  EXPECT_EQ(settings.maxLinesPerColumn, 66);
  SetUp();
  reconcile({"/O", "/L66"});
  EXPECT_EQ(settings.linesPerColumn, 66);
  SetUp();
  reconcile({"/O", "/IT2"});
  EXPECT_EQ(settings.linesPerColumn, 64);
  SetUp();
  reconcile({"/O", "/T"});
  EXPECT_EQ(settings.linesPerColumn, 68);
}

// A 5000-byte header is cut at 4000 with a warning. A header of exactly 4000 bytes is read whole
// with none.
TEST_F(ReconcileTest, LongHeaderFileIsCutAtTheScratchSizeWithAWarning) {
  ScratchDir dir;
  dir.write("LONG.HDR", std::string(5000, 'h'));
  dir.write("EXACT.HDR", std::string(4000, 'h'));
  std::string out = reconcile({"/O", "/H@" + dir.at("LONG.HDR")});
  EXPECT_EQ(out.rfind("\nHeader File Longer Than 4000 Bytes - Rest Ignored\n", 0), 0u) << out;
  EXPECT_EQ(settings.headerFileHandle, 0);  // closed after reading
  SetUp();
  out = reconcile({"/O", "/H@" + dir.at("EXACT.HDR")});
  EXPECT_EQ(out.find("Header File Longer"), std::string::npos) << out;
  EXPECT_EQ(settings.headerFileHandle, 0);
}

// Each case runs from a fresh start with /O first. The console must stay empty because no warning
// comes before these refusals and a refused run prints no summary.
TEST_F(ReconcileTest, RefusalsOfConflictingOptions) {
  struct Case {
    std::vector<std::string> args;
    int files;
    Refusal refusal;
    std::string message;
  } cases[] = {
      {{"/RP2-3"},
       2,
       Refusal::RangeWithFiles,
       "\nCannot Use Range /R Option With Multiple Files\n"},
      {{"/RL5-"}, 3, Refusal::RangeWithFiles, "\nCannot Use Range /R Option With Multiple Files\n"},
      {{"/DL", "/BS"},
       1,
       Refusal::DuplexBinder,
       "\nOption Values For Duplex /D And Binder /B Must Be The Same\n"},
      {{"/D0", "/B1"},
       1,
       Refusal::DuplexBinder,
       "\nOption Values For Duplex /D And Binder /B Must Be The Same\n"},
      {{"/C5", "/IL30"}, 1, Refusal::OutOfRange, "\nOption Value Out Of Range (/I)\n"},
      {{"/C5", "/N", "/IL10", "/IR10"},
       1,
       Refusal::OutOfRange,
       "\nOption Value Out Of Range (/I)\n"},
      {{"/RC1-90"},
       1,
       Refusal::ColumnRangeWidth,
       "\nColumn Range Value /RC90 Greater Than Allowed Width Of 82\n"},
      {{"/C3", "/RC5-60"},
       1,
       Refusal::ColumnRangeWidth,
       "\nColumn Range Value /RC56 Greater Than Allowed Width Of 51\n"},
      {{"/L20", "/IT3"},
       1,
       Refusal::LinesWithIndent,
       "\nCannot Use Lines Per Column /L Option With /IT or /IB\n"},
      {{"/IB2", "/L30"},
       1,
       Refusal::LinesWithIndent,
       "\nCannot Use Lines Per Column /L Option With /IT or /IB\n"},
      {{"/Ta~b"}, 1, Refusal::OutOfRange, "\nOption Value Out Of Range (/T)\n"},
      {{"/L67"}, 1, Refusal::OutOfRange, "\nOption Value Out Of Range (/L)\n"},
      {{"/IT60", "/IB6"}, 1, Refusal::OutOfRange, "\nOption Value Out Of Range (/L)\n"},
  };
  for (const Case& c : cases) {
    std::string console;
    OptionError error;
    const std::string shown = refusedRun(c.args, c.files, &console, &error);
    EXPECT_EQ(error.refusal, c.refusal) << shown;
    EXPECT_EQ(refusalMessage(error), c.message) << shown;
    EXPECT_EQ(console, "") << shown;  // no run summary
  }
}

// Checks the order of the steps. Dropped-option warnings and the header cut are printed before a
// refusal. The line counts left behind are the ones the usage screen shows.
TEST_F(ReconcileTest, RefusalsComeAfterTheWarningsBeforeThemAndLeaveTheirSettings) {
  ScratchDir dir;
  dir.write("LONG.HDR", std::string(5000, 'h'));
  const std::string longHeader = "/H@" + dir.at("LONG.HDR");
  const std::string cut = "\nHeader File Longer Than 4000 Bytes - Rest Ignored\n";
  struct Case {
    std::vector<std::string> args;
    std::string console;  // printed before the refusal
    char letter;
    // The usage screen takes the stored value less 2, so a stored 68 shows as 66.
    int16_t maxLines;  // as the usage screen takes them (less 2)
    int16_t lines;
  } cases[] = {
      // Dropped options are told first.
      {{"/K", "/Z", "/Ta~b"},
       "\nIgnoring Keep /K Option\n\nIgnoring Alphabetize /Z Option\n",
       'T',
       68,
       68},
      // The column checks come before the header is read.
      {{longHeader, "/C5", "/IL30"}, "", 'I', 68, 68},
      // A refused title leaves the column its two lines.
      {{longHeader, "/Ta~b"}, cut, 'T', 68, 68},
      {{"/L68", "/Ta~b"}, "", 'T', 68, 68},
      // The lines the title leaves are checked after the header and the
      // title, with the title's lines taken.
      {{longHeader, "/L67"}, cut, 'L', 66, 67},
      {{longHeader, "/IT60", "/IB6"}, cut, 'L', 0, 0},
  };
  for (const Case& c : cases) {
    std::string console;
    OptionError error;
    const std::string shown = refusedRun(c.args, 1, &console, &error);
    EXPECT_EQ(error.refusal, Refusal::OutOfRange) << shown;
    EXPECT_EQ(error.letter, c.letter) << shown;
    EXPECT_EQ(console, c.console) << shown;
    EXPECT_EQ(settings.maxLinesPerColumn, c.maxLines) << shown;
    EXPECT_EQ(settings.linesPerColumn, c.lines) << shown;
  }
}

// With AsTheyStand the title template is not compiled, so "a~b" is not refused. The wrap indent of
// 60 is still cut to 83 / 2 = 41.
TEST_F(ReconcileTest, GeometryWithoutTemplatesTakesTheTitleLinesAsSet) {
  // The engine's fixture: the title is not compiled, its lines are taken.
  std::strcpy(settings.titleTemplate, "a~b");
  settings.titleOn = 1;
  settings.wrapIndent = 60;
  OptionError error;
  // Unlike reconcileOptions, this call starts from settings written directly, with no option
  // reading.
  ASSERT_TRUE(reconcileGeometry(Templates::AsTheyStand, &error)) << refusalMessage(error);
  EXPECT_EQ(settings.maxLinesPerColumn, 66);
  EXPECT_EQ(settings.linesPerColumn, 66);
  EXPECT_EQ(settings.wrapIndent, 41);
  // Reset so that the second call sees the template without the title flag and indent set above.
  SetUp();
  std::strcpy(settings.titleTemplate, "a~b");
  // Compiling the same template refuses it, reported as a /T value out of range.
  EXPECT_FALSE(reconcileGeometry(Templates::Compile, &error));
  EXPECT_EQ(refusalMessage(error), "\nOption Value Out Of Range (/T)\n");
}

}  // namespace
