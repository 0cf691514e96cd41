// TYPSEL: sets FOLIAN's alternate font by rewriting the value slots of the
// alternate-font record inside FOLIAN.EXE.
#pragma once

#include <cstddef>
#include <cstdint>

// Exit statuses. 0, 1, 2 and 99 are the program's documented statuses; 3 and
// 4 report the failures it does not pass over in silence.
constexpr int kTypselDone = 0;        // written, or nothing to change
constexpr int kTypselCannotOpen = 1;  // FOLIAN.EXE not open for read/write
constexpr int kTypselNoRecord = 2;    // record missing, cut short or too old
constexpr int kTypselFileError = 3;   // a seek, read, write, close or time
                                      // call on FOLIAN.EXE failed
constexpr int kTypselEndOfInput = 4;  // standard input ended in the dialogue
constexpr int kTypselRejected = 99;   // a batch value was rejected

// Fields ----------------------------------------------------------------------

// The six value fields, in the order they are asked for and stored.
enum class AltField { SymbolSet, Pitch, Point, Style, Weight, Face };
constexpr int kAltFieldCount = 6;

// Room for a normalised text: at most five characters and the NUL.
constexpr size_t kNormalisedSize = 8;

// Skips white space (blank, tab, line feed, vertical tab, form feed,
// carriage return), then accumulates the digits "0".."9" up to the first
// other byte in 16-bit unsigned arithmetic (wrapping); no digits give 0.
// Bytes 128..255 are neither white space nor digits.
uint16_t parseDigits(const char* text);

// Normalises and checks one input for `field`:
//   symbol set: upper-cased in place; letter form ("10U": A..V last, 2..5
//     characters) gives letter code + 32 x digits, unchecked; otherwise the
//     digits, accepted when splitSymbolSet finds them valid; "%u";
//   pitch / point: floating conversion printed with "%2.2f", at most five
//     characters, 8..50 / 3..24;
//   style / weight / face: decimal conversion printed with "%d", 0..1 /
//     -7..7 / 0 or more.
// Returns true with the normalised text in `normalised` (kNormalisedSize
// bytes), false when the input is rejected (`normalised` then unspecified).
bool normaliseField(AltField field, char* input, char* normalised);

// The PCL name of a stored symbol-set text, "%u%c" of number and letter
// (code + 64) after parseDigits and splitSymbolSet; "341 " gives "10U".
// `name` has room for kNormalisedSize bytes.
void symbolSetName(const char* text, char* name);

// The record in the file ------------------------------------------------------

// Working copies of the six value slots, as read from the file: slot bytes
// (6, 6, 6, 4, 4, 5), always followed by a NUL. Bytes after a text's NUL keep
// what the slot held, and are written back with it.
struct AltSlots {
  char text[kAltFieldCount][8] = {};
};

enum class RecordSearch { Found, NotFound, ReadError };

// Looks for the record in the open file `handle`: positions at byte 40000
// (not reached: not found), scans one byte per read for the first
// "AltSymset" (naive: the byte that broke a partial match is not tried as a
// new first byte), then on for the marker "vErSiOn ", skips the NUL bytes
// after it and compares the next four bytes with "3.00". Found: stores the
// offset of the key's first byte in `recordOffset`. The end of the file
// anywhere before the version text is complete means not found; a failed
// seek or read gives ReadError.
RecordSearch findAltRecord(int16_t handle, int32_t* recordOffset);

// True when the 4-byte version text is not smaller than "3.00", compared as
// unsigned characters over at most four characters, stopping at a NUL.
bool versionUsable(const char* version);

// Reads the six slots of the record at `recordOffset` into `slots`.
// Returns false when a seek fails or a read returns fewer bytes than asked.
bool readAltSlots(int16_t handle, int32_t recordOffset, AltSlots* slots);

// Writes the six slots back (6, 6, 6, 4, 4 and 5 bytes) in one write of the
// record's span from the first slot to the end of the last, the bytes
// between the slots read back from the file and kept, and commits the file
// so that the record is on the disk. Returns false when a seek, the read,
// the write or the commit fails or takes fewer bytes.
bool writeAltSlots(int16_t handle, int32_t recordOffset, const AltSlots& slots);

// The program ------------------------------------------------------------------

// The whole program; returns the exit status (see the k* statuses above).
// Works on FOLIAN.EXE in the current directory (else beside the program);
// exactly six arguments are the new values (batch mode), any other number
// means interactive mode on standard input. Started under the name
// `typsel`, the command: `--user` first works the same way on the user's
// own font file (kUserAltFontFile in dosUserConfigDir, written whole and
// renamed into place), starting from it, else from FOLIAN.EXE's record,
// else from the font as delivered; without `--user`, a FOLIAN.EXE that a
// Debian package owns or the user may not write is left alone with a
// message on standard error pointing to --user (status 1).
int runTypsel(int argc, char** argv);
