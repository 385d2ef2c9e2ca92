// Korvane5 program entry. The main window is not built yet; until it is, the
// program says so and ends.
#include <cstdio>

int main(int, char**) {
  std::printf("Korvane5: the program window is not built yet.\n");
  return 0;
}
