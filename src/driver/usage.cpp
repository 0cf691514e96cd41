// Usage screen: the list of options, shown without arguments and after an
// option error, with the numbers the settings and the alternate-font record
// hold at that moment; and the message of each refusal of the options.

#include <cstdio>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "dos/dos.h"
#include "driver/driver.h"
#include "settings/settings.h"

namespace {

// Builds the option help screen, filling in the defaults from the current settings and the
// alternate-font record, and maps each option refusal to the message the user sees.
// describeAltFont reads the record once and turns its six fixed-width slots into text with
// slotText before formatting them. pressAnyKey is the pause shown between screens of text.
constexpr char kProgramName[] = "FOLIAN.EXE";

// A value slot of the record as a text; a slot without its NUL is cut at
// its width.
void slotText(const char* slot, size_t width, char* text) {
  // strnlen stops at the width, so a slot that fills its whole width without a NUL is copied
  // whole; text must hold width + 1 bytes.
  size_t n = strnlen(slot, width);
  std::memcpy(text, slot, n);
  text[n] = '\0';
}

// "(symset pitch point style weight face)" of the record as it stands.
void describeAltFont(char* text, size_t size) {
  // The record is read once, so all six values come from the same moment.
  const AltFontBlock block = readAltFontBlock();
  char symset[8], pitch[8], point[8], style[8], weight[8], face[8];
  slotText(block.symset, sizeof block.symset, symset);
  slotText(block.pitch, sizeof block.pitch, pitch);
  slotText(block.point, sizeof block.point, point);
  slotText(block.style, sizeof block.style, style);
  slotText(block.weight, sizeof block.weight, weight);
  slotText(block.face, sizeof block.face, face);
  // The symbol set is an unsigned 16-bit value (up to 65526, 2047V).
  int symsetValue = static_cast<uint16_t>(decimalValue(symset));
  // Only the low byte of style is shown, so 300 shows as 44; snprintf cuts the text at size.
  std::snprintf(text, size, "(%d %2.2f %2.2f %d %d %d)", symsetValue, floatValue(pitch),
                floatValue(point), decimalValue(style) & 255, decimalValue(weight),
                decimalValue(face));
}

}  // namespace

void pressAnyKey() {
  // The prompt has no newline, so the key is pressed on the same line; the two newlines afterwards
  // end it and leave a blank line.
  std::printf("Press Any Key To Continue ");
  dosWaitKey();  // flushes the console first; at the end of the input, goes on
  std::printf("\n\n");
}

std::string refusalMessage(const OptionError& error) {
  // The option letter becomes a one-character string so it can be joined with the message text.
  const std::string letter(1, error.letter);
  switch (error.refusal) {
    // No refusal gives an empty message.
    case Refusal::None:
      return "";
    case Refusal::UnknownOption:
      return "\nUnknown Option /" + letter + "\n";
    case Refusal::OutOfRange:
      return "\nOption Value Out Of Range (/" + letter + ")\n";
    case Refusal::EnvironmentWord:
      return "\nInvalid Option Found In FOLIAN Environment String\n";
    case Refusal::HeaderNotRegular:
      return "\nHeader File " + error.name + " Is Not A Regular File\n";
    case Refusal::MacroPath:
      return "\nInvalid Macro File Path " + error.name + "\n";
    case Refusal::TabOptionsTogether:
      return "\nCannot Use Expand Tabs /E And Tab Set /T Together\n";
    case Refusal::ComPort:
      return "\nNo COM Device Support\n";
    case Refusal::RangeWithFiles:
      return "\nCannot Use Range /R Option With Multiple Files\n";
    case Refusal::DuplexBinder:
      return "\nOption Values For Duplex /D And Binder /B Must Be The Same\n";
    case Refusal::ColumnRangeWidth:
      // This case uses width and allowed rather than the letter or name: width 120 with allowed 80
      // gives "/RC120 Greater Than Allowed Width Of 80".
      return "\nColumn Range Value /RC" + std::to_string(error.width) +
             " Greater Than Allowed Width Of " + std::to_string(error.allowed) + "\n";
    case Refusal::LinesWithIndent:
      return "\nCannot Use Lines Per Column /L Option With /IT or /IB\n";
    case Refusal::UnknownRevision:
      // Revision and language names pass through consoleText before printing; header and macro
      // names are printed as they are.
      return "\nUnknown Revision " + consoleText(error.name.c_str()) + "\n";
    case Refusal::UnknownLanguage:
      return "\nUnknown Highlighting Language " + consoleText(error.name.c_str()) + "\n";
  }
  // Reached only for a refusal value outside the listed cases, which gets an empty message.
  return "";
}

void printUsageScreen() {
  const PrintSettings& s = settings;
  const char* n = kProgramName;
  char altFont[128];
  // The alternate-font text is built before anything is printed, so the /A line shows the record
  // as it stands now.
  describeAltFont(altFont, sizeof altFont);

  // The six %c print only n[0]..n[5], so the name appears without its ".EXE".
  std::printf("%c%c%c%c%c%c - HP LaserJet Landscape Text File Print Program\n", n[0], n[1], n[2],
              n[3], n[4], n[5]);
  std::printf("Usage: %c%c%c%c%c%c [option option ...] fileSpec [fileSpec ... ]\n", n[0], n[1],
              n[2], n[3], n[4], n[5]);
  std::printf("   /A     alternate font; %s.\n", altFont);
  std::printf("   /B[n]  binder format; n = N for no hole-punch markers.\n");
  std::printf("   /C#    columns of text per page; # = %d..%d; default = %d.\n", 1, 5,
              s.columnsPerPage);
  std::printf("   /D[n]  duplex printing; n = bind mode: L=long/S=short/M=manual.\n");
  std::printf("   /E#    expand tabs; # = %d..%d spaces.\n", 1, 10);
  std::printf("   /Fn    format; C=column/P=page.\n");
  std::printf("   /Gn    paper size; n = LETTER/A4/LEGAL; default = %s.\n",
              paperFacts(s.paper).option);
  std::printf("   /H     header options.\n");
  std::printf("   /In#   indent; n = T=top/L=left; # = lines or columns.\n");
  std::printf("   /J[n]  network print job; n = optional print job configuration.\n");
  std::printf("   /K     keep files together.\n");
  // The /L range and default are shown two less than the stored maxLinesPerColumn and
  // linesPerColumn: a stored 66 shows as 64.
  std::printf("   /L#    lines per column; # = %d..%d; default = %d.\n", 10,
              s.maxLinesPerColumn - 2, s.linesPerColumn - 2);
  std::printf("   /N#    number every #th line; # = 1..%d.\n", 100);
  std::printf("   /O[n]  output device; LPTn: n = 1..%d; file: any valid n; dry run: no n.\n", 3);
  std::printf("   /P#    paper source; # = 1=Multi-Purpose/2=Manual/4=Lower.\n");
  std::printf("   /Q     contents sheet first: each file's sheet, side and pages.\n");
  std::printf("   /Rn#-# range; n = P=pages/L=lines/C=character columns.\n");
  std::printf("   /S#    tab stops every #th column; # = %d..%d; default = %d.\n", 1, 10, 8);
  std::printf("   /T     title options.\n");
  std::printf("   /V     mark wrapped lines.\n");
  std::printf("   /W[#]  wrapped line indent; no # = no wrapping.\n");
  std::printf("   /X#    copies.\n");
  std::printf("   /Y[n]  syntax highlighting; n = language; no n = by file name or first line.\n");
  // This line has no newline of its own; the next printf ends it, and fflush makes the whole
  // screen appear before the program does anything else.
  std::printf("   /Zn    alphabetize; n = A=all files specified/F=per fileSpec.");
  std::printf("\n");
  std::fflush(stdout);
}
