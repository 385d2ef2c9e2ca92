// The data options' keys, defaults and storage: which built-in object
// values an attribute form or table shows, kept per group in the column
// settings file.
#include "tables/r_dataOptionStore.h"

#include <algorithm>

#include "foundation/r_ini.h"
#include "storage/r_File.h"

namespace korvane {

namespace {

constexpr const char kLiveSection[] = "live field options";

constexpr const char kLiveFields[] = "live";
constexpr const char kLiveFieldKey[] = "field:ZQ:";

struct TdataOptionKey {
  const char* key;
  int32_t type, width;
  int32_t number; // of the built-in column in the live layer's default fields; 0 for none
};
// The type and width stored with each key as a column setting.
constexpr TdataOptionKey kDataOptionKeys[] = {
    {"ZQ:obtype", -3, 80, 3},     {"ZQ:id", -4, 80, 4},       {"ZQ:style", 3, 80, 2},
    {"ZQ:stylename", 1, 200, 16}, {"ZQ:caption", 1, 200, 10}, {"ZQ:multicaption", 1, 200, 0},
    {"ZQ:datafirst", 1, 200, 0},  {"ZQ:area", 6, 80, 5},      {"ZQ:hectares", 6, 80, 8},
    {"ZQ:acres", 6, 80, 9},       {"ZQ:length", 6, 80, 6},
};

const TdataOptionKey* dataOptionKey(const std::string& key) {
  for (const TdataOptionKey& k : kDataOptionKeys)
    if (key == k.key) return &k;
  return nullptr;
}

bool dataOffByDefault(const std::string& key) {
  return key == "ZQ:stylename" || key == "ZQ:datafirst";
}

const TdataOptionKey* liveFieldKey(int32_t number) {
  for (const TdataOptionKey& k : kDataOptionKeys)
    if (number > 0 && k.number == number) return &k;
  return nullptr;
}

std::string liveFieldEntry(int32_t number, bool shown) {
  return std::string(shown ? "yes," : "no,") + (number == 10 ? "200" : "80");
}

// The live layer's option as the default fields of the section "live"
// store it: true or false, or none.
int32_t liveFieldShown(TZQini& ini, const TdataOptionKey& k) {
  if (k.number == 0) return -1;
  const std::string v = ini.readString(kLiveFields, kLiveFieldKey + std::to_string(k.number), "");
  if (v.empty()) return -1;
  return v.rfind("yes", 0) == 0 ? 1 : 0;
}

} // namespace

std::string liveFieldOption(TZQini& ini, int32_t number) {
  const TdataOptionKey* k = liveFieldKey(number);
  return k ? ini.readString(kLiveSection, k->key, "") : std::string();
}

void mirrorLiveFieldOption(TZQini& ini, int32_t number, bool shown) {
  if (const TdataOptionKey* k = liveFieldKey(number))
    ini.writestring(kLiveSection, k->key, shown ? "yes" : "no");
}

bool dataOption(const std::string& group, const std::string& key, TStrings* fieldOptions) {
  const bool def = !dataOffByDefault(key);
  if (!recent) return def;
  if (group == kDataOptionsLiveGroup) {
    // The option's own entry first, then the default fields of the live
    // layer that the Resources tab keeps.
    TZQini& ini = recent->dataSettings();
    const std::string own = ini.readString(kLiveSection, key, "");
    if (!own.empty()) return own == "yes";
    const TdataOptionKey* k = dataOptionKey(key);
    const int32_t shown = k ? liveFieldShown(ini, *k) : -1;
    return shown < 0 ? def : shown == 1;
  }
  return recent->ColVisible(fieldOptions, group, key);
}

void storeDataOption(const std::string& group, const std::string& key, bool checked,
                     TStrings* fieldOptions) {
  if (!recent) return;
  const TdataOptionKey* k = dataOptionKey(key);
  if (group == kDataOptionsLiveGroup && k && k->number > 0) {
    // The default fields of the live layer follow, all nine at once when
    // there are none yet, so that they show what the form shows.
    TZQini& ini = recent->dataSettings();
    TiniLines* sec = ini.getSection(kLiveFields);
    const bool none =
        !sec || std::none_of(sec->strings().begin(), sec->strings().end(),
                             [](const std::string& l) { return l.rfind(kLiveFieldKey, 0) == 0; });
    for (const TdataOptionKey& o : kDataOptionKeys)
      if (o.number > 0 && (&o == k || none))
        ini.writestring(kLiveFields, kLiveFieldKey + std::to_string(o.number),
                        liveFieldEntry(o.number, &o == k ? checked : dataOption(group, o.key)));
  }
  recent->updateCol(fieldOptions, group, key, k ? k->type : 1, k ? k->width : 80, checked);
  if (group == kDataOptionsLiveGroup)
    recent->dataSettings().writestring(kLiveSection, key, checked ? "yes" : "no");
}

} // namespace korvane
