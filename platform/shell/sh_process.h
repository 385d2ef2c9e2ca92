#pragma once
// Running other programs: always with an argument vector (no shell, no
// command-line string, so arguments arrive verbatim), optionally waiting for
// them without busy-waiting; and opening a document or an http(s) address with
// the desktop's default program.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::platform {

// The full path of a program found on PATH (or the name itself when it holds a
// '/' and is executable); empty when not found.
std::string findProgram(const std::string& name);

// Starts args[0] (searched on PATH) with args[1..] as its arguments. Returns
// the process id, or -1 with the cause recorded. The program inherits the
// environment; its standard input is /dev/null.
int64_t startProgram(const std::vector<std::string>& args);

enum class TwaitResult { ended, running, failed };
// Waits up to timeoutMs (-1: for ever) for a program started by startProgram.
// ended: exitCode holds its exit status (128 + signal number when killed).
TwaitResult waitProgram(int64_t pid, int32_t timeoutMs, int32_t* exitCode = nullptr);

// Starts a program and waits for it; false when it could not start.
bool runProgram(const std::vector<std::string>& args, int32_t* exitCode = nullptr);
// Starts a program and forgets it (the layer reaps it when it ends).
bool startDetached(const std::vector<std::string>& args);

struct TrunResult {
  int32_t exitCode = -1; // exit status; 128 + signal number when killed
  std::string out;       // standard output
  std::string err;       // standard error
};
// Runs a program with `input` on its standard input and collects its output.
// Returns when the program itself has ended (output still held open by a
// background child of it is not waited for). After timeoutMs (-1: none) the
// program is killed and the result is false.
bool runAndCapture(const std::vector<std::string>& args, const std::string& input,
                   TrunResult& result, int32_t timeoutMs = -1);

// Opens an http or https address, or an existing file or folder, with the
// desktop's default program (xdg-open). Anything else is refused (false).
bool openDocument(const std::string& pathOrAddress);

} // namespace korvane::platform
