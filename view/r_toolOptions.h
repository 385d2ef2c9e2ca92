#pragma once
// The tool options file "tool options.ini" in the configuration folder: the
// one settings object every map tool reads its options from. Groups "units"
// (measurement units and decimals) and "options" (everything else). Yes/no
// values are "yes" and "no"; numbers use '.'; style uids are unsigned
// decimals. A missing file is an empty file: every read gives its default.
// Keys that nothing here knows stay in the file and are written back as read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class TZQini;
class TunitsRec;

constexpr const char* kToolOptionsFile = "tool options.ini";

// One key of the file with the default its main reader uses.
struct TtoolOptionKey {
  const char* group;
  const char* key;
  char type;       // 'b' yes/no, 'i' integer, 'u' unsigned, 'f' number, 's' text
  const char* def; // default as text ("yes"/"no" for yes/no keys)
};

// Every key of the file, groups "units" then "options".
const std::vector<TtoolOptionKey>& toolOptionKeys();

// configDir + "tool options.ini" (configDir may end in '/' or not).
std::string toolOptionsPath(const std::string& configDir);
// Opens the file (missing: empty, created at the first save when changed).
std::unique_ptr<TZQini> openToolOptions(const std::string& configDir);

// True only when the stored text is "yes"; `def` when the key is missing.
bool readYesNo(const TZQini& ini, const std::string& group, const std::string& key, bool def);
bool writeYesNo(TZQini& ini, const std::string& group, const std::string& key, bool value);

// Group "units" into the units object: "linear" (2), "area" (102),
// "decplaces" (2), "area decplaces" (2).
void readToolUnits(const TZQini& ini, TunitsRec& units);

// Object types of the style uid keys (drawing model codes).
// "point uid" 2000000000, "line uid" 1000000000, "polygon uid" 0,
// "text uid" 3000000000 when missing; 0 for any other type.
uint32_t currentStyleUid(const TZQini& ini, int32_t objectType);
// The key of an object type ("point uid"...), empty for other types.
const char* styleUidKey(int32_t objectType);

} // namespace korvane
