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

  void drawText(double x, double y, const char32_t* characters, size_t count,
                const FontSpec& font) override {
    int variant = (font.weight >= 3 ? 1 : 0) | ((font.style & 3) != 0 ? 2 : 0);
    if (fonts_[variant] == nullptr) {
      std::string missing;  // a variant that is missing is drawn in the regular face
      fonts_[variant] = openPdfFont(variant, &missing);
      if (fonts_[variant] == nullptr) fonts_[variant] = openPdfFont(0, &missing);
      if (fonts_[variant] == nullptr) return;
    }
    bool sameLine = !run_.empty() && variant == runVariant_ && y == runY_ &&
                    std::abs(x - runNextX_) < 0.01 && font == runFont_;
    for (size_t i = 0; i < count; ++i) {
      int32_t coded = codeOf(variant, characters[i]);
      int slot = coded >> 8;
      // A glyph in the next cell of the same line extends the string.
      if (!sameLine || slot != runSlot_) {
        startRun(x + static_cast<double>(i) * font.cell, y, variant, slot, font);
        sameLine = true;
      }
      run_.push_back(static_cast<char>(coded & 0xFF));
    }
    runNextX_ = x + static_cast<double>(count) * font.cell;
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

  // Starts a string of glyphs: the font slot, and a text matrix that puts
  // the string at (x, y) with each glyph stretched to its cell.
  void startRun(double x, double y, int variant, int slot, const FontSpec& font) {
    endRun();
    runVariant_ = variant;
    runSlot_ = slot;
    runFont_ = font;
    runY_ = y;
    double width = (font.cell >= 1 ? font.cell : kUnitsPerInch / font.pitch) * 1000.0 /
                   pdfFontAdvance(fonts_[variant]);
    content_ += "BT /F";
    content_ += static_cast<char>('0' + variant);
    content_ += 's';
    content_ += std::to_string(slot);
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

  void endRun() {
    if (run_.empty()) return;
    content_ += run_;
    content_ += ") Tj ET\n";
    run_.clear();
  }

  // Writes the fonts of variant `variant`; adds their resource entries.
  void writeFont(int variant, std::string* entries);

  // Glyphs are shown by one-byte codes: each font variant has slots of
  // up to 252 codes (never the bytes a PDF string would need escaped),
  // each slot a font of its own in the PDF, mapped to the glyph numbers
  // by a CMap and to the characters by a ToUnicode map.
  struct Slot {
    std::vector<uint16_t> glyphs;      // by code
    std::vector<char32_t> characters;  // by code
  };

  static bool usableCode(int code) {
    return code != '(' && code != ')' && code != '\\' && code != '\r';
  }

  // The slot and code (slot << 8 | code) that show `character` in
  // variant `variant`.
  int32_t codeOf(int variant, char32_t character) {
    std::vector<int32_t>& cache = codeCache_[variant];
    if (cache.empty()) cache.assign(0x10000, -1);
    if (character < 0x10000 && cache[character] >= 0) return cache[character];
    uint16_t glyph = pdfFontGlyph(fonts_[variant], character);
    std::vector<Slot>& slots = slots_[variant];
    int32_t coded = -1;
    // The same glyph drawn for another character keeps its code.
    for (size_t n = 0; n < slots.size() && coded < 0; ++n) {
      for (size_t code = 0; code < slots[n].glyphs.size(); ++code) {
        if (slots[n].glyphs[code] == glyph && slots[n].characters[code] != 0) {
          coded = static_cast<int32_t>(n << 8 | code);
          break;
        }
      }
    }
    if (coded < 0) {
      if (slots.empty() || slots.back().glyphs.size() >= 256) slots.emplace_back();
      Slot& slot = slots.back();
      while (!usableCode(static_cast<int>(slot.glyphs.size()))) {
        slot.glyphs.push_back(0);
        slot.characters.push_back(0);
      }
      coded = static_cast<int32_t>((slots.size() - 1) << 8 | slot.glyphs.size());
      slot.glyphs.push_back(glyph);
      slot.characters.push_back(character);
    }
    if (character < 0x10000) cache[character] = coded;
    return coded;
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
  int runSlot_ = 0;
  FontSpec runFont_;
  double runY_ = 0, runNextX_ = 0;
  std::vector<char> packed_;
  PdfFont* fonts_[4] = {};
  std::vector<int32_t> codeCache_[4];  // by character below 0x10000; -1 not coded yet
  std::vector<Slot> slots_[4];
};

void PdfWriter::writeFont(int variant, std::string* entries) {
  PdfFont* face = fonts_[variant];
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
  const char* system = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
  for (size_t n = 0; n < slots_[variant].size(); ++n) {
    const Slot& slot = slots_[variant][n];
    std::string name = "FOLIAN-F" + std::to_string(variant) + "s" + std::to_string(n);
    std::string cmap =
        std::string("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n") + system +
        " def\n/CMapName /" + name +
        " def /CMapType 1 def\n1 begincodespacerange <00> <FF> endcodespacerange\n";
    std::string unicode =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n";
    std::vector<size_t> codes;
    for (size_t code = 0; code < slot.glyphs.size(); ++code) {
      if (slot.characters[code] != 0) codes.push_back(code);
    }
    for (size_t i = 0; i < codes.size(); i += 100) {
      size_t count = std::min<size_t>(100, codes.size() - i);
      cmap += std::to_string(count) + " begincidchar\n";
      unicode += std::to_string(count) + " beginbfchar\n";
      for (size_t j = i; j < i + count; ++j) {
        char line[48];
        size_t code = codes[j];
        snprintf(line, sizeof line, "<%02X> %u\n", static_cast<unsigned>(code), slot.glyphs[code]);
        cmap += line;
        char32_t c = slot.characters[code];
        if (c > 0xFFFF) {
          char32_t v = c - 0x10000;
          snprintf(line, sizeof line, "<%02X> <%04X%04X>\n", static_cast<unsigned>(code),
                   static_cast<unsigned>(0xD800 + (v >> 10)),
                   static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        } else {
          snprintf(line, sizeof line, "<%02X> <%04X>\n", static_cast<unsigned>(code),
                   static_cast<unsigned>(c));
        }
        unicode += line;
      }
      cmap += "endcidchar\n";
      unicode += "endbfchar\n";
    }
    const char* end = "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    int encoding = stream(cmap + end, " /Type /CMap /CMapName /" + name + " " + system);
    int toUnicode = stream(unicode + end, "");
    int font = beginObject();
    write("<< /Type /Font /Subtype /Type0 /BaseFont /" + pdfFontName(face) + " /Encoding " +
          std::to_string(encoding) + " 0 R /DescendantFonts [" + std::to_string(cidFont) +
          " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>\nendobj\n");
    *entries += " /F" + std::to_string(variant) + "s" + std::to_string(n) + " " +
                std::to_string(font) + " 0 R";
  }
}

bool PdfWriter::finish() {
  if (pages_.empty()) {
    // No page at all: one blank Letter page, so the file is a valid PDF.
    beginPage(8.5 * kUnitsPerInch, 11 * kUnitsPerInch);
    endPage();
  }
  std::string fontEntries;
  for (int v = 0; v < 4; ++v) {
    if (fonts_[v] != nullptr && !slots_[v].empty()) writeFont(v, &fontEntries);
  }
  beginObject(1);
  write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  beginObject(2);
  // The page list and the index are written in pieces: memory holds the
  // object offsets and page numbers only.
  std::string piece = "<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [";
  for (int page : pages_) {
    piece += std::to_string(page) + " 0 R ";
    if (piece.size() >= 65536) write(piece), piece.clear();
  }
  write(piece + "] >>\nendobj\n");
  beginObject(3);
  write("<< /Font <<" + fontEntries +
        " >> /ExtGState << /Multiply << /Type /ExtGState /BM /Multiply >> >> >>\nendobj\n");
  beginObject(4);
  write("<< /Creator (FOLIAN pcl2pdf) /Producer (FOLIAN pcl2pdf) >>\nendobj\n");
  long xref = position_;
  piece = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
  for (size_t i = 1; i < offsets_.size(); ++i) {
    char entry[24];
    snprintf(entry, sizeof entry, "%010ld 00000 n \n", offsets_[i]);
    piece += entry;
    if (piece.size() >= 65536) write(piece), piece.clear();
  }
  write(piece);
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

std::unique_ptr<PageSink> makePdfSinkOnFile(FILE* file, const std::string& name,
                                            std::string* error) {
  if (openPdfFont(0, error) == nullptr) return nullptr;
  return std::make_unique<PdfWriter>(file, true, name);
}
