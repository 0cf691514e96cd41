// Printers: the printer ports LPT1 to LPT3, what each reaches and how it
// is opened, and the run summary's words for a port that takes PDF.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ascii/ascii.h"
#include "printers/internal.h"

namespace {

constexpr const char* kQueuePrefix = "cups:";
constexpr const char* kPdfQueuePrefix = "cups+pdf:";  // the queue gets PDF, not raw PCL
constexpr const char* kPdfFilePrefix = "pdf:";        // a PDF file
constexpr const char* kSocketPrefix = "socket://";

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string defaultPortDevice(int port) { return "/dev/lp" + std::to_string(port - 1); }

// lp's arguments for `queue` ("" the default one). A name lp would take for
// an option is refused.
bool lpArguments(const std::string& queue, std::vector<std::string>* args) {
  if (startsWith(queue, "-")) {
    dosNoteHostError("the queue name " + queue + " begins with -", 0);
    return false;
  }
  *args = {"lp"};
  if (!queue.empty()) args->insert(args->end(), {"-d", queue});
  return true;
}

// A print command that gets the PCL as it stands.
int16_t openRawQueue(const std::string& queue) {
  std::vector<std::string> args;
  if (!lpArguments(queue, &args)) return -1;
  args.insert(args.end(), {"-o", "raw"});
  std::unique_ptr<DosDevice> lp = startPrintCommand(args);
  return lp ? dosOpenDevice(std::move(lp)) : -1;
}

// A print command that gets the listing as a PDF document on its standard
// input, so that CUPS converts it for whatever printer the queue has.
int16_t openPdfQueue(const std::string& queue, const PdfDrawing& pdf) {
  std::vector<std::string> args;
  if (!lpArguments(queue, &args)) return -1;
  std::unique_ptr<DosDevice> lp = startPrintCommand(args);
  if (!lp) return -1;
  std::unique_ptr<DosDevice> device = makePdfDevice(std::move(lp), pdf);
  return device ? dosOpenDevice(std::move(device)) : -1;
}

// A PDF file: opened as an output file is (another user's link is not
// followed, the file is locked), emptied only once it is written.
int16_t openPdfFile(const std::string& path, const PdfDrawing& pdf) {
  int16_t handle = dosOpenHostOutput(path, false, true);
  if (handle < 0) return -1;
  if (!attachPdf(handle, true, pdf)) {
    dosClose(handle);
    return -1;
  }
  return handle;
}

// Addresses given for the run (setPrinterPortAddress), by port number.
std::string* givenAddresses() {
  static auto* addresses = new std::string[4];
  return addresses;
}

// The address of port `port` (1..3).
std::string portAddress(int port) {
  if (!givenAddresses()[port].empty()) return givenAddresses()[port];
  const std::string variable = "FOLIAN_LPT" + std::to_string(port);
  const char* value = std::getenv(variable.c_str());
  if (value != nullptr && *value != '\0') return value;
  // LPT1 without a setting on a machine without a parallel port is the
  // default CUPS queue, as PDF, so that a listing reaches any printer.
  struct stat st;
  if (port == 1 && stat(defaultPortDevice(port).c_str(), &st) != 0 &&
      !defaultPrintQueue().empty()) {
    return kPdfQueuePrefix + defaultPrintQueue();
  }
  return defaultPortDevice(port);
}

}  // namespace

void setPrinterPortAddress(int port, const std::string& address) {
  if (port >= 1 && port <= 3) givenAddresses()[port] = address;
}

std::string printerPortAddress(const std::string& name) {
  if (name.size() != 4 || !equalIgnoringCase(name.substr(0, 3), "LPT") || name[3] < '1' ||
      name[3] > '3') {
    return "";
  }
  return portAddress(name[3] - '0');
}

PortTarget printerPortTarget(int port) {
  PortTarget target;
  const std::string text = portAddress(port);
  if (text == defaultPortDevice(port)) {
    target.value = text;
    return target;
  }
  struct Prefix {
    const char* text;
    PortKind kind;
  } prefixes[] = {{kPdfQueuePrefix, PortKind::PdfQueue},
                  {kPdfFilePrefix, PortKind::PdfFile},
                  {kQueuePrefix, PortKind::Queue},
                  {kSocketPrefix, PortKind::Network}};
  target.value = text;
  for (const Prefix& prefix : prefixes) {
    if (startsWith(text, prefix.text)) {
      target.kind = prefix.kind;
      target.value = text.substr(std::strlen(prefix.text));
      break;
    }
  }
  return target;
}

int16_t openPrinterPort(int port, const PdfDrawing& pdf) {
  if (port < 1 || port > 3) return -1;
  const PortTarget target = printerPortTarget(port);
  switch (target.kind) {
    case PortKind::Queue:
      return openRawQueue(target.value);
    case PortKind::PdfQueue:
      return openPdfQueue(target.value, pdf);
    case PortKind::PdfFile:
      return openPdfFile(target.value, pdf);
    case PortKind::Network: {
      std::unique_ptr<DosDevice> printer = connectNetworkPrinter(
          target.value, "LPT" + std::to_string(port) + " (" + kSocketPrefix + target.value + ")");
      return printer ? dosOpenDevice(std::move(printer)) : -1;
    }
    case PortKind::Path:
      break;
  }
  // A port is written, never emptied: a printer device, or a file that
  // collects the jobs of several runs. A missing file named by FOLIAN_LPTn
  // is made; a missing /dev/lpN is not, or a machine without a parallel
  // port would gather every job in a plain file under /dev unnoticed.
  return dosOpenHostOutput(target.value, true, target.value != defaultPortDevice(port));
}

std::string printerPortPdfDestination(int port) {
  if (port < 1 || port > 3) return "";
  const PortTarget target = printerPortTarget(port);
  if (target.kind == PortKind::PdfQueue) {
    return target.value.empty() ? "The Default CUPS Queue As PDF"
                                : "CUPS Queue " + target.value + " As PDF";
  }
  if (target.kind == PortKind::PdfFile) return "PDF File " + target.value;
  return "";
}
