// Stand-in of TYPSEL: prints its banner only.

#include <cstdio>

#include "typsel/typsel.h"

uint16_t parseDigits(const char*) { return 0; }

int runTypsel(int, char**) {
  std::printf("\nTYPSEL - FOLIAN Alternate Font Configuration Utility - v%s\n", "1.4");
  return 0;
}
