// FOLIAN: prints text files on PCL laser printers in landscape columns.

#include "driver/driver.h"

int main(int argc, char** argv) { return runFolian(argc, argv); }
