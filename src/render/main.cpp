// pcl2pdf: turns a PCL file (as FOLIAN writes them) into a PDF document or
// into PNG pictures, one per side.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/render.h"

namespace {

// Printed on standard output by --help, after which main exits with kRenderOk without looking at
// the other arguments.
constexpr char kUsage[] =
    "Usage: pcl2pdf [-r DPI] [-f pdf|png] INPUT.PCL OUTPUT\n"
    "Draws the pages of a PCL file the way a LaserJet prints them.\n"
    "\n"
    "  -f pdf    OUTPUT is a PDF document (the default); - writes it to standard output\n"
    "  -f png    one PNG picture per side: OUTPUT NAME or NAME.png gives NAME-1.png,\n"
    "            NAME-2.png, ...; a name with %d (or %03d) is filled with the number\n"
    "  -r DPI    resolution of the pictures, 10 to 1200 (default 300)\n"
    "  INPUT.PCL - reads standard input\n"
    "  --help    this text;  --version  the version\n"
    "\n"
    "The text is Nimbus Mono PS (Debian's fonts-urw-base35), real and searchable in the PDF.\n"
    "Exit status: 0 done, 1 bad usage or input (unreadable, more than 100000 pages, or\n"
    "the output is the input), 2 the output cannot be written or the font is missing.\n";

// Writes the message and a pointer to --help on standard error. Every caller returns this result
// from main, so any command-line mistake exits with kRenderBadInput.
int usageError(const char* text) {
  fprintf(stderr, "pcl2pdf: %s\nTry 'pcl2pdf --help'.\n", text);
  return kRenderBadInput;
}

}  // namespace

// Under LeakSanitizer: fontconfig keeps a few blocks of its configuration
// parser that nothing frees; they are its own, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// With print_suppressions=0, LeakSanitizer does not list the suppressions that matched when the
// program exits.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

int main(int argc, char** argv) {
  RenderOptions options;
  const char* files[2] = {};
  int fileCount = 0;
  // After "--", every argument is taken as a file name, even "-x" or "--help".
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!optionsEnded && strcmp(arg, "--help") == 0) {
      fputs(kUsage, stdout);
      return kRenderOk;
    }
    if (!optionsEnded && strcmp(arg, "--version") == 0) {
      puts("pcl2pdf (FOLIAN) 1.0");
      return kRenderOk;
    }
    if (!optionsEnded && strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (!optionsEnded && (strcmp(arg, "-r") == 0 || strcmp(arg, "-f") == 0)) {
      // The value is the next argument. Advancing i past it keeps it from being parsed again as an
      // option or a file name.
      if (i + 1 >= argc) return usageError((std::string(arg) + " needs a value").c_str());
      const char* value = argv[++i];
      // Here arg is exactly "-r" or "-f", so its second character tells the two apart.
      if (arg[1] == 'r') {
        char* end = nullptr;
        long dpi = strtol(value, &end, 10);
        // strtol has to use up the whole value. An empty value leaves end at value, and "300dpi"
        // leaves end at 'd', so both are refused. The range check also keeps the cast to int
        // exact.
        if (end == value || *end != '\0' || dpi < 10 || dpi > 1200) {
          return usageError("the resolution (-r) is a number from 10 to 1200");
        }
        options.dpi = static_cast<int>(dpi);
      } else if ((strcmp(value, "pdf") == 0 || strcmp(value, "PDF") == 0)) {
        options.format = RenderFormat::Pdf;
      } else if ((strcmp(value, "png") == 0 || strcmp(value, "PNG") == 0)) {
        options.format = RenderFormat::Png;
      } else {
        return usageError("the format (-f) is pdf or png");
      }
    } else if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
      return usageError((std::string("unknown option ") + arg).c_str());
    } else if (fileCount < 2) {
      files[fileCount++] = arg;
    } else {
      return usageError("too many file names");
    }
  }
  if (fileCount < 2) return usageError("an input and an output are needed");
  // PNG output needs a name pattern to number the pictures from, so "-" as the output is refused
  // here.
  if (options.format == RenderFormat::Png && strcmp(files[1], "-") == 0) {
    return usageError("pictures cannot go to standard output; name them");
  }
  // The PDF's title is the input's file name; standard input has none.
  std::string input = files[0];
  // find_last_of gives npos when there is no slash, and npos + 1 wraps to 0. So "out/a.pcl" gives
  // the title "a.pcl", and "a.pcl" is kept whole.
  if (input != "-") options.info.title = input.substr(input.find_last_of('/') + 1);
  options.info.producer = "FOLIAN pcl2pdf";
  RenderResult result = renderPclFile(input, files[1], options);
  if (result.status != kRenderOk) fprintf(stderr, "pcl2pdf: %s\n", result.error.c_str());
  // The renderer's status becomes the exit status, as the usage text lists.
  return result.status;
}
