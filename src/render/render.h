// PCL renderer: reads the PCL 5 stream FOLIAN writes (any stream, in fact,
// within the commands below) and draws each side as a page of a PDF file or
// as a PNG picture, the way a LaserJet puts it on paper.
//
// The stream is taken in pieces of any size (a file, a pipe, or FOLIAN's
// own output as it is written); memory stays bounded whatever the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Positions and sizes are in 1/7200 inch ("units"): a dot at 300 dpi is 24.
constexpr double kUnitsPerInch = 7200.0;
constexpr double kUnitsPerDot = 24.0;

// Drawing surface ---------------------------------------------------------------

// How a glyph is drawn: the font's pitch (characters per inch), height in
// points, style (1 italic) and stroke weight (3 and up bold), the cell
// the glyph is drawn in (the HMI, units): a fixed-pitch face is stretched
// to fill its cell exactly; and its colour.
struct FontSpec {
  double pitch = 10.0;
  double cell = 720;
  double height = 12.0;
  int style = 0;
  int weight = 0;
  uint32_t colour = 0;  // 0xRRGGBB: black unless the job selects a colour
  bool operator==(const FontSpec&) const = default;
};

// What a page is drawn on. Coordinates are units from the top-left corner
// of the physical page as it lies in the job's orientation (a landscape side
// is wider than high). Calls come in the order begin, draws, end.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // Starts a page of `width` x `height` units. Returns false when the page
  // cannot be made (the error text is then in error()).
  virtual bool beginPage(double width, double height) = 0;
  // Fills a rectangle: `ink` 1 black, between 0 and 1 a grey of that ink
  // coverage laid over what is there (it never lightens), 0 white that
  // erases what lies below.
  virtual void fillRect(double x, double y, double width, double height, double ink) = 0;
  // Draws `count` characters on one baseline, the first with its baseline's
  // left end at (x, y), each next one `font.cell` further right.
  virtual void drawText(double x, double y, const char32_t* characters, size_t count,
                        const FontSpec& font) = 0;
  // Ends the page. Returns false when it cannot be written.
  virtual bool endPage() = 0;
  // Finishes the document. Returns false when it cannot be written.
  virtual bool finish() = 0;
  // The reason of the last failure.
  virtual const std::string& error() const = 0;

  // Navigation, kept by a PDF (other sinks keep none of it). A destination
  // is named by letters and digits (any other name is ignored); a link or
  // outline entry may name one before it is named.
  // Names the page being drawn, or between pages the next one, `name`.
  virtual void nameDestination(const std::string& name) { (void)name; }
  // An outline entry `title` (UTF-8) leading to destination `name`, after
  // those added before it; left out when no page gets that name.
  virtual void addOutlineEntry(const std::string& title, const std::string& name) {
    (void)title;
    (void)name;
  }
  // A link over a rectangle of the page being drawn (as fillRect's) to
  // destination `name`.
  virtual void addLink(double x, double y, double width, double height, const std::string& name) {
    (void)x, (void)y, (void)width, (void)height, (void)name;
  }
};

// What a PDF's document information says.
struct PdfDocumentInfo {
  std::string title;  // UTF-8 (malformed bytes show as U+FFFD); none when empty
  std::string producer = "FOLIAN";
};

// A PDF document at `path` ("-" is standard output): vector rectangles and
// real text in Nimbus Mono PS (its four variants as the font's weight and
// style ask), each glyph in its cell; the fonts cut down to the glyphs
// shown. Returns null with the reason in `*error` when the font is missing
// or the file cannot be created.
std::unique_ptr<PageSink> makePdfSink(const std::string& path, std::string* error,
                                      const PdfDocumentInfo& info = {});
// The same document appended to `*bytes` as it is written.
std::unique_ptr<PageSink> makePdfSinkInMemory(std::string* bytes, const PdfDocumentInfo& info,
                                              std::string* error);

// The same written to `file` (a stream of the caller's making: a pipe, a
// descriptor, a file already open), named `name` in errors. The sink owns
// the stream and closes it when it finishes or goes; on failure (no font)
// it is left to the caller.
std::unique_ptr<PageSink> makePdfSinkOnFile(FILE* file, const std::string& name,
                                            const PdfDocumentInfo& info, std::string* error);

// One PNG picture per page at `dpi` dots per inch (10 to 1200), named by
// pngPageName(pattern, page). Returns null with the reason in `*error`
// when the font is missing or the resolution is out of range.
std::unique_ptr<PageSink> makePngSink(const std::string& pattern, int dpi, std::string* error);

// The same pictures, each PNG file appended to `*pictures` as its page ends.
std::unique_ptr<PageSink> makePngSinkInMemory(std::vector<std::string>* pictures, int dpi,
                                              std::string* error);

// The file name of PNG page `page` (from 1): a pattern holding one "%d"
// (optionally "%0Nd") is filled with the number; otherwise NAME.png and NAME
// become NAME-1.png, NAME-2.png, ...
std::string pngPageName(const std::string& pattern, int page);

// True when `pattern` holds at most one number conversion ("%d" or
// "%0Nd", N a digit) and no other "%" than "%%".
bool validPngPattern(const std::string& pattern);

// The PCL tokenizer --------------------------------------------------------------

// One parameter of a parameterised escape sequence, "ESC & l 5 E" for one:
// the parameterised and group characters (group 0 when the sequence has
// none, as in "ESC ( 10U"), the parameter letter upper-cased, its value and
// whether it carried a sign (a relative move).
struct PclParameter {
  char prefix = 0;
  char group = 0;
  char letter = 0;
  bool last = false;  // an upper-case letter: the sequence ends here
  bool hasSign = false;
  bool hasValue = false;
  double value = 0;  // a missing value is 0; clipped to +-1e9
};

// What the tokenizer hands on.
class PclHandler {
 public:
  virtual ~PclHandler() = default;
  // Bytes outside escape sequences (text and control codes), in runs.
  virtual void text(const unsigned char* bytes, size_t count) = 0;
  // A two-character sequence: ESC and `code` ('E', '9', '=', ...).
  virtual void shortEscape(char code) = 0;
  virtual void parameter(const PclParameter& parameter) = 0;
  // Data bytes that follow a parameter carrying data (a "W" parameter, and
  // transparent print "ESC & p # X"); may come in several pieces.
  virtual void data(const PclParameter& parameter, const unsigned char* bytes, size_t count) = 0;
  // The end of a parameterised sequence (after its last parameter and data).
  virtual void sequenceEnd() = 0;
};

// Splits a PCL byte stream into text, sequences and data by the PCL syntax
// rules, across pieces of any size. A command it does not know is still a
// well-formed sequence, so it can be skipped with its data.
class PclTokenizer {
 public:
  explicit PclTokenizer(PclHandler* handler) : handler_(handler) {}
  void feed(const unsigned char* bytes, size_t count);

 private:
  enum class Mode : uint8_t { Text, Escape, Group, Value, Data };
  void finishParameter(char letter);

  PclHandler* handler_;
  Mode mode_ = Mode::Text;
  PclParameter current_;
  double fraction_ = 0;  // the weight of the next digit after the point; 0 before it
  bool negative_ = false;
  uint64_t dataLeft_ = 0;
};

// The PCL interpreter -----------------------------------------------------------

// Limits that keep hostile input bounded.
struct RenderLimits {
  int32_t maxSides = 100000;               // pages drawn before the run stops
  size_t maxMacroBytes = 4u << 20;         // bytes of one macro definition
  size_t maxMacroStore = 16u << 20;        // bytes of all macros together
  uint64_t maxReplayBytes = 256ull << 20;  // bytes replayed from macros in all
};

// Reads a PCL stream and draws it on a sink. Feed the stream in pieces,
// then call finish(). The first failure (the sink cannot write, a limit is
// passed) stops the interpretation; later input is ignored.
class PclInterpreter {
 public:
  explicit PclInterpreter(PageSink* sink, const RenderLimits& limits = {});
  ~PclInterpreter();
  PclInterpreter(const PclInterpreter&) = delete;
  PclInterpreter& operator=(const PclInterpreter&) = delete;

  // Interprets `count` more bytes of the stream. Returns false once the
  // interpretation has stopped.
  bool feed(const char* bytes, size_t count);
  // Ejects a marked last page and finishes the sink. Returns false when
  // the interpretation stopped or the sink failed.
  bool finish();

  int32_t sides() const;     // pages ejected so far
  bool inputFailed() const;  // stopped by a limit (bad input)
  const std::string& error() const;

  // Navigation of the document drawn, placed by the stream fed so far (see
  // PageSink): the page being drawn, or the next one, named `name`; an
  // outline entry; a link to `name` over the row whose baseline the
  // cursor is on, `columns` characters of the font in force wide, from
  // the cursor.
  void nameDestination(const std::string& name);
  void addOutlineEntry(const std::string& title, const std::string& name);
  void linkRow(double columns, const std::string& name);

  struct State;  // the tokenizer, page model and macro store (render/interpreter.h)

 private:
  std::unique_ptr<State> state_;
};

// Converting a file ---------------------------------------------------------------

enum class RenderFormat : uint8_t { Pdf, Png };

struct RenderOptions {
  RenderFormat format = RenderFormat::Pdf;
  int dpi = 300;  // PNG resolution
  RenderLimits limits;
  PdfDocumentInfo info;  // of a PDF
};

// Results, as the converter's exit status.
constexpr int kRenderOk = 0;
constexpr int kRenderBadInput = 1;     // unreadable input, or a limit passed
constexpr int kRenderCannotWrite = 2;  // output not writable, or no font

struct RenderResult {
  int status = kRenderOk;
  int32_t sides = 0;
  std::string error;  // one line, no newline; empty when status is kRenderOk
};

// Renders the PCL file at `inputPath` ("-" standard input) to `output`: a
// PDF file ("-" standard output) or PNG pictures named by the pattern (see
// pngPageName). A partly rendered PDF is still finished as a valid file.
// An output that is the input file (by any name or link) is refused as bad
// usage before a byte of it changes.
RenderResult renderPclFile(const std::string& inputPath, const std::string& output,
                           const RenderOptions& options);

// The same for PCL bytes held in memory.
RenderResult renderPclBytes(const char* bytes, size_t count, const std::string& output,
                            const RenderOptions& options);
