// The XYZ service rows: checks, reading and writing.
#include "web/r_wmtsServices.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

bool wmtsForbidden(unsigned char c) {
  return c < 32 || c == 127 || c == '=' || c == '[' || c == ']' || c == '|';
}

std::string wmtsTrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

} // namespace

bool wmtsNameValid(const std::string& name) {
  if (name.empty() || wmtsTrim(name) != name) return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return wmtsForbidden((unsigned char)c); });
}

std::string wmtsNameMended(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (wmtsForbidden((unsigned char)c)) c = '_';
  s = wmtsTrim(s);
  return s.empty() ? "unnamed" : s;
}

bool wmtsUrlValid(const std::string& url) {
  if (url.empty()) return true;
  for (char c : url)
    if ((unsigned char)c < 32 || c == 127 || c == '|') return false;
  const std::string l = asciiLower(url.substr(0, 8));
  const size_t at = l.rfind("https://", 0) == 0 ? 8 : l.rfind("http://", 0) == 0 ? 7 : 0;
  return at > 0 && url.size() > at && url[at] != '/';
}

bool wmtsSameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

std::string wmtsUniqueName(const std::vector<std::string>& names, const std::string& name) {
  const auto taken = [&names](const std::string& n) {
    return std::any_of(names.begin(), names.end(),
                       [&n](const std::string& o) { return wmtsSameName(o, n); });
  };
  if (!taken(name)) return name;
  for (int64_t i = 1;; ++i) {
    const std::string n = name + " (" + std::to_string(i) + ")";
    if (!taken(n)) return n;
  }
}

void wmtsReadServices(const std::string& text, std::vector<TwmtsService>& list, int32_t* refused) {
  if (refused) *refused = 0;
  size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  if (text.size() <= start || text[start] != '[') return;
  std::vector<std::string> names;
  for (const TwmtsService& s : list) names.push_back(s.name);
  TwmtsService cur;
  bool open = false;
  const auto finish = [&]() {
    if (!open) return;
    open = false;
    if (!wmtsUrlValid(cur.url)) {
      if (refused) ++*refused;
      return;
    }
    cur.name = wmtsUniqueName(names, wmtsNameMended(cur.name));
    names.push_back(cur.name);
    list.push_back(cur);
  };
  bool seenUrl = false, seenLevel = false;
  size_t at = start;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    if (!line.empty() && line[0] == '[') {
      finish();
      // The section name runs to the last "]" of the line.
      const size_t close = line.rfind(']');
      cur = TwmtsService{};
      cur.name =
          close == std::string::npos || close == 0 ? line.substr(1) : line.substr(1, close - 1);
      open = true;
      seenUrl = seenLevel = false;
      continue;
    }
    if (!open) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = asciiLower(wmtsTrim(line.substr(0, eq)));
    const std::string value = wmtsTrim(line.substr(eq + 1));
    if (key == "url" && !seenUrl) {
      cur.url = value;
      seenUrl = true;
    } else if (key == "level" && !seenLevel) {
      seenLevel = true;
      int32_t v = 19;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
      cur.level =
          r.ec == std::errc() && r.ptr == value.data() + value.size() && v >= 0 && v <= 30 ? v : 19;
    }
  }
  finish();
}

std::string wmtsServicesText(const std::vector<TwmtsService>& list) {
  std::string t;
  for (const TwmtsService& s : list)
    t += "[" + s.name + "]\r\nurl=" + s.url + "\r\nlevel=" + std::to_string(s.level) + "\r\n\r\n";
  return t;
}

bool wmtsLoadServices(const std::string& file, std::vector<TwmtsService>& list, std::string& why,
                      int32_t* refused) {
  std::string text;
  constexpr size_t kMax = size_t(16) << 20;
  if (!platform::readRegularFile(file, text, why, kMax + 1)) {
    why = "cannot read " + file + ": " + why;
    return false;
  }
  if (text.size() > kMax) {
    why = file + " is larger than 16 MiB";
    return false;
  }
  wmtsReadServices(text, list, refused);
  return true;
}

bool wmtsSaveServices(const std::string& file, const std::vector<TwmtsService>& list,
                      std::string& why) {
  return platform::saveFileBytes(file, wmtsServicesText(list), why);
}

} // namespace korvane
