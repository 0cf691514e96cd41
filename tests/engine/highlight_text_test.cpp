// Highlighted text in the engine: every printed character keeps the face of
// the source character it stands for, through tabs, UTF-8, word wrap,
// column and side breaks, and the faces change nothing else on the paper.

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "highlight/highlight.h"

namespace {

class HighlightTextTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Definitions of the user's own would change what a language is.
    setenv("XDG_DATA_HOME", dir.at("xdg").c_str(), 1);
    setenv("XDG_DATA_DIRS", dir.at("xdg").c_str(), 1);
    std::string why;
    ASSERT_TRUE(loadHighlighting(&why)) << why;
    highlightIn("C");
  }
  void TearDown() override {
    releaseHighlightedText();
    releaseHighlighting();
    EngineTest::TearDown();
  }

  void highlightIn(const std::string& language) {
    settings.highlightMode = kHighlightNamed;
    std::snprintf(settings.highlightLanguage, sizeof settings.highlightLanguage, "%s",
                  language.c_str());
    setFileLanguage(language);
  }

  // The marked text of every printed row, column after column, side after
  // side (rows without text left out).
  std::vector<std::string> markedRows() {
    std::vector<std::string> out;
    for (const PclSide& side : paper().sides) {
      for (int margin : side.leftMargins()) {
        for (const PclTextLine& line : side.lines) {
          if (line.leftMargin == margin) out.push_back(markedText(line));
        }
      }
    }
    return out;
  }
};

// The PCL without the face commands: what the same settings write without
// highlighting.
std::string withoutFaces(std::string pcl) {
  for (const std::string command : {"\x1b(s0b0S", "\x1b(s3b0S", "\x1b(s0b1S", "\x1b(s3b1S"}) {
    for (size_t at = pcl.find(command); at != std::string::npos; at = pcl.find(command, at)) {
      pcl.erase(at, command.size());
    }
  }
  return pcl;
}

TEST_F(HighlightTextTest, KeywordsBoldCommentsItalicAlertsBoldItalic) {
  composeText(
      "#include <stdio.h>\r\n"
      "/* one TODO */\r\n"
      "int main(void) {\r\n"
      "  return 0; // done\r\n"
      "}\r\n");
  EXPECT_EQ(markedRows(), (std::vector<std::string>{
                              "<b>#include <stdio.h></b>",
                              "<i>/* one</i> <x>TODO</x> <i>*/</i>",
                              "<b>int</b> main(<b>void</b>) {",
                              "  <b>return</b> 0; <i>// done</i>",
                              "}",
                          }));
}

// Tabs are expanded to blanks that print nothing in any face; the keyword
// after them keeps its place and its face, with tab stops and with /E.
TEST_F(HighlightTextTest, TabsBeforeAKeyword) {
  struct Case {
    bool expand;
    std::vector<std::string> rows;
  } cases[] = {
      {false, {"x   <b>if</b> (y)", "        <b>return</b>;"}},
      {true, {"x    <b>if</b> (y)", "        <b>return</b>;"}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    settings.expandTabsOn = c.expand;
    settings.tabStopsOn = !c.expand;
    settings.tabWidth = 4;
    composeText("x\tif (y)\r\n\t\treturn;\r\n");
    EXPECT_EQ(markedRows(), c.rows) << c.expand;
  }
}

// A UTF-8 character prints as one byte of the printer's set; the faces
// after it stay on their characters, and the text prints as the same text
// in code page 437 does.
TEST_F(HighlightTextTest, Utf8BeforeAKeywordPrintsAsCodePage437) {
  composeText("/* caf\xc3\xa9 */ int \xc3\xa9;\n");
  const std::string utf8 = output();
  EXPECT_EQ(markedRows(), (std::vector<std::string>{"<i>/* caf\x82 */</i> <b>int</b> \x82;"}));
  TearDown();
  SetUp();
  composeText("/* caf\x82 */ int \x82;\r\n");
  EXPECT_EQ(output(), utf8);
}

// A comment wrapped onto a continuation stays italic there, the word
// moved by the wrap with it, and the code after the comment is code.
TEST_F(HighlightTextTest, ACommentAcrossAWrappedLine) {
  settings.columnsPerPage = 5;
  settings.wrapIndent = 2;
  composeText("/* a comment long enough to wrap at the edge */ int x;\r\n");
  EXPECT_EQ(markedRows(), (std::vector<std::string>{"<i>/* a comment long enough to</i> ",
                                                    "  <i>wrap at the edge */</i> <b>int</b> x;"}));
}

// A block comment that runs across a column break and a side break is
// italic in every row of it, and the code after it bold again.
TEST_F(HighlightTextTest, ACommentAcrossColumnsAndSides) {
  settings.linesPerColumn = 10;
  settings.linesPerColumnGiven = 1;
  std::string text = "/*\r\n";
  for (int i = 0; i < 30; ++i) text += "comment " + std::to_string(i) + "\r\n";
  text += "*/ int x;\r\n";
  composeText(text);
  PclDocument doc = paper();
  ASSERT_GE(doc.sides.size(), 2u);
  std::vector<std::string> rows = markedRows();
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows.front(), "<i>/*</i>");
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(rows[static_cast<size_t>(i) + 1], "<i>comment " + std::to_string(i) + "</i>");
  }
  EXPECT_EQ(rows.back(), "<i>*/</i> <b>int</b> x;");
}

// A form feed in a comment starts the next column; the comment goes on
// there.
TEST_F(HighlightTextTest, AFormFeedInsideAComment) {
  composeText("/* before\fafter */ int y;\r\n");
  EXPECT_EQ(markedRows(),
            (std::vector<std::string>{"<i>/* before</i>", "<i>after */</i> <b>int</b> y;"}));
}

// An escape in a comment is printed as its glyph inside the italic run.
TEST_F(HighlightTextTest, AnEscapeInsideACommentPrintsAsAGlyph) {
  composeText("// a \x1b b\r\n");
  const std::string pcl = output();
  EXPECT_NE(pcl.find("\x1b(s0b1S// a \x1b&p1X\x1b b\x1b(s0b0S"), std::string::npos) << showPcl(pcl);
}

// A line of a megabyte is highlighted piece by piece: its comment runs on
// to its end, and the line after it is code.
TEST_F(HighlightTextTest, AMegabyteLine) {
  settings.truncateLongLines = 1;
  composeText("/* " + std::string(1 << 20, 'x') + " */\r\nint y;\r\n");
  std::vector<std::string> rows = markedRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "<i>/* " + std::string(rows[0].size() - 10, 'x') + "</i>");
  EXPECT_EQ(rows[1], "<b>int</b> y;");
}

// Without a language, the text prints as without highlighting.
TEST_F(HighlightTextTest, NoLanguagePrintsPlain) {
  const std::string text = "int main(void) { return 0; }\r\n";
  settings.highlightMode = kHighlightByName;
  setFileLanguage("");
  composeText(text);
  const std::string highlighted = output();
  TearDown();
  SetUp();
  settings.highlightMode = kHighlightOff;
  composeText(text);
  EXPECT_EQ(highlighted, output());
}

// Whatever the text and the options, the faces are all highlighting adds:
// without its commands the paper is the paper of the same run without it.
// And text taken in runs gets the faces it gets byte by byte.
TEST_F(HighlightTextTest, FacesChangeNothingElse) {
  std::mt19937 rng(26);
  static const std::string kPieces[] = {"int ",
                                        "return ",
                                        "/* ",
                                        " */",
                                        "// ",
                                        "\"str\"",
                                        "'c'",
                                        "\t",
                                        "\r\n",
                                        "\n",
                                        "\r",
                                        "\f",
                                        "\b",
                                        " ",
                                        "  ",
                                        "x",
                                        "0x1F",
                                        "#if ",
                                        "\x82",
                                        "\x1b",
                                        "struct ",
                                        "{",
                                        "}",
                                        ";",
                                        "TODO",
                                        "long_identifier_name_here",
                                        std::string(1, '\0')};
  void (*setups[])() = {
      [] {},
      [] { settings.wrapIndent = 4; },
      [] { settings.truncateLongLines = 1; },
      [] {
        settings.lineNumbersOn = 1;
        settings.leftIndent = 3;
        settings.columnsPerPage = 4;
      },
      [] { settings.compressText = 1; },
      [] {
        settings.rangeFirst[kRangeColumns] = 5;
        settings.rangeLast[kRangeColumns] = 30;
        settings.rangeOn[kRangeColumns] = 1;
        settings.truncateLongLines = 1;
      },
      [] {
        settings.expandTabsOn = 1;
        settings.tabStopsOn = 0;
        settings.tabWidth = 3;
        settings.escapeSubstitute = 46;
      },
  };
  for (int round = 0; round < 8; ++round) {
    std::string text;
    while (text.size() < 6000) text += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    for (auto setup : setups) {
      TearDown();
      SetUp();
      setup();
      taking = TextTaking::InRuns;
      composeText(text);
      const std::string highlighted = output();
      TearDown();
      SetUp();
      setup();
      taking = TextTaking::ByteByByte;
      composeText(text);
      EXPECT_EQ(output(), highlighted) << "byte by byte, round " << round;
      TearDown();
      SetUp();
      settings.highlightMode = kHighlightOff;
      setup();
      composeText(text);
      const std::string plain = output();
      const std::string stripped = withoutFaces(highlighted);
      EXPECT_NE(stripped, highlighted) << "no face printed, round " << round;
      if (stripped != plain) {
        size_t at = 0;
        while (at < stripped.size() && at < plain.size() && stripped[at] == plain[at]) ++at;
        const size_t from = at > 40 ? at - 40 : 0;
        ADD_FAILURE() << "round " << round << ", first difference at " << at << ":\n"
                      << showPcl(stripped.substr(from, 80)) << "\n"
                      << showPcl(plain.substr(from, 80));
      }
    }
  }
}

}  // namespace
