// Which lines of a working file changed against a revision: libgit2's diff
// of the revision's tree and the working tree for that one path, reduced to
// a mark per line.

#include <algorithm>
#include <string>
#include <vector>

#include "repo/internal.h"
#include "repo/repo.h"

namespace {

// The marks being gathered, hunk by hunk.
struct Gathering {
  std::vector<RepoLineMark> marks;
  // The hunk in hand: its new side's start and length, the lines it deleted
  // and added, and the last line it added.
  bool inHunk = false;
  uint32_t newStart = 0;
  uint32_t deleted = 0;
  uint32_t added = 0;
  uint32_t lastAdded = 0;

  void mark(uint32_t line, uint8_t flag) { marks.push_back({line, flag}); }

  // Deleted lines that no added line took the place of are marked on the
  // line after them: after a deletion alone, the line that follows the hunk's
  // place; after a replacement by fewer lines, the line after the last one
  // added.
  void endHunk() {
    if (!inHunk) return;
    if (added == 0 && deleted > 0) {
      mark(newStart + 1, kRepoDeletedBefore);
    } else if (deleted > added) {
      mark(lastAdded + 1, kRepoDeletedBefore);
    }
    inHunk = false;
  }
};

int onHunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  Gathering& g = *static_cast<Gathering*>(payload);
  g.endHunk();
  g.inHunk = true;
  // Without context a hunk that only deletes starts at the line before the
  // deletion (0 at the top of the file).
  g.newStart = hunk->new_start > 0 ? static_cast<uint32_t>(hunk->new_start) : 0;
  g.deleted = 0;
  g.added = 0;
  g.lastAdded = 0;
  return 0;
}

int onLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  Gathering& g = *static_cast<Gathering*>(payload);
  if (line->origin == GIT_DIFF_LINE_ADDITION && line->new_lineno > 0) {
    g.lastAdded = static_cast<uint32_t>(line->new_lineno);
    ++g.added;
    g.mark(g.lastAdded, kRepoLineChanged);
  } else if (line->origin == GIT_DIFF_LINE_DELETION) {
    ++g.deleted;
  }
  return 0;
}

// One entry per line, ascending, flags of a line joined.
void sortMarks(std::vector<RepoLineMark>* marks) {
  std::stable_sort(marks->begin(), marks->end(),
                   [](const RepoLineMark& a, const RepoLineMark& b) { return a.line < b.line; });
  std::vector<RepoLineMark> joined;
  for (const RepoLineMark& m : *marks) {
    if (!joined.empty() && joined.back().line == m.line) {
      joined.back().flags = static_cast<uint8_t>(joined.back().flags | m.flags);
    } else {
      joined.push_back(m);
    }
  }
  *marks = std::move(joined);
}

}  // namespace

RepoLineChanges repoLineChanges(const std::string& hostPath, const std::string& revision) {
  RepoLineChanges result;
  const RepoPlace place = repoPlace(hostPath);
  if (place.repository == nullptr) return result;
  git_tree* tree = repoRevisionTree(place, revision, &result.error);
  if (tree == nullptr) {
    result.status = RepoLineChanges::Status::BadRevision;
    return result;
  }
  result.status = RepoLineChanges::Status::Compared;

  git_tree_entry* entry = nullptr;
  if (git_tree_entry_bypath(&entry, tree, place.path.c_str()) != 0 ||
      git_tree_entry_type(entry) != GIT_OBJECT_BLOB) {
    git_tree_entry_free(entry);
    result.allNew = true;
    return result;
  }
  git_tree_entry_free(entry);

  char* spec = const_cast<char*>(place.path.c_str());
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags = GIT_DIFF_DISABLE_PATHSPEC_MATCH | GIT_DIFF_FORCE_TEXT;
  options.pathspec.strings = &spec;
  options.pathspec.count = 1;
  options.context_lines = 0;
  options.interhunk_lines = 0;
  git_diff* diff = nullptr;
  if (git_diff_tree_to_workdir(&diff, place.repository, tree, &options) != 0) {
    // The working file cannot be compared: every line counts as changed
    // rather than none.
    result.allNew = true;
    return result;
  }
  Gathering gathering;
  git_diff_foreach(diff, nullptr, nullptr, onHunk, onLine, &gathering);
  gathering.endHunk();
  git_diff_free(diff);
  sortMarks(&gathering.marks);
  result.marks = std::move(gathering.marks);
  return result;
}
