// Text tokens. Operations: TtokenMan (the custom tokens file read),
// getToken, tokenExists, addQueryTokens, getAll, getSys, detoken, save.
//
// The custom tokens file is written only when its tokens were edited, under
// a temporary name renamed over it, so that a crash while writing keeps the
// old file whole.
#include "page/model/r_tokenMan.h"

#include <cmath>

#include "foundation/r_date.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"

namespace korvane {

std::unique_ptr<TtokenMan> tokenman;

namespace {

bool tokenValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t c = uint8_t(s[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + size_t(n) >= s.size() + (n == 0 ? 1 : 0)) {
      if (n != 0) return false;
    }
    for (int k = 1; k <= n; ++k)
      if (i + size_t(k) >= s.size() || (uint8_t(s[i + size_t(k)]) >> 6) != 2) return false;
    i += size_t(n) + 1;
  }
  return true;
}

std::string tokenLatin1ToUtf8(const std::string& s) {
  std::string out;
  for (char ch : s) {
    const uint8_t c = uint8_t(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 63));
    }
  }
  return out;
}

std::string tokenUtf8ToLatin1(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = uint8_t(s[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c >> 5) == 6 && i + 1 < s.size()) {
      const uint32_t u = (uint32_t(c & 31) << 6) | (uint8_t(s[i + 1]) & 63);
      out += u < 256 ? char(u) : '?';
      ++i;
    } else {
      out += '?';
      while (i + 1 < s.size() && (uint8_t(s[i + 1]) >> 6) == 2) ++i;
    }
  }
  return out;
}

std::string tokenName(const std::string& line) {
  return line.substr(0, line.find('='));
}

std::string tokenValue(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

} // namespace

int32_t tokenLine(const TStrings& lines, const std::string& name) {
  const std::string want = asciiLower(name);
  for (size_t i = 0; i < lines.size(); ++i)
    if (asciiLower(tokenName(lines[i])) == want) return int32_t(i);
  return -1;
}

TtokenMan::TtokenMan(const std::string& filename, bool ukenabled)
    : TzqObject("TtokenMan"), fname(filename) {
  if (!dateman) createDateMan();
  fcreated = dateman->NowJD() - 2415018.5; // days since 30 December 1899
  fixed = {"project title=unnamed",
           "project file=",
           "project file short=",
           "notes=",
           "scale=10000",
           "centre x=100000",
           "centre y=100000",
           "long date=" + dateman->LongDateStrDT(fcreated),
           "short date=" + dateman->shortDateStrDT(fcreated),
           "projection=unknown",
           "gazetteer location="};
  if (ukenabled) {
    fixed.push_back("OS6=");
    fixed.push_back("OS8=");
    fixed.push_back("OS10=");
  }
  if (fname.empty() || !osFiles().FileExists(fname)) return;
  // only a regular file: a pipe named as the tokens is never waited on
  std::string text, why;
  if (!platform::readRegularFile(fname, text, why)) {
    log("tokens not read: " + fname + ": " + why);
    return;
  }
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    fbom = true;
    text.erase(0, 3);
  } else if (!tokenValidUtf8(text)) {
    flegacy = true;
    text = tokenLatin1ToUtf8(text);
  }
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) list.push_back(line);
    at = end + 1;
  }
}

TtokenMan::~TtokenMan() {
  save();
}

bool TtokenMan::save() {
  setproc("save");
  ProcGuard guard(*this);
  if (!changed || fname.empty()) return true;
  std::string text = fbom ? "\xEF\xBB\xBF" : "";
  for (const std::string& line : list) text += line + "\n";
  if (flegacy) text = tokenUtf8ToLatin1(text);
  std::string why;
  if (!platform::saveFileBytes(fname, text, why)) {
    seterr("cannot write " + fname + ": " + why);
    return guard.fail();
  }
  changed = false;
  return true;
}

std::string TtokenMan::getToken(const std::string& key) {
  log("tokens " + key);
  if (key.rfind("data:", 0) == 0) return "";
  if (projectTokens) {
    const int32_t i = tokenLine(*projectTokens, key);
    if (i >= 0) return tokenValue((*projectTokens)[size_t(i)]);
  }
  if (const int32_t i = tokenLine(list, key); i >= 0) return tokenValue(list[size_t(i)]);
  const std::string k = asciiLower(key);
  if (k == "project name" || k == "project title") return projectName;
  if (k == "project file") return projectFile;
  if (k == "project file short") {
    const size_t cut = projectFile.find_last_of("\\/");
    return cut == std::string::npos ? projectFile : projectFile.substr(cut + 1);
  }
  if (k == "notes") return projectNotes;
  if (k == "gazetteer location") {
    this->key = std::string();
    if (onNeedLocation) onNeedLocation(this);
    return std::string(this->key);
  }
  const int32_t f = tokenLine(fixed, k);
  if (f < 0) return k;
  if (view) {
    if (k == "scale") return units ? units->scalestr(view->scale()) : tokenValue(fixed[size_t(f)]);
    if (k == "centre x") return osNumbers().DoubleToStr(view->centrex, 0);
    if (k == "centre y") return osNumbers().DoubleToStr(view->centrey, 0);
    if (k == "projection") return view->projection.empty() ? "unknown" : view->projection;
    if (units && (k == "os6" || k == "os8" || k == "os10"))
      return units->OrdnanceSurveyStr(view->centrex, view->centrey,
                                      k == "os6"   ? u_os6
                                      : k == "os8" ? u_os8
                                                   : u_os10);
  }
  return tokenValue(fixed[size_t(f)]);
}

bool TtokenMan::tokenExists(const std::string& key) const {
  if (projectTokens && tokenLine(*projectTokens, key) >= 0) return true;
  return tokenLine(list, key) >= 0 || tokenLine(fixed, key) >= 0;
}

void TtokenMan::addQueryTokens(TStrings& lines) const {
  lines.push_back("<project name>");
  if (projectTokens)
    for (const std::string& l : *projectTokens) lines.push_back("<" + tokenName(l) + ">");
  for (const std::string& l : list) lines.push_back("<" + tokenName(l) + ">");
}

const TStrings& TtokenMan::getAll(std::vector<int32_t>* kinds) {
  flist.clear();
  if (kinds) kinds->clear();
  if (projectTokens)
    for (const std::string& l : *projectTokens) {
      flist.push_back(l);
      if (kinds) kinds->push_back(2);
    }
  for (const std::string& l : list) {
    flist.push_back(l);
    if (kinds) kinds->push_back(0);
  }
  for (const std::string& l : fixed) {
    flist.push_back(l);
    if (kinds) kinds->push_back(1);
  }
  return flist;
}

const TStrings& TtokenMan::getSys(std::vector<int32_t>* kinds) {
  flist.clear();
  if (kinds) kinds->clear();
  for (const std::string& l : list) {
    flist.push_back(l);
    if (kinds) kinds->push_back(0);
  }
  for (const std::string& l : fixed) {
    flist.push_back(l);
    if (kinds) kinds->push_back(1);
  }
  return flist;
}

std::string TtokenMan::detoken(const std::string& text) {
  log("detoken " + text);
  std::string out, name;
  bool in = false;
  for (char c : text) {
    if (!in) {
      if (c == '<') {
        in = true;
        name.clear();
      } else {
        out += c;
      }
    } else if (c == '>') {
      out += getToken(name);
      in = false;
    } else if (c == '<') {
      out += '<';
      in = false;
    } else {
      name += c;
    }
  }
  log("end detoken " + out);
  return out;
}

bool tokenNameValid(const std::string& name, std::string& why) {
  size_t a = 0, b = name.size();
  while (a < b && (name[a] == ' ' || name[a] == '\t')) ++a;
  while (b > a && (name[b - 1] == ' ' || name[b - 1] == '\t')) --b;
  if (a == b) {
    why = "a token needs a name";
    return false;
  }
  for (char c : name)
    if (c == '=' || c == '<' || c == '>' || c == '\n' || c == '\r') {
      why = c == '\n' || c == '\r' ? std::string("a token name cannot hold a line break")
                                   : std::string("a token name cannot hold \"") + c + "\"";
      return false;
    }
  return true;
}

TStrings tokenFileLines(const std::string& text, int32_t& skipped) {
  TStrings out;
  skipped = 0;
  size_t s = 0;
  while (s <= text.size()) {
    size_t e = text.find('\n', s);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(s, e - s);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) {
      const size_t eq = line.find('=');
      std::string why;
      if (eq == std::string::npos || !tokenNameValid(line.substr(0, eq), why))
        ++skipped;
      else
        out.push_back(line);
    }
    if (e == text.size()) break;
    s = e + 1;
  }
  return out;
}

} // namespace korvane
