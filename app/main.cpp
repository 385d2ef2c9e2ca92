// Korvane5 program entry. With --script the program runs a script without a
// window; otherwise it runs once per user: a later start hands its
// arguments to the running window and ends.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/r_headless.h"
#include "app/r_startup.h"
#include "foundation/r_appState.h"
#include "platform/core/pl_memory.h"
#include "platform/shell/sh_folders.h"
#include "ui/controls/r_yoDialog.h"

namespace {

// The program's application state and the windows of its messages and
// hints, in force from the start of main to its end. The state is in force
// before the message windows install their presenter in it, and after they
// take it out.
class TprogramState {
public:
  TprogramState() = default;
  TprogramState(const TprogramState&) = delete;
  TprogramState& operator=(const TprogramState&) = delete;

private:
  struct TinForce {
    explicit TinForce(korvane::TappState& s) { korvane::installAppState(&s); }
    ~TinForce() { korvane::installAppState(nullptr); }
  };
  korvane::TappState state;
  TinForce inForce{state};
  korvane::TmessageWindows messageWindows;
};

} // namespace

int main(int argc, char** argv) {
  const TprogramState programState;
  // A write past a file-size limit then fails with EFBIG, which every writer
  // reports as it reports a full disk, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // Drawings of millions of objects are read and freed whole.
  korvane::platform::setHeapForManyBlocks();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: korvane5 [FILE...] [--run TEXT]\n"
                "         opens the main window; each FILE (a project, a drawing or any file\n"
                "         a layer can show, or a .script file to run) is opened in it, and\n"
                "         TEXT is run as script commands (lines cut at line breaks and '|').\n"
                "         A later start brings the window already open to the front and runs\n"
                "         the scripts it names there; the other files it names are not opened\n"
                "         (open them from that window).\n"
                "       korvane5 --script FILE [--size WxH] [--allow-saves-in FOLDER]...\n"
                "         runs the script FILE without a window (WxH: the map's size in\n"
                "         pixels) and ends; its saves go only into the project's folder, the\n"
                "         script's folder and each FOLDER named.\n"
                "       korvane5 --help\n"
                "         prints this text.\n");
    return 0;
  }
  if (korvane::wantsHeadless(args)) {
    korvane::TheadlessArgs a;
    std::string error;
    if (!korvane::parseHeadlessArgs(args, a, error)) {
      std::fprintf(
          stderr,
          "korvane5: %s\nusage: korvane5 --script FILE [--size WxH] [--allow-saves-in FOLDER]...\n"
          "       korvane5 --help for both forms of the command line\n",
          error.c_str());
      return 2;
    }
    return korvane::runHeadless(a);
  }
  return korvane::runKorvane5(args, korvane::platform::programPath());
}
