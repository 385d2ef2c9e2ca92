// Twhat3words and its answer readers (nlohmann's JSON reader, no exceptions).
#include "web/r_what3words.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "foundation/r_messages.h"
#include "project/r_navKeys.h"
#include "web/r_Http.h"
#include "web/r_webDeploy.h"

namespace korvane {

namespace {

// The answer as an object; a discarded value for anything else.
nlohmann::json w3wParse(const std::string& json) {
  if (json.size() > size_t(kWebTextLimit)) return nlohmann::json::value_t::discarded;
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (!j.is_object()) return nlohmann::json::value_t::discarded;
  return j;
}

std::string w3wDegrees(double v) {
  return fixedText(v, 6);
}

} // namespace

bool isThreeWords(const std::string& words, std::string& clean) {
  clean = words.rfind("///", 0) == 0 ? words.substr(3) : words;
  int32_t parts = 1;
  size_t wordLen = 0;
  for (unsigned char c : clean) {
    if (c == '.') {
      if (wordLen == 0) return false;
      ++parts;
      wordLen = 0;
    } else if (c <= ' ' || c == 127) {
      return false;
    } else {
      ++wordLen;
    }
  }
  return parts == 3 && wordLen > 0 && clean.size() <= 200;
}

std::string w3wEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool readW3wWords(const std::string& json, std::string& words) {
  const nlohmann::json j = w3wParse(json);
  if (j.is_discarded()) return false;
  const auto it = j.find("words");
  if (it == j.end() || !it->is_string()) return false;
  words = it->get<std::string>();
  return !words.empty();
}

bool readW3wCoords(const std::string& json, double& Long, double& lat, std::string& nearest) {
  const nlohmann::json j = w3wParse(json);
  if (j.is_discarded()) return false;
  nearest.clear();
  if (const auto np = j.find("nearestPlace"); np != j.end() && np->is_string())
    nearest = np->get<std::string>();
  const auto c = j.find("coordinates");
  if (c == j.end() || !c->is_object()) return false;
  const auto lng = c->find("lng"), la = c->find("lat");
  if (lng == c->end() || la == c->end() || !lng->is_number() || !la->is_number()) return false;
  Long = lng->get<double>();
  lat = la->get<double>();
  return true;
}

Twhat3words::Twhat3words() : key(what3wordsKey()) {}
Twhat3words::Twhat3words(const std::string& k) : key(k) {}

bool Twhat3words::ask(const std::string& path, std::string& body) {
  lastError.clear();
  if (key.empty()) {
    lastError = "no what3words key is stored";
    return false;
  }
  if (stopOnTransportFailure && transportFailed) {
    lastError = "the what3words service failed earlier";
    return false;
  }
  const std::string server = webDeploy().what3words;
  if (server.empty()) {
    lastError = "no what3words server is set in the deployment file";
    return false;
  }
  std::string why;
  int32_t status = 0;
  // The key goes in a header: addresses end up in the logs of servers and
  // proxies on the way.
  if (getRequest(server, path, body, why, &status, {"X-Api-Key: " + key}, cancel)) return true;
  // the platform writes the key as "***"; an encoded key is taken out too
  for (const std::string& k : {key, w3wEncode(key)})
    for (size_t at; !k.empty() && (at = why.find(k)) != std::string::npos;)
      why.replace(at, k.size(), "***");
  lastError = "what3words: " + why;
  if (cancel && cancel()) return false; // the user's, not the service's
  // An address the service does not know (400, 404) leaves the next ones to
  // ask; no answer, a refused key or a spent quota ends a series.
  if (status == 400 || status == 404) return false;
  if (!transportFailed && stopOnTransportFailure)
    webLog(lastError + "; no more addresses are asked for");
  transportFailed = true;
  return false;
}

std::string Twhat3words::getThreeWords(double Long, double lat) {
  std::string body, words;
  if (!ask("v3/convert-to-3wa?coordinates=" + w3wDegrees(lat) + "%2C" + w3wDegrees(Long), body))
    return {};
  if (!readW3wWords(body, words)) {
    lastError = "the what3words answer holds no address";
    return {};
  }
  return words;
}

bool Twhat3words::getCoords(const std::string& words, double& Long, double& lat,
                            std::string& nearest) {
  nearest.clear();
  std::string clean, body;
  if (!isThreeWords(words, clean)) {
    lastError = "not three words joined by dots";
    return false;
  }
  if (!ask("v3/convert-to-coordinates?words=" + w3wEncode(clean), body)) return false;
  if (!readW3wCoords(body, Long, lat, nearest)) {
    lastError = "the what3words answer holds no position";
    return false;
  }
  return true;
}

bool Twhat3words::getCoords(const std::string& words, double& Long, double& lat) {
  std::string nearest;
  return getCoords(words, Long, lat, nearest);
}

} // namespace korvane
