// The commit facts of the files being printed: each file's last commit
// (one walk of the history for all files of a repository) and the
// checked-out revision with its "+" for a file that differs from it (one
// status scan per repository).

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "repo/internal.h"
#include "repo/repo.h"

namespace {

// The commit's own unique abbreviation, as git shows it (7 hex digits or
// more); the first 7 when that cannot be had.
std::string shortHash(git_commit* commit) {
  git_buf buffer = GIT_BUF_INIT;
  std::string text;
  if (git_object_short_id(&buffer, reinterpret_cast<git_object*>(commit)) == 0) {
    text.assign(buffer.ptr, buffer.size);
  } else {
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, 8, git_commit_id(commit));
    text = hex;
  }
  git_buf_dispose(&buffer);
  return text;
}

// "YYYY-MM-DD" of a signature's time in its own offset, as git's short
// date shows it: the same text in every time zone the program runs in.
std::string dateText(const git_time& when) {
  using namespace std::chrono;
  const int64_t local = static_cast<int64_t>(when.time) + int64_t{when.offset} * 60;
  const year_month_day day{floor<days>(sys_seconds{seconds{local}})};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// The paths, of `wanted`, that differ between `older` (may be null: a root)
// and `newer`.
std::set<std::string> changedPaths(git_repository* repository, git_tree* older, git_tree* newer,
                                   const std::set<std::string>& wanted) {
  std::set<std::string> changed;
  git_diff* diff = nullptr;
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  // Identical subtrees are skipped by their ids: the cost follows what the
  // commit changed, not the size of the tree.
  if (git_diff_tree_to_tree(&diff, repository, older, newer, &options) != 0) return changed;
  const size_t count = git_diff_num_deltas(diff);
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    for (const char* path : {delta->new_file.path, delta->old_file.path}) {
      if (path != nullptr && wanted.count(path) != 0) changed.insert(path);
    }
  }
  git_diff_free(diff);
  return changed;
}

// The last commit of each of `paths`, walking the history from `head` newest
// first. Paths found are taken out of `paths`; `found` gets their facts.
void findLastCommits(git_repository* repository, git_commit* head, std::set<std::string>* paths,
                     std::map<std::string, RepoFileFacts>* found) {
  git_revwalk* walk = nullptr;
  if (git_revwalk_new(&walk, repository) != 0) return;
  git_revwalk_sorting(walk, GIT_SORT_TIME);
  git_oid id;
  if (git_revwalk_push(walk, git_commit_id(head)) != 0) paths->clear();
  while (!paths->empty() && git_revwalk_next(&id, walk) == 0) {
    git_commit* commit = nullptr;
    git_tree* tree = nullptr;
    if (git_commit_lookup(&commit, repository, &id) != 0) continue;
    if (git_commit_tree(&tree, commit) == 0) {
      // Changed against every parent: a merge that took the file from one
      // side did not change it.
      const unsigned parents = git_commit_parentcount(commit);
      std::set<std::string> changed;
      bool first = true;
      for (unsigned p = 0; p < parents || (parents == 0 && first); ++p) {
        git_commit* parent = nullptr;
        git_tree* parentTree = nullptr;
        // A parent that cannot be read (a shallow clone) counts as none.
        if (parents > 0 && git_commit_parent(&parent, commit, p) == 0) {
          git_commit_tree(&parentTree, parent);
        }
        std::set<std::string> here = changedPaths(repository, parentTree, tree, *paths);
        git_tree_free(parentTree);
        git_commit_free(parent);
        if (first) {
          changed = std::move(here);
        } else {
          std::set<std::string> both;
          for (const std::string& path : changed) {
            if (here.count(path) != 0) both.insert(path);
          }
          changed = std::move(both);
        }
        first = false;
        if (changed.empty()) break;
      }
      if (!changed.empty()) {
        RepoFileFacts facts;
        facts.commitHash = shortHash(commit);
        const git_signature* author = git_commit_author(commit);
        if (author != nullptr) {
          facts.commitDate = dateText(author->when);
          facts.commitAuthor = author->name != nullptr ? author->name : "";
        }
        for (const std::string& path : changed) {
          (*found)[path] = facts;
          paths->erase(path);
        }
      }
      git_tree_free(tree);
    }
    git_commit_free(commit);
  }
  git_revwalk_free(walk);
}

// The paths of `paths` that differ from the checked-out commit: changed in
// the index or the working tree, new, or ignored.
std::set<std::string> dirtyPaths(git_repository* repository,
                                 const std::vector<std::string>& paths) {
  std::set<std::string> dirty;
  std::vector<char*> specs;
  for (const std::string& path : paths) specs.push_back(const_cast<char*>(path.c_str()));
  git_status_options options = GIT_STATUS_OPTIONS_INIT;
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                  GIT_STATUS_OPT_INCLUDE_IGNORED | GIT_STATUS_OPT_RECURSE_IGNORED_DIRS |
                  GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
  options.pathspec.strings = specs.data();
  options.pathspec.count = specs.size();
  git_status_list* list = nullptr;
  if (git_status_list_new(&list, repository, &options) != 0) {
    // Nothing known: every file counts as differing rather than as clean.
    dirty.insert(paths.begin(), paths.end());
    return dirty;
  }
  const size_t count = git_status_list_entrycount(list);
  for (size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list, i);
    if (entry == nullptr || entry->status == GIT_STATUS_CURRENT) continue;
    for (const git_diff_delta* delta : {entry->head_to_index, entry->index_to_workdir}) {
      if (delta == nullptr) continue;
      if (delta->new_file.path != nullptr) dirty.insert(delta->new_file.path);
      if (delta->old_file.path != nullptr) dirty.insert(delta->old_file.path);
    }
  }
  git_status_list_free(list);
  return dirty;
}

// The facts of the files `members` (indices into `places`) of one repository.
void factsOfRepository(git_repository* repository, const std::vector<RepoPlace>& places,
                       const std::vector<size_t>& members, std::vector<RepoFileFacts>* out) {
  std::vector<std::string> paths;
  for (size_t i : members) paths.push_back(places[i].path);

  git_object* headObject = nullptr;
  git_commit* head = nullptr;
  git_tree* headTree = nullptr;
  std::string revision;
  if (git_revparse_single(&headObject, repository, "HEAD") == 0 &&
      git_object_peel(reinterpret_cast<git_object**>(&head), headObject, GIT_OBJECT_COMMIT) == 0) {
    revision = shortHash(head);
    git_commit_tree(&headTree, head);
  }
  git_object_free(headObject);

  // Only the files the checked-out commit holds have a last commit.
  std::set<std::string> tracked;
  for (const std::string& path : paths) {
    git_tree_entry* entry = nullptr;
    if (headTree != nullptr && git_tree_entry_bypath(&entry, headTree, path.c_str()) == 0) {
      tracked.insert(path);
    }
    git_tree_entry_free(entry);
  }
  std::map<std::string, RepoFileFacts> found;
  if (head != nullptr && !tracked.empty()) findLastCommits(repository, head, &tracked, &found);
  const std::set<std::string> dirty = dirtyPaths(repository, paths);

  for (size_t i : members) {
    RepoFileFacts& facts = (*out)[i];
    auto last = found.find(places[i].path);
    if (last != found.end()) facts = last->second;
    facts.inRepository = true;
    facts.revision = revision + (dirty.count(places[i].path) != 0 ? "+" : "");
  }
  git_tree_free(headTree);
  git_commit_free(head);
}

}  // namespace

std::vector<RepoFileFacts> repoFileFacts(const std::vector<std::string>& hostPaths) {
  std::vector<RepoFileFacts> facts(hostPaths.size());
  std::vector<RepoPlace> places;
  std::map<int, std::vector<size_t>> byRepository;
  for (size_t i = 0; i < hostPaths.size(); ++i) {
    places.push_back(repoPlace(hostPaths[i]));
    if (places.back().repository != nullptr) byRepository[places.back().index].push_back(i);
  }
  for (const auto& [index, members] : byRepository) {
    factsOfRepository(places[members.front()].repository, places, members, &facts);
  }
  return facts;
}
