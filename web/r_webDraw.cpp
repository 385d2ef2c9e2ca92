// Drawing XYZ tiles into a view of any projection: the tile range of a view,
// the grid of tile corners in view pixels, and the two sources' draws.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "graphics/r_webTiles.h"
#include "platform/core/pl_file.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "raster/r_bmTriangle2.h"
#include "web/r_download.h"
#include "web/r_xyzTiles.h"

namespace korvane {

namespace {

constexpr int32_t kDrawEdgeStep = 64; // pixels between sampled points of a view's edges

// Metres a view pixel spans: the view's own units for a projected system;
// for a system in degrees (whose units are far from metres), the ground
// distance across the middle of the view divided by the pixels.
double webDrawGroundMp(const Tview& view, TlatLong2& target) {
  const double mp = view.mp();
  const double y = (view.topy() + view.bottomy()) / 2, half = view.width() / 4.0;
  const double x1 = (view.leftx() + view.rightx()) / 2 - half * mp, x2 = x1 + 2 * half * mp;
  double lo1 = 0, la1 = 0, lo2 = 0, la2 = 0;
  if (half <= 0 || !target.getLL(x1, y, lo1, la1) || !target.getLL(x2, y, lo2, la2)) return mp;
  const double d2r = 3.14159265358979323846 / 180;
  const double a =
      std::pow(std::sin((la2 - la1) * d2r / 2), 2) +
      std::cos(la1 * d2r) * std::cos(la2 * d2r) * std::pow(std::sin((lo2 - lo1) * d2r / 2), 2);
  const double ground = 2 * 6371008.8 * std::asin(std::min(1.0, std::sqrt(a))) / (2 * half);
  if (!std::isfinite(ground) || ground <= 0) return mp;
  return ground > 10 * mp || ground < mp / 10 ? ground : mp;
}

// A tile file read whole; false when it cannot be read or is larger than a tile may be.
bool webDrawReadFile(const std::string& f, std::string& bytes) {
  std::string why;
  return platform::readRegularFile(f, bytes, why, size_t(kTileMaxBytes) + 1) && !bytes.empty() &&
         bytes.size() <= size_t(kTileMaxBytes);
}

} // namespace

TlatLong2& TxyzScheme::drawTarget(const TlatLong2& target) {
  int32_t type = target.projType(), code = target.epsgcode();
  if (type == p_epsg && code <= 0) type = p_latlong_wgs84, code = 0;
  if (!fdrawLL || type != fdrawType || code != fdrawCode) {
    fdrawLL = std::make_unique<TlatLong2>();
    if (type == p_epsg)
      fdrawLL->setEpsg(code);
    else
      fdrawLL->setProj(type);
    fdrawType = type;
    fdrawCode = code;
  }
  fdrawLL->acceptNonOSTN = true;
  return *fdrawLL;
}

bool TxyzScheme::drawRange(const Tview& view, TlatLong2& target, int32_t& col1, int32_t& row1,
                           int32_t& col2, int32_t& row2) {
  lastDrawCut = false;
  const int32_t W = std::max(view.width(), 1), H = std::max(view.height(), 1);
  const double lx = view.leftx(), ty = view.topy(), rx = view.rightx(), by = view.bottomy();
  std::vector<std::pair<double, double>> ll;
  const auto add = [&](double px, double py) {
    const double x = lx + (rx - lx) * px / W, y = ty - (ty - by) * py / H;
    double Long = 0, lat = 0;
    if (target.getLL(x, y, Long, lat) && std::isfinite(Long) && std::isfinite(lat))
      ll.push_back({Long, lat});
  };
  for (int32_t px = 0;; px = std::min(px + kDrawEdgeStep, W)) {
    add(px, 0);
    add(px, H);
    if (px == W) break;
  }
  for (int32_t py = kDrawEdgeStep; py < H; py += kDrawEdgeStep) {
    add(0, py);
    add(W, py);
  }
  add(W / 2.0, H / 2.0);
  if (ll.empty()) {
    log("webtiles not valid");
    return false;
  }
  if (!lockZoomLevel || fzoom == 0) setZoom(getZoom(webDrawGroundMp(view, target)));
  for (;;) {
    col1 = row1 = INT32_MAX;
    col2 = row2 = INT32_MIN;
    for (const auto& [Long, lat] : ll) {
      int32_t c = 0, r = 0;
      getTile(Long, lat, c, r);
      col1 = std::min(col1, c), col2 = std::max(col2, c);
      row1 = std::min(row1, r), row2 = std::max(row2, r);
    }
    const int64_t n = int64_t(col2 - col1 + 1) * (row2 - row1 + 1);
    if (n <= maxDrawTiles) return true;
    lastDrawCut = true;
    if (lockZoomLevel || fzoom == 0) break;
    log("tile range of " + std::to_string(n) + " tiles at zoom " + std::to_string(fzoom) +
        " drawn one zoom coarser");
    setZoom(fzoom - 1);
  }
  // Cut about the centre tile to at most maxDrawTiles.
  int32_t cc = 0, cr = 0;
  getTile(ll.back().first, ll.back().second, cc, cr);
  const int32_t side = std::max(1, int32_t(std::sqrt(double(std::max(maxDrawTiles, 1)))));
  const int32_t half = side / 2;
  const int32_t nc1 = std::max(col1, cc - half), nr1 = std::max(row1, cr - half);
  const int32_t nc2 = std::min(col2, nc1 + side - 1), nr2 = std::min(row2, nr1 + side - 1);
  log("tile range cut from " + std::to_string(col2 - col1 + 1) + " x " +
      std::to_string(row2 - row1 + 1) + " to " + std::to_string(nc2 - nc1 + 1) + " x " +
      std::to_string(nr2 - nr1 + 1) + " tiles");
  col1 = nc1, row1 = nr1, col2 = nc2, row2 = nr2;
  return true;
}

int32_t TxyzScheme::placeTiles(Tview& view, TlatLong2& target, int32_t col1, int32_t row1,
                               int32_t col2, int32_t row2,
                               const std::function<const TdibSection*(int32_t, int32_t)>& tileAt,
                               bool quad) {
  // Corners shared by neighbouring tiles are converted once, so tiles meet
  // at the same pixels.
  const int32_t nc = col2 - col1 + 2, nr = row2 - row1 + 2;
  std::vector<double> sx(size_t(nc) * nr), sy(size_t(nc) * nr);
  std::vector<char> ok(size_t(nc) * nr, 0);
  for (int32_t r = 0; r < nr; ++r)
    for (int32_t c = 0; c < nc; ++c) {
      double Long = 0, lat = 0, x = 0, y = 0;
      const size_t k = size_t(r) * nc + c;
      if (!LL->getLL(wid * (col1 + c) - w, w - wid * (row1 + r), Long, lat)) continue;
      target.getXY(Long, lat, x, y);
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      view.screenXYd(x, y, sx[k], sy[k]);
      ok[k] = std::isfinite(sx[k]) && std::isfinite(sy[k]);
    }
  TbmTriangle2 tri;
  const TRect clip = view.box;
  tri.clipBox = &clip;
  Tbm24* bm24 = view.bm24();
  int32_t placed = 0;
  // The quad warper draws through a device context on the view's pixels,
  // clipped to the view's box for this draw.
  std::unique_ptr<TdcTriangle> dcTri;
  std::unique_ptr<Tdc> ownDc;
  Tdc* onto = nullptr;
  if (quad) {
    if (bm24 && bm24->bitmap()) {
      ownDc = std::make_unique<Tdc>(bm24->bitmap());
      onto = ownDc.get();
    } else if (view.canvas) {
      onto = view.canvas->Handle();
    }
    if (onto) {
      dcTri = std::make_unique<TdcTriangle>();
      onto->SaveDC();
      onto->IntersectClipRect(clip.left, clip.top, clip.right, clip.bottom);
    }
  }
  const auto pt = [](double x, double y) {
    return TPoint{int32_t(std::lround(x)), int32_t(std::lround(y))};
  };
  for (int32_t r = 0; r + 1 < nr; ++r)
    for (int32_t c = 0; c + 1 < nc; ++c) {
      const size_t tl = size_t(r) * nc + c, tr = tl + 1, bl = tl + nc, br = bl + 1;
      if (!ok[tl] || !ok[tr] || !ok[bl] || !ok[br]) continue;
      const double minx = std::min({sx[tl], sx[tr], sx[bl], sx[br]});
      const double maxx = std::max({sx[tl], sx[tr], sx[bl], sx[br]});
      const double miny = std::min({sy[tl], sy[tr], sy[bl], sy[br]});
      const double maxy = std::max({sy[tl], sy[tr], sy[bl], sy[br]});
      if (maxx < clip.left || minx > clip.right || maxy < clip.top || miny > clip.bottom) continue;
      const TdibSection* bm = tileAt(col1 + c, row1 + r);
      if (!bm || !bm->ok()) continue;
      // A tile with transparent pixels is laid over the view by the pixel warper.
      if (dcTri && bm->bitCount() != 32) {
        Tdc source(const_cast<TdibSection*>(bm));
        const TquadPoint q{
            {pt(sx[bl], sy[bl]), pt(sx[tl], sy[tl]), pt(sx[tr], sy[tr]), pt(sx[br], sy[br])}};
        dcTri->drawRect(&source, onto, TRect{0, 0, bm->width(), bm->height()}, q);
        ++placed;
        continue;
      }
      tri.setBM(bm);
      if (bm24)
        tri.Draw(*bm24, sx[tl], sy[tl], sx[tr], sy[tr], sx[br], sy[br], sx[bl], sy[bl]);
      else if (view.canvas)
        tri.Draw(*view.canvas, view.box, sx[tl], sy[tl], sx[tr], sy[tr], sx[br], sy[br], sx[bl],
                 sy[bl]);
      tri.setBM(nullptr);
      ++placed;
    }
  if (dcTri) onto->RestoreDC(-1);
  return placed;
}

// ---- TwebTilesDb ------------------------------------------------------------

void TwebTilesDb::DownloadCheck(const Tview& view, const TlatLong2& target,
                                std::vector<TtileRef>& list) {
  TlatLong2& t = drawTarget(target);
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!drawRange(view, t, c1, r1, c2, r2)) return;
  failures.startDraw(); // a batch is a draw of its own
  for (int32_t r = r1; r <= r2; ++r)
    for (int32_t c = c1; c <= c2; ++c)
      if (!TileExists(fzoom, c, r) && !failures.heldBack(fzoom, c, r))
        list.push_back({fzoom, c, r});
}

void TwebTilesDb::Draw(Tview& view, const TlatLong2& target) {
  lastDrawRequests = 0;
  lastDrawTiles = 0;
  lastDrawHeld = 0;
  if (!valid()) return;
  TlatLong2& t = drawTarget(target);
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!drawRange(view, t, c1, r1, c2, r2)) return;
  failures.startDraw();
  std::vector<std::pair<int32_t, int32_t>> missing;
  for (int32_t r = r1; r <= r2; ++r)
    for (int32_t c = c1; c <= c2; ++c) {
      if (TileExists(fzoom, c, r)) continue;
      if (failures.heldBack(fzoom, c, r))
        ++lastDrawHeld;
      else
        missing.push_back({c, r});
    }
  log("needed " + std::to_string(missing.size()) +
      "  rows*cols=" + std::to_string((c2 - c1 + 1) * (r2 - r1 + 1)));
  if (!missing.empty()) {
    Tdownloader window;
    window.forTiles();
    const int32_t n = int32_t(missing.size());
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0 && window.dw->abort) break;
      if (failures.serverHeld()) {
        lastDrawHeld += n - i;
        break;
      }
      doDownload(window, i, n, missing[size_t(i)].first, missing[size_t(i)].second);
      ++lastDrawRequests;
    }
    resetCancel();
  }
  const int32_t zoom = fzoom;
  lastDrawTiles = placeTiles(
      view, t, c1, r1, c2, r2,
      [&](int32_t c, int32_t r) { return loadTile(zoom, c, r) ? &tile : nullptr; }, !highQuality);
  failures.endDraw(lastDrawTiles);
}

// ---- TWebTiles --------------------------------------------------------------

void TWebTiles::Draw(Tview& view, const TlatLong2& target) {
  lastDrawRequests = 0;
  lastDrawTiles = 0;
  lastDrawMissing = 0;
  if (cachedir.empty()) return;
  TlatLong2& t = drawTarget(target);
  log("TwebTiles.draw a " + std::to_string(view.leftx()) + " " + std::to_string(view.topy()));
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!drawRange(view, t, c1, r1, c2, r2)) return;
  std::vector<bool> present;
  lastDrawRequests = fetchBlock(c1, r1, c2, r2, present);
  lastDrawMissing = int32_t(std::count(present.begin(), present.end(), false));
  log("TwebTiles.draw c " + std::to_string(fileList.size()));
  const int32_t cols = c2 - c1 + 1;
  TdibSection bm;
  lastDrawTiles =
      placeTiles(view, t, c1, r1, c2, r2, [&](int32_t c, int32_t r) -> const TdibSection* {
        const size_t i = size_t(r - r1) * cols + (c - c1);
        if (i >= present.size() || !present[i]) return nullptr;
        const std::string& f = fileList[i].text;
        std::string bytes, why;
        if (!webDrawReadFile(f, bytes)) return nullptr;
        int32_t found = format;
        if (checkTileImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), found, why,
                           &bm))
          return &bm;
        log("tile file " + f + " removed: " + why);
        std::error_code ec;
        std::filesystem::remove(f, ec);
        return nullptr;
      });
  failures.endDraw(lastDrawTiles);
  log("TwebTiles.draw f");
}

} // namespace korvane
