#pragma once
// OGC Web Map Services (1.1.1 and 1.3.0): Twms2 reads a server's
// capabilities into a tree of layers with their titles, scale ranges, boxes
// and coordinate systems, and keeps the small ".wms" file that names a
// server and one of its layers; TwmsImage2 builds GetMap and GetFeatureInfo
// requests for a view and draws or saves the answers.
//
// Capabilities are read by the XML tokenizer (no entity expansion, no DTD)
// within limits: 32 MiB, 64 nested layers, 100,000 layers. Each request
// reads its own answer; a failed or non-WMS answer leaves no layers and a
// lastError. A map answer is drawn only when it decodes as an image of the
// requested size; its header is read before any pixel memory is taken.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_object.h"
#include "web/r_download.h"

namespace korvane {

class Tview;
class Twms2;
class TxmlLite;

constexpr int64_t kWmsCapabilitiesMaxBytes = int64_t(32) << 20;
constexpr int32_t kWmsMaxDepth = 64;
constexpr int32_t kWmsMaxLayers = 100000;
constexpr int32_t kWmsMaxImageSide = 8192;

struct TwmsProj {
  int32_t code = 0;                              // the number after the text's first ':'
  double minx = 0, miny = 0, maxx = 0, maxy = 0; // the first box given; empty while minx == maxx
};

class TwmsLayer2 {
public:
  explicit TwmsLayer2(TwmsLayer2* parent);
  int32_t childCount() const { return int32_t(items.size()); }
  // The titles below the root down to this layer, joined by "|".
  std::string fullTitle() const;

  TwmsLayer2* fparent = nullptr;
  std::vector<std::unique_ptr<TwmsLayer2>> items;
  std::string name, title, description;
  bool queryable = false;
  bool opaque = false; // the capabilities call the layer opaque: no overlay
  int32_t level = 0;
  double dropIn = 0, dropOut = 1000000000;
  double minLat = 0, minLong = 0, maxLat = 0, maxLong = 0;
  bool hasRange = false; // the layer itself gave Min/MaxScaleDenominator
};

class TwmsImage2 {
public:
  explicit TwmsImage2(Twms2& owner);
  ~TwmsImage2(); // removes the feature-information answer's file
  TwmsImage2(const TwmsImage2&) = delete;
  TwmsImage2& operator=(const TwmsImage2&) = delete;
  void clear() { list.clear(); }
  void addLayer(const std::string& name) { list.push_back(name); }
  // The view's box in the order the request's version and system want
  // (latitude or northing first for such a system in 1.3.0), each number in
  // the shortest form that reads back exactly.
  std::string bounds(const Tview& view, int32_t epsg) const;
  // The box of width x height pixels of mp metres around a centre.
  static std::string bounds(double cx, double cy, double mp, int32_t width, int32_t height);
  // Whether the layer's extent meets the view (its box in the system, else
  // its geographic box).
  bool InView(const Tview& view, const std::string& crs, const TwmsLayer2& layer) const;
  // The GetMap request of the view; empty when no layer is in view and scale.
  std::string mapRequest(const Tview& view, int32_t epsg);
  // Requests and draws the view; a view without a layer to ask is painted
  // white and gives false.
  bool Draw(Tview& view, int32_t epsg);
  // One layer for a box, saved as it comes (TIFF, JPEG or PNG by the
  // target's extension) by rename; false, with the cause in wms.lastError
  // when the save fails.
  bool saveImage(const std::string& layer, int32_t epsg, double cx, double cy, double mp,
                 int32_t width, int32_t height, const std::string& filename);
  // The same in the MIME type `mime` ("image/png"); the answer must decode
  // as an image of the asked size, else false with the cause in wms.lastError.
  // `body` gets the answer's bytes.
  bool fetchImage(const std::string& layer, int32_t epsg, double cx, double cy, double mp,
                  int32_t width, int32_t height, const std::string& mime, std::string& body);
  // The GetFeatureInfo request of a pixel (integer positions); empty when no
  // queried layer is in view.
  std::string hitRequest(const Tview& view, int32_t epsg, int32_t px, int32_t py);
  // Requests feature information and opens the answer in `xml`.
  bool Hit(const Tview& view, int32_t epsg, int32_t px, int32_t py);

  Twms2& wms;
  std::vector<std::string> list; // the layer names to request, in order
  std::unique_ptr<TxmlLite> xml; // reader over the last feature-information answer
  std::string tempfile;          // that answer's file
  bool isLatLong = false;        // the last request's system took latitude (northing) first
  std::string lastRequest;       // the last request sent
  std::string askedTitles;       // the titles of the layers the last GetMap asked for
};

// Whether EPSG system `code` orders its axes latitude (or northing) first,
// as PROJ's database says; false when it cannot be told.
bool wmsAxisLatFirst(int32_t code);
// A number in the shortest text that reads back to the same value.
std::string wmsNumber(double v);

class Twms2 : public TzqObject {
public:
  Twms2();
  ~Twms2() override;
  const char* moduleName() const override { return "r_wms"; }

  // True when the file holds "url" and "layer" in section "wms".
  static bool validfile(const std::string& filename);
  // Splits the address at its first "?" into server and query, then fetches
  // and reads the capabilities.
  bool setUrl(const std::string& address);
  // Normalises the address ("http://" put in front of one without a scheme,
  // "?" or "&" at the end) and reads the capabilities from `text`, fetching
  // them when it is empty.
  bool setCapabilities(const std::string& address, const std::string& text);
  // Reads a capabilities document from a file; false (no layers, lastError)
  // for a document that is not a WMS capabilities document or passes a limit.
  bool readCapabilitiesFile(const std::string& filename);
  bool readCapabilitiesText(const std::string& text);
  void clear();
  TwmsLayer2* getItem(int32_t index) const;
  int32_t LayerFromTitle(const std::string& title) const;
  int32_t layerIndex(const std::string& name) const;
  // The first box the service gave for the system text; false when it lists none.
  bool bounds(const std::string& crs, double& x1, double& y1, double& x2, double& y2) const;
  const TwmsProj* projection(int32_t code, std::string* text = nullptr) const;
  bool savetofile(const std::string& filename, const std::string& layerTitle);
  // Whether a server address may be asked: http or https, or no scheme at
  // all (http is then put in front), but never "file:" or a local path.
  static bool webAddress(const std::string& address);
  // The GetMap format to ask for a square of an export: GeoTIFF or TIFF,
  // else PNG, else JPEG, of those the capabilities list (image/png when they
  // list none of these).
  std::string exportFormat() const;
  // Reads the file and the server's capabilities; `title` is the file's
  // layer title when the service offers it, else empty.
  bool loadfromfile(const std::string& filename, std::string& title);
  // The same, adding the layer's name to the image's request.
  bool loadfromfile(const std::string& filename);

  // Fetches an answer; the default goes through the program's downloader
  // (behind the download window, with Escape and the tile limit, while
  // `fetchWord` names what it fetches) and leaves the outcome in `outcome`.
  std::function<bool(const std::string& url, std::string& body, int64_t maxBytes)> fetch;
  std::string fetchWord;
  bool fetchTileLimit = false; // the fetch is a map image's, within the tile limit
  TfetchOutcome outcome;
  // The map requests' failures: each cause told once naming the layer, a
  // stalling server not asked again for a while.
  TtileFailures failures;
  // Tells once why the layer titled `title` of this service cannot be drawn:
  // its capabilities did not come (capabilitiesError), or they list no
  // layer of that title.
  void tellUnavailable(const std::string& title);
  bool hasHitableLayers() const { return fhitable; }
  TwmsImage2& image() { return fimage; }

  std::string furl, param, fversion, fname, title, description, layerTitle, lastError;
  std::string capabilitiesError;     // why the last capabilities did not come or read, short
  TfetchOutcome capabilitiesOutcome; // how their fetch went
  std::vector<std::pair<std::string, TwmsLayer2*>> layers;   // named layers in document order
  std::vector<std::pair<std::string, TwmsProj>> projections; // every system met, first box kept
  std::vector<std::string> mapFormats;                       // GetMap's formats, as listed
  std::unique_ptr<TwmsLayer2> root;
  bool fhitable = false;

private:
  bool readFrom(TxmlLite& x);
  bool readLayer(TxmlLite& x, TwmsLayer2* parent, const std::string& tagText,
                 std::vector<std::string>& path, int32_t depth, int32_t& count);
  TwmsImage2 fimage{*this};
};

} // namespace korvane
