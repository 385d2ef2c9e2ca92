#pragma once
// A loopback HTTPS server for the web tests (python3 with a certificate made
// for the run): files of a folder, plus answers made on request. Every request
// is logged as "<client port> <method> <path> <User-Agent>".
#include <string>
#include <sys/types.h>

namespace kvweb {

struct TestServer {
  // Starts the server; false (with `why`) when python3 or openssl is missing
  // or it does not start. `root` gets the served files.
  bool start(std::string& why);
  void stop();
  ~TestServer() { stop(); }
  // Serves `bytes` at `path` (under root).
  bool serve(const std::string& path, const std::string& bytes) const;
  std::string requestLog() const;
  // Requests logged whose path begins with `prefix`.
  int requests(const std::string& prefix) const;

  std::string dir, root, base, cert, port; // base: "https://127.0.0.1:<port>"
  pid_t pid = 0;
};

// A small PNG or JPEG of w x h pixels of one colour, made with the codecs.
std::string tinyPng(int w, int h, unsigned char shade = 90);
std::string tinyJpeg(int w, int h, unsigned char shade = 90);

// GDAL's warp (nearest neighbour, at `level` only) of the server's Web
// Mercator XYZ tiles at `tileTemplate` (GDAL's placeholders "${z}", "${x}",
// "${y}") into the `w` x `h` grid of EPSG:27700 whose top-left corner is
// (left, top), `mp` metres a pixel: a GeoTIFF at `tif`. GDAL reads the tiles
// through its TMS minidriver, trusting the server's certificate.
bool gdalWarpTiles(const TestServer& srv, const std::string& tileTemplate, int level, double left,
                   double top, double mp, int w, int h, const std::string& tif, std::string& why);

// GB WMTS capabilities of one layer "OS_Open": matrices 0 to 3 of 28, 14, 7
// and 3.5 m a pixel on the Data Hub's origin in the set "BNG" (when withBng),
// and a Web Mercator set "WM" that a British National Grid view leaves out.
std::string gbCaps(bool withBng);

} // namespace kvweb
