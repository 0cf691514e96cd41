// The PDF document: written straight from the drawing calls, page by page,
// so that memory holds one page's content and the document's index only.
// Each page's content goes out compressed when the page ends; the fonts,
// cut down to the glyphs shown, the page tree, the resources and the
// document information come at the end, then the cross-reference table.
//
// Object numbers: 1 catalog, 2 page tree, 3 resources (shared by every
// page), 4 document information; then content streams, pages and fonts in
// the order they are written. A page's number can be reserved before the
// page is written (pageObject), so that a link on one side or an outline
// entry written at the end can point at any side.

#include "render/pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kLetterWidth = 8.5 * kUnitsPerInch;
constexpr double kLetterHeight = 11 * kUnitsPerInch;

// Outputs ------------------------------------------------------------------------

class FileOutput : public PdfOutput {
 public:
  FileOutput(FILE* file, bool owned) : file_(file), owned_(owned) {}
  ~FileOutput() override {
    if (owned_ && file_ != nullptr) fclose(file_);
  }
  bool write(const char* bytes, size_t count) override {
    return fwrite(bytes, 1, count, file_) == count;
  }
  bool close() override {
    if (!owned_) return fflush(file_) == 0;
    bool closed = fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  FILE* file_;
  bool owned_;
};

class StringOutput : public PdfOutput {
 public:
  explicit StringOutput(std::string* bytes) : bytes_(bytes) {}
  bool write(const char* bytes, size_t count) override {
    bytes_->append(bytes, count);
    return true;
  }
  bool close() override { return true; }

 private:
  std::string* bytes_;
};

// The document ------------------------------------------------------------------

class PdfWriter : public PageSink {
 public:
  PdfWriter(std::unique_ptr<PdfOutput> output, const std::string& name, const PdfDocumentInfo& info,
            PdfCompressor compress)
      : output_(std::move(output)), name_(name), info_(info), compress_(compress) {
    write("%PDF-1.6\n%\xe2\xe3\xcf\xd3\n");
    offsets_.assign(kFirstFreeObject, 0);
  }

  bool beginPage(double width, double height) override {
    width_ = width;
    height_ = height;
    content_.begin(height);
    inRun_ = false;
    return ok_;
  }

  void fillRect(double x, double y, double width, double height, double ink) override {
    content_.rectangle(x, y, width, height, ink);
    inRun_ = false;
  }

  void drawText(double x, double y, const char32_t* characters, size_t count,
                const FontSpec& font) override;
  bool endPage() override;
  bool finish() override;
  const std::string& error() const override { return error_; }

 private:
  static constexpr int kCatalog = 1, kPageTree = 2, kResources = 3, kInformation = 4;
  static constexpr int kFirstFreeObject = 5;

  // Glyphs are shown by one-byte codes: each face has slots of up to 252
  // codes (never the bytes a PDF string would need escaped), each slot a
  // font of its own in the PDF, mapped to the glyph numbers by a CMap and
  // to the characters by a ToUnicode map.
  struct Slot {
    std::vector<uint16_t> glyphs;      // by code
    std::vector<char32_t> characters;  // by code; 0 for a code not used
  };
  // A font file as embedded once, whichever variants draw with it.
  struct Face {
    PdfFont* font = nullptr;
    std::vector<Slot> slots;
    std::vector<int32_t> codes;  // slot << 8 | code by character below 0x10000; -1 none yet
  };

  void write(const std::string& text) { write(text.data(), text.size()); }
  void write(const char* bytes, size_t count) {
    if (ok_ && !output_->write(bytes, count)) fail("cannot write " + name_);
    position_ += count;
  }
  void fail(const std::string& text) {
    if (ok_) error_ = text;
    ok_ = false;
  }
  int reserveObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
  }
  void beginObject(int number) {
    offsets_[static_cast<size_t>(number)] = position_;
    write(std::to_string(number) + " 0 obj\n");
  }
  // Writes `data` compressed as a stream object with `extra` dictionary
  // entries; returns its number.
  int stream(const std::string& data, const std::string& extra);
  // The object number of side `side` (from 0).
  int pageObject(size_t side) {
    while (pages_.size() <= side) pages_.push_back(reserveObject());
    return pages_[side];
  }

  // The face that draws `variant` (a missing variant draws in the regular
  // face); -1 when there is none.
  int faceOf(int variant);
  // The slot and code (slot << 8 | code) that show `character` in `face`.
  int32_t codeOf(Face& face, char32_t character);
  // Writes face `index` with its fonts; adds their resource entries.
  void writeFace(size_t index, std::string* entries);

  std::unique_ptr<PdfOutput> output_;
  std::string name_;
  PdfDocumentInfo info_;
  PdfCompressor compress_;
  bool ok_ = true;
  std::string error_;
  uint64_t position_ = 0;
  std::vector<uint64_t> offsets_;  // of every object, by number; 0 not written yet
  std::vector<int> pages_;         // object numbers by side
  size_t pagesWritten_ = 0;
  double width_ = 0, height_ = 0;
  PdfContent content_;
  std::string packed_;
  std::vector<Face> faces_;
  int variantFaces_[4] = {-1, -1, -1, -1};
  // The string being drawn: more glyphs in the next cell extend it.
  bool inRun_ = false;
  int runFace_ = 0, runSlot_ = 0;
  FontSpec runFont_;
  double runY_ = 0, runNextX_ = 0;
};

int PdfWriter::stream(const std::string& data, const std::string& extra) {
  if (!compress_(data, &packed_)) {
    fail("cannot compress the PDF's streams (out of memory?)");
    packed_.clear();
  }
  int number = reserveObject();
  beginObject(number);
  write("<< /Length " + std::to_string(packed_.size()) + " /Filter /FlateDecode" + extra +
        " >>\nstream\n");
  write(packed_);
  write("\nendstream\nendobj\n");
  return number;
}

int PdfWriter::faceOf(int variant) {
  if (variantFaces_[variant] >= 0) return variantFaces_[variant];
  std::string missing;
  PdfFont* font = openPdfFont(variant, &missing);
  if (font == nullptr) font = openPdfFont(0, &missing);
  if (font == nullptr) return -1;
  // Variants that fall back to the same file share one embedded face.
  size_t index = 0;
  while (index < faces_.size() && faces_[index].font != font) ++index;
  if (index == faces_.size()) {
    faces_.emplace_back();
    faces_.back().font = font;
  }
  variantFaces_[variant] = static_cast<int>(index);
  return variantFaces_[variant];
}

int32_t PdfWriter::codeOf(Face& face, char32_t character) {
  if (face.codes.empty()) face.codes.assign(0x10000, -1);
  if (character < 0x10000 && face.codes[character] >= 0) return face.codes[character];
  uint16_t glyph = pdfFontGlyph(face.font, character);
  std::vector<Slot>& slots = face.slots;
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
    auto usable = [](size_t code) {
      return code != '(' && code != ')' && code != '\\' && code != '\r';
    };
    while (!usable(slot.glyphs.size())) {
      slot.glyphs.push_back(0);
      slot.characters.push_back(0);
    }
    coded = static_cast<int32_t>((slots.size() - 1) << 8 | slot.glyphs.size());
    slot.glyphs.push_back(glyph);
    slot.characters.push_back(character);
  }
  if (character < 0x10000) face.codes[character] = coded;
  return coded;
}

void PdfWriter::drawText(double x, double y, const char32_t* characters, size_t count,
                         const FontSpec& font) {
  int variant = (font.weight >= 3 ? 1 : 0) | ((font.style & 3) != 0 ? 2 : 0);
  int index = faceOf(variant);
  if (index < 0) return;
  Face& face = faces_[static_cast<size_t>(index)];
  bool sameLine = inRun_ && index == runFace_ && y == runY_ && std::abs(x - runNextX_) < 0.01 &&
                  font == runFont_;
  double advance = pdfFontAdvance(face.font);
  for (size_t i = 0; i < count; ++i) {
    int32_t coded = codeOf(face, characters[i]);
    int slot = coded >> 8;
    if (!sameLine || slot != runSlot_) {
      // A string whose glyphs are stretched to fill their cells exactly.
      double em = (font.cell >= 1 ? font.cell : kUnitsPerInch / font.pitch) * 1000.0 / advance;
      content_.startString(x + static_cast<double>(i) * font.cell, y, index, slot, font, em);
      inRun_ = sameLine = true;
      runFace_ = index;
      runSlot_ = slot;
      runFont_ = font;
      runY_ = y;
    }
    content_.addCode(static_cast<unsigned char>(coded & 0xFF));
  }
  runNextX_ = x + static_cast<double>(count) * font.cell;
}

bool PdfWriter::endPage() {
  int contentObject = stream(content_.finish(), "");
  inRun_ = false;
  int page = pageObject(pagesWritten_++);
  beginObject(page);
  std::string dictionary = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
  appendPdfNumber(&dictionary, width_ * 72 / kUnitsPerInch);
  dictionary += ' ';
  appendPdfNumber(&dictionary, height_ * 72 / kUnitsPerInch);
  // Links on the page would go here, as /Annots.
  dictionary += "] /Contents " + std::to_string(contentObject) + " 0 R >>\nendobj\n";
  write(dictionary);
  return ok_;
}

void PdfWriter::writeFace(size_t index, std::string* entries) {
  Face& face = faces_[index];
  // Every glyph shown, once, in order.
  std::vector<uint16_t> glyphs;
  for (const Slot& slot : face.slots) {
    for (size_t code = 0; code < slot.glyphs.size(); ++code) {
      if (slot.characters[code] != 0) glyphs.push_back(slot.glyphs[code]);
    }
  }
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  PdfFontProgram program;
  std::string why;
  if (!pdfFontSubset(face.font, glyphs, &program, &why)) fail(why);
  auto subsetGlyph = [&](uint16_t glyph) {
    auto at = std::lower_bound(glyphs.begin(), glyphs.end(), glyph);
    size_t n = static_cast<size_t>(at - glyphs.begin());
    return n < program.glyphs.size() ? program.glyphs[n] : 0;
  };
  int file =
      stream(program.bytes, program.cff ? " /Subtype /OpenType"
                                        : " /Length1 " + std::to_string(program.bytes.size()));
  int descriptor = reserveObject();
  beginObject(descriptor);
  write(pdfFontDescriptor(face.font, program.name, file) + "\nendobj\n");
  int cidFont = reserveObject();
  beginObject(cidFont);
  const std::string system =
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
  write("<< /Type /Font /Subtype /" + std::string(program.cff ? "CIDFontType0" : "CIDFontType2") +
        " /BaseFont /" + program.name + " " + system + " /FontDescriptor " +
        std::to_string(descriptor) + " 0 R /DW " + std::to_string(pdfFontAdvance(face.font)) +
        (program.cff ? "" : " /CIDToGIDMap /Identity") + " >>\nendobj\n");
  for (size_t n = 0; n < face.slots.size(); ++n) {
    const Slot& slot = face.slots[n];
    std::string name = "FOLIAN-F" + std::to_string(index) + "s" + std::to_string(n);
    std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + system +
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
        snprintf(line, sizeof line, "<%02X> %u\n", static_cast<unsigned>(code),
                 static_cast<unsigned>(subsetGlyph(slot.glyphs[code])));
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
    int font = reserveObject();
    beginObject(font);
    write("<< /Type /Font /Subtype /Type0 /BaseFont /" + program.name + " /Encoding " +
          std::to_string(encoding) + " 0 R /DescendantFonts [" + std::to_string(cidFont) +
          " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>\nendobj\n");
    *entries += " /F" + std::to_string(index) + "s" + std::to_string(n) + " " +
                std::to_string(font) + " 0 R";
  }
}

bool PdfWriter::finish() {
  if (pagesWritten_ == 0) {
    // No page at all: one blank Letter page, so the file is a valid PDF.
    beginPage(kLetterWidth, kLetterHeight);
    endPage();
  }
  std::string fontEntries;
  for (size_t i = 0; i < faces_.size(); ++i) {
    if (!faces_[i].slots.empty()) writeFace(i, &fontEntries);
  }
  // Pages reserved for a side that never came are empty objects.
  for (size_t i = pagesWritten_; i < pages_.size(); ++i) {
    beginObject(pages_[i]);
    write("null\nendobj\n");
  }
  pages_.resize(pagesWritten_);
  beginObject(kCatalog);
  write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  beginObject(kPageTree);
  // The page list and the index are written in pieces: memory holds the
  // object offsets and page numbers only.
  std::string piece = "<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [";
  for (int page : pages_) {
    piece += std::to_string(page) + " 0 R ";
    if (piece.size() >= 65536) write(piece), piece.clear();
  }
  write(piece + "] >>\nendobj\n");
  beginObject(kResources);
  write("<< /Font <<" + fontEntries +
        " >> /ExtGState << /Multiply << /Type /ExtGState /BM /Multiply >> >> >>\nendobj\n");
  beginObject(kInformation);
  std::string information = "<<";
  if (!info_.title.empty()) information += " /Title " + pdfTextString(info_.title);
  information += " /Producer " + pdfTextString(info_.producer) + " >>\nendobj\n";
  write(information);
  uint64_t xref = position_;
  piece = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
  for (size_t i = 1; i < offsets_.size(); ++i) {
    char entry[32];
    snprintf(entry, sizeof entry, "%010llu 00000 n \n",
             static_cast<unsigned long long>(offsets_[i]));
    piece += entry;
    if (piece.size() >= 65536) write(piece), piece.clear();
  }
  write(piece);
  write("trailer\n<< /Size " + std::to_string(offsets_.size()) +
        " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  if (!output_->close() && ok_) fail("cannot write " + name_);
  return ok_;
}

// Text strings -------------------------------------------------------------------

// The next character of `text` from `*at` on; U+FFFD for a malformed one.
char32_t nextCharacter(const std::string& text, size_t* at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte((*at)++);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (more < 0 || lead > 0xF4) return 0xFFFD;
  char32_t c = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if (*at >= text.size() || (byte(*at) & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (byte((*at)++) & 0x3F);
  }
  bool overlong = (more == 2 && c < 0x800) || (more == 3 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  return c;
}

}  // namespace

std::string pdfTextString(const std::string& utf8) {
  bool plain = std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (plain) {
    std::string literal = "(";
    for (char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') literal.push_back('\\');
      literal.push_back(c);
    }
    return literal + ")";
  }
  std::string hex = "<FEFF";
  auto unit = [&](unsigned value) {
    char digits[8];
    snprintf(digits, sizeof digits, "%04X", value);
    hex += digits;
  };
  for (size_t at = 0; at < utf8.size();) {
    char32_t c = nextCharacter(utf8, &at);
    if (c > 0xFFFF) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(static_cast<unsigned>(c));
    }
  }
  return hex + ">";
}

bool deflateForPdf(const std::string& data, std::string* packed) {
  z_stream z = {};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  packed->resize(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed->data());
  z.avail_out = static_cast<uInt>(packed->size());
  bool done = data.size() <= UINT32_MAX && deflate(&z, Z_FINISH) == Z_STREAM_END;
  packed->resize(done ? z.total_out : 0);
  deflateEnd(&z);
  return done;
}

std::unique_ptr<PdfOutput> pdfOutputOnFile(FILE* file, bool owned) {
  return std::make_unique<FileOutput>(file, owned);
}

std::unique_ptr<PageSink> makePdfWriter(std::unique_ptr<PdfOutput> output, const std::string& name,
                                        const PdfDocumentInfo& info, PdfCompressor compress) {
  return std::make_unique<PdfWriter>(std::move(output), name, info, compress);
}

std::unique_ptr<PageSink> makePdfSink(const std::string& path, std::string* error,
                                      const PdfDocumentInfo& info) {
  if (openPdfFont(0, error) == nullptr) return nullptr;
  // Where the document goes: standard output or a file created (or
  // emptied) by name.
  if (path == "-") return makePdfWriter(pdfOutputOnFile(stdout, false), "standard output", info);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return nullptr;
  }
  return makePdfWriter(pdfOutputOnFile(file, true), path, info);
}

std::unique_ptr<PageSink> makePdfSinkInMemory(std::string* bytes, const PdfDocumentInfo& info,
                                              std::string* error) {
  if (openPdfFont(0, error) == nullptr) return nullptr;
  return makePdfWriter(std::make_unique<StringOutput>(bytes), "memory", info);
}
