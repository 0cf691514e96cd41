// Test support: expected PCL texts.

#include "support/pcl_expect.h"

std::string numberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

std::string builtInColumn(int x, int textLeft, const std::string& title) {
  auto v = [](int y, int px, int h) {
    return "\x1b*p" + std::to_string(y) + "y" + std::to_string(px) + "X\x1b*c1a" +
           std::to_string(h) + "bP";
  };
  auto h = [](int y, int px, int w) {
    return "\x1b*p" + std::to_string(y) + "y" + std::to_string(px) + "X\x1b*c" + std::to_string(w) +
           "a1bP";
  };
  std::string s = "\x1b&lE\x1b&aL";
  s += v(155, x, 2163) + h(155, x, 1530) + h(2318, x, 1530) + v(155, x + 1530, 2163);
  s += v(2318, x, 65) + v(2318, x + 1530, 65) + h(2383, x, 1530);
  s += "\x1b*p2318y" + std::to_string(x) + "X\x1b*c1530a65b3g2P";
  s += "\x1b*p2318y" + std::to_string(x) + "X\n\x1b= " + title;
  s += "\x1b*p2319y" + std::to_string(x + 1) + "X\n\x1b= " + title;
  s += "\x1b"
       "9\x1b&l5E\x1b&ar" +
       std::to_string(textLeft) + "L\r";
  return s;
}

Printout folian(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "/OOUT.PCL");
  Printout p;
  p.result = runCommand(folianExe(), args, {.cwd = dir.path()});
  p.pcl = dir.read("OUT.PCL");
  p.doc = readPcl(p.pcl);
  return p;
}
