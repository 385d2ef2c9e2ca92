// The base-map renderer (see r_ukRender.h).
#include "uk/r_ukRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layerPredefined.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "raster/r_imageMan.h"
#include "uk/r_osDraw.h"
#include "uk/r_ukData.h"
#include "uk/r_vecDir.h"
#include "uk/r_zoomStack.h"

namespace korvane {

TukRender::TukRender() = default;
TukRender::~TukRender() = default;

TukData* TukRender::getUk() {
  if (!fukData) fukData = std::make_unique<TukData>();
  return fukData.get();
}

void TukRender::freeLibraries() {
  fukData.reset();
}

void fadeAndGrey(Tbm24& bm, const TRect& box, int32_t intensity, bool grey) {
  if (intensity >= 100 && !grey) return;
  const double u = 1 - intensity / 100.0;
  const int32_t top = std::max(box.top, 0), bottom = std::min(box.bottom, bm.height());
  const int32_t left = std::max(box.left, 0), right = std::min(box.right, bm.width());
  if (top >= bottom || left >= right) return;
  uint8_t lut[256];
  for (int32_t c = 0; c < 256; c++) {
    const double v = u > 0 ? std::nearbyint(c + u * (255 - c)) : c; // ties to even
    lut[c] = uint8_t(std::clamp(v, 0.0, 255.0));
  }
  for (int32_t r = top; r < bottom; r++) {
    uint8_t* p = bm.rowPt(r) + 3 * left;
    for (int32_t x = left; x < right; x++, p += 3) {
      if (u > 0) p[0] = lut[p[0]], p[1] = lut[p[1]], p[2] = lut[p[2]];
      if (grey) p[0] = p[1] = p[2] = uint8_t((p[0] + p[1] + p[2]) / 3);
    }
  }
}

namespace {

// The cartography's switches from a layer's options, before each draw: the
// Northern Ireland terrain set for code 24, the GB one for any other layer
// that asks for terrain.
TosDraw& osSetUp(const TpredefinedOptions& po, TukData& uk) {
  TosDraw& d = *uk.osDraw();
  const int32_t code = po.predefined;
  const bool terrainWanted = po.withTer || code == uklib::os_terrain || code == uklib::ni_ter;
  d.justTerrain = code == uklib::os_terrain || code == uklib::ni_ter;
  d.withContours = po.withContours && terrainWanted;
  d.withShading = po.withShade && terrainWanted;
  d.shadeIntensity = po.shadeIntensity;
  d.contourSpacing = po.contourSpacing;
  d.osTer = nullptr;
  if (terrainWanted && (d.withContours || d.withShading))
    d.osTer = code == uklib::ni_ter ? uk.getNiTer() : uk.getTer();
  const bool forestLayer = code == uklib::uk_forest;
  d.withNFI = po.withForest || forestLayer;
  if ((d.withNFI) && d.forestry() != uk.forestry()) d.setForestry(uk.forestry());
  d.withNFIroads = po.withForestRoads;
  if (d.withNFIroads && d.forestRoad() != uk.forestRoads()) d.setForestRoad(uk.forestRoads());
  d.withLandreg = code == uklib::uk_landregistry;
  d.withLandRegIDs = d.withLandreg && po.withLandRegIds;
  // Only the Land Registry layer asks for its folder (asking makes it).
  d.regDir = d.withLandreg ? uk.getReg() : nullptr;
  return d;
}

// The image manager draws tiles into the view's Tbitmap. A map view that
// has only its 24-bit bitmap (the window's and the headless road's) lends
// it a copy of its pixels, and the result is copied back.
void ukDrawImageDir(Tview& view, TimageDir& dir) {
  Tbm24* base = view.bm24();
  if (view.bm() || !base || base->width() < 1 || base->height() < 1) {
    imageManGet().Draw(view, dir);
    return;
  }
  const int32_t w = base->width(), h = base->height();
  Tbitmap lent(w, h);
  TdibSection& d = lent.Dib();
  for (int32_t y = 0; y < h; ++y) std::memcpy(d.scanLine(y), base->rowPt(y), size_t(w) * 3);
  view.setbm(&lent);
  imageManGet().Draw(view, dir);
  view.setbm(nullptr);
  for (int32_t y = 0; y < h; ++y) std::memcpy(base->rowPt(y), d.scanLine(y), size_t(w) * 3);
}

} // namespace

void TukRender::Draw(TpredefinedOptions& po, Tview& view) {
  Tcanvas* cv = view.canvas;
  Tdc* dc = cv ? cv->Handle() : nullptr;
  int32_t saved = 0;
  if (dc) {
    saved = dc->SaveDC();
    dc->IntersectClipRect(view.box.left, view.box.top, view.box.right, view.box.bottom);
  }
  TukData* uk = getUk();
  switch (po.predefined) {
  case uklib::os_zoomStack:
    if (TzoomStack* zs = uk->getZoomStack()) {
      zs->wantText = po.withText;
      zs->Draw(view);
    }
    break;
  case uklib::os_openmap:
    if (TvecDir* vd = uk->getOpen()) {
      TosDraw& d = osSetUp(po, *uk);
      TvecDir* extra = po.withExtra ? uk->getExtra() : nullptr;
      if (extra)
        TosDraw::initOpenMap(*vd, *extra);
      else
        TosDraw::initOpenMap(*vd);
      d.DrawOpenMap2(view, *vd, extra);
    }
    break;
  case uklib::os_vectormaplocal:
    if (TvecDir* vd = uk->getLocal()) osSetUp(po, *uk).DrawVectorLocal(view, *vd);
    break;
  case uklib::os_mastermap:
    if (TvecDir* vd = uk->getMaster()) osSetUp(po, *uk).DrawMasterMap(view, *vd);
    break;
  case uklib::os_water:
    if (TvecDir* vd = uk->getWater()) osSetUp(po, *uk).DrawWater(view, *vd);
    break;
  case uklib::uk_landregistry:
    // The library's own folder, wherever the settings put it.
    if (TvecDir* vd = uk->getReg()) osSetUp(po, *uk).DrawLandRegistry(view, *vd);
    break;
  case uklib::uk_forest: {
    TosDraw& d = osSetUp(po, *uk);
    d.DrawForest(view, nullptr);
    if (po.withForestRoads) d.DrawForestRoads(view, nullptr);
    break;
  }
  case uklib::os_terrain:
  case uklib::ni_ter: {
    TosDraw& d = osSetUp(po, *uk);
    d.DrawTerrain(view, d.osTer);
    break;
  }
  case uklib::ni_tif:
    if (TimageDir* d = uk->getNI()) ukDrawImageDir(view, *d);
    break;
  default:
    break; // the other libraries draw once their readers exist
  }
  if (Tbm24* bm = view.bm24()) fadeAndGrey(*bm, view.box, po.intensity, po.grey);
  if (dc) dc->RestoreDC(saved);
}

} // namespace korvane
