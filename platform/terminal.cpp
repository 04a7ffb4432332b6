// Placeholder: no terminal backend yet.
#include "platform/terminal.h"

#include <cstdio>

bool StartTerminal() {
  std::fprintf(stderr, "quendal: no terminal backend\n");
  return false;
}
