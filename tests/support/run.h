// Test support: scratch directories and running the built programs with a
// pinned environment, standard input given or closed, and a time limit.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct CommandResult {
  int status = -1;  // exit status; 128 + signal when a signal ended it
  std::string out;  // standard output
  std::string err;  // standard error
  bool timedOut = false;
};

struct CommandOptions {
  std::string cwd;               // working directory (default: current)
  std::vector<std::string> env;  // extra "NAME=value" entries
  std::string input;             // bytes for standard input
  bool hasInput = false;         // false: standard input is /dev/null
  int timeoutSeconds = 60;
  // When set, asked about every 50 ms while the program runs; once it says
  // true, the program is sent `signalNumber` (once).
  std::function<bool()> signalWhen;
  int signalNumber = 0;
};

// Runs `program` with `args` (not counting argv[0]) in a pinned environment:
// TZ=UTC, LC_ALL=C, PAPERSIZE=letter, HOME, PATH and TMPDIR of the test, FOLIAN and
// FOLIAN_LPTn cleared, then `options.env` added.
CommandResult runCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandOptions& options = {});

// A program started as runCommand starts it, whose standard input stays
// open until the test closes it: the test answers a prompt, or changes the
// files around the run, when it chooses. Standard output and error are
// gathered as they come. The program is killed if it still runs when the
// object goes.
class RunningCommand {
 public:
  RunningCommand(const std::string& program, const std::vector<std::string>& args,
                 const CommandOptions& options = {});
  ~RunningCommand();
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  // Waits until standard output holds `text`. Returns false when the
  // program ended first or `seconds` passed.
  bool waitForOutput(const std::string& text, int seconds = 30);
  // Sends bytes to its standard input.
  void send(const std::string& bytes);
  // True while the program has not ended.
  bool running();
  // Closes its standard input, waits for it (killing it after `seconds`)
  // and returns what it printed and its status.
  CommandResult finish(int seconds = 60);

 private:
  struct State;
  State* state_;
};

// FOLIAN.EXE and TYPSEL.EXE of the build, and the `folian` command (the
// same program under that name).
const char* folianExe();
const char* folianCommand();
const char* typselExe();

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Path of `name` inside the directory.
  std::string at(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to `name` (directories created as needed).
  void write(const std::string& name, const std::string& content) const;
  // The whole content of `name`, empty when missing.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Reads a whole host file; empty when missing.
std::string readFile(const std::string& path);

// A TCP socket listening on 127.0.0.1 at a port the system picks, with a
// receive buffer of `receiveBuffer` bytes when nonzero (a small one makes
// a printer that stops reading fill up soon). Returns the socket, its port
// in *port; -1 when it cannot be made.
int listenOnLoopback(int* port, int receiveBuffer = 0);
