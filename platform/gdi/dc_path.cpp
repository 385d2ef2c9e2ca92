// Tdc paths: the bracket (BeginPath ... EndPath), figures kept in device
// coordinates, stroking and filling them, flattening, widening with the pen,
// reading them back (GetPath) and clipping to them (SelectClipPath).
#include <cmath>

#include "platform/core/pl_error.h"
#include "platform/gdi/dc_impl.h"

namespace korvane {

void pathPolygons(const std::vector<TpathFigure>& path, std::vector<TPointF>& pts,
                  std::vector<int32_t>& counts) {
  for (const TpathFigure& f : path) {
    const std::vector<TPointF> flat = flattenFigure(f);
    if (flat.size() < 2) continue;
    pts.insert(pts.end(), flat.begin(), flat.end());
    counts.push_back(int32_t(flat.size()));
  }
}

bool Tdc::BeginPath() {
  Impl& d = *fimpl;
  d.path.clear();
  d.recording = true;
  d.hasPath = false;
  return true;
}

bool Tdc::EndPath() {
  Impl& d = *fimpl;
  if (!d.recording) return platform::fail("EndPath: no path is being recorded");
  d.recording = false;
  d.hasPath = true;
  return true;
}

bool Tdc::AbortPath() {
  Impl& d = *fimpl;
  d.path.clear();
  d.recording = false;
  d.hasPath = false;
  return true;
}

bool Tdc::CloseFigure() {
  Impl& d = *fimpl;
  if (!d.recording || d.path.empty() || d.path.back().closed)
    return platform::fail("CloseFigure: no open figure");
  d.path.back().closed = true;
  return true;
}

namespace {

bool takePath(Tdc::Impl& d, std::vector<TpathFigure>& out) {
  if (d.recording || !d.hasPath) return platform::fail("no closed path");
  out = std::move(d.path);
  d.path.clear();
  d.hasPath = false;
  return true;
}

void fillFigures(Tdc::Impl& d, const std::vector<TpathFigure>& figs) {
  std::vector<TPointF> pts;
  std::vector<int32_t> counts;
  pathPolygons(figs, pts, counts);
  if (counts.empty()) return;
  d.fillPolygons(pts.data(), counts.data(), int32_t(counts.size()), d.st.fillMode,
                 d.sampler(d.st.brush), d.st.antiAlias);
}

} // namespace

bool Tdc::StrokePath() {
  Impl& d = *fimpl;
  std::vector<TpathFigure> figs;
  if (!takePath(d, figs)) return false;
  if (d.bmp && d.bmp->ok()) d.strokeFigures(figs, false);
  return true;
}

bool Tdc::FillPath() {
  Impl& d = *fimpl;
  std::vector<TpathFigure> figs;
  if (!takePath(d, figs)) return false;
  if (d.bmp && d.bmp->ok()) fillFigures(d, figs);
  return true;
}

bool Tdc::StrokeAndFillPath() {
  Impl& d = *fimpl;
  std::vector<TpathFigure> figs;
  if (!takePath(d, figs)) return false;
  if (d.bmp && d.bmp->ok()) {
    fillFigures(d, figs);
    d.strokeFigures(figs, false);
  }
  return true;
}

bool Tdc::FlattenPath() {
  Impl& d = *fimpl;
  if (d.recording || !d.hasPath) return platform::fail("FlattenPath: no closed path");
  for (TpathFigure& f : d.path) {
    f.pts = flattenFigure(f);
    f.bezier.assign(f.pts.size(), 0);
  }
  return true;
}

bool Tdc::WidenPath() {
  Impl& d = *fimpl;
  if (d.recording || !d.hasPath) return platform::fail("WidenPath: no closed path");
  const Tpen& pen = d.st.pen;
  if ((pen.style & PS_STYLE_MASK) == PS_NULL || d.cosmeticPen())
    return platform::fail("WidenPath needs a geometric pen or a pen wider than one pixel");
  // The pen outlines in device units: stroked under the identity transform,
  // with no shift onto the rasteriser's grid.
  std::vector<TPointF> pts;
  std::vector<int32_t> counts;
  const TxForm saved = d.st.xf;
  d.st.xf = TxForm();
  const Tpen used = d.devicePen(pen);
  for (const TpathFigure& f : d.path)
    d.penOutline(flattenFigure(f), f.closed, used, 0.0, pts, counts);
  d.st.xf = saved;
  std::vector<TpathFigure> widened;
  size_t at = 0;
  for (int32_t n : counts) {
    TpathFigure f;
    for (int32_t i = 0; i < n; ++i) f.pts.push_back(pts[at + i]);
    f.bezier.assign(size_t(n), 0);
    f.closed = true;
    at += size_t(n);
    widened.push_back(std::move(f));
  }
  d.path = std::move(widened);
  return true;
}

bool Tdc::GetPath(std::vector<TPoint>& pts, std::vector<uint8_t>& types) const {
  const Impl& d = *fimpl;
  pts.clear();
  types.clear();
  if (d.recording || !d.hasPath) return platform::fail("GetPath: no closed path");
  for (const TpathFigure& f : d.path) {
    for (size_t i = 0; i < f.pts.size(); ++i) {
      pts.push_back({int32_t(std::lround(f.pts[i].x)), int32_t(std::lround(f.pts[i].y))});
      uint8_t t = i == 0                                 ? PT_MOVETO
                  : (f.bezier.size() > i && f.bezier[i]) ? PT_BEZIERTO
                                                         : PT_LINETO;
      if (f.closed && i + 1 == f.pts.size() && i > 0) t |= PT_CLOSEFIGURE;
      types.push_back(t);
    }
  }
  return true;
}

bool Tdc::SelectClipPath(int32_t mode) {
  Impl& d = *fimpl;
  if (mode < RGN_AND || mode > RGN_COPY) return platform::fail("SelectClipPath: unknown mode");
  std::vector<TpathFigure> figs;
  if (!takePath(d, figs)) return false;
  std::vector<TPointF> pts;
  std::vector<int32_t> counts;
  pathPolygons(figs, pts, counts);
  const TrectList area = counts.empty()
                             ? TrectList{}
                             : rectsFromPolygons(pts.data(), counts.data(), int32_t(counts.size()),
                                                 d.st.fillMode, clipLimit);
  TdcState& s = d.st;
  if (mode == RGN_COPY || !s.hasClip) {
    if (mode == RGN_COPY || mode == RGN_AND || mode == RGN_OR) {
      s.clip = area;
    } else {
      const TrectList all = {clipLimit};
      s.clip = combineRects(all, area, mode);
    }
  } else {
    s.clip = combineRects(s.clip, area, mode);
  }
  s.hasClip = true;
  return true;
}

} // namespace korvane
