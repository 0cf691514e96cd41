// Printers: where FOLIAN's output goes beyond a plain file. The printer
// ports LPT1 to LPT3 and what each reaches (a device or a file, a CUPS
// queue fed raw PCL or PDF, a network printer's raw port, a PDF file), the
// default CUPS queue, the run summary's words for them, and the PDF outputs
// drawn while the PCL is written. Every output is a DOS handle: the run
// writes PCL to it as to a file, and the handle's device does the rest.
#pragma once

#include <cstdint>
#include <string>

#include "render/render.h"

// What a printer port reaches. FOLIAN_LPTn when set and not empty, read as
//   "cups:QUEUE"      the CUPS queue QUEUE ("cups:" the default one), fed
//                     the PCL through `lp -o raw`;
//   "cups+pdf:QUEUE"  the same queue given the listing as a PDF document
//                     (CUPS converts it for any printer);
//   "pdf:PATH"        the listing as a PDF file at PATH;
//   "socket://HOST[:PORT][?timeout=SECONDS]"  a network printer's raw port
//                     (9100 by default);
//   anything else     a host path: a device, or a file the jobs of several
//                     runs are appended to.
// Without a setting port n is /dev/lp0../dev/lp2, but LPT1 on a machine
// without /dev/lp0 is the default CUPS queue as PDF, when CUPS has one.
// A program may give a port its address for the run (a `folian -P QUEUE`
// run: "cups+pdf:QUEUE"); that address takes the place of FOLIAN_LPTn, and
// an empty one gives the setting back.
void setPrinterPortAddress(int port, const std::string& address);

// The address the port name `name` (LPT1..LPT3, any case) stands for: the
// one given for the run, the FOLIAN_LPTn value, the default CUPS queue as
// PDF ("cups+pdf:QUEUE", LPT1 without a parallel port) or /dev/lpN-1;
// empty for a name that is no port.
std::string printerPortAddress(const std::string& name);

enum class PortKind : uint8_t { Path, Queue, PdfQueue, PdfFile, Network };
struct PortTarget {
  PortKind kind = PortKind::Path;
  std::string value;  // the path, the queue ("" the default), the address
};
PortTarget printerPortTarget(int port);

// How a PDF output is drawn.
struct PdfDrawing {
  PdfDocumentInfo info;  // its title: the name of the listing's first file
  RenderLimits limits;   // what the PCL may make; passing one is an error
};

// Opens printer port `port` (1..3) for the run's PCL. Nothing is written
// or emptied yet: the caller may still refuse a port that is one of the
// run's inputs (dosHandleId tells a port that is a file). A file (also a
// PDF file) is opened as dosOpenHostOutput opens it: never through another
// user's link, locked until the handle is closed. A print command started
// here is ended, its job not submitted, when the run is stopped or the
// output fails; closing the handle lets it submit the whole job and waits
// for its answer. Returns a handle, or -1 with the reason in
// dosLastHostError.
int16_t openPrinterPort(int port, const PdfDrawing& pdf);

// Where port `port` sends PDF, for the run summary: "CUPS Queue Office As
// PDF", "The Default CUPS Queue As PDF", "PDF File /tmp/x.pdf"; empty for
// a port that takes PCL.
std::string printerPortPdfDestination(int port);

// From now on the PCL written to the open file handle `handle` (an output
// file, already emptied, or standard output) is drawn as PDF into it as it
// comes, through the handle's own descriptor; closing the handle finishes
// the document. A failure to draw (a limit passed, a write refused) fails
// the write that meets it, its reason in dosLastHostError. Returns false,
// with the reason noted, when the renderer cannot start (no font).
bool drawPdfInto(int16_t handle, const PdfDrawing& pdf);

// The notice of a network printer that takes nothing for a while:
// FOLIAN.EXE's console line ("Waiting For Printer HOST:9100 - Nothing Taken
// For 30 Seconds", the page counter going on below it), or with
// `commandWords` the folian command's ("folian: HOST:9100 has taken nothing
// for 30 seconds; still waiting").
void usePrinterWaitWords(bool commandWords);

// The default CUPS queue as `lpstat -d` names it, asked once; empty when
// there is none or lpstat cannot be run.
const std::string& defaultPrintQueue();
