// Drawing the pages with cairo as PNG pictures, one per page. The typeface
// is Nimbus Mono PS, found by name through fontconfig (never whatever
// "monospace" happens to be).

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ascii/ascii.h"
#include "render/output_file.h"
#include "render/render.h"

namespace {

constexpr char kFamily[] = "Nimbus Mono PS";

// The font's four variants: 0 regular, 1 bold, 2 italic, 3 bold italic.
struct Typeface {
  cairo_font_face_t* faces[4] = {};
  // Indexed by variant; each entry stays null until its face is found, and every entry from the
  // first missing variant on stays null.
  double advance = 0.6;  // advance width per em, the same for every glyph
  std::string error;
};

// True when any of the matched pattern's family names equals kFamily, ignoring case. fontconfig
// may answer with some other family when this one is missing, and this tells that match apart.
bool hasFamily(FcPattern* pattern) {
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (equalIgnoringCase(reinterpret_cast<const char*>(family), kFamily)) return true;
  }
  return false;
}

// Bit 1 of `variant` asks for bold weight and bit 2 for italic slant. The pattern goes through
// config and default substitution before matching, and a match of another family sets `*error` and
// gives null.
cairo_font_face_t* findFace(int variant, std::string* error) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, (variant & 1) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (variant & 2) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr || !hasFamily(match)) {
    if (match != nullptr) FcPatternDestroy(match);
    *error = std::string("font \"") + kFamily + "\" not found (install Debian's fonts-urw-base35)";
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  return face;
}

// The typeface, looked up once for the whole program.
const Typeface& typeface() {
  // The lookup runs once, even across threads, and every later call gets the same result,
  // including a recorded error.
  static Typeface found;
  static std::once_flag once;
  std::call_once(once, [] {
    if (!FcInit()) {
      found.error = "fontconfig cannot start";
      return;
    }
    // The first variant not found ends the loop with the error set, and the faces after it stay
    // null.
    for (int v = 0; v < 4 && found.error.empty(); ++v) found.faces[v] = findFace(v, &found.error);
    if (!found.error.empty()) return;
    cairo_matrix_t unit, identity;
    // An em of 1000 units with hint metrics off gives an unrounded advance, which is divided by
    // 1000 below to get the width per em.
    cairo_matrix_init_scale(&unit, 1000, 1000);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* font = cairo_scaled_font_create(found.faces[0], &unit, &identity, options);
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(font, "M", &extents);
    // The face is fixed-pitch, so the advance of "M" is every glyph's. For example, an advance of
    // 600 at this scale gives 0.6. A non-positive answer keeps the default.
    if (extents.x_advance > 0) found.advance = extents.x_advance / 1000;
    cairo_scaled_font_destroy(font);
    cairo_font_options_destroy(options);
  });
  return found;
}

// Encodes one code point as UTF-8 for cairo's text-to-glyph lookup: one byte below 0x80, two below
// 0x800, three below 0x10000, otherwise four. For example, U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// What both outputs share: the font, glyphs gathered into runs of one
// font, rectangles, and a drawing context whose unit is 1/7200 inch.
class CairoSink : public PageSink {
 public:
  CairoSink() = default;
  // The sink owns both the context and its own reference to the scaled font.
  ~CairoSink() override {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (scaled_ != nullptr) cairo_scaled_font_destroy(scaled_);
  }

  // Held glyphs are drawn first, so text and rectangles keep the order they came in. Ink 1 is
  // black and 0 is white, with grey = 1 - ink (ink 0.25 gives 0.75). A partial shade is multiplied
  // with what lies beneath, darkening text rather than covering it, while full black or white
  // paints over.
  void fillRect(double x, double y, double width, double height, double ink) override {
    flushGlyphs();
    double grey = 1 - ink;
    cairo_set_operator(cr_, ink > 0 && ink < 1 ? CAIRO_OPERATOR_MULTIPLY : CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr_, grey, grey, grey);
    cairo_rectangle(cr_, x, y, width, height);
    cairo_fill(cr_);
    // The operator is set back to OVER, because glyphs flushed later are drawn with whatever
    // operator is current.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  }

  // Glyphs are gathered until the font changes. Character i goes at x + i * cell, so text keeps
  // the cell grid whatever the face's own advance. A space takes its cell but adds no glyph.
  void drawText(double x, double y, const char32_t* characters, size_t count,
                const FontSpec& font) override {
    if (!(font == font_) || scaled_ == nullptr) {
      flushGlyphs();
      selectFont(font);
    }
    for (size_t i = 0; i < count; ++i) {
      if (characters[i] == U' ') continue;  // nothing to draw in a picture
      glyphs_.push_back({glyphIndex(characters[i]), x + static_cast<double>(i) * font.cell, y});
    }
    // Bounds the held run at 4096 glyphs per show call.
    if (glyphs_.size() >= 4096) flushGlyphs();
  }

  const std::string& error() const override { return error_; }

 protected:
  // Starts drawing on a fresh context at `scale` device units per unit.
  void startContext(cairo_surface_t* surface, double scale) {
    // Each page gets a fresh context. Resetting font_ and dropping scaled_ makes the first
    // drawText on it select the font again, since a font set on the old context does not carry
    // over.
    if (cr_ != nullptr) cairo_destroy(cr_);
    cr_ = cairo_create(surface);
    // The drawing unit is 1/7200 inch, so `scale` is device units per such unit; a PNG at 300 dpi,
    // for instance, uses 300/7200.
    cairo_scale(cr_, scale, scale);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    // With no hinting, glyph positions stay exactly where the cell arithmetic puts them.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    font_ = FontSpec();
    if (scaled_ != nullptr) cairo_scaled_font_destroy(scaled_);
    scaled_ = nullptr;
  }

  void flushGlyphs() {
    if (glyphs_.empty()) return;
    // The colour is read as 0xRRGGBB; for example, 0xFF8000 gives red 1, green about 0.502 and
    // blue 0.
    const uint32_t colour = font_.colour;  // the glyphs held are all in this font
    cairo_set_source_rgb(cr_, (colour >> 16 & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0,
                         (colour & 0xFF) / 255.0);
    cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
    glyphs_.clear();
  }

  cairo_t* cr_ = nullptr;
  std::string error_;

 private:
  // A fixed-pitch face is as wide as its cell and as high as its point
  // size: the printer's 16.67-pitch 8.5-point line printer face is
  // narrower than Nimbus Mono at 8.5 points, so the face is scaled. With
  // the advance equal to the cell, a line is one string in the PDF.
  void selectFont(const FontSpec& font) {
    const Typeface& face = typeface();
    // A weight of 3 or more selects bold, and any of style's two low bits selects italic; weight 3
    // with style 1 gives variant 3, bold italic.
    variant_ = (font.weight >= 3 ? 1 : 0) | ((font.style & 3) != 0 ? 2 : 0);
    cairo_set_font_face(cr_, face.faces[variant_]);
    cairo_matrix_t matrix;
    // The width comes from the cell when one is set, otherwise from the pitch. Scaling by
    // 1/advance makes the glyph advance equal that width. The height is in points, at 100 units
    // each. For example, pitch 16.67 gives about 432 units, an em of 720 at advance 0.6, and 8.5
    // points gives 850.
    double width = font.cell >= 1 ? font.cell : kUnitsPerInch / font.pitch;
    cairo_matrix_init_scale(&matrix, width / face.advance, font.height * 100);
    cairo_set_font_matrix(cr_, &matrix);
    if (scaled_ != nullptr) cairo_scaled_font_destroy(scaled_);
    // Holds its own reference, used for glyph lookups and released at the next font selection, at
    // a new context or at destruction.
    scaled_ = cairo_scaled_font_reference(cairo_get_scaled_font(cr_));
    font_ = font;
  }

  // Each variant has its own cache, since the same character has different indices in different
  // faces. A character cairo cannot map to exactly one glyph gets index 0, and that answer is
  // cached too.
  unsigned long glyphIndex(char32_t character) {
    auto& cache = indexes_[variant_];
    auto found = cache.find(character);
    if (found != cache.end()) return found->second;
    std::string text;
    appendUtf8(&text, character);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    unsigned long index = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled_, 0, 0, text.data(), static_cast<int>(text.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      index = glyphs[0].index;
    }
    cairo_glyph_free(glyphs);
    cache[character] = index;
    return index;
  }

  FontSpec font_;
  int variant_ = 0;
  cairo_scaled_font_t* scaled_ = nullptr;
  std::unordered_map<char32_t, unsigned long> indexes_[4];
  std::vector<cairo_glyph_t> glyphs_;
};

// PNG -----------------------------------------------------------------------------

// Where the pictures go: files named by a pattern (none of them the
// converter's input), or strings in memory.
struct PictureTarget {
  // A file name pattern with at most one %d, which pngPageName fills with the page number; it is
  // unused when `memory` is set.
  std::string pattern;
  FileIdentity input;
  bool* isInput = nullptr;  // set when a page would be the input
  // When set, every page is appended here as one PNG string, in page order, instead of being
  // written to a file.
  std::vector<std::string>* memory = nullptr;
};

// cairo's PNG stream callback for memory output; appending always reports success.
cairo_status_t appendToString(void* closure, const unsigned char* bytes, unsigned int count) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), count);
  return CAIRO_STATUS_SUCCESS;
}

// A short fwrite reports a write error, which makes cairo's PNG write fail.
cairo_status_t writeToFile(void* closure, const unsigned char* bytes, unsigned int count) {
  return fwrite(bytes, 1, count, static_cast<FILE*>(closure)) == count ? CAIRO_STATUS_SUCCESS
                                                                       : CAIRO_STATUS_WRITE_ERROR;
}

class PngSink : public CairoSink {
 public:
  PngSink(const PictureTarget& target, int dpi) : target_(target), dpi_(dpi) {}
  ~PngSink() override {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
  }

  // Converts the page size from 1/7200 inch to rounded pixels; for example, 8.5 inches (61200
  // units) at 150 dpi is 1275 pixels. The surface is reused while the size stays the same and made
  // anew when it changes.
  bool beginPage(double width, double height) override {
    int pixelsWide = static_cast<int>(std::lround(width * dpi_ / kUnitsPerInch));
    int pixelsHigh = static_cast<int>(std::lround(height * dpi_ / kUnitsPerInch));
    if (surface_ == nullptr || pixelsWide != cairo_image_surface_get_width(surface_) ||
        pixelsHigh != cairo_image_surface_get_height(surface_)) {
      if (surface_ != nullptr) cairo_surface_destroy(surface_);
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelsWide, pixelsHigh);
      if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        error_ = "no memory for a page of " + std::to_string(pixelsWide) + " x " +
                 std::to_string(pixelsHigh) + " pixels";
        return false;
      }
    }
    // The white paint sits inside save and restore, so its source does not outlive it; the reused
    // surface would otherwise still show the last page.
    startContext(surface_, dpi_ / kUnitsPerInch);
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_restore(cr_);
    return true;
  }

  bool endPage() override {
    flushGlyphs();
    cairo_surface_flush(surface_);
    // Counted before the name is made, so the first page is number 1.
    ++page_;
    if (target_.memory != nullptr) {
      target_.memory->emplace_back();
      return cairo_surface_write_to_png_stream(surface_, appendToString, &target_.memory->back()) ==
             CAIRO_STATUS_SUCCESS;
    }
    std::string name = pngPageName(target_.pattern, page_);
    FILE* file = createOutputFile(name, target_.input, &error_, target_.isInput);
    if (file == nullptr) {
      // A creation failure is reworded to the same "cannot write NAME" form used for a failed
      // write; other reasons from createOutputFile are kept as given.
      if (error_.compare(0, 14, "cannot create ") == 0) error_ = "cannot write " + name;
      return false;
    }
    bool written =
        cairo_surface_write_to_png_stream(surface_, writeToFile, file) == CAIRO_STATUS_SUCCESS;
    // fclose runs even when the PNG write failed, and either failure gives the same message.
    if (fclose(file) != 0 || !written) {
      error_ = "cannot write " + name;
      return false;
    }
    return true;
  }

  // Nothing is left to do: each page is written out at its endPage.
  bool finish() override { return true; }

 private:
  PictureTarget target_;
  int dpi_;
  int page_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

// Null with the reason in `*error` when the resolution or the pattern is
// wrong or the font is missing.
std::unique_ptr<PageSink> makePictures(const PictureTarget& target, int dpi, std::string* error) {
  // The checks run in order (resolution, pattern only for file output, then font), and the first
  // to fail sets the error.
  if (dpi < 10 || dpi > 1200) {
    *error = "resolution " + std::to_string(dpi) + " dpi is not between 10 and 1200";
    return nullptr;
  }
  if (target.memory == nullptr && !validPngPattern(target.pattern)) {
    *error = "bad picture name pattern " + target.pattern + " (one %d at most)";
    return nullptr;
  }
  // The first typeface() call performs the fontconfig lookup.
  if (!typeface().error.empty()) {
    *error = typeface().error;
    return nullptr;
  }
  return std::make_unique<PngSink>(target, dpi);
}

}  // namespace

// Making the outputs -----------------------------------------------------------------

std::unique_ptr<PageSink> makePngSink(const std::string& pattern, int dpi, std::string* error) {
  // No input identity is given, so no page is checked against an input.
  return makePictures({pattern, {}, nullptr, nullptr}, dpi, error);
}

std::unique_ptr<PageSink> makePngSinkAvoiding(const std::string& pattern, int dpi,
                                              const FileIdentity& input, bool* isInput,
                                              std::string* error) {
  // Pages are written by name as in makePngSink, but the identity of the converter's input and the
  // flag pointer go along to createOutputFile for each page.
  return makePictures({pattern, input, isInput, nullptr}, dpi, error);
}

std::unique_ptr<PageSink> makePngSinkInMemory(std::vector<std::string>* pictures, int dpi,
                                              std::string* error) {
  // The empty pattern is never checked or used, because memory output skips both.
  return makePictures({"", {}, nullptr, pictures}, dpi, error);
}
