// Arbitrary template sources: whatever the input, the compiled lines keep
// their limits and their tables agree with their format texts, and
// rendering them stays within its buffers.

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "titles/template_fixture.h"

namespace {

using TemplateInvariantsTest = TemplateTest;

// Positions of the placeholders of a format text, "%%" pairs skipped.
std::vector<int> placeholders(const std::string& text) {
  std::vector<int> positions;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] == 's') positions.push_back(static_cast<int>(i));
    ++i;
  }
  return positions;
}

TEST_F(TemplateInvariantsTest, RandomSourcesKeepLimitsAndTablesAgreeWithTexts) {
  // Mostly template syntax, so that codes, fields and line ends are frequent.
  const char alphabet[] = "$$$$FfNnDdTtPpMmCcJjLlRr%%~_\r\n xQ\x1b\xe9";
  // The last two tokens end lines; every fourth source goes without them.
  const char* const tokens[] = {"$FN", "$Fd", "$FT", "$Ft", "$FD", "$PN", "$MC", "$JC", "$JR",
                                "$TD", "$Tt", "%",   "x",   "yz",  "_",   "$$",  "~",   "\r\n"};
  constexpr size_t kTokens = sizeof tokens / sizeof tokens[0];
  std::mt19937 random(12345);
  std::strcpy(settings.fileName, std::string(kFileNameSize - 1, 'N').c_str());
  settings.charsPerColumn = 150;
  for (int round = 0; round < 3000; ++round) {
    // Half the sources are made of whole codes, which reach the field and
    // length limits; the other half of single characters, which also stop.
    std::string source;
    const size_t pieces = random() % 400;
    for (size_t i = 0; i < pieces; ++i) {
      if (round % 2 == 0) {
        source += tokens[random() % (round % 4 == 0 ? kTokens - 2 : kTokens)];
      } else {
        source += alphabet[random() % (sizeof alphabet - 1)];
      }
    }
    const bool fromFile = random() % 2 == 0;
    const TemplateKind which = random() % 2 == 0 ? TemplateKind::Header : TemplateKind::Title;
    const int slot = which == TemplateKind::Header ? kHeaderLinesSlot : kTitleLinesSlot;
    const CompiledTemplate& table = which == TemplateKind::Header ? compiledHeader : compiledTitle;

    const uint8_t lines = compileTemplate(which, fromFile, source.data(), source.size());
    const std::vector<std::string> texts = slotTexts(slot);
    ASSERT_LE(lines, kTemplateLines) << source;
    ASSERT_EQ(texts.size(), lines) << source;
    for (int l = 0; l < lines; ++l) {
      const std::string& text = texts[static_cast<size_t>(l)];
      EXPECT_LE(text.size(), kFormatTextMax) << source;
      const std::vector<int> positions = placeholders(text);
      ASSERT_EQ(static_cast<size_t>(table.fieldCount[l]), positions.size()) << source;
      for (size_t f = 0; f < positions.size(); ++f) {
        EXPECT_EQ(table.fieldPosition[l][f], positions[f]) << source;
        EXPECT_GE(table.fieldKind[l][f], FileName) << source;
        EXPECT_LE(table.fieldKind[l][f], WorkingRevision) << source;
      }
      EXPECT_LE(static_cast<size_t>(table.fillMark[l]), text.size()) << source;
      EXPECT_LE(table.justification[l], kJustifyRight) << source;
    }
    // Never wider than its band, the column's width of 150 + 1, and each
    // line as long as its return says.
    char out[kScratchSize];
    if (which == TemplateKind::Title) {
      const size_t length = renderTitle(out, sizeof out);
      EXPECT_EQ(length, std::strlen(out)) << source;
      EXPECT_LE(length, kTitleTextMax) << source;
      EXPECT_LE(length, 151u) << source;
    } else {
      for (int l = 0; l < lines; ++l) {
        const int32_t length = renderHeaderLine(l, out, sizeof out);
        EXPECT_EQ(length, static_cast<int32_t>(std::strlen(out))) << source;
        EXPECT_LE(length, 151) << source;
      }
      EXPECT_EQ(renderHeaderLine(lines, out, sizeof out), -1) << source;
    }
  }
}

}  // namespace
