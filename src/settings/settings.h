// Print settings: the one record of FOLIAN's job settings, its defaults, the
// page geometry derived from the font and the options, and the alternate
// font record that TYPSEL rewrites inside FOLIAN.EXE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Range kinds, the index of rangeFirst, rangeLast and rangeOn.
constexpr int kRangePages = 0;
constexpr int kRangeLines = 1;
constexpr int kRangeColumns = 2;
constexpr uint16_t kRangeToEnd = 65520;  // "to the end", printed as "Last"

// pageRangeState values.
constexpr uint8_t kBeforeRange = 0;
constexpr uint8_t kInsideRange = 1;
constexpr uint8_t kNoRange = 2;
constexpr uint8_t kPastRange = 3;

// Paper sizes. The logical page of each, in landscape, comes from
// paperFacts; every mark on a side lies inside it and at least
// kUnprintableDots from every physical edge.
enum class Paper : uint8_t { Letter, A4, Legal };

struct PaperFacts {
  const char* name;       // "Letter", "A4", "Legal": the run summary's word
  const char* option;     // "LETTER", "A4", "LEGAL": the /G value and the usage screen
  int16_t pclSizeCode;    // page size command value (ESC&l#A)
  int16_t logicalWidth;   // landscape logical page, dots at 300 dpi
  int16_t logicalHeight;  // landscape logical page height (the sheet's short edge)
  int16_t physicalWidth;  // the sheet's long edge
  int16_t sideOffset;     // landscape logical page's offset from the sheet's left edge
};

// Dots along every physical edge that printers cannot mark.
constexpr int16_t kUnprintableDots = 50;

// The facts of `paper`.
const PaperFacts& paperFacts(Paper paper);

// The paper named by `name` (LETTER, A4 or LEGAL, case ignored) in *paper.
// Returns 0, or -1 with *paper unchanged when the name is none of them.
int16_t paperFromName(const char* name, Paper* paper);

// The host's paper setting as Debian's tools read it: the PAPERSIZE value
// `variable` when it is set and not empty, else the first word of the file
// at `papersizePath` (lines starting with "#" skipped). The names letter, a4
// and legal (case ignored) select their paper; anything else, a missing
// value or an unreadable file gives Letter.
Paper hostPaper(const char* variable, const char* papersizePath);

constexpr size_t kScratchSize = 4000;
constexpr size_t kTemplateTextSize = 300;
constexpr size_t kMacroPathSize = 4096;  // a normalised host path is never cut
constexpr size_t kNetworkArgsSize = 48;
constexpr size_t kFileNameSize = 256;  // host names are kept whole
constexpr size_t kLanguageNameSize = 63;

// highlightMode values.
constexpr uint8_t kHighlightOff = 0;
constexpr uint8_t kHighlightByName = 1;  // by the file's name, else its first line
constexpr uint8_t kHighlightNamed = 2;   // every file in highlightLanguage

struct PrintSettings {
  // Font of the job header (the built-in font; /A replaces all six values).
  char fontSymbolSet[6] = "10U";  // room for every valid set, up to "2047V"
  double fontPitch = 50.0 / 3.0;
  double fontPoint = 8.5;
  uint8_t fontStyle = 0;
  int8_t fontWeight = 0;
  int16_t fontTypeface = 0;
  uint8_t altFontOn = 0;
  uint16_t altSymsetFallback = 341;

  // Layout.
  Paper paper = Paper::Letter;  // /G, else the host's setting (run driver)
  int16_t columnsPerPage = 2;
  int16_t pageFormat = 0;  // 0 column format, 1 page format
  int16_t leftIndent = 0;
  int16_t rightIndent = 0;
  int16_t topIndent = 0;
  int16_t bottomIndent = 0;
  int16_t linesPerColumn = 0;  // derived unless /L
  uint8_t linesPerColumnGiven = 0;
  int16_t binderMode = 0;  // 0 none, 1 long edge, 2 short edge
  uint8_t noHolePunchMarkers = 0;
  int16_t duplexMode = 0;  // 0 simplex, 1 long edge, 2 short edge
  uint8_t manualDuplex = 0;
  int16_t paperSource = 1;
  int16_t copies = 1;
  uint8_t keepFilesTogether = 0;
  int16_t alphabetizeMode = 0;  // 0 none, 1 whole list, 2 per specification

  // Text handling.
  int16_t tabWidth = 8;
  uint8_t expandTabsOn = 0;
  uint8_t tabStopsOn = 0;
  int16_t wrapIndent = 0;
  uint8_t truncateLongLines = 0;
  uint8_t lineNumbersOn = 0;
  int32_t lineNumberEvery = 1;
  uint8_t lineNumberRestart = 0;
  uint8_t escapeSubstitute = 27;
  uint8_t noFrameLines = 0;
  uint8_t squeezeBlankLines = 0;
  uint8_t formFeedAsLineEnd = 0;
  uint8_t compressText = 0;

  // Whole projects: /Q a contents sheet before the listing, /V a mark on
  // each continued line; the folian command's --changes: change bars
  // against a revision (empty: HEAD).
  uint8_t contentsFirst = 0;
  uint8_t markWrappedLines = 0;
  uint8_t changeBarsOn = 0;
  std::string changesRevision;
  // Syntax highlighting (/Y; the folian command's options).
  uint8_t highlightMode = kHighlightOff;
  char highlightLanguage[kLanguageNameSize + 1] = "";  // as given, then as the library names it
  char highlightName[kLanguageNameSize + 1] = "";      // /Y@name: files are told by this name
  uint8_t highlightQuiet = 0;   // highlighting by default: no warning when it cannot be had
  uint8_t highlightColour = 0;  // colours in PDF outputs
  uint8_t highlightJob = 0;     // derived: some file of the run is highlighted, so the job
                                // header selects a face with bold and italic

  // Ranges, indexed by kRangePages, kRangeLines, kRangeColumns.
  uint16_t rangeFirst[3] = {0, 0, 0};
  uint16_t rangeLast[3] = {0, 0, 0};
  uint8_t rangeOn[3] = {0, 0, 0};

  // Titles and headers.
  uint8_t titleOn = 1;
  char titleTemplate[kTemplateTextSize + 1] = "";
  char headerText[kTemplateTextSize + 1] = "";
  int16_t headerFileHandle = 0;
  // The header file's host device and inode, kept after it was read so
  // that the output is never that file (headerFileKnown 0: none).
  uint8_t headerFileKnown = 0;
  uint64_t headerFileDevice = 0;
  uint64_t headerFileInode = 0;
  uint8_t headerLineCount = 0;

  // Output and network (the output channel).
  int16_t outputKind = 0;  // 0 printer port, 1 file, -1 port named by /O
  std::string outputName;  // as typed for a file: a host path of any length
  uint8_t dryRun = 0;
  int16_t outputHandle = -1;
  uint8_t networkJobOn = 0;
  char networkJobArgs[kNetworkArgsSize] = "";
  uint8_t macroFileOn = 0;
  char macroFilePath[kMacroPathSize + 1] = "";
  uint8_t macroDownloaded = 0;
  uint8_t holePunchMacroDefined = 0;

  // Option bookkeeping for the reconciliation.
  uint8_t bindingDefaulted = 0;
  uint8_t duplexDefaulted = 0;

  // Derived page geometry.
  double linesPerInch = 0;
  double vmi = 0;
  double hmi = 0;
  int16_t textLengthLines = 0;
  int16_t topMarginBase = 0;
  int16_t maxLinesPerColumn = 0;
  int16_t lineWidthChars = 0;
  int16_t columnGutter = 0;
  int16_t columnSlotWidth = 0;
  int16_t charsPerColumn = 0;  // text characters in a column, less one
  int16_t binderMarginChars = 0;
  int16_t binderMarginLines = 0;

  // The file being printed.
  int16_t inputHandle = -1;
  char fileName[kFileNameSize] = "";
  uint16_t fileYear = 0, fileMonth = 0, fileDay = 0;
  uint16_t fileHour = 0, fileMinute = 0, fileSecond = 0;

  // Run state of the page engine.
  int16_t sideState = 3;    // 1 fronts only, 2 backs only, 3 every side
  int16_t currentSide = 1;  // 1 front, 2 back
  int16_t columnOnSide = 1;
  uint8_t pageRangeState = kBeforeRange;

  // Run totals. Kept in 32 bits: a long listing passes 65535 columns,
  // sides and pages, and its report and page numbers must stay true.
  int32_t filesPrinted = 0;
  int32_t columnsPrinted = 0;
  uint32_t sidesPrinted = 0;
  uint32_t pageNumber = 0;
  int32_t linesOfText = 0;
  int32_t wrappedLines = 0;
  int32_t blankLines = 0;
};

// The one settings record: written by the option reader and the
// reconciliation, by the run driver for each file, and by the page engine
// for the run state and totals; read everywhere.
extern PrintSettings settings;

// General text scratch, one use at a time: option tokens, the job header,
// template source, the title text, PCL command texts.
extern char scratchBuffer[kScratchSize];

// Resets the record to its initial values (before the start-up defaults).
void resetSettings();

// Start-up defaults after the first font geometry: output LPT1, the default
// title template, no header.
void setStartupDefaults();

// Derives linesPerInch, vmi, hmi, textLengthLines, topMarginBase,
// maxLinesPerColumn, lineWidthChars, columnGutter, binderMarginChars,
// binderMarginLines and, unless /L holds within the maximum,
// linesPerColumn, from the font and the top and bottom indents.
void recomputeFontGeometry();

// Derives columnSlotWidth and charsPerColumn and adjusts lineWidthChars
// and columnGutter (called once, by the reconciliation, before the title
// takes its two lines). When the right line of the last frame would not lie
// inside the paper's logical page, the line width is taken down a character
// at a time until it does; when the lowest line of a full column would lie
// in the unprintable border at the foot of the sheet, maxLinesPerColumn
// (and linesPerColumn beyond it) is taken down a line at a time until not.
void computeColumnGeometry();

// The y of the lowest line of a side (the title band's outer line, or the
// frame's bottom line without a title) for a column of maxLinesPerColumn
// lines, the title's two included, on a front side; in dots from the top of
// the logical page, from the geometry in settings.
int32_t lowestFrameLine();

// Whole characters every column of a side moves right so that the width
// its slots leave over on the line lies on both sides, half on the left
// (the odd character on the right), rather than all on the right. 0 on
// Letter, whose layout stays as it always was, and in page format with the
// short-edge binder, which centres the page itself.
int16_t columnSpread();

// The x of the rightmost frame line of a side (the last column of a front
// side, where a short-edge binder margin shifts it), in dots from the
// logical page's left edge, from the column geometry in settings.
int32_t rightmostFrameLine();

// Alternate font record ------------------------------------------------------

// The 106-byte record in FOLIAN.EXE's initialised data. Every text is
// NUL-terminated and NUL-filled to its slot width.
struct AltFontBlock {
  char symsetKey[10];  // "AltSymset"
  char symset[6];      // symbol-set value, decimal text
  char pitchKey[10];   // "AltPitch"
  char pitch[6];
  char pointKey[10];  // "AltPoint"
  char point[6];
  char styleKey[10];  // "AltStyle"
  char style[4];
  char weightKey[10];  // "AltWeight"
  char weight[4];
  char faceKey[8];  // "AltFace"
  char face[6];
  char versionKey[10];  // "vErSiOn "
  char version[6];      // "3.00", the main program's version
};
static_assert(sizeof(AltFontBlock) == 106, "the record is 106 bytes");

// Offsets of the value slots from the record's first byte and the bytes
// TYPSEL writes into each.
constexpr int kAltSlotOffsets[6] = {10, 26, 42, 58, 72, 84};
constexpr int kAltSlotWrite[6] = {6, 6, 6, 4, 4, 5};
constexpr int kAltSearchStart = 40000;

// A copy of the record as it stands in this program's memory (FOLIAN only;
// the record itself is linked into FOLIAN.EXE alone), with the user's own
// font in its value slots when the folian command asked for it
// (useUserAltFont).
AltFontBlock readAltFontBlock();

// The user's alternate font -------------------------------------------------

// `typsel --user` keeps a user's own alternate font in the file
// kUserAltFontFile of the user's settings directory (dosUserConfigDir):
// lines "name value" with the names userAltFontName gives, in any order,
// each value as TYPSEL stores it in the record (sign, digits, decimal
// point; at most the slot's width less one characters); blank lines and
// lines beginning with "#" are ignored. A name left out keeps the record's
// value.
constexpr char kUserAltFontFile[] = "altfont";
constexpr size_t kUserAltFontLimit = 4096;  // a longer file is refused
constexpr int kAltFieldTotal = 6;

// The file's name of value `field` (0..5 in the record's order:
// "symbol-set", "pitch", "point", "style", "stroke-weight", "typeface").
const char* userAltFontName(int field);

// Reads the file's `text`: `values[i]` gets the text of field i and
// `given[i]` whether the file names it. Returns false with `problem`
// ("line 3: unknown name \"size\"") for an unknown name or a bad value.
bool parseUserAltFont(const std::string& text, char values[][8], bool given[],
                      std::string* problem);

// The file's text for the six value texts `values`.
std::string formatUserAltFont(const char* const values[]);

// The folian command calls this at start-up with true: from then on
// readAltFontBlock gives the user's font in place of the record's values
// where the user's file names them. The file is read here, once; when it
// exists but cannot be used (unreadable, too long, a bad line) the record's
// values stand and userAltFontProblem says why. FOLIAN.EXE never calls it,
// so it never reads the user's file. False goes back to the record alone.
void useUserAltFont(bool on);

// Why the user's font file was not used; empty when it was, or when there
// is none.
const std::string& userAltFontProblem();

// Puts the user's values into `block` when useUserAltFont(true) found a
// usable file; else leaves it alone.
void applyUserAltFont(AltFontBlock* block);

// Splits a symbol-set value: `value` becomes the letter code, `number` the
// number part. Returns 0 when the value is valid, -1 when not; both outputs
// are set in either case.
int16_t splitSymbolSet(uint16_t* value, uint16_t* number);

// Decimal conversion of the option and record texts: blanks and tabs
// skipped, optional sign, digits; the lower 16 bits, signed; 0 without
// digits.
int16_t decimalValue(const char* text);

// Floating conversion: blanks and tabs skipped, then a decimal number; 0.0
// when there is none.
double floatValue(const char* text);

// Applies `block` for /A: altFontOn, the six font fields (an invalid
// symbol set falls back to 341), then recomputeFontGeometry.
void applyAltFont(const AltFontBlock& block);
