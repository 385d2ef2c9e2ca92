// A program linked as the program is (SDL and Xlib not linked) that makes the
// environment object and prints whether SDL is mapped. With "ask" it then
// asks about monitors and screen sizes and prints the answers, and whether SDL
// is mapped afterwards; without it, it only frees the environment object.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "tests/graphics/helper/screen_answers.h"

namespace {

bool sdlMappedNow() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libSDL2") != std::string::npos) return true;
  return false;
}

} // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  const bool ask = argc > 1 && std::strcmp(argv[1], "ask") == 0;
  // The window layer's application object, which the program makes as its
  // environment is made (its message windows), installs the reader of the
  // desktop's displays; making it opens nothing.
  Application();
  createOs();
  std::printf("made=%d", int(sdlMappedNow()));
  if (ask) std::printf(" %s", kvscreen::screenAnswers().c_str());
  freeOs();
  std::printf(" freed=%d\n", int(sdlMappedNow()));
  return 0;
}
