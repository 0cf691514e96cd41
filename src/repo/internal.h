// Repository facts, shared between the module's topic files only (other
// folders include repo/repo.h).
#pragma once

#include <git2.h>

#include <string>

// An open repository and where a file lies in it.
struct RepoPlace {
  git_repository* repository = nullptr;  // owned by the cache; null: no repository
  int index = -1;                        // the repository's place in the cache
  std::string path;                      // the file's path in the working tree, "/"-separated
};

// The repository whose working tree holds `hostPath`, opened once for the
// run (found from the file's own directory upward, not across file
// systems), and the file's path in it. A bare repository, a file inside
// .git and a repository libgit2 cannot open give no repository.
RepoPlace repoPlace(const std::string& hostPath);

// Starts libgit2 once; repoRelease shuts it down.
void repoStart();

// The tree of `revision` (empty: HEAD) in repository `place`, looked up
// once per repository and revision; owned by the cache. Null with
// libgit2's words in *error when the revision names no commit or tree.
git_tree* repoRevisionTree(const RepoPlace& place, const std::string& revision, std::string* error);

// libgit2's words for its last failure (never empty).
std::string repoLastError();
