// Stand-in of the file specification expansion: a plain list of the
// specifications as given, until the expansion replaces it.

#include <cstdlib>

#include "dos/dos.h"
#include "files/files.h"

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
