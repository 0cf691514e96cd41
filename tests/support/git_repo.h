// Test support: scratch Git repositories made with the git command, their
// commits signed and dated as the test says, untouched by the machine's own
// Git configuration.
#pragma once

#include <string>
#include <vector>

#include "support/run.h"

// Who made a commit and when, in Git's own date form with its time zone
// ("2024-02-03T23:30:00-0500").
struct GitSignature {
  std::string name = "Ann Author";
  std::string date = "2024-01-02T10:00:00+0000";
};

class ScratchRepo {
 public:
  // A new repository with the branch main in directory `path` (made when
  // missing).
  explicit ScratchRepo(std::string path);

  const std::string& path() const { return path_; }

  // Runs git in the repository as `who`; the result.
  CommandResult git(const std::vector<std::string>& args, const GitSignature& who = {}) const;

  // Stages every change (new files included) and commits it as `who`.
  // Returns the commit's short hash as git abbreviates it.
  std::string commit(const std::string& message, const GitSignature& who = {}) const;

  // The short hash of `revision`.
  std::string shortHash(const std::string& revision) const;

 private:
  std::string path_;
};

// The git program the tests run.
constexpr const char* kGitProgram = "/usr/bin/git";

// Environment entries that keep a program's Git use to the repository in
// front of it: no system or user configuration (HOME is `home`).
std::vector<std::string> isolatedGitEnvironment(const std::string& home);
