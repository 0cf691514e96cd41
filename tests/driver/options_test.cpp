// The option reader: every accepted value of the option table, the range
// syntax, the environment text and the order in which options apply; every
// refusal with its value and message (the screen that follows is covered
// end to end).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ascii/ascii.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "files/files.h"
#include "output/output.h"
#include "settings/settings.h"
#include "support/run.h"
#include "titles/titles.h"

namespace {

// Each test starts from reset settings, file lists, templates and output, then the startup
// defaults; table-driven tests call SetUp again between cases to get the same fresh state.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetFileLists();
    resetTemplates();
    resetOutput();
    recomputeFontGeometry();
    setStartupDefaults();
  }
  void TearDown() override {
    // Closes a header file that a /H@ option left open, so its handle does not carry into the next
    // case or test.
    if (settings.headerFileHandle > 0) dosClose(settings.headerFileHandle);
  }

  // Runs the reader over "FOLIAN.EXE" and `args`, which it must accept;
  // returns the index of the first file specification.
  static int read(std::vector<std::string> args, const char* environment = nullptr) {
    // The program name fills argv[0], so the index readOptions returns counts that slot: in
    // {"/C3", "FILE.TXT"} the file is at index 2.
    args.insert(args.begin(), "FOLIAN.EXE");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // argv ends in a null pointer like a real one, but argc counts only the strings.
    argv.push_back(nullptr);
    int first = -1;
    OptionError error;
    EXPECT_TRUE(
        readOptions(environment, static_cast<int>(args.size()), argv.data(), &first, &error))
        << refusalMessage(error);
    return first;
  }
};

// The field is a closure read after the options are applied, so one table can check settings of
// any integer type as a long.
struct Case {
  std::vector<std::string> args;
  std::function<long()> field;
  long expected;
};

// Unlike read, this builds argv without a trailing null and passes argv.size() as argc; reset runs
// before each case so no setting carries over from the one before.
void runCases(const std::vector<Case>& cases, const std::function<void()>& reset) {
  for (const Case& c : cases) {
    reset();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "FOLIAN.EXE");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    int first = 0;
    OptionError error;
    std::string shown;
    // The case's options joined by spaces, shown with any failure.
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_TRUE(readOptions(nullptr, static_cast<int>(argv.size()), argv.data(), &first, &error))
        << shown << refusalMessage(error);
    EXPECT_EQ(c.field(), c.expected) << shown;
  }
}

TEST_F(OptionsTest, EveryNumericOptionSetsItsField) {
  PrintSettings& s = settings;
  // f captures a reference to the settings field and returns a closure that reads it later;
  // f(s.copies) reads copies when the case is checked, not when the table is built.
  auto f = [](auto& field) { return [&field] { return static_cast<long>(field); }; };
  std::vector<Case> cases = {
      {{"/c3"}, f(s.columnsPerPage), 3},
      {{"/C5"}, f(s.columnsPerPage), 5},
      {{"/C1", "/C4"}, f(s.columnsPerPage), 4},
      {{"/C3/E4"}, f(s.columnsPerPage), 3},  // one argument is one option
      {{"/C3/E4"}, f(s.expandTabsOn), 0},
      {{"/BL"}, f(s.binderMode), 1},
      {{"/Bv"}, f(s.binderMode), 1},
      {{"/BS"}, f(s.binderMode), 2},
      {{"/Bh"}, f(s.binderMode), 2},
      {{"/B0"}, f(s.binderMode), 1},
      {{"/B1"}, f(s.binderMode), 2},
      {{"/B"}, f(s.binderMode), 1},
      {{"/B"}, f(s.bindingDefaulted), 1},
      {{"/BS"}, f(s.bindingDefaulted), 0},
      {{"/B", "/BS"}, f(s.bindingDefaulted), 0},
      {{"/BN"}, f(s.binderMode), 1},
      {{"/Bn"}, f(s.noHolePunchMarkers), 1},
      {{"/BN"}, f(s.bindingDefaulted), 1},
      {{"/BS"}, f(s.noHolePunchMarkers), 0},
      {{"/D"}, f(s.duplexMode), 1},
      {{"/D"}, f(s.duplexDefaulted), 1},
      {{"/DL"}, f(s.duplexMode), 1},
      {{"/Ds"}, f(s.duplexMode), 2},
      {{"/D1"}, f(s.duplexMode), 2},
      {{"/DS"}, f(s.duplexDefaulted), 0},
      {{"/DM"}, f(s.duplexMode), 1},
      {{"/DM"}, f(s.manualDuplex), 1},
      {{"/DS", "/DM"}, f(s.duplexMode), 2},  // an earlier short edge stays
      {{"/E4"}, f(s.tabWidth), 4},
      {{"/E4"}, f(s.expandTabsOn), 1},
      {{"/S10"}, f(s.tabWidth), 10},
      {{"/S3"}, f(s.tabStopsOn), 1},
      {{"/F"}, f(s.noFrameLines), 1},
      {{"/F0"}, f(s.noFrameLines), 1},
      {{"/F1"}, f(s.squeezeBlankLines), 1},
      {{"/F2"}, f(s.formFeedAsLineEnd), 1},
      {{"/F3"}, f(s.compressText), 1},
      {{"/Fp"}, f(s.pageFormat), 1},
      {{"/FP", "/FC"}, f(s.pageFormat), 0},
      {{"/I7"}, f(s.leftIndent), 7},
      {{"/IL12"}, f(s.leftIndent), 12},
      {{"/Ir3"}, f(s.rightIndent), 3},
      {{"/IT3"}, f(s.topIndent), 3},
      {{"/IB4"}, f(s.bottomIndent), 4},
      {{"/IL5", "/IT"}, f(s.leftIndent), 0},  // one character: the left indent
      {{"/K"}, f(s.keepFilesTogether), 1},
      {{"/L50"}, f(s.linesPerColumn), 50},
      {{"/L10"}, f(s.linesPerColumnGiven), 1},
      {{"/L68"}, f(s.linesPerColumn), 68},
      {{"/N"}, f(s.lineNumbersOn), 1},
      {{"/N"}, f(s.lineNumberRestart), 0},
      {{"/N0"}, f(s.lineNumberRestart), 1},
      {{"/Nx"}, f(s.lineNumberRestart), 1},
      {{"/N0"}, f(s.lineNumberEvery), 1},
      {{"/N100"}, f(s.lineNumberEvery), 100},
      {{"/N-1"}, f(s.lineNumbersOn), 1},
      {{"/O"}, f(s.dryRun), 1},
      {{"/OLIST.TXT", "/O"}, f(s.dryRun), 1},
      {{"/O2"}, f(s.outputKind), -1},
      {{"/Ofile.prn"}, f(s.outputKind), 1},
      {{"/P"}, f(s.paperSource), 1},
      {{"/P-1"}, f(s.paperSource), 1},
      {{"/P2"}, f(s.paperSource), 2},
      {{"/P4"}, f(s.paperSource), 4},
      {{"/Q"}, f(s.contentsFirst), 1},
      {{"/q7"}, f(s.contentsFirst), 1},  // its value is ignored
      {{"/T"}, f(s.titleOn), 0},
      {{"/T", "/TX"}, f(s.titleOn), 1},
      {{"/U1"}, f(s.escapeSubstitute), 1},
      {{"/U255"}, f(s.escapeSubstitute), 255},
      {{"/V"}, f(s.markWrappedLines), 1},
      {{"/v0"}, f(s.markWrappedLines), 1},
      {{"/W"}, f(s.truncateLongLines), 1},
      {{"/W0"}, f(s.truncateLongLines), 1},
      {{"/Wx"}, f(s.truncateLongLines), 1},
      {{"/W-1"}, f(s.truncateLongLines), 1},
      {{"/W40"}, f(s.wrapIndent), 40},
      {{"/W40"}, f(s.truncateLongLines), 0},
      {{"/X3"}, f(s.copies), 3},
      {{"/Z"}, f(s.alphabetizeMode), 1},
      {{"/Za"}, f(s.alphabetizeMode), 1},
      {{"/Z1"}, f(s.alphabetizeMode), 1},
      {{"/Z2"}, f(s.alphabetizeMode), 2},
      {{"/ZF"}, f(s.alphabetizeMode), 2},
      {{"/J"}, f(s.networkJobOn), 1},
  };
  // Reuses the fixture's SetUp as the reset between cases.
  runCases(cases, [this] { SetUp(); });
}

TEST_F(OptionsTest, RangeSyntax) {
  struct RangeCase {
    std::vector<std::string> args;
    int kind;
    uint16_t first, last;
    uint8_t on;
  } cases[] = {
      {{"/RP3-7"}, kRangePages, 3, 7, 1},
      {{"/R5"}, kRangePages, 5, 5, 1},
      {{"/Rp5"}, kRangePages, 5, 5, 1},
      {{"/RL100-"}, kRangeLines, 100, kRangeToEnd, 1},
      {{"/RC-40"}, kRangeColumns, 1, 40, 1},
      {{"/Rc10-80"}, kRangeColumns, 10, 80, 1},
      {{"/RP3-7xyz"}, kRangePages, 3, 7, 1},  // text after the digits is ignored
      {{"/RP-"}, kRangePages, 0, 0, 0},
      {{"/RP1-"}, kRangePages, 0, 0, 0},
      {{"/RP3-7", "/RP1-"}, kRangePages, 0, 0, 0},
      {{"/RP2-3", "/RP5-6"}, kRangePages, 5, 6, 1},
      {{"/RL4-4"}, kRangeLines, 4, 4, 1},
  };
  // Each range case starts from fresh settings; the last option names the case in failure output.
  for (const RangeCase& c : cases) {
    SetUp();
    read(c.args);
    EXPECT_EQ(settings.rangeFirst[c.kind], c.first) << c.args.back();
    EXPECT_EQ(settings.rangeLast[c.kind], c.last) << c.args.back();
    // Only whether the range is on matters, so both sides are compared as booleans.
    EXPECT_EQ(settings.rangeOn[c.kind] != 0, c.on != 0) << c.args.back();
  }
}

TEST_F(OptionsTest, TextOptionsKeepTheirValues) {
  read({"/TPage $PN", "/Jqueue=LASER", "/OLpt3"});
  EXPECT_STREQ(settings.titleTemplate, "Page $PN");
  EXPECT_STREQ(settings.networkJobArgs, "/J queue=LASER");
  EXPECT_EQ(settings.outputName, "LPT3");
  EXPECT_EQ(settings.outputKind, -1);

  // No SetUp separates the two reads below, so the second starts from the settings the first left.
  SetUp();
  read({"/J"});
  EXPECT_STREQ(settings.networkJobArgs, " ");
  read({"/Jabc", "/J"});
  EXPECT_STREQ(settings.networkJobArgs, " J abc");

  // A value longer than the field is cut at 300 characters, and an
  // argument longer than the scratch area is cut without overrunning it.
  SetUp();
  // 5000 characters is far past both the title field and the argument scratch area; the /X2 after
  // it must still apply, showing the reader goes on past the cut value.
  std::string longTitle = "/T" + std::string(5000, 'x');
  read({longTitle, "/X2"});
  EXPECT_EQ(std::strlen(settings.titleTemplate), kTemplateTextSize);
  EXPECT_EQ(settings.copies, 2);
}

TEST_F(OptionsTest, FileSpecificationsStartAtFirstNonOption) {
  // argv[0] is FOLIAN.EXE, argv[1] is /C3, so FILE.TXT at argv[2] gives 2; the /X2 after it is
  // never applied.
  EXPECT_EQ(read({"/C3", "FILE.TXT", "/X2"}), 2);
  EXPECT_EQ(settings.copies, 1);  // /X2 after a file is a file specification
  SetUp();
  // With no file specification the index is one past the last option, here 3, which equals argc.
  EXPECT_EQ(read({"/C3", "/X2"}), 3);
  SetUp();
  EXPECT_EQ(read({"FILE.TXT"}), 1);
}

TEST_F(OptionsTest, AltFontReloadsTheGeometryAndKeepsLinesThatFit) {
  read({"/L50", "/A"});
  EXPECT_EQ(settings.altFontOn, 1);
  EXPECT_DOUBLE_EQ(settings.fontPitch, 16.66);
  EXPECT_STREQ(settings.fontSymbolSet, "10U");
  EXPECT_EQ(settings.linesPerColumn, 50);
  // The settings after a single /A; a second /A must reload the same geometry rather than change
  // it again.
  PrintSettings once = settings;
  SetUp();
  read({"/A", "/A"});
  EXPECT_DOUBLE_EQ(settings.vmi, once.vmi);
  EXPECT_EQ(settings.maxLinesPerColumn, once.maxLinesPerColumn);
}

TEST_F(OptionsTest, HeaderOptionsReplaceEachOther) {
  ScratchDir dir;
  dir.write("ONE.HDR", "one\n");
  dir.write("TWO.HDR", "two\n");
  const std::string one = "/H@" + dir.at("ONE.HDR");
  const std::string two = "/H@" + dir.at("TWO.HDR");

  // A text header counts as one header line.
  read({"/HText $FN"});
  EXPECT_STREQ(settings.headerText, "Text $FN");
  EXPECT_EQ(settings.headerLineCount, 1);

  read({one});
  // The handle is kept so it can be checked as closed after /H.
  const int16_t first = settings.headerFileHandle;
  ASSERT_GT(first, 0);
  EXPECT_STREQ(settings.headerText, "");  // the file replaces the text
  read({two});
  const int16_t second = settings.headerFileHandle;
  ASSERT_GT(second, 0);
  read({"/H"});
  // /H alone drops the header: both files are closed, nothing is left.
  EXPECT_EQ(settings.headerFileHandle, 0);
  EXPECT_EQ(settings.headerLineCount, 0);
  // dosClose returns -1 for each saved handle because /H (or the /H@ that replaced it) has already
  // closed it.
  EXPECT_EQ(dosClose(first), -1);
  EXPECT_EQ(dosClose(second), -1);

  // A later text header closes the file the /H@ opened and clears the handle.
  read({one, "/HLater"});
  EXPECT_EQ(settings.headerFileHandle, 0);
  EXPECT_STREQ(settings.headerText, "Later");
}

TEST(EnvironmentOptionTest, SplitsTheTextIntoTokens) {
  struct EnvCase {
    const char* text;
    std::vector<std::string> tokens;
    int end;  // result after the tokens: -1 used up, -2 not an option
  } cases[] = {
      {"/T'Page of $FN' /X2", {"/TPage of $FN", "/X2"}, -1},
      {"  /C3/E4\t/x2\r\n", {"/C3/E4", "/x2"}, -1},
      {"/T\"it's here\"", {"/Tit's here"}, -1},  // an apostrophe inside double quotes
      {"/Ta'b /K", {"/Ta'b", "/K"}, -1},         // a quote that opens nothing is a character
      {"/T'open to the end", {"/Topen to the end"}, -1},
      {"/T'' /K", {"/T", "/K"}, -1},
      {"/K", {"/K"}, -1},
      {"/T'a'/X2", {"/Ta", "/X2"}, -1},
      {"/X2 FILE.TXT", {"/X2"}, -2},
      {"/1", {}, -2},
      {"/", {}, -2},
      {"X", {}, -2},
      {"", {}, -1},
      {"   ", {}, -1},
  };
  // Each expected token must come back with result 0; a 128-byte buffer receives it.
  for (const EnvCase& c : cases) {
    const char* cursor = c.text;
    char token[128];
    for (const std::string& expected : c.tokens) {
      ASSERT_EQ(nextEnvOption(&cursor, token), 0) << c.text;
      EXPECT_EQ(std::string(token), expected) << c.text;
    }
    // After the last token comes the end code, and the cursor is set to null whether the text was
    // used up or held a word that is not an option.
    EXPECT_EQ(nextEnvOption(&cursor, token), c.end) << c.text;
    EXPECT_EQ(cursor, nullptr) << c.text;
    if (c.end == -1) {
      // When the text is used up the token buffer is left empty.
      EXPECT_STREQ(token, "") << c.text;
    }
  }
}

TEST_F(OptionsTest, EnvironmentOptionsComeFirstAndTheCommandLineOverrides) {
  // The environment sets /T, /X2 and /c4 first; the command line's /X3 then overrides the copies,
  // and the returned index counts only argv, so A.TXT is at 2.
  EXPECT_EQ(read({"/X3", "A.TXT"}, "/T'Page of $FN' /X2 /c4"), 2);
  EXPECT_STREQ(settings.titleTemplate, "Page of $FN");
  EXPECT_EQ(settings.copies, 3);
  EXPECT_EQ(settings.columnsPerPage, 4);
}

// environment stays null unless a case supplies FOLIAN text; the last two cases pair a good
// command line with a refused environment value.
struct RefusedCase {
  std::vector<std::string> args;
  Refusal refusal;
  char letter;
  std::string message;
  const char* environment = nullptr;
};

TEST_F(OptionsTest, RefusalsNameTheOptionAndTheirMessage) {
  const std::string tooLong(100, 'A');
  const std::vector<RefusedCase> cases = {
      {{"/?"}, Refusal::UnknownOption, '?', "\nUnknown Option /?\n"},
      {{"/#"}, Refusal::UnknownOption, '#', "\nUnknown Option /#\n"},
      {{"/1"}, Refusal::UnknownOption, '1', "\nUnknown Option /1\n"},
      // A lone "/" has no letter: the message holds the NUL as printed.
      {{"/"}, Refusal::UnknownOption, '\0', std::string("\nUnknown Option /\0\n", 19)},
      {{"/C0"}, Refusal::OutOfRange, 'C', "\nOption Value Out Of Range (/C)\n"},
      {{"/C6"}, Refusal::OutOfRange, 'C', "\nOption Value Out Of Range (/C)\n"},
      {{"/B5"}, Refusal::OutOfRange, 'B', "\nOption Value Out Of Range (/B)\n"},
      {{"/D7"}, Refusal::OutOfRange, 'D', "\nOption Value Out Of Range (/D)\n"},
      {{"/E0"}, Refusal::OutOfRange, 'E', "\nOption Value Out Of Range (/E)\n"},
      {{"/S11"}, Refusal::OutOfRange, 'S', "\nOption Value Out Of Range (/S)\n"},
      {{"/FQ"}, Refusal::OutOfRange, 'F', "\nOption Value Out Of Range (/F)\n"},
      {{"/GB5"}, Refusal::OutOfRange, 'G', "\nOption Value Out Of Range (/G)\n"},
      {{"/H@NO-SUCH-FILE.TXT"}, Refusal::OutOfRange, 'H', "\nOption Value Out Of Range (/H)\n"},
      {{"/I"}, Refusal::OutOfRange, 'I', "\nOption Value Out Of Range (/I)\n"},
      {{"/IQ5"}, Refusal::OutOfRange, 'I', "\nOption Value Out Of Range (/I)\n"},
      {{"/IL-3"}, Refusal::OutOfRange, 'I', "\nOption Value Out Of Range (/I)\n"},
      {{"/J" + std::string(45, 'j')},
       Refusal::OutOfRange,
       'J',
       "\nOption Value Out Of Range (/J)\n"},
      {{"/L9"}, Refusal::OutOfRange, 'L', "\nOption Value Out Of Range (/L)\n"},
      {{"/L69"}, Refusal::OutOfRange, 'L', "\nOption Value Out Of Range (/L)\n"},
      {{"/M" + tooLong}, Refusal::OutOfRange, 'M', "\nOption Value Out Of Range (/M)\n"},
      {{"/N101"}, Refusal::OutOfRange, 'N', "\nOption Value Out Of Range (/N)\n"},
      {{"/N-5"}, Refusal::OutOfRange, 'N', "\nOption Value Out Of Range (/N)\n"},
      {{"/N99999999999"}, Refusal::OutOfRange, 'N', "\nOption Value Out Of Range (/N)\n"},
      {{"/P3"}, Refusal::OutOfRange, 'P', "\nOption Value Out Of Range (/P)\n"},
      {{"/R5-2"}, Refusal::OutOfRange, 'R', "\nOption Value Out Of Range (/R)\n"},
      {{"/R0"}, Refusal::OutOfRange, 'R', "\nOption Value Out Of Range (/R)\n"},
      {{"/RX3"}, Refusal::OutOfRange, 'R', "\nOption Value Out Of Range (/R)\n"},
      {{"/R3x"}, Refusal::OutOfRange, 'R', "\nOption Value Out Of Range (/R)\n"},
      {{"/U0"}, Refusal::OutOfRange, 'U', "\nOption Value Out Of Range (/U)\n"},
      {{"/U256"}, Refusal::OutOfRange, 'U', "\nOption Value Out Of Range (/U)\n"},
      {{"/W41"}, Refusal::OutOfRange, 'W', "\nOption Value Out Of Range (/W)\n"},
      {{"/X0"}, Refusal::OutOfRange, 'X', "\nOption Value Out Of Range (/X)\n"},
      {{"/Z3"}, Refusal::OutOfRange, 'Z', "\nOption Value Out Of Range (/Z)\n"},
      {{"/OCOM1"}, Refusal::ComPort, 'O', "\nNo COM Device Support\n"},
      {{"/E4", "/S4"},
       Refusal::TabOptionsTogether,
       'S',
       "\nCannot Use Expand Tabs /E And Tab Set /T Together\n"},
      {{"/S4", "/E4"},
       Refusal::TabOptionsTogether,
       'E',
       "\nCannot Use Expand Tabs /E And Tab Set /T Together\n"},
      {{"/H@/dev/null"},
       Refusal::HeaderNotRegular,
       'H',
       "\nHeader File /dev/null Is Not A Regular File\n"},
      {{"/MD:mac.pcl"}, Refusal::MacroPath, 'M', "\nInvalid Macro File Path D:mac.pcl\n"},
      {{},
       Refusal::EnvironmentWord,
       '\0',
       "\nInvalid Option Found In FOLIAN Environment String\n",
       "/C3 word"},
      {{},
       Refusal::EnvironmentWord,
       '\0',
       "\nInvalid Option Found In FOLIAN Environment String\n",
       "/C3 \"x"},
      {{"/C3"}, Refusal::OutOfRange, 'C', "\nOption Value Out Of Range (/C)\n", "/C9"},
      {{"/C3"}, Refusal::OutOfRange, 'Z', "\nOption Value Out Of Range (/Z)\n", "/C4 /Z9"},
  };
  // TearDown first closes any header file the previous case opened before SetUp resets everything.
  for (const RefusedCase& c : cases) {
    TearDown();
    SetUp();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "FOLIAN.EXE");
    // A file specification follows the options, so the reader would reach a file list if it did
    // not refuse.
    args.push_back("A.TXT");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::string shown = c.environment != nullptr ? std::string("FOLIAN=") + c.environment : "";
    for (const std::string& a : c.args) shown += " " + a;
    // -7 is a marker: readOptions must leave first untouched when it refuses.
    int first = -7;
    OptionError error;
    EXPECT_FALSE(
        readOptions(c.environment, static_cast<int>(argv.size()), argv.data(), &first, &error))
        << shown;
    EXPECT_EQ(first, -7) << shown;  // no file list follows a refusal
    EXPECT_EQ(error.refusal, c.refusal) << shown;
    EXPECT_EQ(error.letter, c.letter) << shown;
    EXPECT_EQ(refusalMessage(error), c.message) << shown;
  }
}

TEST_F(OptionsTest, TheReaderStopsAtTheRefusedOption) {
  // The options before it are applied (the usage screen shows their
  // numbers); those after it are not.
  std::vector<std::string> args = {"FOLIAN.EXE", "/C3", "/L40", "/1", "/C4", "/X2", "A.TXT"};
  // No trailing null here; argc is argv.size().
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int first = 0;
  OptionError error;
  EXPECT_FALSE(readOptions(nullptr, static_cast<int>(argv.size()), argv.data(), &first, &error));
  // /C3 and /L40 came before the refused /1 and are applied; /X2 came after it, so copies keeps
  // its default of 1.
  EXPECT_EQ(settings.columnsPerPage, 3);
  EXPECT_EQ(settings.linesPerColumn, 40);
  EXPECT_EQ(settings.copies, 1);
  // A refused /H@ leaves no header file open; an accepted one is dropped
  // only by a later /H.
  OptionError headerError;
  // /dev/null exists but is not a regular file, so /H@ is refused and the name it tried is kept in
  // the error.
  EXPECT_FALSE(applyOption("/H@/dev/null", &headerError));
  EXPECT_EQ(settings.headerFileHandle, 0);
  EXPECT_EQ(headerError.name, "/dev/null");
}

// The limits a row states (which a front end quotes in its messages) are
// the limits the reader keeps: the ends are taken, one past them refused.
TEST_F(OptionsTest, EveryNumberRowStatesTheLimitsItKeeps) {
  // Only upper-case letters are walked; each row must also be found by its lower-case letter and
  // carry the upper-case one.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const OptionRow* row = findOption(letter);
    if (row == nullptr) continue;
    EXPECT_EQ(findOption(lowerAscii(letter)), row);
    EXPECT_EQ(row->letter, letter);
    if (row->value != OptionValue::Number && row->value != OptionValue::OptionalNumber &&
        row->value != OptionValue::OptionalLongNumber) {
      continue;
    }
    // The high end comes from optionHigh rather than from the row, since it can depend on the
    // settings, as the /GA4 check below shows.
    const int32_t high = optionHigh(*row);
    // Both ends and one past each: for /C, accepted at 1 and 5 and refused at 0 and 6 elsewhere in
    // these tests, these are /C1, /C5, /C0 and /C6.
    for (int32_t value : {row->low, high, row->low - 1, high + 1}) {
      SetUp();
      const std::string token = std::string("/") + letter + std::to_string(value);
      OptionError error;
      const bool inside = value >= row->low && value <= high;
      // -1 is no value, which an optional number takes.
      const bool taken = inside || (value == -1 && row->value != OptionValue::Number);
      EXPECT_EQ(applyOption(token.c_str(), &error), taken) << token;
      if (!taken) {
        // Any value refused here must be refused as out of range, not as an unknown option.
        EXPECT_EQ(error.refusal, Refusal::OutOfRange) << token;
      }
    }
  }
  // The lines a column holds follow the paper (A4 is the shorter).
  SetUp();
  // The limit for /L is read under the startup paper, before /GA4 changes it.
  const int32_t letterLines = optionHigh(*findOption('L'));
  OptionError error;
  ASSERT_TRUE(applyOption("/GA4", &error));
  EXPECT_LT(optionHigh(*findOption('L')), letterLines);
  // Letters with no row give a null row.
  EXPECT_EQ(findOption('?'), nullptr);
  EXPECT_EQ(findOption('1'), nullptr);
}

// A default OptionError carries no refusal, and its message is empty.
TEST(RefusalMessageTest, NoneHasNoMessage) { EXPECT_EQ(refusalMessage(OptionError()), ""); }

}  // namespace
