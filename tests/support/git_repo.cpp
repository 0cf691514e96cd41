// Test support: scratch Git repositories.

#include "support/git_repo.h"

#include <filesystem>
#include <utility>

// HOME and XDG_CONFIG_HOME send the user configuration lookup to `home`, GIT_CONFIG_NOSYSTEM skips
// the system file and GIT_CONFIG_GLOBAL names the empty device.
std::vector<std::string> isolatedGitEnvironment(const std::string& home) {
  return {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "GIT_CONFIG_NOSYSTEM=1",
          "GIT_CONFIG_GLOBAL=/dev/null"};
}

ScratchRepo::ScratchRepo(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  // The error code keeps create_directories from throwing; a failure is not reported here and only
  // shows in the git calls that follow.
  std::filesystem::create_directories(path_, ec);
  git({"init", "-q", "-b", "main", "."});
}

CommandResult ScratchRepo::git(const std::vector<std::string>& args,
                               const GitSignature& who) const {
  // The repository's own directory serves as HOME.
  std::vector<std::string> env = isolatedGitEnvironment(path_);
  // Author and committer both get the name, address and date of `who`, so a commit's hash depends
  // only on its content, message, parent and `who`.
  for (const char* role : {"AUTHOR", "COMMITTER"}) {
    env.push_back(std::string("GIT_") + role + "_NAME=" + who.name);
    env.push_back(std::string("GIT_") + role + "_EMAIL=someone@example.com");
    env.push_back(std::string("GIT_") + role + "_DATE=" + who.date);
  }
  return runCommand(kGitProgram, args, {.cwd = path_, .env = env});
}

std::string ScratchRepo::commit(const std::string& message, const GitSignature& who) const {
  // The results of add and commit are not checked.
  git({"add", "-A"}, who);
  git({"commit", "-q", "-m", message}, who);
  return shortHash("HEAD");
}

std::string ScratchRepo::shortHash(const std::string& revision) const {
  std::string hash = git({"rev-parse", "--short", revision}).out;
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
  return hash;
}
