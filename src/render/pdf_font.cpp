// The PDF's embedded fonts: the OpenType files of Nimbus Mono PS found by
// name through fontconfig, read with FreeType for glyph numbers and
// metrics, and cut down with HarfBuzz's subsetter to the glyphs a document
// shows, so that a one-line listing does not carry the whole font.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "render/pdf_writer.h"

namespace {

constexpr char kFamily[] = "Nimbus Mono PS";
const char* const kStyles[4] = {"Regular", "Bold", "Italic", "Bold Italic"};

// The file of one variant in a format a PDF can embed: OpenType with CFF
// outlines or TrueType. Empty when fontconfig has none.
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
  int ascent = 800, descent = -200, capHeight = 700, bbox[4] = {0, -200, 600, 800};
  double italicAngle = 0;  // degrees, negative leaning right
  bool italic = false;
  int weightClass = 400;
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

// The metrics the font descriptor needs, per 1000 em.
void readMetrics(PdfFont* font) {
  FT_Face f = font->face;
  double scale = 1000.0 / f->units_per_EM;
  const char* name = FT_Get_Postscript_Name(f);
  font->postScriptName = name != nullptr ? name : "NimbusMonoPS";
  if (FT_Load_Char(f, 'M', FT_LOAD_NO_SCALE) == 0) {
    font->advance = static_cast<int>(f->glyph->advance.x * scale + 0.5);
  }
  font->ascent = static_cast<int>(f->ascender * scale);
  font->descent = static_cast<int>(f->descender * scale);
  font->capHeight = font->ascent;
  font->bbox[0] = static_cast<int>(f->bbox.xMin * scale);
  font->bbox[1] = static_cast<int>(f->bbox.yMin * scale);
  font->bbox[2] = static_cast<int>(f->bbox.xMax * scale);
  font->bbox[3] = static_cast<int>(f->bbox.yMax * scale);
  font->italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST))) {
    font->italicAngle = post->italicAngle / 65536.0;
  }
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
    font->weightClass = os2->usWeightClass;
    if (os2->version >= 2 && os2->sCapHeight > 0) {
      font->capHeight = static_cast<int>(os2->sCapHeight * scale);
    }
  }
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
      readMetrics(&font);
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

// Subsetting -----------------------------------------------------------------------

namespace {

// Six capital letters from the glyph set: the same glyphs give the same
// name, so a document is written the same way every time.
std::string subsetTag(const std::vector<uint16_t>& glyphs) {
  uint32_t hash = 2166136261u;
  for (uint16_t glyph : glyphs) {
    hash = (hash ^ (glyph & 0xFF)) * 16777619u;
    hash = (hash ^ (glyph >> 8)) * 16777619u;
  }
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag.push_back(static_cast<char>('A' + hash % 26));
    hash /= 26;
  }
  return tag;
}

}  // namespace

bool pdfFontSubset(const PdfFont* font, const std::vector<uint16_t>& glyphs,
                   PdfFontProgram* program, std::string* error) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(font->file.c_str());
  if (blob == nullptr) {
    *error = "cannot read the font " + font->file;
    return false;
  }
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  hb_subset_plan_t* plan = nullptr;
  hb_face_t* subset = nullptr;
  if (input != nullptr) {
    hb_set_t* keep = hb_subset_input_glyph_set(input);
    for (uint16_t glyph : glyphs) hb_set_add(keep, glyph);
    // Only the outlines and metrics are used: shaping tables would pull in
    // glyphs that are never shown.
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG"}) {
      hb_set_add(drop, hb_tag_from_string(tag, 4));
    }
    plan = hb_subset_plan_create_or_fail(face, input);
  }
  if (plan != nullptr) subset = hb_subset_plan_execute_or_fail(plan);
  bool ok = subset != nullptr;
  if (ok) {
    const hb_map_t* renumbered = hb_subset_plan_old_to_new_glyph_mapping(plan);
    program->glyphs.clear();
    for (uint16_t glyph : glyphs) {
      hb_codepoint_t now = hb_map_get(renumbered, glyph);
      if (now == HB_MAP_VALUE_INVALID || now > 0xFFFF) ok = false;
      program->glyphs.push_back(static_cast<uint16_t>(now));
    }
    hb_blob_t* bytes = hb_face_reference_blob(subset);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(bytes, &length);
    program->bytes.assign(data != nullptr ? data : "", length);
    hb_blob_destroy(bytes);
    ok = ok && length > 0;
  }
  if (!ok) *error = "cannot cut down the font " + font->file;
  program->cff = font->cff;
  program->name = subsetTag(glyphs) + "+" + font->postScriptName;
  if (subset != nullptr) hb_face_destroy(subset);
  if (plan != nullptr) hb_subset_plan_destroy(plan);
  if (input != nullptr) hb_subset_input_destroy(input);
  hb_face_destroy(face);
  return ok;
}

std::string pdfFontDescriptor(const PdfFont* font, const std::string& name, int fileObject) {
  // Fixed pitch, non-symbolic (the standard Latin character set), and
  // italic for the slanted faces; the stem width follows the weight.
  int flags = 1 | 32 | (font->italic || font->italicAngle != 0 ? 64 : 0);
  double weight = font->weightClass / 65.0;
  int stemV = static_cast<int>(50 + weight * weight + 0.5);
  std::string angle;
  appendPdfNumber(&angle, font->italicAngle);
  char text[512];
  snprintf(text, sizeof text,
           "<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [%d %d %d %d]"
           " /ItalicAngle %s /Ascent %d /Descent %d /CapHeight %d /StemV %d /%s %d 0 R >>",
           name.c_str(), flags, font->bbox[0], font->bbox[1], font->bbox[2], font->bbox[3],
           angle.c_str(), font->ascent, font->descent, font->capHeight, stemV,
           font->cff ? "FontFile3" : "FontFile2", fileObject);
  return text;
}
