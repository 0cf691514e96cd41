// DOS service layer: the listings of host directories kept for the run, so
// that finding a name ignoring case costs a table lookup instead of a scan
// of the whole directory for every name (a directory of many lower-case
// files would otherwise take time growing with the square of its size).

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ascii/ascii.h"
#include "dos/dos_host.h"

namespace {

// A change to a directory sets its modification time from a clock that
// moves in ticks (a few milliseconds). A listing read less than this long
// after the time it shows could miss a change made in the same tick, one
// that leaves the time as it was: such a listing is read again for each
// lookup until it is old enough to be trusted.
constexpr int64_t kTickNanoseconds = 50 * 1000 * 1000;

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified = {};
  int64_t readAt = 0;  // wall-clock nanoseconds when the reading began
  // Each name lower-cased, to the entries of that name ignoring case in
  // byte order (almost always one).
  std::unordered_map<std::string, std::vector<std::string>> entries;
};

std::string lowered(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

// True when the listing still shows the directory: the same directory, no
// change since, and read long enough after its last change.
bool trusted(const Listing& listing, const struct stat& st) {
  return listing.device == st.st_dev && listing.inode == st.st_ino &&
         listing.modified.tv_sec == st.st_mtim.tv_sec &&
         listing.modified.tv_nsec == st.st_mtim.tv_nsec &&
         listing.readAt - nanoseconds(listing.modified) > kTickNanoseconds;
}

// Reads the entries of `dir` into `listing`. Returns false when the
// directory cannot be read.
bool readListing(const std::string& dir, const struct stat& st, Listing* listing) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  listing->readAt = nanoseconds(now);
  listing->entries.clear();
  listing->device = st.st_dev;
  listing->inode = st.st_ino;
  listing->modified = st.st_mtim;
  while (dirent* e = readdir(d)) {
    std::string entry = e->d_name;
    std::vector<std::string>& same = listing->entries[lowered(entry)];
    same.push_back(std::move(entry));
    // In byte order, so that the choice does not depend on the order the
    // host lists the directory in.
    if (same.size() > 1) std::sort(same.begin(), same.end());
  }
  closedir(d);
  return true;
}

std::unordered_map<std::string, Listing>& listings() {
  static auto* kept = new std::unordered_map<std::string, Listing>;
  return *kept;
}

// The kept listing of `dir`, read again when it may be out of date; null
// when the directory cannot be read.
const Listing* currentListing(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  Listing& listing = listings()[dir];
  if (!trusted(listing, st) && !readListing(dir, st, &listing)) {
    listings().erase(dir);
    return nullptr;
  }
  return &listing;
}

}  // namespace

bool findListedIgnoringCase(const std::string& dir, const std::string& name, std::string* found) {
  std::vector<std::string> all;
  if (!listIgnoringCase(dir, name, &all) || all.empty()) return false;
  *found = all.front();
  return true;
}

bool listIgnoringCase(const std::string& dir, const std::string& name,
                      std::vector<std::string>* found) {
  found->clear();
  const Listing* listing = currentListing(dir);
  if (listing == nullptr) return false;
  auto it = listing->entries.find(lowered(name));
  if (it != listing->entries.end()) *found = it->second;
  return true;
}

void forgetDirectoryListings() { listings().clear(); }
