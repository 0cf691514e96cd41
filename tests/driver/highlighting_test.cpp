// The highlighting of a run: the reconciliation of /Y and of the folian
// command's default, and the list of languages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "settings/settings.h"
#include "support/run.h"

namespace {

class HighlightingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Definitions of the user's own would change what a language is.
    setenv("XDG_DATA_HOME", dir.at("xdg").c_str(), 1);
    setenv("XDG_DATA_DIRS", dir.at("xdg").c_str(), 1);
    resetSettings();
  }

  // Applies the options, then the reconciliation of the highlighting.
  bool reconcileAfter(const std::vector<std::string>& options, OptionError* error) {
    for (const std::string& option : options) {
      EXPECT_TRUE(applyOption(option.c_str(), error)) << option;
    }
    testing::internal::CaptureStdout();
    bool accepted = reconcileHighlighting(error);
    console = testing::internal::GetCapturedStdout();
    return accepted;
  }

  ScratchDir dir;
  std::string console;
};

TEST_F(HighlightingTest, TheLanguageNamedIsTakenAsTheLibraryNamesIt) {
  struct Case {
    std::vector<std::string> options;
    uint8_t mode;
    std::string language;
    std::string name;
  } cases[] = {
      {{"/Y"}, kHighlightByName, "", ""},
      {{"/Ycpp"}, kHighlightNamed, "C++", ""},
      {{"/YPYTHON"}, kHighlightNamed, "Python", ""},
      {{"/YRust", "/Y"}, kHighlightByName, "", ""},  // the later option wins
      {{"/Y", "/Yyaml"}, kHighlightNamed, "YAML", ""},
      {{"/Y@main.c"}, kHighlightByName, "", "main.c"},
      {{"/Y@main.c", "/Yrust"}, kHighlightNamed, "Rust", ""},
      {{}, kHighlightOff, "", ""},
  };
  for (const Case& c : cases) {
    resetSettings();
    OptionError error;
    ASSERT_TRUE(reconcileAfter(c.options, &error)) << refusalMessage(error);
    EXPECT_EQ(settings.highlightMode, c.mode);
    EXPECT_EQ(settings.highlightLanguage, c.language);
    EXPECT_EQ(settings.highlightName, c.name);
    EXPECT_EQ(console, "");
  }
}

TEST_F(HighlightingTest, UnknownLanguagesAndLongNamesAreRefused) {
  OptionError error;
  EXPECT_FALSE(reconcileAfter({"/Ynosuch"}, &error));
  EXPECT_EQ(error.refusal, Refusal::UnknownLanguage);
  EXPECT_EQ(refusalMessage(error), "\nUnknown Highlighting Language nosuch\n");
  resetSettings();
  OptionError tooLong;
  EXPECT_FALSE(applyOption(("/Y" + std::string(64, 'x')).c_str(), &tooLong));
  EXPECT_EQ(refusalMessage(tooLong), "\nOption Value Out Of Range (/Y)\n");
  EXPECT_TRUE(applyOption(("/Y" + std::string(63, 'x')).c_str(), &tooLong));
}

// The folian command highlights by default, quietly; --no-highlight turns
// it off, and a later -E (/Y) speaks up again.
TEST_F(HighlightingTest, TheFolianCommandsDefault) {
  highlightByDefault();
  EXPECT_EQ(settings.highlightMode, kHighlightByName);
  EXPECT_EQ(settings.highlightQuiet, 1);
  OptionError error;
  ASSERT_TRUE(applyOption("/YC", &error));
  EXPECT_EQ(settings.highlightQuiet, 0);
  noHighlighting();
  EXPECT_EQ(settings.highlightMode, kHighlightOff);
  ASSERT_TRUE(reconcileAfter({}, &error));
  EXPECT_EQ(settings.highlightMode, kHighlightOff);
}

TEST_F(HighlightingTest, EveryLanguageIsListed) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(printLanguages(), 0);
  const std::string list = testing::internal::GetCapturedStdout();
  EXPECT_NE(list.find("\nC++                              Sources\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\nDockerfile "), std::string::npos);
  EXPECT_NE(list.find("\nYAML "), std::string::npos);
  EXPECT_GT(std::count(list.begin(), list.end(), '\n'), 200);
}

}  // namespace
