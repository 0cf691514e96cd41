// Stand-in of the file selection: a plain list of the specifications as
// given, until the real list, sort and expansion replace it.

#include <cstdlib>
#include <cstring>

#include "dos/dos.h"
#include "files/files.h"

namespace {
FileEntry* head = nullptr;
FileEntry* tail = nullptr;
FileEntry* slots[5][2];
}  // namespace

const int8_t nameCollation[256] = {};

void resetFileLists() {
  head = tail = nullptr;
  std::memset(slots, 0, sizeof slots);
}
void listClear() { head = tail = nullptr; }
FileEntry* listAppend(const char* text, FileDateTime* dateTime) {
  size_t n = std::strlen(text);
  auto* e = static_cast<FileEntry*>(std::malloc(sizeof(FileEntry) + n + 1));
  if (!e) return nullptr;
  e->text = reinterpret_cast<char*>(e + 1);
  std::memcpy(e->text, text, n + 1);
  e->prev = tail;
  e->next = nullptr;
  e->dateTime = dateTime;
  if (tail) tail->next = e;
  tail = e;
  if (!head) head = e;
  return e;
}
FileEntry* listFindOrAppend(const char* text, FileDateTime* dateTime) {
  for (FileEntry* e = head; e; e = e->next)
    if (std::strcmp(e->text, text) == 0) return e;
  return listAppend(text, dateTime);
}
FileEntry* listFirst() { return head; }
FileEntry* listLast() { return tail; }
void listFreeAll() {
  for (FileEntry* e = head; e;) {
    FileEntry* next = e->next;
    std::free(e->dateTime);
    std::free(e);
    e = next;
  }
  head = tail = nullptr;
}
int listSaveSlot(int slot) {
  if (slot < 0 || slot > 4) return 0;
  slots[slot][0] = head;
  slots[slot][1] = tail;
  return 1;
}
int listRestoreSlot(int slot) {
  if (slot < 0 || slot > 4) return 0;
  head = slots[slot][0];
  tail = slots[slot][1];
  return 1;
}
int listPush() { return 1; }
int listPop() { return 1; }
void listSort() {}
int compareNames(const char* a, const char* b) { return std::strcmp(a, b) < 0 ? -1 : 0; }
int16_t normalizePath(const char* spec, std::string* result) {
  *result = spec;
  return 0;
}
void expandFileSpecs(int count, char** specs, int16_t) {
  listClear();
  for (int i = 0; i < count; ++i) {
    FindRecord record;
    if (dosFindFirst(specs[i], &record, 0) != 0) continue;
    auto* pair = static_cast<FileDateTime*>(std::malloc(sizeof(FileDateTime)));
    pair->date = record.date;
    pair->time = record.time;
    listAppend(specs[i], pair);
  }
  listSaveSlot(kFilesSlot);
}
