#pragma once
// Shared by the fuzz targets: a private home folder for the program's settings
// and the input written to a file, for the readers that open files by name.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane::fuzz {

// Points HOME, the XDG folders and TMPDIR at a fresh folder; makes the program's environment.
void setUp();
// A file this build made at the top of its build folder (for example
// "epsg.db"): the copy in the run folder of scripts/fuzz's runs, else the
// build's own, found from the executable's place (<build>/fuzz/<folder>/).
// No path is built into the executable, so that its layout is the same
// whatever the checkout's path.
std::string buildFile(const char* name);
// Removes `folder` and what it holds when the fuzzer exits (a crashed run's
// folders stay, with the files it was writing).
void removeAtExit(const std::string& folder);
// Writes `data` to the file `name`, replacing it.
void writeFile(const std::string& name, const uint8_t* data, size_t size);
// Writes `data` to the target's input file, named "input" + `extension` in
// the private home folder, and returns its name.
const std::string& inputFile(const uint8_t* data, size_t size, const char* extension = ".dra");
// Takes one part off an input made of several files: a u16 (little-endian)
// length and that many bytes (as many as there are). fuzz/common/pack.py
// writes inputs of this form from real files.
std::string takePart(const uint8_t*& data, size_t& size);
// A round trip that did not hold: says what and why on standard error and
// aborts, which the fuzzer reports with the input.
[[noreturn]] void fail(const char* what, const std::string& detail);
// The same with the two texts that should have been equal.
[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b);

} // namespace korvane::fuzz
