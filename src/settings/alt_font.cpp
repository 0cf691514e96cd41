// The alternate font: splitting symbol-set values and applying the record
// for /A. Shared by FOLIAN and TYPSEL.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"

namespace {

// TYPSEL's ranges; a record outside them (not written by TYPSEL) would make
// the geometry meaningless or divide by zero, so the built-in value stands.
constexpr double kMinPitch = 8.0, kMaxPitch = 50.0;
constexpr double kMinPoint = 3.0, kMaxPoint = 24.0;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Copies a slot of the record into a NUL-terminated text.
void slotText(const char* slot, size_t width, char* text) {
  size_t n = strnlen(slot, width);
  std::memcpy(text, slot, n);
  text[n] = '\0';
}

}  // namespace

int16_t splitSymbolSet(uint16_t* value, uint16_t* number) {
  uint16_t n = *value;
  bool valid = n >= 1 && n <= 65526;
  *number = 0;
  if (n > 32) {
    *number = static_cast<uint16_t>((n - 1) / 32);
    n = static_cast<uint16_t>(n - 32 * *number);
  }
  *value = n;
  if (n > 22) valid = false;
  return valid ? 0 : -1;
}

int16_t decimalValue(const char* text) {
  while (isBlank(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint32_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<uint32_t>(*text++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

double floatValue(const char* text) {
  while (isBlank(*text)) ++text;
  // Only a plain decimal number is taken: sign, digits, point, exponent.
  char number[64];
  size_t n = 0;
  const char* p = text;
  if (*p == '+' || *p == '-') number[n++] = *p++;
  while (n < sizeof number - 8 && ((*p >= '0' && *p <= '9') || *p == '.')) number[n++] = *p++;
  if ((*p == 'e' || *p == 'E') && n > 0) {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (*q >= '0' && *q <= '9') {
      number[n++] = *p++;
      if (*p == '+' || *p == '-') number[n++] = *p++;
      while (n < sizeof number - 1 && *p >= '0' && *p <= '9') number[n++] = *p++;
    }
  }
  number[n] = '\0';
  return std::strtod(number, nullptr);
}

void applyAltFont(const AltFontBlock& block) {
  char text[8];
  settings.altFontOn = 1;

  slotText(block.symset, sizeof block.symset, text);
  uint16_t value = static_cast<uint16_t>(decimalValue(text));
  uint16_t number = 0;
  if (splitSymbolSet(&value, &number) == -1) {
    value = settings.altSymsetFallback;
    number = 0;
    splitSymbolSet(&value, &number);
  }
  // A 16-bit value splits into a number of at most 2047 ((65535 - 1) / 32)
  // and a letter: "2047V" fills the field. The bound is spelled out for the
  // compiler, which cannot always see it (it warns under the sanitizers).
  const unsigned shownNumber = number < 2047 ? number : 2047;
  std::snprintf(settings.fontSymbolSet, sizeof settings.fontSymbolSet, "%u%c", shownNumber,
                static_cast<char>(value + 64));

  slotText(block.pitch, sizeof block.pitch, text);
  double pitch = floatValue(text);
  settings.fontPitch = pitch >= kMinPitch && pitch <= kMaxPitch ? pitch : 50.0 / 3.0;
  slotText(block.point, sizeof block.point, text);
  double point = floatValue(text);
  settings.fontPoint = point >= kMinPoint && point <= kMaxPoint ? point : 8.5;

  slotText(block.style, sizeof block.style, text);
  settings.fontStyle = static_cast<uint8_t>(decimalValue(text));
  slotText(block.weight, sizeof block.weight, text);
  settings.fontWeight = static_cast<int8_t>(static_cast<uint8_t>(decimalValue(text)));
  slotText(block.face, sizeof block.face, text);
  settings.fontTypeface = decimalValue(text);
  recomputeFontGeometry();
}
