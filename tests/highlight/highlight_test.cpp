// The highlighting module: the faces of the semantic styles, the language
// of a file by its name, by its first line and by a name given, and lines
// highlighted with the definition's state carried from line to line.

#include "highlight/highlight.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run.h"

namespace {

// The faces the listing promises, by meaning.
TEST(HighlightStyles, FacesByMeaning) {
  struct Case {
    SyntaxStyle style;
    uint8_t face;
  } cases[] = {
      {SyntaxStyle::Keyword, kStyleBold},         {SyntaxStyle::ControlFlow, kStyleBold},
      {SyntaxStyle::Preprocessor, kStyleBold},    {SyntaxStyle::Import, kStyleBold},
      {SyntaxStyle::DataType, kStyleBold},        {SyntaxStyle::Comment, kStyleItalic},
      {SyntaxStyle::Documentation, kStyleItalic}, {SyntaxStyle::CommentVar, kStyleItalic},
      {SyntaxStyle::Alert, kStyleBoldItalic},     {SyntaxStyle::Normal, kStylePlain},
      {SyntaxStyle::String, kStylePlain},         {SyntaxStyle::Function, kStylePlain},
      {SyntaxStyle::DecVal, kStylePlain},         {SyntaxStyle::Error, kStylePlain},
  };
  for (const Case& c : cases) EXPECT_EQ(faceOf(c.style), c.face) << static_cast<int>(c.style);
}

// Colours only with colour output, each dark enough to stay legible in
// grey, and never for plain text.
TEST(HighlightStyles, ColoursAreDarkAndOnlyOnRequest) {
  uint8_t plain[kSyntaxStyleCount];
  uint8_t colour[kSyntaxStyleCount];
  printStyleTable(false, plain);
  printStyleTable(true, colour);
  for (int i = 0; i < kSyntaxStyleCount; ++i) {
    const SyntaxStyle style = static_cast<SyntaxStyle>(i);
    EXPECT_EQ(plain[i], faceOf(style)) << i;
    EXPECT_EQ(colour[i] & kStyleFaceMask, faceOf(style)) << i;
    EXPECT_EQ(colour[i] >> kStyleColourShift, colourOf(style)) << i;
  }
  EXPECT_EQ(colourOf(SyntaxStyle::Normal), 0);
  for (uint8_t c = 1; c < 8; ++c) {
    const uint32_t rgb = highlightColourRgb(c);
    const double luminance =
        0.299 * (rgb >> 16) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
    EXPECT_LT(luminance, 0.35 * 255) << int{c};
  }
}

TEST(HighlightFirstLine, TheInterpreterOfAShebang) {
  struct Case {
    const char* line;
    const char* interpreter;
    const char* language;
  } cases[] = {
      {"#!/bin/sh", "sh", "Bash"},
      {"#! /bin/bash -e", "bash", "Bash"},
      {"#!/usr/bin/env bash", "bash", "Bash"},
      {"#!/usr/bin/env python3", "python3", "Python"},
      {"#!/usr/bin/python3.11 -u", "python3.11", "Python"},
      {"#!/usr/bin/env -S perl -w", "perl", "Perl"},
      {"#!/usr/bin/env -Sruby", "ruby", "Ruby"},
      {"#!/usr/bin/env LC_ALL=C node", "node", "JavaScript"},
      {"#!/usr/bin/guile-3.0", "guile-3.0", "Scheme"},
      {"#!/usr/local/bin/Rscript", "Rscript", "R Script"},
      {"#!/usr/bin/env", "", ""},
      {"#!/opt/bin/myshell", "myshell", ""},
      {"# not a shebang", "", ""},
      {"", "", ""},
      {"#!/usr/bin/env $(rm -rf /)", "$(rm", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shebangInterpreter(c.line), c.interpreter) << c.line;
    EXPECT_STREQ(interpreterLanguage(shebangInterpreter(c.line)), c.language) << c.line;
  }
}

class HighlightModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Definitions of the user's own would change what a language is.
    setenv("XDG_DATA_HOME", dir.at("xdg").c_str(), 1);
    setenv("XDG_DATA_DIRS", dir.at("xdg").c_str(), 1);
    std::string why;
    ASSERT_TRUE(loadHighlighting(&why)) << why;
    printStyleTable(false, table);
  }
  void TearDown() override { releaseHighlighting(); }

  // The faces of `lines` highlighted in `language` one after the other,
  // one letter a character: '.' plain, 'b' bold, 'i' italic, 'x' both.
  std::vector<std::string> faces(const std::string& language,
                                 const std::vector<std::string>& lines) {
    EXPECT_TRUE(startHighlighting(language, table)) << language;
    std::vector<std::string> out;
    for (const std::string& line : lines) {
      std::u16string text(line.begin(), line.end());
      std::vector<uint8_t> styles(text.size(), 0xFF);
      highlightLine(text.data(), text.size(), styles.data());
      std::string letters;
      for (uint8_t s : styles) letters += s < 4 ? ".bix"[s] : '?';
      out.push_back(letters);
    }
    return out;
  }

  ScratchDir dir;
  uint8_t table[kSyntaxStyleCount] = {};
};

TEST_F(HighlightModuleTest, LanguagesByFileName) {
  struct Case {
    const char* name;
    const char* language;
  } cases[] = {
      {"main.c", "C"},
      {"engine.cpp", "C++"},
      {"tool.py", "Python"},
      {"lib.rs", "Rust"},
      {"App.kt", "Kotlin"},
      {"View.swift", "Swift"},
      {"index.ts", "TypeScript"},
      {"ci.yaml", "YAML"},
      {"Cargo.toml", "TOML"},
      {"Dockerfile", "Dockerfile"},
      {"CMakeLists.txt", "CMake"},
      {"Makefile", "Makefile"},
      {"notes.xyz", ""},
      {"README", ""},
      {"STDIN", ""},
      // DOS names in capitals, tried in lower case when their own
      // spelling finds nothing.
      {"MAIN.CPP", "C++"},
      {"MAKEFILE", "Makefile"},
      {"SETUP.PY", "Python"},
  };
  for (const Case& c : cases) EXPECT_EQ(languageForFileName(c.name), c.language) << c.name;
}

TEST_F(HighlightModuleTest, LanguagesByNameGiven) {
  struct Case {
    const char* name;
    const char* language;
  } cases[] = {
      {"C++", "C++"},           {"c++", "C++"},   {"PYTHON", "Python"},     {"yaml", "YAML"},
      {"r script", "R Script"}, {"py", "Python"}, {"rs", "Rust"},           {"cpp", "C++"},
      {"nosuch", ""},           {"", ""},         {"../../etc/passwd", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(languageNamed(c.name), c.language) << c.name;
  // A name with a NUL in it is no name.
  EXPECT_EQ(languageNamed(std::string("C\0x", 3)), "");
}

TEST_F(HighlightModuleTest, LanguagesByFirstLine) {
  EXPECT_EQ(languageForFirstLine("#!/usr/bin/env python3"), "Python");
  EXPECT_EQ(languageForFirstLine("#!/bin/sh"), "Bash");
  EXPECT_EQ(languageForFirstLine("#!/usr/bin/env -S perl -w"), "Perl");
  EXPECT_EQ(languageForFirstLine("int main(void)"), "");
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST_F(HighlightModuleTest, EveryLanguageIsListedOnceInOrder) {
  const std::vector<LanguageEntry> languages = listLanguages();
  ASSERT_GT(languages.size(), 200u);
  bool cpp = false;
  for (size_t i = 0; i < languages.size(); ++i) {
    EXPECT_FALSE(languages[i].name.empty());
    if (i > 0) {
      EXPECT_LT(lower(languages[i - 1].name), lower(languages[i].name)) << languages[i].name;
    }
    // Every name listed is one a user can give.
    EXPECT_EQ(languageNamed(languages[i].name), languages[i].name);
    cpp = cpp || (languages[i].name == "C++" && languages[i].section == "Sources");
  }
  EXPECT_TRUE(cpp);
}

// The definition's state goes from line to line: a comment opened on one
// line closes on the next, and the code after it is code again.
TEST_F(HighlightModuleTest, TheStateRunsFromLineToLine) {
  EXPECT_EQ(faces("C", {"int a; /* open", "still */ int b;", "int c;"}),
            (std::vector<std::string>{"bbb....iiiiiii", "iiiiiiii.bbb...", "bbb..."}));
  // Starting again forgets the comment left open.
  EXPECT_EQ(faces("C", {"/* open", "int c;"}), (std::vector<std::string>{"iiiiiii", "iiiiii"}));
  EXPECT_EQ(faces("C", {"int c;"}), (std::vector<std::string>{"bbb..."}));
}

// Without a language, or for one the library does not know, lines are
// plain; an empty line has no styles to give.
TEST_F(HighlightModuleTest, UnknownLanguagePlain) {
  EXPECT_FALSE(startHighlighting("nosuch", table));
  std::u16string text = u"int x; // c";
  std::vector<uint8_t> styles(text.size(), 0xFF);
  highlightLine(text.data(), text.size(), styles.data());
  EXPECT_EQ(styles, std::vector<uint8_t>(text.size(), kStylePlain));
  EXPECT_TRUE(startHighlighting("C", table));
  highlightLine(text.data(), 0, styles.data());
}

}  // namespace
