// Test support: expected PCL texts shared by the unit and end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "support/pcl_reader.h"
#include "support/run.h"

// A listing of CR LF lines "line 1" .. "line n".
std::string numberedLines(int n);

// The furniture and text position of one column of the built-in layout
// (two columns, column format, title on, no header): frame box at y 155,
// 2163 dots high and 1530 wide at `x`; the title band below it with `title`
// printed twice; the text position with left margin `textLeft`.
std::string builtInColumn(int x, int textLeft, const std::string& title);

// A run of FOLIAN.EXE in `dir` with "/OOUT.PCL" before `args`: its result,
// the PCL bytes and what a reader of them sees.
struct Printout {
  CommandResult result;
  std::string pcl;
  PclDocument doc;
};
Printout folian(const ScratchDir& dir, std::vector<std::string> args);

// The six value texts of the alternate-font record, as TYPSEL writes them.
struct AltFontValues {
  const char* symset;
  const char* pitch;
  const char* point;
  const char* style;
  const char* weight;
  const char* face;
};

// A copy of the built FOLIAN.EXE in `dir` whose record holds `values`;
// its path (empty when the record is not found).
std::string folianWithAltFont(const ScratchDir& dir, const AltFontValues& values);
