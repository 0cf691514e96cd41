// Packed DOS dates and times: splitting them, packing host times with the
// clamp to the range DOS can hold, and the clock in local time.

#include <time.h>

#include <cstdint>

#include "dos/dos.h"
#include "gtest/gtest.h"

namespace {

time_t localTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return mktime(&local);
}

TEST(ClockTest, UnpacksDatesAndTimes) {
  uint16_t year = 0, month = 0, day = 0;
  unpackDosDate(0x1C21, &year, &month, &day);
  EXPECT_EQ(year, 1994);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 1);
  unpackDosDate(0xFF9F, &year, nullptr, &day);
  EXPECT_EQ(year, 2107);
  EXPECT_EQ(day, 31);

  struct Case {
    uint16_t time;
    uint16_t hour, minute, second;
  } cases[] = {{0x0000, 0, 0, 0}, {0xBF7D, 23, 59, 58}, {0x6C5E, 13, 34, 60}};
  for (const Case& c : cases) {
    uint16_t hour = 99, minute = 99, second = 99;
    unpackDosTime(c.time, &hour, &minute, &second);
    EXPECT_EQ(hour, c.hour) << c.time;
    EXPECT_EQ(minute, c.minute) << c.time;
    EXPECT_EQ(second, c.second) << c.time;
  }
  unpackDosTime(0xBF7D, nullptr, nullptr, nullptr);  // absent places are skipped
}

TEST(ClockTest, PacksLocalTimeClampedToTheDosRange) {
  struct Case {
    int64_t host;
    uint16_t date, time;
  } cases[] = {
      {localTime(1994, 1, 1, 13, 45, 31), 0x1C21, (13 << 11) | (45 << 5) | 15},
      {localTime(1980, 1, 1, 0, 0, 0), 0x0021, 0},
      {localTime(2107, 12, 31, 23, 59, 59), 0xFF9F, 0xBF7D},
      {localTime(1979, 12, 31, 23, 59, 59), 0x0021, 0},  // before 1980
      {0, 0x0021, 0},
      {-1000000000000LL, 0x0021, 0},
      {localTime(2108, 1, 1, 0, 0, 0), 0xFF9F, 0xBF7D},  // after 2107
      {INT64_MAX, 0xFF9F, 0xBF7D},
  };
  for (const Case& c : cases) {
    uint16_t date = 1, time = 1;
    packDosDateTime(c.host, &date, &time);
    EXPECT_EQ(date, c.date) << c.host;
    EXPECT_EQ(time, c.time) << c.host;
  }
}

TEST(ClockTest, DateAndTimeAreTheHostsLocalTime) {
  time_t before = time(nullptr);
  uint16_t year, month, day, weekday, hour, minute, second, hundredths;
  dosGetDate(&year, &month, &day, &weekday);
  dosGetTime(&hour, &minute, &second, &hundredths);
  time_t after = time(nullptr);
  time_t read = localTime(year, month, day, hour, minute, second);
  EXPECT_LE(before, read);
  EXPECT_GE(after, read);
  struct tm local;
  localtime_r(&read, &local);
  EXPECT_EQ(weekday, local.tm_wday);
  EXPECT_LT(hundredths, 100);
  dosGetDate(nullptr, nullptr, nullptr, nullptr);
  dosGetTime(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
