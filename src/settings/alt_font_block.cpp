// The alternate-font record itself, linked into FOLIAN.EXE only. TYPSEL
// finds these bytes in the executable file and rewrites the value slots;
// the program reads them from its own memory, through a volatile object so
// that no value is folded into the code.

#include <cstring>

#include "settings/settings.h"

// Kept whole by the linker (used) and in initialised data.
[[gnu::used]] volatile AltFontBlock altFontBlock = {
    "AltSymset", "341 ",      "AltPitch", "16.66",   "AltPoint", "8.50 ",    "AltStyle",
    "0  ",       "AltWeight", "0 ",       "AltFace", "0   ",     "vErSiOn ", "3.00"};

AltFontBlock readAltFontBlock() {
  AltFontBlock copy;
  const volatile char* from = reinterpret_cast<const volatile char*>(&altFontBlock);
  char* to = reinterpret_cast<char*>(&copy);
  for (size_t i = 0; i < sizeof copy; ++i) to[i] = from[i];
  applyUserAltFont(&copy);
  return copy;
}
