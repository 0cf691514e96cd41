// The PDF's embedded font: the OpenType files of Nimbus Mono PS found by
// name through fontconfig, read with FreeType for glyph numbers and
// metrics, and written whole as CID-keyed fonts with a ToUnicode map, so
// the text can be selected and searched.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <map>
#include <mutex>

#include "render/render.h"

namespace {

constexpr char kFamily[] = "Nimbus Mono PS";
const char* const kStyles[4] = {"Regular", "Bold", "Italic", "Bold Italic"};

// The file of one variant in a format a PDF can embed whole: OpenType with
// CFF outlines or TrueType. Empty when fontconfig has none.
std::string fontFile(int variant, bool* cff) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(kStyles[variant]));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  std::string found;
  for (int i = 0; fonts != nullptr && i < fonts->nfont && found.empty(); ++i) {
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch) {
      continue;
    }
    std::string f = reinterpret_cast<const char*>(format);
    if (f == "CFF" || f == "TrueType") {
      std::string name = reinterpret_cast<const char*>(file);
      // An OpenType file with CFF outlines; a bare CFF file will not do.
      if (f == "CFF" && name.size() > 4 && name.compare(name.size() - 4, 4, ".otf") != 0) continue;
      found = name;
      *cff = f == "CFF";
    }
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

struct PdfFont {
  std::string file;
  bool cff = true;
  std::string postScriptName;
  FT_Face face = nullptr;
  int advance = 600;  // per 1000 em
  int ascent = 800, descent = -200, bbox[4] = {0, -200, 600, 800};
  std::map<char32_t, uint16_t> glyphs;  // characters looked up so far
};

namespace {

FT_Library library() {
  static FT_Library lib = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  });
  return lib;
}

}  // namespace

PdfFont* openPdfFont(int variant, std::string* error) {
  static PdfFont fonts[4];
  static bool tried[4] = {};
  static std::string errors[4];
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  PdfFont& font = fonts[variant & 3];
  if (!tried[variant & 3]) {
    tried[variant & 3] = true;
    std::string& e = errors[variant & 3];
    if (!FcInit()) {
      e = "fontconfig cannot start";
    } else if ((font.file = fontFile(variant & 3, &font.cff)).empty()) {
      e = std::string("font \"") + kFamily + " " + kStyles[variant & 3] +
          "\" not found (install Debian's fonts-urw-base35)";
    } else if (library() == nullptr || FT_New_Face(library(), font.file.c_str(), 0, &font.face)) {
      e = "cannot read the font " + font.file;
      font.face = nullptr;
    } else {
      FT_Face f = font.face;
      double scale = 1000.0 / f->units_per_EM;
      const char* name = FT_Get_Postscript_Name(f);
      font.postScriptName = name != nullptr ? name : "NimbusMonoPS";
      if (FT_Load_Char(f, 'M', FT_LOAD_NO_SCALE) == 0) {
        font.advance = static_cast<int>(f->glyph->advance.x * scale + 0.5);
      }
      font.ascent = static_cast<int>(f->ascender * scale);
      font.descent = static_cast<int>(f->descender * scale);
      font.bbox[0] = static_cast<int>(f->bbox.xMin * scale);
      font.bbox[1] = static_cast<int>(f->bbox.yMin * scale);
      font.bbox[2] = static_cast<int>(f->bbox.xMax * scale);
      font.bbox[3] = static_cast<int>(f->bbox.yMax * scale);
    }
  }
  if (!errors[variant & 3].empty()) {
    *error = errors[variant & 3];
    return nullptr;
  }
  return &font;
}

uint16_t pdfFontGlyph(PdfFont* font, char32_t character) {
  auto found = font->glyphs.find(character);
  if (found != font->glyphs.end()) return found->second;
  FT_UInt index = FT_Get_Char_Index(font->face, character);
  uint16_t glyph = index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
  font->glyphs[character] = glyph;
  return glyph;
}

int pdfFontAdvance(const PdfFont* font) { return font->advance; }

std::string pdfFontBytes(const PdfFont* font) {
  std::string bytes;
  FILE* file = fopen(font->file.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

std::string pdfFontDescriptor(const PdfFont* font, int fileObject) {
  char text[512];
  snprintf(text, sizeof text,
           "<< /Type /FontDescriptor /FontName /%s /Flags 33 /FontBBox [%d %d %d %d]"
           " /ItalicAngle 0 /Ascent %d /Descent %d /CapHeight %d /StemV 80 /%s %d 0 R >>",
           font->postScriptName.c_str(), font->bbox[0], font->bbox[1], font->bbox[2], font->bbox[3],
           font->ascent, font->descent, font->ascent, font->cff ? "FontFile3" : "FontFile2",
           fileObject);
  return text;
}

const std::string& pdfFontName(const PdfFont* font) { return font->postScriptName; }
bool pdfFontIsCff(const PdfFont* font) { return font->cff; }
