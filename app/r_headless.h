#pragma once
// The headless road: `korvane5 --script FILE [--size WxH]` runs a script
// without a window. The run takes no single-instance lock and keeps every
// settings, session and temporary file in a fresh folder of its own, which
// it removes at the end, so that it writes only what the script's commands
// name. The map view is 1920 x 1080 pixels unless --size says otherwise.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct TheadlessArgs {
  std::string script;                   // the script file
  std::vector<std::string> saveFolders; // --allow-saves-in: folders the script may save into
                                        // besides its own and its project's
  int32_t width = 1920;                 // map view, pixels
  int32_t height = 1080;
};

// Reads the arguments after the program name (--script FILE, --size WxH,
// --allow-saves-in FOLDER, which may be given more than once). False, with
// the cause in `error`, for a missing script name, an unknown argument or a
// size that is not two whole numbers from 1 to 20000 joined by 'x'.
bool parseHeadlessArgs(const std::vector<std::string>& args, TheadlessArgs& out,
                       std::string& error);
// True when the arguments ask for a headless run (they hold "--script").
bool wantsHeadless(const std::vector<std::string>& args);
// Runs the script; the process's exit status: 0 when every block ran, 1 when
// one failed (its file, line and cause written to standard error), 2 for a
// run that could not start. A save into a file outside the script's folder,
// its project's and the allowed folders is refused: no one can be asked.
int runHeadless(const TheadlessArgs& args);

} // namespace korvane
