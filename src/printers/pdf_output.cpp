// Printers: PDF outputs. The PCL the run writes is fed to the renderer's
// interpreter as it comes, and the PDF it draws goes straight to the
// output's own descriptor or to lp's input: no temporary file holds
// either, and no path is opened again after the output was checked.

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "printers/internal.h"

namespace {

constexpr size_t kPdfBufferSize = 65536;  // bytes of PDF gathered per write

// A file or pipe the device writes itself, through a descriptor it owns.
class DescriptorDevice : public DosDevice {
 public:
  DescriptorDevice(int fd, bool emptyFirst) : fd_(fd), emptyFirst_(emptyFirst) {}
  ~DescriptorDevice() override {
    if (fd_ >= 0) close(fd_);
  }

  bool write(const char* bytes, size_t count) override {
    if (emptyFirst_ && !empty()) return false;
    return dosWriteDescriptor(fd_, bytes, count, "write") == count;
  }

  bool finish(bool failed) override {
    bool ok = !failed && !(emptyFirst_ && !empty());
    if (close(fd_) != 0 && errno != EINTR) {
      dosNoteHostError("close", errno);
      ok = false;
    }
    fd_ = -1;
    return ok;
  }

 private:
  // Empties a regular file (the file was opened whole, so that it could be
  // refused as one of the run's inputs before anything was lost).
  bool empty() {
    emptyFirst_ = false;
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    if (ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0) return true;
    dosNoteHostError("write", errno);
    return false;
  }

  int fd_;
  bool emptyFirst_;
};

// The renderer with a PDF sink whose bytes go to `out_`.
class PdfDevice : public DosDevice {
 public:
  explicit PdfDevice(std::unique_ptr<DosDevice> out) : out_(std::move(out)) {}

  // Starts the document. Returns false, the reason noted, without a font.
  bool start(const PdfDrawing& pdf) {
    cookie_io_functions_t functions = {};
    functions.write = writeOut;
    FILE* file = fopencookie(this, "w", functions);
    if (file == nullptr) {
      dosNoteHostError("the PDF output", errno);
      return false;
    }
    setvbuf(file, nullptr, _IOFBF, kPdfBufferSize);
    std::string error;
    sink_ = makePdfSinkOnFile(file, "the PDF output", pdf.info, &error);
    if (sink_ == nullptr) {
      fclose(file);
      dosNoteHostError(error, 0);
      return false;
    }
    interpreter_ = std::make_unique<PclInterpreter>(sink_.get(), pdf.limits);
    return true;
  }

  bool write(const char* bytes, size_t count) override {
    fed_ = true;
    if (interpreter_->feed(bytes, count)) return true;
    noteFailure();
    return false;
  }

  // The outline and links of the document, placed by the PCL fed so far.
  bool navigate(const DosNavigation& navigation) override {
    if (!interpreter_) return false;
    switch (navigation.kind) {
      case DosNavigation::Kind::Destination:
        interpreter_->nameDestination(navigation.name);
        break;
      case DosNavigation::Kind::OutlineEntry:
        interpreter_->addOutlineEntry(navigation.title, navigation.name);
        break;
      case DosNavigation::Kind::LinkRow:
        interpreter_->linkRow(navigation.columns, navigation.name);
        break;
    }
    return true;
  }

  bool finish(bool failed) override {
    // An output given up before anything was written gets nothing.
    if (failed && !fed_) {
      out_->finish(true);
      return false;
    }
    // A run that failed on the way still completes its document: a file
    // holds a valid PDF of what was drawn (a print command is ended
    // without it).
    bool ok = interpreter_->finish() && !outFailed_;
    if (!ok && !failed) noteFailure();
    interpreter_.reset();
    sink_.reset();
    return out_->finish(failed || !ok) && ok && !failed;
  }

 private:
  // The bytes the sink writes, passed on to the output.
  static ssize_t writeOut(void* cookie, const char* bytes, size_t count) {
    PdfDevice* device = static_cast<PdfDevice*>(cookie);
    if (device->outFailed_ || !device->out_->write(bytes, count)) {
      device->outFailed_ = true;
      return 0;
    }
    return static_cast<ssize_t>(count);
  }

  // The reason of a failure: the output's own (already noted), else what
  // stopped the renderer (a limit passed).
  void noteFailure() {
    if (!outFailed_) dosNoteHostError(interpreter_->error(), 0);
  }

  // Declared in this order so that the sink, which flushes into out_ when
  // it goes, goes before it.
  std::unique_ptr<DosDevice> out_;
  bool outFailed_ = false;
  bool fed_ = false;  // PCL was written to it
  std::unique_ptr<PageSink> sink_;
  std::unique_ptr<PclInterpreter> interpreter_;
};

}  // namespace

std::unique_ptr<DosDevice> makeDescriptorDevice(int fd, bool emptyFirst) {
  return std::make_unique<DescriptorDevice>(fd, emptyFirst);
}

std::unique_ptr<DosDevice> makePdfDevice(std::unique_ptr<DosDevice> out, const PdfDrawing& pdf) {
  auto device = std::make_unique<PdfDevice>(std::move(out));
  if (!device->start(pdf)) return nullptr;
  return device;
}

bool attachPdf(int16_t handle, bool emptyFirst, const PdfDrawing& pdf) {
  int fd = dosDuplicateDescriptor(handle);
  if (fd < 0) {
    dosNoteHostError("the PDF output", errno);
    return false;
  }
  std::unique_ptr<DosDevice> device = makePdfDevice(makeDescriptorDevice(fd, emptyFirst), pdf);
  return device != nullptr && dosAttachDevice(handle, std::move(device));
}

bool drawPdfInto(int16_t handle, const PdfDrawing& pdf) { return attachPdf(handle, false, pdf); }
