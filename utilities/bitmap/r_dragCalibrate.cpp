// Fitting a scan over a reference drawing by hand: the view with its
// handles, the pointer's drags and the wheel, the save of the fitted image,
// and the host strip of the Bitmaps section.
#include "utilities/bitmap/r_dragCalibrate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_units.h"
#include "formats/r_shp.h"
#include "geometry/r_Geom.h"
#include "geometry/r_trig.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "raster/r_bitMan.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/frame/r_pick_buttons.h"
#include "utilities/bitmap/r_bmOperations.h"
#include "utilities/bitmap/r_bmTriangle.h"
#include "view/r_viewPanel.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

constexpr double kDegreesDC = 57.29577951308232;
// Beyond this a drawing's extent or a fit's corners are not a usable place.
constexpr double kFarDC = 1e10;

int32_t nearestDC(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(std::nearbyint(v), -1e9, 1e9));
}

bSet typesDC(std::initializer_list<int32_t> types) {
  bSet s;
  for (int32_t t : types) s.set(size_t(t));
  return s;
}

Tbutton* faceButtonDC(Tcontrol* owner, const char* face, int32_t option,
                      const std::function<void(void*)>& click) {
  auto* b = new Tbutton(owner);
  b->setCaption(face);
  b->option = option;
  b->onClick = click;
  return b;
}

r_pick::TsaveFileButton* saveButtonDC(Tcontrol* owner, const std::string& caption,
                                      const std::function<void(void*)>& chosen) {
  auto* b = new r_pick::TsaveFileButton(owner, "image", file_tif,
                                        typesDC({file_bmp, file_tif, file_jpeg}));
  b->setCaption(caption);
  b->onResult = chosen;
  b->setEnabled(false);
  return b;
}

} // namespace

TdragCalibrate::TdragCalibrate(Tcontrol* owner) : TZQcontrol(owner) {
  opacity = 50;
  fg = std::make_unique<TgobArray>();
  bt = std::make_unique<TbmTriangle>();
  basebm = std::make_unique<Tbitmap>(1, 1);
  gBm = std::make_unique<Tbitmap>(1, 1);
  panel = new TviewPanel(this);
  panel->onMouseMove1 = [this](void*) { doMouseMove(); };
  panel->onMouseDown1 = [this](void*) { doMouseDown(); };
  panel->onMouseUp1 = [this](void*) { doMouseUp(); };
  panel->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
  panel->onMouseWheel = [this](Tcontrol&, TShiftState, int32_t delta, TPoint pos, bool& handled) {
    const TPoint c = panel->ScreenToClient(pos);
    doMouseWheel(delta, c.x, c.y);
    handled = true;
  };
  plusBut = faceButtonDC(this, "+", 1, [this](void*) { doClick(plusBut); });
  minusBut = faceButtonDC(this, "-", 12, [this](void*) { doClick(minusBut); });
  saveBut =
      saveButtonDC(this, osText().wd("general", "Save as"), [this](void*) { doClick(saveBut); });
  view().setbm(basebm.get());
  view().win = panel;
  initView();
}

TdragCalibrate::~TdragCalibrate() {
  if (wheeltimer) wheeltimer->SetEnabled(false);
  if (panel) {
    panel->onDraw = nullptr;
    panel->onMouseMove1 = panel->onMouseDown1 = panel->onMouseUp1 = nullptr;
    panel->view().setbm(nullptr);
  }
  bt->setWic(nullptr);
}

Tview& TdragCalibrate::view() const {
  return panel->view();
}

bool TdragCalibrate::hasImage() const {
  return wic && wic->width() > 0 && wic->height() > 0;
}

void TdragCalibrate::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TdragCalibrate::setDra(const std::string& filename) {
  fdrafile = filename;
  fg = std::make_unique<TgobArray>();
  if (!GetVectors(*fg, filename)) {
    log("no reference drawing from " + filename + ": " + fg->err());
    fg = std::make_unique<TgobArray>();
  } else {
    const double b[4] = {fg->x1, fg->y1, fg->x2, fg->y2};
    bool usable = fg->count() > 0 && fg->x2 >= fg->x1 && fg->y2 >= fg->y1;
    for (double v : b) usable = usable && std::isfinite(v) && std::fabs(v) < kFarDC;
    if (!usable) {
      message(osText().wd("utility", "the reference drawing has no usable extent") + ": " +
              filename);
      fg = std::make_unique<TgobArray>();
    }
  }
  initView();
  log("reference drawing " + filename + ": " + std::to_string(fg->count()) + " objects");
}

bool TdragCalibrate::setName(const std::string& filename) {
  bt->setWic(nullptr);
  wic.reset();
  fname.clear();
  auto w = std::make_unique<Twic>(filename);
  if (w->width() <= 0 || w->height() <= 0) {
    message(osText().wd("utility", "the image cannot be read") + ": " + filename);
    initView();
    return false;
  }
  const std::string tooLarge = bitmapTooLarge(w->width(), w->height(), 3);
  if (!tooLarge.empty()) {
    message(filename + ": " + tooLarge);
    initView();
    return false;
  }
  fname = filename;
  wic = std::move(w);
  bt->setWic(wic.get());
  initView();
  saveBut->setEnabled(true);
  log("fit image " + filename + ": " + std::to_string(wic->width()) + " x " +
      std::to_string(wic->height()));
  return true;
}

void TdragCalibrate::initView() {
  const bool withDrawing = fg->count() > 0;
  if (withDrawing)
    panel->initView(fg->x1, fg->y1, fg->x2, fg->y2);
  else
    panel->initView(0, 0, 1000, 1000);
  Tview& v = view();
  // One point, or a line along an axis, has no box of its own.
  boxrec& e = v.extent;
  if (e.right - e.left <= 0 && e.top - e.bottom <= 0) {
    e.left -= 500, e.right += 500, e.bottom -= 500, e.top += 500;
  }
  if (hasImage()) {
    // The nominal size is the image's own: the save keeps about its pixel
    // count at the fitted scale.
    wid = wic->width();
    hei = wic->height();
    x0 = v.centrex;
    y0 = v.centrey;
    px = wic->width() / 2.0;
    py = wic->height() / 2.0;
  }
  imageWid = 400;
  if (panel->Width() > 0 && panel->Height() > 0) {
    v.box = TRect{0, 0, panel->Width(), panel->Height()};
    panel->ZoomToBoxPlus(e.left, e.bottom, e.right, e.top, true);
    if (hasImage()) x0 = v.centrex, y0 = v.centrey;
  }
  needsRedraw = true;
  redraw();
  logPlaces();
}

void TdragCalibrate::redraw() {
  if (!panel || panel->Width() <= 0 || panel->Height() <= 0) return;
  panel->redraw();
  panel->refresh();
}

void TdragCalibrate::redrawG() {
  Tview& v = view();
  const int32_t w = std::max(1, panel->Width()), h = std::max(1, panel->Height());
  if (gBm->Width() != w || gBm->Height() != h) gBm->SetSize(w, h);
  Tcanvas* keepCanvas = v.canvas;
  Tbitmap* keepBm = v.bm();
  Tbm24* keepBm24 = v.bm24();
  v.canvas = &gBm->Canvas();
  v.setbm(gBm.get());
  v.setbm24(nullptr);
  Tcanvas& c = gBm->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWhite;
  c.FillRect(TRect{0, 0, w, h});
  c.Brush.Color = TColorRef(0xF5FFF0); // RGB 240, 255, 245
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  quickDraw(v, *fg);
  v.canvas = keepCanvas;
  v.setbm(keepBm);
  v.setbm24(keepBm24);
  needsRedraw = false;
  ++renderCount;
}

void TdragCalibrate::doDraw(Tview* pv) {
  if (!pv || !pv->canvas) return;
  Tview& v = *pv;
  Tcanvas& c = *v.canvas;
  if (needsRedraw) redrawG();
  const bool panning = dragging && hit == 0;
  if (panning) {
    c.Brush.Color = clWhite;
    c.FillRect(v.box);
    c.Draw(dragx, dragy, *gBm);
  } else if (zoomF > 0) {
    c.Brush.Color = clWhite;
    c.FillRect(v.box);
    const int32_t l = nearestDC(v.width() / 2.0 - zoomPt.x * zoomF),
                  t = nearestDC(v.height() / 2.0 - zoomPt.y * zoomF);
    c.StretchDraw(
        TRect{l, t, l + nearestDC(gBm->Width() * zoomF), t + nearestDC(gBm->Height() * zoomF)},
        *gBm);
  } else {
    c.Draw(0, 0, *gBm);
  }
  v.screenXY(x0, y0, centreXi, centreYi);
  bt->opacity = opacity;
  if (!hasImage()) return;
  sppp = double(imageWid) / wic->width();
  double cx = 0, cy = 0;
  v.screenXYd(x0, y0, cx, cy);
  if (panning) cx += dragx, cy += dragy;
  // A fit that draws nothing leaves no corners for a save to use.
  const bool drawn = v.bm24() && bt->DrawRotated(*v.bm24(), cx, cy, std::nearbyint(px),
                                                 std::nearbyint(py), imageWid, rotation);
  for (int i = 0; i < 4; ++i) {
    cornerX[i] = drawn ? bt->cornerX[i] : NAN;
    cornerY[i] = drawn ? bt->cornerY[i] : NAN;
  }
  int32_t cxi = centreXi, cyi = centreYi;
  if (panning) cxi += dragx, cyi += dragy;
  const bool turning = dragging && hit == 1;
  if (turning) {
    radiusi = nearestDC(std::hypot(v.cursorx - cxi, v.cursory - cyi));
  } else {
    radiusi = 300;
    if (cxi < 0 || cyi < 0 || cxi >= v.width() || cyi >= v.height())
      radiusi = nearestDC(std::hypot(cxi - v.width() / 2.0, cyi - v.height() / 2.0));
  }
  const double r = radiusi, g = rotation / kDegreesDC;
  const double s = std::sin(g), co = std::cos(g);
  c.Pen.Color = clRed;
  c.Pen.Width = 1;
  c.Brush.Style = bsClear;
  c.Ellipse(cxi - radiusi, cyi - radiusi, cxi + radiusi + 1, cyi + radiusi + 1);
  c.MoveTo(nearestDC(cxi - r * s), nearestDC(cyi + r * co));
  c.LineTo(nearestDC(cxi + r * s), nearestDC(cyi - r * co));
  c.MoveTo(nearestDC(cxi - r * co), nearestDC(cyi - r * s));
  c.LineTo(nearestDC(cxi + r * co), nearestDC(cyi + r * s));
  for (const auto& [text, dy] : {std::pair<std::string, int32_t>{"reference", 10}, {"point", 22}}) {
    const std::string t = osText().wd("general", text);
    fontman->TopTextOut(c, cxi - c.TextWidth(t) / 2, cyi + dy, t, 0x00FFFF, 3);
  }
  if (!dragging || hit == 5) {
    const int32_t l = nearestDC(v.width() * 0.7), t = v.height() / 2 - 10;
    dragBox = TRect{l, t, l + 50, t + 20};
    TRect b = dragBox;
    if (dragging && hit == 5)
      b = TRect{b.left + dragx, b.top + dragy, b.right + dragx, b.bottom + dragy};
    c.Pen.Color = clBlue;
    c.Pen.Width = 3;
    c.Brush.Style = bsClear;
    c.Rectangle(b.left, b.top, b.right, b.bottom);
    const std::string d = osText().wd("general", "drag");
    c.Brush.Style = bsClear;
    c.TextOut((b.left + b.right - c.TextWidth(d)) / 2, (b.top + b.bottom - c.TextHeight(d)) / 2, d);
    c.Pen.Width = 1;
  }
  c.Brush.Style = bsSolid;
}

void TdragCalibrate::doMouseMove() {
  if (wheeltimer) return;
  Tview& v = view();
  const int32_t x = v.cursorx, y = v.cursory;
  if (!dragging) {
    std::string hint;
    TCursor cursor = TCursor(1);
    hit = 0;
    if (hasImage()) {
      const double d = std::hypot(x - centreXi, y - centreYi);
      if (x >= dragBox.left && x < dragBox.right && y >= dragBox.top && y < dragBox.bottom) {
        hit = 5;
        cursor = crHandPoint;
        hint = "drag image relative to the reference point";
      } else if (std::fabs(d - radiusi) < 4) {
        hit = 1;
        cursor = crHandPoint;
        hint = "rotate and stretch image";
      } else if (fg->count() > 0 && fg->hitEdge(v.worldx, v.worldy, v.snap(), true)) {
        cursor = crHandPoint;
        hint = "click to set reference point";
      } else {
        fg->hits().clear();
      }
    }
    panel->SetCursor(cursor);
    panel->SetHint(hint.empty() ? std::string() : osText().wd("general", hint));
    panel->SetShowHint(!hint.empty());
  } else if (hit == 0) {
    dragx = x - downx;
    dragy = y - downy;
  } else if (hit == 1) {
    Ttrig trig;
    const double a0 = trig.arcTan(pressx - centreXi, pressy - centreYi);
    const double a1 = trig.arcTan(x - centreXi, y - centreYi);
    const double d0 = std::hypot(pressx - centreXi, pressy - centreYi);
    const double d1 = std::hypot(x - centreXi, y - centreYi);
    if (d0 > 0 && d1 > 0) {
      double turn = (a0 - a1) * kDegreesDC;
      if (turn > 180) turn -= 360;
      if (turn < -180) turn += 360;
      rotation += turn;
      const double w = imageWid * d1 / d0;
      imageWid = std::clamp(nearestDC(w), 1, 1000000000);
      pressx = x, pressy = y;
    }
  } else if (hit == 5 && hasImage()) {
    const int32_t ox = x - pressx, oy = y - pressy;
    if ((ox || oy) && sppp > 0) {
      Ttrig trig;
      const double a = std::hypot(double(ox), double(oy));
      const double t = trig.arcTan(ox, oy);
      const double s = std::sin(-t - rotation / kDegreesDC),
                   co = std::cos(-t - rotation / kDegreesDC);
      px += a * s / sppp;
      py -= a * co / sppp;
      pressx = x, pressy = y;
      dragx += ox, dragy += oy;
    }
  }
  if (dragging) redraw();
  if (onCoord) onCoord(&v);
}

void TdragCalibrate::doMouseDown() {
  Tview& v = view();
  if (hit != 0 && hit != 1 && hit != 5) return;
  dragging = true;
  dragx = dragy = 0;
  downx = pressx = v.downx;
  downy = pressy = v.downy;
}

void TdragCalibrate::doMouseUp() {
  Tview& v = view();
  if (!dragging) return;
  dragging = false;
  if (hit == 0) {
    if (fg->count() == 0 || fg->hits().count() == 0 || dragx || dragy) {
      v.centrex -= dragx * v.mp();
      v.centrey += dragy * v.mp();
    } else if (Thitrec* h = fg->hits().getitem(0)) {
      x0 = h->x;
      y0 = h->y;
      log("reference point set at " + osNumbers().DoubleToStr(x0, 3) + " " +
          osNumbers().DoubleToStr(y0, 3));
    }
    needsRedraw = true;
  } else {
    hit = 0;
  }
  dragx = dragy = 0;
  redraw();
  logPlaces();
}

// Where the reference point, the handle and the image's corners are on the
// screen, and the fit, for whoever reads the log.
void TdragCalibrate::logPlaces() {
  if (!hasImage()) return;
  const TPoint o = panel->ClientToScreen(TPoint{0, 0});
  log("fit: reference at screen " + std::to_string(o.x + centreXi) + " " +
      std::to_string(o.y + centreYi) + ", handle at screen " +
      std::to_string(o.x + (dragBox.left + dragBox.right) / 2) + " " +
      std::to_string(o.y + (dragBox.top + dragBox.bottom) / 2) + ", radius " +
      std::to_string(radiusi) + ", panel at screen " + std::to_string(o.x) + " " +
      std::to_string(o.y) + " size " + std::to_string(panel->Width()) + " " +
      std::to_string(panel->Height()) + ", px " + osNumbers().DoubleToStr(px, 3) + " py " +
      osNumbers().DoubleToStr(py, 3) + " width " + std::to_string(imageWid) + " rotation " +
      osNumbers().DoubleToStr(rotation, 4) + " mp " + osNumbers().DoubleToStr(view().mp(), 6) +
      " centre " + osNumbers().DoubleToStr(view().centrex, 3) + " " +
      osNumbers().DoubleToStr(view().centrey, 3) + " x0 " + osNumbers().DoubleToStr(x0, 3) +
      " y0 " + osNumbers().DoubleToStr(y0, 3));
}

void TdragCalibrate::zoomIn() {
  view().setscale(view().scale() / 2);
  imageWid = std::clamp(nearestDC(imageWid / 0.5), 1, 1000000000);
  needsRedraw = true;
  redraw();
  logPlaces();
}

void TdragCalibrate::zoomOut() {
  view().setscale(view().scale() * 2);
  imageWid = std::max(1, nearestDC(imageWid / 2.0));
  needsRedraw = true;
  redraw();
  logPlaces();
}

void TdragCalibrate::doClick(void* sender) {
  if (sender == plusBut) zoomIn();
  if (sender == minusBut) zoomOut();
  if (sender == saveBut && saveBut && !saveBut->filename().empty() &&
      saveChosen(saveBut->filename())) {
    TZQevent event = onFinish;
    void* self = this;
    if (event) os.delay(10, [event, self](TzqObject*) { event(self); });
  }
}

void TdragCalibrate::doMouseWheel(int32_t delta, int32_t x, int32_t y) {
  if (delta == 0) return;
  Tview& v = view();
  if (wheeltimer) {
    wheeltimer->SetEnabled(false);
    retiredTimer = std::move(wheeltimer);
  }
  if (newscale == 0) {
    newscale = v.scale();
    zoomPt = TPoint{x, y};
    v.worldXY(v.centrex, v.centrey, x, y);
    v.cursorx = v.width() / 2;
    v.cursory = v.height() / 2;
    const TPoint s = panel->ClientToScreen(TPoint{v.cursorx, v.cursory});
    SetCursorPos(s.x, s.y); // a desktop may refuse to move the pointer
  }
  newscale = delta < 0 ? newscale * 1.05 : newscale / 1.05;
  const double scale = v.scale();
  const int32_t keepWid = imageWid;
  bt->draft = true;
  zoomF = scale / newscale;
  imageWid = std::max(1, nearestDC(imageWid * zoomF));
  v.setscale(newscale);
  v.shiftState = ssLeft;
  redraw();
  v.setscale(scale);
  imageWid = keepWid;
  bt->draft = false;
  zoomF = 0;
  wheeltimer = std::make_unique<Ttimer>();
  wheeltimer->Tag = delta;
  wheeltimer->SetInterval(250);
  wheeltimer->SetOnTimer([this](Ttimer&) { applyWheel(); });
  wheeltimer->SetEnabled(true);
}

void TdragCalibrate::applyWheel() {
  if (!wheeltimer || newscale <= 0) return;
  wheeltimer->SetEnabled(false);
  // The timer's own handler may be running: it is freed at the next step.
  retiredTimer = std::move(wheeltimer);
  Tview& v = view();
  imageWid = std::clamp(nearestDC(imageWid * v.scale() / newscale), 1, 1000000000);
  v.setscale(newscale);
  newscale = 0;
  hit = 0;
  fg->hits().clear();
  needsRedraw = true;
  redraw();
  v.cursorx = v.width() / 2;
  v.cursory = v.height() / 2;
  v.shiftState = 0;
  log("wheel zoom to scale " + osNumbers().DoubleToStr(v.scale(), 3));
  logPlaces();
}

bool TdragCalibrate::saveChosen(const std::string& filename) {
  Screen().SetCursor(crHourGlass);
  std::string why;
  const bool ok = SaveAs(filename, why);
  Screen().SetCursor(crDefault);
  if (!ok) message(why);
  return ok;
}

bool TdragCalibrate::SaveAs(const std::string& filename, std::string& why) {
  setproc("SaveAs");
  if (!hasImage()) {
    why = osText().wd("utility", "there is no image to save");
    return false;
  }
  if (!isCalibratedImageName(filename)) {
    why = "\"" + filename + "\" " +
          osText().wd("utility", "is not the name of a BMP, TIFF or JPEG file");
    return false;
  }
  std::error_code ec1, ec2;
  if (std::filesystem::weakly_canonical(filename, ec1) ==
          std::filesystem::weakly_canonical(fname, ec2) &&
      !ec1 && !ec2) {
    why = "\"" + filename + "\" " +
          osText().wd("utility", "is the image being fitted: choose another name");
    return false;
  }
  Tview& v = view();
  double wx[4], wy[4];
  for (int i = 0; i < 4; ++i) v.worldXY(wx[i], wy[i], cornerX[i], cornerY[i]);
  const double diag = std::hypot(wid, hei);
  const double mp = diag > 0 ? std::hypot(wx[2] - wx[0], wy[2] - wy[0]) / diag : 0;
  const double lx = *std::min_element(wx, wx + 4), hx = *std::max_element(wx, wx + 4);
  const double ly = *std::min_element(wy, wy + 4), hy = *std::max_element(wy, wy + 4);
  bool finite = std::isfinite(mp) && mp > 0;
  for (double d : {lx, hx, ly, hy}) finite = finite && std::isfinite(d) && std::fabs(d) < kFarDC;
  if (!finite) {
    why = osText().wd("utility", "the fitted image has no usable pixel size");
    return false;
  }
  const double w = std::nearbyint((hx - lx) / mp) + 4, h = std::nearbyint((hy - ly) / mp) + 4;
  const std::string tooLarge = bitmapTooLarge(w, h, 3);
  if (!tooLarge.empty()) {
    why = filename + ": " + tooLarge;
    return false;
  }
  Tbitmap out{int32_t(w), int32_t(h)};
  out.Canvas().Brush.Color = clWhite;
  out.Canvas().FillRect(TRect{0, 0, int32_t(w), int32_t(h)});
  Tview tv;
  tv.box = TRect{0, 0, int32_t(w), int32_t(h)};
  tv.setmp(mp);
  tv.centrex = (lx + hx) / 2;
  tv.centrey = (ly + hy) / 2;
  tv.canvas = &out.Canvas();
  tv.setbm(&out);
  int32_t sx[4], sy[4];
  for (int i = 0; i < 4; ++i) tv.screenXY(wx[i], wy[i], sx[i], sy[i]);
  const int32_t keep = bt->opacity;
  const bool keepDraft = bt->draft;
  bt->opacity = 100;
  bt->draft = false;
  bt->Draw(out, sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], sx[3], sy[3]);
  bt->opacity = keep;
  bt->draft = keepDraft;
  TbitMan& man = getBitman();
  if (!man.savetofile(out.Dib(), filename, tv.leftx(), tv.bottomy(), mp, false)) {
    why = osText().wd("utility", "cannot write") + " \"" + filename + "\": " + man.err();
    return false;
  }
  log("fitted image " + std::to_string(int32_t(w)) + " x " + std::to_string(int32_t(h)) +
      " saved to " + filename + " at " + osNumbers().DoubleToStr(mp, 6) + " m a pixel");
  return true;
}

void TdragCalibrate::Resize() {
  TZQcontrol::Resize();
  const int32_t w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
  basebm->SetSize(w, h);
  gBm->SetSize(w, h);
  panel->SetBounds(0, 0, w, h);
  view().box = TRect{0, 0, w, h};
  plusBut->setBounds(osScreen().gp(4), osScreen().gp(4), osScreen().gp(20), osScreen().gp(20));
  minusBut->setBounds(osScreen().gp(26), osScreen().gp(4), osScreen().gp(20), osScreen().gp(20));
  saveBut->setBounds(osScreen().gp(48), osScreen().gp(4));
  // A drawing or image chosen before the view had a size is fitted now.
  if (!(view().mp() > 0)) {
    initView();
    return;
  }
  needsRedraw = true;
  redraw();
}

// ---------------------------------------------------------------------------

TcalibControl::TcalibControl(Tcontrol* owner) : TZQcontrol(owner) {
  dg = new TdragCalibrate(this);
  dg->onCoord = [this](void* s) { doClick(s); };
  dg->panel->onMouseLeave3 = [this](void* s) { doClick(s); };
  dg->onMessage = [this](const std::string& text) {
    if (onMessage)
      onMessage(text);
    else
      yo(text);
  };
  vecBut = new r_pick::TopenFileButton(this, "vector", file_dra, typesDC({file_dra, file_shp}));
  vecBut->setCaption(osText().wd("general", "Choose reference vector file"));
  vecBut->onResult = [this](void*) { doClick(vecBut); };
  bmBut = new r_pick::TopenFileButton(this, "image", file_tif,
                                      typesDC({file_bmp, file_tif, file_jpeg}));
  bmBut->setCaption(osText().wd("general", "Choose image file"));
  bmBut->onResult = [this](void*) { doClick(bmBut); };
  plusBut = faceButtonDC(this, "+", 1, [this](void*) { doClick(plusBut); });
  minusBut = faceButtonDC(this, "-", 12, [this](void*) { doClick(minusBut); });
  saveBut = saveButtonDC(this, osText().wd("general", "Save calibrated image as"),
                         [this](void*) { doClick(saveBut); });
  opacityBox = new TsliderLite(this);
  opacityBox->units = "%";
  opacityBox->setPos(50);
  opacityBox->setEnable(false);
  opacityBox->onChange = [this](void*) { doClick(opacityBox); };
  onMouseMove = [this](Tcontrol&, TShiftState, int32_t x, int32_t y) {
    hit = x >= closeBox.left && x < closeBox.right && y >= closeBox.top && y < closeBox.bottom;
    SetCursor(hit ? crHandPoint : crDefault);
  };
  onClick = [this](Tcontrol&) { doClick(this); };
}

TcalibControl::~TcalibControl() {
  dg->onCoord = nullptr;
  dg->panel->onMouseLeave3 = nullptr;
}

TRect TcalibControl::coordArea() const {
  const int32_t top = saveBut->Top();
  return TRect{std::max(0, ClientWidth() - osScreen().gp(200)), top, ClientWidth(),
               top + saveBut->Height()};
}

void TcalibControl::finishLater() {
  log("finish");
  TZQevent event = onFinish;
  void* self = this;
  if (event) os.delay(10, [event, self](TzqObject*) { event(self); });
}

void TcalibControl::doClick(void* sender) {
  if (sender == vecBut && !vecBut->filename().empty()) {
    dg->setDra(vecBut->filename());
    Invalidate();
  } else if (sender == bmBut && !bmBut->filename().empty()) {
    if (dg->setName(bmBut->filename())) {
      saveBut->setEnabled(true);
      opacityBox->setEnable(true);
    }
    Invalidate();
  } else if (sender == plusBut) {
    dg->zoomIn();
  } else if (sender == minusBut) {
    dg->zoomOut();
  } else if (sender == saveBut && !saveBut->filename().empty()) {
    if (dg->saveChosen(saveBut->filename())) finishLater();
  } else if (sender == dg->panel) {
    coordText.clear();
    InvalidateRect(coordArea());
  } else if (sender == &dg->view()) {
    Tview& v = dg->view();
    coordText = units ? units->CoordStr(v.worldx, v.worldy) : std::string();
    InvalidateRect(coordArea());
  } else if (sender == opacityBox) {
    dg->opacity = std::clamp(opacityBox->getPosi(), 0, 100);
    dg->redraw();
  } else if (sender == this && hit == 1) {
    finishLater();
  }
}

void TcalibControl::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColorRef(appState().dlgColour);
  c.FillRect(TRect{0, 0, ClientWidth(), dg->Top()});
  c.Font.Color = clBlack;
  const std::string op = osText().wd("general", "opacity");
  c.TextOut(opacityBox->Left() - c.TextWidth(op) - osScreen().gp(4),
            opacityBox->Top() + (opacityBox->Height() - c.TextHeight(op)) / 2, op);
  c.Font.Color = clBlue;
  auto nameAt = [&c](Tcontrol* b, const std::string& name) {
    c.TextOut(b->Left() + b->Width() + osScreen().gp(6),
              b->Top() + (b->Height() - c.TextHeight("A")) / 2, name);
  };
  nameAt(vecBut, dg->draFile());
  nameAt(bmBut, dg->imagefile());
  c.Font.Color = clBlack;
  const TRect a = coordArea();
  c.FillRect(a);
  if (!coordText.empty())
    c.TextOut(a.right - osScreen().gp(4) - c.TextWidth(coordText),
              a.top + (a.bottom - a.top - c.TextHeight(coordText)) / 2, coordText);
  c.Pen.Color = clBlack;
  osCanvas().drawCloseCross(c, closeBox);
  c.Pen.Color = TColorRef(0x808080);
  c.Pen.Style = psDot;
  c.MoveTo(0, dg->Top() - 1);
  c.LineTo(ClientWidth(), dg->Top() - 1);
  c.Pen.Style = psSolid;
}

void TcalibControl::Resize() {
  TZQcontrol::Resize();
  vecBut->setBounds(osScreen().gp(4), osScreen().gp(4));
  bmBut->setBounds(osScreen().gp(4), osScreen().gp(28));
  plusBut->setBounds(osScreen().gp(4), osScreen().gp(52), osScreen().gp(20), osScreen().gp(20));
  minusBut->setBounds(osScreen().gp(26), osScreen().gp(52), osScreen().gp(20), osScreen().gp(20));
  opacityBox->SetBounds(osScreen().gp(106), osScreen().gp(56), osScreen().gp(160),
                        osScreen().gp(12));
  saveBut->setBounds(osScreen().gp(270), osScreen().gp(52));
  const int32_t top = osScreen().gp(76);
  dg->SetBounds(0, top, ClientWidth(), std::max(1, ClientHeight() - top));
  dg->plusBut->Hide();
  dg->minusBut->Hide();
  dg->saveBut->Hide();
  const int32_t s = osScreen().gp(16);
  closeBox = TRect{ClientWidth() - s, 0, ClientWidth(), s};
  Invalidate();
}

} // namespace korvane
