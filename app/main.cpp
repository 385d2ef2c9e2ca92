// Korvane5 program entry. With --script the program runs a script without a
// window; otherwise it runs once per user: a later start hands its
// arguments to the running window and ends.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/r_headless.h"
#include "app/r_startup.h"
#include "platform/core/pl_memory.h"
#include "platform/shell/sh_folders.h"

int main(int argc, char** argv) {
  // A write past a file-size limit then fails with EFBIG, which every writer
  // reports as it reports a full disk, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // Drawings of millions of objects are read and freed whole.
  korvane::platform::setHeapForManyBlocks();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (korvane::wantsHeadless(args)) {
    korvane::TheadlessArgs a;
    std::string error;
    if (!korvane::parseHeadlessArgs(args, a, error)) {
      std::fprintf(stderr, "korvane5: %s\nusage: korvane5 --script FILE [--size WxH]\n",
                   error.c_str());
      return 2;
    }
    return korvane::runHeadless(a);
  }
  return korvane::runKorvane5(args, korvane::platform::programPath());
}
