// A file set's journal as a killed save leaves it, for the set "a.shp": the
// text read as a journal must write back to a text that reads the same, and
// finishing it in a folder of its own, beside the files it may name, must
// leave every file there.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_common.h"
#include "platform/core/pl_saveSet.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    fuzz::setUp();
    ready = true;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<platform::TsaveSetStep> steps, back;
  if (platform::parseSetJournal(text, "a.shp", steps)) {
    if (!platform::parseSetJournal(platform::setJournalText(steps), "a.shp", back) ||
        back.size() != steps.size())
      fuzz::fail("journal round trip", text, platform::setJournalText(steps));
    for (size_t i = 0; i < steps.size(); ++i)
      if (back[i].remove != steps[i].remove || back[i].temp != steps[i].temp ||
          back[i].target != steps[i].target)
        fuzz::fail("journal step", steps[i].target, back[i].target);
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "setjournal";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "set", ec);
  for (const char* f :
       {"a.shp", "a.dbf", "a.part-0123456789abcdef.shp", "a.part-0123456789abcdef.dbf", "b.shp"})
    fuzz::writeFile((dir / "set" / f).string(), data, size > 16 ? 16 : size);
  fuzz::writeFile((dir / "outside").string(), data, 0);
  fuzz::writeFile((dir / "set" / "a.shp.part-0000000000000000.journal").string(), data, size);
  platform::finishSetSaves((dir / "set").string());
  if (!fs::exists(dir / "outside") || !fs::exists(dir / "set" / "b.shp"))
    fuzz::fail("journal finish", "a file outside the set was taken");
  return 0;
}
