#pragma once
// Ordnance Survey Data Hub WMTS tiles in British National Grid: TosWmtsDB
// fetches the tiles of a view's level behind the download window, keeps them
// in "openmap.db" of the common data folder (one table a level) and paints
// them square into the view, faded towards white when asked.
//
// The deployment's key comes from the secret store (or the key file the
// deployment names); a user's key, when one is stored under "os data hub
// user key", opens the four premium levels, whose tiles are removed at the
// next creation of a source. Keys are added to requests only as they are
// sent and never logged. A view wholly outside the tile matrix asks for no
// tile. A failing server is told once (TtileFailures): its failed tiles are
// not asked again for a while, and a draw gives up on a server whose tiles
// keep timing out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/dib.h"
#include "web/r_download.h"
#include "web/r_xyzTiles.h"

namespace korvane {

class TliteDB;
class Tdownloader;
class Tview;

class TosWmtsDB : public TzqObject {
public:
  struct TtilesRec {
    double mp = 0, width = 0;
    int32_t cols = 0, rows = 0; // tiles across and down the level
  };

  TosWmtsDB();
  ~TosWmtsDB() override;
  const char* moduleName() const override { return "r_osWmts"; }

  // Reads the keys again: a stored user key gives 14 levels, else 10.
  void readKeys();
  bool premium() const { return fpremium; }
  int32_t levels() const { return int32_t(a.size()); }
  // The coarsest level at least as fine as mp / zoomFactor (the finest
  // level when none is).
  int32_t getLevel(double mp) const;
  // The view's tiles at the level chosen (or locked): into `tiles`, and the
  // missing ones that `failures` does not hold back into `missing`. False
  // when the cache is not open.
  bool getTiles(const Tview& view, std::vector<TtileRef>& missing);
  // Fetches one tile of the current level and stores it; true when stored.
  bool doDownload(Tdownloader& dr, int32_t index, int32_t count, int32_t col, int32_t row);
  // The view's missing tiles fetched behind one window, then every cached
  // one painted. A stored tile that does not decode is left blank and removed.
  void draw(Tview& view);
  // The request URL of a tile without the key (the key is added as it is sent).
  std::string tileUrl(int32_t level, int32_t col, int32_t row) const;
  bool valid() const;
  const std::string& fileName() const { return ffile; }

  std::unique_ptr<TliteDB> db;
  std::vector<TtilesRec> a;    // the level table
  std::vector<TtileRef> tiles; // the tiles of the last view
  std::string fdata = "Road";  // the map style; the layer is this + "_27700"
  std::string credit;          // attribution text
  double leftx = -238375.0000149319, topy = 1376256.0000176653;
  int32_t zoomLevel = 0, lockedZoomLevel = 0;
  double zoomFactor = 1;
  int32_t fintensity = 100; // 0 white .. 100 unchanged
  bool withCredit = false;
  bool purge = false; // every tile of a view is fetched again
  int32_t lastDrawRequests = 0, lastDrawTiles = 0;
  TtileFailures failures; // the server's failures: tiles not asked again for a while

private:
  void ensureTable(int32_t level);
  bool fpremium = false;
  uint32_t day = 0;
  std::string ffile;
  TdibSection tile;
};

} // namespace korvane
