#pragma once
// The web services' start and end, run by the window's start and the
// headless start alike: reads the deployment file, settles the common data
// folder (made when missing), and sets the process-wide three-word lookups
// that the export writers start from; releaseWeb frees the web singletons.
#include <functional>
#include <string>

namespace korvane {

void installWeb();
void releaseWeb();

// The lookups the installer sets, for the bindings of the window's seams:
// the three-word address of a position (given the key), and the position of
// an address. Both answer false or empty with nothing asked when no key or
// no server is set. The position's request runs off the calling (window's)
// thread, which keeps drawing the windows meanwhile; Escape ends it (false).
bool webThreeWords(const std::string& key, double Long, double lat, std::string& words);
bool webWordsToPosition(const std::string& words, double& Long, double& lat);

// One turn of the window's loop while a lookup runs off the window's thread
// (its clicks, keys and paints answered); set by the application. Unset, the
// desktop's events are only read into the queue (pollWaitPump).
std::function<void()>& webWindowTurn();

} // namespace korvane
