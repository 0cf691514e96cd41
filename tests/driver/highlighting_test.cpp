// The highlighting of a run: the reconciliation of /Y and of the folian
// command's default, and the list of languages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "driver/driver.h"
#include "engine/engine.h"
#include "files/files.h"
#include "highlight/highlight.h"
#include "output/output.h"
#include "render/render.h"
#include "settings/settings.h"
#include "support/pdf_check.h"
#include "support/run.h"
#include "titles/titles.h"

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
    notes.clear();
    return reconcileHighlighting(error, &notes);
  }

  ScratchDir dir;
  std::string notes;  // what the reconciliation noted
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
    EXPECT_EQ(notes, "");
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

// One run of the driver in `dir` with colour output asked for (as the
// folian command's --color asks); returns its status.
int runWithColour(const ScratchDir& dir, std::vector<std::string> args, bool colour) {
  listReleaseSlots();
  resetFileLists();
  resetSettings();
  resetEngine();
  resetOutput();
  resetTemplates();
  settings.highlightColour = colour ? 1 : 0;
  args.insert(args.begin(), "FOLIAN.EXE");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  testing::internal::CaptureStdout();
  const int status = runFolian(static_cast<int>(args.size()), argv.data());
  testing::internal::GetCapturedStdout();
  std::filesystem::current_path(before);
  return status;
}

// Colours print only where the listing is drawn as PDF, each class in its
// dark colour; a printer gets the PCL it gets without them.
TEST_F(HighlightingTest, ColoursOnlyInPdf) {
  dir.write("main.c", "#include <stdio.h>\nint main(void) { return 0; } /* c */\n");
  ASSERT_EQ(runWithColour(dir, {"/Y", "/OCOLOUR.PCL", "main.c"}, true), 0);
  ASSERT_EQ(runWithColour(dir, {"/Y", "/OPLAIN.PCL", "main.c"}, false), 0);
  EXPECT_EQ(dir.read("COLOUR.PCL"), dir.read("PLAIN.PCL"));
  EXPECT_EQ(dir.read("COLOUR.PCL").find("\x1b*v"), std::string::npos);

  ASSERT_EQ(runWithColour(dir, {"/Y", "/T", "/Ocolour.pdf", "main.c"}, true), 0);
  expectPdfChecks(dir.at("colour.pdf"));
  CommandResult xml = runCommand(
      "/usr/bin/pdftohtml", {"-xml", "-i", "-q", "-stdout", "colour.pdf"}, {.cwd = dir.path()});
  ASSERT_EQ(xml.status, 0) << xml.err;
  // The colour of each run, by the font poppler reads it in.
  std::map<std::string, std::string> colourOfFont;
  std::map<std::string, std::string> colourOfRun;
  std::istringstream lines(xml.out);
  for (std::string line; std::getline(lines, line);) {
    auto attribute = [&](const char* name) {
      const std::string key = std::string(name) + "=\"";
      size_t at = line.find(key);
      if (at == std::string::npos) return std::string();
      at += key.size();
      return line.substr(at, line.find('"', at) - at);
    };
    if (line.find("<fontspec ") != std::string::npos) {
      colourOfFont[attribute("id")] = attribute("color");
    } else if (line.find("<text ") != std::string::npos) {
      std::string text = line.substr(line.find('>') + 1);
      text = text.substr(0, text.rfind("</text>"));
      std::string plain;
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
          i = text.find('>', i);
        } else {
          plain += text[i];
        }
      }
      colourOfRun[plain] = colourOfFont[attribute("font")];
    }
  }
  // Whether the run holding `text` is drawn in `rgb` (poppler reads each
  // component back to within one step).
  auto drawnIn = [&](const std::string& run, uint32_t rgb) {
    for (const auto& [text, colour] : colourOfRun) {
      if (text.find(run) == std::string::npos) continue;
      const uint32_t read = static_cast<uint32_t>(std::strtoul(colour.c_str() + 1, nullptr, 16));
      for (int shift = 0; shift <= 16; shift += 8) {
        if (std::abs(static_cast<int>(read >> shift & 0xFF) -
                     static_cast<int>(rgb >> shift & 0xFF)) > 1) {
          return false;
        }
      }
      return true;
    }
    return false;
  };
  EXPECT_TRUE(drawnIn("#include", highlightColourRgb(3))) << xml.out;  // preprocessor
  EXPECT_TRUE(drawnIn("int", highlightColourRgb(2))) << xml.out;       // a type
  EXPECT_TRUE(drawnIn("/* c */", highlightColourRgb(4))) << xml.out;   // a comment
  EXPECT_TRUE(drawnIn("main(", 0)) << xml.out;
}

}  // namespace
