// The GB WMTS client.
#include "web/r_gbWmts.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "foundation/r_base.h"
#include "foundation/r_checked.h"
#include "foundation/r_ini.h"
#include "foundation/r_progress.h"
#include "formats/r_xmlLite.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/dib.h"
#include "platform/shell/sh_secrets.h"
#include "raster/r_bmTriangle2.h"
#include "web/r_download.h"
#include "web/r_xyzTiles.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

namespace {

constexpr int64_t gbWmtsCapsMax = int64_t(32) << 20;
constexpr int32_t gbWmtsMaxMatrices = 100000;

std::string gbWmtsIni() {
  if (!osExists() || osFiles().configdir().empty()) return {};
  std::string d = osFiles().configdir();
  if (d.back() != '/') d += '/';
  return d + "wmts-gb.ini";
}

std::string gbWmtsEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      out += char(c);
    else
      out += '%', out += hex[c >> 4], out += hex[c & 15];
  }
  return out;
}

double gbWmtsNum(const std::string& s) {
  double d = 0;
  return osExists() && osNumbers().StrToDoubleUK(s, d) && std::isfinite(d) ? d : 0;
}

// A whole number of the capabilities (its fraction dropped); 0, which no
// matrix can use, for one that is no number or does not fit.
int32_t gbWmtsInt(const std::string& s) {
  int32_t v = 0;
  return truncToInt32(gbWmtsNum(s), v) ? v : 0;
}

// Element name without its namespace prefix.
std::string gbWmtsLocal(const std::string& n) {
  const size_t c = n.find(':');
  return c == std::string::npos ? n : n.substr(c + 1);
}

} // namespace

const TwMatrix* TwMatrixset::findClosest(double mp) const {
  for (const TwMatrix& m : a)
    if (m.mp <= mp) return &m;
  return a.empty() ? nullptr : &a.back();
}

const TwMatrix* TwMatrixset::find(const std::string& n) const {
  for (const TwMatrix& m : a)
    if (m.name == n) return &m;
  return nullptr;
}

TgbWmts::TgbWmts() : TzqObject("gbWmts") {
  fetch = [this](const std::string& url, std::string& body, int64_t maxBytes) {
    ThttpDownload dw;
    if (dw.getmem(url, body, maxBytes)) return true;
    lastError = dw.lastError;
    return false;
  };
}

TgbWmts::~TgbWmts() = default;

void TgbWmts::clear() {
  ms.clear();
  layers.clear();
  loadedFor.clear();
}

TStrings TgbWmts::viewNames() {
  TStrings names;
  const std::string f = gbWmtsIni();
  if (f.empty() || !osFiles().FileExists(f)) return names;
  TZQini ini(f, true);
  ini.ReadSections(names);
  return names;
}

const TwMatrixset* TgbWmts::findMatrixSet(const std::string& name) const {
  for (const TwMatrixset& s : ms)
    if (s.name == name) return &s;
  return nullptr;
}

std::string TgbWmts::credentials() const {
  return "user=" + gbWmtsEncode(user) + "&pwd=" + gbWmtsEncode(password);
}

bool TgbWmts::readView(const std::string& viewName) {
  const std::string f = gbWmtsIni();
  if (f.empty() || !osFiles().FileExists(f)) {
    lastError = "there is no wmts-gb.ini";
    return false;
  }
  TZQini ini(f);
  if (!ini.sectionExists(viewName)) {
    lastError = "wmts-gb.ini has no view \"" + viewName + "\"";
    return false;
  }
  server = ini.readString(viewName, "server", "");
  user = ini.readString(viewName, "user", "");
  layername = ini.readString(viewName, "layer", "");
  matrixSetName = ini.readString(viewName, "matrixset", "");
  const std::string secretKey = "wmts-gb password " + viewName;
  const std::string plain = ini.readString(viewName, "password", "");
  if (!plain.empty()) {
    // A password written in the file moves to the secret store once.
    if (platform::storeSecret(secretKey, plain)) {
      ini.EraseValue(viewName, "password");
      if (!ini.save()) log("wmts-gb.ini: the password could not be taken out of the file");
    }
    password = plain;
  } else {
    password.clear();
    platform::loadSecret(secretKey, password);
  }
  if (server.empty() || user.empty() || password.empty() || layername.empty() ||
      matrixSetName.empty()) {
    lastError = "the view \"" + viewName + "\" lacks a server, user, password, layer or matrix set";
    return false;
  }
  std::string lower = server.substr(0, 8);
  asciiLowerInPlace(lower);
  if (lower != "https://") {
    lastError = "the view \"" + viewName +
                "\" sends a password and is fetched only over https, not from " + server;
    return false;
  }
  return true;
}

bool TgbWmts::getCapabilities() {
  const std::string key = server + "\n" + user + "\n" + password;
  if (key == loadedFor && !ms.empty()) return true;
  clear();
  std::string body;
  const std::string url =
      server + "?" + credentials() + "&service=WMTS&REQUEST=GetCapabilities&VERSION=" + version;
  if (!fetch || !fetch(url, body, gbWmtsCapsMax)) {
    lastError = "the WMTS capabilities of " + server + " could not be fetched: " + lastError;
    return false;
  }
  if (!readCapabilities(body)) return false;
  loadedFor = key;
  return true;
}

bool TgbWmts::readCapabilities(const std::string& text) {
  ms.clear();
  layers.clear();
  if (int64_t(text.size()) > gbWmtsCapsMax) {
    lastError = "the capabilities document is larger than 32 MiB";
    return false;
  }
  const std::string tmp = osExists() ? osFiles().tempfilename("xml") : std::string();
  if (tmp.empty()) {
    lastError = "no temporary file for the capabilities";
    return false;
  }
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
  }
  TxmlLite x;
  bool ok = x.setname(tmp);
  std::vector<std::string> path;
  std::string s;
  int32_t matrices = 0;
  bool dropSet = false;
  while (ok && x.readNext(s)) {
    const int32_t k = x.xmlType();
    if (k == xml_Start) {
      const std::string n = x.getname();
      if (n == "?xml") continue;
      path.push_back(gbWmtsLocal(n));
      if (path.size() > 64) {
        lastError = "the capabilities nest deeper than 64 elements";
        ok = false;
        break;
      }
      if (path.size() == 3 && path[1] == "Contents" && path[2] == "TileMatrixSet") {
        ms.push_back({});
        dropSet = false;
      }
      if (path.size() == 4 && path[2] == "TileMatrixSet" && path[3] == "TileMatrix" &&
          !ms.empty() && !dropSet) {
        if (++matrices > gbWmtsMaxMatrices) {
          lastError = "the capabilities hold more than 100,000 matrices";
          ok = false;
          break;
        }
        ms.back().a.push_back({});
      }
    } else if (k == xml_Content) {
      std::string p;
      for (size_t i = 1; i < path.size(); ++i) p += (p.empty() ? "" : "/") + path[i];
      if (p == "Contents/Layer/Identifier") {
        if (int32_t(layers.size()) < gbWmtsMaxMatrices) layers.push_back(s);
      } else if (p == "Contents/TileMatrixSet/Identifier" && !ms.empty()) {
        ms.back().name = s;
      } else if (p == "Contents/TileMatrixSet/SupportedCRS" && !ms.empty()) {
        if (s.find("27700") == std::string::npos) dropSet = true;
      } else if (p.rfind("Contents/TileMatrixSet/TileMatrix/", 0) == 0 && !ms.empty() &&
                 !ms.back().a.empty() && !dropSet) {
        TwMatrix& m = ms.back().a.back();
        const std::string leaf = path.back();
        if (leaf == "Identifier")
          m.name = s;
        else if (leaf == "ScaleDenominator")
          m.mp = gbWmtsNum(s) * 0.00028;
        else if (leaf == "TopLeftCorner") {
          const size_t b = s.find(' ');
          m.leftx = gbWmtsNum(s.substr(0, b));
          m.topy = b == std::string::npos ? 0 : gbWmtsNum(s.substr(b + 1));
        } else if (leaf == "TileWidth")
          m.width = gbWmtsInt(s);
        else if (leaf == "TileHeight")
          m.height = gbWmtsInt(s);
        else if (leaf == "MatrixWidth")
          m.cols = gbWmtsInt(s);
        else if (leaf == "MatrixHeight")
          m.rows = gbWmtsInt(s);
      }
    } else if (k == xml_End) {
      if (path.size() == 3 && path[2] == "TileMatrixSet" && dropSet && !ms.empty()) ms.pop_back();
      if (!path.empty()) path.pop_back();
    }
  }
  if (ok && x.failed()) {
    lastError = "the capabilities do not read: " + x.err();
    ok = false;
  }
  std::error_code ec;
  std::filesystem::remove(tmp, ec);
  // Matrices that cannot place a tile are left out.
  for (TwMatrixset& set : ms)
    std::erase_if(set.a, [](const TwMatrix& m) {
      return !(m.mp > 0) || m.width < 1 || m.height < 1 || m.width > kTileMaxSide ||
             m.height > kTileMaxSide || m.cols < 1 || m.rows < 1;
    });
  if (!ok) ms.clear(), layers.clear();
  return ok;
}

bool TgbWmts::Draw(Tview& view, const std::string& viewName) {
  lastDrawRequests = lastDrawTiles = 0;
  lastError.clear();
  if (!readView(viewName) || !getCapabilities()) {
    log(lastError);
    return false;
  }
  const TwMatrixset* set = findMatrixSet(matrixSetName);
  const TwMatrix* m = set ? set->findClosest(view.mp()) : nullptr;
  if (!m) {
    lastError = "the server offers no British National Grid matrix set \"" + matrixSetName + "\"";
    log(lastError);
    return false;
  }
  const double w = m->width * m->mp, h = m->height * m->mp;
  const double fc1 = std::floor((view.leftx() - m->leftx) / w);
  const double fc2 = std::floor((view.rightx() - m->leftx) / w);
  const double fr1 = std::floor((m->topy - view.topy()) / h);
  const double fr2 = std::floor((m->topy - view.bottomy()) / h);
  if (fc2 < 0 || fr2 < 0 || fc1 > m->cols - 1 || fr1 > m->rows - 1) return true;
  const int32_t c1 = int32_t(std::max(fc1, 0.0)), c2 = int32_t(std::min(fc2, m->cols - 1.0));
  const int32_t r1 = int32_t(std::max(fr1, 0.0)), r2 = int32_t(std::min(fr2, m->rows - 1.0));
  Tbm24* bm = view.bm24();
  Tdownloader dr;
  dr.forTiles();
  const int32_t n = int32_t(std::min<int64_t>(int64_t(c2 - c1 + 1) * (r2 - r1 + 1), kTileDrawMax));
  TbmTriangle2 tri;
  const TRect clip = view.box;
  tri.clipBox = &clip;
  TdibSection tile;
  // the failures of this server's layer and matrix set; a matrix by its place in the set
  TtileFailures& failed = failures[server + " " + layername + " " + set->name];
  const int32_t level = int32_t(m - set->a.data());
  failed.startDraw();
  int32_t i = 0;
  bool stop = false;
  for (int32_t r = r1; r <= r2 && i < n && !stop; ++r)
    for (int32_t c = c1; c <= c2 && i < n; ++c, ++i) {
      if ((i > 0 && dr.dw->abort) || failed.serverHeld()) {
        stop = true;
        break;
      }
      if (failed.heldBack(level, c, r)) continue;
      const std::string url =
          server + "?" + credentials() + "&service=WMTS&REQUEST=GetTile&version=" + version +
          "&layer=" + layername + "&TileMatrixSet=" + set->name + "&TileMatrix=" + m->name +
          "&TILECOL=" + std::to_string(c) + "&TILEROW=" + std::to_string(r);
      std::string body, why;
      ++lastDrawRequests;
      if (!dr.execute(i, n, url, body, kTileMaxBytes)) {
        failed.failed(level, c, r, url, *dr.dw);
        continue;
      }
      int32_t format = 5;
      if (!checkTileImage(reinterpret_cast<const uint8_t*>(body.data()), body.size(), format, why,
                          &tile)) {
        failed.failed(level, c, r, url, *dr.dw, why);
        continue;
      }
      failed.fetched(level, c, r);
      if (!bm) continue;
      double sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
      view.screenXYd(m->leftx + c * w, m->topy - r * h, sx1, sy1);
      view.screenXYd(m->leftx + (c + 1) * w, m->topy - (r + 1) * h, sx2, sy2);
      tri.setBM(&tile);
      tri.Draw(*bm, sx1, sy1, sx2, sy1, sx2, sy2, sx1, sy2);
      tri.setBM(nullptr);
      ++lastDrawTiles;
    }
  resetCancel();
  failed.endDraw(lastDrawTiles);
  return true;
}

} // namespace korvane
