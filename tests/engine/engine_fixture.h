// Shared fixture of the engine's unit tests: built-in settings fixed as
// the reconciliation leaves them, output captured in a scratch file, and
// helpers that compose a text and read back what the paper shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "driver/driver.h"
#include "engine/engine.h"
#include "output/output.h"
#include "settings/settings.h"
#include "support/pcl_reader.h"
#include "support/run.h"
#include "titles/titles.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetEngine();
    resetOutput();
    resetTemplates();
    recomputeFontGeometry();
    setStartupDefaults();
    settings.titleOn = 0;  // the title renderer is tested on its own
    settings.tabStopsOn = 1;
    settings.pageRangeState = kNoRange;
    settings.sideState = 3;
    dosSetConsoleTerminal(1);  // the page counter as a terminal shows it
  }
  void TearDown() override {
    dosSetConsoleTerminal(-1);
    releaseEngineBuffers();
    if (settings.outputHandle >= 0) dosClose(settings.outputHandle);
    settings.outputHandle = -1;
  }

  // The geometry step of the reconciliation, after the options are set.
  void reconcile() {
    OptionError error;
    ASSERT_TRUE(reconcileGeometry(Templates::AsTheyStand, &error)) << refusalMessage(error);
  }

  // Opens the output file and the buffers (once per test).
  void openRun() {
    if (settings.outputHandle >= 0) return;
    reconcile();
    settings.outputHandle = dosCreate(dir.at("OUT.PCL").c_str(), 0);
    ASSERT_GE(settings.outputHandle, 0);
    ASSERT_TRUE(allocateEngineBuffers());
  }

  // Composes `text` as one file, begun as the run driver begins each file.
  void composeText(const std::string& text, const std::string& name = "IN.TXT") {
    openRun();
    dir.write(name, text);
    settings.inputHandle = dosOpen(dir.at(name).c_str(), kDosRead);
    ASSERT_GE(settings.inputHandle, 0);
    beginFile();
    testing::internal::CaptureStdout();
    composeFile(taking);
    console += testing::internal::GetCapturedStdout();
    dosClose(settings.inputHandle);
    settings.inputHandle = -1;
  }

  // Everything written so far.
  std::string output() {
    if (settings.outputHandle >= 0) {
      dosClose(settings.outputHandle);
      settings.outputHandle = dosOpen(dir.at("OUT.PCL").c_str(), kDosReadWrite);
      dosSeek(settings.outputHandle, 0, 2);
    }
    return dir.read("OUT.PCL");
  }

  PclDocument paper() { return readPcl(output()); }

  // The rows of one column of a side, from row 0 to its last text line;
  // rows without text are empty.
  static std::vector<std::string> rows(const PclSide& side, int margin) {
    std::vector<std::string> out;
    for (const PclTextLine& l : side.lines) {
      if (l.leftMargin != margin) continue;
      if (static_cast<size_t>(l.row) >= out.size()) out.resize(static_cast<size_t>(l.row) + 1);
      out[static_cast<size_t>(l.row)] += l.text;
    }
    return out;
  }

  // The rows of every column of every side, in the order they stand on
  // the paper (left to right, side after side).
  std::vector<std::string> printedLines() {
    std::vector<std::string> out;
    for (const PclSide& side : paper().sides) {
      for (int margin : side.leftMargins()) {
        for (const std::string& line : rows(side, margin)) out.push_back(line);
      }
    }
    return out;
  }

  ScratchDir dir;
  std::string console;
  TextTaking taking = TextTaking::InRuns;  // how composeText takes plain text
};
