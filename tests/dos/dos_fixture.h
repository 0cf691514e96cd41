// Test support for the DOS service layer: a scratch directory that is also
// the working directory while a test runs, and DOS spellings of its paths.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dos/dos.h"
#include "support/run.h"

// The DOS spelling of a host path: "C:" and backslashes.
inline std::string dosPathOf(const std::string& host) {
  std::string dos = "C:" + host;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char* cwd = getcwd(nullptr, 0);
    savedCwd_ = cwd ? cwd : "/";
    std::free(cwd);
    ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
    for (const char* name : {"FOLIAN_LPT1", "FOLIAN_LPT2", "FOLIAN_LPT3"}) unsetenv(name);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    for (const char* name : {"FOLIAN_LPT1", "FOLIAN_LPT2", "FOLIAN_LPT3"}) unsetenv(name);
  }

  // The DOS path of `name` inside the scratch directory.
  std::string dosAt(const std::string& name) const { return dosPathOf(scratch_.at(name)); }

  // Reads a whole file through the layer; "<error>" when it cannot.
  static std::string readAll(const std::string& dosPath) {
    int16_t h = dosOpen(dosPath.c_str(), kDosRead);
    if (h < 0) return "<error>";
    std::string all;
    char buffer[1000];
    int32_t n;
    while ((n = dosRead(h, buffer, sizeof buffer)) > 0) all.append(buffer, n);
    dosClose(h);
    return n < 0 ? "<error>" : all;
  }

  ScratchDir scratch_;
  std::string savedCwd_;
};
