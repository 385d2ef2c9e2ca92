#include "view/r_viewPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_trans.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"

namespace korvane {

namespace {

constexpr uint16_t vpKeyHome = 36, vpKeyLeft = 37, vpKeyUp = 38, vpKeyRight = 39, vpKeyDown = 40,
                   vpKeyAdd = 107, vpKeySubtract = 109;
constexpr int32_t vpMouseLeft = 6, vpMouseEntered = 7;

void vpFire(const TZQevent& e, void* sender) {
  if (e) e(sender);
}

} // namespace

TviewPanel::TviewPanel(Tcontrol* owner)
    : TZQcontrol(owner), trans(std::make_unique<Ttrans>()), fview(std::make_unique<Tview>()) {
  onMouseMove = [this](Tcontrol&, TShiftState s, int32_t x, int32_t y) { doMouseMove(s, x, y); };
  onMouseDown = [this](Tcontrol&, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    doMouseDown(b, s, x, y);
  };
  onMouseUp = [this](Tcontrol&, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    doMouseUp(b, s, x, y);
  };
  onKeyDown = [this](Tcontrol&, uint16_t& k, TShiftState s) { doKeyDown(k, s); };
  onKeyUp = [this](Tcontrol&, uint16_t& k, TShiftState s) { doKeyUp(k, s); };
  onResize = [this](Tcontrol&) { doResize(); };
  onMouseEvent = [this](void*) { doMouseEvent(); };
  setTool(1);
}

TviewPanel::~TviewPanel() {
  if (wheelTimer) wheelTimer->SetEnabled(false);
}

uint32_t TviewPanel::ticks() const {
  return tickSource ? tickSource() : r_log::tickCount();
}

void TviewPanel::callTool(const TNotifyEvent& e) {
  if (e) e(fview.get());
}

void TviewPanel::setTool(int32_t n) {
  setproc("setTool");
  ftool = n;
  fview->tool = n;
  fview->cursor = n;
  SetCursor(TCursor(n));
  setproc("");
}

void TviewPanel::setOps(TviewOps* tool) {
  setproc("setOps");
  if (fops && fops->onDisconnect) fops->onDisconnect(fview.get());
  fops = tool;
  if (tool) {
    onMouseDown2 = [tool, this](void*) { tool->doMouseDown1(fview.get()); };
    onMouseMove2 = [tool, this](void*) { tool->doMouseMove2(fview.get()); };
    onMouseUp2 = [tool, this](void*) { tool->doMouseUp1(fview.get()); };
    onKeyUp = [tool, this](Tcontrol&, uint16_t& k, TShiftState s) {
      tool->doKeyUp(fview.get(), k, s);
    };
    onPaint2 = [tool, this](void*) { tool->doPaint2(fview.get()); };
    // Copies of the tool's handlers as they are now.
    auto wrap = [this](const TNotifyEvent& e) -> TZQevent {
      if (!e) return {};
      return [e, this](void*) { e(fview.get()); };
    };
    onMouseLeave2 = wrap(tool->onMouseLeave);
    onMouseEnter2 = wrap(tool->onMouseEnter);
    onViewChanged = wrap(tool->onViewChanged);
    tool->fview = fview.get();
    tool->fcanvas = PostPaintBM ? &PostPaintBM->Canvas() : nullptr;
    tool->onNeedPaint = [this](TzqObject*) { refresh(); };
    tool->win = this;
    seterr(std::string("d ") + tool->getClassName() + (onViewChanged ? " yes" : " no"));
    vpFire(onViewChanged, this);
    callTool(tool->onNeedRefresh);
  } else {
    onMouseDown2 = onMouseMove2 = onMouseUp2 = nullptr;
    onKeyUp = nullptr;
    onPaint2 = onPaint3 = onMouseLeave2 = onMouseEnter2 = onViewChanged = nullptr;
  }
  setproc("");
}

void TviewPanel::setBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (left == Left() && top == Top() && width == Width() && height == Height()) return;
  SetBounds(left, top, width, height);
}

void TviewPanel::setPostPaint(TZQevent event) {
  PostPaintBM.reset();
  fonPostPaint = std::move(event);
  if (fonPostPaint) {
    PostPaintBM = std::make_unique<Tbitmap>(std::max(1, Width()), std::max(1, Height()), pf24bit);
    if (fops) fops->fcanvas = &PostPaintBM->Canvas();
  } else if (fops) {
    fops->fcanvas = nullptr;
  }
}

bool TviewPanel::initView(double x1, double y1, double x2, double y2) {
  fview->centrex = (x1 + x2) / 2;
  fview->centrey = (y1 + y2) / 2;
  fview->extent.left = x1;
  fview->extent.top = y2;
  fview->extent.right = x2;
  fview->extent.bottom = y1;
  return x2 > x1 || y2 > y1;
}

bool TviewPanel::initView(const TgobArray& drawing) {
  return initView(drawing.x1, drawing.y1, drawing.x2, drawing.y2);
}

void TviewPanel::ZoomToBox(double x1, double y1, double x2, double y2) {
  const int32_t w = fview->width(), h = fview->height();
  // An unsized pixel box or an empty world box has no scale to fit.
  if (w <= 0 || h <= 0) return;
  const double mp = std::max((x2 - x1) / w, (y2 - y1) / h);
  if (!(mp > 0) || !std::isfinite(mp)) return;
  fview->centrex = (x1 + x2) / 2;
  fview->centrey = (y1 + y2) / 2;
  fview->setmp(mp);
}

void TviewPanel::ZoomToBoxPlus(double x1, double y1, double x2, double y2, double minscale,
                               bool neat) {
  const double before = fview->scale();
  const double m = std::min(minscale, before);
  const int32_t w = fview->width(), h = fview->height();
  if (x1 >= x2 || y1 >= y2) {
    if (m == 0) fview->setscale(10000);
  } else if (w > 0 && h > 0) {
    fview->setmp(1.1 * std::max((x2 - x1) / w, (y2 - y1) / h));
    if (neat && units) fview->setscale(units->NeatScale(fview->scale()));
  }
  fview->centrex = (x1 + x2) / 2;
  fview->centrey = (y1 + y2) / 2;
  if (m > fview->scale()) fview->setscale(m);
}

void TviewPanel::zoomToExtent() {
  const boxrec& e = fview->extent;
  ZoomToBoxPlus(e.left, e.bottom, e.right, e.top, true);
  redraw();
}

void TviewPanel::zoomToMp(double x, double y, double mp) {
  fview->centrex = x;
  fview->centrey = y;
  fview->setmp(mp);
  if (units) fview->setscale(units->NeatScale(fview->scale()));
}

void TviewPanel::zoomToScale(double x, double y, double scale) {
  fview->centrex = x;
  fview->centrey = y;
  fview->setscale(scale);
}

std::string TviewPanel::coordStr() const {
  if (!units) return {};
  return units->CoordStr(fview->worldx, fview->worldy, fview->scale(), 2, true);
}

// Places a background image of W x H pixels whose left edge is at world x
// bmx1, bottom edge at world y bmy1, bmMp world units per pixel (rows from
// the top): the part inside the view is cut to the whole source pixels that
// cover it and stretched onto their screen rectangle.
void TviewPanel::stretchBackground(Tcanvas& cv, int32_t W, int32_t H, Tbitmap* bm, Tbm24* bm24) {
  if (W <= 0 || H <= 0 || !(bmMp > 0)) return;
  Tview& v = *fview;
  const double x2 = bmx1 + W * bmMp, y2 = bmy1 + H * bmMp;
  TRect d;
  v.screenXY(bmx1, y2, d.left, d.top);
  v.screenXY(x2, bmy1, d.right, d.bottom);
  d.left = std::max(d.left, v.box.left);
  d.top = std::max(d.top, v.box.top);
  d.right = std::min(d.right, v.box.right);
  d.bottom = std::min(d.bottom, v.box.bottom);
  if (d.right <= d.left || d.bottom <= d.top) return;
  double wl, wb, wr, wt;
  v.worldXY(wl, wb, d.left, d.bottom);
  v.worldXY(wr, wt, d.right, d.top);
  TRect s;
  s.left = std::max(0, int32_t(std::trunc((wl - bmx1) / bmMp)));
  s.right = std::min(W, int32_t(std::trunc((wr - bmx1) / bmMp)) + 1);
  s.top = std::max(0, int32_t(std::trunc(H - (wt - bmy1) / bmMp)));
  s.bottom = std::min(H, int32_t(std::trunc(H - (wb - bmy1) / bmMp)) + 1);
  if (s.right <= s.left || s.bottom <= s.top) return;
  v.screenXY(bmx1 + s.left * bmMp, y2 - s.top * bmMp, d.left, d.top);
  v.screenXY(bmx1 + s.right * bmMp, y2 - s.bottom * bmMp, d.right, d.bottom);
  if (cv.Handle()) cv.Handle()->SetStretchBltMode(HALFTONE);
  if (bm24) {
    bm24->DrawExtract(&cv, s, d);
  } else if (bm) {
    cv.CopyRect(d, bm->Canvas(), s);
  }
}

namespace {
// Copies a raw picture into a 24-bit platform bitmap of the same size.
void vpCopyRaw(Tbm24& src, Tbitmap& dst) {
  if (dst.PixelFormat() != pf24bit || !src.getPt()) return;
  const int32_t w = std::min(src.width(), dst.Width());
  const int32_t h = std::min(src.height(), dst.Height());
  for (int32_t y = 0; y < h; ++y)
    if (uint8_t* d = dst.ScanLine(y)) std::memcpy(d, src.rowPt(y), size_t(3) * size_t(w));
}
} // namespace

void TviewPanel::redraw() {
  Tview& v = *fview;
  Tbitmap* bm = v.bm();
  if (!bm) return;
  setproc("redraw");
  if (!rawBm) rawBm = std::make_unique<Tbm24>();
  if (rawBm->width() != bm->Width() || rawBm->height() != bm->Height())
    rawBm->setsize(bm->Width(), bm->Height());
  Tbm24& raw = *rawBm;
  osCanvas().onPartialDraw = [this, &raw, bm](Tbitmap* part) {
    if (!part) return;
    if (part == bm) vpCopyRaw(raw, *bm);
    doNeedPaint(part);
  };
  os.drawCnt = ticks();
  raw.fillWhite();
  Tcanvas& cv = raw.getcv() ? *raw.getcv() : bm->Canvas();
  Tbm24* keepBm24 = v.bm24();
  lastx = v.centrex;
  lasty = v.centrey;
  v.box = TRect{0, 0, Width(), Height()};
  v.setbm24(&raw);
  v.canvas = &cv;
  const bool leftHeld = (v.shiftState & ssLeft) != 0;
  if (!leftHeld) SetCursor(crHourGlass);
  seterr("a");
  if (calibratedBm24)
    stretchBackground(cv, calibratedBm24->width(), calibratedBm24->height(), nullptr,
                      calibratedBm24);
  if (calibratedBm)
    stretchBackground(cv, calibratedBm->Width(), calibratedBm->Height(), calibratedBm, nullptr);
  if (!v.equalView(priorVr)) vpFire(onViewChanged, this);
  seterr("b");
  vpFire(onDraw, &v);
  vpCopyRaw(raw, *bm);
  v.setbm24(keepBm24);
  v.canvas = &bm->Canvas();
  v.saveView(priorVr);
  const TPoint p = ScreenToClient(GetCursorPos());
  v.cursorx = p.x;
  v.cursory = p.y;
  v.worldXY(v.worldx, v.worldy, p.x, p.y);
  vpFire(onCoord, this);
  osCanvas().onPartialDraw = nullptr;
  if (!leftHeld) SetCursor(TCursor(ftool));
  setproc("");
}

void TviewPanel::refresh() {
  if (ticks() < refreshTickCount && !forcerefresh) return;
  ++appState().busyCnt;
  struct Restore {
    TviewPanel* p;
    ~Restore() {
      p->refreshTickCount = 0;
      --appState().busyCnt;
    }
  } restore{this};
  Repaint();
}

void TviewPanel::doNeedPaint(Tbitmap* bm) {
  if (!bm) return;
  vpFire(fonPostPaint, bm);
  Invalidate();
}

void TviewPanel::Paint(Tcanvas& canvas) {
  setproc("paint");
  if (withInheritedPaint) TZQcontrol::Paint(canvas);
  Tcanvas* target = &canvas;
  if (fonPostPaint) {
    if (!PostPaintBM) PostPaintBM = std::make_unique<Tbitmap>(1, 1, pf24bit);
    if (PostPaintBM->Width() != Width() || PostPaintBM->Height() != Height())
      PostPaintBM->SetSize(std::max(1, Width()), std::max(1, Height()));
    target = &PostPaintBM->Canvas();
  }
  Tbitmap* bm = fview->bm();
  if (bm && !onPaint2) {
    const int32_t w = Width(), h = Height();
    if (dx > 0) osCanvas().NullFill(*target, TRect{0, 0, dx, h});
    if (dx < 0) osCanvas().NullFill(*target, TRect{w + dx, 0, w, h});
    if (dy > 0) osCanvas().NullFill(*target, TRect{0, 0, w, dy});
    if (dy < 0) osCanvas().NullFill(*target, TRect{0, h + dy, w, h});
    target->Draw(dx, dy, *bm);
  }
  if (onPaint2) {
    os.err = "Tviewpanel.onPaint2";
    onPaint2(this);
  }
  if (onPaint3) {
    os.err = "Tviewpanel.onPaint3";
    onPaint3(this);
  }
  if (fonPostPaint) {
    os.err = "Tviewpanel.onPostPaint";
    if (fops && fops->topbm) PostPaintBM->Canvas().Draw(dragx, dragy, *fops->topbm);
    fonPostPaint(PostPaintBM.get());
    canvas.Draw(0, 0, *PostPaintBM);
  }
  os.err = "Tviewpanel.onPostDone";
  vpFire(onPaintDone, this);
  os.err.clear();
  setproc("");
}

void TviewPanel::drawgob(Tgob& ob, bool wantcaptions) {
  Tview& v = *fview;
  Tcanvas* cv = v.canvas;
  if (!cv) return;
  setproc("drawgob");
  try {
    Tpoints pts;
    TiList counts;
    v.screenXY(ob.xy, pts, counts);
    bool drawn = false;
    switch (ob.obType()) {
    case o_point:
      if (!pts.empty()) {
        cv->Ellipse(pts[0].x - 4, pts[0].y - 4, pts[0].x + 4, pts[0].y + 4);
        drawn = true;
      }
      break;
    case o_line:
      if (pts.size() >= 2) {
        cv->Polyline(pts.data(), int32_t(pts.size()));
        drawn = true;
      }
      break;
    case o_polyGon:
      if (pts.size() >= 4) {
        osCanvas().polygon(*cv, pts, counts, 20);
        drawn = true;
      }
      break;
    case o_text:
      DrawText(*cv, ob);
      break;
    default:
      break;
    }
    if (wantcaptions && drawn && !ob.caption().empty() && fontman) {
      if (ob.g) ob.g->getseed(ob);
      int32_t x = 0, y = 0;
      v.screenXY(ob.seedx, ob.seedy, x, y);
      if (ob.obType() == o_point) y += 12;
      fontman->VCentredText(*cv, x, y, ob.caption());
    }
  } catch (...) {
    log("TviewPanel drawGob fail");
  }
  setproc("");
}

void TviewPanel::DrawText(Tcanvas& canvas, Tgob& ob) {
  if (ob.caption().empty() || ob.xy.empty() || ob.xy[0].empty() || !(fview->mp() > 0)) return;
  const int32_t h = int32_t(std::lround(ob.textheight / fview->mp()));
  if (h < 3 || !fontman) return;
  int32_t x = 0, y = 0;
  fview->screenXY(ob.xy[0][0].x, ob.xy[0][0].y, x, y);
  const bool turned = ob.textrotation != 0;
  if (turned) {
    trans->move(&canvas, x, y, -ob.textrotation * M_PI / 180);
    x = 0;
    y = 0;
  }
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.Height = fontman->fontHeight(canvas, h);
  const int32_t w = canvas.TextWidth(ob.caption());
  fontman->TopTextOut(canvas, x - w / 2, y - h / 2, ob.caption());
  if (turned) trans->clear();
}

void TviewPanel::drawLine(const Txyvalues& points) {
  if (!fview->canvas) return;
  Tpoints pts;
  pts.reserve(points.size());
  for (const auto& p : points) {
    TPoint q;
    fview->screenXY(p.x, p.y, q.x, q.y);
    pts.push_back(q);
  }
  if (!pts.empty()) fview->canvas->Polyline(pts.data(), int32_t(pts.size()));
}

void TviewPanel::setMouseWheel(bool b) {
  if (b)
    onMouseWheel2 = [this](void*) { doMouseWheel2(); };
  else
    onMouseWheel2 = nullptr;
}

void TviewPanel::doMouseWheel2() {
  if (wheelTimer) return; // a step within the pending 200 ms is dropped
  retiredTimer.reset();
  wheelTimer = std::make_unique<Ttimer>();
  wheelTimer->SetInterval(200);
  wheelTimer->SetOnTimer([this](Ttimer&) { doWheelTimer(); });
  wheelTimer->SetEnabled(true);
}

void TviewPanel::doWheelTimer() {
  if (wheelTimer) wheelTimer->SetEnabled(false);
  Tview& v = *fview;
  const TPoint c = ScreenToClient(TPoint{os.wheelPos.x, os.wheelPos.y});
  os.wheelPos.x = c.x;
  os.wheelPos.y = c.y;
  v.worldXY(v.worldx, v.worldy, c.x, c.y);
  const double px = v.worldx, py = v.worldy;
  const double f = os.wheelPositive ? 1 / 1.1 : 1.1;
  v.centrex = px - (px - v.centrex) * f;
  v.centrey = py - (py - v.centrey) * f;
  v.setmp(v.mp() * f);
  vpFire(fOnUpdateScroll, this);
  redraw();
  refresh();
  int32_t sx = 0, sy = 0;
  v.screenXY(px, py, sx, sy);
  const TPoint s = ClientToScreen(TPoint{sx, sy});
  SetCursorPos(s.x, s.y); // a desktop may refuse to move the pointer
  // The timer's own handler is running: it is freed at the next wheel step.
  retiredTimer = std::move(wheelTimer);
}

void TviewPanel::doMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  setproc("doMouseDown");
  Tview& v = *fview;
  v.downx = x;
  v.downy = y;
  v.shiftState = shift;
  v.button = button;
  pendingOK = true;
  try {
    vpFire(onMouseDown0, this);
    vpFire(onMouseDown1, this);
    if (pendingOK) vpFire(onMouseDown2, this);
  } catch (const std::exception& e) {
    log(std::string("doMouseDown error ") + e.what());
  } catch (...) {
    log("doMouseDown error");
  }
  dragok = pendingOK;
  setproc("");
}

void TviewPanel::doMouseMove(TShiftState shift, int32_t x, int32_t y) {
  setproc("doMouseMove");
  Tview& v = *fview;
  fmouseInView = true;
  if (fops) {
    fops->fmouseInView = true;
    TviewOps* tool = fops;
    onKeyUp = [tool, this](Tcontrol&, uint16_t& k, TShiftState s) {
      tool->doKeyUp(fview.get(), k, s);
    };
  }
  v.cursorx = x;
  v.cursory = y;
  v.worldXY(v.worldx, v.worldy, x, y);
  v.shiftState = shift;
  if ((shift & ssLeft) && (ftool == 1 || fPan) && dragok) {
    dragx = x - v.downx;
    dragy = y - v.downy;
    if (fPan) {
      v.centrex -= dragx * v.mp();
      v.centrey += dragy * v.mp();
      v.downx = x;
      v.downy = y;
      vpFire(fOnUpdateScroll, this);
      redraw();
      refresh();
    }
  }
  vpFire(onCoord, this);
  pendingOK = true;
  vpFire(onMouseMove0, this);
  vpFire(onMouseMove1, this);
  if (pendingOK) vpFire(onMouseMove2, this);
  vpFire(onMouseMove3, this);
  setproc("");
}

void TviewPanel::doMouseUp(TMouseButton button, TShiftState shift, int32_t, int32_t) {
  vpFire(onMouseUp0, this);
  setproc("doMouseUp");
  dragx = 0;
  dragy = 0;
  dragok = false;
  fview->shiftState = shift;
  fview->button = button;
  pendingOK = true;
  try {
    vpFire(onMouseUp1, this);
    if (pendingOK) vpFire(onMouseUp2, this);
  } catch (const std::exception& e) {
    log(std::string("doMouseUp error ") + e.what());
  } catch (...) {
    log("doMouseUp error");
  }
  setproc("");
}

void TviewPanel::doMouseEvent() {
  if (mouseEvent == vpMouseLeft) {
    fmouseInView = false;
    if (fops) fops->fmouseInView = false;
    if (onMouseLeave2)
      onMouseLeave2(this);
    else
      refresh();
    vpFire(onMouseLeave3, this);
  } else if (mouseEvent == vpMouseEntered) {
    fmouseInView = true;
    if (fops) fops->fmouseInView = true;
    vpFire(onMouseEnter2, this);
    if (!os.isEditActive() && CanFocus()) SetFocus();
  }
}

void TviewPanel::doKeyDown(uint16_t& key, TShiftState shift) {
  keyDownTickCount = ticks();
  if (fops && fops->onKeyDown) fops->onKeyDown(fview.get(), key, shift);
}

void TviewPanel::doKeyUp(uint16_t& key, TShiftState shift) {
  Tview& v = *fview;
  const bool arrow = key >= vpKeyLeft && key <= vpKeyDown;
  const bool zoomKey = key == vpKeyAdd || key == vpKeySubtract;
  if (!arrow && !zoomKey && key != vpKeyHome) {
    keyDownTickCount = 0;
    if (fops && fops->onKeyUp) fops->onKeyUp(fview.get(), key, shift);
    return;
  }
  const uint32_t now = ticks();
  // Without a recorded key-down the hold counts as long.
  const uint32_t held = now > keyDownTickCount ? now - keyDownTickCount : 0;
  const double f = held <= 400 ? 0.2 : 0.8;
  keyDownTickCount = 0;
  const double ww = v.rightx() - v.leftx(), wh = v.topy() - v.bottomy();
  switch (key) {
  case vpKeyHome:
    if (!fmouseInView) return;
    v.centrex = v.worldx;
    v.centrey = v.worldy;
    break;
  case vpKeyLeft:
    v.centrex -= f * ww;
    break;
  case vpKeyRight:
    v.centrex += f * ww;
    break;
  case vpKeyUp:
    v.centrey += f * wh;
    break;
  case vpKeyDown:
    v.centrey -= f * wh;
    break;
  default: {
    if (fmouseInView) {
      v.centrex = v.worldx;
      v.centrey = v.worldy;
    }
    if (!units) break;
    const double s = key == vpKeyAdd ? v.scale() / (f * 10) : v.scale() * f * 10;
    v.setscale(units->NeatScale(s));
  }
  }
  redraw();
}

void TviewPanel::doResize() {
  setproc("doresize");
  refreshTickCount = 0;
  const TRect old = fview->box;
  fview->box = TRect{0, 0, Width(), Height()};
  if (Tbitmap* bm = fview->bm()) bm->SetSize(std::max(1, Width()), std::max(1, Height()));
  fview->win = this;
  if (PostPaintBM && (old.width() != Width() || old.height() != Height()))
    PostPaintBM->SetSize(std::max(1, Width()), std::max(1, Height()));
  seterr(std::string("b ") + (onResize2 ? "yes" : "no"));
  vpFire(onResize2, this);
  setproc("");
}

} // namespace korvane
