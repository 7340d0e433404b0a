// Program entry. The main window is not built yet: until it is, the program says so and exits.
#include <cstdio>

#include "model/app_info.h"

int main() {
  std::fprintf(stderr, "%s: the main window is not built yet; nothing to show.\n",
               vellumark::APP_TITLE.c_str());
  return 1;
}
