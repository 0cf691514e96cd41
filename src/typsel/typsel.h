// TYPSEL: sets FOLIAN's alternate font by rewriting the value slots of the
// alternate-font record inside FOLIAN.EXE.
#pragma once

#include <cstdint>

// Skips white space, then accumulates decimal digits in 16-bit unsigned
// arithmetic (wrapping); no digits give 0.
uint16_t parseDigits(const char* text);

// The whole program; returns the exit status (0, 1, 2 or 99).
int runTypsel(int argc, char** argv);
