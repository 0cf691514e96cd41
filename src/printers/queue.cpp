// Printers: CUPS queues. A job goes to `lp` through a pipe, raw PCL or a
// PDF document, and lp submits it when its input ends. A run that fails or
// is stopped before its last byte ends lp first, so that no part of a job
// is ever printed as a whole one. The default queue is asked of lpstat.

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "printers/internal.h"

namespace {

class PrintCommand : public DosDevice {
 public:
  PrintCommand(int32_t process, int pipe) : process_(process), pipe_(pipe) {}
  ~PrintCommand() override {
    // Dropped without finishing: lp is ended before its input closes.
    if (process_ > 0) dosEndProgram(process_);
    if (pipe_ >= 0) close(pipe_);
  }

  bool write(const char* bytes, size_t count) override {
    return dosWriteDescriptor(pipe_, bytes, count, "lp") == count;
  }

  bool finish(bool failed) override {
    const int32_t process = process_;
    process_ = -1;
    if (failed) {
      dosEndProgram(process);
      close(pipe_);
      pipe_ = -1;
      return false;
    }
    // lp has the whole job once its input ends: a stop from here on lets
    // it submit the job.
    dosLetProgramFinish(process);
    bool ok = close(pipe_) == 0 || errno == EINTR;
    pipe_ = -1;
    int status = dosWaitProgram(process);
    if (status != 0) {
      // lp has said why on standard error itself.
      dosNoteHostError(status > 128 ? "lp was ended by a signal"
                                    : "lp ended with status " + std::to_string(status),
                       0);
      ok = false;
    }
    return ok;
  }

 private:
  int32_t process_;
  int pipe_;
};

}  // namespace

std::unique_ptr<DosDevice> startPrintCommand(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    dosNoteHostError("a pipe to lp", errno);
    return nullptr;
  }
  // Both ends above the standard descriptors: a closed standard input must
  // not be taken by the pipe (lp would then read nothing).
  int readEnd = fcntl(fds[0], F_DUPFD_CLOEXEC, 3);
  int writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
  close(fds[0]);
  close(fds[1]);
  if (readEnd < 0 || writeEnd < 0) {
    dosNoteHostError("a pipe to lp", errno);
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
    return nullptr;
  }
  DosProgram lp;
  lp.args = args;
  lp.input = readEnd;
  // Its report of the request would break into the console lines; its
  // errors (standard error) are shown.
  lp.output = kDosNullStream;
  int32_t process = dosStartProgram(lp);
  close(readEnd);
  if (process < 0) {
    close(writeEnd);
    return nullptr;
  }
  return std::make_unique<PrintCommand>(process, writeEnd);
}

const std::string& defaultPrintQueue() {
  static std::string* queue = nullptr;
  if (queue != nullptr) return *queue;
  queue = new std::string;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return *queue;
  DosProgram lpstat;
  lpstat.args = {"lpstat", "-d"};
  lpstat.output = fds[1];
  int32_t process = dosStartProgram(lpstat);
  close(fds[1]);
  std::string answer;
  if (process > 0) {
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (answer.size() < 4096) answer.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fds[0]);
  const int status = process > 0 ? dosWaitProgram(process) : -1;
  const std::string lead = "system default destination: ";
  size_t at = answer.find(lead);
  if (status == 0 && at != std::string::npos) {
    size_t end = answer.find_first_of(" \n", at + lead.size());
    *queue =
        answer.substr(at + lead.size(), end == std::string::npos ? end : end - at - lead.size());
    // A name lp would take for an option is no queue.
    if (!queue->empty() && (*queue)[0] == '-') queue->clear();
  }
  return *queue;
}
