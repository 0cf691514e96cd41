// Test support for the titles: a fixture that starts from the defaults and
// releases the compiled line lists, and readers of those lists.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/files.h"
#include "settings/settings.h"
#include "titles/titles.h"

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    resetFileLists();
    resetTemplates();
  }
  void TearDown() override {
    for (int slot : {kHeaderLinesSlot, kTitleLinesSlot}) {
      if (listRestoreSlot(slot)) listFreeAll();
      listSaveSlot(slot);
    }
  }

  static uint8_t compile(TemplateKind which, bool fromFile, const std::string& source) {
    return compileTemplate(which, fromFile, source.data(), source.size());
  }

  // The format texts saved in a line list slot, in order.
  static std::vector<std::string> slotTexts(int slot) {
    std::vector<std::string> texts;
    listPush();
    if (listRestoreSlot(slot)) {
      for (FileEntry* e = listFirst(); e != nullptr; e = e->next) texts.emplace_back(e->text);
    }
    listPop();
    return texts;
  }
};
