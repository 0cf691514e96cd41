// CUPS filter: FOLIAN's console read as CUPS messages. FOLIAN says why a
// run failed in its own words ("Option Value Out Of Range (/C)"); the
// filter hands those words to CUPS as the job's error, its warnings as
// warnings, and every other line as a debug line.

#include <string>
#include <string_view>

#include "cups/cups.h"

namespace {

// The beginnings of FOLIAN's messages, warnings first: "Header File Longer
// Than ..." is a warning, "Header File ... Is Not A Regular File" an error.
struct ConsoleMessage {
  std::string_view start;
  ConsoleKind kind;
};

constexpr ConsoleMessage kMessages[] = {
    {"Ignoring ", ConsoleKind::Warning},
    {"Header File Longer Than ", ConsoleKind::Warning},
    // The options refused.
    {"Unknown Option /", ConsoleKind::Error},
    {"Option Value Out Of Range (", ConsoleKind::Error},
    {"Invalid Option Found In FOLIAN Environment String", ConsoleKind::Error},
    {"Header File ", ConsoleKind::Error},
    {"Invalid Macro File Path ", ConsoleKind::Error},
    {"Macro File ", ConsoleKind::Error},
    {"Cannot Use ", ConsoleKind::Error},
    {"Unknown Highlighting Language ", ConsoleKind::Error},
    {"No COM Device Support", ConsoleKind::Error},
    {"Option Values For ", ConsoleKind::Error},
    {"Column Range Value ", ConsoleKind::Error},
    // The job's text not printed ("Cannot Open STDIN - Not Printed").
    {"Cannot Open ", ConsoleKind::Error},
    {"Invalid Path ", ConsoleKind::Error},
    {"No Files Match ", ConsoleKind::Error},
    // The run stopped.
    {"Insufficient Memory", ConsoleKind::Error},
    {"Cannot Allocate Enough Memory", ConsoleKind::Error},
    // The job's text larger than the input limit or the room for it.
    {"Error Copying ", ConsoleKind::Error},
    {"Error Reading ", ConsoleKind::Error},
    {"Error Writing ", ConsoleKind::Error},
    {"Error Downloading ", ConsoleKind::Error},
    {"Run Stopped By ", ConsoleKind::Error},
};

// Removes a UTF-8 character cut short at the end of `line`.
void dropPartCharacter(std::string* line) {
  size_t continuation = 0;
  while (continuation < line->size() &&
         (static_cast<unsigned char>((*line)[line->size() - 1 - continuation]) & 0xC0) == 0x80) {
    ++continuation;
  }
  if (continuation < line->size()) ++continuation;  // and its lead byte
  line->resize(line->size() - continuation);
}

}  // namespace

ConsoleKind classifyConsoleLine(std::string_view line) {
  for (const ConsoleMessage& message : kMessages) {
    if (line.substr(0, message.start.size()) == message.start) return message.kind;
  }
  return ConsoleKind::Debug;
}

std::string cupsMessageText(std::string_view text, size_t limit) {
  std::string line;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) continue;
    // A UTF-8 character is kept whole or left out.
    if (line.size() >= limit && (byte & 0xC0) == 0x80) {
      dropPartCharacter(&line);
      break;
    }
    if (line.size() >= limit) break;
    line += c;
  }
  return line;
}
