// Converting a PCL file or PCL bytes to a PDF file or PNG pictures, and
// the names of the pictures.

#include <cstdio>
#include <vector>

#include "ascii/ascii.h"
#include "render/output_file.h"
#include "render/pdf_writer.h"
#include "render/render.h"

namespace {

// Input is read in 64 KiB chunks, and a read shorter than this ends the loop in renderPclFile.
constexpr size_t kReadSize = 64 * 1024;

// Where a number conversion starts in a picture pattern, or npos.
size_t numberConversion(const std::string& pattern) {
  // Skips each "%%" pair as one literal percent and returns the index of the first lone '%'. For
  // "a%%b%03d" it skips the pair at 1 and returns 4. A '%' that is the last character is returned
  // too.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
      continue;
    }
    return i;
  }
  return std::string::npos;
}

// The sink of `output`, none of whose files may be the file `input`;
// `*isInput` is set (now or while the pictures are written) when one is.
std::unique_ptr<PageSink> makeSink(const std::string& output, const RenderOptions& options,
                                   const FileIdentity& input, bool* isInput, RenderResult* result) {
  std::unique_ptr<PageSink> sink;
  if (options.format == RenderFormat::Png) {
    sink = makePngSinkAvoiding(output, options.dpi, input, isInput, &result->error);
    if (sink == nullptr) {
      // A pattern that validPngPattern rejects is bad input; any other refusal to make the sink
      // counts as a write failure.
      result->status = validPngPattern(output) ? kRenderCannotWrite : kRenderBadInput;
    }
    return sink;
  }
  // The PDF font is opened before the output file is created, so a missing font fails with no
  // output file made.
  if (openPdfFont(0, &result->error) == nullptr) {
    result->status = kRenderCannotWrite;
    return nullptr;
  }
  if (output == "-") {
    FileIdentity standardOutput = identityOf(stdout);
    // The check applies only when both identities are known; if either is unknown, writing to
    // standard output goes ahead.
    if (standardOutput.known && input.known && standardOutput.device == input.device &&
        standardOutput.inode == input.inode) {
      result->status = kRenderBadInput;
      result->error = "standard output is the input; write the PDF elsewhere";
      return nullptr;
    }
    return makePdfWriter(pdfOutputOnFile(stdout, false), "standard output", options.info,
                         deflateForPdf, pdfCompressionThreads());
  }
  FILE* file = createOutputFile(output, input, &result->error, isInput);
  if (file == nullptr) {
    // createOutputFile sets `*isInput` when it refuses the path for being the input file, and that
    // refusal is reported as bad input.
    result->status = *isInput ? kRenderBadInput : kRenderCannotWrite;
    return nullptr;
  }
  return makePdfWriter(pdfOutputOnFile(file, true), output, options.info, deflateForPdf,
                       pdfCompressionThreads());
}

// Finishes the interpretation; `wroteInput` when a picture was refused
// for being the input.
void settle(PclInterpreter* interpreter, const bool& wroteInput, RenderResult* result) {
  // finish() runs even after feeding stopped early, so the side count and the error always come
  // from the interpreter.
  bool ok = interpreter->finish();
  result->sides = interpreter->sides();
  if (!ok) {
    // The condition groups as (inputFailed || wroteInput) ? bad input : cannot write.
    result->status =
        interpreter->inputFailed() || wroteInput ? kRenderBadInput : kRenderCannotWrite;
    result->error = interpreter->error();
  }
}

}  // namespace

bool validPngPattern(const std::string& pattern) {
  // Accepts a pattern with no conversion, or with exactly one of %d, %0d, %Nd or %0Nd, where N is
  // a single digit from 1 to 9. "p%03d.png" passes, "p%10d" fails because '0' is not 'd', and
  // "%d%d" fails on the second check.
  size_t at = numberConversion(pattern);
  if (at == std::string::npos) return true;
  size_t i = at + 1;
  if (i < pattern.size() && pattern[i] == '0') ++i;
  if (i < pattern.size() && pattern[i] >= '1' && pattern[i] <= '9') ++i;
  if (i >= pattern.size() || pattern[i] != 'd') return false;
  // The text after the 'd' must hold no second lone '%'.
  return numberConversion(pattern.substr(i + 1)) == std::string::npos;
}

std::string pngPageName(const std::string& pattern, int page) {
  size_t at = numberConversion(pattern);
  std::string name;
  // With no conversion, a ".png" ending in any case is cut only from stems longer than four
  // characters, then "-N.png" is added. Page 3 of "out.PNG" gives "out-3.png", and ".png" gives
  // ".png-3.png".
  if (at == std::string::npos) {
    std::string stem = pattern;
    if (stem.size() > 4) {
      std::string suffix = stem.substr(stem.size() - 4);
      if (equalIgnoringCase(suffix, ".png")) stem.resize(stem.size() - 4);
    }
    name = stem + "-" + std::to_string(page) + ".png";
  } else {
    // This relies on a pattern that validPngPattern accepted. The digit just before 'd' is the
    // width: "%03d" gives 3, while "%0d" and "%d" give 0.
    size_t end = pattern.find('d', at);
    std::string number = std::to_string(page);
    int width = end > at + 1 ? pattern[end - 1] - '0' : 0;
    while (static_cast<int>(number.size()) < width) number.insert(0, "0");
    name = pattern.substr(0, at) + number + pattern.substr(end + 1);
  }
  // "%%" stands for one "%".
  std::string plain;
  // Each "%%" is collapsed to one '%' after substitution, in both branches.
  for (size_t i = 0; i < name.size(); ++i) {
    plain.push_back(name[i]);
    if (name[i] == '%' && i + 1 < name.size() && name[i + 1] == '%') ++i;
  }
  return plain;
}

RenderResult renderPclFile(const std::string& inputPath, const std::string& output,
                           const RenderOptions& options) {
  RenderResult result;
  bool fromStdin = inputPath == "-";
  // Standard input is used as is and never closed; only a file this function opened is closed.
  FILE* input = fromStdin ? stdin : fopen(inputPath.c_str(), "rb");
  if (input == nullptr) {
    result.status = kRenderBadInput;
    result.error = "cannot open " + inputPath;
    return result;
  }
  bool isInput = false;
  // The input's identity lets the sink refuse any output file that is the input itself.
  std::unique_ptr<PageSink> sink = makeSink(output, options, identityOf(input), &isInput, &result);
  if (sink == nullptr) {
    if (!fromStdin) fclose(input);
    return result;
  }
  PclInterpreter interpreter(sink.get(), options.limits);
  std::vector<char> buffer(kReadSize);
  bool readFailed = false;
  for (;;) {
    size_t count = fread(buffer.data(), 1, buffer.size(), input);
    // A false return from feed means the interpreter stopped, so the rest of the input is left
    // unread.
    if (count > 0 && !interpreter.feed(buffer.data(), count)) break;
    if (count < buffer.size()) {
      // A short read is either the end of the file or an error, and ferror tells them apart.
      readFailed = ferror(input) != 0;
      break;
    }
  }
  if (!fromStdin) fclose(input);
  // `isInput` is read only now, because the PNG sink may set it while the pictures are written.
  settle(&interpreter, isInput, &result);
  // A read error is reported only when the interpretation otherwise succeeded; an interpreter
  // error takes precedence.
  if (readFailed && result.status == kRenderOk) {
    result.status = kRenderBadInput;
    result.error = "cannot read " + inputPath;
  }
  return result;
}

RenderResult renderPclBytes(const char* bytes, size_t count, const std::string& output,
                            const RenderOptions& options) {
  RenderResult result;
  bool isInput = false;
  // The bytes come from no file, so a default FileIdentity is passed as the input to avoid.
  std::unique_ptr<PageSink> sink = makeSink(output, options, FileIdentity(), &isInput, &result);
  if (sink == nullptr) return result;
  PclInterpreter interpreter(sink.get(), options.limits);
  // The result of feed is ignored here; settle reports any stop.
  interpreter.feed(bytes, count);
  settle(&interpreter, isInput, &result);
  return result;
}
