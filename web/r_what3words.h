#pragma once
// The what3words client: converts between WGS84 longitude/latitude and
// three-word addresses through the version 3 web API of the deployment's
// what3words server, with the user's key from the secret store. Without a key
// it sends nothing. It touches no window, so exports may call it off the main
// thread; a client used for many objects stops asking after its first
// transport failure and says so once in the log.
#include <functional>
#include <string>

namespace korvane {

class Twhat3words {
public:
  // key := the secret store's what3words key (a key left in the settings
  // file moves there first); empty when none is stored.
  Twhat3words();
  // A client with the given key (empty: none).
  explicit Twhat3words(const std::string& key);

  // The three-word address of a position (degrees); empty when there is no
  // key, the request fails (cause in lastError) or the answer holds none.
  std::string getThreeWords(double Long, double lat);
  // The position (degrees) and nearest place of a three-word address: true
  // when the service knows it. False (cause in lastError) without a key, for
  // words that are not three words joined by dots, a failed request or an
  // answer without the position.
  bool getCoords(const std::string& words, double& Long, double& lat, std::string& nearest);
  bool getCoords(const std::string& words, double& Long, double& lat);

  std::string key;                     // the API key; never logged or shown
  std::string lastError;               // the cause of the last failure, without the key
  bool stopOnTransportFailure = false; // after one request without an answer, or with the key or
                                       // quota refused, ask no more
  bool transportFailed = false;        // a request failed (the latch of the above)
  // Polled during a request, from the thread that asks; true ends it
  // ("cancelled"). May be empty.
  std::function<bool()> cancel;

private:
  bool ask(const std::string& path, std::string& body);
};

// Three words joined by dots (an optional leading "///" is dropped): each word
// non-empty, without blanks, control characters or dots. `clean` receives the
// words without the "///".
bool isThreeWords(const std::string& words, std::string& clean);
// Percent-encodes everything but letters, digits and "-._~".
std::string w3wEncode(const std::string& text);
// The "words" member of an answer; false for text that is not a JSON object
// or has no string member "words".
bool readW3wWords(const std::string& json, std::string& words);
// The "coordinates" member's "lng" and "lat" numbers and the "nearestPlace"
// string (empty when missing) of an answer; false when either number is missing.
bool readW3wCoords(const std::string& json, double& Long, double& lat, std::string& nearest);

} // namespace korvane
