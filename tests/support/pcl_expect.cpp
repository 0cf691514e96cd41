// Test support: expected PCL texts.

#include "support/pcl_expect.h"

#include <sys/stat.h>

std::string numberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

std::string builtInColumn(int x, int textLeft, const std::string& title) {
  // v draws a rectangle one dot wide and h dots high with its top left at dot (px, y); h below
  // draws one w dots wide and one dot high.
  auto v = [](int y, int px, int h) {
    return "\x1b*p" + std::to_string(y) + "y" + std::to_string(px) + "X\x1b*c1a" +
           std::to_string(h) + "bP";
  };
  auto h = [](int y, int px, int w) {
    return "\x1b*p" + std::to_string(y) + "y" + std::to_string(px) + "X\x1b*c" + std::to_string(w) +
           "a1bP";
  };
  std::string s = "\x1b&lE\x1b&aL";
  // The frame: the left edge, the top and bottom rules at 155 and 155 + 2163 = 2318, then the
  // right edge at x + 1530.
  s += v(155, x, 2163) + h(155, x, 1530) + h(2318, x, 1530) + v(155, x + 1530, 2163);
  // The title band under the frame: two 65-dot sides from 2318 and its bottom rule at 2318 + 65 =
  // 2383.
  s += v(2318, x, 65) + v(2318, x + 1530, 65) + h(2383, x, 1530);
  s += "\x1b*p2318y" + std::to_string(x) + "X\x1b*c1530a65b3g2P";
  s += "\x1b*p2318y" + std::to_string(x) + "X\n\x1b= " + title;
  // The title again, one dot lower and one dot further right than the first print.
  s += "\x1b*p2319y" + std::to_string(x + 1) + "X\n\x1b= " + title;
  // The literal is split after "\x1b" so that the "9" is not read as another hex digit of that
  // escape.
  s += "\x1b"
       "9\x1b&l5E\x1b&ar" +
       std::to_string(textLeft) + "L\r";
  return s;
}

Printout folian(const ScratchDir& dir, std::vector<std::string> args) {
  // The output option goes before the caller's arguments, and the PCL is then read back from
  // OUT.PCL in `dir`.
  args.insert(args.begin(), "/OOUT.PCL");
  Printout p;
  p.result = runCommand(folianExe(), args, {.cwd = dir.path()});
  p.pcl = dir.read("OUT.PCL");
  p.doc = readPcl(p.pcl);
  return p;
}

std::string folianWithAltFont(const ScratchDir& dir, const AltFontValues& values) {
  const size_t searchStart = 40000;
  std::string exe = readFile(folianExe());
  // The first "AltSymset" at or after byte 40000 of the executable marks the record.
  const size_t at = exe.find("AltSymset", searchStart);
  if (at == std::string::npos) return "";
  const size_t offsets[6] = {10, 26, 42, 58, 72, 84};
  const size_t widths[6] = {6, 6, 6, 4, 4, 5};  // the bytes TYPSEL writes
  const char* texts[6] = {values.symset, values.pitch,  values.point,
                          values.style,  values.weight, values.face};
  // Each text is cut or padded with NUL bytes to its width and written over the bytes at its
  // offset from the found word, so the file's length is unchanged.
  for (int i = 0; i < 6; ++i) {
    std::string slot = texts[i];
    slot.resize(widths[i], '\0');
    exe.replace(at + offsets[i], widths[i], slot);
  }
  const std::string path = dir.at("FOLIAN.EXE");
  dir.write("FOLIAN.EXE", exe);
  // The copy is made executable so that it can be run like the built program.
  chmod(path.c_str(), 0755);
  return path;
}
