// Settings files on arbitrary bytes, read from a file as the program reads
// them. Every value is read as text, number, colour and byte block; the text
// form written from what was read must read back to the same text, and every
// value written into a fresh settings object (as text and in its typed forms)
// must read back as written, also after a save to a file and a new read.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "fuzz/common/fuzz_common.h"
#include "fuzz/foundation/scratch_folder.h"

using namespace korvane;

namespace {

// Any text can be a value (line breaks are written escaped), so a key is
// missing only when two different defaults both come back.
const std::string kMissing = "\n";
const std::string kMissing2 = "\r";

bool hasKey(TZQini& ini, const std::string& section, const std::string& key) {
  return ini.readString(section, key, kMissing) != kMissing ||
         ini.readString(section, key, kMissing2) != kMissing2;
}

// Copies the first occurrence of each section and key of `in` into `out`
// through the writers, checking that each value reads back at once.
void copyValues(TZQini& in, TZQini& out) {
  for (const TiniSection& s : in.sections()) {
    if (out.sectionExists(s.name)) continue;
    TStrings keys;
    in.ReadSection(s.name, keys);
    for (const std::string& key : keys) {
      if (hasKey(out, s.name, key)) continue;
      if (!hasKey(in, s.name, key)) std::abort(); // a key it listed itself
      const std::string value = in.readString(s.name, key, kMissing);
      if (out.writestring(s.name, key, value) && out.readString(s.name, key, kMissing) != value)
        std::abort();
    }
  }
}

// The typed readers of one value, and their writers into `out` under fixed keys.
void typedValues(TZQini& in, const std::string& section, const std::string& key, TZQini& out) {
  const int32_t i = in.readInteger(section, key, 0);
  if (!out.writeInteger("typed", "i", i) || out.readInteger("typed", "i", 1) != i) std::abort();
  const uint32_t c = in.readCardinal(section, key, 7);
  if (!out.writeCardinal("typed", "c", c) || out.readCardinal("typed", "c", c + 1) != c)
    std::abort();
  const double d = in.readFloat(section, key, 0);
  if (std::isfinite(d) && std::fabs(d) < 1e15) {
    if (!out.writeFloat("typed", "d", d)) std::abort();
    const double back = out.readFloat("typed", "d", 0);
    if (!(std::fabs(back - d) <= 1e-8 + std::fabs(d) * 1e-15)) std::abort();
  }
  const int32_t rgb = in.readRGB(section, key, 0x123456);
  if (!out.writeRGB("typed", "rgb", rgb) || out.readRGB("typed", "rgb", 0) != rgb) std::abort();
  std::vector<uint8_t> mem, back;
  in.readBinaryStream(section, key, mem);
  if (!out.writeBinaryStream("typed", "mem", mem)) std::abort();
  out.readBinaryStream("typed", "mem", back);
  if (back != mem) std::abort();
  in.readFilename(section, key, "");
}

std::string saved; // the file the settings are saved to

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  saved = fuzz::scratchFolder() + "/saved.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = fuzz::scratchFile("input.ini", data, size);
  TZQini in(file, true);
  if (!in.valid) return 0;

  // The text form reads back to itself.
  const std::string text = in.asText();
  if (TZQini::fromText(text)->asText() != text) std::abort();

  TZQini out;
  copyValues(in, out);
  for (const TiniSection& s : in.sections()) {
    TStrings keys;
    in.ReadSection(s.name, keys);
    for (const std::string& key : keys) typedValues(in, s.name, key, out);
    TStrings values;
    in.ReadSectionValues(s.name, values);
  }

  // What was written survives a save and a new read.
  if (!out.saveAs(saved)) std::abort();
  TZQini again(saved, true);
  if (again.asText() != out.asText()) std::abort();
  TZQini check;
  copyValues(again, check);
  return 0;
}
