// The tile services manager and its batch download.
#include "web/r_webTilesMan.h"

#include <stdexcept>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "web/r_download.h"
#include "web/r_gbWmts.h"
#include "web/r_webDeploy.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

std::unique_ptr<TwebTilesMan> fWebTilesMan;
std::unique_ptr<TgbWmts> fGbWmts;

} // namespace

TwebTilesMan::TwebTilesMan() : TzqObject("webTilesMan") {}
TwebTilesMan::~TwebTilesMan() = default;

TosWmtsDB* TwebTilesMan::OpenMap() {
  if (!fOpenMap) fOpenMap = std::make_unique<TosWmtsDB>();
  return fOpenMap.get();
}

TwebTilesDb* TwebTilesMan::getItem(const std::string& name) const {
  const std::string n = asciiLower(name);
  for (const Titem& i : names)
    if (asciiLower(i.name) == n) return i.source.get();
  return nullptr;
}

TwebTilesDb* TwebTilesMan::FindOrAdd(const std::string& name, const std::string& paramstr,
                                     int32_t zoomLimit) {
  if (TwebTilesDb* s = getItem(name)) return s;
  names.push_back({name, std::make_unique<TwebTilesDb>(name, paramstr, zoomLimit)});
  return names.back().source.get();
}

TwebTilesDb* TwebTilesMan::FindOrAdd(const std::string& name, const std::string& servername,
                                     const std::string& suffix, int32_t format) {
  if (TwebTilesDb* s = getItem(name)) return s;
  names.push_back({name, std::make_unique<TwebTilesDb>(name, servername, suffix, format)});
  return names.back().source.get();
}

TwebTilesDb* TwebTilesMan::OSMmap() {
  if (TwebTilesDb* s = getItem("osm")) return s;
  const std::string host = webDeploy().openStreetMap;
  if (host.empty()) return nullptr;
  return FindOrAdd("osm", host + "/{Z}/{X}/{Y}.png", 19);
}

TwebTilesDb* TwebTilesMan::OpenTopoMap() {
  if (TwebTilesDb* s = getItem("OpenTopo")) return s;
  const std::string host = webDeploy().openTopoMap;
  if (host.empty()) return nullptr;
  return FindOrAdd("OpenTopo", host + "/", ".png", file_png);
}

bool TwebTilesMan::imageryOn() {
  return osExists() && osFiles().FileExists(osFiles().basedir() + "worldimagery.txt");
}

TwebTilesDb* TwebTilesMan::Imagery() {
  if (!imageryOn()) return nullptr;
  if (TwebTilesDb* s = getItem("aerial")) return s;
  const std::string host = webDeploy().worldImagery;
  if (host.empty()) return nullptr;
  return FindOrAdd("aerial", host + "/{Z}/{Y}/{X}.jpg", 19);
}

TWebTiles* TwebTilesMan::layerSource(const std::string& name, const std::string& url,
                                     int32_t zoomLimit) {
  if (url.empty()) return nullptr;
  const std::string key = name + "\n" + url + "\n" + std::to_string(zoomLimit);
  for (auto& [k, s] : layers)
    if (k == key) return s.get();
  layers.emplace_back(key, std::make_unique<TWebTiles>(name.empty() ? url : name, url, zoomLimit));
  return layers.back().second.get();
}

void TwebTilesMan::startDownloadCheck() {
  download.clear();
}

void TwebTilesMan::DownloadCheck(TwebTilesDb& source, const Tview& view, const TlatLong2& target) {
  std::vector<TtileRef> tiles;
  source.DownloadCheck(view, target, tiles);
  for (const TtileRef& t : tiles) download.push_back({t, &source, nullptr});
}

void TwebTilesMan::DownloadCheck(TosWmtsDB& source, const Tview& view) {
  std::vector<TtileRef> tiles;
  source.failures.startDraw(); // a batch is a draw of its own
  source.getTiles(view, tiles);
  for (const TtileRef& t : tiles) download.push_back({t, nullptr, &source});
}

int32_t TwebTilesMan::finishDownloadCheck() {
  korvane::log("finishDownloadCheck: " + std::to_string(download.size()));
  int32_t stored = 0;
  if (!download.empty()) {
    Tdownloader dr;
    dr.forTiles();
    const int32_t n = int32_t(download.size());
    for (const Tjob& j : download) {
      if (j.source) j.source->failures.startDraw();
      if (j.hub) j.hub->failures.startDraw();
    }
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0 && dr.dw->abort) break;
      const Tjob& j = download[size_t(i)];
      try {
        if (j.source) {
          if (j.source->failures.serverHeld()) continue;
          j.source->setZoom(j.tile.zoom);
          if (j.source->doDownload(dr, i, n, j.tile.col, j.tile.row)) ++stored;
        } else if (j.hub) {
          if (j.hub->failures.serverHeld()) continue;
          j.hub->zoomLevel = j.tile.zoom;
          if (j.hub->doDownload(dr, i, n, j.tile.col, j.tile.row)) ++stored;
        }
      } catch (const std::exception& e) {
        log(std::string("finishDownloadCheck: ") + e.what());
      }
    }
    resetCancel();
  }
  download.clear();
  return stored;
}

TwebTilesMan& webTilesMan() {
  if (!fWebTilesMan) fWebTilesMan = std::make_unique<TwebTilesMan>();
  return *fWebTilesMan;
}

TgbWmts& GBwmts() {
  if (!fGbWmts) fGbWmts = std::make_unique<TgbWmts>();
  return *fGbWmts;
}

void freeWebTilesMan() {
  fWebTilesMan.reset();
  fGbWmts.reset();
}

} // namespace korvane
