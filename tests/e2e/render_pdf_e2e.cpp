// End to end: FOLIAN's PCL drawn by pcl2pdf, checked with poppler-utils:
// each character's box (pdftotext -bbox), the embedded font (pdffonts) and
// the pixels of rules and bands (pdftoppm at 300 dpi) against the dots a
// LaserJet prints them at.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/pdf_check.h"
#include "support/run.h"

namespace {

const char* pcl2pdf() { return PCL2PDF_EXE; }

constexpr double kPointsPerDot = 72.0 / 300;
constexpr int kOffset = 60;                     // logical page offset, landscape Letter
constexpr double kVmiDots = 5.2235 * 300 / 48;  // the built-in line spacing

struct Word {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

// The words of page `page` (from 1) of the PDF, in dots.
std::vector<Word> wordsOf(const ScratchDir& dir, const std::string& pdf, int page) {
  std::string n = std::to_string(page);
  CommandResult r =
      runCommand("/usr/bin/pdftotext", {"-bbox", "-f", n, "-l", n, pdf, "-"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Word> words;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    Word w;
    char text[256] = {};
    if (sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]",
               &w.xMin, &w.yMin, &w.xMax, &w.yMax, text) != 5) {
      continue;
    }
    w.xMin /= kPointsPerDot;
    w.yMin /= kPointsPerDot;
    w.xMax /= kPointsPerDot;
    w.yMax /= kPointsPerDot;
    w.text = text;
    words.push_back(w);
  }
  return words;
}

// The font's ascent (per em) as the PDF at `path` declares it: a word's
// box starts that far above the baseline.
double ascentOf(const std::string& path) {
  std::string pdf = unpackedPdf(path);
  size_t at = pdf.find("/Ascent ");
  if (at == std::string::npos) return 0;
  return std::atof(pdf.c_str() + at + 8) / 1000;
}

// A grey picture of page `page` at 300 dpi.
struct Picture {
  int width = 0, height = 0;
  std::string pixels;
  int at(int x, int y) const { return static_cast<unsigned char>(pixels[y * width + x]); }
};

Picture pictureOf(const ScratchDir& dir, const std::string& pdf, int page = 1) {
  std::string n = std::to_string(page);
  CommandResult r =
      runCommand("/usr/bin/pdftoppm", {"-r", "300", "-gray", "-f", n, "-l", n, pdf, "PAGE"},
                 {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string pgm = dir.read("PAGE-" + n + ".pgm");
  Picture p;
  int maxValue = 0, used = 0;
  if (sscanf(pgm.c_str(), "P5 %d %d %d%n", &p.width, &p.height, &maxValue, &used) != 3) return p;
  p.pixels = pgm.substr(static_cast<size_t>(used) + 1);
  EXPECT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height);
  return p;
}

// FOLIAN's listing of `text` in two columns, drawn as PDF.
std::string listingPdf(const ScratchDir& dir, const std::string& text,
                       std::vector<std::string> extra = {}) {
  dir.write("A.TXT", text);
  std::vector<std::string> args = {"/C2", "/OOUT.PCL"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("A.TXT");
  CommandResult f = runCommand(folianExe(), args, {.cwd = dir.path(), .env = {"PAPERSIZE=letter"}});
  EXPECT_EQ(f.status, 0) << f.out;
  CommandResult r = runCommand(pcl2pdf(), {"OUT.PCL", "OUT.PDF"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  expectPdfChecks(dir.at("OUT.PDF"));
  return dir.read("OUT.PDF");
}

}  // namespace

TEST(RenderPdfEndToEnd, EveryCharacterSitsInItsCell) {
  ScratchDir dir;
  // Column 1: single characters at known columns on rows 0, 1 and 5;
  // a form feed moves on to column 2.
  std::string pdf = listingPdf(dir, "a b  c\r\n d\r\n\r\n\r\n\r\n       e\r\n\fk   l\r\n");
  ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
  double ascent = ascentOf(dir.at("OUT.PDF"));
  ASSERT_GT(ascent, 0.5);
  ASSERT_LT(ascent, 1.0);
  struct Expected {
    const char* text;
    int column;  // character column from the text's left margin
    int row;
    int frameLeft;  // dots
  } expected[] = {{"a", 0, 0, 0}, {"b", 2, 0, 0},    {"c", 5, 0, 0},   {"d", 1, 1, 0},
                  {"e", 7, 5, 0}, {"k", 0, 0, 1638}, {"l", 4, 0, 1638}};
  std::vector<Word> words = wordsOf(dir, "OUT.PDF", 1);
  for (const Expected& e : expected) {
    const Word* found = nullptr;
    for (const Word& w : words) {
      if (w.text == e.text) found = &w;
    }
    ASSERT_NE(found, nullptr) << e.text;
    // Left margin one character (18 dots) in from the frame; top margin 5
    // lines; the baseline 3/4 of a line below it.
    double x = kOffset + e.frameLeft + 18 + e.column * 18;
    double baseline = (5.75 + e.row) * kVmiDots;
    EXPECT_NEAR(found->xMin, x, 1) << e.text;
    EXPECT_NEAR(found->xMax - found->xMin, 18, 0.5) << e.text;
    EXPECT_NEAR(found->yMin + ascent * (found->yMax - found->yMin), baseline, 1) << e.text;
  }
  // The title of each column in its band, one line and a half below the
  // band's top, one space in (pdftotext keeps one of its two prints).
  std::vector<double> titleLefts;
  for (const Word& w : words) {
    if (w.text != "A.TXT") continue;
    double baseline = w.yMin + ascent * (w.yMax - w.yMin);
    EXPECT_NEAR(baseline, 2318 + 1.5 * kVmiDots, 1.5);
    titleLefts.push_back(w.xMin - kOffset - 18);
  }
  ASSERT_EQ(titleLefts.size(), 2u);
  EXPECT_NEAR(titleLefts[0], 0, 1.5);
  EXPECT_NEAR(titleLefts[1], 1638, 1.5);
}

TEST(RenderPdfEndToEnd, FontIsNimbusMonoEmbedded) {
  ScratchDir dir;
  listingPdf(dir, "box \xc4\xc4\xb3 text\r\n");
  CommandResult r = runCommand("/usr/bin/pdffonts", {"OUT.PDF"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Embedded (emb), with its characters mapped to Unicode (uni).
  std::istringstream lines(r.out);
  bool embedded = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    // name, type words..., encoding, emb, sub, uni, object number, generation
    if (f.size() < 7 || f[0].find("NimbusMonoPS-Regular") == std::string::npos) continue;
    embedded = f[f.size() - 5] == "yes" && f[f.size() - 3] == "yes";
  }
  EXPECT_TRUE(embedded) << r.out;
  // 10U box drawing comes out as box drawing characters.
  CommandResult t =
      runCommand("/usr/bin/pdftotext", {"-enc", "UTF-8", "OUT.PDF", "-"}, {.cwd = dir.path()});
  EXPECT_NE(t.out.find("box \u2500\u2500\u2502 text"), std::string::npos) << t.out;
}

TEST(RenderPdfEndToEnd, RulesAndBandsAtTheirDots) {
  ScratchDir dir;
  std::string pdf = listingPdf(dir, "x\r\n\fy\r\n");
  Picture p = pictureOf(dir, "OUT.PDF");
  ASSERT_EQ(p.width, 3300);
  ASSERT_EQ(p.height, 2550);
  auto dark = [&](int x, int y) { return p.at(x, y) < 100; };
  auto white = [&](int x, int y) { return p.at(x, y) > 250; };
  for (int left : {0, 1638}) {
    int x0 = kOffset + left;
    // Frame: top at y 155, bottom at 2318, 1530 dots wide, 2163 high.
    for (int y : {155, 2318, 2383}) {
      EXPECT_TRUE(dark(x0 + 700, y)) << left << " " << y;
      EXPECT_TRUE(!dark(x0 + 700, y - 2) && !dark(x0 + 700, y + 2)) << left << " " << y;
    }
    EXPECT_TRUE(dark(x0, 1000)) << left;
    EXPECT_TRUE(dark(x0 + 1530, 1000)) << left;
    EXPECT_TRUE(white(x0 - 2, 1000) && white(x0 + 2, 1000)) << left;
    EXPECT_TRUE(white(x0 + 1528, 1000) && white(x0 + 1532, 1000)) << left;
    EXPECT_TRUE(white(x0 + 1532, 2350)) << left;
    // Title band: 65 dots from y 2318, shading level 3 (3.1 % ink).
    int band = p.at(x0 + 1000, 2350);
    EXPECT_NEAR(band, 255 * (1 - 0.031), 3) << left;
    EXPECT_TRUE(white(x0 + 1000, 2386)) << left;
    // The frame's bottom rule stays black under the band's shading.
    EXPECT_TRUE(dark(x0 + 1000, 2318)) << left;
  }
  // Between the frames, nothing.
  EXPECT_TRUE(white(kOffset + 1585, 1000));
}

TEST(RenderPdfEndToEnd, HolePunchMarkersWhereThePrinterPutsThem) {
  ScratchDir dir;
  listingPdf(dir, "x\r\n", {"/BL"});
  Picture p = pictureOf(dir, "OUT.PDF");
  ASSERT_EQ(p.width, 3300);
  // Three quarter-inch squares of shading level 11 (12.5 % ink) at y 80,
  // x 275, 1550 and 2825, each with a 3-dot bar across and down its middle.
  for (int left : {275, 1550, 2825}) {
    int x = kOffset + left, y = 80;
    EXPECT_NEAR(p.at(x + 10, y + 10), 255 * (1 - 0.125), 4) << left;
    EXPECT_NEAR(p.at(x + 70, y + 70), 255 * (1 - 0.125), 4) << left;
    EXPECT_LT(p.at(x + 38, y + 10), 100) << left;  // the bar down the middle
    EXPECT_LT(p.at(x + 10, y + 38), 100) << left;  // the bar across
    EXPECT_GT(p.at(x - 3, y + 10), 250) << left;
    EXPECT_GT(p.at(x + 78, y + 10), 250) << left;
    EXPECT_GT(p.at(x + 10, y + 78), 250) << left;
  }
}

TEST(RenderPdfEndToEnd, OverlayMacroOnEverySide) {
  ScratchDir dir;
  // The user's macro: a black square 30 dots wide at (3000, 2000) below
  // the overlay's top margin (half an inch), drawn at every page end.
  dir.write("BOX.PCL", "\x1b*p3000x2000Y\x1b*c30a30b0P");
  std::string pdf = listingPdf(dir, "a\r\n\fb\r\n\fc\r\n", {"/MBOX.PCL"});
  CommandResult info = runCommand("/usr/bin/pdfinfo", {"OUT.PDF"}, {.cwd = dir.path()});
  int pages = 0;
  size_t at = info.out.find("Pages:");
  if (at != std::string::npos) pages = std::atoi(info.out.c_str() + at + 6);
  EXPECT_EQ(pages, 2) << info.out;
  for (int page : {1, 2}) {
    Picture p = pictureOf(dir, "OUT.PDF", page);
    ASSERT_EQ(p.width, 3300);
    EXPECT_TRUE(p.at(kOffset + 3015, 150 + 2015) < 100) << page;
    EXPECT_TRUE(p.at(kOffset + 3035, 150 + 2015) > 250) << page;
    EXPECT_TRUE(p.at(kOffset + 3015, 150 + 2035) > 250) << page;
  }
}

TEST(RenderPdfEndToEnd, PicturesOnePerSideAtTheChosenResolution) {
  ScratchDir dir;
  listingPdf(dir, "a\r\n\fb\r\n\fc\r\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    int width, height;
  } cases[] = {
      {{"-f", "png", "OUT.PCL", "SIDE.png"}, {"SIDE-1.png", "SIDE-2.png"}, 3300, 2550},
      {{"-f", "png", "-r", "150", "OUT.PCL", "p%03d.png"}, {"p001.png", "p002.png"}, 1650, 1275},
  };
  for (const Case& c : cases) {
    CommandResult r = runCommand(pcl2pdf(), c.args, {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& name : c.files) {
      std::string png = dir.read(name);
      ASSERT_GT(png.size(), 24u) << name;
      EXPECT_EQ(png.substr(1, 3), "PNG");
      auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
      };
      EXPECT_EQ(be32(16), static_cast<unsigned>(c.width)) << name;
      EXPECT_EQ(be32(20), static_cast<unsigned>(c.height)) << name;
    }
    EXPECT_FALSE(dir.exists(c.files[0].substr(0, c.files[0].size() - 5) + "3.png"));
  }
}

TEST(RenderPdfEndToEnd, UsageErrorsAndExitStatuses) {
  ScratchDir dir;
  dir.write("IN.PCL",
            "\x1b"
            "Ehello\f");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // in standard error, or standard output for status 0
  } cases[] = {
      {{}, 1, "pcl2pdf: an input and an output are needed\n"},
      {{"--help"}, 0, "Usage: pcl2pdf [-r DPI] [-f pdf|png] INPUT.PCL OUTPUT\n"},
      {{"--version"}, 0, "pcl2pdf"},
      {{"-x", "IN.PCL", "O.PDF"}, 1, "pcl2pdf: unknown option -x\n"},
      {{"-f", "svg", "IN.PCL", "O.PDF"}, 1, "the format (-f) is pdf or png"},
      {{"-r", "5", "-f", "png", "IN.PCL", "O"}, 1, "the resolution (-r) is a number from 10"},
      {{"-f", "png", "IN.PCL", "-"}, 1, "pictures cannot go to standard output"},
      {{"-f", "png", "IN.PCL", "a%s%d"}, 1, "bad picture name pattern"},
      {{"MISSING.PCL", "O.PDF"}, 1, "pcl2pdf: cannot open MISSING.PCL\n"},
      {{"IN.PCL", "NO/SUCH/DIR.PDF"}, 2, "pcl2pdf: cannot create NO/SUCH/DIR.PDF\n"},
      {{"-f", "png", "IN.PCL", "NO/SUCH/P"}, 2, "pcl2pdf: cannot write NO/SUCH/P-1.png\n"},
      {{"IN.PCL", "O.PDF"}, 0, ""},
  };
  for (const Case& c : cases) {
    CommandResult r = runCommand(pcl2pdf(), c.args, {.cwd = dir.path()});
    EXPECT_EQ(r.status, c.status) << c.message;
    const std::string& text = c.status == 0 ? r.out : r.err;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
  expectPdfChecks(dir.at("O.PDF"));
  // Standard input to standard output.
  CommandResult piped = runCommand(
      pcl2pdf(), {"-", "-"}, {.cwd = dir.path(), .input = dir.read("IN.PCL"), .hasInput = true});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.compare(0, 5, "%PDF-"), 0);
  expectPdfBytesCheck(piped.out);
}

TEST(RenderPdfEndToEnd, MissingFontIsAnErrorNeverAnotherMonospace) {
  ScratchDir dir;
  dir.write("IN.PCL",
            "\x1b"
            "Ehello\f");
  // A font configuration that knows DejaVu Sans Mono (or nothing) only.
  dir.write("fonts.conf",
            "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
            "<dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                dir.at("cache") + "</cachedir></fontconfig>");
  for (const char* format : {"pdf", "png"}) {
    CommandResult r =
        runCommand(pcl2pdf(), {"-f", format, "IN.PCL", "OUT"},
                   {.cwd = dir.path(), .env = {"FONTCONFIG_FILE=" + dir.at("fonts.conf")}});
    EXPECT_EQ(r.status, 2) << format;
    EXPECT_NE(r.err.find("pcl2pdf: font \"Nimbus Mono PS"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not found (install Debian's fonts-urw-base35)\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(dir.exists("OUT")) << format;
    EXPECT_FALSE(dir.exists("OUT-1.png")) << format;
  }
}

TEST(RenderPdfEndToEnd, HostileInputEndsInBoundedTime) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string pcl;
    int status;
    const char* message;
  } cases[] = {
      {"truncated",
       "\x1b"
       "Etext\x1b*c1",
       0, ""},
      {"huge",
       "\x1b"
       "E\x1b*p-99999999x99999999Y\x1b*c999999999a999999999bP\x1b&p9999999999X",
       0, ""},
      {"recursive", "\x1b&f1y0XA\x1b&f1y3X\x1b&f1y1X\x1b&f1y3X\x1b&f1y4X\f\f", 0, ""},
      {"form feeds", std::string(1000000, '\f'), 1, "pcl2pdf: more than 100000 pages\n"},
  };
  for (const Case& c : cases) {
    dir.write("IN.PCL", c.pcl);
    CommandResult r =
        runCommand(pcl2pdf(), {"IN.PCL", "O.PDF"}, {.cwd = dir.path(), .timeoutSeconds = 60});
    EXPECT_FALSE(r.timedOut) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, c.message) << c.name;
    EXPECT_EQ(dir.read("O.PDF").compare(0, 5, "%PDF-"), 0) << c.name;
    expectPdfChecks(dir.at("O.PDF"));
  }
}

namespace {

// The fonts pdffonts lists: name, and whether embedded, cut down and
// mapped to Unicode.
struct ListedFont {
  std::string name;
  bool embedded, subset, unicode;
};

std::vector<ListedFont> fontsOf(const ScratchDir& dir, const std::string& pdf) {
  CommandResult r = runCommand("/usr/bin/pdffonts", {pdf}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<ListedFont> fonts;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    // name, type words..., encoding, emb, sub, uni, object number, generation
    if (f.size() < 7 || f[0].find("NimbusMono") == std::string::npos) continue;
    size_t n = f.size();
    fonts.push_back({f[0], f[n - 5] == "yes", f[n - 4] == "yes", f[n - 3] == "yes"});
  }
  return fonts;
}

// The value of `key` in the font descriptor whose font name ends in
// "+`font`" (after a subset tag), in the unpacked PDF.
std::string descriptorEntry(const std::string& unpacked, const std::string& font,
                            const std::string& key) {
  for (size_t at = unpacked.find("/FontName /"); at != std::string::npos;
       at = unpacked.find("/FontName /", at + 1)) {
    size_t end = unpacked.find('\n', at);
    std::string name = unpacked.substr(at, end - at);
    if (name.size() < font.size() + 1 ||
        name.compare(name.size() - font.size() - 1, std::string::npos, "+" + font) != 0) {
      continue;
    }
    size_t start = unpacked.rfind("<<", at);
    std::string dictionary = unpacked.substr(start, unpacked.find(">>", at) - start);
    size_t entry = dictionary.find("/" + key + " ");
    if (entry == std::string::npos) return "";
    size_t value = entry + key.size() + 2;
    return dictionary.substr(value, dictionary.find('\n', value) - value);
  }
  return "";
}

}  // namespace

TEST(RenderPdfEndToEnd, StylesDrawInTheirOwnFacesCutDown) {
  ScratchDir dir;
  // 10 pitch (30 dots a cell), one word a style, each at column 4 of its row.
  dir.write("IN.PCL",
            "\x1b"
            "E\x1b(10U\x1b(s10h12v0s0b3T\x1b&a4CRegular\r\n\x1b(s3B\x1b&a4CBold\r\n"
            "\x1b(s1s0B\x1b&a4CItalic\r\n\x1b(s1s3B\x1b&a4CBoldItalic\r\n\f");
  CommandResult r = runCommand(pcl2pdf(), {"IN.PCL", "OUT.PDF"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  expectPdfChecks(dir.at("OUT.PDF"));
  std::vector<ListedFont> fonts = fontsOf(dir, "OUT.PDF");
  std::vector<std::string> names;
  for (const ListedFont& f : fonts) {
    names.push_back(f.name.substr(f.name.find('+') + 1));
    EXPECT_EQ(f.name.find('+'), 6u) << f.name;  // a subset tag of six letters
    EXPECT_TRUE(f.embedded && f.subset && f.unicode) << f.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"NimbusMonoPS-Regular", "NimbusMonoPS-Bold",
                                             "NimbusMonoPS-Italic", "NimbusMonoPS-BoldItalic"}));
  // Every word on its cells: 75 dots of logical page offset, four cells in.
  std::vector<Word> words = wordsOf(dir, "OUT.PDF", 1);
  ASSERT_EQ(words.size(), 4u);
  for (const Word& w : words) {
    EXPECT_NEAR(w.xMin, 75 + 4 * 30, 0.5) << w.text;
    EXPECT_NEAR(w.xMax - w.xMin, 30.0 * w.text.size(), 0.5) << w.text;
  }
  // The slanted faces say so: the italic flag (64) and their angle.
  std::string unpacked = unpackedPdf(dir.at("OUT.PDF"));
  struct Expected {
    const char* font;
    const char* flags;
    bool slanted;
  } expected[] = {{"NimbusMonoPS-Regular", "33", false},
                  {"NimbusMonoPS-Bold", "33", false},
                  {"NimbusMonoPS-Italic", "97", true},
                  {"NimbusMonoPS-BoldItalic", "97", true}};
  for (const Expected& e : expected) {
    EXPECT_EQ(descriptorEntry(unpacked, e.font, "Flags"), e.flags) << e.font;
    double angle = std::atof(descriptorEntry(unpacked, e.font, "ItalicAngle").c_str());
    if (e.slanted) {
      EXPECT_LT(angle, -5) << e.font;
    } else {
      EXPECT_EQ(angle, 0) << e.font;
    }
  }
}

TEST(RenderPdfEndToEnd, OneLineListingIsSmall) {
  ScratchDir dir;
  std::string pdf = listingPdf(dir, "int main(void) { return 0; }\r\n");
  // The whole font was 60 KB of a 63 KB file.
  EXPECT_LE(pdf.size(), 12u * 1024) << pdf.size();
  CommandResult t = runCommand("/usr/bin/pdftotext", {"OUT.PDF", "-"}, {.cwd = dir.path()});
  EXPECT_NE(t.out.find("int main(void) { return 0; }"), std::string::npos) << t.out;
}

TEST(RenderPdfEndToEnd, MissingBoldEmbedsTheRegularFaceOnce) {
  ScratchDir dir;
  // A font configuration that knows Nimbus Mono PS Regular only.
  std::string regular = runCommand("/usr/bin/fc-match",
                                   {"-f", "%{file}", "Nimbus Mono PS:style=Regular:fontformat=CFF"})
                            .out;
  ASSERT_NE(regular.find("NimbusMonoPS-Regular"), std::string::npos) << regular;
  ASSERT_EQ(symlink(regular.c_str(), dir.at("Regular.otf").c_str()), 0);
  dir.write("fonts.conf",
            "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><dir>" +
                dir.path() + "</dir><cachedir>" + dir.at("cache") + "</cachedir></fontconfig>");
  dir.write("IN.PCL",
            "\x1b"
            "Eplain \x1b(s3Bbold\x1b(s0B plain\f");
  CommandResult r =
      runCommand(pcl2pdf(), {"IN.PCL", "OUT.PDF"},
                 {.cwd = dir.path(), .env = {"FONTCONFIG_FILE=" + dir.at("fonts.conf")}});
  ASSERT_EQ(r.status, 0) << r.err;
  expectPdfChecks(dir.at("OUT.PDF"));
  std::string unpacked = unpackedPdf(dir.at("OUT.PDF"));
  size_t files = 0;
  for (size_t at = unpacked.find("/FontFile"); at != std::string::npos;
       at = unpacked.find("/FontFile", at + 1)) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
  CommandResult t = runCommand("/usr/bin/pdftotext", {"OUT.PDF", "-"}, {.cwd = dir.path()});
  EXPECT_NE(t.out.find("plain bold plain"), std::string::npos) << t.out;
}

TEST(RenderPdfEndToEnd, TextAfterAWhiteRectangleIsBlack) {
  ScratchDir dir;
  // A black square with a white one erased inside it, then a row of full
  // blocks (10U 0xDB) below them.
  dir.write("IN.PCL",
            "\x1b"
            "E\x1b(10U\x1b*p300x300Y\x1b*c200a200b0P\x1b*p350x350Y\x1b*c100a100b1P"
            "\x1b*p300x700Y\xdb\xdb\xdb\xdb\f");
  CommandResult r = runCommand(pcl2pdf(), {"IN.PCL", "OUT.PDF"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  expectPdfChecks(dir.at("OUT.PDF"));
  Picture p = pictureOf(dir, "OUT.PDF");
  ASSERT_EQ(p.width, 2550);
  // Portrait Letter: 75 dots of offset; the top margin is 150 dots.
  EXPECT_LT(p.at(75 + 320, 150 + 320), 100);  // black square
  EXPECT_GT(p.at(75 + 400, 150 + 400), 250);  // erased
  EXPECT_LT(p.at(75 + 315, 150 + 700 - 15), 100) << "the blocks are drawn white";
}

TEST(RenderPdfEndToEnd, AnOutputThatIsTheInputIsRefusedUntouched) {
  ScratchDir dir;
  const std::string pcl =
      "\x1b"
      "Ekeep me\f";
  struct Case {
    const char* name;
    std::vector<std::string> command;  // run by /bin/sh -c in the directory
    const char* message;
  } cases[] = {
      {"the same name", {"\"$0\" IN.PCL IN.PCL"}, "pcl2pdf: the output IN.PCL is the input"},
      {"another path", {"\"$0\" IN.PCL ./sub/../IN.PCL"}, "is the input"},
      {"a link", {"ln -s IN.PCL LINK.PDF && \"$0\" IN.PCL LINK.PDF"}, "is the input"},
      {"a hard link", {"ln IN.PCL HARD.PDF && \"$0\" IN.PCL HARD.PDF"}, "is the input"},
      {"standard input", {"\"$0\" - IN.PCL < IN.PCL"}, "is the input"},
      {"standard output", {"\"$0\" IN.PCL - >> IN.PCL"}, "standard output is the input"},
      {"a picture",
       {"cp IN.PCL IN-1.png && \"$0\" -f png IN-1.png IN"},
       "pcl2pdf: the output IN-1.png is the input"},
  };
  for (const Case& c : cases) {
    dir.write("IN.PCL", pcl);
    dir.write("sub/.keep", "");
    CommandResult r = runCommand("/bin/sh", {"-c", c.command[0], pcl2pdf()}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(dir.read("IN.PCL"), pcl) << c.name;
    remove(dir.at("LINK.PDF").c_str());
    remove(dir.at("HARD.PDF").c_str());
  }
  // A picture that is the input is not written over either.
  EXPECT_EQ(dir.read("IN-1.png"), pcl);
}

TEST(RenderPdfEndToEnd, TitleIsTheInputsNameAndProducerSaysWho) {
  ScratchDir dir;
  const std::string pcl =
      "\x1b"
      "Etitled\f";
  struct Case {
    std::string input;  // file name, "-" standard input
    const char* title;  // as pdfinfo shows it; null: none
  } cases[] = {
      {"LISTING.PCL", "LISTING.PCL"},
      {"a) >> (x\\ y) %.pcl", "a) >> (x\\ y) %.pcl"},  // PDF syntax in a name
      {"caf\xc3\xa9 \xe2\x86\x92 r\xc3\xa9sum\xc3\xa9.pcl",
       "caf\xc3\xa9 \xe2\x86\x92 r\xc3\xa9sum\xc3\xa9.pcl"},
      {"bad\xff.pcl", "bad\xef\xbf\xbd.pcl"},  // not UTF-8: a replacement character
      {"-", nullptr},
  };
  for (const Case& c : cases) {
    CommandResult r;
    if (c.input == "-") {
      r = runCommand(pcl2pdf(), {"-", "OUT.PDF"},
                     {.cwd = dir.path(), .input = pcl, .hasInput = true});
    } else {
      dir.write(c.input, pcl);
      r = runCommand(pcl2pdf(), {c.input, "OUT.PDF"}, {.cwd = dir.path()});
    }
    ASSERT_EQ(r.status, 0) << c.input << ": " << r.err;
    expectPdfChecks(dir.at("OUT.PDF"));
    CommandResult info =
        runCommand("/usr/bin/pdfinfo", {"-enc", "UTF-8", "OUT.PDF"}, {.cwd = dir.path()});
    if (c.title != nullptr) {
      EXPECT_NE(info.out.find("Title:           " + std::string(c.title) + "\n"), std::string::npos)
          << info.out;
    } else {
      EXPECT_EQ(info.out.find("Title:"), std::string::npos) << info.out;
    }
    EXPECT_NE(info.out.find("Producer:        FOLIAN pcl2pdf\n"), std::string::npos) << info.out;
  }
}
