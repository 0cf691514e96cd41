// Inside the file list module only: the current list's recorded ends,
// shared by the list operations and the sort that relinks entries.
#pragma once

#include "files/files.h"

// The current list. The recorded ends may lag behind the true ends;
// listFirst and listLast walk to the true ones and record them.
struct FileList {
  FileEntry* head = nullptr;
  FileEntry* tail = nullptr;
};

extern FileList fileList;
