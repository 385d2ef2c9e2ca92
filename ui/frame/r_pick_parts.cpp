// TpickPath (segments, boxes, hover, click, painting) and TpickPreview
// (geometry of drawings and shapefiles, images through the platform codecs).
#include "ui/frame/r_pick_parts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_filetypes.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/screen.h"
#include "ui/frame/r_pick.h"

namespace korvane {

// ---- TpickPath ----

TpickPath::TpickPath(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, 500, 12);
}

TpickPath::~TpickPath() = default;

std::string TpickPath::path() const {
  if (hit < 0) return "";
  std::string s;
  for (int32_t i = 0; i <= hit && size_t(i) < list.size(); ++i) s += list[size_t(i)];
  return s;
}

void TpickPath::setPath(const std::string& folder) {
  list.clear();
  std::string rest = folder;
  if (rest.rfind("//", 0) == 0) {
    const size_t end = rest.find('/', 2);
    list.push_back(end == std::string::npos ? rest + "/" : rest.substr(0, end + 1));
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
  } else if (!rest.empty() && rest[0] == '/') {
    list.push_back("/");
    rest.erase(0, 1);
  }
  size_t start = 0;
  while (start < rest.size()) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > start) list.push_back(rest.substr(start, slash - start) + "/");
    start = slash + 1;
  }
  hit = -1;
  layoutBoxes();
  Invalidate();
}

void TpickPath::layoutBoxes() {
  box.clear();
  Tbitmap measure(1, 1);
  measure.Canvas().Font.Name = "Arial";
  measure.Canvas().Font.SetSize(8);
  int32_t x = 8;
  if (!caption.empty()) x += measure.Canvas().TextWidth(caption + ":") + 8;
  for (const std::string& s : list) {
    const int32_t w = measure.Canvas().TextWidth(s);
    box.push_back(TRect{x, 0, x + w, 12});
    x += w;
  }
}

int32_t TpickPath::segmentAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < box.size(); ++i)
    if (box[i].contains(x, y)) return int32_t(i);
  return -1;
}

void TpickPath::MouseMove(TShiftState, int32_t x, int32_t y) {
  const int32_t h = segmentAt(x, y);
  SetCursor(h >= 0 ? crHandPoint : crDefault);
  if (h == hit) return;
  hit = h;
  Invalidate();
}

void TpickPath::MouseLeave() {
  if (hit < 0) return;
  hit = -1;
  Invalidate();
}

void TpickPath::MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y) {
  if (button != TMouseButton::mbLeft) return;
  hit = segmentAt(x, y);
  if (hit >= 0 && onresult) onresult(this);
}

void TpickPath::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect(ClientRect());
  c.Font.Name = "Arial";
  c.Font.SetSize(8);
  c.Brush.Style = bsClear;
  if (!caption.empty()) {
    c.Font.Color = TColor(0);
    c.TextOut(8, 2 - 2, caption + ":");
  }
  for (size_t i = 0; i < list.size() && i < box.size(); ++i) {
    if (int32_t(i) <= hit) {
      c.Brush.Style = bsSolid;
      c.Brush.Color = TColor(0x800000); // navy
      c.FillRect(box[i]);
      c.Brush.Style = bsClear;
      c.Font.Color = TColor(0xFFFFFF);
    } else {
      c.Font.Color = TColor(0xFF0000); // blue
    }
    c.TextOut(box[i].left, box[i].top, list[i]);
  }
}

// ---- TpickPreview ----

namespace {

// Faded dialog colour of an empty pane.
int32_t previewBack() {
  return osBlend().FadeColour(appState().dlgColour, 0xFFFFFF, 50);
}

} // namespace

TpickPreview::TpickPreview(Tcontrol* owner) : TZQcontrol(owner) {
  bm = std::make_unique<Tbitmap>();
}

TpickPreview::~TpickPreview() = default;

void TpickPreview::Resize() {
  if (!fname.empty() || Width() < 1 || Height() < 1) return;
  bm->SetSize(Width(), Height());
  bm->Canvas().Brush.Style = bsSolid;
  bm->Canvas().Brush.Color = TColor(0xFFFFFF);
  bm->Canvas().FillRect(TRect{0, 0, bm->Width(), bm->Height()});
}

void TpickPreview::refresh() {
  Invalidate();
  Update();
}

void TpickPreview::setFilename(const std::string& name) {
  if (name == fname) return;
  fname = name;
  objects = 0;
  tooLarge = false;
  if (Width() < 1 || Height() < 1) return;
  bm->SetSize(Width(), Height());
  Tcanvas& c = bm->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(previewBack());
  c.FillRect(TRect{0, 0, bm->Width(), bm->Height()});
  if (!name.empty()) {
    const TCursor keep = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    const int32_t ft = osFileTypes().getFileType(name);
    if (ft == file_dra)
      drawGeometry(name, false);
    else if (ft == file_shp)
      drawGeometry(name, true);
    else if (ft == file_bmp || ft == file_tiff || ft == file_jpeg)
      drawImage(name);
    Screen().SetCursor(keep);
  }
  refresh();
}

// Draws every object of the file centred on its extent at 1.05 times the
// larger of width and height per pixel; points as circles of radius 3,
// polygons filled light grey. Copied to the screen every 20000 objects
// (5000 for shapefiles).
void TpickPreview::drawGeometry(const std::string& name, bool shapes) {
  const TpreviewOpener& opener = shapes ? openShapePreview : openDrawingPreview;
  if (!opener) return;
  std::unique_ptr<TpreviewSource> src = opener(name);
  if (!src) return;
  const int32_t w = bm->Width(), h = bm->Height();
  const double ex = src->x2 - src->x1, ey = src->y2 - src->y1;
  double scale = 1.05 * std::max(ex / w, ey / h); // world units per pixel
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  const double cx = (src->x1 + src->x2) / 2, cy = (src->y1 + src->y2) / 2;
  const auto toScreen = [&](const xyrec& p) {
    const double sx = w / 2.0 + (p.x - cx) / scale, sy = h / 2.0 - (p.y - cy) / scale;
    return TPoint{int32_t(std::lround(std::clamp(sx, -1e6, 1e6))),
                  int32_t(std::lround(std::clamp(sy, -1e6, 1e6)))};
  };
  Tcanvas& c = bm->Canvas();
  c.Pen.Color = TColor(0);
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(0xDCDCDC);
  const int32_t every = shapes ? 5000 : 20000;
  int32_t kind = 0;
  TpolyXyValues xy;
  std::vector<TPoint> pts;
  while (src->next(kind, xy)) {
    for (const Txyvalues& part : xy) {
      pts.clear();
      for (const xyrec& p : part) pts.push_back(toScreen(p));
      if (pts.empty()) continue;
      if (kind == 1) {
        c.Ellipse(pts[0].x - 3, pts[0].y - 3, pts[0].x + 3, pts[0].y + 3);
      } else if (kind == 6 && pts.size() >= 3) {
        c.Polygon(pts.data(), int32_t(pts.size()));
      } else if (pts.size() >= 2) {
        c.Polyline(pts.data(), int32_t(pts.size()));
      }
    }
    if (++objects % every == 0) refresh();
  }
}

void TpickPreview::drawImage(const std::string& name) {
  const int32_t depth = getImageDepth(name);
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) {
    beep();
    return;
  }
  Tcanvas& c = bm->Canvas();
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(name, ec);
  if (!ec && bytes > 24999999) {
    tooLarge = true;
    const std::string t = "Too large to preview";
    c.Font.Color = TColor(0);
    c.Brush.Style = bsClear;
    c.TextOut((bm->Width() - c.TextWidth(t)) / 2, bm->Height() / 2 - 6, t);
    return;
  }
  Tbitmap img;
  TimageReadOptions o;
  o.force24 = true;
  if (!readImage(name, img.Dib(), &o) || img.Width() < 1 || img.Height() < 1) return;
  const double f = std::min(double(bm->Width()) / img.Width(), double(bm->Height()) / img.Height());
  const int32_t dw = std::max(1, int32_t(img.Width() * f)),
                dh = std::max(1, int32_t(img.Height() * f));
  const int32_t dx = (bm->Width() - dw) / 2, dy = (bm->Height() - dh) / 2;
  c.StretchDraw(TRect{dx, dy, dx + dw, dy + dh}, img, HALFTONE); // a smooth fit, as a viewer gives
  objects = 1;
}

void TpickPreview::Paint(Tcanvas& canvas) {
  if (bm && !bm->Empty())
    canvas.Draw(0, 0, *bm);
  else {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(0xFFFFFF);
    canvas.FillRect(ClientRect());
  }
}

} // namespace korvane
