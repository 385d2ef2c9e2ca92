#pragma once
// Helpers shared by every test: the per-run home folder, files, and running the
// third-party tools that judge our output (gdalinfo, ogrinfo, cs2cs, sqlite3 ...).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kvtest {

// Whether this test program is built with the address sanitizer, whose heap,
// shadow memory and quarantine stand in for the system's.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool addressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool addressSanitized = true;
#else
inline constexpr bool addressSanitized = false;
#endif
#else
inline constexpr bool addressSanitized = false;
#endif

// The fresh folder that HOME, the XDG folders and TMPDIR point into for this run.
const std::string& testRoot();
// A new empty folder below the test root, named after `name` and made unique.
// The text ends with '/'.
std::string freshDir(const std::string& name);
// The project's source folder, ending with '/'.
std::string sourceDir();
// The sanitizer setting ("ASAN_OPTIONS=...") for a test program started again
// under a real X server: its leak check at exit is off there, because the
// sanitizer's leak tracer itself can crash while the X driver's threads run
// (they carry thread-local storage of a library opened at run time); the same
// code is leak-checked by the tests on the built-in video driver.
std::string xChildSanitizerOptions();
// The shared data folder beside the project (OSTN15 shifts, OS test points),
// ending with '/'; empty when it is absent.
std::string sharedDataDir();

bool writeFile(const std::string& path, const std::string& bytes);
// The whole file; empty when it cannot be read (ok, when given, says which).
std::string readFile(const std::string& path, bool* ok = nullptr);

// True when an executable of that name is on PATH.
bool haveTool(const std::string& name);

struct ToolResult {
  int exitCode = -1; // the program's exit status; -1 when it could not start or was killed
  std::string out;   // standard output
  std::string err;   // standard error
};
// Runs a program with an argument list (no shell), feeding `input` to its
// standard input, and waits for it.
ToolResult runTool(const std::vector<std::string>& args, const std::string& input = "");
// Runs `fn` in a forked copy of this process (for limits or faults that must
// not reach the test itself) and waits for it: exitCode 0 and out its text
// when it returned, -1 when it died. The child ends without running the
// process's exit handlers.
ToolResult runInChild(const std::function<std::string()>& fn);
// Runs `fn` with the process's file-size limit at `bytes` and SIGXFSZ
// ignored, so that a write past the limit fails with EFBIG ("File too
// large") as on a full disk; the limit and the signal's handling are put
// back afterwards. Gives fn's result.
bool underFileSizeLimit(uint64_t bytes, const std::function<bool()>& fn);
// Runs `step` on a thread of its own and fails the test when it has not
// returned within 20 s: a reader left waiting on the pipe `fifo` is then let
// go by opening the pipe's writing end.
void returnsWithoutWaitingOnPipe(const std::string& fifo, const char* what,
                                 const std::function<void()>& step);

// The pictures of every test are judged one way: ImageMagick's count of the
// pixels of `a` that differ from `b` by more than `fuzzPercent` per channel;
// -1 when the two cannot be compared (a file missing, no `compare`).
long differingPixels(const std::string& a, const std::string& b, int fuzzPercent = 0);
// Compares `picture` with its reference picture `refPath` (relative to the
// source folder): at most `maxPixels` may differ by more than `fuzzPercent`.
// With KV_UPDATE_GOLDENS=1 in the environment it writes the reference instead.
::testing::AssertionResult matchesReference(const std::string& picture, const std::string& refPath,
                                            int fuzzPercent, long maxPixels);
// True when the run was asked to write reference pictures (KV_UPDATE_GOLDENS=1).
bool updatingReferences();

} // namespace kvtest

// Skips the current test, saying why, when a judge tool is not installed.
#define KV_NEED_TOOL(name)                                                                         \
  do {                                                                                             \
    if (!kvtest::haveTool(name)) GTEST_SKIP() << name << " is not installed";                      \
  } while (0)
