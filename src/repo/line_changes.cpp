// Which lines of a working file changed against a revision: the file's
// content in the revision's tree, read as it is inflated, compared with the
// working file (with the repository's filters) line by line; where they
// differ, libgit2's diff of a window of lines says what changed and where
// the two go on alike. The comparison runs on a thread of its own beside
// the printing and hands over each line's mark as soon as it is final.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "repo/internal.h"
#include "repo/repo.h"

namespace {

constexpr size_t kReadPiece = size_t{1} << 16;  // inflated and compared at a time
constexpr uint32_t kFirstWindow = 64;           // lines of each side diffed first
constexpr uint32_t kSameAfter = 3;              // alike lines that end a change
constexpr uint32_t kAllKnown = UINT32_MAX;
constexpr size_t kForgetAfter = size_t{4} << 20;  // bytes compared before they are let go

// The whole of the open file `in` in *text. False when it cannot be read.
bool readWorkingFile(std::ifstream& in, std::string* text) {
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  text->resize(static_cast<size_t>(size));
  in.read(text->data(), size);
  text->resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

// The content in the revision: read from libgit2's stream as the
// comparison needs it, or (where the object database has no stream for
// it, as for packed objects) the whole blob read at once, on the
// comparison's own thread.
class StoredText {
 public:
  // Room for the whole content and the piece read past its end at once.
  StoredText(git_odb_stream* stream, size_t size) : stream_(stream) {
    text_.reserve(std::min(size, kForgetAfter) + 2 * kReadPiece);
  }
  StoredText(git_repository* repository, const git_oid& id)
      : repository_(repository), id_(id), ended_(true) {}

  // Reads the whole blob when there is no stream. False when it cannot be
  // read.
  bool open() {
    if (repository_ == nullptr) return true;
    if (git_blob_lookup(&blob_, repository_, &id_) != 0) return false;
    blobData_ = static_cast<const char*>(git_blob_rawcontent(blob_));
    blobSize_ = static_cast<size_t>(git_blob_rawsize(blob_));
    return true;
  }
  ~StoredText() {
    if (stream_ != nullptr) git_odb_stream_free(stream_);
    if (blob_ != nullptr) git_blob_free(blob_);
  }
  StoredText(const StoredText&) = delete;
  StoredText& operator=(const StoredText&) = delete;

  // Reads on until the bytes up to offset `end` are held or the content
  // has ended. False when a read failed.
  bool reach(size_t end) {
    while (!ended_ && base_ + text_.size() < end) {
      const size_t held = text_.size();
      text_.resize(held + kReadPiece);
      const int got = git_odb_stream_read(stream_, text_.data() + held, kReadPiece);
      text_.resize(held + (got > 0 ? static_cast<size_t>(got) : 0));
      if (got < 0) {
        ended_ = true;
        return false;
      }
      if (got == 0) ended_ = true;
    }
    return true;
  }
  bool ended() const { return ended_; }
  // The offset after the last byte held.
  size_t end() const { return blob_ != nullptr ? blobSize_ : base_ + text_.size(); }
  // The byte at offset `offset` (not before the last `forget`).
  const char* at(size_t offset) const {
    return blob_ != nullptr ? blobData_ + offset : text_.data() + (offset - base_);
  }
  // The bytes before offset `offset` are not needed again: a streamed
  // content lets them go once they are many, so that it holds little more
  // than what is being compared.
  void forget(size_t offset) {
    if (blob_ != nullptr || offset - base_ < kForgetAfter) return;
    text_.erase(0, offset - base_);
    base_ = offset;
  }
  void release() {
    text_.clear();
    text_.shrink_to_fit();
  }

 private:
  git_odb_stream* stream_ = nullptr;
  git_repository* repository_ = nullptr;  // with id_: the blob to read whole
  git_oid id_{};
  git_blob* blob_ = nullptr;
  bool ended_ = false;
  std::string text_;  // the bytes from offset base_
  size_t base_ = 0;
  const char* blobData_ = nullptr;
  size_t blobSize_ = 0;
};

// A change found by the diff of a window: lines numbered from 1 in the
// window of each side; a start without lines is the line before the place.
struct Hunk {
  uint32_t oldStart, oldLines, newStart, newLines;
  uint32_t oldEnd() const { return oldLines > 0 ? oldStart + oldLines : oldStart + 1; }
  uint32_t newEnd() const { return newLines > 0 ? newStart + newLines : newStart + 1; }
};

int onHunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  static_cast<std::vector<Hunk>*>(payload)->push_back(
      {static_cast<uint32_t>(hunk->old_start), static_cast<uint32_t>(hunk->old_lines),
       static_cast<uint32_t>(hunk->new_start), static_cast<uint32_t>(hunk->new_lines)});
  return 0;
}

// The offsets of the starts of up to `lines` lines from offset `from` (and
// of the place after the last of them) in text whose byte at offset
// `base` is text[0] and which ends at offset `end`.
std::vector<size_t> lineStarts(const char* text, size_t base, size_t end, size_t from,
                               uint32_t lines) {
  std::vector<size_t> starts{from};
  size_t at = from;
  while (starts.size() <= lines && at < end) {
    const char* here = text + (at - base);
    const void* found = std::memchr(here, '\n', end - at);
    at = found == nullptr ? end
                          : at + static_cast<size_t>(static_cast<const char*>(found) - here) + 1;
    starts.push_back(at);
  }
  return starts;
}

// How many bytes `a` and `b` (each `length` long) have alike at their
// start: a word of eight bytes at a time, then byte by byte.
size_t alikeBytes(const char* a, const char* b, size_t length) {
  size_t same = 0;
  for (; same + 8 <= length; same += 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + same, 8);
    std::memcpy(&y, b + same, 8);
    if (x != y) break;
  }
  while (same < length && a[same] == b[same]) ++same;
  return same;
}

class LineComparison : public RepoLineStream {
 public:
  // Compares `stored` with the working file open in `in`, read and (with
  // `filters`, which it frees) filtered on the comparison's thread.
  LineComparison(std::unique_ptr<StoredText> stored, std::unique_ptr<std::ifstream> in,
                 git_filter_list* filters)
      : stored_(std::move(stored)), in_(std::move(in)), filters_(filters) {
    thread_ = std::thread([this] { run(); });
  }
  ~LineComparison() override {
    stop_ = true;
    thread_.join();
  }

  uint32_t waitThrough(uint32_t line, std::vector<RepoLineMark>* marks) override {
    std::unique_lock<std::mutex> lock(mutex_);
    wanted_ = line;
    changed_.wait(lock, [&] { return known_ >= line; });
    marks->insert(marks->end(), handed_.begin(), handed_.end());
    handed_.clear();
    return known_;
  }

 private:
  // The comparison, from the first line to the last.
  void run() {
    if (!readWorking() || !stored_->open() || !compare()) markTheRestChanged();
    publish(kAllKnown);
    stored_->release();
    working_.clear();
    working_.shrink_to_fit();
  }

  // The working file as the repository would keep it (its line ends
  // converted as the attributes say), so that only real changes show.
  // False when it cannot be read: then every line it has counts as changed.
  bool readWorking() {
    const bool read = readWorkingFile(*in_, &working_);
    in_.reset();
    if (read && filters_ != nullptr) {
      git_buf filtered = GIT_BUF_INIT;
      if (git_filter_list_apply_to_buffer(&filtered, filters_, working_.data(), working_.size()) ==
          0) {
        working_.assign(filtered.ptr, filtered.size);
      }
      git_buf_dispose(&filtered);
    }
    git_filter_list_free(filters_);
    filters_ = nullptr;
    return read;
  }

  // False when the stored content could not be read or diffed.
  bool compare() {
    while (!stop_) {
      if (!runAlike()) return false;
      if (o_ == stored_->end() && stored_->ended() && n_ == working_.size()) return true;
      if (!stored_->reach(o_ + kReadPiece)) return false;
      if (!oneLineChanged() && !diffWindow()) return false;
    }
    return true;
  }

  // Goes over the lines both have alike from here, handing their lines
  // over as final piece by piece. Stops at the start of the first line
  // that differs, or where a side ends.
  bool runAlike() {
    for (;;) {
      if (!stored_->reach(o_ + kReadPiece)) return false;
      const size_t room = std::min(stored_->end() - o_, working_.size() - n_);
      if (room == 0) return true;
      const size_t piece = std::min(room, kReadPiece);
      const char* a = stored_->at(o_);
      const char* b = working_.data() + n_;
      const size_t same = alikeBytes(a, b, piece);
      // Only whole lines count as alike; both ending alike without a final
      // line end do too.
      size_t whole = same;
      while (whole > 0 && b[whole - 1] != '\n') --whole;
      if (same == piece && stored_->ended() && o_ + piece == stored_->end() &&
          n_ + piece == working_.size()) {
        whole = piece;
      }
      if (whole == 0 && same == piece) {
        // A line longer than a piece: compared whole.
        const void* end = std::memchr(b, '\n', working_.size() - n_);
        const size_t length = end == nullptr
                                  ? working_.size() - n_
                                  : static_cast<size_t>(static_cast<const char*>(end) - b) + 1;
        if (!stored_->reach(o_ + length + 1)) return false;
        const bool alike = stored_->end() - o_ >= length &&
                           std::memcmp(stored_->at(o_), b, length) == 0 &&
                           (end != nullptr || stored_->end() == o_ + length);
        if (!alike) return true;
        whole = length;
      }
      line_ += static_cast<uint32_t>(std::count(b, b + whole, '\n'));
      o_ += whole;
      n_ += whole;
      stored_->forget(o_);
      // Handed over a piece at a time, or at once to a printer waiting
      // for these lines.
      unpublished_ += whole;
      const uint32_t wanted = wanted_;
      if (unpublished_ >= kReadPiece || (wanted > handedThrough_ && line_ - 1 >= wanted)) {
        unpublished_ = 0;
        publish(line_ - 1);
      }
      if (same < piece) return true;
    }
  }

  // The stored side's line starts from here (see lineStarts), read far
  // enough that the last one ends a whole line (or the content).
  bool storedLines(uint32_t lines, std::vector<size_t>* starts) {
    for (;;) {
      *starts = lineStarts(stored_->at(o_), o_, stored_->end(), o_, lines);
      const size_t last = starts->back();
      if (stored_->ended() ||
          (starts->size() > lines && last > 0 && *stored_->at(last - 1) == '\n')) {
        return true;
      }
      if (!stored_->reach(stored_->end() + kReadPiece)) return false;
    }
  }

  // The common case of a changed line: the line differs and the lines
  // after it are alike. True when that was so (the line marked, both past
  // it).
  bool oneLineChanged() {
    std::vector<size_t> olds;
    if (!storedLines(kSameAfter + 1, &olds)) return false;
    const std::vector<size_t> news =
        lineStarts(working_.data(), 0, working_.size(), n_, kSameAfter + 1);
    if (olds.size() != kSameAfter + 2 || news.size() != kSameAfter + 2) return false;
    // Both lines end with a line end, and the next lines are alike to the
    // byte, line ends included.
    if (*stored_->at(olds[1] - 1) != '\n' || working_[news[1] - 1] != '\n') return false;
    const size_t length = news.back() - news[1];
    if (olds.back() - olds[1] != length ||
        std::memcmp(stored_->at(olds[1]), working_.data() + news[1], length) != 0) {
      return false;
    }
    mark(line_, kRepoLineChanged);
    ++line_;
    o_ = olds[1];
    n_ = news[1];
    return true;
  }

  // Diffs windows of lines from here, larger until the changes found end
  // in lines alike on both sides (or the windows hold the rest of both).
  // Marks those changes and goes on after them.
  bool diffWindow() {
    for (uint32_t window = kFirstWindow;; window *= 4) {
      // Lines up to the window on both sides, the stored one read as far.
      std::vector<size_t> olds;
      if (!storedLines(window, &olds)) return false;
      const std::vector<size_t> news = lineStarts(working_.data(), 0, working_.size(), n_, window);
      const bool wholeRest =
          stored_->ended() && olds.back() == stored_->end() && news.back() == working_.size();
      std::vector<Hunk> hunks;
      git_diff_options options = GIT_DIFF_OPTIONS_INIT;
      options.flags = GIT_DIFF_FORCE_TEXT;
      options.context_lines = 0;
      options.interhunk_lines = 0;
      if (git_diff_buffers(stored_->at(o_), olds.back() - o_, nullptr, working_.data() + n_,
                           news.back() - n_, nullptr, &options, nullptr, nullptr, onHunk, nullptr,
                           &hunks) != 0) {
        return false;
      }
      const uint32_t newLines = static_cast<uint32_t>(news.size() - 1);
      const uint32_t oldLines = static_cast<uint32_t>(olds.size() - 1);
      // The first change followed by enough alike lines inside both
      // windows ends the changes taken now.
      size_t taken = hunks.size();
      if (!wholeRest) {
        taken = 0;
        for (size_t i = 0; i < hunks.size() && taken == 0; ++i) {
          const uint32_t nextNew = i + 1 < hunks.size() ? hunks[i + 1].newStart : newLines + 1;
          const uint32_t nextOld = i + 1 < hunks.size() ? hunks[i + 1].oldStart : oldLines + 1;
          if (nextNew >= hunks[i].newEnd() + kSameAfter &&
              nextOld >= hunks[i].oldEnd() + kSameAfter) {
            taken = i + 1;
          }
        }
        if (taken == 0) continue;  // a larger window
      }
      const uint32_t base = line_ - 1;
      for (size_t i = 0; i < taken; ++i) {
        const Hunk& h = hunks[i];
        for (uint32_t k = 0; k < h.newLines; ++k) mark(base + h.newStart + k, kRepoLineChanged);
        if (h.oldLines > h.newLines) mark(base + h.newEnd(), kRepoDeletedBefore);
      }
      if (taken == 0) {
        // The rest differs in nothing the diff sees (it should not happen
        // here): take it as alike.
        line_ = base + newLines + 1;
        o_ = olds.back();
        n_ = news.back();
        return true;
      }
      const Hunk& last = hunks[taken - 1];
      const uint32_t newEnd = std::min(last.newEnd(), newLines + 1);
      const uint32_t oldEnd = std::min(last.oldEnd(), oldLines + 1);
      line_ = base + newEnd;
      n_ = news[newEnd - 1];
      o_ = olds[oldEnd - 1];
      return true;
    }
  }

  // After a failure the lines not yet compared count as changed.
  void markTheRestChanged() {
    std::vector<size_t> rest = lineStarts(working_.data(), 0, working_.size(), n_, kAllKnown - 1);
    for (size_t i = 1; i < rest.size(); ++i) mark(line_++, kRepoLineChanged);
  }

  // A mark of the comparison's own; several for one line are joined.
  void mark(uint32_t line, uint8_t flags) {
    if (!found_.empty() && found_.back().line == line) {
      found_.back().flags = static_cast<uint8_t>(found_.back().flags | flags);
    } else {
      found_.push_back({line, flags});
    }
  }

  // Lines up to `through` are final: their marks go to the waiting side.
  void publish(uint32_t through) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto end = std::find_if(found_.begin(), found_.end(),
                            [through](const RepoLineMark& m) { return m.line > through; });
    handed_.insert(handed_.end(), found_.begin(), end);
    found_.erase(found_.begin(), end);
    if (through > known_) known_ = through;
    handedThrough_ = known_;
    changed_.notify_all();
  }

  std::unique_ptr<StoredText> stored_;
  std::unique_ptr<std::ifstream> in_;
  git_filter_list* filters_ = nullptr;
  std::string working_;
  // Where the comparison stands: the starts of the next lines of each side
  // and the working file's line number there.
  size_t o_ = 0;
  size_t n_ = 0;
  uint32_t line_ = 1;
  std::vector<RepoLineMark> found_;  // not yet final

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RepoLineMark> handed_;  // final, not yet taken
  uint32_t known_ = 0;
  std::atomic<uint32_t> wanted_{0};  // the line the printer waits for
  size_t unpublished_ = 0;           // bytes gone over since the last handing over
  uint32_t handedThrough_ = 0;       // the comparison's own copy of known_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

RepoLineChangeStart repoStartLineChanges(const std::string& hostPath, const std::string& revision) {
  RepoLineChangeStart result;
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
  // The working file (and a packed content) is held while it is compared:
  // a file beyond the limit is left uncompared rather than take the
  // machine's memory.
  std::error_code ec;
  const uintmax_t workingSize = std::filesystem::file_size(hostPath, ec);
  size_t storedSize = 0;
  git_object_t type = GIT_OBJECT_INVALID;
  git_odb* odb = nullptr;
  const bool sized = git_repository_odb(&odb, place.repository) == 0 &&
                     git_odb_read_header(&storedSize, &type, odb, git_tree_entry_id(entry)) == 0;
  if (ec || !sized || workingSize > kRepoLargestCompared || storedSize > kRepoLargestCompared) {
    git_odb_free(odb);
    git_tree_entry_free(entry);
    result.status = RepoLineChanges::Status::TooLarge;
    return result;
  }
  // The stored content as a stream where the object database has one for
  // it (loose objects), else read whole.
  std::unique_ptr<StoredText> stored;
  git_odb_stream* stream = nullptr;
  size_t streamSize = 0;
  if (git_odb_open_rstream(&stream, &streamSize, &type, odb, git_tree_entry_id(entry)) == 0) {
    stored = std::make_unique<StoredText>(stream, streamSize);
  } else {
    stored = std::make_unique<StoredText>(place.repository, *git_tree_entry_id(entry));
  }
  git_odb_free(odb);

  // The working file, read on the comparison's thread with the filters
  // its attributes name.
  auto in = std::make_unique<std::ifstream>(hostPath, std::ios::binary);
  if (!*in) {
    git_tree_entry_free(entry);
    result.allNew = true;  // unreadable: every line counts as changed rather than none
    return result;
  }
  git_filter_list* filters = nullptr;
  if (git_filter_list_load(&filters, place.repository, nullptr, place.path.c_str(),
                           GIT_FILTER_TO_ODB, GIT_FILTER_DEFAULT) != 0) {
    filters = nullptr;
  }
  git_tree_entry_free(entry);
  result.stream = std::make_unique<LineComparison>(std::move(stored), std::move(in), filters);
  return result;
}

RepoLineChanges repoLineChanges(const std::string& hostPath, const std::string& revision) {
  RepoLineChangeStart start = repoStartLineChanges(hostPath, revision);
  RepoLineChanges result;
  result.status = start.status;
  result.allNew = start.allNew;
  result.error = start.error;
  if (start.stream != nullptr) start.stream->waitThrough(kAllKnown, &result.marks);
  return result;
}
