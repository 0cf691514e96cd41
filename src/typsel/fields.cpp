// TYPSEL's value fields: the digit parser, the normalisation and checks of
// each field, and the display name of a symbol set.

#include <cstdio>
#include <cstring>

#include "dos/dos.h"
#include "settings/settings.h"
#include "typsel/typsel.h"

namespace {

bool isWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Letter form "<digits><letter>": the letter A..V gives codes 1..22.
bool normaliseSymbolSet(char* input, char* normalised) {
  int length = upcaseInPlace(input);
  uint16_t value = 0;
  char last = length > 0 ? input[length - 1] : '\0';
  if (last >= 'A' && last <= 'V' && length >= 2 && length <= 5) {
    uint16_t letterCode = static_cast<uint16_t>(last - 64);
    input[length - 1] = '\0';
    // The number is not range-checked here: values above 2047 wrap.
    value = static_cast<uint16_t>(letterCode + 32u * parseDigits(input));
  } else {
    value = parseDigits(input);
    uint16_t letter = value;
    uint16_t number = 0;
    if (splitSymbolSet(&letter, &number) != 0) return false;
  }
  std::snprintf(normalised, kNormalisedSize, "%u", value);
  return true;
}

// Pitch and point: two decimals, at most five characters, within range.
bool normaliseDecimal(const char* input, double low, double high, char* normalised) {
  char text[400];  // "%2.2f" of any double fits
  int length = std::snprintf(text, sizeof text, "%2.2f", floatValue(input));
  if (length < 0 || length > 5) return false;
  double back = floatValue(text);
  if (back < low || back > high) return false;
  std::memcpy(normalised, text, static_cast<size_t>(length) + 1);
  return true;
}

bool normaliseInteger(const char* input, int low, int high, char* normalised) {
  int value = decimalValue(input);
  if (value < low || value > high) return false;
  std::snprintf(normalised, kNormalisedSize, "%d", value);
  return true;
}

}  // namespace

uint16_t parseDigits(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (isWhiteSpace(*p)) ++p;
  uint16_t value = 0;
  while (*p >= '0' && *p <= '9') value = static_cast<uint16_t>(value * 10u + (*p++ - '0'));
  return value;
}

bool normaliseField(AltField field, char* input, char* normalised) {
  switch (field) {
    case AltField::SymbolSet:
      return normaliseSymbolSet(input, normalised);
    case AltField::Pitch:
      return normaliseDecimal(input, 8.0, 50.0, normalised);
    case AltField::Point:
      return normaliseDecimal(input, 3.0, 24.0, normalised);
    case AltField::Style:
      return normaliseInteger(input, 0, 1, normalised);
    case AltField::Weight:
      return normaliseInteger(input, -7, 7, normalised);
    case AltField::Face:
      return normaliseInteger(input, 0, 32767, normalised);
  }
  return false;
}

void symbolSetName(const char* text, char* name) {
  uint16_t letter = parseDigits(text);
  uint16_t number = 0;
  splitSymbolSet(&letter, &number);  // an invalid value is shown as it splits
  std::snprintf(name, kNormalisedSize, "%u%c", number, static_cast<char>(letter + 64));
}
