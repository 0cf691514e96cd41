// DOS service layer: the clock (host local time) and DOS's packed dates
// and times.

#include <time.h>

#include "dos/dos.h"
#include "dos/dos_host.h"

namespace {

// The range a packed date can hold.
constexpr uint16_t kFirstDate = (0 << 9) | (1 << 5) | 1;     // 1980-01-01
constexpr uint16_t kFirstTime = 0;                           // 00:00:00
constexpr uint16_t kLastDate = (127 << 9) | (12 << 5) | 31;  // 2107-12-31
constexpr uint16_t kLastTime = (23 << 11) | (59 << 5) | 29;  // 23:59:58

// Writes the value narrowed to 16 bits, and skips a null place, so each getter and unpacker below
// accepts null for any field the caller does not want.
void store(uint16_t* place, int value) {
  if (place) *place = static_cast<uint16_t>(value);
}

}  // namespace

void dosGetDate(uint16_t* year, uint16_t* month, uint16_t* day, uint16_t* weekday) {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets; tm_wday runs 0 to 6 from
  // Sunday.
  store(year, local.tm_year + 1900);
  store(month, local.tm_mon + 1);
  store(day, local.tm_mday);
  store(weekday, local.tm_wday);
}

void dosGetTime(uint16_t* hour, uint16_t* minute, uint16_t* second, uint16_t* hundredths) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  store(hour, local.tm_hour);
  store(minute, local.tm_min);
  // A leap second (tm_sec of 60) is reported as 59 so the field stays within 0 to 59.
  store(second, local.tm_sec > 59 ? 59 : local.tm_sec);
  // Nanoseconds divided by 10,000,000 give 0 to 99, e.g. 123,456,789 ns gives 12.
  store(hundredths, static_cast<int>(now.tv_nsec / 10000000));
}

void unpackDosDate(uint16_t date, uint16_t* year, uint16_t* month, uint16_t* day) {
  // Bits 9 up hold years since 1980, bits 5 to 8 the month, bits 0 to 4 the day; a top field of 10
  // gives 1990.
  store(year, (date >> 9) + 1980);
  store(month, (date >> 5) & 15);
  store(day, date & 31);
}

void unpackDosTime(uint16_t time, uint16_t* hour, uint16_t* minute, uint16_t* second) {
  store(hour, time >> 11);
  store(minute, (time >> 5) & 63);
  // Seconds are stored halved in five bits, so only even seconds come back: a field of 17 gives
  // 34.
  store(second, (time & 31) * 2);
}

void packDosDateTime(int64_t hostTime, uint16_t* date, uint16_t* time) {
  uint16_t packedDate;
  uint16_t packedTime;
  time_t t = static_cast<time_t>(hostTime);
  struct tm local {};
  // When time_t cannot hold hostTime or localtime_r fails, only the sign of hostTime picks the
  // side to clamp to.
  bool known = static_cast<int64_t>(t) == hostTime && localtime_r(&t, &local) != nullptr;
  long long year = known ? local.tm_year + 1900LL : (hostTime < 0 ? 0 : 9999);
  // Years outside the 7-bit field clamp to the first or last packed moment instead of wrapping.
  if (year < 1980) {
    packedDate = kFirstDate;
    packedTime = kFirstTime;
  } else if (year > 2107) {
    packedDate = kLastDate;
    packedTime = kLastTime;
  } else {
    int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    packedDate =
        static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // The halving rounds down: 37 seconds pack as 18 and read back as 36.
    packedTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2));
  }
  if (date) *date = packedDate;
  if (time) *time = packedTime;
}

bool hostTimeOfDos(uint16_t date, uint16_t time, time_t* result) {
  int year = (date >> 9) + 1980;
  int month = (date >> 5) & 15;
  int day = date & 31;
  int hour = time >> 11;
  int minute = (time >> 5) & 63;
  int second = (time & 31) * 2;
  // Fields no clock can show are refused here, before mktime could normalise them into another
  // time.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A value of -1 lets mktime decide whether daylight saving applies at that local time.
  local.tm_isdst = -1;
  time_t t = mktime(&local);
  // mktime moves a day past the end of its month (Feb 30) into the next.
  if (t == static_cast<time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1) {
    // Day 31 of month 4 comes back as day 1 of month 5, so it is refused here.
    return false;
  }
  *result = t;
  // On a false return `*result` is left unchanged.
  return true;
}
