#pragma once
// A store for secrets such as web API keys: the desktop's Secret Service
// (through libsecret) when one answers, else a file in the user's data folder
// that only the user can read (mode 0600). Secret values are never logged and
// never appear in error texts.
#include <string>

namespace korvane::platform {

// Stores a secret under a key (any text); replaces an earlier value.
bool storeSecret(const std::string& key, const std::string& value);
// Reads a secret; false (value untouched) when none is stored under the key.
bool loadSecret(const std::string& key, std::string& value);
// Removes a secret; true when none is left under the key.
bool deleteSecret(const std::string& key);

// Reads a file that holds a secret (a key file a deployment names): it must be
// a regular file, not a link, that neither the group nor others may read or
// write (mode 0600 or stricter), of at most `maxBytes`. False with the cause
// recorded (the contents never appear in it) otherwise.
bool readPrivateFile(const std::string& path, std::string& text, size_t maxBytes = 4096);

} // namespace korvane::platform
