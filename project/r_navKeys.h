#pragma once
// What the navigation commands keep below the windows: the three-word address
// service's key in the platform's secret store, and the box of longitudes and
// latitudes that counts as the UK.
#include <string>

namespace korvane {

// The three-word address service's key, kept in the platform's secret store
// and never in the settings file, the log or a message. A key still found
// under [settings] "w3w key" of the settings file moves to the store once and
// leaves the file (it stays there only when the store refuses it). Empty when
// none is stored.
std::string what3wordsKey();
// Stores the three-word address service's key in the secret store (an empty
// key removes it) and takes any copy out of the settings file. False when the
// store refuses it.
bool storeWhat3wordsKey(const std::string& key);
// Whether the three-word commands are offered: a key is stored.
bool what3wordsOffered();

// True for a longitude and latitude inside the UK box (edges excluded).
bool insideUKBox(double Long, double lat);

} // namespace korvane
