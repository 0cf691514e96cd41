// The converter's output files: created without first emptying them, so
// that one found to be the input is refused before a byte of it changes.
// Shared between the renderer's topic files only.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>

#include "render/render.h"

// A file as the system knows it, whatever name or link reaches it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};

// The identity of the open file `file`; known for a regular file only.
FileIdentity identityOf(FILE* file);

// Opens `path` for writing, created when missing and emptied only once it
// is known not to be `input` (links followed). Null with the reason in
// `*error` when it cannot be created or is the input (then `*isInput` is
// set when given).
FILE* createOutputFile(const std::string& path, const FileIdentity& input, std::string* error,
                       bool* isInput = nullptr);

// PNG pictures as makePngSink makes them, none of which may be `input`:
// a page that would be is not written, the sink fails and `*isInput` is set.
std::unique_ptr<PageSink> makePngSinkAvoiding(const std::string& pattern, int dpi,
                                              const FileIdentity& input, bool* isInput,
                                              std::string* error);
