// The WMS service, its capabilities reader and its map and feature
// information requests.
#include "web/r_wms.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "storage/r_sqlite.h"
#include "formats/r_xmlLite.h"
#include "web/r_download.h"
#include "web/r_xyzTiles.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

double wmsNum(const std::string& s) {
  double d = 0;
  if (!osExists() || !osNumbers().StrToDoubleUK(s, d) || !std::isfinite(d)) return 0;
  return d;
}

std::string wmsJoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ",";
    out += n.find(',') != std::string::npos ? "\"" + n + "\"" : n;
  }
  return out;
}

// A temporary file of its own for one answer, removed when it goes.
struct TwmsTemp {
  explicit TwmsTemp(const std::string& ext) {
    if (osExists()) name = osFiles().tempfilename(ext);
  }
  ~TwmsTemp() {
    std::error_code ec;
    if (!name.empty()) std::filesystem::remove(name, ec);
  }
  std::string name;
};

// One answer into memory: behind the download window when `word` names
// what is fetched (each request within the tile limit when `tileLimit`),
// else quietly; `outcome` says how it went.
bool wmsDefaultFetch(const std::string& url, std::string& body, int64_t maxBytes,
                     const std::string& word, bool tileLimit, std::string& why,
                     TfetchOutcome& outcome) {
  bool ok = false;
  if (!word.empty()) {
    Tdownloader dr;
    if (tileLimit)
      dr.forTiles(word);
    else
      dr.fileStr = word;
    ok = dr.execute(0, 1, url, body, maxBytes);
    outcome = TfetchOutcome::of(*dr.dw);
    why = dr.dw->lastError;
  } else {
    ThttpDownload dw;
    ok = dw.getmem(url, body, maxBytes);
    outcome = TfetchOutcome::of(dw);
    why = dw.lastError;
  }
  outcome.url = url;
  return ok;
}

// The text of an OGC service exception in an answer, cut to one short line
// of printable characters; empty when the answer holds none.
std::string wmsServiceException(const std::string& body) {
  const size_t tag = body.find("ServiceException");
  if (tag == std::string::npos || body.find("ServiceExceptionReport") == std::string::npos)
    return {};
  size_t at = body.find("<ServiceException", tag > 0 ? tag - 1 : 0);
  for (; at != std::string::npos; at = body.find("<ServiceException", at + 1))
    if (body.compare(at, 23, "<ServiceExceptionReport") != 0) break;
  if (at == std::string::npos) return "a service exception";
  const size_t from = body.find('>', at);
  const size_t to = from == std::string::npos ? from : body.find('<', from);
  std::string text;
  if (to != std::string::npos)
    for (size_t i = from + 1; i < to && text.size() < 160; ++i) {
      const unsigned char c = (unsigned char)body[i];
      if (c >= 32 && c != 127)
        text += char(c);
      else if (!text.empty() && text.back() != ' ')
        text += ' ';
    }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text.empty() ? "a service exception" : "service exception: " + text;
}

// Whether the GetMap formats list `want` (any case).
bool wmsListsFormat(const std::vector<std::string>& formats, const char* want) {
  for (const std::string& f : formats)
    if (asciiLower(f) == want) return true;
  return false;
}

std::string wmsProj4Db() {
  for (const char* env : {"PROJ_DATA", "PROJ_LIB"})
    if (const char* d = std::getenv(env); d && *d) {
      const std::string f = std::string(d) + "/proj.db";
      if (std::filesystem::exists(f)) return f;
    }
  for (const char* f : {"/usr/share/proj/proj.db", "/usr/local/share/proj/proj.db"})
    if (std::filesystem::exists(f)) return f;
  return {};
}

} // namespace

std::string wmsNumber(double v) {
  if (!std::isfinite(v)) return "0";
  if (v == 0) return "0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool wmsAxisLatFirst(int32_t code) {
  static std::vector<std::pair<int32_t, bool>> known;
  for (const auto& [c, lat] : known)
    if (c == code) return lat;
  bool lat = false;
  const std::string db = wmsProj4Db();
  if (!db.empty() && code > 0) {
    TliteDB d;
    d.setfile(db);
    if (d.valid()) {
      const std::string sql =
          "SELECT a.orientation FROM axis a JOIN (SELECT coordinate_system_auth_name AS n, "
          "coordinate_system_code AS c FROM geodetic_crs WHERE auth_name = 'EPSG' AND code = ?1 "
          "UNION ALL SELECT coordinate_system_auth_name, coordinate_system_code FROM "
          "projected_crs WHERE auth_name = 'EPSG' AND code = ?1) s ON "
          "a.coordinate_system_auth_name = s.n AND a.coordinate_system_code = s.c "
          "ORDER BY a.coordinate_system_order LIMIT 1";
      if (sqlite3_stmt* s = d.start(sql)) {
        const std::string c = std::to_string(code);
        q->pbindtext(s, 1, c.c_str(), int(c.size()), reinterpret_cast<void (*)(void*)>(-1));
        if (q->pstep(s) == SQLITE_ROW_) {
          const auto* t = q->pcolText(s, 0);
          const std::string o = t ? reinterpret_cast<const char*>(t) : "";
          lat = o == "north" || o == "south";
        }
        d.finish(s);
      }
    }
  }
  known.push_back({code, lat});
  return lat;
}

// ---- TwmsLayer2 ---------------------------------------------------------------

TwmsLayer2::TwmsLayer2(TwmsLayer2* parent) : fparent(parent) {
  if (parent) {
    level = parent->level + 1;
    dropIn = parent->dropIn;
    dropOut = parent->dropOut;
  }
}

std::string TwmsLayer2::fullTitle() const {
  std::string t = title;
  for (const TwmsLayer2* p = fparent; p && p->fparent; p = p->fparent) t = p->title + "|" + t;
  return t;
}

// ---- Twms2 --------------------------------------------------------------------

Twms2::Twms2() : TzqObject("wms") {
  fetch = [this](const std::string& url, std::string& body, int64_t maxBytes) {
    std::string why;
    const bool ok = wmsDefaultFetch(url, body, maxBytes, fetchWord, fetchTileLimit, why, outcome);
    if (!ok) lastError = why;
    return ok;
  };
}

Twms2::~Twms2() = default;

bool Twms2::validfile(const std::string& filename) {
  TZQini ini(filename, true);
  return ini.valueExists("wms", "url") && ini.valueExists("wms", "layer");
}

void Twms2::clear() {
  layers.clear();
  projections.clear();
  mapFormats.clear();
  root.reset();
  fhitable = false;
  fversion.clear();
  title.clear();
  description.clear();
}

bool Twms2::setUrl(const std::string& address) {
  const size_t q = address.find('?');
  std::string server = address.substr(0, q);
  param = q == std::string::npos ? std::string() : address.substr(q + 1);
  while (!server.empty() && server.back() == ' ') server.pop_back();
  while (!server.empty() && server.front() == ' ') server.erase(0, 1);
  return setCapabilities(server, "");
}

bool Twms2::setCapabilities(const std::string& address, const std::string& text) {
  furl = address;
  std::string lower = furl.substr(0, 8);
  asciiLowerInPlace(lower);
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) furl = "http://" + furl;
  const size_t q = furl.find('?');
  if (q == std::string::npos)
    furl += "?";
  else if (q + 1 != furl.size() && furl.back() != '&')
    furl += "&";
  clear();
  lastError.clear();
  capabilitiesError.clear();
  if (!text.empty()) return readCapabilitiesText(text);
  const std::string url = furl + (param.empty() ? "SERVICE=WMS&REQUEST=GetCapabilities" : param);
  std::string body;
  outcome = TfetchOutcome{};
  outcome.url = url;
  // Behind the download window, where Escape ends a server that stalls.
  fetchWord = "map service";
  const bool fetched = fetch && fetch(url, body, kWmsCapabilitiesMaxBytes);
  fetchWord.clear();
  capabilitiesOutcome = outcome;
  if (capabilitiesOutcome.url.empty()) capabilitiesOutcome.url = url;
  if (!fetched) {
    if (lastError.empty()) lastError = "the capabilities could not be fetched";
    // the cause without the address that the transport appends
    std::string cause = lastError;
    const size_t at = cause.rfind(": http");
    if (at != std::string::npos && cause.find(' ', at + 2) == std::string::npos) cause.resize(at);
    capabilitiesError = outcome.status >= 300 ? "status " + std::to_string(outcome.status) : cause;
    lastError = "WMS capabilities of " + furl + ": " + lastError;
    log(lastError);
    return false;
  }
  if (readCapabilitiesText(body)) return true;
  capabilitiesError = lastError.empty() ? "not a WMS capabilities document" : lastError;
  return false;
}

void Twms2::tellUnavailable(const std::string& t) {
  // A request the user cancelled is no failure.
  if (capabilitiesOutcome.cancelled) return;
  failures.layerTitle = t;
  if (!capabilitiesError.empty() || layers.empty())
    failures.unavailable(capabilitiesOutcome,
                         "its capabilities: " +
                             (capabilitiesError.empty() ? std::string("none") : capabilitiesError));
  else
    failures.unavailable(capabilitiesOutcome, "the service lists no layer titled \"" + t + "\"");
}

bool Twms2::readCapabilitiesText(const std::string& text) {
  if (int64_t(text.size()) > kWmsCapabilitiesMaxBytes) {
    clear();
    lastError = "the capabilities document is larger than 32 MiB";
    return false;
  }
  TwmsTemp t("xml");
  if (t.name.empty()) {
    lastError = "no temporary file for the capabilities";
    return false;
  }
  {
    std::ofstream out(t.name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) {
      lastError = "cannot write the capabilities to " + t.name;
      return false;
    }
  }
  return readCapabilitiesFile(t.name);
}

bool Twms2::readCapabilitiesFile(const std::string& filename) {
  clear();
  std::error_code ec;
  const auto size = std::filesystem::file_size(filename, ec);
  if (ec || int64_t(size) > kWmsCapabilitiesMaxBytes) {
    lastError = ec ? "cannot read " + filename : "the capabilities document is larger than 32 MiB";
    return false;
  }
  TxmlLite x;
  if (!x.setname(filename)) {
    lastError = x.err();
    return false;
  }
  root = std::make_unique<TwmsLayer2>(nullptr);
  if (!readFrom(x)) {
    clear();
    if (lastError.empty()) lastError = "not a WMS capabilities document";
    log(lastError);
    return false;
  }
  return true;
}

bool Twms2::readFrom(TxmlLite& x) {
  std::vector<std::string> path;
  std::string s;
  bool sawRoot = false, inCapability = false;
  int32_t count = 0;
  while (x.readNext(s)) {
    const int32_t k = x.xmlType();
    if (k == xml_Start) {
      const std::string n = x.getname();
      if (n == "?xml") continue;
      path.push_back(n);
      if (path.size() > size_t(kWmsMaxDepth) * 4) {
        lastError = "the capabilities nest deeper than the reader allows";
        return false;
      }
      if (path.size() == 1) {
        if (n != "WMS_Capabilities" && n != "WMT_MS_Capabilities") return false;
        sawRoot = true;
        fversion = x.getAttValue("version");
        continue;
      }
      if (path.size() == 3 && path[1] == "Service" && (n == "Title" || n == "Abstract")) {
        if (!x.readNext(s)) break;
        if (x.xmlType() == xml_Content) (n == "Title" ? title : description) = s;
        if (x.xmlType() == xml_End) path.pop_back();
        continue;
      }
      if (path.size() == 5 && path[1] == "Capability" && path[2] == "Request" &&
          path[3] == "GetMap" && n == "Format") {
        if (!x.readNext(s)) break;
        if (x.xmlType() == xml_Content && mapFormats.size() < 64) {
          std::string f = s;
          while (!f.empty() && std::isspace((unsigned char)f.back())) f.pop_back();
          while (!f.empty() && std::isspace((unsigned char)f.front())) f.erase(0, 1);
          if (!f.empty()) mapFormats.push_back(f);
        }
        if (x.xmlType() == xml_End) path.pop_back();
        continue;
      }
      if (path.size() == 2 && n == "Capability") inCapability = true;
      if (inCapability && n == "Layer") {
        if (!readLayer(x, root.get(), s, path, 1, count)) return false;
      }
    } else if (k == xml_End) {
      if (!path.empty()) path.pop_back();
      if (path.size() < 2) inCapability = false;
    }
  }
  if (x.failed()) {
    lastError = "the capabilities do not read: " + x.err();
    return false;
  }
  return sawRoot;
}

bool Twms2::readLayer(TxmlLite& x, TwmsLayer2* parent, const std::string&,
                      std::vector<std::string>& path, int32_t depth, int32_t& count) {
  if (depth > kWmsMaxDepth) {
    lastError = "the capabilities nest more than " + std::to_string(kWmsMaxDepth) + " layers";
    return false;
  }
  if (++count > kWmsMaxLayers) {
    lastError = "the capabilities hold more than " + std::to_string(kWmsMaxLayers) + " layers";
    return false;
  }
  parent->items.push_back(std::make_unique<TwmsLayer2>(parent));
  TwmsLayer2& l = *parent->items.back();
  // An opaque layer (aerial imagery) covers what lies beneath; any other is
  // an overlay whose map is asked with a transparent background.
  if (x.getAttValue("opaque") == "1") l.opaque = true;
  if (x.getAttValue("queryable") == "1") {
    l.queryable = true;
    fhitable = true;
  }
  const size_t at = path.size(); // the Layer element is path[at - 1]
  std::string s;
  while (x.readNext(s)) {
    const int32_t k = x.xmlType();
    if (k == xml_Start) {
      const std::string n = x.getname();
      path.push_back(n);
      if (path.size() > size_t(kWmsMaxDepth) * 4) {
        lastError = "the capabilities nest deeper than the reader allows";
        return false;
      }
      if (n == "Layer" && !readLayer(x, &l, s, path, depth + 1, count)) return false;
    } else if (k == xml_Content) {
      std::string rel;
      for (size_t i = at; i < path.size(); ++i) rel += (rel.empty() ? "" : ".") + path[i];
      if (rel == "Name") {
        // A layer has one name: a second Name element is not listed again.
        if (l.name.empty()) {
          l.name = s;
          layers.push_back({s, &l});
        }
      } else if (rel == "Title") {
        l.title = s;
      } else if (rel == "Abstract") {
        l.description = s;
      } else if (rel == "EX_GeographicBoundingBox.westBoundLongitude") {
        l.minLong = wmsNum(s);
      } else if (rel == "EX_GeographicBoundingBox.eastBoundLongitude") {
        l.maxLong = wmsNum(s);
      } else if (rel == "EX_GeographicBoundingBox.northBoundLatitude") {
        l.maxLat = wmsNum(s);
      } else if (rel == "EX_GeographicBoundingBox.southBoundLatitude") {
        l.minLat = wmsNum(s);
      } else if (rel == "MinScaleDenominator") {
        l.dropIn = wmsNum(s);
        l.hasRange = true;
      } else if (rel == "MaxScaleDenominator") {
        l.dropOut = wmsNum(s);
        l.hasRange = true;
      } else if (rel == "CRS" || rel == "SRS") {
        // A 1.1.1 SRS element may list several systems separated by blanks.
        size_t p = 0;
        while (p < s.size()) {
          const size_t e = std::min(s.find(' ', p), s.size());
          const std::string crs = s.substr(p, e - p);
          p = e + 1;
          if (crs.empty()) continue;
          bool have = false;
          for (const auto& [t, pr] : projections) have = have || t == crs;
          if (have) continue;
          if (int32_t(projections.size()) >= kWmsMaxLayers) break;
          TwmsProj pr;
          const size_t colon = crs.find(':');
          if (colon != std::string::npos) pr.code = std::atoi(crs.c_str() + colon + 1);
          projections.push_back({crs, pr});
        }
      }
    } else if (k == xml_complete) {
      const std::string n = x.getname();
      if (n == "BoundingBox") {
        std::string crs = x.getAttValue("CRS");
        if (crs.empty()) crs = x.getAttValue("SRS");
        for (auto& [t, pr] : projections)
          if (t == crs && pr.minx == pr.maxx) {
            pr.minx = x.getAttValueD("minx");
            pr.miny = x.getAttValueD("miny");
            pr.maxx = x.getAttValueD("maxx");
            pr.maxy = x.getAttValueD("maxy");
          }
      } else if (n == "LatLonBoundingBox" || n == "LatLongBoundingBox") {
        l.minLong = x.getAttValueD("minx");
        l.maxLong = x.getAttValueD("maxx");
        l.minLat = x.getAttValueD("miny");
        l.maxLat = x.getAttValueD("maxy");
      } else if (n == "ScaleHint") {
        const double ppmm = osExists() ? osScreen().getppmm() : 96 / 25.4;
        l.dropIn = ppmm * (x.getAttValueD("min") / 1.4142136) * 1000;
        l.dropOut = ppmm * (x.getAttValueD("max") / 1.4142136) * 1000;
      }
    } else if (k == xml_End) {
      if (!path.empty()) path.pop_back();
      if (path.size() < at) break;
    }
  }
  if (l.hasRange) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " (range 1:%.0f - 1:%.0f)", l.dropIn, l.dropOut);
    l.description += buf;
  }
  if (x.failed()) {
    lastError = "the capabilities do not read: " + x.err();
    return false;
  }
  return true;
}

TwmsLayer2* Twms2::getItem(int32_t index) const {
  return index >= 0 && index < int32_t(layers.size()) ? layers[size_t(index)].second : nullptr;
}

int32_t Twms2::LayerFromTitle(const std::string& t) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].second->title == t) return int32_t(i);
  return -1;
}

int32_t Twms2::layerIndex(const std::string& name) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].first == name) return int32_t(i);
  return -1;
}

const TwmsProj* Twms2::projection(int32_t code, std::string* text) const {
  for (const auto& [t, pr] : projections)
    if (pr.code == code && t.rfind("EPSG:", 0) == 0) {
      if (text) *text = t;
      return &pr;
    }
  return nullptr;
}

bool Twms2::bounds(const std::string& crs, double& x1, double& y1, double& x2, double& y2) const {
  for (const auto& [t, pr] : projections)
    if (t == crs) {
      x1 = pr.minx, y1 = pr.miny, x2 = pr.maxx, y2 = pr.maxy;
      return true;
    }
  return false;
}

bool Twms2::savetofile(const std::string& filename, const std::string& layerTitle_) {
  TZQini ini(filename);
  ini.writestring("wms", "url", furl);
  ini.writestring("wms", "layer", layerTitle_);
  fname = filename;
  return ini.save();
}

bool Twms2::webAddress(const std::string& address) {
  std::string a = address;
  while (!a.empty() && a.front() == ' ') a.erase(0, 1);
  if (a.empty() || a.front() == '/' || a.front() == '.' || a.front() == '~' || a.front() == '\\')
    return false;
  for (char c : a)
    if ((unsigned char)c < 32) return false;
  const size_t colon = a.find(':'), slash = a.find('/');
  std::string scheme = colon == std::string::npos ? "" : a.substr(0, colon);
  asciiLowerInPlace(scheme);
  // "host:port/path" has no scheme; "name:" before any "/" that is not a
  // number is one.
  const bool hasScheme =
      colon != std::string::npos && (slash == std::string::npos || colon < slash) &&
      !scheme.empty() &&
      scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") == std::string::npos &&
      !std::isdigit((unsigned char)a[colon + 1 < a.size() ? colon + 1 : colon]);
  if (!hasScheme) return true;
  return scheme == "http" || scheme == "https";
}

std::string Twms2::exportFormat() const {
  const auto has = [this](const char* want) {
    for (const std::string& f : mapFormats) {
      std::string l = f;
      asciiLowerInPlace(l);
      if (l == want) return f;
    }
    return std::string();
  };
  for (const char* w :
       {"image/geotiff", "image/tiff", "image/tiff; subtype=geotiff", "image/png", "image/jpeg"})
    if (std::string f = has(w); !f.empty()) return f;
  return "image/png";
}

bool Twms2::loadfromfile(const std::string& filename, std::string& t) {
  clear();
  fname = filename;
  TZQini ini(filename, true);
  const std::string url = ini.readString("wms", "url", "");
  const std::string layer = ini.readString("wms", "layer", "");
  t.clear();
  if (url.empty()) {
    lastError = "the file names no WMS server";
    return false;
  }
  if (!webAddress(url)) {
    furl = url;
    lastError = "the file's server address is not a web address: " + url;
    log(lastError);
    return false;
  }
  if (!setUrl(url)) return false;
  if (LayerFromTitle(layer) >= 0) t = layer;
  return !t.empty();
}

bool Twms2::loadfromfile(const std::string& filename) {
  std::string t;
  if (!loadfromfile(filename, t)) return false;
  const int32_t i = LayerFromTitle(t);
  fimage.addLayer(layers[size_t(i)].first);
  layerTitle = t;
  return true;
}

// ---- TwmsImage2 ---------------------------------------------------------------

TwmsImage2::TwmsImage2(Twms2& owner) : wms(owner) {}

TwmsImage2::~TwmsImage2() {
  xml.reset();
  std::error_code ec;
  if (!tempfile.empty()) std::filesystem::remove(tempfile, ec);
}

std::string TwmsImage2::bounds(const Tview& view, int32_t epsg) const {
  const double x1 = view.leftx(), y1 = view.bottomy(), x2 = view.rightx(), y2 = view.topy();
  const bool swap = wms.fversion.rfind("1.3", 0) == 0 && wmsAxisLatFirst(epsg);
  return swap ? wmsNumber(y1) + "," + wmsNumber(x1) + "," + wmsNumber(y2) + "," + wmsNumber(x2)
              : wmsNumber(x1) + "," + wmsNumber(y1) + "," + wmsNumber(x2) + "," + wmsNumber(y2);
}

std::string TwmsImage2::bounds(double cx, double cy, double mp, int32_t width, int32_t height) {
  const double hw = mp * width / 2, hh = mp * height / 2;
  return wmsNumber(cx - hw) + "," + wmsNumber(cy - hh) + "," + wmsNumber(cx + hw) + "," +
         wmsNumber(cy + hh);
}

bool TwmsImage2::InView(const Tview& view, const std::string& crs, const TwmsLayer2& layer) const {
  double x1 = layer.minLong, y1 = layer.minLat, x2 = layer.maxLong, y2 = layer.maxLat;
  double a = 0, b = 0, c = 0, d = 0;
  if (wms.bounds(crs, a, b, c, d) && a != c) {
    if (isLatLong)
      x1 = b, y1 = a, x2 = d, y2 = c;
    else
      x1 = a, y1 = b, x2 = c, y2 = d;
  }
  return x1 <= view.rightx() && x2 >= view.leftx() && y1 <= view.topy() && y2 >= view.bottomy();
}

std::string TwmsImage2::mapRequest(const Tview& view, int32_t epsg) {
  std::string crs = "EPSG:" + std::to_string(epsg);
  const bool listed = wms.projection(epsg, &crs) != nullptr;
  // A box of a latitude-first system reads with its axes swapped in 1.3.0.
  isLatLong = wms.fversion.rfind("1.3", 0) == 0 && wmsAxisLatFirst(epsg);
  std::vector<std::string> names;
  const double scale = view.scale();
  bool overlay = false; // a layer asked is no opaque one
  askedTitles.clear();
  for (const std::string& n : list) {
    const int32_t i = wms.layerIndex(n);
    if (i < 0) continue;
    const TwmsLayer2& l = *wms.getItem(i);
    if (!(l.dropIn <= scale && scale < l.dropOut)) continue;
    if (listed && !InView(view, crs, l)) continue;
    names.push_back(n);
    overlay = overlay || !l.opaque;
    askedTitles += (askedTitles.empty() ? "" : ", ") + (l.title.empty() ? n : l.title);
  }
  if (names.empty()) return {};
  // A PNG keeps an overlay's transparent background; a JPEG has none.
  const bool png = wmsListsFormat(wms.mapFormats, "image/png");
  return wms.furl + "service=wms&version=" + wms.fversion +
         "&REQUEST=GetMap&LAYERS=" + wmsJoinNames(names) + "&STYLES=&SRS=" + crs + "&CRS=" + crs +
         "&BBOX=" + bounds(view, epsg) + "&WIDTH=" + std::to_string(view.width()) +
         "&HEIGHT=" + std::to_string(view.height()) +
         (png ? std::string("&FORMAT=image/png") + (overlay ? "&TRANSPARENT=TRUE" : "")
              : std::string("&FORMAT=image/jpeg"));
}

bool TwmsImage2::Draw(Tview& view, int32_t epsg) {
  const int32_t w = view.width(), h = view.height();
  Tbm24* bm = view.bm24();
  const std::string url = mapRequest(view, epsg);
  if (url.empty()) {
    if (bm) bm->fillRect(view.box, Tbgr{255, 255, 255}, 100);
    return false;
  }
  if (w < 1 || h < 1 || w > kWmsMaxImageSide || h > kWmsMaxImageSide) {
    wms.lastError = "a view of " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels is not asked of a WMS";
    return false;
  }
  TtileFailures& failures = wms.failures;
  failures.layerTitle = askedTitles;
  failures.startDraw();
  if (failures.serverHeld()) {
    wms.lastError = "the server did not answer lately: it is not asked again yet";
    return false;
  }
  lastRequest = url;
  std::string body;
  wms.lastError.clear();
  wms.outcome = TfetchOutcome{};
  wms.outcome.url = url;
  wms.fetchWord = "map image";
  wms.fetchTileLimit = true;
  const bool fetched = wms.fetch && wms.fetch(url, body, int64_t(w) * h * 4 + (int64_t(1) << 20));
  wms.fetchWord.clear();
  wms.fetchTileLimit = false;
  if (!fetched) {
    wms.log("GetMap failed: " + wms.lastError);
    if (wms.outcome.error.empty()) wms.outcome.error = wms.lastError;
    failures.failed(0, 0, 0, wms.outcome);
    return false;
  }
  // An answer that is no map is told once with why.
  const auto refuse = [&](const std::string& why) {
    wms.lastError = why;
    wms.log(wms.lastError);
    failures.failed(0, 0, 0, wms.outcome, why);
    return false;
  };
  const auto* data = reinterpret_cast<const uint8_t*>(body.data());
  TimageInfo info;
  if (!probeImageMemory(data, body.size(), info)) {
    const std::string exception = wmsServiceException(body);
    return refuse(exception.empty() ? "the WMS answer is no image" : exception);
  }
  if (info.width != w || info.height != h)
    return refuse("the WMS answer is " + std::to_string(info.width) + " x " +
                  std::to_string(info.height) + " pixels, not the " + std::to_string(w) + " x " +
                  std::to_string(h) + " asked for");
  TdibSection img;
  if (!decodeMapImage(data, body.size(), img, int64_t(w) * h) || img.width() != w ||
      img.height() != h)
    return refuse("the WMS answer does not decode");
  failures.fetched(0, 0, 0);
  // Transparent pixels and near-white ones (240 and more) let the layers
  // beneath show; a partly transparent pixel is laid over them.
  const int32_t bytes = img.bitCount() / 8;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = img.scanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + size_t(bytes) * x;
      const uint8_t b = p[0], g = p[1], r = p[2], a = bytes == 4 ? p[3] : 255;
      if (a == 0 || (r >= 240 && g >= 240 && b >= 240) || !bm) continue;
      const int32_t px = view.box.left + x, py = view.box.top + y;
      if (a == 255) {
        bm->setPixel(px, py, r, g, b);
        continue;
      }
      Tbgr under{255, 255, 255};
      bm->getPixel(px, py, under);
      const auto over = [a](uint8_t top, uint8_t low) {
        return uint8_t((top * a + low * (255 - a) + 127) / 255);
      };
      bm->setPixel(px, py, over(r, under.red), over(g, under.green), over(b, under.blue));
    }
  }
  return true;
}

bool TwmsImage2::fetchImage(const std::string& layer, int32_t epsg, double cx, double cy, double mp,
                            int32_t width, int32_t height, const std::string& mime,
                            std::string& body) {
  body.clear();
  if (layer.empty() || width < 1 || height < 1 || width > kWmsMaxImageSide ||
      height > kWmsMaxImageSide) {
    wms.lastError = "no layer or an image size out of range";
    return false;
  }
  const std::string code = std::to_string(epsg);
  std::string fmt;
  for (char c : mime) {
    if (std::isalnum((unsigned char)c) || c == '/' || c == '-' || c == '.' || c == '_')
      fmt += c;
    else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", (unsigned char)c);
      fmt += buf;
    }
  }
  const std::string url = wms.furl + "service=wms&version=" + wms.fversion +
                          "&REQUEST=GetMap&LAYERS=" + layer + "&STYLES=&SRS=EPSG:" + code +
                          "&CRS=EPSG:" + code + "&BBOX=" + bounds(cx, cy, mp, width, height) +
                          "&WIDTH=" + std::to_string(width) + "&HEIGHT=" + std::to_string(height) +
                          "&FORMAT=" + fmt;
  lastRequest = url;
  wms.lastError.clear();
  if (!wms.fetch || !wms.fetch(url, body, int64_t(width) * height * 4 + (int64_t(1) << 20))) {
    if (wms.lastError.empty()) wms.lastError = "no answer";
    return false;
  }
  TimageInfo info;
  if (!probeImageMemory(reinterpret_cast<const uint8_t*>(body.data()), body.size(), info) ||
      info.width != width || info.height != height) {
    wms.lastError = "the answer is not an image of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels";
    body.clear();
    return false;
  }
  return true;
}

bool TwmsImage2::saveImage(const std::string& layer, int32_t epsg, double cx, double cy, double mp,
                           int32_t width, int32_t height, const std::string& filename) {
  if (layer.empty() || width < 1 || height < 1 || width > kWmsMaxImageSide ||
      height > kWmsMaxImageSide)
    return false;
  std::string ext = std::filesystem::path(filename).extension().string();
  asciiLowerInPlace(ext);
  const std::string format = ext == ".tif" || ext == ".tiff" ? "tiff"
                             : ext == ".png"                 ? "png"
                                                             : "jpeg";
  const std::string code = std::to_string(epsg);
  const std::string url = wms.furl + "service=wms&version=" + wms.fversion +
                          "&REQUEST=GetMap&LAYERS=" + layer + "&STYLES=&SRS=EPSG:" + code +
                          "&CRS=EPSG:" + code + "&BBOX=" + bounds(cx, cy, mp, width, height) +
                          "&WIDTH=" + std::to_string(width) + "&HEIGHT=" + std::to_string(height) +
                          "&FORMAT=image/" + format;
  lastRequest = url;
  std::string body;
  if (!wms.fetch || !wms.fetch(url, body, int64_t(width) * height * 4 + (int64_t(1) << 20)))
    return false;
  // Saved by rename: a failed save keeps the old file.
  std::string why;
  if (platform::saveFileBytes(filename, body, why)) return true;
  wms.lastError = "cannot write " + filename + ": " + why;
  return false;
}

std::string TwmsImage2::hitRequest(const Tview& view, int32_t epsg, int32_t px, int32_t py) {
  if (!wms.hasHitableLayers()) return {};
  const std::string crs = "EPSG:" + std::to_string(epsg);
  std::vector<std::string> names;
  const double scale = view.scale();
  double a = 0, b = 0, c = 0, d = 0;
  const bool listed = wms.bounds(crs, a, b, c, d);
  for (const std::string& n : list) {
    const int32_t i = wms.layerIndex(n);
    if (i < 0) continue;
    const TwmsLayer2& l = *wms.getItem(i);
    if (listed && l.queryable && InView(view, crs, l) && l.dropIn <= scale && scale < l.dropOut)
      names.push_back(n);
  }
  if (names.empty()) return {};
  const std::string x = std::to_string(px), y = std::to_string(py);
  return wms.furl + "service=wms&version=" + wms.fversion +
         "&REQUEST=GetFeatureInfo&QUERY_LAYERS=" + wmsJoinNames(names) + "&STYLES=&SRS=" + crs +
         "&CRS=" + crs + "&BBOX=" + bounds(view, epsg) + "&X=" + x + "&Y=" + y + "&I=" + x +
         "&J=" + y + "&WIDTH=" + std::to_string(view.width()) +
         "&HEIGHT=" + std::to_string(view.height()) + "&FORMAT=text/plain&INFO_FORMAT=text/xml";
}

bool TwmsImage2::Hit(const Tview& view, int32_t epsg, int32_t px, int32_t py) {
  const std::string url = hitRequest(view, epsg, px, py);
  if (url.empty()) return false;
  lastRequest = url;
  std::string body;
  if (!wms.fetch || !wms.fetch(url, body, kWmsCapabilitiesMaxBytes)) return false;
  if (tempfile.empty() && osExists()) tempfile = osFiles().tempfilename("txt");
  if (tempfile.empty()) return false;
  {
    std::ofstream out(tempfile, std::ios::binary | std::ios::trunc);
    out.write(body.data(), std::streamsize(body.size()));
    if (!out) return false;
  }
  xml = std::make_unique<TxmlLite>();
  return xml->setname(tempfile);
}

} // namespace korvane
