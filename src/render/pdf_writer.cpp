// The PDF output: written straight from the drawing calls, page by page,
// so that memory holds one page's content and the document's index only.
// Text lines are strings of glyph numbers in the embedded font, stretched
// so that each glyph fills its cell; rectangles are filled paths, shading
// a grey laid over what is there (multiply), as the printer's dots are.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "render/render.h"

namespace {

constexpr double kPoint = 72 / kUnitsPerInch;  // points per unit

// Appends `value` with up to three decimals, without printf's cost.
void appendNumber(std::string* out, double value) {
  long long thousandths = static_cast<long long>(value * 1000 + (value < 0 ? -0.5 : 0.5));
  if (thousandths < 0) {
    out->push_back('-');
    thousandths = -thousandths;
  }
  char digits[24];
  int n = 0;
  long long whole = thousandths / 1000;
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  while (n > 0) out->push_back(digits[--n]);
  int fraction = static_cast<int>(thousandths % 1000);
  if (fraction != 0) {
    out->push_back('.');
    for (int scale = 100; scale > 0 && fraction != 0; scale /= 10) {
      out->push_back(static_cast<char>('0' + fraction / scale));
      fraction %= scale;
    }
  }
}

class PdfWriter : public PageSink {
 public:
  PdfWriter(FILE* file, bool ownsFile, const std::string& name)
      : file_(file), ownsFile_(ownsFile), name_(name) {
    write("%PDF-1.6\n%\xe2\xe3\xcf\xd3\n");
    offsets_.assign(kFirstPageObject, 0);  // catalog, page tree, resources, info
  }
  ~PdfWriter() override {
    if (ownsFile_ && file_ != nullptr) fclose(file_);
  }

  bool beginPage(double width, double height) override {
    width_ = width;
    height_ = height;
    content_.clear();
    run_.clear();
    return ok_;
  }

  void fillRect(double x, double y, double width, double height, double ink) override {
    endRun();
    bool shading = ink > 0 && ink < 1;
    if (shading) content_ += "q /Multiply gs ";
    appendNumber(&content_, 1 - ink);
    content_ += " g ";
    appendNumber(&content_, x * kPoint);
    content_ += ' ';
    appendNumber(&content_, (height_ - y - height) * kPoint);
    content_ += ' ';
    appendNumber(&content_, width * kPoint);
    content_ += ' ';
    appendNumber(&content_, height * kPoint);
    content_ += shading ? " re f Q\n" : " re f\n";
  }

  void drawGlyph(double x, double y, char32_t character, const FontSpec& font) override {
    int variant = (font.weight >= 3 ? 1 : 0) | ((font.style & 3) != 0 ? 2 : 0);
    PdfFont* face = fonts_[variant];
    if (face == nullptr) {
      face = fonts_[variant] = openPdfFont(variant, &error_);
      if (face == nullptr) face = fonts_[variant] = fonts_[0];
      if (face == nullptr) return;
    }
    uint16_t glyph = glyphOf(variant, character);
    // A glyph in the next cell of the same line extends the string.
    if (!run_.empty() && variant == runVariant_ && font == runFont_ && y == runY_ &&
        std::abs(x - runNextX_) < 0.01) {
      runNextX_ += font.cell;
    } else {
      endRun();
      runVariant_ = variant;
      runFont_ = font;
      runY_ = y;
      runNextX_ = x + font.cell;
      double width =
          (font.cell >= 1 ? font.cell : kUnitsPerInch / font.pitch) * 1000.0 / pdfFontAdvance(face);
      content_ += "BT /F";
      content_ += static_cast<char>('0' + variant);
      content_ += " 1 Tf ";
      appendNumber(&content_, width * kPoint);
      content_ += " 0 0 ";
      appendNumber(&content_, font.height);
      content_ += ' ';
      appendNumber(&content_, x * kPoint);
      content_ += ' ';
      appendNumber(&content_, (height_ - y) * kPoint);
      content_ += " Tm (";
    }
    // Two bytes per glyph in a literal string; the bytes a string reader
    // would take otherwise are escaped.
    for (unsigned char byte :
         {static_cast<unsigned char>(glyph >> 8), static_cast<unsigned char>(glyph & 0xFF)}) {
      if (byte == '(' || byte == ')' || byte == '\\') {
        run_.push_back('\\');
        run_.push_back(static_cast<char>(byte));
      } else if (byte == '\r') {
        run_ += "\\r";
      } else {
        run_.push_back(static_cast<char>(byte));
      }
    }
  }

  bool endPage() override {
    endRun();
    int contentObject = stream(content_, "");
    int page = beginObject();
    pages_.push_back(page);
    std::string dictionary = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
    appendNumber(&dictionary, width_ * kPoint);
    dictionary += ' ';
    appendNumber(&dictionary, height_ * kPoint);
    dictionary += "] /Contents " + std::to_string(contentObject) + " 0 R >>\nendobj\n";
    write(dictionary);
    return ok_;
  }

  bool finish() override;

  const std::string& error() const override { return error_; }

 private:
  static constexpr int kFirstPageObject = 5;

  void write(const std::string& text) {
    if (ok_ && fwrite(text.data(), 1, text.size(), file_) != text.size()) fail();
    position_ += static_cast<long>(text.size());
  }

  void fail() {
    ok_ = false;
    if (error_.empty()) error_ = "cannot write " + name_;
  }

  int beginObject(int number = 0) {
    if (number == 0) {
      number = static_cast<int>(offsets_.size());
      offsets_.push_back(0);
    }
    offsets_[number] = position_;
    write(std::to_string(number) + " 0 obj\n");
    return number;
  }

  // Writes `data` deflated as a stream object with `extra` dictionary
  // entries; returns its number.
  int stream(const std::string& data, const std::string& extra) {
    z_stream z = {};
    size_t size = 0;
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
      packed_.resize(deflateBound(&z, static_cast<uLong>(data.size())));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      z.avail_in = static_cast<uInt>(data.size());
      z.next_out = reinterpret_cast<Bytef*>(packed_.data());
      z.avail_out = static_cast<uInt>(packed_.size());
      if (deflate(&z, Z_FINISH) == Z_STREAM_END) size = z.total_out;
      deflateEnd(&z);
    }
    int number = beginObject();
    write("<< /Length " + std::to_string(size) + " /Filter /FlateDecode" + extra + " >>\nstream\n");
    write(std::string(packed_.data(), size));
    write("\nendstream\nendobj\n");
    return number;
  }

  void endRun() {
    if (run_.empty()) return;
    content_ += run_;
    content_ += ") Tj ET\n";
    run_.clear();
  }

  int writeFont(int variant);

  // The glyph number of `character` in variant `variant`, remembered with
  // the first character drawn with it for the ToUnicode map.
  uint16_t glyphOf(int variant, char32_t character) {
    std::vector<int32_t>& cache = glyphCache_[variant];
    if (cache.empty()) {
      cache.assign(0x10000, -1);
      unicodeOf_[variant].assign(0x10000, 0);
    }
    int32_t glyph = character < 0x10000 ? cache[character] : -1;
    if (glyph < 0) {
      glyph = pdfFontGlyph(fonts_[variant], character);
      if (character < 0x10000) cache[character] = glyph;
      if (unicodeOf_[variant][glyph] == 0) unicodeOf_[variant][glyph] = character;
    }
    return static_cast<uint16_t>(glyph);
  }

  FILE* file_;
  bool ownsFile_;
  std::string name_;
  bool ok_ = true;
  std::string error_;
  long position_ = 0;
  std::vector<long> offsets_;  // of every object, by number
  std::vector<int> pages_;
  double width_ = 0, height_ = 0;
  std::string content_;  // the page's drawing commands
  std::string run_;      // glyph numbers of the string being built
  int runVariant_ = 0;
  FontSpec runFont_;
  double runY_ = 0, runNextX_ = 0;
  std::vector<char> packed_;
  PdfFont* fonts_[4] = {};
  std::vector<int32_t> glyphCache_[4];  // by character below 0x10000; -1 not looked up
  std::vector<char32_t> unicodeOf_[4];  // by glyph number: the character it was drawn for
};

int PdfWriter::writeFont(int variant) {
  PdfFont* face = fonts_[variant];
  // ToUnicode: each glyph number to the character it was drawn for.
  std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  std::vector<std::pair<uint16_t, char32_t>> pairs;
  for (size_t glyph = 1; glyph < unicodeOf_[variant].size(); ++glyph) {
    char32_t c = unicodeOf_[variant][glyph];
    if (c != 0) pairs.emplace_back(static_cast<uint16_t>(glyph), c);
  }
  for (size_t i = 0; i < pairs.size(); i += 100) {
    size_t n = std::min<size_t>(100, pairs.size() - i);
    map += std::to_string(n) + " beginbfchar\n";
    for (size_t j = i; j < i + n; ++j) {
      char line[40];
      char32_t c = pairs[j].second;
      if (c > 0xFFFF) {
        char32_t v = c - 0x10000;
        snprintf(line, sizeof line, "<%04X> <%04X%04X>\n", pairs[j].first,
                 static_cast<unsigned>(0xD800 + (v >> 10)),
                 static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
      } else {
        snprintf(line, sizeof line, "<%04X> <%04X>\n", pairs[j].first, static_cast<unsigned>(c));
      }
      map += line;
    }
    map += "endbfchar\n";
  }
  map += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  int toUnicode = stream(map, "");
  std::string bytes = pdfFontBytes(face);
  if (bytes.empty()) {
    error_ = "cannot read the font file";
    ok_ = false;
  }
  bool cff = pdfFontIsCff(face);
  int file =
      stream(bytes, cff ? " /Subtype /OpenType" : " /Length1 " + std::to_string(bytes.size()));
  int descriptor = beginObject();
  write(pdfFontDescriptor(face, file) + "\nendobj\n");
  int cidFont = beginObject();
  write("<< /Type /Font /Subtype /" + std::string(cff ? "CIDFontType0" : "CIDFontType2") +
        " /BaseFont /" + pdfFontName(face) +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /FontDescriptor " +
        std::to_string(descriptor) + " 0 R /DW " + std::to_string(pdfFontAdvance(face)) +
        (cff ? "" : " /CIDToGIDMap /Identity") + " >>\nendobj\n");
  int font = beginObject();
  write("<< /Type /Font /Subtype /Type0 /BaseFont /" + pdfFontName(face) +
        " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cidFont) +
        " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>\nendobj\n");
  return font;
}

bool PdfWriter::finish() {
  if (pages_.empty()) {
    // No page at all: one blank Letter page, so the file is a valid PDF.
    beginPage(8.5 * kUnitsPerInch, 11 * kUnitsPerInch);
    endPage();
  }
  std::string fontEntries;
  for (int v = 0; v < 4; ++v) {
    if (fonts_[v] == nullptr || glyphCache_[v].empty()) continue;
    fontEntries += " /F" + std::to_string(v) + " " + std::to_string(writeFont(v)) + " 0 R";
  }
  beginObject(1);
  write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  beginObject(2);
  std::string kids;
  for (int page : pages_) kids += std::to_string(page) + " 0 R ";
  write("<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [" + kids +
        "] >>\nendobj\n");
  beginObject(3);
  write("<< /Font <<" + fontEntries +
        " >> /ExtGState << /Multiply << /Type /ExtGState /BM /Multiply >> >> >>\nendobj\n");
  beginObject(4);
  write("<< /Creator (FOLIAN pcl2pdf) /Producer (FOLIAN pcl2pdf) >>\nendobj\n");
  long xref = position_;
  std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
  for (size_t i = 1; i < offsets_.size(); ++i) {
    char entry[24];
    snprintf(entry, sizeof entry, "%010ld 00000 n \n", offsets_[i]);
    table += entry;
  }
  write(table);
  write("trailer\n<< /Size " + std::to_string(offsets_.size()) +
        " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  if (ownsFile_) {
    if (fclose(file_) != 0) fail();
    file_ = nullptr;
  } else if (fflush(file_) != 0) {
    fail();
  }
  return ok_;
}

}  // namespace

std::unique_ptr<PageSink> makePdfSink(const std::string& path, std::string* error) {
  if (openPdfFont(0, error) == nullptr) return nullptr;
  if (path == "-") return std::make_unique<PdfWriter>(stdout, false, "standard output");
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return nullptr;
  }
  return std::make_unique<PdfWriter>(file, true, path);
}
