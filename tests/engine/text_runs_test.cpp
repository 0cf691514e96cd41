// Taking plain text in bulk gives the same paper as taking it byte by
// byte, whatever the bytes and the options.

#include <random>
#include <string>

#include "engine/engine_fixture.h"

namespace {

class TextRunsTest : public EngineTest {
 protected:
  // The output of composing `text` with the options of `setup`, one way.
  std::string compose(const std::string& text, bool bulk, void (*setup)()) {
    TearDown();
    SetUp();
    setup();
    taking = bulk ? TextTaking::InRuns : TextTaking::ByteByByte;
    composeText(text);
    // The paper and the counts the report is made from.
    std::string bytes = output();
    bytes += "|lines " + std::to_string(settings.linesOfText) + " wrapped " +
             std::to_string(settings.wrappedLines) + " blank " +
             std::to_string(settings.blankLines) + " columns " +
             std::to_string(settings.columnsPrinted) + " page " +
             std::to_string(settings.pageNumber);
    return bytes;
  }
};

// Text with words, runs of blanks, tabs, long lines and every special byte.
std::string randomText(std::mt19937& rng, size_t size) {
  static const char kSpecial[] = {'\0', '\b', '\t', '\n', '\f', '\r', 27, ' '};
  std::string text;
  while (text.size() < size) {
    unsigned pick = rng() % 100;
    if (pick < 55) {
      text += std::string(1 + rng() % 12, static_cast<char>('a' + rng() % 26));
    } else if (pick < 80) {
      text += std::string(1 + rng() % 3, ' ');
    } else if (pick < 86) {
      text += "\r\n";
    } else if (pick < 92) {
      text += std::string(1 + rng() % 3, '\t');
    } else if (pick < 95) {
      text += static_cast<char>(128 + rng() % 128);
    } else {
      text += kSpecial[rng() % sizeof kSpecial];
    }
  }
  return text;
}

TEST_F(TextRunsTest, BulkAndByteByByteGiveTheSameBytes) {
  void (*setups[])() = {
      [] {},
      [] { settings.wrapIndent = 4; },
      [] { settings.truncateLongLines = 1; },
      [] {
        settings.lineNumbersOn = 1;
        settings.leftIndent = 3;
      },
      [] { settings.compressText = 1; },
      [] {
        settings.columnsPerPage = 5;
        settings.squeezeBlankLines = 1;
      },
      [] {
        settings.rangeFirst[kRangeColumns] = 5;
        settings.rangeLast[kRangeColumns] = 30;
        settings.rangeOn[kRangeColumns] = 1;
        settings.truncateLongLines = 1;
      },
      [] {
        settings.expandTabsOn = 1;
        settings.tabStopsOn = 0;
        settings.escapeSubstitute = 32;
      },
      [] { settings.tabWidth = 3; },
      [] {
        settings.tabWidth = 40;  // tabs that reach past the column width
        settings.wrapIndent = 2;
      },
      [] {
        settings.tabWidth = 7;
        settings.expandTabsOn = 1;
        settings.truncateLongLines = 1;
      },
      [] {
        settings.rangeOn[kRangeLines] = 1;
        settings.rangeFirst[kRangeLines] = 20;
        settings.rangeLast[kRangeLines] = 90;
      },
      [] {
        settings.linesPerColumn = 7;  // short columns: a page range ends within the text
        settings.rangeOn[kRangePages] = 1;
        settings.rangeFirst[kRangePages] = 3;
        settings.rangeLast[kRangePages] = 6;
        settings.pageRangeState = kBeforeRange;
      },
  };
  std::mt19937 rng(7);
  for (size_t i = 0; i < sizeof setups / sizeof setups[0]; ++i) {
    for (int round = 0; round < 4; ++round) {
      std::string text = randomText(rng, 3000 + rng() % 9000);
      std::string bulk = compose(text, true, setups[i]);
      std::string single = compose(text, false, setups[i]);
      ASSERT_EQ(bulk, single) << "options " << i << ", round " << round;
      ASSERT_GT(bulk.size(), 200u) << "options " << i << " print nothing to compare";
    }
  }
}

}  // namespace
