// The three-word address service's key in the secret store, and the UK box.
#include "project/r_navKeys.h"

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "platform/shell/sh_secrets.h"

namespace korvane {

namespace {
const char* const navKeysStoreKey = "what3words key";
} // namespace

bool storeWhat3wordsKey(const std::string& key) {
  const bool ok = key.empty() ? platform::deleteSecret(navKeysStoreKey)
                              : platform::storeSecret(navKeysStoreKey, key);
  TZQini& ini = settings();
  if (ini.valueExists("settings", "w3w key")) {
    ini.EraseValue("settings", "w3w key");
    ini.save();
  }
  return ok;
}

std::string what3wordsKey() {
  const char* const storeKey = navKeysStoreKey;
  TZQini& ini = settings();
  const std::string old = ini.readString("settings", "w3w key", "");
  if (!old.empty() && platform::storeSecret(storeKey, old)) {
    // Written at once: a key in clear must not wait in the file for a clean exit.
    ini.EraseValue("settings", "w3w key");
    ini.save();
  }
  std::string key;
  if (!platform::loadSecret(storeKey, key)) key.clear();
  return key;
}

bool what3wordsOffered() {
  return !what3wordsKey().empty();
}

bool insideUKBox(double Long, double lat) {
  return Long > -8 && Long < 2 && lat > 49 && lat < 61;
}

} // namespace korvane
