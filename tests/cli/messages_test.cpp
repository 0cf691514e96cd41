// The `folian` command's words: refusals in the GNU form with the limits
// of the option table, the closing line and how it names the output.

#include <gtest/gtest.h>

#include <string>

#include "cli/cli.h"
#include "driver/driver.h"
#include "output/output.h"
#include "settings/settings.h"

namespace {

// Each test starts from reset settings, freshly computed font geometry and the startup defaults,
// so limits that depend on the paper, such as the 10-68 of /L below, come from the default page.
class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    recomputeFontGeometry();
    setStartupDefaults();
  }

  // Fills only the refusal kind and the option letter; every other field keeps its default, and
  // callers set width and allowed themselves where a message needs them.
  static OptionError error(Refusal refusal, char letter) {
    OptionError e;
    e.refusal = refusal;
    e.letter = letter;
    return e;
  }
};

TEST_F(MessagesTest, RefusedOptionsSayWhatIsAccepted) {
  // `shown` is the argument as typed and `value` its value part. A null `accepted` makes the text
  // take its limits from the option table (letter 'C' gives "1-5"); a non-null one is quoted as
  // given.
  struct Case {
    std::string shown;
    std::string value;
    OptionError error;
    const char* accepted;
    std::string text;
  } cases[] = {
      {"--columns=9", "9", error(Refusal::OutOfRange, 'C'), nullptr,
       "--columns=9: value out of range (1-5)"},
      {"/X0", "0", error(Refusal::OutOfRange, 'X'), nullptr, "/X0: value out of range (1-32767)"},
      // The limit of /L is what a column holds with the paper of the moment.
      {"/L9", "9", error(Refusal::OutOfRange, 'L'), nullptr, "/L9: value out of range (10-68)"},
      {"--line-numbers=0", "0", error(Refusal::OutOfRange, 'N'), "1-100",
       "--line-numbers=0: value out of range (1-100)"},
      {"/DX", "X", error(Refusal::OutOfRange, 'D'), nullptr, "/DX: invalid value (L, S or M)"},
      {"--media=b5", "b5", error(Refusal::OutOfRange, 'G'), "letter, a4 or legal",
       "--media=b5: invalid value (letter, a4 or legal)"},
      {"/J" + std::string(45, 'j'), std::string(45, 'j'), error(Refusal::OutOfRange, 'J'), nullptr,
       "/J" + std::string(45, 'j') + ": value too long (at most 44 characters)"},
      {"--pages=5-2", "5-2", error(Refusal::OutOfRange, 'R'), nullptr,
       "--pages=5-2: not a range of numbers from 1 up (FIRST-LAST)"},
      {"/1", "", error(Refusal::UnknownOption, '1'), nullptr, "/1: unknown option"},
      {"/OCOM1", "COM1", error(Refusal::ComPort, 'O'), nullptr,
       "/OCOM1: COM ports are not supported"},
      {"/S4", "4", error(Refusal::TabOptionsTogether, 'S'), nullptr,
       "/S4: tab stops (--tabsize, /S) and expanded tabs (--expand-tabs, /E) cannot be used "
       "together"},
      {"--header-file=/no/such/file", "@/no/such/file", error(Refusal::OutOfRange, 'H'), nullptr,
       "--header-file=/no/such/file: No such file or directory"},
  };
  // The argument as typed is streamed on failure, so a broken case can be told from the others.
  for (const Case& c : cases) {
    EXPECT_EQ(optionRefusalText(c.shown, c.value, c.error, c.accepted), c.text) << c.shown;
  }
}

TEST_F(MessagesTest, RefusalsOfTheReconciliationNameTheOptionsInBothForms) {
  // The two numbers of the message come straight from these fields: width 80 and allowed 27 give
  // "is 80 wide; a column holds 27".
  OptionError width = error(Refusal::ColumnRangeWidth, 'R');
  width.width = 80;
  width.allowed = 27;
  EXPECT_EQ(reconcileRefusalText(width),
            "the character range (--chars, /RC) is 80 wide; a column holds 27");
  EXPECT_EQ(reconcileRefusalText(error(Refusal::RangeWithFiles, 'R')),
            "a page or line range (--pages, --lines, /RP, /RL) needs a single file");
  EXPECT_EQ(reconcileRefusalText(error(Refusal::OutOfRange, 'T')),
            "the title template must make one line");
  // The /L reconciliation message reads this setting, so 12 here yields "a column holds 12 lines
  // with the title".
  settings.maxLinesPerColumn = 12;
  EXPECT_EQ(reconcileRefusalText(error(Refusal::OutOfRange, 'L')),
            "lines per column (--lines-per-column, /L): a column holds 12 lines with the title");
}

TEST_F(MessagesTest, ClosingLineSaysWhatWentWhere) {
  // With counts of one the words stay singular, and a single copy is not mentioned; with two
  // copies the order is files, copies, sheets.
  EXPECT_EQ(closingText(1, 1, 1, false, "OUT.PCL"), "1 file, 1 sheet to OUT.PCL");
  EXPECT_EQ(closingText(3, 12, 2, false, "CUPS queue Office as PDF"),
            "3 files, 2 copies, 12 sheets to CUPS queue Office as PDF");
  // A dry run counts one copy.
  EXPECT_EQ(closingText(2, 6, 3, true, "LPT1"), "2 files, 6 sheets (dry run: nothing printed)");
  // Zero files and sheets replace the whole line, worded differently for a dry run.
  EXPECT_EQ(closingText(0, 0, 1, false, "OUT.PCL"), "nothing printed");
  EXPECT_EQ(closingText(0, 0, 1, true, "OUT.PCL"), "nothing to print (dry run)");
}

TEST_F(MessagesTest, DestinationsInWords) {
  struct Case {
    int16_t kind;
    const char* name;
    const char* address;
    const char* text;
  } cases[] = {
      {1, "listing.pdf", "", "listing.pdf"},
      {kOutputStandard, "Standard Output", "", "standard output"},
      {0, "LPT1", "cups+pdf:Office", "CUPS queue Office as PDF"},
      {0, "LPT1", "cups+pdf:", "the default CUPS queue as PDF"},
      {-1, "LPT2", "cups:Laser", "CUPS queue Laser"},
      {0, "LPT1", "cups:", "the default CUPS queue"},
      {0, "LPT1", "socket://192.168.1.50:9100", "printer 192.168.1.50:9100"},
      {0, "LPT3", "pdf:/tmp/x.pdf", "PDF file /tmp/x.pdf"},
      {0, "LPT1", "/dev/usb/lp0", "/dev/usb/lp0"},
  };
  for (const Case& c : cases) {
    settings.outputKind = c.kind;
    settings.outputName = c.name;
    EXPECT_EQ(destinationText(c.address), c.text) << c.address;
  }
}

}  // namespace
