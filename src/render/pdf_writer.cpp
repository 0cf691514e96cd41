// The PDF document: written straight from the drawing calls, page by page,
// so that memory holds a few pages' content and the document's index only.
// Each page's content is compressed when the page ends (on worker threads
// while the next pages are drawn); the page dictionaries and the other
// small objects are gathered into compressed object streams. The fonts,
// cut down to the glyphs shown, the resources, the document information
// and the page tree come at the end, then the index as a cross-reference
// stream.
//
// Object numbers: 1 catalog, 2 page tree, 3 resources (shared by every
// page through the page tree), 4 document information; then the others
// as they are reserved. A page's number can be reserved before the page
// is written (pageObject), so that a link on one side or an outline entry
// written at the end can point at any side: an outline goes into the
// catalog at the end, links into a page's dictionary.

#include "render/pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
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

// Objects kept in an object stream are not found by an offset: their entry
// in the index is the stream's number and their place in it.
constexpr uint64_t kInObjectStream = uint64_t{1} << 63;
// Dictionaries per object stream.
constexpr size_t kObjectsPerStream = 200;

class PdfWriter : public PageSink, PdfObjectWriter {
 public:
  PdfWriter(std::unique_ptr<PdfOutput> output, const std::string& name, const PdfDocumentInfo& info,
            PdfCompressor compress, int threads)
      : output_(std::move(output)), name_(name), info_(info), queue_(compress, threads) {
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

  // Navigation ------------------------------------------------------------------
  void nameDestination(const std::string& name) override {
    // The page being drawn, or the next one: either is the next to end.
    if (validName(name) && destinations_.size() < kMostNames) {
      destinations_.emplace_back(name, pagesWritten_);
    }
  }
  void addOutlineEntry(const std::string& title, const std::string& name) override {
    if (validName(name) && outline_.size() < kMostNames) outline_.emplace_back(title, name);
  }
  void addLink(double x, double y, double width, double height, const std::string& name) override;

  // The object table ----------------------------------------------------------
  int reserveObject() override {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
  }
  void object(int number, const std::string& text) override;
  int stream(const std::string& data, const std::string& dictionary) override;
  void fail(const std::string& reason) override {
    if (ok_) error_ = reason;
    ok_ = false;
  }

 private:
  static constexpr int kCatalog = 1, kPageTree = 2, kResources = 3, kInformation = 4;
  static constexpr int kFirstFreeObject = 5;

  void write(const std::string& text) { write(text.data(), text.size()); }
  void write(const char* bytes, size_t count) {
    if (ok_ && !output_->write(bytes, count)) fail("cannot write " + name_);
    position_ += count;
  }
  // Writes a compressed stream object.
  void writeStream(const PdfStreamQueue::Object& stream);
  // Writes the queued streams that are compressed; all of them when
  // `all`, and at least the oldest when the queue is full.
  void writeQueued(bool all);
  // Queues the dictionaries gathered so far as one object stream.
  void flushObjects();
  // The object number of side `side` (from 0), reserved when that page is
  // not written yet: a link on one side or an outline entry can point at
  // any side.
  int pageObject(size_t side) {
    while (pages_.size() <= side) pages_.push_back(reserveObject());
    return pages_[side];
  }
  // The index as a cross-reference stream, and the trailer.
  void writeIndex();

  std::unique_ptr<PdfOutput> output_;
  std::string name_;
  PdfDocumentInfo info_;
  PdfStreamQueue queue_;
  bool ok_ = true;
  std::string error_;
  uint64_t position_ = 0;
  std::vector<uint64_t>
      offsets_;                // by number: the offset, or kInObjectStream | stream << 20 | place
  std::string objectOffsets_;  // of the object stream being gathered: "number offset ..."
  std::string objectBodies_;
  std::vector<int> objectNumbers_;
  std::vector<int> pages_;  // object numbers by side
  size_t pagesWritten_ = 0;
  // Named destinations (name, page), outline entries (title, name), and
  // the link annotations of the page being drawn.
  static constexpr size_t kMostNames = 1000000;
  static bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
  }
  std::vector<std::pair<std::string, size_t>> destinations_;
  std::vector<std::pair<std::string, std::string>> outline_;
  std::string annotations_;
  // Writes the outline's objects, the entries leading to one of `named`
  // only; its root's number, 0 for none.
  int writeOutline(const std::set<std::string>& named);
  double width_ = 0, height_ = 0;
  double firstWidth_ = 0, firstHeight_ = 0;  // the page tree's media box
  PdfContent content_;
  PdfGlyphs glyphs_;
  // The string being drawn: more glyphs in the next cell extend it.
  bool inRun_ = false;
  int runFace_ = 0, runSlot_ = 0;
  FontSpec runFont_;
  double runY_ = 0, runNextX_ = 0;
};

void PdfWriter::writeStream(const PdfStreamQueue::Object& stream) {
  if (!stream.ok) fail("cannot compress the PDF's streams (out of memory?)");
  offsets_[static_cast<size_t>(stream.number)] = position_;
  write(std::to_string(stream.number) + " 0 obj\n<</Length " +
        std::to_string(stream.packed.size()) + "/Filter/FlateDecode" + stream.dictionary +
        ">>stream\n");
  write(stream.packed);
  write("\nendstream\nendobj\n");
}

void PdfWriter::writeQueued(bool all) {
  PdfStreamQueue::Object done;
  while (queue_.pop(&done, all || queue_.full())) writeStream(done);
}

int PdfWriter::stream(const std::string& data, const std::string& dictionary) {
  PdfStreamQueue::Object queued;
  queued.number = reserveObject();
  queued.dictionary = dictionary.empty() ? dictionary : " " + dictionary;
  queued.data = data;
  int number = queued.number;
  queue_.push(std::move(queued));
  writeQueued(false);
  return number;
}

void PdfWriter::object(int number, const std::string& text) {
  // The place of each object in the stream, from the end of the offsets.
  objectOffsets_ += std::to_string(number) + " " + std::to_string(objectBodies_.size()) + " ";
  objectBodies_ += text;
  objectBodies_ += '\n';
  objectNumbers_.push_back(number);
  if (objectNumbers_.size() >= kObjectsPerStream) flushObjects();
}

void PdfWriter::flushObjects() {
  if (objectNumbers_.empty()) return;
  PdfStreamQueue::Object objects;
  objects.number = reserveObject();
  for (size_t place = 0; place < objectNumbers_.size(); ++place) {
    offsets_[static_cast<size_t>(objectNumbers_[place])] =
        kInObjectStream | static_cast<uint64_t>(objects.number) << 20 | place;
  }
  objects.dictionary = "/Type/ObjStm/N " + std::to_string(objectNumbers_.size()) + "/First " +
                       std::to_string(objectOffsets_.size());
  objects.data = objectOffsets_ + objectBodies_;
  objectOffsets_.clear();
  objectBodies_.clear();
  objectNumbers_.clear();
  queue_.push(std::move(objects));
  writeQueued(false);
}

void PdfWriter::drawText(double x, double y, const char32_t* characters, size_t count,
                         const FontSpec& font) {
  int variant = (font.weight >= 3 ? 1 : 0) | ((font.style & 3) != 0 ? 2 : 0);
  int face = glyphs_.faceOf(variant);
  if (face < 0) return;
  bool sameLine = inRun_ && face == runFace_ && y == runY_ && std::abs(x - runNextX_) < 0.01 &&
                  font == runFont_;
  for (size_t i = 0; i < count; ++i) {
    int32_t coded = glyphs_.codeOf(face, characters[i]);
    int slot = coded >> 8;
    if (!sameLine || slot != runSlot_) {
      // A string whose glyphs are stretched to fill their cells exactly.
      double em = (font.cell >= 1 ? font.cell : kUnitsPerInch / font.pitch) * 1000.0 /
                  glyphs_.advance(face);
      content_.startString(x + static_cast<double>(i) * font.cell, y, face, slot, font, em);
      inRun_ = sameLine = true;
      runFace_ = face;
      runSlot_ = slot;
      runFont_ = font;
      runY_ = y;
    }
    content_.addCode(static_cast<unsigned char>(coded & 0xFF));
  }
  runNextX_ = x + static_cast<double>(count) * font.cell;
}

bool PdfWriter::endPage() {
  int contents = stream(content_.finish(), "");
  inRun_ = false;
  if (pagesWritten_ == 0) {
    firstWidth_ = width_;
    firstHeight_ = height_;
  }
  std::string page = "<</Type/Page/Parent 2 0 R/Contents " + std::to_string(contents) + " 0 R";
  // The media box and the resources come from the page tree; a page of
  // another size than the first says so.
  if (width_ != firstWidth_ || height_ != firstHeight_) {
    page += "/MediaBox[0 0 ";
    appendPdfNumber(&page, width_ * 72 / kUnitsPerInch);
    page += ' ';
    appendPdfNumber(&page, height_ * 72 / kUnitsPerInch);
    page += ']';
  }
  if (!annotations_.empty()) page += "/Annots[" + annotations_ + "]";
  annotations_.clear();
  object(pageObject(pagesWritten_++), page + ">>");
  return ok_;
}

void PdfWriter::addLink(double x, double y, double width, double height, const std::string& name) {
  if (!validName(name) || annotations_.size() > (1u << 20)) return;
  // Points from the bottom-left corner; no border drawn around it.
  std::string link = "<</Type/Annot/Subtype/Link/Border[0 0 0]/Rect[";
  const double scale = 72 / kUnitsPerInch;
  appendPdfNumber(&link, x * scale);
  link += ' ';
  appendPdfNumber(&link, (height_ - y - height) * scale);
  link += ' ';
  appendPdfNumber(&link, (x + width) * scale);
  link += ' ';
  appendPdfNumber(&link, (height_ - y) * scale);
  annotations_ += link + "]/Dest/" + name + ">>";
}

int PdfWriter::writeOutline(const std::set<std::string>& named) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (const auto& entry : outline_) {
    if (named.count(entry.second) != 0) kept.push_back(entry);
  }
  if (kept.empty()) return 0;
  const int root = reserveObject();
  std::vector<int> items;
  for (size_t i = 0; i < kept.size(); ++i) items.push_back(reserveObject());
  for (size_t i = 0; i < kept.size(); ++i) {
    std::string item = "<</Title " + pdfTextString(kept[i].first) + "/Parent " +
                       std::to_string(root) + " 0 R/Dest/" + kept[i].second;
    if (i > 0) item += "/Prev " + std::to_string(items[i - 1]) + " 0 R";
    if (i + 1 < items.size()) item += "/Next " + std::to_string(items[i + 1]) + " 0 R";
    object(items[i], item + ">>");
  }
  object(root, "<</Type/Outlines/First " + std::to_string(items.front()) + " 0 R/Last " +
                   std::to_string(items.back()) + " 0 R/Count " + std::to_string(items.size()) +
                   ">>");
  return root;
}

bool PdfWriter::finish() {
  if (pagesWritten_ == 0) {
    // No page at all: one blank Letter page, so the file is a valid PDF.
    beginPage(kLetterWidth, kLetterHeight);
    endPage();
  }
  std::string fonts = glyphs_.write(this);
  // Pages reserved for a side that never came are empty objects.
  for (size_t side = pagesWritten_; side < pages_.size(); ++side) object(pages_[side], "null");
  pages_.resize(pagesWritten_);
  // Named destinations of pages that were written (the first of a name
  // counts), each at the page's top; the outline shown when the
  // document opens.
  std::string catalog = "<</Type/Catalog/Pages 2 0 R";
  std::string dests;
  std::set<std::string> named;
  for (const auto& [name, page] : destinations_) {
    if (page >= pagesWritten_ || !named.insert(name).second) continue;
    dests += "/" + name + "[" + std::to_string(pages_[page]) + " 0 R/XYZ null null null]";
  }
  if (!dests.empty()) {
    const int number = reserveObject();
    object(number, "<<" + dests + ">>");
    catalog += "/Dests " + std::to_string(number) + " 0 R";
  }
  if (const int outline = writeOutline(named); outline != 0) {
    catalog += "/Outlines " + std::to_string(outline) + " 0 R/PageMode/UseOutlines";
  }
  object(kCatalog, catalog + ">>");
  object(kResources,
         "<</Font<<" + fonts + ">>/ExtGState<</Multiply<</Type/ExtGState/BM/Multiply>>>>>>");
  std::string information = "<<";
  if (!info_.title.empty()) information += "/Title " + pdfTextString(info_.title);
  object(kInformation, information + "/Producer " + pdfTextString(info_.producer) + ">>");
  flushObjects();
  writeQueued(true);
  queue_.stop();  // no thread outlives the document's last stream
  // The page list, written in pieces: memory holds the page numbers only.
  offsets_[kPageTree] = position_;
  std::string piece = "2 0 obj\n<</Type/Pages/Count " + std::to_string(pages_.size()) +
                      "/Resources 3 0 R/MediaBox[0 0 ";
  appendPdfNumber(&piece, firstWidth_ * 72 / kUnitsPerInch);
  piece += ' ';
  appendPdfNumber(&piece, firstHeight_ * 72 / kUnitsPerInch);
  piece += "]/Kids[";
  for (int page : pages_) {
    piece += std::to_string(page) + " 0 R ";
    if (piece.size() >= 65536) write(piece), piece.clear();
  }
  write(piece + "]>>\nendobj\n");
  writeIndex();
  if (!output_->close() && ok_) fail("cannot write " + name_);
  return ok_;
}

void PdfWriter::writeIndex() {
  int number = reserveObject();
  uint64_t start = position_;
  offsets_[static_cast<size_t>(number)] = start;
  // Field widths: a type byte, then an offset or an object stream's number
  // in as few bytes as the largest needs, then a place (or generation).
  int width = 1;
  while (width < 8 && (start >> (8 * width)) != 0) ++width;
  // The entries are compressed as they are made, 64 KB at a time: memory
  // holds the compressed index only.
  z_stream z = {};
  bool started = deflateInit(&z, 4) == Z_OK;
  bool packing = started;
  std::string index, packed;
  auto pack = [&](int flush) {
    z.next_in = reinterpret_cast<Bytef*>(index.data());
    z.avail_in = static_cast<uInt>(index.size());
    int status = Z_OK;
    do {
      char buffer[65536];
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      status = deflate(&z, flush);
      packed.append(buffer, sizeof buffer - z.avail_out);
    } while (packing && (z.avail_out == 0 || (flush == Z_FINISH && status == Z_OK)));
    packing = packing && status != Z_STREAM_ERROR && (flush != Z_FINISH || status == Z_STREAM_END);
    index.clear();
  };
  auto field = [&](uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
      index.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  };
  for (size_t i = 0; i < offsets_.size(); ++i) {
    uint64_t entry = offsets_[i];
    if (i == 0) {
      field(0, 1), field(0, width), field(0xFFFF, 2);  // the head of the free list
    } else if ((entry & kInObjectStream) != 0) {
      field(2, 1), field((entry & ~kInObjectStream) >> 20, width), field(entry & 0xFFFFF, 2);
    } else {
      field(1, 1), field(entry, width), field(0, 2);
    }
    if (packing && index.size() >= 65536) pack(Z_NO_FLUSH);
  }
  if (packing) pack(Z_FINISH);
  if (started) deflateEnd(&z);
  if (!packing) fail("cannot compress the PDF's streams (out of memory?)");
  write(std::to_string(number) + " 0 obj\n<</Type/XRef/Size " + std::to_string(offsets_.size()) +
        "/W[1 " + std::to_string(width) + " 2]/Root 1 0 R/Info 4 0 R/Length " +
        std::to_string(packed.size()) + "/Filter/FlateDecode>>stream\n");
  write(packed);
  write("\nendstream\nendobj\nstartxref\n" + std::to_string(start) + "\n%%EOF\n");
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

std::unique_ptr<PdfOutput> pdfOutputOnFile(FILE* file, bool owned) {
  return std::make_unique<FileOutput>(file, owned);
}

std::unique_ptr<PageSink> makePdfWriter(std::unique_ptr<PdfOutput> output, const std::string& name,
                                        const PdfDocumentInfo& info, PdfCompressor compress,
                                        int threads) {
  return std::make_unique<PdfWriter>(std::move(output), name, info, compress, threads);
}

std::unique_ptr<PageSink> makePdfSink(const std::string& path, std::string* error,
                                      const PdfDocumentInfo& info) {
  if (openPdfFont(0, error) == nullptr) return nullptr;
  // Where the document goes: standard output or a file created (or
  // emptied) by name.
  FILE* file = path == "-" ? stdout : fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return nullptr;
  }
  return makePdfWriter(pdfOutputOnFile(file, path != "-"), path == "-" ? "standard output" : path,
                       info, deflateForPdf, pdfCompressionThreads());
}

std::unique_ptr<PageSink> makePdfSinkInMemory(std::string* bytes, const PdfDocumentInfo& info,
                                              std::string* error) {
  if (openPdfFont(0, error) == nullptr) return nullptr;
  return makePdfWriter(std::make_unique<StringOutput>(bytes), "memory", info);
}

std::unique_ptr<PageSink> makePdfSinkOnFile(FILE* file, const std::string& name,
                                            const PdfDocumentInfo& info, std::string* error) {
  if (openPdfFont(0, error) == nullptr) return nullptr;
  return makePdfWriter(pdfOutputOnFile(file, true), name, info, deflateForPdf,
                       pdfCompressionThreads());
}
