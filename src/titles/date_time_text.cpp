// Date and time texts shared by the template compiler ("$T" codes, fixed at
// compile time) and the renderer (the file's date and time fields).

#include <cstdio>

#include "titles/titles.h"

const char* const monthNames[13] = {"",        "January",  "February", "March",  "April",
                                    "May",     "June",     "July",     "August", "September",
                                    "October", "November", "December"};

namespace {

// snprintf's result clipped to what actually landed in `out`.
size_t written(int result, size_t size) {
  if (result < 0 || size == 0) return 0;
  return static_cast<size_t>(result) < size ? static_cast<size_t>(result) : size - 1;
}

}  // namespace

size_t formatDateLong(char* out, size_t size, int year, int month, int day) {
  // A file without a valid date may carry a month of 0 or 13..15.
  const char* name = month >= 1 && month <= 12 ? monthNames[month] : monthNames[0];
  return written(std::snprintf(out, size, "%s %d, %d", name, day, year), size);
}

size_t formatDateShort(char* out, size_t size, int year, int month, int day) {
  // Two digits of the year: the year minus 1900 would print 126 in 2026
  // and push the title out of its band.
  int twoDigits = ((year % 100) + 100) % 100;
  return written(std::snprintf(out, size, "%d-%d-%02d", month, day, twoDigits), size);
}

size_t formatTime24(char* out, size_t size, int hour, int minute) {
  return written(std::snprintf(out, size, "%d:%02d", hour, minute), size);
}

size_t formatTime12(char* out, size_t size, int hour, int minute) {
  char suffix = 'a';
  if (hour >= 12) {
    suffix = 'p';
    hour -= 12;
  }
  if (hour == 0) hour = 12;
  return written(std::snprintf(out, size, "%d:%02d%c", hour, minute, suffix), size);
}
