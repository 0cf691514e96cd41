// Test support: scratch directories and program runs.

#include "support/run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

// Each of these three returns a path or name that the build fixes through a preprocessor
// definition, so nothing is looked up at run time.
const char* folianExe() { return FOLIAN_EXE; }
const char* folianCommand() { return FOLIAN_COMMAND; }
const char* typselExe() { return TYPSEL_EXE; }

// Reads in binary mode, so line ends come back byte for byte. A file that cannot be opened gives
// the empty string, just as an empty file does, so a caller cannot tell the two apart.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses TMPDIR when it is set and not empty, else /tmp. mkdtemp rewrites the six X's in place, so
// the template is copied into a writable, NUL-ended vector rather than passed as string data.
ScratchDir::ScratchDir() {
  const char* tmp = getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string templ = base + "/folian-test-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  path_ = made ? made : base;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Parent directories are made first, so a name such as "sub/file.txt" works. An error from that
// step is ignored, and the stream then does not open. Truncation means writing a name twice leaves
// only the second content.
void ScratchDir::write(const std::string& name, const std::string& content) const {
  std::filesystem::path p = at(name);
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string ScratchDir::read(const std::string& name) const { return readFile(at(name)); }

// lstat rather than stat, so a symbolic link whose target is gone still counts as existing.
bool ScratchDir::exists(const std::string& name) const {
  struct stat st;
  return lstat(at(name).c_str(), &st) == 0;
}

namespace {

// The pinned environment of a run: the test's PATH, HOME and TMPDIR, UTC,
// the C locale, Letter paper, then `extra` (a later entry of the same name
// replaces an earlier one).
std::vector<std::string> pinnedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  const char* path = getenv("PATH");
  const char* home = getenv("HOME");
  const char* tmpdir = getenv("TMPDIR");
  // Without a PATH in the test's environment the child gets /usr/bin:/bin, and HOME falls back to
  // /. TMPDIR is passed only when the test has one.
  env.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
  env.push_back(std::string("HOME=") + (home ? home : "/"));
  if (tmpdir) env.push_back(std::string("TMPDIR=") + tmpdir);
  env.push_back("TZ=UTC");
  env.push_back("LC_ALL=C");
  // Many machines name A4 in /etc/papersize: every run prints on Letter
  // unless the test asks for another paper.
  env.push_back("PAPERSIZE=letter");
  for (const std::string& e : extra) {
    // A later entry of the same name replaces an earlier one.
    std::string name = e.substr(0, e.find('='));
    for (auto it = env.begin(); it != env.end();) {
      // The match is on the name plus '=', so an extra TZ entry does not remove a TZDIR entry. For
      // example, extra {"PAPERSIZE=a4"} erases the pinned PAPERSIZE=letter and appends its own
      // entry at the end.
      if (it->compare(0, name.size() + 1, name + "=") == 0) {
        it = env.erase(it);
      } else {
        ++it;
      }
    }
    env.push_back(e);
  }
  return env;
}

}  // namespace

// argv and envp are arrays of char* pointing into the local string vectors, which stay alive
// across posix_spawn; argv[0] is the program path itself. If any pipe or the spawn fails, the
// default result comes back: status -1, no output, timedOut false.
CommandResult runCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandOptions& options) {
  CommandResult result;
  std::vector<std::string> env = pinnedEnvironment(options.env);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argvStrings;
  argvStrings.push_back(program);
  for (const std::string& a : args) argvStrings.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Close-on-exec pipes: the child gets them only as its 0, 1 and 2, so a
  // program it leaves running (a scheduler started in the background) does
  // not hold the output open and keep the wait below from ending.
  int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return result;
  if (options.hasInput && pipe2(inPipe, O_CLOEXEC) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.hasInput) {
    // The child's standard input is the read end of the input pipe. Its copy of the write end is
    // closed, so the child sees end of file once the test closes its own end.
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_addclose(&actions, inPipe[1]);
  } else {
    // Without input, standard input is /dev/null, so a program that reads it gets end of file at
    // once instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  // The directory change happens in the child only, before exec; the test process keeps its own
  // working directory.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  // A session of its own: the program has no controlling terminal, so a
  // key wait that turns to /dev/tty never reaches the tester's terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copies of the child's ends at once. While the parent held a write end,
  // the read loop below would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (options.hasInput) close(inPipe[0]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    if (options.hasInput) close(inPipe[1]);
    return result;
  }

  // Feed the input (ignoring a reader that stops early), then close it.
  if (options.hasInput) {
    // SIGPIPE stays ignored for the rest of the test process. A write to a child that has already
    // exited then fails with EPIPE and ends the loop, instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    size_t done = 0;
    // A partial write is resumed from `done`. Any failed write ends feeding, and the rest of the
    // input is dropped.
    while (done < options.input.size()) {
      ssize_t n = ::write(inPipe[1], options.input.data() + done, options.input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(inPipe[1]);
  }

  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  bool signalled = false;
  while (open > 0) {
    // Polls in 50 ms steps while a signalWhen condition is still pending, so it is asked often,
    // and in 200 ms steps otherwise.
    int ready = poll(fds, 2, options.signalWhen && !signalled ? 50 : 200);
    // The condition is asked after every wake-up, whether or not output came. Once it says true
    // the signal goes out, and the condition is never asked again.
    if (options.signalWhen && !signalled && options.signalWhen()) {
      kill(pid, options.signalNumber);
      signalled = true;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Only whole seconds are compared. With the default of 60, the kill comes roughly 60 to 61
    // seconds after the start. After the SIGKILL, waitpid below sees a signal, and status becomes
    // 128 + 9 = 137.
    if (now.tv_sec - start.tv_sec > options.timeoutSeconds) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    // A poll that timed out or was interrupted only loops back to check the condition and the
    // clock again.
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR count as readable. A hung-up pipe is then read, returns 0 and is
      // retired; otherwise `open` might never reach zero.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      // End of file or a read error closes that pipe and marks its slot -1, which poll ignores.
      // The loop ends once both pipes are retired.
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  // Closes whichever pipes a timeout left open.
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit gives its code. A signal gives 128 plus the signal number; SIGTERM (15), for example,
  // gives 143.
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.status = 128 + WTERMSIG(status);
  }
  return result;
}

// Shared by the test thread and the reader thread. out, err, ended and status are guarded by the
// mutex, and `changed` is notified after every read and when the program ends. pid is set before
// the reader starts, and input is used only by the test thread.
struct RunningCommand::State {
  pid_t pid = -1;
  int input = -1;
  bool ended = false;
  int status = -1;
  std::mutex mutex;
  std::condition_variable changed;
  std::string out;
  std::string err;
  std::thread reader;
};

// Unlike runCommand, no close actions are added. All six pipe ends are close-on-exec, and dup2
// clears that flag only on the child's 0, 1 and 2.
RunningCommand::RunningCommand(const std::string& program, const std::vector<std::string>& args,
                               const CommandOptions& options)
    : state_(new State) {
  std::vector<std::string> env = pinnedEnvironment(options.env);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvStrings = {program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
      pipe2(errPipe, O_CLOEXEC) != 0) {
    // After a pipe failure pid stays -1. running() is then false, send does nothing, and finish
    // returns the default result.
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  int rc =
      posix_spawn(&state_->pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends, so the reader sees end of file when the program ends.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    state_->pid = -1;
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    return;
  }
  // As in runCommand, SIGPIPE is ignored, so send to a program that has ended fails with EPIPE
  // rather than killing the test.
  signal(SIGPIPE, SIG_IGN);
  state_->input = inPipe[1];
  // The thread captures the State pointer, not this. The destructor joins the thread before
  // deleting State, so the pointer is valid for the thread's whole life.
  State* state = state_;
  state_->reader = std::thread([state, out = outPipe[0], err = errPipe[0]] {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open = 2;
    char buf[65536];
    while (open > 0) {
      // Blocks with no time limit. A failed poll, such as one interrupted by a signal, is simply
      // retried.
      if (poll(fds, 2, -1) < 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        // The read happens before the lock is taken, so the lock is held only to append. Waiters
        // are woken after each read, including one that closed a pipe.
        std::lock_guard<std::mutex> lock(state->mutex);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        } else {
          (i == 0 ? state->out : state->err).append(buf, static_cast<size_t>(n));
        }
        state->changed.notify_all();
      }
    }
    // The child is reaped only after both pipes have closed. `ended` therefore turns true after
    // all output has been appended, which lets waitForOutput trust `out` once `ended` is seen.
    int status = 0;
    waitpid(state->pid, &status, 0);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ended = true;
    // A kill from finish or from the destructor shows here as 128 + 9 = 137.
    state->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    state->changed.notify_all();
  });
}

RunningCommand::~RunningCommand() {
  // running() takes the mutex, so it is asked before the join. The SIGKILL makes the child's pipes
  // close, which lets the reader leave its loop and the join return.
  if (state_->pid > 0 && running()) kill(state_->pid, SIGKILL);
  if (state_->input >= 0) close(state_->input);
  if (state_->reader.joinable()) state_->reader.join();
  delete state_;
}

bool RunningCommand::waitForOutput(const std::string& text, int seconds) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The predicate also wakes on `ended`, so a program that exits without printing `text` returns
  // false at once instead of after `seconds`. The text is searched again afterwards to tell the
  // two wake-ups apart. Output gathered before the call counts too.
  return state_->changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
    return state_->out.find(text) != std::string::npos || state_->ended;
  }) && state_->out.find(text) != std::string::npos;
}

// Writes from the test thread, and can block while the pipe is full and the program is not
// reading. It stops at the first failed write.
void RunningCommand::send(const std::string& bytes) {
  if (state_->input < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(state_->input, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

bool RunningCommand::running() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // True only for a spawned program whose reader has not yet recorded its end. A program that has
  // just exited can still read as running until the reader sees its pipes close.
  return state_->pid > 0 && !state_->ended;
}

CommandResult RunningCommand::finish(int seconds) {
  // Closing standard input first lets a program that reads to end of file finish. Setting input to
  // -1 keeps the destructor from closing it again.
  if (state_->input >= 0) close(state_->input);
  state_->input = -1;
  CommandResult result;
  if (state_->pid <= 0) return result;
  {
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (!state_->changed.wait_for(lock, std::chrono::seconds(seconds),
                                  [&] { return state_->ended; })) {
      // On timeout the program is killed. The join below then waits for the reader to reap it, so
      // status becomes 137.
      kill(state_->pid, SIGKILL);
      result.timedOut = true;
    }
  }
  // Once joined, the reader has finished, so out, err and status are read without the lock. A
  // second call to finish returns the same values.
  if (state_->reader.joinable()) state_->reader.join();
  result.status = state_->status;
  result.out = state_->out;
  result.err = state_->err;
  return result;
}

// The address is zeroed, so the port is 0 and the system picks one, which getsockname reads back.
// SO_RCVBUF is set before listen, and the system may adjust the size given. The backlog is 1, and
// *port is written only on success.
int listenOnLoopback(int* port, int receiveBuffer) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}
