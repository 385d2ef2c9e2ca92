#pragma once
// The tile services manager: the XYZ base-map sources made once per name and
// kept for the run (each opens its cache and purges old tiles), the sources
// of the OpenStreetMap, OpenTopoMap and imagery base maps, and a batch
// download of the missing tiles of several sources behind one window.
// webTilesMan() makes the manager on first use; releaseWeb frees it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "web/r_osWmts.h"
#include "web/r_xyzTiles.h"

namespace korvane {

class TgbWmts;

class TwebTilesMan : public TzqObject {
public:
  TwebTilesMan();
  ~TwebTilesMan() override;
  const char* moduleName() const override { return "r_webTilesMan"; }

  // The source registered under the name (any case), or none.
  TwebTilesDb* getItem(const std::string& name) const;
  // The source of that name; a new one from the template when there is none.
  // An existing source is returned unchanged, whatever template is passed.
  TwebTilesDb* FindOrAdd(const std::string& name, const std::string& paramstr, int32_t zoomLimit);
  TwebTilesDb* FindOrAdd(const std::string& name, const std::string& servername,
                         const std::string& suffix, int32_t format);
  // The base maps' sources ("osm", "OpenTopo", "aerial"); none when the
  // deployment names no server for them (the imagery also needs its switch
  // file "worldimagery.txt" in the program folder).
  TwebTilesDb* OSMmap();
  TwebTilesDb* OpenTopoMap();
  TwebTilesDb* Imagery();
  static bool imageryOn();
  // The manager's own Data Hub source, made on first use.
  TosWmtsDB* OpenMap();
  // The folder-cache source of a user's XYZ layer, one per name, template
  // and zoom limit, kept for the run.
  TWebTiles* layerSource(const std::string& name, const std::string& url, int32_t zoomLimit);

  // The batch: empties the list; each source's DownloadCheck adds its
  // missing tiles; finishDownloadCheck fetches them all behind one window
  // (logged "finishDownloadCheck: <count>"). A failing item does not stop
  // the rest; an XYZ source's tiles that failed lately are left out, and all
  // of them once its server is given up on. Returns the tiles stored.
  void startDownloadCheck();
  void DownloadCheck(TwebTilesDb& source, const Tview& view, const TlatLong2& target);
  // The Data Hub source's missing tiles of a British National Grid view.
  void DownloadCheck(TosWmtsDB& source, const Tview& view);
  int32_t finishDownloadCheck();
  size_t pending() const { return download.size(); }

private:
  struct Titem {
    std::string name;
    std::unique_ptr<TwebTilesDb> source;
  };
  struct Tjob {
    TtileRef tile;
    TwebTilesDb* source; // an XYZ source, or
    TosWmtsDB* hub;      // the Data Hub source
  };
  std::unique_ptr<TosWmtsDB> fOpenMap;
  std::vector<Titem> names;
  std::vector<std::pair<std::string, std::unique_ptr<TWebTiles>>> layers;
  std::vector<Tjob> download;
};

TwebTilesMan& webTilesMan();
// The one GB WMTS client, made on first use.
TgbWmts& GBwmts();
// Frees the manager and every source in it, then the GB WMTS client (the
// web installer at exit).
void freeWebTilesMan();

} // namespace korvane
