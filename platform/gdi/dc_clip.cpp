// Tdc calls that take or give region objects: clip regions, the visible
// region, region fills and frames, and PathToRegion.
#include <algorithm>

#include "platform/core/pl_error.h"
#include "platform/gdi/dc_impl.h"

namespace korvane {

namespace {

int32_t regionType(const TrectList& r) {
  return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

int32_t Tdc::SelectClipRgn(const Trgn* rgn) {
  return ExtSelectClipRgn(rgn, RGN_COPY);
}

int32_t Tdc::ExtSelectClipRgn(const Trgn* rgn, int32_t mode) {
  TdcState& s = fimpl->st;
  if (mode < RGN_AND || mode > RGN_COPY) {
    platform::fail("ExtSelectClipRgn: unknown mode");
    return RGN_ERROR;
  }
  if (!rgn) {
    if (mode != RGN_COPY) {
      platform::fail("ExtSelectClipRgn: only RGN_COPY takes no region");
      return RGN_ERROR;
    }
    s.hasClip = false;
    s.clip.clear();
    return SIMPLEREGION;
  }
  const TrectList area = rgn->rects();
  if (mode == RGN_COPY) {
    s.clip = area;
  } else {
    const TrectList all = {clipLimit};
    s.clip = combineRects(s.hasClip ? s.clip : all, area, mode);
  }
  s.hasClip = true;
  return regionType(s.clip);
}

int32_t Tdc::GetClipRgn(Trgn& out) const {
  const TdcState& s = fimpl->st;
  if (!s.hasClip) return 0;
  out = Trgn::fromRects(s.clip);
  return 1;
}

Trgn Tdc::visibleRegion() const {
  const Impl& d = *fimpl;
  if (!d.bmp || !d.bmp->ok()) return Trgn();
  TrectList vis = {{0, 0, d.bmp->width(), d.bmp->height()}};
  if (d.st.hasClip) vis = combineRects(vis, d.st.clip, RGN_AND);
  return Trgn::fromRects(vis);
}

bool Tdc::FillRgn(const Trgn& rgn, const Tbrush& brush) {
  Impl& d = *fimpl;
  if (!d.bmp || !d.bmp->ok()) return false;
  d.fillSpans(rgn.rects(), d.sampler(brush), R2_COPYPEN);
  return true;
}

bool Tdc::PaintRgn(const Trgn& rgn) {
  Impl& d = *fimpl;
  if (!d.bmp || !d.bmp->ok()) return false;
  d.fillSpans(rgn.rects(), d.sampler(d.st.brush), d.st.rop2);
  return true;
}

bool Tdc::InvertRgn(const Trgn& rgn) {
  Impl& d = *fimpl;
  if (!d.bmp || !d.bmp->ok()) return false;
  d.fillSpans(rgn.rects(), d.solid(clBlack), R2_NOT);
  return true;
}

bool Tdc::FrameRgn(const Trgn& rgn, const Tbrush& brush, int32_t w, int32_t h) {
  Impl& d = *fimpl;
  if (!d.bmp || !d.bmp->ok()) return false;
  if (w < 0 || h < 0) return platform::fail("FrameRgn: negative frame size");
  // The frame is the region less the region shrunk by w and h: a pixel stays
  // inside when the region holds every pixel up to w to its left and right
  // and up to h above and below it.
  const TrectList area = rgn.rects();
  const TRect b = boundsOf(area);
  TrectList inner = area;
  for (int32_t k = 1; k <= std::min(w, b.width()) && !inner.empty(); ++k) {
    for (int32_t dx : {-k, k}) {
      TrectList moved = area;
      for (TRect& r : moved) {
        r.left += dx;
        r.right += dx;
      }
      inner = combineRects(inner, moved, RGN_AND);
    }
  }
  for (int32_t k = 1; k <= std::min(h, b.height()) && !inner.empty(); ++k) {
    for (int32_t dy : {-k, k}) {
      TrectList moved = area;
      for (TRect& r : moved) {
        r.top += dy;
        r.bottom += dy;
      }
      inner = combineRects(inner, moved, RGN_AND);
    }
  }
  d.fillSpans(combineRects(area, inner, RGN_DIFF), d.sampler(brush), R2_COPYPEN);
  return true;
}

bool Tdc::PathToRegion(Trgn& out) {
  Impl& d = *fimpl;
  if (d.recording || !d.hasPath) return platform::fail("PathToRegion: no closed path");
  std::vector<TPointF> pts;
  std::vector<int32_t> counts;
  pathPolygons(d.path, pts, counts);
  d.path.clear();
  d.hasPath = false;
  out = counts.empty() ? Trgn()
                       : Trgn::fromPolyPolygonF(pts.data(), counts.data(), int32_t(counts.size()),
                                                d.st.fillMode);
  return true;
}

} // namespace korvane
