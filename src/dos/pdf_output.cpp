// DOS service layer: outputs that take PDF. The PCL written to them gathers
// in a file of the run's private directory; when the output is closed it
// is drawn as PDF by the renderer the program set, into a file or for a
// CUPS queue that converts PDF for any printer.

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_host.h"

extern char** environ;

namespace {

DosPdfRenderer pdfRenderer = nullptr;
int jobsMade = 0;

// Runs `argv` (found along PATH, never through a shell) with standard
// input from /dev/null and standard output to `output` (-1: /dev/null).
// Returns its exit status, or -1 when it cannot be started (errno set).
int runHelper(std::vector<std::string> args, int output) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  std::fflush(stdout);
  pid_t child;
  int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    errno = failed;
    return -1;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

void dosSetPdfRenderer(DosPdfRenderer renderer) { pdfRenderer = renderer; }

bool openPdfOutput(const std::string& pdfPath, bool toQueue, const std::string& queue,
                   HostHandle* handle) {
  if (toQueue && !queue.empty() && queue[0] == '-') {
    noteHostError("the queue name " + queue + " begins with -", 0);
    return false;
  }
  const std::string name = "PDFJOB" + std::to_string(++jobsMade) + ".PCL";
  int fd = createPrivateFile(name.c_str(), &handle->pclPath);
  if (fd < 0) {
    noteHostError("the run's temporary directory", errno != 0 ? errno : ENOENT);
    return false;
  }
  handle->fd = fd;
  handle->kind = HandleKind::Pdf;
  handle->regularFile = true;
  handle->pdfTarget = pdfPath;
  handle->toQueue = toQueue;
  handle->pdfQueue = queue;
  return true;
}

bool finishPdf(HostHandle* handle) {
  bool ok = close(handle->fd) == 0 || errno == EINTR;
  if (!ok) noteHostError(handle->pclPath, errno);
  std::string pdf = handle->pdfTarget;
  if (ok && handle->toQueue) {
    pdf = handle->pclPath.substr(0, handle->pclPath.size() - 4) + ".PDF";
  }
  std::string error;
  if (ok && pdfRenderer == nullptr) {
    noteHostError("no PDF renderer in this program", 0);
    ok = false;
  } else if (ok && !pdfRenderer(handle->pclPath, pdf, handle->navigation, &error)) {
    noteHostError(error, 0);
    ok = false;
  }
  if (ok && handle->toQueue) {
    // The PDF goes to the queue as a document, not raw: CUPS converts it
    // for whatever printer the queue has.
    std::vector<std::string> args = {"lp"};
    if (!handle->pdfQueue.empty()) args.insert(args.end(), {"-d", handle->pdfQueue});
    args.push_back("--");
    args.push_back(pdf);
    int status = runHelper(args, -1);
    if (status != 0) {
      if (status < 0) {
        noteHostError("lp", errno);
      } else {
        noteHostError("lp ended with status " + std::to_string(status), 0);
      }
      ok = false;
    }
    unlink(pdf.c_str());
  }
  unlink(handle->pclPath.c_str());
  return ok;
}

const std::string& defaultPrintQueue() {
  static std::string* queue = nullptr;
  if (queue != nullptr) return *queue;
  queue = new std::string;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return *queue;
  // Read after lpstat ends: its answer is one short line.
  int status = runHelper({"lpstat", "-d"}, fds[1]);
  close(fds[1]);
  std::string answer;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    answer.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  const std::string lead = "system default destination: ";
  size_t at = answer.find(lead);
  if (status == 0 && at != std::string::npos) {
    size_t end = answer.find_first_of(" \n", at + lead.size());
    *queue =
        answer.substr(at + lead.size(), end == std::string::npos ? end : end - at - lead.size());
    if (!queue->empty() && (*queue)[0] == '-') queue->clear();
  }
  return *queue;
}
