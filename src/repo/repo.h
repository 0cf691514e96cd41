// Repository facts: what a Git repository knows of the files being printed
// (their last commit, the checked-out revision, which lines changed), read
// through libgit2 and handed on as plain values. This is the only code that
// includes git2.h; no git program is run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The facts of one file for the title and header codes. Every text is empty
// when the file lies outside the working tree of a repository.
struct RepoFileFacts {
  bool inRepository = false;  // the file lies in a working tree (not inside .git)
  std::string commitHash;     // short hash of the last commit that changed it
  std::string commitDate;     // that commit's author date, YYYY-MM-DD in the
                              // author's own time zone
  std::string commitAuthor;   // that commit's author name, as recorded
  std::string revision;       // the short hash of the checked-out commit, with
                              // "+" behind it when the file differs from that
                              // commit (changed, staged or not in it)
};

// The facts of each file of `hostPaths` (paths as the host names them,
// relative to the working directory or absolute), in the same order. Each
// repository is opened once and its history walked once for all its files:
// the last commit of a file is the newest commit (by commit time) whose
// content of the file differs from every parent's (a root commit changes
// each file it holds). A file that the checked-out commit does not hold has
// no last commit. A repository that cannot be read gives the facts of a
// file outside one.
std::vector<RepoFileFacts> repoFileFacts(const std::vector<std::string>& hostPaths);

// One line of the working file whose mark differs from "unchanged".
struct RepoLineMark {
  uint32_t line = 0;  // 1 for the first line; lines end at "\n"
  uint8_t flags = 0;  // kRepoLineChanged and/or kRepoDeletedBefore
};
constexpr uint8_t kRepoLineChanged = 1;    // the line was added or changed
constexpr uint8_t kRepoDeletedBefore = 2;  // lines were deleted right before it
                                           // (line count + 1: after the last)

// How the working file differs from its content in a revision.
struct RepoLineChanges {
  enum class Status : uint8_t {
    Compared,         // `marks` (and `allNew`) say what changed
    NotInRepository,  // the file lies outside every working tree
    BadRevision,      // the revision names nothing in the file's repository
    TooLarge,         // the file, or its content in the revision, is larger than
                      // kRepoLargestCompared: not compared
  };
  Status status = Status::NotInRepository;
  bool allNew = false;              // the revision does not hold the file: every line is new
  std::vector<RepoLineMark> marks;  // ascending by line, one entry per line
  std::string error;                // BadRevision: libgit2's words
};

// The largest file compared line by line: the working file is held in
// memory while it is compared (and a packed object's content whole).
constexpr uint64_t kRepoLargestCompared = 256ull << 20;

// Compares the working file at `hostPath` with the file of the same path in
// `revision` (anything Git resolves: HEAD, a branch, a tag, a commit; empty
// means HEAD), line by line, the way `git diff REV -- FILE` does (the
// repository's text filters applied; never a binary file): added and
// changed lines are marked changed, and where lines were deleted and not
// replaced the next line is marked. A file the revision does not hold (new,
// untracked or ignored) is all new.
RepoLineChanges repoLineChanges(const std::string& hostPath, const std::string& revision);

// A comparison of a working file with its content in a revision, going on
// beside the printing on a thread of its own: the stored content is read
// as it is inflated and compared line by line with the working file as it
// comes, so that the marks of the first lines are final long before the
// whole file is read. Where the two differ, libgit2's diff of a window of
// lines finds the changes and the place where both go on alike.
class RepoLineStream {
 public:
  virtual ~RepoLineStream() = default;  // stops the comparison and waits for its thread
  // Waits until the marks of every line up to `line` are final, appends
  // those found since the last call to *marks (ascending, one entry per
  // line) and returns the last line whose marks are final: UINT32_MAX once
  // the whole file is compared.
  virtual uint32_t waitThrough(uint32_t line, std::vector<RepoLineMark>* marks) = 0;
};

// What repoStartLineChanges found at once, and the comparison going on.
struct RepoLineChangeStart {
  RepoLineChanges::Status status = RepoLineChanges::Status::NotInRepository;
  bool allNew = false;
  std::string error;
  std::unique_ptr<RepoLineStream> stream;  // Compared and not allNew
};

// repoLineChanges beside the printing: the status (and allNew) at once,
// the marks as the stream finds them. The same marks in the end.
RepoLineChangeStart repoStartLineChanges(const std::string& hostPath, const std::string& revision);

// Resolves `revision` (empty: HEAD) in the repository of `hostPath`. Returns
// true when the file lies outside every repository or the revision names a
// commit or tree there; false with libgit2's words in *error otherwise.
bool repoRevisionKnown(const std::string& hostPath, const std::string& revision,
                       std::string* error);

// Closes every repository opened and releases libgit2 (end of the run and
// test fixtures). The next call opens afresh.
void repoRelease();
