// Stand-in of the option reader: takes /O only, until the full reader
// replaces it.

#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "output/output.h"

int nextEnvOption(const char** cursor, char* token) {
  *cursor = nullptr;
  token[0] = '\0';
  return -1;
}

int readOptions(int argc, char** argv) {
  int i = 1;
  for (; i < argc && argv[i][0] == '/'; ++i) {
    if ((argv[i][1] | 0x20) == 'o' && applyOutputOption(argv[i] + 2) != kOutputOptionOk) {
      std::printf("\nOption Value Out Of Range (/%c)\n", 'O');
      pressAnyKey();
      showUsage();
    }
  }
  return i;
}
