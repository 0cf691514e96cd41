// PDF writer: the file read back through its own index, byte by byte (a
// reader that repairs a broken index would hide a wrong offset), the same
// bytes whatever the threads do, failures reported, and text strings.

#include "render/pdf_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/render.h"
#include "support/pdf_check.h"
#include "support/run.h"

namespace {

std::string inflated(const std::string& packed) {
  z_stream z = {};
  inflateInit(&z);
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : "<not deflate>";
}

// The number after `key` in `dictionary`; -1 when missing.
long entry(const std::string& dictionary, const std::string& key) {
  size_t at = dictionary.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(dictionary.c_str() + at + key.size(), nullptr, 10);
}

// A PDF read as a reader reads it: from startxref to the cross-reference
// stream, from its entries to each object, at its offset or in its object
// stream, each stream exactly /Length long.
struct PdfFile {
  std::map<int, std::string> objects;  // by number: the dictionary and the unpacked stream
  std::string problem;                 // empty when everything agrees
};

// Object `number` at `offset`: its text, and false with `*problem` set
// when it is not there or its stream is not /Length long.
bool objectAt(const std::string& bytes, uint64_t offset, int number, std::string* text,
              std::string* problem) {
  std::string head = std::to_string(number) + " 0 obj\n";
  if (offset >= bytes.size() || bytes.compare(offset, head.size(), head) != 0) {
    *problem = "object " + std::to_string(number) + " is not at offset " + std::to_string(offset);
    return false;
  }
  size_t start = offset + head.size();
  size_t end = bytes.find("endobj\n", start);
  size_t stream = bytes.find(">>stream\n", start);
  if (end == std::string::npos) {
    *problem = "object " + std::to_string(number) + " does not end";
    return false;
  }
  if (stream == std::string::npos || stream > end) {
    *text = bytes.substr(start, end - start);
    return true;
  }
  std::string dictionary = bytes.substr(start, stream + 2 - start);
  long length = entry(dictionary, "/Length ");
  size_t data = stream + 9;
  if (length < 0 || data + static_cast<size_t>(length) + 10 > bytes.size() ||
      bytes.compare(data + static_cast<size_t>(length), 10, "\nendstream") != 0) {
    *problem = "stream " + std::to_string(number) + " is not /Length " + std::to_string(length);
    return false;
  }
  *text = dictionary + inflated(bytes.substr(data, static_cast<size_t>(length)));
  return true;
}

PdfFile readPdf(const std::string& bytes) {
  PdfFile file;
  std::string& problem = file.problem;
  size_t at = bytes.rfind("startxref\n");
  if (bytes.compare(0, 8, "%PDF-1.6") != 0 || at == std::string::npos || bytes.size() < 6 ||
      bytes.compare(bytes.size() - 6, 6, "%%EOF\n") != 0) {
    problem = "no header or trailer";
    return file;
  }
  uint64_t indexOffset = std::strtoull(bytes.c_str() + at + 10, nullptr, 10);
  size_t numberEnd = bytes.find(' ', indexOffset);
  if (indexOffset >= at || numberEnd == std::string::npos) {
    problem = "startxref points nowhere";
    return file;
  }
  int indexNumber = std::atoi(bytes.c_str() + indexOffset);
  std::string index;
  if (!objectAt(bytes, indexOffset, indexNumber, &index, &problem)) return file;
  if (index.find("/Type/XRef") == std::string::npos ||
      index.find("/Root 1 0 R/Info 4 0 R") == std::string::npos) {
    problem = "startxref does not point at the index";
    return file;
  }
  long size = entry(index, "/Size ");
  long width = entry(index, "/W[1 ");
  std::string entries = index.substr(index.find(">>") + 2);
  if (width < 1 || size < 5 || entries.size() != static_cast<size_t>(size * (width + 3))) {
    problem = "the index has not /Size entries";
    return file;
  }
  auto field = [&](long i, size_t from, long bytesLong) {
    uint64_t value = 0;
    for (long b = 0; b < bytesLong; ++b) {
      value = value << 8 | static_cast<unsigned char>(entries[i * (width + 3) + from + b]);
    }
    return value;
  };
  if (field(0, 0, 1) != 0 || field(0, 1 + width, 2) != 0xFFFF) problem = "object 0 is not free";
  std::map<int, std::pair<uint64_t, uint64_t>> packed;  // number -> object stream, place
  for (long i = 1; i < size && problem.empty(); ++i) {
    uint64_t type = field(i, 0, 1), second = field(i, 1, width), third = field(i, 1 + width, 2);
    if (type == 1) {
      objectAt(bytes, second, static_cast<int>(i), &file.objects[static_cast<int>(i)], &problem);
    } else if (type == 2) {
      packed[static_cast<int>(i)] = {second, third};
    } else {
      problem = "object " + std::to_string(i) + " is missing from the index";
    }
  }
  for (const auto& [number, where] : packed) {
    if (!problem.empty()) break;
    const std::string& stream = file.objects[static_cast<int>(where.first)];
    size_t data = stream.find(">>");
    long count = entry(stream, "/N "), first = entry(stream, "/First ");
    if (stream.find("/Type/ObjStm") == std::string::npos || data == std::string::npos ||
        static_cast<long>(where.second) >= count) {
      problem = "object " + std::to_string(number) + " is not in object stream " +
                std::to_string(where.first);
      break;
    }
    // The header: "number offset" pairs; the object runs to the next one.
    data += 2;
    std::vector<long> header;
    const char* p = stream.c_str() + data;
    for (long n = 0; n < 2 * count; ++n)
      header.push_back(std::strtol(p, const_cast<char**>(&p), 10));
    if (header[2 * where.second] != number) {
      problem = "object stream " + std::to_string(where.first) + " has not object " +
                std::to_string(number) + " at its place";
      break;
    }
    size_t from = data + static_cast<size_t>(first + header[2 * where.second + 1]);
    size_t to = static_cast<long>(where.second) + 1 < count
                    ? data + static_cast<size_t>(first + header[2 * where.second + 3])
                    : stream.size();
    file.objects[number] = stream.substr(from, to - from);
  }
  return file;
}

// Three kinds of page: rules and a band, text in the four variants, and
// a page of another size.
void drawDocument(PageSink* sink, int pages) {
  for (int page = 0; page < pages; ++page) {
    ASSERT_TRUE(sink->beginPage(page % 3 == 2 ? 60000 : 79200, 61200));
    sink->fillRect(1440, 1440, 24, 50000, 1);
    sink->fillRect(1440, 1440, 50000, 1560, 0.031);
    sink->fillRect(3000, 3000, 500, 500, 0);
    for (int line = 0; line < 20; ++line) {
      FontSpec font;
      font.cell = 432;
      font.height = 8.5;
      font.weight = line % 2 == 0 ? 0 : 3;
      font.style = line % 4 < 2 ? 0 : 1;
      std::u32string text = U"line " + std::u32string(1, U'A' + static_cast<char32_t>(line)) +
                            U" \u2500\u2502 caf\u00e9 " + std::u32string(1, U'0' + page % 10);
      sink->drawText(1872, 4000 + line * 783.525, text.data(), text.size(), font);
    }
    ASSERT_TRUE(sink->endPage());
  }
}

std::string makeDocument(int pages, int threads, const PdfDocumentInfo& info = {}) {
  std::string bytes;
  class Memory : public PdfOutput {
   public:
    explicit Memory(std::string* bytes) : bytes_(bytes) {}
    bool write(const char* data, size_t count) override {
      bytes_->append(data, count);
      return true;
    }
    bool close() override { return true; }

   private:
    std::string* bytes_;
  };
  std::unique_ptr<PageSink> sink =
      makePdfWriter(std::make_unique<Memory>(&bytes), "memory", info, deflateForPdf, threads);
  drawDocument(sink.get(), pages);
  EXPECT_TRUE(sink->finish()) << sink->error();
  return bytes;
}

// Objects that hold `text` (an object stream counts as itself, not as the
// objects it holds).
size_t countOf(const PdfFile& file, const std::string& text) {
  size_t n = 0;
  for (const auto& [number, object] : file.objects) {
    bool holder = object.find("/Type/ObjStm") != std::string::npos && text != "/Type/ObjStm";
    n += !holder && object.find(text) != std::string::npos;
  }
  return n;
}

}  // namespace

TEST(PdfWriter, EveryObjectIsWhereTheIndexSays) {
  struct Case {
    int pages;
    size_t objectStreams;  // of 200 dictionaries at most
  } cases[] = {{0, 1}, {3, 1}, {450, 3}};
  for (const Case& c : cases) {
    std::string bytes = makeDocument(c.pages, 0);
    PdfFile file = readPdf(bytes);
    ASSERT_EQ(file.problem, "") << c.pages;
    expectPdfBytesCheck(bytes);
    int pages = std::max(c.pages, 1);  // no page at all still makes one
    EXPECT_EQ(countOf(file, "<</Type/Page/"), static_cast<size_t>(pages)) << c.pages;
    EXPECT_NE(file.objects[2].find("/Type/Pages/Count " + std::to_string(pages)),
              std::string::npos);
    EXPECT_EQ(countOf(file, "/Type/ObjStm"), c.objectStreams) << c.pages;
    EXPECT_NE(file.objects[1].find("/Type/Catalog"), std::string::npos);
    EXPECT_NE(file.objects[4].find("/Producer (FOLIAN)"), std::string::npos);
    // Each face once, whichever pages and slots draw with it.
    EXPECT_EQ(countOf(file, "/Subtype/OpenType"), c.pages == 0 ? 0u : 4u) << c.pages;
  }
}

TEST(PdfWriter, ABrokenIndexIsFound) {
  std::string bytes = makeDocument(2, 0);
  ASSERT_EQ(readPdf(bytes).problem, "");
  size_t at = bytes.rfind("startxref\n") + 10;
  long start = std::atol(bytes.c_str() + at);
  std::string firstStream = bytes.substr(0, bytes.find("/Length ") + 8);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"startxref 7 bytes on",
       bytes.substr(0, at) + std::to_string(start + 7) + bytes.substr(bytes.find('\n', at))},
      {"7 bytes before the objects", bytes.substr(0, 15) + "XXXXXXX" + bytes.substr(15)},
      {"a stream one byte longer than its /Length",
       firstStream + std::to_string(std::atol(bytes.c_str() + firstStream.size()) - 1) +
           bytes.substr(bytes.find('/', firstStream.size()))},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    EXPECT_NE(readPdf(c.bytes).problem, "") << c.name;
    // qpdf finds each too, though it can repair them.
    std::string report;
    dir.write("BROKEN.PDF", c.bytes);
    EXPECT_FALSE(pdfChecks(dir.at("BROKEN.PDF"), &report)) << c.name << "\n" << report;
  }
}

TEST(PdfWriter, ThreadsDoNotChangeABit) {
  for (int pages : {1, 7, 250}) {
    std::string alone = makeDocument(pages, 0);
    EXPECT_EQ(makeDocument(pages, 1), alone) << pages;
    EXPECT_EQ(makeDocument(pages, 2), alone) << pages;
  }
}

TEST(PdfWriter, FailuresAreReportedNeverHidden) {
  // A stream that cannot be compressed, and an output that fills up.
  class Full : public PdfOutput {
   public:
    explicit Full(size_t room) : room_(room) {}
    bool write(const char*, size_t count) override {
      if (count > room_) return false;
      room_ -= count;
      return true;
    }
    bool close() override { return true; }

   private:
    size_t room_;
  };
  struct Case {
    const char* name;
    PdfCompressor compress;
    size_t room;
    int threads;
    const char* error;
  } cases[] = {
      {"no compression", [](const std::string&, std::string*) { return false; }, 1 << 30, 0,
       "cannot compress the PDF's streams (out of memory?)"},
      {"no compression, on threads", [](const std::string&, std::string*) { return false; },
       1 << 30, 2, "cannot compress the PDF's streams (out of memory?)"},
      {"a full disk", deflateForPdf, 1000, 0, "cannot write OUT.PDF"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PageSink> sink =
        makePdfWriter(std::make_unique<Full>(c.room), "OUT.PDF", {}, c.compress, c.threads);
    drawDocument(sink.get(), 0);
    ASSERT_TRUE(sink->beginPage(79200, 61200));
    FontSpec font;
    sink->drawText(1000, 1000, U"x", 1, font);
    sink->endPage();
    EXPECT_FALSE(sink->finish()) << c.name;
    EXPECT_EQ(sink->error(), c.error) << c.name;
  }
}

TEST(PdfWriter, TextStringsSayExactlyWhatTheyAreGiven) {
  struct Case {
    const char* utf8;
    const char* pdf;
  } cases[] = {
      {"LISTING.PCL", "(LISTING.PCL)"},
      {"a) >> (b\\c", "(a\\) >> \\(b\\\\c)"},
      {"two\nlines", "<FEFF00740077006F000A006C0069006E00650073>"},
      {"caf\xc3\xa9", "<FEFF00630061006600E9>"},
      {"\xf0\x9f\x96\xa8", "<FEFFD83DDDA8>"},  // a printer, outside the first plane
      {"bad\xff", "<FEFF006200610064FFFD>"},
      {"\xc0\xaf", "<FEFFFFFDFFFD>"},  // an overlong slash
      {"", "()"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdfTextString(c.utf8), c.pdf) << c.utf8;
  PdfFile file = readPdf(makeDocument(1, 0, {"notes (draft).txt", "FOLIAN test"}));
  ASSERT_EQ(file.problem, "");
  EXPECT_NE(file.objects[4].find("/Title (notes \\(draft\\).txt)/Producer (FOLIAN test)"),
            std::string::npos)
      << file.objects[4];
}

namespace {

// The navigation of a document, read back by qpdf: the outline's titles
// with the pages they lead to, and each page's links with the page each
// one leads to.
TEST(PdfWriter, OutlineAndLinksLeadToTheirPages) {
  std::string bytes, error;
  std::unique_ptr<PageSink> sink = makePdfSinkInMemory(&bytes, {}, &error);
  ASSERT_NE(sink, nullptr) << error;
  const double width = 11 * kUnitsPerInch, height = 8.5 * kUnitsPerInch;
  sink->nameDestination("contents");  // between pages: the next one
  sink->addOutlineEntry("Contents", "contents");
  sink->beginPage(width, height);
  // Links to pages named later.
  sink->addLink(720, 720, 7200, 240, "f2");
  sink->addLink(720, 960, 7200, 240, "f1");
  sink->addLink(720, 1200, 7200, 240, "bad name");  // not a name: left out
  sink->endPage();
  sink->beginPage(width, height);
  sink->nameDestination("f1");
  sink->addOutlineEntry("src/\xc3\xa9t\xc3\xa9.c", "f1");
  sink->endPage();
  sink->nameDestination("f2");
  sink->addOutlineEntry("f2.c", "f2");
  sink->beginPage(width, height);
  sink->endPage();
  sink->nameDestination("never");          // no page comes: not kept
  sink->addOutlineEntry("Gone", "never");  // leads nowhere: left out
  ASSERT_TRUE(sink->finish()) << sink->error();
  expectPdfBytesCheck(bytes);

  ScratchDir dir;
  dir.write("NAV.PDF", bytes);
  const PdfNavigation navigation = pdfNavigation(dir.at("NAV.PDF"));
  EXPECT_EQ(navigation.outline, (std::vector<std::pair<std::string, int>>{
                                    {"Contents", 1}, {"src/\xc3\xa9t\xc3\xa9.c", 2}, {"f2.c", 3}}));
  EXPECT_EQ(navigation.links, (std::vector<std::vector<int>>{{3, 2}, {}, {}}));
  // The link's rectangle, in points from the bottom-left corner.
  const std::string unpacked = unpackedPdf(dir.at("NAV.PDF"));
  const size_t rect = unpacked.find("/Rect [");
  ASSERT_NE(rect, std::string::npos);
  std::istringstream numbers(unpacked.substr(rect + 7, unpacked.find(']', rect) - rect - 7));
  std::vector<double> corners;
  for (double n; numbers >> n;) corners.push_back(n);
  EXPECT_EQ(corners, (std::vector<double>{7.2, 602.4, 79.2, 604.8}));
}

}  // namespace
