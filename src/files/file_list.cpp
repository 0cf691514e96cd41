// The current list of texts, its five save slots and its five-deep stack.
// Each entry is one heap block: the record, then its text.

#include <cstdlib>
#include <cstring>

#include "files/file_list_state.h"
#include "files/files.h"

// Keeps the current list of entries in a doubly linked chain, plus five save slots and a five-deep
// stack that hold only copies of its two recorded ends. Saving, restoring, pushing and popping
// move those ends, never the entries, so a slot and the current list share the same entries.
// Callers restore a slot before working on it and save it back afterwards, or the slot keeps stale
// ends.
FileList fileList;

namespace {

constexpr int kSlotCount = 5;
constexpr int kStackSize = 5;

FileList slots[kSlotCount];
FileList stack[kStackSize];
// Number of used stack positions, from 0 to kStackSize; a push at 5 returns 0 and a pop at 0
// returns 0.
int stackDepth = 0;

}  // namespace

void resetFileLists() {
  fileList = FileList();
  for (FileList& slot : slots) slot = FileList();
  // Only the recorded ends are cleared; no entry or date/time pair is freed here.
  for (FileList& pair : stack) pair = FileList();
  stackDepth = 0;
}

void listClear() { fileList = FileList(); }

void listReleaseSlots() {
  // The current list is always one of the slots' lists or empty, so only
  // the slots are walked.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    listRestoreSlot(slot);
    listFreeAll();
    // Saving the emptied list back keeps the slot from still pointing at freed entries.
    listSaveSlot(slot);
  }
}

FileEntry* listAppend(const char* text, FileDateTime* dateTime) {
  const size_t length = std::strlen(text);
  // One block holds the record and then the text with its NUL, so freeing the entry frees its text
  // too; the date/time pair is a separate block.
  auto* entry = static_cast<FileEntry*>(std::malloc(sizeof(FileEntry) + length + 1));
  if (entry == nullptr) return nullptr;
  entry->text = reinterpret_cast<char*>(entry + 1);
  std::memcpy(entry->text, text, length + 1);
  entry->dateTime = dateTime;
  // listLast walks to the true end, so the append lands at the end even when the recorded tail
  // lags.
  FileEntry* last = listLast();
  entry->prev = last;
  entry->next = nullptr;
  if (last != nullptr) {
    last->next = entry;
  } else {
    fileList.head = entry;
  }
  fileList.tail = entry;
  return entry;
}

FileEntry* listFirst() {
  FileEntry* entry = fileList.head != nullptr ? fileList.head : fileList.tail;
  if (entry == nullptr) return nullptr;
  while (entry->prev != nullptr) entry = entry->prev;
  fileList.head = entry;
  return entry;
}

FileEntry* listLast() {
  FileEntry* entry = fileList.tail != nullptr ? fileList.tail : fileList.head;
  if (entry == nullptr) return nullptr;
  while (entry->next != nullptr) entry = entry->next;
  fileList.tail = entry;
  return entry;
}

void listRemove(FileEntry* entry) {
  FileEntry* prev = entry->prev;
  FileEntry* next = entry->next;
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  // The recorded ends move to a neighbour that stays.
  if (fileList.head == entry) fileList.head = next != nullptr ? next : prev;
  if (fileList.tail == entry) fileList.tail = prev != nullptr ? prev : next;
  std::free(entry->dateTime);
  std::free(entry);
}

void listFreeAll() {
  FileEntry* entry = listFirst();
  while (entry != nullptr) {
    FileEntry* next = entry->next;
    std::free(entry->dateTime);
    std::free(entry);
    entry = next;
  }
  fileList = FileList();
}

int listSaveSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return 0;
  // Copies the two ends only, so the entries stay shared with the current list.
  slots[slot] = fileList;
  return 1;
}

int listRestoreSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return 0;
  fileList = slots[slot];
  return 1;
}

int listPush() {
  if (stackDepth >= kStackSize) return 0;
  stack[stackDepth++] = fileList;
  return 1;
}

int listPop() {
  if (stackDepth <= 0) return 0;
  fileList = stack[--stackDepth];
  return 1;
}
