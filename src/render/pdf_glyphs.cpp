// The glyphs a PDF document shows: which embedded face draws each variant,
// the one-byte codes its strings use, and at the end the fonts themselves,
// cut down to those glyphs, with the maps from codes to glyphs and to
// characters.

#include <algorithm>
#include <cstdio>

#include "render/pdf_writer.h"

namespace {

// The encoding CMaps and the CIDFont they lead to both declare this same character collection, as
// a Type0 font's encoding and its descendant must agree.
const char kIdentity[] =
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
const char kCMapEnd[] = "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Inside a literal string a parenthesis or backslash would be read as syntax and a carriage return
// as a line end, so these four bytes are never handed out as codes.
bool usableCode(size_t code) { return code != '(' && code != ')' && code != '\\' && code != '\r'; }

}  // namespace

int PdfGlyphs::faceOf(int variant) {
  // A variant is resolved once, then comes from this cache; a failure (-1) is not cached, so each
  // later call asks openPdfFont again.
  if (variantFaces_[variant] >= 0) return variantFaces_[variant];
  std::string missing;
  PdfFont* font = openPdfFont(variant, &missing);
  // A missing variant is drawn with the regular face; when that is missing too, the caller skips
  // the text.
  if (font == nullptr) font = openPdfFont(0, &missing);
  if (font == nullptr) return -1;
  // Variants that fall back to the same file share its face.
  size_t index = 0;
  while (index < faces_.size() && faces_[index].font != font) ++index;
  // openPdfFont hands out one object per variant, so comparing pointers finds a face already
  // listed, such as the regular one a missing bold fell back to.
  if (index == faces_.size()) {
    faces_.emplace_back();
    faces_.back().font = font;
  }
  variantFaces_[variant] = static_cast<int>(index);
  return variantFaces_[variant];
}

int PdfGlyphs::advance(int face) const {
  return pdfFontAdvance(faces_[static_cast<size_t>(face)].font);
}

int32_t PdfGlyphs::newCode(int faceIndex, char32_t character) {
  Face& face = faces_[static_cast<size_t>(faceIndex)];
  int32_t* known = nullptr;
  // Codes are slot << 8 | byte. Characters below U+10000 remember their code in 256-entry blocks
  // made on first use, -1 meaning not coded yet; higher characters skip this table and are found
  // again by the glyph search below.
  if (character < 0x10000) {
    std::unique_ptr<int32_t[]>& block = face.codes[character >> 8];
    if (block == nullptr) {
      block = std::make_unique<int32_t[]>(256);
      std::fill(block.get(), block.get() + 256, -1);
    }
    known = &block[character & 0xFF];
    if (*known >= 0) return *known;
  }
  uint16_t glyph = pdfFontGlyph(face.font, character);
  std::vector<Slot>& slots = face.slots;
  int32_t coded = -1;
  // The same glyph drawn for another character keeps its code.
  for (size_t n = 0; n < slots.size() && coded < 0; ++n) {
    for (size_t code = 0; code < slots[n].glyphs.size(); ++code) {
      // Padding entries hold character 0, so they never match.
      if (slots[n].glyphs[code] == glyph && slots[n].characters[code] != 0) {
        coded = static_cast<int32_t>(n << 8 | code);
        break;
      }
    }
  }
  if (coded < 0) {
    // A slot holds at most 256 codes; a full one starts the next slot.
    if (slots.empty() || slots.back().glyphs.size() >= 256) slots.emplace_back();
    Slot& slot = slots.back();
    // With 40 entries, 40 is '(' and 41 is ')', so two padding entries go in and the new glyph
    // gets code 42.
    while (!usableCode(slot.glyphs.size())) {
      slot.glyphs.push_back(0);
      slot.characters.push_back(0);
    }
    coded = static_cast<int32_t>((slots.size() - 1) << 8 | slot.glyphs.size());
    slot.glyphs.push_back(glyph);
    slot.characters.push_back(character);
  }
  if (known != nullptr) *known = coded;
  return coded;
}

std::string PdfGlyphs::write(PdfObjectWriter* out) {
  std::string entries;
  for (size_t i = 0; i < faces_.size(); ++i) {
    // A face with no character shown gets no font objects.
    if (!faces_[i].slots.empty()) writeFace(i, out, &entries);
  }
  return entries;
}

void PdfGlyphs::writeFace(size_t index, PdfObjectWriter* out, std::string* entries) {
  const Face& face = faces_[index];
  // Every glyph shown, once, in order.
  std::vector<uint16_t> glyphs;
  for (const Slot& slot : face.slots) {
    for (size_t code = 0; code < slot.glyphs.size(); ++code) {
      if (slot.characters[code] != 0) glyphs.push_back(slot.glyphs[code]);
    }
  }
  // The subset is cut from this sorted, duplicate-free list, and program.glyphs follows the same
  // order, which subsetGlyph's binary search relies on.
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  PdfFontProgram program;
  std::string why;
  // A failed subset records the error, yet the objects are still written so the index stays whole;
  // subsetGlyph then gives 0 for any glyph with no new number.
  if (!pdfFontSubset(face.font, glyphs, &program, &why)) out->fail(why);
  auto subsetGlyph = [&](uint16_t glyph) {
    auto at = std::lower_bound(glyphs.begin(), glyphs.end(), glyph);
    size_t n = static_cast<size_t>(at - glyphs.begin());
    return n < program.glyphs.size() ? program.glyphs[n] : 0;
  };
  // CFF outlines are embedded in their OpenType wrapper; a TrueType program states its
  // uncompressed length.
  int file =
      out->stream(program.bytes, program.cff ? "/Subtype/OpenType"
                                             : "/Length1 " + std::to_string(program.bytes.size()));
  int descriptor = out->reserveObject();
  out->object(descriptor, pdfFontDescriptor(face.font, program.name, file));
  int cidFont = out->reserveObject();
  // The default width is the font's advance, so no per-glyph widths are listed; for TrueType the
  // identity map makes each CID the subset's glyph number.
  out->object(cidFont, "<< /Type /Font /Subtype /" +
                           std::string(program.cff ? "CIDFontType0" : "CIDFontType2") +
                           " /BaseFont /" + program.name + " " + kIdentity + " /FontDescriptor " +
                           std::to_string(descriptor) + " 0 R /DW " +
                           std::to_string(pdfFontAdvance(face.font)) +
                           (program.cff ? "" : " /CIDToGIDMap /Identity") + " >>");
  // Each slot becomes its own Type0 font, named /F<face>s<slot> as startString selects it with Tf,
  // all sharing one CIDFont and font file.
  for (size_t n = 0; n < face.slots.size(); ++n) {
    const Slot& slot = face.slots[n];
    std::string name = "FOLIAN-F" + std::to_string(index) + "s" + std::to_string(n);
    std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" +
                       std::string(kIdentity) + " def\n/CMapName /" + name +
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
    // Entries go in blocks of at most 100, the most one CMap block may hold.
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
        // Above U+FFFF the character is written as a UTF-16 surrogate pair: U+1F600 gives v =
        // 0xF600, then D83D DE00.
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
    // The encoding maps each one-byte code to its glyph; the ToUnicode map gives back the
    // character that first took the code.
    int encoding = out->stream(cmap + kCMapEnd, "/Type/CMap/CMapName/" + name + " " + kIdentity);
    int toUnicode = out->stream(unicode + kCMapEnd, "");
    int font = out->reserveObject();
    out->object(font, "<< /Type /Font /Subtype /Type0 /BaseFont /" + program.name + " /Encoding " +
                          std::to_string(encoding) + " 0 R /DescendantFonts [" +
                          std::to_string(cidFont) + " 0 R] /ToUnicode " +
                          std::to_string(toUnicode) + " 0 R >>");
    *entries += " /F" + std::to_string(index) + "s" + std::to_string(n) + " " +
                std::to_string(font) + " 0 R";
  }
}
