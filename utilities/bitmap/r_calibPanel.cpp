// TdetailPanel (magnified view, drag to place), TcalibPanel (methods 1, 2
// and 5: fields, stages, finishing) and TcalibOptions (known extent).
#include "utilities/bitmap/r_calibPanel.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "geometry/r_trig.h"
#include "graphics/r_Font.h"
#include "graphics/r_bmSmooth.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_imageMan.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"
#include "view/r_viewPanel.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

double numberCP(const Tedit* e) {
  double d = 0;
  if (!e || !osNumbers().StrToDouble(e->text(), d) || !std::isfinite(d)) return 0;
  return d;
}

bool isNumberCP(const Tedit* e) {
  double d = 0;
  return e && osNumbers().StrToDouble(e->text(), d) && std::isfinite(d);
}

Tbutton* buttonCP(TZQcontrol* owner, const std::string& caption,
                  const std::function<void(void*)>& click) {
  auto* b = new Tbutton(owner);
  b->setCaption(caption);
  b->onClick = click;
  return b;
}

} // namespace

bool calibrateFile(const std::string& filename, int32_t width, int32_t height, double x1, double y1,
                   double mp, std::string& why) {
  if (!MakeWorldFile(filename, width, height, x1, y1, mp)) {
    why = osText().wd("utility", "could not write the world file of") + " " + filename + ": " +
          imageFileError();
    return false;
  }
  if (!ZQcalibrate(filename, width, height, x1, y1 + height * mp, mp)) {
    why = osText().wd("utility", "could not calibrate") + " " + filename + ": " + imageFileError();
    return false;
  }
  imageManGet().AmendCalibration(filename, width, height, x1, y1, mp);
  return true;
}

bool imagePixelSize(const std::string& filename, int32_t& width, int32_t& height) {
  TimageMan& man = imageManGet();
  const int32_t k = man.find(filename);
  if (k >= 0 && man.getItem(k)) {
    width = man.getItem(k)->width, height = man.getItem(k)->height;
    return width > 0 && height > 0;
  }
  bool ok = false;
  switch (osFileTypes().getFileType(filename)) {
  case file_bmp:
    ok = GetBmpSize(filename, width, height);
    break;
  case file_tif:
    ok = GetTifSize(filename, width, height);
    break;
  case file_jpeg:
    ok = GetJPGSize(filename, width, height);
    break;
  default:
    break;
  }
  return ok && width > 0 && height > 0;
}

// ---------------------------------------------------------------------------
TdetailPanel::TdetailPanel(Tcontrol* owner)
    : TZQcontrol(owner), bm(std::make_unique<Tbitmap>(1, 1, pf24bit)),
      vw(std::make_unique<Tview>()) {
  sethand(true);
  SetBounds(0, 0, osScreen().gp(200), osScreen().gp(200));
  onResize = [this](Tcontrol&) { doResize(); };
  onMouseDown = [this](Tcontrol&, TMouseButton, TShiftState, int32_t x, int32_t y) {
    dragging = true;
    downx = curx = x, downy = cury = y;
  };
  onMouseMove = [this](Tcontrol&, TShiftState, int32_t x, int32_t y) {
    curx = x, cury = y;
    if (dragging) Invalidate();
  };
  onMouseUp = [this](Tcontrol&, TMouseButton, TShiftState, int32_t x, int32_t y) {
    curx = x, cury = y;
    if (!dragging) return;
    dragging = false;
    newx = vw->centrex - vw->mp() * (curx - downx);
    newy = vw->centrey + vw->mp() * (cury - downy);
    if (onChange) onChange(this);
    Invalidate();
  };
  doResize();
}

TdetailPanel::~TdetailPanel() = default;

void TdetailPanel::setio(TimageOb* value) {
  fio = value;
}

void TdetailPanel::doResize() {
  const int32_t w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
  if (bm->Width() != w || bm->Height() != h) bm->SetSize(w, h);
  vw->box = TRect{0, 0, w, h};
  vw->setbm(bm.get());
  vw->canvas = &bm->Canvas();
}

void TdetailPanel::setCentre(double x, double y) {
  vw->centrex = x, vw->centrey = y;
  if (fio && fio->mp > 0) vw->setmp(fio->mp / ppp);
  redraw();
}

void TdetailPanel::redraw() {
  doResize();
  Tcanvas& c = bm->Canvas();
  osCanvas().NullFill(c, TRect{0, 0, bm->Width(), bm->Height()});
  if (fio) {
    // Single pixels show as crisp blocks: no smoothing for this draw.
    TwicBase& base = wicBaseGet();
    if (base.smooth) base.smooth->forceNotSmooth = true;
    TimageMan& man = imageManGet();
    if (man.smooth) man.smooth->forceNotSmooth = true;
    man.Draw(*vw, *fio, 100);
    if (base.smooth) base.smooth->forceNotSmooth = false;
    if (man.smooth) man.smooth->forceNotSmooth = false;
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    vw->screenXY(fio->x1, fio->y2, ax, ay);
    vw->screenXY(fio->x2, fio->y1, bx, by);
    c.Brush.Style = bsClear;
    c.Pen.Color = clBlack;
    c.Pen.Width = 1;
    c.Rectangle(ax, ay, bx, by);
  }
  Invalidate();
}

void TdetailPanel::Paint(Tcanvas& canvas) {
  const int32_t w = ClientWidth(), h = ClientHeight();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  if (dragging) {
    const int32_t ox = curx - downx, oy = cury - downy;
    canvas.Draw(ox, oy, *bm);
    if (ox > 0) canvas.FillRect(TRect{0, 0, ox, h});
    if (ox < 0) canvas.FillRect(TRect{w + ox, 0, w, h});
    if (oy > 0) canvas.FillRect(TRect{0, 0, w, oy});
    if (oy < 0) canvas.FillRect(TRect{0, h + oy, w, h});
  } else {
    canvas.Draw(0, 0, *bm);
  }
  canvas.Pen.Color = clRed;
  canvas.Pen.Width = 1;
  canvas.MoveTo(w / 2, 0);
  canvas.LineTo(w / 2, h);
  canvas.MoveTo(0, h / 2);
  canvas.LineTo(w, h / 2);
}

// ---------------------------------------------------------------------------
TcalibPanel::TcalibPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetColor(TColorRef(0xC8FFC8));
  SetBounds(0, 0, osScreen().gp(220), osScreen().gp(200));
  dp = new TdetailPanel(this);
  dp->onChange = [this](void*) { doClick(dp); };
  finishBut = buttonCP(this, osText().wd("general", "Finish calibration"),
                       [this](void*) { doClick(finishBut); });
  cancelBut =
      buttonCP(this, osText().wd("utility", "Cancel"), [this](void*) { doClick(cancelBut); });
}

TcalibPanel::~TcalibPanel() = default;

void TcalibPanel::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TcalibPanel::finishLater() {
  log("finish");
  TZQevent event = onFinish;
  void* self = this;
  if (event) os.delay(10, [event, self](TzqObject*) { event(self); });
}

void TcalibPanel::setOption(int32_t value) {
  auto edit = [this]() {
    auto* e = new Tedit(this);
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  if (value == ubit_calib_two || value == ubit_calib_four) {
    xedit = edit(), yedit = edit();
  } else if (value == ubit_calib_distance || value == ubit_calib_scale) {
    xedit = edit(), yedit = edit(), distEdit = edit();
    distEdit->Hide();
  } else {
    return;
  }
  foption = value;
  fstage = 0;
  SetBounds(Left(), Top(), Width(), osScreen().gp((value == ubit_calib_scale ? 104 : 80) + 228));
  doResize();
}

void TcalibPanel::setStage(int32_t value) {
  if (value == fstage || value < 0 || value > 3) return;
  fstage = value;
  update();
  Invalidate();
}

void TcalibPanel::update() {
  const TcalPoint& p = cp[fstage];
  auto show = [](Tedit* e, double v, bool visible) {
    if (!e) return;
    e->setText(osNumbers().DoubleToStr(v, 2));
    e->SetVisible(visible);
  };
  if (foption == ubit_calib_two || foption == ubit_calib_four) {
    show(xedit, p.targetx, true);
    show(yedit, p.targety, true);
  } else if (foption == ubit_calib_distance) {
    show(xedit, cp[0].targetx, fstage == 0);
    show(yedit, cp[0].targety, fstage == 0);
    if (distEdit) {
      distEdit->setText(osNumbers().DoubleToStr(distance, 2));
      distEdit->SetVisible(fstage != 0);
    }
  } else if (foption == ubit_calib_scale) {
    show(xedit, cp[0].targetx, true);
    show(yedit, cp[0].targety, true);
    if (distEdit) distEdit->setText(osNumbers().DoubleToString(scale, 2));
  }
  const TcalPoint& centre = foption == ubit_calib_scale ? cp[0] : p;
  if (dp) dp->setCentre(centre.imagex, centre.imagey);
  Invalidate();
}

void TcalibPanel::doClick(void* sender) {
  if (!sender) return;
  if (sender == dp) {
    TcalPoint& p = cp[fstage];
    p.imagex = p.targetx = dp->newx;
    p.imagey = p.targety = dp->newy;
    if (xedit) xedit->setText(osNumbers().DoubleToStr(p.targetx, 2));
    if (yedit) yedit->setText(osNumbers().DoubleToStr(p.targety, 2));
    if (viewBm) viewBm->screenXY(p.imagex, p.imagey, p.column, p.row);
    log("point " + std::to_string(fstage) + " at pixel " + std::to_string(p.column) + ", " +
        std::to_string(p.row));
    update();
    if (vp) {
      vp->Invalidate();
      vp->refresh();
    }
    return;
  }
  if (sender == xedit && foption != ubit_calib_scale) {
    cp[fstage].targetx = numberCP(xedit);
    return;
  }
  if (sender == yedit && foption != ubit_calib_scale) {
    cp[fstage].targety = numberCP(yedit);
    return;
  }
  if (sender == distEdit) {
    if (foption == ubit_calib_distance) {
      distance = numberCP(distEdit);
      if (vp) {
        vp->Invalidate();
        vp->refresh();
      }
    } else if (foption == ubit_calib_scale) {
      scale = numberCP(distEdit);
    }
    return;
  }
  if (sender == finishBut) {
    if (foption == ubit_calib_two || foption == ubit_calib_four) {
      Tpick pick(this);
      pick.defaultPrefix = osFiles().ExtractFilePrefix(filename) + "_calibrated";
      const int32_t type = osFileTypes().getFileType(filename);
      if (!pick.Save(screenx, screeny, "raster", type) || pick.filename().empty()) return;
      if (saveAs(pick.filename())) {
        done();
        finishLater();
      }
    } else if (foption == ubit_calib_distance) {
      if (calibrateInPlace()) {
        done();
        finishLater();
      }
    }
    return;
  }
  if (sender == cancelBut) finishLater();
}

bool TcalibPanel::saveAs(const std::string& target) {
  if (foption == ubit_calib_two) return twoPoints(target);
  if (foption == ubit_calib_four) return fourPoints(target);
  if (foption == ubit_calib_distance) return calibrateInPlace();
  return false;
}

bool TcalibPanel::scaleAB(double ground, const char* groundCause, double& mp) {
  Ttrig trig;
  const double p = trig.getdistance(cp[0].column, cp[0].row, cp[1].column, cp[1].row);
  if (!dp || !dp->io()) {
    message(osText().wd("utility", "the image is not open"));
    return false;
  }
  if (!(p > 0)) {
    message(osText().wd("utility", "Points A and B lie on one pixel: place B on another pixel"));
    return false;
  }
  if (!(ground > 0) || !std::isfinite(ground)) {
    message(osText().wd("utility", groundCause));
    return false;
  }
  mp = ground / p;
  return true;
}

bool TcalibPanel::wholeImage(std::unique_ptr<Tbitmap>& bm) {
  TimageOb* io = dp ? dp->io() : nullptr;
  if (!io) {
    message(osText().wd("utility", "the image is not open"));
    return false;
  }
  if (!imageManGet().getAsBM(bm, *io) || !bm) {
    message(osText().wd("utility", "the image cannot be read") + ": " + io->filename);
    return false;
  }
  return true;
}

bool TcalibPanel::calibrateInPlace() {
  double mp = 0;
  if (!scaleAB(distance, "The distance from A to B must be more than 0 m", mp)) return false;
  const TimageOb* io = dp->io();
  const double leftx = cp[0].targetx - cp[0].column * mp;
  const double bottomy = cp[0].targety - (io->height - cp[0].row) * mp;
  log("distance calibration: mp " + osNumbers().DoubleToStr(mp, 6) + ", left " +
      osNumbers().DoubleToStr(leftx, 3) + ", bottom " + osNumbers().DoubleToStr(bottomy, 3));
  std::string why;
  if (!calibrateFile(filename, io->width, io->height, leftx, bottomy, mp, why)) {
    message(why);
    return false;
  }
  return true;
}

bool TcalibPanel::twoPoints(const std::string& target) {
  Ttrig trig;
  const TcalPoint &a = cp[0], &b = cp[1];
  const double d = trig.getdistance(a.targetx, a.targety, b.targetx, b.targety);
  double mp = 0;
  if (!scaleAB(d, "Points A and B have the same coordinates: type B's X and Y", mp)) return false;
  const TimageOb* io = dp->io();
  double leftx = a.targetx - a.column * mp;
  double bottomy = a.targety - (io->height - a.row) * mp;
  std::unique_ptr<Tbitmap> bm;
  if (!wholeImage(bm)) return false;
  const std::string tooLarge = bitmapTooLarge(bm->Width() * 1.5, bm->Height() * 1.5, 3);
  if (!tooLarge.empty()) {
    message(tooLarge);
    return false;
  }
  if (bm->PixelFormat() != pf24bit) bm->SetPixelFormat(pf24bit);
  const double angle = trig.arcTan(b.column - a.column, b.row - a.row) -
                       trig.arcTan(b.targetx - a.targetx, a.targety - b.targety);
  TbitMan& man = getBitman();
  if (!man.RotateBitmap(bm->Dib(), angle * 57.29577951308232, a.targetx, a.targety, leftx, bottomy,
                        mp)) {
    message(man.err());
    return false;
  }
  TBMoperations op;
  if (!op.saveas(*bm, leftx, bottomy, mp, target)) {
    message(op.err());
    return false;
  }
  return true;
}

bool TcalibPanel::fourPoints(const std::string& target) {
  std::unique_ptr<Tbitmap> bm;
  if (!wholeImage(bm)) return false;
  TBMoperations op;
  op.cp[0] = cp[1], op.cp[1] = cp[2], op.cp[2] = cp[3], op.cp[3] = cp[0];
  if (!op.fourcorners(*bm, target)) {
    message(op.err());
    return false;
  }
  return true;
}

void TcalibPanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TcalibPanel::doResize() {
  if (!finishBut) return;
  const int32_t w = ClientWidth(), h = ClientHeight();
  if (xedit)
    xedit->SetBounds(osScreen().gp(100), osScreen().gp(24), osScreen().gp(80), osScreen().gp(20));
  if (distEdit)
    distEdit->SetBounds(osScreen().gp(100), osScreen().gp(24), osScreen().gp(80),
                        osScreen().gp(20));
  if (yedit)
    yedit->SetBounds(osScreen().gp(100), osScreen().gp(48), osScreen().gp(80), osScreen().gp(20));
  if (dp)
    dp->SetBounds((w - osScreen().gp(200)) / 2, osScreen().gp(72), osScreen().gp(200),
                  osScreen().gp(200));
  cancelBut->SetBounds(osScreen().gp(4), h - osScreen().gp(24), osScreen().gp(60),
                       osScreen().gp(20));
  const int32_t fw = osScreen().gp(120);
  finishBut->SetBounds(w - osScreen().gp(4) - fw, h - osScreen().gp(24), fw, osScreen().gp(20));
}

void TcalibPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(0xC8FFC8);
  canvas.FillRect(ClientRect());
  canvas.Pen.Color = clBlack;
  canvas.MoveTo(0, ClientHeight() - 1);
  canvas.LineTo(ClientWidth(), ClientHeight() - 1);
  for (Tedit* e : {xedit, yedit})
    if (e && e->Visible()) {
      fontman->CaptionL(canvas, e, e == xedit ? "X =" : "Y =");
      fontman->CaptionR(canvas, e, "m");
    }
  if (distEdit && distEdit->Visible()) {
    if (foption == ubit_calib_distance) {
      fontman->CaptionL(canvas, distEdit, osText().wd("utility", "distance to A") + " =");
      fontman->CaptionR(canvas, distEdit, "m");
    } else {
      fontman->CaptionL(canvas, distEdit, osText().wd("utility", "scale") + " 1:");
    }
  }
  canvas.Font.Color = clRed;
  canvas.Brush.Style = bsClear;
  std::string head = osText().wd("utility", "Reference point");
  if (foption != ubit_calib_scale) head += std::string(" ") + char('A' + fstage);
  canvas.TextOut(osScreen().gp(8), osScreen().gp(8), head);
}

// ---------------------------------------------------------------------------
TcalibOptions::TcalibOptions(Tcontrol* owner) : TZQcontrol(owner) {
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(120));
  auto edit = [this]() {
    auto* e = new Tedit(this);
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  x1edit = edit(), x2edit = edit(), y1edit = edit();
  finishBut = buttonCP(this, osText().wd("utility", "Finish calibration"),
                       [this](void*) { doClick(finishBut); });
  cancelBut =
      buttonCP(this, osText().wd("utility", "Cancel"), [this](void*) { doClick(cancelBut); });
  doResize();
}

TcalibOptions::~TcalibOptions() = default;

void TcalibOptions::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TcalibOptions::doClick(void* sender) {
  if (sender && sender == finishBut) {
    if (!finish()) return;
    done();
  }
  if (sender && (sender == finishBut || sender == cancelBut)) {
    TZQevent event = onFinish;
    void* self = this;
    log(sender == finishBut ? "finish" : "cancel");
    if (event) os.delay(10, [event, self](TzqObject*) { event(self); });
    return;
  }
  const bool ok = isNumberCP(x1edit) && isNumberCP(x2edit) && isNumberCP(y1edit) &&
                  numberCP(x2edit) > numberCP(x1edit);
  finishBut->setEnabled(ok);
}

bool TcalibOptions::finish() {
  x1 = numberCP(x1edit), x2 = numberCP(x2edit), y1 = numberCP(y1edit);
  int32_t w = 0, h = 0;
  if (!(x2 > x1)) {
    message(osText().wd("utility", "right X must be greater than left X"));
    return false;
  }
  if (!imagePixelSize(filename, w, h)) {
    message(osText().wd("utility", "the size of the image cannot be read") + ": " + filename);
    return false;
  }
  const double mp = (x2 - x1) / w;
  std::string why;
  if (!calibrateFile(filename, w, h, x1, y1, mp, why)) {
    message(why);
    return false;
  }
  log("known extent: " + filename + " mp " + osNumbers().DoubleToStr(mp, 6));
  return true;
}

void TcalibOptions::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TcalibOptions::doResize() {
  if (!cancelBut) return;
  const int32_t tops[3] = {4, 28, 52};
  Tedit* eds[3] = {x1edit, x2edit, y1edit};
  for (int i = 0; i < 3; ++i)
    eds[i]->SetBounds(osScreen().gp(120), osScreen().gp(tops[i]), osScreen().gp(80),
                      osScreen().gp(20));
  const int32_t h = ClientHeight(), w = ClientWidth();
  cancelBut->SetBounds(osScreen().gp(4), h - osScreen().gp(24), osScreen().gp(60),
                       osScreen().gp(20));
  finishBut->SetBounds(w - osScreen().gp(4) - osScreen().gp(120), h - osScreen().gp(24),
                       osScreen().gp(120), osScreen().gp(20));
}

void TcalibOptions::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  const char* caps[3] = {"left X", "right X", "bottom Y"};
  Tedit* eds[3] = {x1edit, x2edit, y1edit};
  for (int i = 0; i < 3; ++i) {
    fontman->CaptionL(canvas, eds[i], osText().wd("utility", caps[i]) + " =");
    fontman->CaptionR(canvas, eds[i], "m");
  }
}

} // namespace korvane
