// Scripts on arbitrary bytes: the input as a whole script (checked, then
// run with every parsed command handed to a receiver that only looks at
// it), as the text form of several blocks ("|" a line break, "file=" lines
// loading the script file itself, which must be skipped) and line by line
// as one-block texts. Each command number parsed must name its keyword and
// the keyword the number.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"
#include "project/r_macro.h"

using namespace korvane;

namespace {

void checkCommand(int32_t command) {
  if (command < 0) return;
  const std::string name = Tmacro::macroName(command);
  if (!name.empty() && Tmacro::getMacroCommand(name) != command) {
    std::fprintf(stderr, "command %d is named \"%s\", which reads back otherwise\n", command,
                 name.c_str());
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string file = fuzz::scratchFile("in.script", data, size);
  Tmacro m;
  int32_t handed = 0;
  m.onMacro = [&](TzqObject* sender) {
    if (sender != &m.mr) std::abort();
    checkCommand(m.mr.command);
    ++handed;
  };
  m.RunScript(file);
  TStrings lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < 512) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  m.ValidScript(lines);
  m.RunScript(lines);
  checkCommand(m.Load("file=" + file + "|" + text));
  for (size_t i = 0; i < lines.size() && i < 32; ++i) {
    m.Valid(lines[i]);
    checkCommand(m.Load(lines[i]));
  }
  return 0;
}
