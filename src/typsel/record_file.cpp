// Finding the alternate-font record inside FOLIAN.EXE and reading and
// writing its value slots. The search text lives only here, in TYPSEL,
// so that FOLIAN.EXE carries it nowhere but in its record.

#include <cstring>

#include "dos/dos.h"
#include "settings/settings.h"
#include "typsel/typsel.h"

namespace {

constexpr char kRecordKey[] = "AltSymset";
constexpr char kVersionMarker[] = "vErSiOn ";
constexpr char kMinimumVersion[] = "3.00";

enum class ReadResult { Byte, End, Error };

// One byte per read call: the scan starts at byte 40000 and the record
// follows soon after in FOLIAN.EXE.
ReadResult readByte(int16_t handle, char* byte) {
  int32_t n = dosRead(handle, byte, 1);
  if (n < 0) return ReadResult::Error;
  return n == 0 ? ReadResult::End : ReadResult::Byte;
}

// Scans on from the current position for `key`. When a byte equals the
// key's first character, the following bytes are compared one by one; the
// byte that differs is not looked at again as a possible first character.
// `position` is the offset of the next byte to read; on Byte it is set to
// the offset of the key's first byte.
ReadResult scanFor(int16_t handle, const char* key, int32_t* position) {
  const size_t length = std::strlen(key);
  char byte = 0;
  for (;;) {
    ReadResult r = readByte(handle, &byte);
    if (r != ReadResult::Byte) return r;
    int32_t start = (*position)++;
    if (byte != key[0]) continue;
    size_t matched = 1;
    while (matched < length) {
      r = readByte(handle, &byte);
      if (r != ReadResult::Byte) return r;
      ++*position;
      if (byte != key[matched]) break;
      ++matched;
    }
    if (matched == length) {
      *position = start;
      return ReadResult::Byte;
    }
  }
}

RecordSearch searchResult(ReadResult r) {
  return r == ReadResult::Error ? RecordSearch::ReadError : RecordSearch::NotFound;
}

}  // namespace

bool versionUsable(const char* version) {
  for (int i = 0; i < 4; ++i) {
    unsigned char have = static_cast<unsigned char>(version[i]);
    unsigned char need = static_cast<unsigned char>(kMinimumVersion[i]);
    if (have != need) return have > need;
    if (have == '\0') break;
  }
  return true;
}

RecordSearch findAltRecord(int16_t handle, int32_t* recordOffset) {
  int32_t size = dosSeek(handle, 0, 2);
  if (size < 0) return RecordSearch::ReadError;
  if (size < kAltSearchStart) return RecordSearch::NotFound;
  int32_t position = dosSeek(handle, kAltSearchStart, 0);
  if (position < 0) return RecordSearch::ReadError;
  if (position != kAltSearchStart) return RecordSearch::NotFound;

  ReadResult r = scanFor(handle, kRecordKey, &position);
  if (r != ReadResult::Byte) return searchResult(r);
  const int32_t key = position;
  position += static_cast<int32_t>(std::strlen(kRecordKey));

  r = scanFor(handle, kVersionMarker, &position);
  if (r != ReadResult::Byte) return searchResult(r);

  // The NUL bytes after the marker are skipped up to the version text; the
  // end of the file ends the skip (the record is then incomplete).
  char version[5] = {};
  do {
    r = readByte(handle, &version[0]);
    if (r != ReadResult::Byte) return searchResult(r);
  } while (version[0] == '\0');
  for (int i = 1; i < 4; ++i) {
    r = readByte(handle, &version[i]);
    if (r != ReadResult::Byte) return searchResult(r);
  }
  if (!versionUsable(version)) return RecordSearch::NotFound;
  *recordOffset = key;
  return RecordSearch::Found;
}

bool readAltSlots(int16_t handle, int32_t recordOffset, AltSlots* slots) {
  *slots = AltSlots{};
  for (int i = 0; i < kAltFieldCount; ++i) {
    int32_t at = recordOffset + kAltSlotOffsets[i];
    if (dosSeek(handle, at, 0) != at) return false;
    uint16_t count = static_cast<uint16_t>(kAltSlotWrite[i]);
    if (dosRead(handle, slots->text[i], count) != count) return false;
  }
  return true;
}

bool writeAltSlots(int16_t handle, int32_t recordOffset, const AltSlots& slots) {
  // The six slots and the bytes between them go out in one write, so that
  // the record on disk is either the old one or the new one, never a mix;
  // the bytes between the slots are read back first and kept.
  constexpr int kFirst = kAltSlotOffsets[0];
  constexpr int kEnd = kAltSlotOffsets[kAltFieldCount - 1] + kAltSlotWrite[kAltFieldCount - 1];
  char span[kEnd - kFirst];
  const int32_t at = recordOffset + kFirst;
  if (dosSeek(handle, at, 0) != at) return false;
  if (dosRead(handle, span, sizeof span) != static_cast<int32_t>(sizeof span)) return false;
  for (int i = 0; i < kAltFieldCount; ++i) {
    std::memcpy(span + (kAltSlotOffsets[i] - kFirst), slots.text[i],
                static_cast<size_t>(kAltSlotWrite[i]));
  }
  if (dosSeek(handle, at, 0) != at) return false;
  if (dosWrite(handle, span, sizeof span) != static_cast<int32_t>(sizeof span)) return false;
  return dosCommitFile(handle) == 0;
}
