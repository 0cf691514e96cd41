// Collated comparison of list texts: the weight table that folds case,
// separators and the code page 437 accented letters, and compareNames.

#include <cstdint>

#include "files/files.h"

namespace {

// A byte of the upper half that keeps its own value as weight: 0x80 and
// above, negative as a signed byte, so it sorts before everything else,
// the end of a text included.
constexpr int8_t own(int weight) { return static_cast<int8_t>(weight); }

// Texts equal over this many positions count as equal.
constexpr int kMaxComparedPositions = 32767;

}  // namespace

// Control characters, space, "_" and DEL weigh as a space; the backslash as
// "/" (above "." and below digits and letters); lower-case letters as
// upper-case ones; accented letters of code page 437 as their plain letters.
// clang-format off
const int8_t nameCollation[256] = {
    0x00,      0x20,      0x20,      0x20,      0x20,      0x20,      0x20,      0x20,  // 00
    0x20,      0x20,      0x20,      0x20,      0x20,      0x20,      0x20,      0x20,  // 08
    0x20,      0x20,      0x20,      0x20,      0x20,      0x20,      0x20,      0x20,  // 10
    0x20,      0x20,      0x20,      0x20,      0x20,      0x20,      0x20,      0x20,  // 18
    0x20,      0x21,      0x22,      0x23,      0x24,      0x25,      0x26,      0x27,  // 20
    0x28,      0x29,      0x2A,      0x2B,      0x2C,      0x2D,      0x2E,      0x2F,  // 28
    0x30,      0x31,      0x32,      0x33,      0x34,      0x35,      0x36,      0x37,  // 30
    0x38,      0x39,      0x3A,      0x3B,      0x3C,      0x3D,      0x3E,      0x3F,  // 38
    0x40,      0x41,      0x42,      0x43,      0x44,      0x45,      0x46,      0x47,  // 40
    0x48,      0x49,      0x4A,      0x4B,      0x4C,      0x4D,      0x4E,      0x4F,  // 48
    0x50,      0x51,      0x52,      0x53,      0x54,      0x55,      0x56,      0x57,  // 50
    0x58,      0x59,      0x5A,      0x5B,      0x2F,      0x5D,      0x5E,      0x20,  // 58
    0x60,      0x41,      0x42,      0x43,      0x44,      0x45,      0x46,      0x47,  // 60
    0x48,      0x49,      0x4A,      0x4B,      0x4C,      0x4D,      0x4E,      0x4F,  // 68
    0x50,      0x51,      0x52,      0x53,      0x54,      0x55,      0x56,      0x57,  // 70
    0x58,      0x59,      0x5A,      0x7B,      0x7C,      0x7D,      0x7E,      0x20,  // 78
    'C',       'U',       'E',       'A',       'A',       'A',       'A',       'C',  // 80
    'E',       'E',       'E',       'I',       'I',       'I',       'A',       'A',  // 88
    'E',       'A',       'A',       'O',       'O',       'O',       'U',       'U',  // 90
    'Y',       'O',       'U',       '$',       '$',       '$',       '$',       '$',  // 98
    'A',       'I',       'O',       'U',       'N',       'N',       own(0xA6), own(0xA7),  // A0
    '?',       own(0xA9), own(0xAA), own(0xAB), own(0xAC), '!',       '"',       '"',  // A8
    own(0xB0), own(0xB1), own(0xB2), own(0xB3), own(0xB4), own(0xB5), own(0xB6), own(0xB7),  // B0
    own(0xB8), own(0xB9), own(0xBA), own(0xBB), own(0xBC), own(0xBD), own(0xBE), own(0xBF),  // B8
    own(0xC0), own(0xC1), own(0xC2), own(0xC3), own(0xC4), own(0xC5), own(0xC6), own(0xC7),  // C0
    own(0xC8), own(0xC9), own(0xCA), own(0xCB), own(0xCC), own(0xCD), own(0xCE), own(0xCF),  // C8
    own(0xD0), own(0xD1), own(0xD2), own(0xD3), own(0xD4), own(0xD5), own(0xD6), own(0xD7),  // D0
    own(0xD8), own(0xD9), own(0xDA), own(0xDB), own(0xDC), own(0xDD), own(0xDE), own(0xDF),  // D8
    own(0xE0), 'S',       own(0xE2), own(0xE3), own(0xE4), own(0xE5), own(0xE6), own(0xE7),  // E0
    own(0xE8), own(0xE9), own(0xEA), own(0xEB), own(0xEC), own(0xED), own(0xEE), own(0xEF),  // E8
    own(0xF0), own(0xF1), own(0xF2), own(0xF3), own(0xF4), own(0xF5), own(0xF6), own(0xF7),  // F0
    own(0xF8), own(0xF9), own(0xFA), own(0xFB), own(0xFC), own(0xFD), own(0xFE), own(0xFF),  // F8
};
// clang-format on

int compareNames(const char* a, const char* b) {
  for (int k = 0; k < kMaxComparedPositions; ++k) {
    const int8_t weightA = nameCollation[static_cast<unsigned char>(a[k])];
    const int8_t weightB = nameCollation[static_cast<unsigned char>(b[k])];
    if (weightA < weightB) return -1;
    if (weightA > weightB) return 1;
    // Only the NUL weighs 0, so equal weights end both texts together.
    if (a[k] == '\0') return 0;
  }
  return 0;
}
