#pragma once
// XYZ web tiles: the tile scheme shared by both tile sources (zoom for a
// scale, the tile under a point, tile corners, request URLs from a template
// or a server name), the check every fetched tile passes before it is kept,
// TwebTilesDb (tiles in one SQLite database per source, a table per zoom) and
// TWebTiles (tiles as files in a folder per source).
//
// A tile is kept only when it decodes as a JPEG or PNG of at most 512 x 512
// pixels; its header is read before any pixel memory is taken. Columns and
// rows are clamped to the world (0 <= column, row < 2^zoom). The Data Hub key
// is added to a request only as it is sent, never to a template or a file.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/dib.h"
#include "web/r_download.h"

struct sqlite3_stmt;

namespace korvane {

class TlatLong2;
class TliteDB;
class Tview;
class TbmTriangle2;

constexpr int32_t kTileMaxSide = 512;                // largest tile side kept, pixels
constexpr int64_t kTileMaxBytes = int64_t(4) << 20;  // largest tile answer, bytes
constexpr int64_t kTileMosaicMaxPixels = 100000000;  // largest calibrated save, pixels
constexpr double kWebMercatorHalf = 20037508.342789; // half the world's width, metres
constexpr int32_t kTileDrawMax = 1024;               // tiles one draw may ask for

// One tile of a batch download.
struct TtileRef {
  int32_t zoom = 0, col = 0, row = 0;
};

// Checks tile bytes: true when they decode as a JPEG or PNG of at most
// kTileMaxSide pixels a side. `format` (file_jpeg or file_png) is switched to
// the format found; `decoded`, when given, receives the pixels as
// decodeMapImage gives them (alpha kept). False
// with `why` for anything else (an error page, a cut-off image, an image
// announcing more pixels); the format is then left as it was.
bool checkTileImage(const uint8_t* data, size_t size, int32_t& format, std::string& why,
                    TdibSection* decoded = nullptr);

// Decodes a tile or map image into the work bitmap: 24-bit BGR when every
// pixel is opaque, else 32-bit BGRA with its alpha kept (a PNG's alpha
// channel, a transparent palette entry or grey value), so that transparent
// pixels let the layers beneath show. False (cause recorded) when it does not
// decode within `maxPixels`.
bool decodeMapImage(const uint8_t* data, size_t size, TdibSection& out, int64_t maxPixels);

// The folder or file name of a service's cache: the name with every character
// but letters, digits, blank, '-' and '_' written as '_', then '-' and eight
// hexadecimal digits of a hash of the full name. Never holds a path separator.
std::string tileCacheName(const std::string& serviceName);

// The scheme shared by both sources.
class TxyzScheme : public TzqObject {
public:
  explicit TxyzScheme(const std::string& id);
  ~TxyzScheme() override;
  const char* moduleName() const override { return "r_xyzTiles"; }

  // The zoom for a view of `mp` metres per pixel: the highest level whose
  // resolution is still coarser than mp, capped at zoomLimit.
  int32_t getZoom(double mp) const;
  virtual void setZoom(int32_t zoom);
  int32_t zoomLevel() const { return fzoom; }
  // The tile holding a WGS84 point at the current zoom, clamped to the world.
  void getTile(double Long, double lat, int32_t& col, int32_t& row);
  // WGS84 corners of a tile; true when all four converted.
  bool getTileCorners(int32_t col, int32_t row, double& tlLong, double& tlLat, double& trLong,
                      double& trLat, double& brLong, double& brLat, double& blLong, double& blLat);
  // The outer corners of the block of tiles (col1, row1) to (col2, row2).
  bool getTileCorners(int32_t col1, int32_t row1, int32_t col2, int32_t row2, double& tlLong,
                      double& tlLat, double& trLong, double& trLat, double& brLong, double& brLat,
                      double& blLong, double& blLat);
  // The request URL of a tile at the current zoom (a template source also
  // resets `format` from it). The Data Hub road template gets the deployment's
  // key appended here.
  std::string getUrl(int32_t col, int32_t row);
  // The extension of `format`: "jpg" or "png".
  std::string formatExt() const;

  std::unique_ptr<TlatLong2> LL;       // Web Mercator
  double w = kWebMercatorHalf;         // half the world's width, metres
  int32_t fzoom = 0;                   // current zoom level
  int32_t rows = 1;                    // tiles along one side at the current zoom
  double wid = 2 * kWebMercatorHalf;   // side of a tile at the current zoom, metres
  int32_t zoomLimit = 19;              // highest zoom getZoom returns
  std::string paramstring;             // URL template; empty for a server-name source
  std::string serverName;              // URL prefix of a server-name source (ends with "/")
  std::string suffix;                  // URL ending of a server-name source (".png")
  bool colFirst = true;                // server-name sources: column before row
  int32_t format = 5;                  // file_jpeg 5 or file_png 140
  bool lockZoomLevel = false;          // drawing keeps the zoom already set
  std::string setname;                 // the source's name
  bool dataHubKeyed = false;           // the Data Hub road template: the key is added per request
  int32_t maxDrawTiles = kTileDrawMax; // tiles one draw may ask for; a larger range is cut
  int32_t lastDrawRequests = 0;        // tiles the last draw fetched
  int32_t lastDrawTiles = 0;           // tiles the last draw placed
  int32_t lastDrawMissing = 0;         // tiles of the last draw's range that could not be had
  bool lastDrawCut = false;            // the last draw's range was cut to maxDrawTiles
  int32_t lastDrawHeld = 0;            // missing tiles the last draw did not ask (failed lately)
  TtileFailures failures;              // the server's failures: tiles not asked again for a while

  // The tile range of a view, the common first steps of a draw. The view's
  // edges are sampled every 64 pixels (and its centre) through the target
  // system; points that do not convert are left out. The zoom is chosen from
  // the view unless it is locked; a range of more than maxDrawTiles tiles is
  // taken at a coarser zoom, or cut about the view's centre when the zoom is
  // locked or already 0 (logged). False when no point converts.
  bool drawRange(const Tview& view, TlatLong2& target, int32_t& col1, int32_t& row1, int32_t& col2,
                 int32_t& row2);
  // The draw's own converter for the target system (made once per system and
  // kept): the caller's object is never changed. It accepts the datum-shift
  // fallback beyond OSTN15; EPSG code 0 means latitude/longitude.
  TlatLong2& drawTarget(const TlatLong2& target);

protected:
  // Places the decoded tiles of the range: `tileAt` gives one tile's pixels
  // (none leaves it blank). With `quad` each tile goes through the device
  // context's quad warper (two parallelogram blits, the tile shrunk first
  // when smaller on the screen), else through the pixel warper. Returns the
  // tiles placed.
  int32_t placeTiles(Tview& view, TlatLong2& target, int32_t col1, int32_t row1, int32_t col2,
                     int32_t row2,
                     const std::function<const TdibSection*(int32_t, int32_t)>& tileAt,
                     bool quad = false);
  std::unique_ptr<TlatLong2> fdrawLL; // drawTarget's converter
  int32_t fdrawType = -1, fdrawCode = -1;

  // The two constructors' common part.
  void initServer(const std::string& name, const std::string& servername, const std::string& suffix,
                  int32_t format);
  void initTemplate(const std::string& name, const std::string& paramstr, int32_t zoomLimit);
  int32_t clampTile(int32_t v) const { return v < 0 ? 0 : v >= rows ? rows - 1 : v; }
};

// XYZ tiles in SQLite: common data folder + tileCacheName(name) + ".db".
class TwebTilesDb : public TxyzScheme {
public:
  TwebTilesDb(const std::string& name, const std::string& paramstr, int32_t zoomLimit);
  TwebTilesDb(const std::string& name, const std::string& servername, const std::string& suffix,
              int32_t format);
  ~TwebTilesDb() override;

  int32_t maxage() const { return fmaxAge; }
  // Stores the maximum age (days; 0 or less keeps tiles for ever) at once.
  void setMaxAge(int32_t days);
  // Also makes the zoom's table and its (col, row) index.
  void setZoom(int32_t zoom) override;
  // The stored bytes of a tile into mem; false (mem untouched) when not cached.
  bool getTileMem(int32_t zoom, int32_t col, int32_t row, std::vector<uint8_t>& mem);
  bool TileExists(int32_t zoom, int32_t col, int32_t row);
  // Fetches a tile at the current zoom through the window and stores it;
  // true when stored. An answer that is no tile logs "failed col row"; every
  // failure is kept in `failures`.
  bool doDownload(Tdownloader& dr, int32_t downloadIndex, int32_t downloadCnt, int32_t col,
                  int32_t row);
  // Decodes a stored tile into `tile`; a stored tile that no longer decodes
  // is removed. False when there is none or it was removed.
  bool loadTile(int32_t zoom, int32_t col, int32_t row);
  const std::string& fileName() const { return ffile; }
  bool valid() const;
  // Draws the view's tiles warped into the target system; missing tiles are
  // fetched first behind one download window (Escape leaves the rest blank),
  // but none that failed lately nor any once the server is given up on.
  // A stored tile that does not decode is left blank and removed.
  void Draw(Tview& view, const TlatLong2& target);
  // Appends the view's missing tiles (zoom, column, row) to a batch that the
  // tile services manager fetches later.
  void DownloadCheck(const Tview& view, const TlatLong2& target, std::vector<TtileRef>& list);
  // Tiles warped pixel by pixel; false warps them with the device context's
  // quad warper (TdcTriangle), which is faster and blends when shrinking.
  bool highQuality = true;

  std::unique_ptr<TliteDB> db;     // the cache
  TdibSection tile;                // the decoded current tile
  std::unique_ptr<Tdownloader> dr; // download window, made on first need
  uint32_t day = 0;                // today's Julian day number, taken at creation
  int32_t fmaxAge = 1000;          // maximum age in days

private:
  void openCache(const std::string& name);
  sqlite3_stmt* statement(int32_t zoom, int32_t which);
  void finishStatements();
  std::map<int32_t, sqlite3_stmt*> fstmt; // zoom * 4 + which: 0 get, 1 exists, 2 insert, 3 delete
  std::string ffile;
};

// XYZ tiles as files: common data folder + tileCacheName(name) + "/", made at
// creation; each tile "zoom-col-row.ext".
class TWebTiles : public TxyzScheme {
public:
  TWebTiles(const std::string& name, const std::string& paramstr, int32_t zoomLimit);
  TWebTiles(const std::string& name, const std::string& servername, const std::string& suffix,
            int32_t format);
  ~TWebTiles() override;

  // The file of a tile at the current zoom under the extension of `format`.
  std::string tileFile(int32_t col, int32_t row) const;
  // Downloads a tile at the current zoom into `filename`. True when it holds
  // a JPEG or PNG tile; an answer that is none is kept under the name with
  // the extension "txt" and gives false. Every failure is kept in `failures`.
  bool SaveAs(int32_t col, int32_t row, const std::string& filename);
  // The folder-cache steps of a draw over the block of tiles: present files
  // get their times moved to now, missing ones are fetched behind one window
  // (none that failed lately nor any once the server is given up on).
  // fileList then names every tile's file with id 1 for a present file and 0
  // for a fetched one; `present` (one flag an item) whether it can be drawn.
  // Returns the number of requests made.
  int32_t fetchBlock(int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                     std::vector<bool>& present);
  // One tile warped into the target system, saved as an image (its kind by
  // the file's extension, BMP for others) with a world file and a ".prj".
  // A tile wider than tall there is 256 pixels high. False (cause in err())
  // when the tile cannot be had or the files cannot be written.
  bool SaveAs(int32_t col, int32_t row, const std::string& filename, TlatLong2& target);
  // The block of tiles (col1, row1) to (col2, row2) as one mosaic warped into
  // the target system, saved likewise; a mosaic or image over 100 million
  // pixels is refused. Missing tiles stay white.
  bool SaveAs(int32_t col1, int32_t row1, int32_t col2, int32_t row2, const std::string& filename,
              TlatLong2& target);
  // Draws the view's tiles warped into the target system, fetching the
  // missing ones first behind one download window. A tile file that does not
  // decode is left blank and removed.
  void Draw(Tview& view, const TlatLong2& target);

  std::string cachedir;            // the cache folder, ending with '/'
  TidStrings fileList;             // the tiles of the last fetchBlock
  int32_t downloadCnt = 0;         // requests of the current fetch
  int32_t downloadIndex = 0;       // index of the request being made
  std::unique_ptr<Tdownloader> dr; // present while a fetch runs

private:
  void openFolder(const std::string& name);
  bool saveWarped(const TdibSection& mosaic, int32_t col1, int32_t row1, int32_t col2, int32_t row2,
                  const std::string& filename, TlatLong2& target, bool square);
};

} // namespace korvane
