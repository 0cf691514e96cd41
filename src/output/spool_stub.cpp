// Stand-in of the spool files and the macro download, until they are built.

#include "output/output.h"

SpoolState spool;

int16_t spoolSwitch(char, bool) { return 0; }
void spoolClose() {}
void spoolFlush() { spool.spoolFileCount = 0; }
int16_t copyFileToOutput(const char*) { return -1; }
int16_t downloadMacro() { return -1; }
int startCapture() { return -1; }
int runProgram(const char*, const char*) { return -1; }
