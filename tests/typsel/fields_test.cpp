// TYPSEL's value fields: the digit parser, the normalisation and checks of
// the six fields, and the symbol-set display name.

#include <gtest/gtest.h>

#include <string>

#include "typsel/typsel.h"

namespace {

TEST(ParseDigits, SkipsWhiteSpaceAndWrapsAt16Bits) {
  struct Case {
    const char* text;
    uint16_t value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"341 ", 341},
      {" \t\n\v\f\r12x", 12},
      {"007", 7},
      {"65535", 65535},
      {"65536", 0},
      {"65877", 341},
      {"-5", 0},  // no sign
      {"+5", 0},
      {"12 3", 12},
      {"\x80"
       "5",
       0},  // bytes 128..255 are not white space
      {"\xA0"
       "7",
       0},
      {"\x85"
       "9",
       0},
      {"4\xB2", 4},  // nor digits
  };
  for (const Case& c : cases) EXPECT_EQ(parseDigits(c.text), c.value) << '"' << c.text << '"';
}

struct FieldCase {
  AltField field;
  const char* input;
  const char* normalised;  // null: rejected
};

TEST(NormaliseField, AcceptsAndNormalisesOrRejects) {
  const AltField S = AltField::SymbolSet, P = AltField::Pitch, T = AltField::Point,
                 Y = AltField::Style, W = AltField::Weight, F = AltField::Face;
  const FieldCase cases[] = {
      // Symbol set: letter form, case ignored.
      {S, "10U", "341"},
      {S, "10u", "341"},
      {S, "11q", "369"},
      {S, "8u", "277"},
      {S, "1a", "33"},
      {S, "0A", "1"},
      {S, "2047V", "65526"},
      {S, "2048V", "22"},  // letter form is not range-checked: 65558 wraps
      // Numeric form: valid values only.
      {S, "341", "341"},
      {S, "341 ", "341"},
      {S, " 22", "22"},
      {S, "65526", "65526"},
      {S, "65527", nullptr},
      {S, "0", nullptr},
      {S, "23", nullptr},
      {S, "64", nullptr},
      {S, "W", nullptr},  // one character: numeric form, no digits
      {S, "V", nullptr},
      {S, "12345U", nullptr},  // six characters: numeric 12345, letter code 25
      {S, "10X", "10"},        // X is no letter of a symbol set: numeric form
      {S, "abc", "3"},         // letter form: C with no digits before it
      // Pitch: two decimals, at most five characters, 8..50.
      {P, "16.664", "16.66"},
      {P, "16.66", "16.66"},
      {P, "7.996", "8.00"},
      {P, "7.994", nullptr},
      {P, "8", "8.00"},
      {P, " \t12.5", "12.50"},
      {P, "1e1", "10.00"},
      {P, "50", "50.00"},
      {P, "50.004", "50.00"},
      {P, "50.01", nullptr},
      {P, "100", nullptr},  // "100.00" is six characters
      {P, "-10", nullptr},
      {P, "abc", nullptr},
      {P, "1e999", nullptr},
      // Point: 3..24.
      {T, "2.5", nullptr},
      {T, "3", "3.00"},
      {T, "8.5", "8.50"},
      {T, "24", "24.00"},
      {T, "24.01", nullptr},
      // Style 0..1, stroke weight -7..7, typeface 0 or more.
      {Y, "0", "0"},
      {Y, "1", "1"},
      {Y, " +1", "1"},
      {Y, "1x", "1"},
      {Y, "2", nullptr},
      {Y, "-1", nullptr},
      {W, "-7", "-7"},
      {W, "7", "7"},
      {W, "8", nullptr},
      {W, "-8", nullptr},
      {F, "abc", "0"},
      {F, "12345", "12345"},
      {F, "32767", "32767"},
      {F, "32768", nullptr},  // wraps to -32768
      {F, "-1", nullptr},
  };
  for (const FieldCase& c : cases) {
    std::string input = c.input;
    char normalised[kNormalisedSize] = {};
    bool accepted = normaliseField(c.field, input.data(), normalised);
    if (c.normalised == nullptr) {
      EXPECT_FALSE(accepted) << c.input << " gave " << normalised;
    } else {
      EXPECT_TRUE(accepted) << c.input;
      EXPECT_STREQ(normalised, c.normalised) << c.input;
    }
  }
}

TEST(SymbolSetName, SplitsTheStoredText) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"341 ", "10U"},    {"369", "11Q"}, {"33", "1A"}, {"22", "0V"},
      {"65526", "2047V"}, {"64", "1`"},   {"0", "0@"},  {"", "0@"},
  };
  for (const Case& c : cases) {
    char name[kNormalisedSize] = {};
    symbolSetName(c.text, name);
    EXPECT_STREQ(name, c.name) << c.text;
  }
}

}  // namespace
