// Which lines of a working file changed against a revision: libgit2's diff
// of the file's content in the revision's tree and the working file (with
// the repository's filters), reduced to a mark per line.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "repo/internal.h"
#include "repo/repo.h"

namespace {

// The marks being gathered, hunk by hunk.
struct Gathering {
  std::vector<RepoLineMark> marks;
  uint32_t lineOffset = 0;  // lines left out before the buffers compared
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
  g.newStart = g.lineOffset + (hunk->new_start > 0 ? static_cast<uint32_t>(hunk->new_start) : 0);
  g.deleted = 0;
  g.added = 0;
  g.lastAdded = 0;
  return 0;
}

int onLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  Gathering& g = *static_cast<Gathering*>(payload);
  if (line->origin == GIT_DIFF_LINE_ADDITION && line->new_lineno > 0) {
    g.lastAdded = g.lineOffset + static_cast<uint32_t>(line->new_lineno);
    ++g.added;
    g.mark(g.lastAdded, kRepoLineChanged);
  } else if (line->origin == GIT_DIFF_LINE_DELETION) {
    ++g.deleted;
  }
  return 0;
}

// The bytes two texts share at their start and at their end, each ending
// (or beginning) at a line boundary in both and never overlapping, and the
// lines of the shared start.
struct Trim {
  size_t prefix = 0;
  size_t suffix = 0;
  uint32_t prefixLines = 0;
};

Trim commonEnds(const char* a, size_t aLength, const char* b, size_t bLength) {
  Trim trim;
  const size_t shorter = std::min(aLength, bLength);
  size_t prefix = 0;
  while (prefix < shorter) {
    const size_t step = std::min<size_t>(4096, shorter - prefix);
    if (std::memcmp(a + prefix, b + prefix, step) != 0) {
      while (a[prefix] == b[prefix]) ++prefix;
      break;
    }
    prefix += step;
  }
  // Back to the end of the last whole line both share.
  while (prefix > 0 && a[prefix - 1] != '\n') --prefix;
  trim.prefix = prefix;
  trim.prefixLines = static_cast<uint32_t>(std::count(a, a + prefix, '\n'));
  size_t suffix = 0;
  const size_t room = shorter - prefix;
  while (suffix < room && a[aLength - 1 - suffix] == b[bLength - 1 - suffix]) ++suffix;
  // Forward to the start of the first whole line both share.
  while (suffix > 0 && a[aLength - suffix - 1] != '\n') --suffix;
  trim.suffix = suffix;
  return trim;
}

// The whole file at `path` in *text. False when it cannot be read.
bool readWorkingFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  text->resize(static_cast<size_t>(size));
  in.read(text->data(), size);
  text->resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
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
  // Both contents are held while they are compared: a file beyond the
  // limit is left uncompared rather than take the machine's memory.
  std::error_code ec;
  const uintmax_t workingSize = std::filesystem::file_size(hostPath, ec);
  size_t storedSize = 0;
  git_object_t type = GIT_OBJECT_INVALID;
  git_odb* odb = nullptr;
  const bool sized = git_repository_odb(&odb, place.repository) == 0 &&
                     git_odb_read_header(&storedSize, &type, odb, git_tree_entry_id(entry)) == 0;
  git_odb_free(odb);
  if (ec || !sized || workingSize > kRepoLargestCompared || storedSize > kRepoLargestCompared) {
    git_tree_entry_free(entry);
    result.status = RepoLineChanges::Status::TooLarge;
    return result;
  }
  git_blob* blob = nullptr;
  if (git_blob_lookup(&blob, place.repository, git_tree_entry_id(entry)) != 0) {
    git_tree_entry_free(entry);
    result.allNew = true;
    return result;
  }
  git_tree_entry_free(entry);

  // The working file as the repository would keep it (its line ends
  // converted as the attributes say), so that only real changes show.
  std::string working;
  if (!readWorkingFile(hostPath, &working)) {
    git_blob_free(blob);
    result.allNew = true;  // unreadable: every line counts as changed rather than none
    return result;
  }
  git_buf filtered = GIT_BUF_INIT;
  git_filter_list* filters = nullptr;
  const char* text = working.data();
  size_t length = working.size();
  if (git_filter_list_load(&filters, place.repository, blob, place.path.c_str(), GIT_FILTER_TO_ODB,
                           GIT_FILTER_DEFAULT) == 0 &&
      filters != nullptr &&
      git_filter_list_apply_to_buffer(&filtered, filters, working.data(), working.size()) == 0) {
    text = filtered.ptr;
    length = filtered.size;
  }

  const char* old = static_cast<const char*>(git_blob_rawcontent(blob));
  const size_t oldLength = static_cast<size_t>(git_blob_rawsize(blob));
  // The lines the two have in common at the start and at the end are
  // left out of the diff, which then reads only the lines between them
  // (a few lines changed in a long file cost little more than reading it).
  const Trim trim = commonEnds(old, oldLength, text, length);
  Gathering gathering;
  gathering.lineOffset = trim.prefixLines;
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.flags = GIT_DIFF_FORCE_TEXT;
  options.context_lines = 0;
  options.interhunk_lines = 0;
  if (oldLength - trim.prefix - trim.suffix != 0 || length - trim.prefix - trim.suffix != 0) {
    if (git_diff_buffers(old + trim.prefix, oldLength - trim.prefix - trim.suffix,
                         place.path.c_str(), text + trim.prefix, length - trim.prefix - trim.suffix,
                         place.path.c_str(), &options, nullptr, nullptr, onHunk, onLine,
                         &gathering) != 0) {
      gathering.marks.clear();
      result.allNew = true;
    }
    gathering.endHunk();
  }
  git_buf_dispose(&filtered);
  git_filter_list_free(filters);
  git_blob_free(blob);
  sortMarks(&gathering.marks);
  result.marks = std::move(gathering.marks);
  return result;
}
