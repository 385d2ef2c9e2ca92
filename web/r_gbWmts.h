#pragma once
// GB WMTS servers: named views of "wmts-gb.ini" (server, user, password,
// layer, matrix set) drawn from an OGC WMTS 1.0.0 server in British National
// Grid that takes a user name and password in the query.
//
// The password lives in the secret store under "wmts-gb password <view>"; a
// plain value found in the settings file moves there once and leaves the
// file. User and password are percent-encoded, and a view with a password is
// fetched only over https. Capabilities are kept per server, user and
// password (a failed fetch is tried again at the next draw) and read within
// limits: 32 MiB, 100,000 matrices, identifiers matched by element path.
// Tile columns and rows are clamped to the matrix; tiles are fetched into
// memory for each draw and never written to the temporary folder. A failing
// server is told once (TtileFailures): its failed tiles are not asked again
// for a while, and a draw gives up on a server whose tiles keep timing out.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "web/r_download.h"

namespace korvane {

class Tview;

struct TwMatrix {
  std::string name;
  int32_t width = 0, height = 0, cols = 0, rows = 0;
  double leftx = 0, topy = 0, mp = 0;
};

struct TwMatrixset {
  std::string name;
  std::vector<TwMatrix> a;
  // The first matrix whose metres per pixel are at most mp; the last when none.
  const TwMatrix* findClosest(double mp) const;
  const TwMatrix* find(const std::string& name) const;
};

class TgbWmts : public TzqObject {
public:
  TgbWmts();
  ~TgbWmts() override;
  const char* moduleName() const override { return "r_gbWmts"; }

  // The views of "wmts-gb.ini"; empty when the file is absent.
  static TStrings viewNames();
  // Draws the named view; false (cause in lastError) when it is not drawn.
  bool Draw(Tview& view, const std::string& viewName);
  // Reads a capabilities document: its British National Grid matrix sets.
  bool readCapabilities(const std::string& text);
  const TwMatrixset* findMatrixSet(const std::string& name) const;
  void clear();
  // The query text of a request: "user=...&pwd=..." percent-encoded.
  std::string credentials() const;

  std::function<bool(const std::string& url, std::string& body, int64_t maxBytes)> fetch;
  std::vector<TwMatrixset> ms;
  TStrings layers;
  std::string server, user, password, layername, matrixSetName, version = "1.0.0";
  std::string loadedFor; // server, user and password of the loaded capabilities
  std::string lastError;
  int32_t lastDrawRequests = 0, lastDrawTiles = 0;
  // The failures of each server's layer and matrix set (by "server layer
  // set"): tiles not asked again for a while, a stalling server given up on.
  std::map<std::string, TtileFailures> failures;

private:
  bool readView(const std::string& viewName);
  bool getCapabilities();
};

} // namespace korvane
