// The Bitmaps section's calibration commands: choosing and testing the
// image, the point preview (priming, painting and dragging the points), the
// point-calibration fly-out and the known-extent pop-out, and closing them.
#include <algorithm>
#include <cmath>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "geometry/r_trig.h"
#include "graphics/r_Font.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "raster/r_imageMan.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "utilities/bitmap/r_calibPanel.h"
#include "utilities/bitmap/r_sizeOptions.h"
#include "view/r_scrollStrip.h"

namespace korvane {

namespace {

const char* calibCaptionBC(int32_t method) {
  switch (method) {
  case ubit_calib_two:
    return "Two known points";
  case ubit_calib_distance:
    return "Known point and known distance";
  case ubit_calib_four:
    return "Four known points near corners";
  default:
    return "Known extent of image";
  }
}

} // namespace

bool Tbitmappanel::pickOne(const std::string& title, const bSet& types, std::string& file) {
  Tpick p;
  p.caption = title;
  if (!p.Open(fx, fy, "raster", types) || p.filename().empty()) return false;
  file = p.filename();
  return true;
}

bool Tbitmappanel::pickImages(const std::string& title, int32_t type,
                              std::vector<std::string>& files, std::string& folder) {
  Tpick p;
  p.multiselect = true;
  p.caption = title;
  bSet types;
  if (type) {
    types.set(size_t(type));
  } else {
    types.set(file_bmp);
    types.set(file_tif);
    types.set(file_jpeg);
  }
  if (!p.Open(fx, fy, "raster", types) || p.files().empty()) return false;
  folder = p.path();
  files.clear();
  for (const std::string& f : p.files())
    files.push_back(f.find('/') == std::string::npos ? folder + f : f);
  return true;
}

bool Tbitmappanel::recognisedImage(const std::string& file) {
  TimageMan& man = imageManGet();
  const int32_t k = man.find(file);
  int32_t depth = 24;
  bool ok = false;
  if (k >= 0 && man.getItem(k)) {
    depth = int32_t(man.getItem(k)->depth);
    ok = depth == 1 || depth == 8 || depth == 24 || depth == 32;
  } else {
    ok = recognised(file);
    depth = lastDepth ? lastDepth : 24;
  }
  if (!ok) message(std::to_string(depth) + " bit depth images not supported");
  return ok;
}

void Tbitmappanel::showInPopOut(Tcontrol* panel, const std::string& caption) {
  if (!sidePage || !sidePage->popOut()) return;
  TsidePopOut* out = sidePage->popOut();
  out->caption = osText().wd("utility", caption);
  out->setwin(panel);
  out->onClose = [this](Tcontrol* s) { doClose(s); };
  out->show(fx, fy);
  out->BringToFront();
}

int32_t Tbitmappanel::pointCount() const {
  if (ftopidNow != ubit_calib || !calibPanel) return 0;
  if (fidNow == ubit_calib_two || fidNow == ubit_calib_distance) return 2;
  return fidNow == ubit_calib_four ? 4 : 0;
}

void Tbitmappanel::calibrate(int32_t method, const std::string& given) {
  std::string file = given;
  bSet types;
  types.set(file_bmp);
  types.set(file_tif);
  types.set(file_jpeg);
  if (file.empty() && !pickOne(osText().wd("utility", "Choose image to calibrate"), types, file)) {
    highlight(-1);
    return;
  }
  if (!recognisedImage(file)) {
    highlight(-1);
    return;
  }
  setStatus(file);
  TimageMan& man = imageManGet();
  int32_t k = man.find(file);
  if (k < 0) k = man.add(file);
  io = k >= 0 ? man.getItem(k) : nullptr;
  if (!io || io->width <= 0 || io->height <= 0) {
    message(osText().wd("utility", "the image cannot be read") + ": " + file);
    io = nullptr;
    highlight(-1);
    return;
  }
  if (!vp) {
    vp = new TpointPreview(this);
    vp->Hide();
    vp->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
    vp->onPaintPoints = [this](Tcanvas& c) { doPaintPoints(c); };
    vp->onMouseMove1 = [this](void*) { doMouseMoveVp(); };
    vp->onMouseDown1 = [this](void*) { doMouseDownVp(); };
    vp->onMouseUp1 = [this](void*) { doMouseUpVp(); };
  }
  if (!viewBm) viewBm = std::make_unique<Tview>();
  viewBm->box = TRect{0, 0, io->width, io->height};
  viewBm->centrex = (io->x1 + io->x2) / 2;
  viewBm->centrey = (io->y1 + io->y2) / 2;
  viewBm->setmp(io->mp);
  placePreview();
  if (preview) {
    preview->setPP(vp);
    vp->initView(io->x1, io->y1, io->x2, io->y2);
    preview->first = true;
    preview->Show();
    preview->updateView(nullptr);
  }
  vp->redraw();
  vp->refresh();
  if (method == ubit_calib_extent) {
    if (!calibOptions)
      calibOptions = new TcalibOptions(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
    calibOptions->filename = file;
    calibOptions->onMessage = onMessage;
    calibOptions->onFinish = [this](void* s) {
      if (s && s == static_cast<void*>(calibOptions)) doFinish(calibOptions);
    };
    showInPopOut(calibOptions, "Known extent");
    calibOptions->x1edit->setText(osNumbers().DoubleToString(io->x1, 2));
    calibOptions->x2edit->setText(osNumbers().DoubleToString(io->x2, 2));
    calibOptions->y1edit->setText(osNumbers().DoubleToString(io->y1, 2));
    calibOptions->doClick(nullptr);
  } else {
    calibPanel = new TcalibPanel(this);
    calibPanel->filename = file;
    calibPanel->screenx = fx;
    calibPanel->screeny = fy;
    calibPanel->vp = vp;
    calibPanel->viewBm = viewBm.get();
    calibPanel->dp->setio(io);
    calibPanel->onMessage = onMessage;
    calibPanel->setOption(method);
    calibPanel->onFinish = [this](void* s) {
      if (s && s == static_cast<void*>(calibPanel)) doFinish(calibPanel);
    };
    primePoints();
    calibPanel->update();
    if (Tsidemenuitem* row = find(ubit_calib)) row->setPanel(calibPanel);
    SetBounds(Left(), Top(), Width(), naturalHeight());
    if (si) si->fheight = si->capHt + naturalHeight();
    if (onchangeHeight) onchangeHeight(this);
    Invalidate();
    vp->refresh();
  }
  highlight(ubit_calib);
  setStatus(file);
  if (onCaption) onCaption(si);
  logPlaces();
  log(std::string("calibrate: ") + calibCaptionBC(method) + " on " + file + ": " +
      std::to_string(io->width) + " x " + std::to_string(io->height));
}

// Where the image's pixel corner (0, 0) and the panel's fields lie on the
// screen, for whoever reads the log.
void Tbitmappanel::logPlaces() {
  if (!vp || !viewBm || !io) return;
  double wx = 0, wy = 0, sx = 0, sy = 0;
  viewBm->worldXY(wx, wy, 0, 0);
  vp->view().screenXYd(wx, wy, sx, sy);
  const TPoint o = vp->ClientToScreen(TPoint{int32_t(std::lround(sx)), int32_t(std::lround(sy))});
  const double s = vp->view().mp() > 0 ? io->mp / vp->view().mp() : 0;
  log("point preview: image corner at screen " + std::to_string(o.x) + " " + std::to_string(o.y) +
      ", " + osNumbers().DoubleToStr(s, 6) + " screen pixels a pixel");
  auto place = [this](const char* what, Tcontrol* c) {
    if (!c) return;
    const TPoint p = c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2});
    log(std::string("calibration ") + what + " at screen " + std::to_string(p.x) + " " +
        std::to_string(p.y));
  };
  if (calibPanel) {
    place("x field", calibPanel->xedit);
    place("y field", calibPanel->yedit);
    place("distance field", calibPanel->distEdit);
    place("finish button", calibPanel->finishBut);
  }
  if (calibOptions) {
    place("left field", calibOptions->x1edit);
    place("right field", calibOptions->x2edit);
    place("bottom field", calibOptions->y1edit);
    place("finish button", calibOptions->finishBut);
  }
}

void Tbitmappanel::primePoints() {
  if (!calibPanel || !io) return;
  const int32_t w = io->width, h = io->height;
  const double x1 = io->x1, y1 = io->y1, x2 = io->x2, y2 = io->y2;
  TcalPoint* cp = calibPanel->cp;
  auto set = [&](int i, int32_t col, int32_t row, double tx, double ty) {
    cp[i].column = col, cp[i].row = row, cp[i].targetx = tx, cp[i].targety = ty;
    viewBm->worldXY(cp[i].imagex, cp[i].imagey, col, row);
  };
  if (fidNow == ubit_calib_two || fidNow == ubit_calib_distance) {
    set(0, w / 8, h / 2, x1 + (x2 - x1) / 8, y1 + (y2 - y1) / 2);
    set(1, w - w / 8, h / 2, x2 - (x2 - x1) / 8, y1 + (y2 - y1) / 2);
    calibPanel->distance = cp[1].targetx - cp[0].targetx;
  } else if (fidNow == ubit_calib_four) {
    constexpr int32_t k = 16;
    set(0, w / k, h - h / k, x1 + (x2 - x1) / k, y1 + (y2 - y1) / k);
    set(1, w / k, h / k, x1 + (x2 - x1) / k, y2 - (y2 - y1) / k);
    set(2, w - w / k, h / k, x2 - (x2 - x1) / k, y2 - (y2 - y1) / k);
    set(3, w - w / k, h - h / k, x2 - (x2 - x1) / k, y1 + (y2 - y1) / k);
  }
}

void Tbitmappanel::doPaintPoints(Tcanvas& c) {
  const int32_t n = pointCount();
  if (!n || !vp || !viewBm) return;
  TcalPoint* cp = calibPanel->cp;
  Tview& v = vp->view();
  c.Pen.Color = clRed;
  c.Brush.Style = bsClear;
  c.Font.Color = clRed;
  for (int32_t i = 0; i < n; ++i) {
    viewBm->worldXY(cp[i].imagex, cp[i].imagey, cp[i].column, cp[i].row);
    v.screenXY(cp[i].imagex, cp[i].imagey, cp[i].screenx, cp[i].screeny);
    const int32_t x = cp[i].screenx, y = cp[i].screeny;
    c.Pen.Width = i == calibPanel->stage() ? 4 : 2;
    c.Ellipse(x - 8, y - 8, x + 9, y + 9);
    const std::string letter(1, char('A' + i));
    fontman->TopTextOut(c, x - c.TextWidth(letter) / 2, y + 10, letter, 0xFFFFFF);
  }
  c.Pen.Width = 1;
  if (fidNow == ubit_calib_distance) {
    c.MoveTo(cp[0].screenx, cp[0].screeny);
    c.LineTo(cp[1].screenx, cp[1].screeny);
    const std::string d = osNumbers().DoubleToString(calibPanel->distance, 2) + " m";
    const int32_t mx = (cp[0].screenx + cp[1].screenx) / 2,
                  my = (cp[0].screeny + cp[1].screeny) / 2;
    c.TextOut(mx - c.TextWidth(d) / 2, my - 8 - c.TextHeight(d), d);
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = cp[i].screenx, y = cp[i].screeny;
    c.MoveTo(x - 12, y);
    c.LineTo(x + 12, y);
    c.MoveTo(x, y - 12);
    c.LineTo(x, y + 12);
  }
}

void Tbitmappanel::doMouseMoveVp() {
  if (!vp) return;
  Tview& v = vp->view();
  if (dragging && ftopidNow == ubit_calib && calibPanel && hit >= 0 && viewBm) {
    TcalPoint& p = calibPanel->cp[hit];
    p.screenx = v.cursorx, p.screeny = v.cursory;
    v.worldXY(p.imagex, p.imagey, p.screenx, p.screeny);
    viewBm->screenXY(p.imagex, p.imagey, p.column, p.row);
    if (hit == 0) p.targetx = p.imagex, p.targety = p.imagey;
    calibPanel->setStage(hit);
    calibPanel->update();
    vp->refresh();
    return;
  }
  if (dragging) return;
  hit = -1;
  const int32_t n = pointCount();
  for (int32_t i = 0; i < n; ++i) {
    const TcalPoint& p = calibPanel->cp[i];
    if (v.cursorx >= p.screenx - 3 && v.cursorx <= p.screenx + 3 && v.cursory >= p.screeny - 3 &&
        v.cursory <= p.screeny + 3)
      hit = i;
  }
  vp->sethand(hit >= 0);
}

void Tbitmappanel::doMouseDownVp() {
  if (hit < 0 || !calibPanel) return;
  dragging = true;
  calibPanel->setStage(hit);
  calibPanel->update();
  log("drag point " + std::to_string(hit));
}

void Tbitmappanel::doMouseUpVp() {
  if (dragging && calibPanel && hit >= 0) {
    const TcalPoint& p = calibPanel->cp[hit];
    log("point " + std::to_string(hit) + " dropped at pixel " + std::to_string(p.column) + ", " +
        std::to_string(p.row));
  }
  dragging = false;
}

void Tbitmappanel::closeCalibration() {
  dragging = false;
  hit = -1;
  if (calibPanel) {
    calibPanel->Hide();
    if (Tsidemenuitem* row = find(ubit_calib)) row->setPanel(nullptr);
    calibPanel->onFinish = nullptr;
    delete calibPanel;
    calibPanel = nullptr;
    SetBounds(Left(), Top(), Width(), naturalHeight());
    if (si) si->fheight = si->capHt + naturalHeight();
    if (onchangeHeight) onchangeHeight(this);
  }
  if (sizeOptions) {
    if (sidePage && sidePage->popOut() && sidePage->popOut()->win() == sizeOptions) {
      TsidePopOut* out = sidePage->popOut();
      out->Hide();
      out->onClose = nullptr;
      out->setwin(nullptr);
    }
    sizeOptions->Hide();
    sizeOptions->onFinish = nullptr;
    delete sizeOptions;
    sizeOptions = nullptr;
  }
  if (calibOptions) {
    if (sidePage && sidePage->popOut() && sidePage->popOut()->win() == calibOptions) {
      TsidePopOut* out = sidePage->popOut();
      out->Hide();
      out->onClose = nullptr;
      out->setwin(nullptr);
    }
    calibOptions->Hide();
    calibOptions->onFinish = nullptr;
    delete calibOptions;
    calibOptions = nullptr;
    Invalidate();
  }
}

} // namespace korvane
