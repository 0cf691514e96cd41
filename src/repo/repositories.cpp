// The repositories of the run: found from each file's directory, opened
// once, and the revision trees looked up in them.

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "repo/internal.h"
#include "repo/repo.h"

namespace {

bool started = false;

struct OpenRepository {
  git_repository* repository = nullptr;
  std::string workdir;  // ends with "/"
  // Revision trees looked up in it, by revision text: the tree, or null
  // with libgit2's words.
  std::map<std::string, std::pair<git_tree*, std::string>> trees;
};

std::vector<OpenRepository> repositories;
// A directory's repository, by the directory's canonical path: its index in
// `repositories`, or -1 for none.
std::map<std::string, int> directoryRepository;

// The repository whose working tree holds `directory` (canonical): its index,
// or -1.
int repositoryOf(const std::string& directory) {
  auto known = directoryRepository.find(directory);
  if (known != directoryRepository.end()) return known->second;
  int index = -1;
  git_repository* repository = nullptr;
  // Upward from the directory, not across a file system boundary and never
  // from the environment (GIT_DIR and its kind are not looked at).
  if (git_repository_open_ext(&repository, directory.c_str(), 0, nullptr) == 0) {
    const char* workdir = git_repository_workdir(repository);
    if (workdir == nullptr || git_repository_is_bare(repository)) {
      git_repository_free(repository);
    } else {
      std::string root = workdir;
      if (root.empty() || root.back() != '/') root += '/';
      for (size_t i = 0; i < repositories.size() && index < 0; ++i) {
        if (repositories[i].workdir == root) index = static_cast<int>(i);
      }
      if (index >= 0) {
        git_repository_free(repository);
      } else {
        index = static_cast<int>(repositories.size());
        repositories.push_back({repository, root, {}});
      }
    }
  }
  directoryRepository[directory] = index;
  return index;
}

}  // namespace

void repoStart() {
  if (started) return;
  git_libgit2_init();
  // Objects are only read, to be shown: hashing each one again as it is
  // read (a 20 MB file's content costs as much as printing it) guards
  // nothing here that the repository's own checks do not.
  git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
  started = true;
}

std::string repoLastError() {
  const git_error* error = git_error_last();
  return error != nullptr && error->message != nullptr ? error->message : "unknown failure";
}

RepoPlace repoPlace(const std::string& hostPath) {
  repoStart();
  RepoPlace place;
  std::error_code ec;
  // Links are followed to the file they name: its repository is the one
  // that holds its content.
  const std::filesystem::path file = std::filesystem::weakly_canonical(hostPath, ec);
  if (ec || !file.has_parent_path()) return place;
  const int index = repositoryOf(file.parent_path().string());
  if (index < 0) return place;
  const std::string& root = repositories[static_cast<size_t>(index)].workdir;
  const std::string whole = file.string();
  if (whole.size() <= root.size() || whole.compare(0, root.size(), root) != 0) return place;
  std::string path = whole.substr(root.size());
  if (path == ".git" || path.compare(0, 5, ".git/") == 0) return place;
  place.repository = repositories[static_cast<size_t>(index)].repository;
  place.index = index;
  place.path = std::move(path);
  return place;
}

git_tree* repoRevisionTree(const RepoPlace& place, const std::string& revision,
                           std::string* error) {
  if (place.index < 0) return nullptr;
  OpenRepository& open = repositories[static_cast<size_t>(place.index)];
  auto known = open.trees.find(revision);
  if (known != open.trees.end()) {
    if (known->second.first == nullptr) *error = known->second.second;
    return known->second.first;
  }
  git_object* object = nullptr;
  git_object* peeled = nullptr;
  git_tree* tree = nullptr;
  const std::string name = revision.empty() ? "HEAD" : revision;
  if (git_revparse_single(&object, open.repository, name.c_str()) == 0 &&
      git_object_peel(&peeled, object, GIT_OBJECT_TREE) == 0) {
    tree = reinterpret_cast<git_tree*>(peeled);
  } else {
    *error = repoLastError();
  }
  git_object_free(object);
  open.trees[revision] = {tree, tree == nullptr ? *error : std::string()};
  return tree;
}

bool repoRevisionKnown(const std::string& hostPath, const std::string& revision,
                       std::string* error) {
  const RepoPlace place = repoPlace(hostPath);
  if (place.repository == nullptr) return true;
  return repoRevisionTree(place, revision, error) != nullptr;
}

void repoRelease() {
  for (OpenRepository& open : repositories) {
    for (auto& entry : open.trees) git_tree_free(entry.second.first);
    git_repository_free(open.repository);
  }
  repositories.clear();
  directoryRepository.clear();
  if (started) git_libgit2_shutdown();
  started = false;
}
