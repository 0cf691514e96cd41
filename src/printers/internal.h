// Printers, internal: the devices behind the ports and the PDF outputs.
// Only src/printers includes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "printers/printers.h"

// A print command fed through a pipe: `args` (args[0] found along PATH)
// started with the job as its standard input and its own report of the
// request on /dev/null. finish lets it take the end of its input as the
// end of the job and waits for its answer; a failed output, or a device
// dropped without finishing, ends it first so that nothing is submitted.
// Returns null, the reason noted, when it cannot be started.
std::unique_ptr<DosDevice> startPrintCommand(const std::vector<std::string>& args);

// A network printer's raw port at "HOST[:PORT][?timeout=SECONDS]", named
// `name` on the console while the run waits for it. Returns null, the
// reason noted, for an address that is not one or a printer that cannot
// be reached.
std::unique_ptr<DosDevice> connectNetworkPrinter(const std::string& address,
                                                 const std::string& name);

// Writes through the host descriptor `fd`, which it owns and closes at
// finish. `emptyFirst`: a regular file is emptied before the first byte
// (a file opened without emptying it, so that it could first be checked).
std::unique_ptr<DosDevice> makeDescriptorDevice(int fd, bool emptyFirst);

// Draws the PCL written to it as a PDF document that goes to `out`, page
// by page; finish completes the document, then finishes `out`. Returns
// null, the reason noted, when the renderer cannot start (no font).
std::unique_ptr<DosDevice> makePdfDevice(std::unique_ptr<DosDevice> out, const PdfDrawing& pdf);

// Draws the PCL written to the open file handle `handle` as PDF into its
// own descriptor, emptying the file first when `emptyFirst`. Returns false,
// the reason noted, when that cannot start.
bool attachPdf(int16_t handle, bool emptyFirst, const PdfDrawing& pdf);
