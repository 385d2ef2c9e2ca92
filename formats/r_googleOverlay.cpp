// isGooglePresent, desktopExecArgs and TgoogleOverlay: the KMZ ground
// overlay of the map and the start of the desktop's KMZ program.
#include "formats/r_googleOverlay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "coords/r_LL.h"
#include "formats/r_xmlLite.h"
#include "formats/r_xml_internal.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_zip.h"
#include "platform/core/pl_save.h"
#include "platform/shell/sh_process.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

struct GoogleFound {
  std::string program;           // full path
  std::string exec;              // the desktop entry's Exec value
  std::vector<std::string> args; // the argument list without the file
};
GoogleFound& googleFound() {
  static GoogleFound f;
  return f;
}

// The desktop entry file of a desktop file id, searched in the XDG data folders.
std::string googleDesktopFile(const std::string& id) {
  std::vector<std::string> dirs;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home)
    dirs.push_back(home);
  else if (const char* h = std::getenv("HOME"))
    dirs.push_back(std::string(h) + "/.local/share");
  const char* data = std::getenv("XDG_DATA_DIRS");
  std::string all = data && *data ? data : "/usr/local/share/:/usr/share/";
  std::istringstream in(all);
  std::string d;
  while (std::getline(in, d, ':'))
    if (!d.empty()) dirs.push_back(d);
  for (const std::string& dir : dirs) {
    const std::string f = dir + "/applications/" + id;
    std::error_code ec;
    if (fs::is_regular_file(f, ec)) return f;
  }
  return {};
}

// A desktop entry value with its escapes (\s \n \t \r \\) read.
std::string googleUnescape(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 >= v.size()) {
      out.push_back(v[i]);
      continue;
    }
    const char c = v[++i];
    out.push_back(c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
  }
  return out;
}

// "%" followed by two hexadecimal digits for every byte outside the
// unreserved set of URIs.
std::string googlePercent(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(char(c));
    } else {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  return out;
}

} // namespace

std::vector<std::string> desktopExecArgs(const std::string& exec, const std::string& file) {
  const std::string v = googleUnescape(exec);
  std::vector<std::string> args;
  bool placed = false;
  size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    if (i >= v.size()) break;
    std::string tok;
    bool quoted = false, hadCode = false, fileHere = false;
    while (i < v.size() && (quoted || (v[i] != ' ' && v[i] != '\t'))) {
      const char c = v[i++];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i < v.size()) {
        tok.push_back(v[i++]);
      } else if (!quoted && c == '%' && i < v.size()) {
        const char code = v[i++];
        if (code == '%') {
          tok.push_back('%');
        } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
          hadCode = true;
          if (!placed) fileHere = true;
        } else {
          hadCode = true; // other codes give nothing
        }
      } else {
        tok.push_back(c);
      }
    }
    if (quoted) return {}; // an unterminated quote
    if (fileHere) {
      args.push_back(tok + file);
      placed = true;
    } else if (!tok.empty() || !hadCode) {
      args.push_back(tok);
    }
  }
  if (args.empty()) return {};
  if (!placed) args.push_back(file);
  return args;
}

bool isGooglePresent() {
  GoogleFound& found = googleFound();
  found = GoogleFound();
  platform::TrunResult r;
  if (!platform::runAndCapture({"xdg-mime", "query", "default", kmzMimeType}, "", r, 5000) ||
      r.exitCode != 0)
    return false;
  std::string id = r.out;
  while (!id.empty() && static_cast<unsigned char>(id.back()) <= ' ') id.pop_back();
  const size_t nl = id.find('\n');
  if (nl != std::string::npos) id.resize(nl);
  if (id.empty() || id.find('/') != std::string::npos) return false;
  const std::string file = googleDesktopFile(id);
  if (file.empty()) return false;
  std::ifstream in(file);
  std::string line, name, exec;
  bool entry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      entry = line == "[Desktop Entry]";
      continue;
    }
    if (!entry) continue;
    if (line.rfind("Name=", 0) == 0)
      name = line.substr(5);
    else if (line.rfind("Exec=", 0) == 0)
      exec = line.substr(5);
  }
  const std::vector<std::string> args = desktopExecArgs(exec, "");
  if (args.empty()) return false;
  if (asciiLower(name).find("google") == std::string::npos &&
      asciiLower(args[0]).find("google") == std::string::npos)
    return false;
  const std::string program = platform::findProgram(args[0]);
  if (program.empty()) return false;
  found.program = program;
  found.exec = exec;
  found.args = args;
  return true;
}

const std::vector<std::string>& googleProgram() {
  return googleFound().args;
}

// ---------------------------------------------------------------------------

TgoogleOverlay::TgoogleOverlay() : ll(std::make_unique<TlatLong2>()) {
  fpresent = isGooglePresent();
}

TgoogleOverlay::~TgoogleOverlay() = default;

bool TgoogleOverlay::saveOverlay(const std::string& target, const std::string& title,
                                 double percent, double x1, double y1, double x2, double y2) {
  setproc("saveOverlay");
  ProcGuard guard(*this);
  const fs::path t(target);
  const std::string ext = asciiLower(t.extension().string());
  const std::string base = (t.parent_path() / t.stem()).string();
  const std::string copy = base + "_Google" + asciiLower(fs::path(source).extension().string());
  std::error_code ec;
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    seterr("cannot copy the map image " + source + " to " + copy + ": " + ec.message());
    return guard.fail();
  }
  const int a = int(std::lround(std::clamp(percent, 0.0, 100.0) * 2.55));
  char colour[16];
  std::snprintf(colour, sizeof colour, "%02xffffff", a);
  double north = y2, south = y1, east = x2, west = x1;
  if (x2 > 180 || y2 > 90 || x1 < -180 || y1 < -90) {
    int32_t type = projType;
    if (epsgcode == 28992) type = 70; // the Dutch grid's own projection
    if (type == p_epsg && epsgcode > 0)
      ll->setEpsg(epsgcode);
    else
      ll->setProj(type);
    ll->acceptNonOSTN = true; // an overlay is a picture: the datum shift is near enough
    double lon = 0;
    ll->getLL((x1 + x2) / 2, y2, lon, north);
    ll->getLL((x1 + x2) / 2, y1, lon, south);
    double lat = 0;
    ll->getLL(x1, (y1 + y2) / 2, west, lat);
    ll->getLL(x2, (y1 + y2) / 2, east, lat);
  }
  const bool kmz = ext == ".kmz";
  TStrings lines;
  lines.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  lines.push_back("<kml xmlns=\"http://earth.google.com/kml/2.0\">");
  lines.push_back("<GroundOverlay>");
  lines.push_back("<name>" + xmlEscape(title) + "</name>");
  lines.push_back(
      "<description>" +
      xmlCdata("Created with <a href=\"" + std::string(xmlVendorSite) + "\">Korvane</a>") +
      "</description>");
  lines.push_back(std::string("<color>") + colour + "</color>");
  lines.push_back("<Icon>");
  if (kmz)
    lines.push_back("<href>" + googlePercent(fs::path(copy).filename().string()) + "</href>");
  else
    lines.push_back("<href>" + xmlEscape(copy) + "</href>");
  lines.push_back("</Icon>");
  lines.push_back("<LatLonBox>");
  lines.push_back("<north>" + xmlNumber(north, 14) + "</north>");
  lines.push_back("<south>" + xmlNumber(south, 14) + "</south>");
  lines.push_back("<east>" + xmlNumber(east, 14) + "</east>");
  lines.push_back("<west>" + xmlNumber(west, 14) + "</west>");
  lines.push_back("</LatLonBox>");
  lines.push_back("</GroundOverlay>");
  lines.push_back("</kml>");
  const std::string text = xmlJoinLines(lines);
  std::string why;
  if (!kmz) {
    if (!platform::saveFileBytes(target, text, why)) {
      seterr("cannot write " + target + ": " + why);
      return guard.fail();
    }
    return true;
  }
  // The KMZ: the KML and the image copy zipped under their own names. The
  // zip list reads its lines as "file|entry" without quotes, so the two are
  // put together in a folder of a plain name first.
  const std::string kmlName = t.stem().string() + ".kml";
  const std::string copyName = fs::path(copy).filename().string();
  auto plain = [](const std::string& p) { return p.find_first_of("\"|") == std::string::npos; };
  fs::path root = t.parent_path();
  if (!plain(root.string())) root = fs::temp_directory_path(ec);
  if (!plain(root.string())) root = "/tmp";
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path stage = root / ("korvane-kmz-" + std::to_string(tick));
  bool ok = fs::create_directory(stage, ec) && !ec;
  if (ok) {
    fs::copy_file(copy, stage / copyName, fs::copy_options::overwrite_existing, ec);
    ok = !ec && platform::saveFileBytes((stage / kmlName).string(), text, why);
  }
  Tzip zip;
  if (ok) {
    zip.add((stage / kmlName).string());
    zip.add((stage / copyName).string());
    ok = zip.zip((stage / "overlay.kmz").string());
    if (!ok) why = zip.err();
  }
  if (ok) {
    ok = platform::copyFileReplacing((stage / "overlay.kmz").string(), target, why);
  }
  fs::remove_all(stage, ec);
  fs::remove(copy, ec);
  if (!ok) {
    seterr("cannot write " + target + (why.empty() ? "" : ": " + why));
    return guard.fail();
  }
  return true;
}

bool TgoogleOverlay::launch(const std::string& title, double x1, double y1, double x2, double y2) {
  setproc("launch");
  ProcGuard guard(*this);
  if (!fpresent || googleFound().program.empty()) {
    seterr("No program that shows KMZ files (Google Earth) is set up on this desktop");
    return guard.fail();
  }
  const std::string kmz = osFiles().tempdir() + "Korvane View.kmz";
  if (!saveOverlay(kmz, title, 45, x1, y1, x2, y2)) return guard.fail();
  lastKmz = kmz;
  std::vector<std::string> args = desktopExecArgs(googleFound().exec, kmz);
  if (args.empty()) {
    seterr("the KMZ program's desktop entry cannot be read");
    return guard.fail();
  }
  args[0] = googleFound().program;
  if (!platform::startDetached(args)) {
    seterr("cannot start " + args[0]);
    return guard.fail();
  }
  return true;
}

} // namespace korvane
