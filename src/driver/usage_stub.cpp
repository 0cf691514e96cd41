// Stand-in of the usage screen, until the full screen replaces it.

#include <cstdio>
#include <cstdlib>

#include "dos/dos.h"
#include "driver/driver.h"

void pressAnyKey() {
  std::printf("Press Any Key To Continue ");
  dosWaitKey();
  std::printf("\n\n");
}

void showUsage() {
  std::printf("FOLIAN - HP LaserJet Landscape Text File Print Program\n");
  std::fflush(stdout);
  std::exit(255);
}
