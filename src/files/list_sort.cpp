// Sorting the current list in collated order: a quicksort that relinks
// the entries (texts and date/time pairs stay with their entries).

#include <cstddef>

#include "files/file_list_state.h"
#include "files/files.h"

namespace {

// Swaps the places of `x` and `y` (`x` before `y`, adjacent or not) by
// relinking, and records an entry left without neighbour as a list end.
void exchange(FileEntry* x, FileEntry* y) {
  FileEntry* beforeX = x->prev;
  FileEntry* afterY = y->next;
  if (x->next == y) {
    y->prev = beforeX;
    y->next = x;
    x->prev = y;
    x->next = afterY;
  } else {
    FileEntry* afterX = x->next;
    FileEntry* beforeY = y->prev;
    y->prev = beforeX;
    y->next = afterX;
    afterX->prev = y;
    x->prev = beforeY;
    x->next = afterY;
    beforeY->next = x;
  }
  if (beforeX != nullptr) beforeX->next = y;
  if (afterY != nullptr) afterY->prev = x;
  if (y->prev == nullptr) fileList.head = y;
  if (x->next == nullptr) fileList.tail = x;
}

// Where two walkers started at both ends meet, the first one moving first:
// the second of two entries, the middle of three, the third of four.
FileEntry* meetingPoint(FileEntry* left, FileEntry* right) {
  FileEntry* a = left;
  FileEntry* b = right;
  for (;;) {
    if (a == b) return a;
    a = a->next;
    if (a == b) return a;
    b = b->prev;
  }
}

// Sorts the `count` entries from `left` to `right`. Each partition splits
// the range at P into left..P's predecessor and P..right; the smaller part
// is sorted by recursion and the larger by the next round of the loop, so
// the depth stays below log2(count) even for sorted or equal names. The
// parts do not share entries, so the order they are sorted in does not
// change the result.
void sortRange(FileEntry* left, FileEntry* right, size_t count) {
  while (count >= 2) {
    // The pivot is its text: the entry itself may move while partitioning.
    const char* pivot = meetingPoint(left, right)->text;
    FileEntry* i = left;
    FileEntry* j = right;
    size_t iIndex = 0;  // place of `i` within the range
    for (;;) {
      bool met = false;
      while (compareNames(i->text, pivot) < 0) {
        i = i->next;
        ++iIndex;
        if (i == j) {
          met = true;
          break;
        }
      }
      if (met) break;
      while (compareNames(j->text, pivot) > 0) {
        j = j->prev;
        if (j == i) {
          met = true;
          break;
        }
      }
      if (met) break;
      exchange(i, j);
      if (i == left) left = j;
      if (j == right) right = i;
      // `j` now stands where `i` stood, and `i` where `j` stood.
      FileEntry* formerI = i;
      i = j->next;
      ++iIndex;
      j = formerI;
      if (i == j) break;
    }
    // The first round never stops at `left` (the pivot lies after it and
    // halts `j`), so both parts are smaller than the range.
    FileEntry* leftEnd = i->prev;
    const size_t leftCount = iIndex;
    const size_t rightCount = count - iIndex;
    if (leftCount <= rightCount) {
      if (leftCount >= 2) sortRange(left, leftEnd, leftCount);
      left = i;
      count = rightCount;
    } else {
      if (rightCount >= 2) sortRange(i, right, rightCount);
      right = leftEnd;
      count = leftCount;
    }
  }
}

}  // namespace

void listSort() {
  FileEntry* first = listFirst();
  FileEntry* last = listLast();
  if (first == last) return;
  size_t count = 1;
  for (FileEntry* entry = first; entry != last; entry = entry->next) ++count;
  sortRange(first, last, count);
}
