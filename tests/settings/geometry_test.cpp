// The page geometry derived from the font and the options.

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace {

class GeometryTest : public ::testing::Test {
 protected:
  // Every test starts from reset settings with the startup defaults applied; the loops below call
  // resetSettings alone for each case, without setStartupDefaults.
  void SetUp() override {
    resetSettings();
    setStartupDefaults();
  }
};

TEST_F(GeometryTest, BuiltInFontGivesTheDesignFigures) {
  recomputeFontGeometry();
  const PrintSettings& s = settings;
  EXPECT_EQ(s.columnGutter, 6);
  EXPECT_EQ(s.lineWidthChars, 176);
  EXPECT_NEAR(s.linesPerInch, 9.18918918, 1e-6);
  EXPECT_NEAR(s.vmi, 5.2235, 1e-4);
  EXPECT_EQ(s.textLengthLines, 73);
  EXPECT_EQ(s.topMarginBase, 5);
  EXPECT_EQ(s.maxLinesPerColumn, 68);
  // With no lines per column given, the column gets the whole maximum of 68.
  EXPECT_EQ(s.linesPerColumn, 68);
  EXPECT_DOUBLE_EQ(s.hmi, 7.2);
  EXPECT_EQ(s.binderMarginChars, 8);
  EXPECT_EQ(s.binderMarginLines, 1);
}

TEST_F(GeometryTest, TopAndBottomIndentsTakeLinesFromTheColumn) {
  // Each indent line comes off the 68-line maximum, and a top indent also moves the text down: top
  // 3 gives 68 - 3 = 65 lines and a top margin of 5 + 3 = 8, bottom 3 leaves the margin at 5, and
  // 2/2 gives 64 lines and 7.
  struct Case {
    int16_t top, bottom, maxLines, topMargin;
  } cases[] = {{3, 0, 65, 8}, {0, 3, 65, 5}, {2, 2, 64, 7}};
  for (const Case& c : cases) {
    // The reset in each case keeps one case's indents from carrying into the next.
    resetSettings();
    settings.topIndent = c.top;
    settings.bottomIndent = c.bottom;
    recomputeFontGeometry();
    EXPECT_EQ(settings.maxLinesPerColumn, c.maxLines) << c.top << "/" << c.bottom;
    EXPECT_EQ(settings.linesPerColumn, c.maxLines);
    EXPECT_EQ(settings.topMarginBase, c.topMargin);
  }
}

TEST_F(GeometryTest, GivenLinesPerColumnSurviveARecomputationWhileTheyFit) {
  settings.linesPerColumn = 50;
  settings.linesPerColumnGiven = 1;
  recomputeFontGeometry();
  // A given count of 50 is below the maximum of 68, so the recomputation keeps it.
  EXPECT_EQ(settings.linesPerColumn, 50);
  // A larger font leaves fewer lines: the maximum wins.
  settings.fontPoint = 12.0;
  recomputeFontGeometry();
  // At 12 points only 48 lines fit, so the given 50 is cut down to the maximum.
  EXPECT_EQ(settings.maxLinesPerColumn, 48);
  EXPECT_EQ(settings.linesPerColumn, 48);
  // Nothing of an earlier call survives: back to the built-in font.
  settings.fontPoint = 8.5;
  recomputeFontGeometry();
  // The cut value 48 stays once the maximum grows back to 68; the earlier 50 is not restored.
  EXPECT_EQ(settings.linesPerColumn, 48);
  EXPECT_EQ(settings.maxLinesPerColumn, 68);
}

TEST_F(GeometryTest, ColumnGeometryForEachFormat) {
  // The expected figures follow slot = lineWidth / columns rounded down (182 / 3 = 60, 182 / 5 =
  // 36); chars is the slot less 9 in column format (91 - 9 = 82) or 3 in page format (88 - 3 =
  // 85), and 6 less again with line numbers (82 - 6 = 76); a short-edge binder takes 8 from each
  // column in column format (91 - 9 - 8 = 74, gutter 6 + 8 = 14) but from the line width in page
  // format (176 - 8 = 168).
  struct Case {
    const char* name;
    int16_t columns, pageFormat, binder;
    uint8_t numbers;
    int16_t lineWidth, slot, chars, gutter;
  } cases[] = {
      {"two columns", 2, 0, 0, 0, 182, 91, 82, 6},
      {"two columns, numbers", 2, 0, 0, 1, 182, 91, 76, 6},
      {"three columns, numbers", 3, 0, 0, 1, 182, 60, 45, 6},
      {"page format, two columns", 2, 1, 0, 0, 176, 88, 85, 6},
      {"short-edge binder, column format", 2, 0, 2, 0, 182, 91, 74, 14},
      {"short-edge binder, page format", 2, 1, 2, 0, 168, 84, 81, 6},
      {"long-edge binder changes no width", 2, 0, 1, 0, 182, 91, 82, 6},
      {"one column", 1, 0, 0, 0, 182, 182, 173, 6},
      {"five columns", 5, 0, 0, 0, 182, 36, 27, 6},
  };
  for (const Case& c : cases) {
    resetSettings();
    settings.columnsPerPage = c.columns;
    settings.pageFormat = c.pageFormat;
    settings.binderMode = c.binder;
    settings.lineNumbersOn = c.numbers;
    recomputeFontGeometry();
    // Column geometry is computed after the font geometry in each case, as in the next test.
    computeColumnGeometry();
    EXPECT_EQ(settings.lineWidthChars, c.lineWidth) << c.name;
    EXPECT_EQ(settings.columnSlotWidth, c.slot) << c.name;
    EXPECT_EQ(settings.charsPerColumn, c.chars) << c.name;
    EXPECT_EQ(settings.columnGutter, c.gutter) << c.name;
  }
}

TEST_F(GeometryTest, SideIndentsNarrowTheText) {
  settings.leftIndent = 4;
  settings.rightIndent = 3;
  recomputeFontGeometry();
  computeColumnGeometry();
  // The two indents take 4 + 3 = 7 characters from the 82 of a column in the two-column default.
  EXPECT_EQ(settings.charsPerColumn, 82 - 7);
}

TEST_F(GeometryTest, StartupDefaults) {
  // These values come from setStartupDefaults in SetUp; no recomputation is needed for them.
  EXPECT_EQ(settings.outputName, "LPT1");
  EXPECT_STREQ(settings.titleTemplate, "$FN$MC$Fd  $Ft  Pg $PN");
  EXPECT_STREQ(settings.fontSymbolSet, "10U");
  EXPECT_EQ(settings.titleOn, 1);
  EXPECT_EQ(settings.outputHandle, -1);
  EXPECT_EQ(settings.altSymsetFallback, 341);
}

}  // namespace
