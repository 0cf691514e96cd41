// FOLIAN: prints text files on PCL laser printers in landscape columns.

#include "dos/dos.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  dosCatchStopSignals();
  return runFolian(argc, argv);
}
