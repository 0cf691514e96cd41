// TYPSEL: the alternate font configuration utility of FOLIAN.

#include "typsel/typsel.h"

int main(int argc, char** argv) { return runTypsel(argc, argv); }
