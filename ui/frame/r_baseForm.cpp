// The main window frame: start and close (the remembered window box),
// maximise and restore, the resize handling, the mouse handling of the
// caption row and edges, and the window messages. Painting and the status
// texts are in r_baseForm_paint.cpp, the exception report in
// r_baseForm_error.cpp.
#include "ui/frame/r_baseForm.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "graphics/r_Monitors.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"
#include "platform/vcl/vcl_frame.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"

namespace korvane {

TbaseForm* baseform = nullptr;

namespace {

constexpr int32_t frameDefaultW = 1280, frameDefaultH = 720;

// Item `i` of a comma-separated text as a whole number; 0 when missing or
// not a number.
int32_t frameItem(const std::vector<std::string>& items, size_t i) {
  if (i >= items.size()) return 0;
  const std::string& s = items[i];
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  int32_t v = 0;
  auto r = std::from_chars(s.data() + b, s.data() + e, v);
  if (r.ec != std::errc() || r.ptr != s.data() + e) return 0;
  return v;
}

std::vector<std::string> frameSplit(const std::string& s) {
  std::vector<std::string> out;
  size_t p = 0;
  for (;;) {
    const size_t q = s.find(',', p);
    out.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (q == std::string::npos) break;
    p = q + 1;
  }
  return out;
}

int64_t frameOverlap(const TRect& a, const TRect& b) {
  const int64_t w = int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const int64_t h = int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

size_t framePrimary(const std::vector<TframeMonitor>& m) {
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i].primary) return i;
  return 0;
}

} // namespace

TframeStart frameStartBox(const std::string& value, const std::vector<TframeMonitor>& monitors,
                          int32_t curW, int32_t curH) {
  TframeStart r;
  TframeMonitor stand;
  stand.box = stand.work = {0, 0, 1920, 1080};
  stand.primary = true;
  const std::vector<TframeMonitor> one{stand};
  const std::vector<TframeMonitor>& mons = monitors.empty() ? one : monitors;
  const TRect t = mons[framePrimary(mons)].work;
  const int32_t cl = (t.width() - frameDefaultW) / 2, ct = (t.height() - frameDefaultH) / 2;
  r.lastBox = {cl, ct, cl + frameDefaultW, ct + frameDefaultH};

  // The centred box on the primary monitor, then the primary work area's cut.
  auto centred = [&] {
    r.setBox = true;
    r.left = t.left + r.lastBox.left;
    r.top = t.top + r.lastBox.top;
    r.width = frameDefaultW;
    r.height = frameDefaultH;
  };
  auto cutToPrimary = [&] {
    if (r.left < 0) r.left = 0;
    if (int64_t(r.left) + r.width > t.right) r.width = t.right - r.left;
  };

  if (value.empty()) {
    centred();
    cutToPrimary();
    return r;
  }
  const std::vector<std::string> items = frameSplit(value);
  const int32_t a = frameItem(items, 1), b = frameItem(items, 2), c = frameItem(items, 3),
                d = frameItem(items, 4);
  if (items[0] == "no") {
    r.setBox = true;
    r.left = a;
    r.top = b;
    r.width = c;
    r.height = d;
    // The monitor holding most of the box decides; a box of no size or on
    // no monitor would open an invisible window.
    // Right and bottom in 64 bits: the items are whatever the file holds.
    auto edge = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const TRect box{a, b, edge(int64_t(a) + c), edge(int64_t(b) + d)};
    int64_t best = 0;
    size_t on = mons.size();
    for (size_t i = 0; i < mons.size(); ++i) {
      const int64_t o = frameOverlap(box, mons[i].box);
      if (o > best) best = o, on = i;
    }
    if (c <= 0 || d <= 0 || on == mons.size()) {
      centred();
      cutToPrimary();
      return r;
    }
    if (on == framePrimary(mons)) {
      cutToPrimary();
      if (r.width <= 0) {
        centred();
        cutToPrimary();
      }
    }
    return r;
  }
  r.firstResize = true;
  r.maximized = true;
  const TRect lb{a, b, c, d};
  if (!lb.isEmpty()) r.lastBox = lb;
  if (mons.size() > 1) {
    r.setBox = true;
    r.left = t.left;
    r.top = t.top;
    r.width = t.width();
    r.height = t.height();
  } else {
    r.width = curW;
    r.height = curH;
  }
  return r;
}

std::vector<TframeMonitor> frameMonitors() {
  std::vector<TframeMonitor> out;
  // Screens joined by Xinerama show as one display in the desktop's list.
  if (Screen().MonitorCount() < 2) {
    const std::vector<TRect> xs = XineramaScreens();
    if (xs.size() > 1) {
      for (const TRect& r : xs) out.push_back({r, r, r.contains(0, 0)});
      return out;
    }
  }
  for (const Tmonitor& m : Screen().Monitors()) {
    TframeMonitor f;
    f.box = m.BoundsRect;
    f.work = m.WorkareaRect;
    f.primary = m.Primary;
    out.push_back(f);
  }
  return out;
}

TbaseForm::TbaseForm() = default;

TbaseForm::~TbaseForm() {
  if (baseform == this) baseform = nullptr;
}

TRect TbaseForm::workArea() const {
  const std::vector<TframeMonitor> m = monitorList.empty() ? frameMonitors() : monitorList;
  if (m.empty()) return {0, 0, 1920, 1080};
  return m[framePrimary(m)].work;
}

void TbaseForm::setBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (width < minwidth) width = minwidth;
  if (height < minheight) height = minheight;
  SetBounds(left, top, width, height);
}

void TbaseForm::start() {
  baseform = this;
  SetBorderStyle(TBorderStyle::bsNone);
  onMouseMove = [this](Tcontrol&, TShiftState s, int32_t x, int32_t y) { doMouseMove(s, x, y); };
  onMouseDown = [this](Tcontrol&, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    doMouseDown(b, s, x, y);
  };
  // The cross works whatever notice is up (the window layer asks here
  // while a modal form disables this one).
  closeCrossAt = [this](int32_t x, int32_t y) {
    const int32_t w = Width(), h = Height();
    const bool edge = !fmaximized && (x > w - 4 || x <= 3 || y > h - 4 || y <= 3);
    return !edge && y < fcapH && x > w - fcapH;
  };
  onMouseUp = [this](Tcontrol&, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    doMouseUp(b, s, x, y);
  };
  onMouseLeave = [this](Tcontrol&) { doMouseLeave(); };
  onResize = [this](Tcontrol&) { doResize(); };
  onDblClick = [this](Tcontrol&) { doDblClick(); };
  Tform::onActivate = [this](Tform&) { wm_ncactivate(true); };
  Tform::onDeactivate = [this](Tform&) { wm_ncactivate(false); };
  // A change of displays: the monitor list is read again before the frame
  // answers it.
  onMessage = [this](Tcontrol&, Tmsg& m) {
    if (m.message != WM_DISPLAYCHANGE) return;
    monitorList = frameMonitors();
    wm_displaychange();
  };
  // The program's picture is also the window's icon, once the window exists.
  Tform::onShow = [this](Tform&) {
    if (iconbm) SetFormIcon(*this, iconbm->Dib(), iconTransparentColour);
  };
  if (TmyMonitors* mm = os.monitors()) mm->setIndex(mm->findLeftmost());

  if (monitorList.empty()) monitorList = frameMonitors();
  const std::string value = settings().readString("settings", "last box", "");
  const TframeStart s = frameStartBox(value, monitorList, Width(), Height());
  lastBox = s.lastBox;
  firstResize = s.firstResize;
  fkeepLastBox = s.maximized;
  if (s.setBox) SetBounds(s.left, s.top, s.width, s.height);

  fcapH = osScreen().gp(22);
  statusBm = std::make_unique<Tbitmap>(10, std::max(1, fcapH - 2));
  titlebm = std::make_unique<Tbitmap>();
  titlebm2 = std::make_unique<Tbitmap>();
  setTitle("KORVANE");
  setCapH(osScreen().gp(22));
  leftx = osScreen().gp(120);
  xBox = {};
  fstatusRect = {};
  colour = TColorRef(osBlend().FadeColour(int32_t(RGB(172, 200, 234)), 0, 5));
  statusx = leftx;
  // The program icon: resources/korvane.png on red, else a plain square.
  iconbm = std::make_unique<Tbitmap>(32, 32);
  iconTransparentColour = RGB(255, 0, 0);
  iconbm->Canvas().Brush.Color = iconTransparentColour;
  iconbm->Canvas().FillRect({0, 0, 32, 32});
  loadIcon();
  installExceptionReport();
  doResize();
}

void TbaseForm::closedown() {
  char buf[96];
  if (fmaximized)
    std::snprintf(buf, sizeof buf, "yes,%d,%d,%d,%d", lastBox.left, lastBox.top, lastBox.right,
                  lastBox.bottom);
  else
    std::snprintf(buf, sizeof buf, "no,%d,%d,%d,%d", Left(), Top(), Width(), Height());
  settings().writestring("settings", "last box", buf);
  settings().changed = true;
}

void TbaseForm::setMaximized(bool value) {
  sizeStatus = 0;
  if (FormZoomedBySystem(*this)) {
    yo("zoomed");
    return;
  }
  if (value == fmaximized) return;
  auto keep = onResize;
  onResize = nullptr;
  const TRect t = workArea();
  if (!fmaximized && !(value && fkeepLastBox))
    lastBox = {Left() - t.left, Top() - t.top, Left() + Width() - t.left, Top() + Height() - t.top};
  fmaximized = value;
  fkeepLastBox = false;
  if (value) {
    sizeStatus = 1;
    fclient = {0, fcapH, t.width(), t.height()};
    const std::vector<TframeMonitor>& mons = monitorList;
    if (mons.size() > 1) {
      const int32_t cx = Left() + Width() / 2, cy = Top() + Height() / 2;
      int32_t index = 0;
      TmyMonitors* mm = os.monitors();
      const bool sameList = mm && mm->count() == int32_t(mons.size());
      for (int32_t i = 0; i < int32_t(mons.size()); ++i) {
        const TRect b = sameList ? mm->getBox(i) : mons[size_t(i)].box;
        if (b.contains(cx, cy)) index = i;
      }
      // Monitors that overlap (a mirrored display): the current monitor
      // (setMonitor's) when it holds the centre.
      if (sameList) {
        const int32_t cur = mm->currentIndex();
        if (cur >= 0 && cur < int32_t(mons.size()) && mm->getBox(cur).contains(cx, cy)) index = cur;
      }
      if (sameList) {
        lastMonitorName = mm->getFullName(index);
      } else { // a screen the monitor list does not hold (Xinerama): the same form of name
        const TRect b = mons[size_t(index)].box;
        lastMonitorName = std::to_string(index + 1) + "   (" + std::to_string(b.width()) + " x " +
                          std::to_string(b.height()) + ")";
      }
      settings().writestring("settings", "monitor", lastMonitorName);
      TRect w = mons[size_t(index)].work;
      if (w == mons[0].box) w.bottom -= 3;
      setBounds(w.left, w.top, w.width(), w.height());
    } else {
      TRect w = t;
      const TRect screen = mons.empty() ? t : mons[0].box;
      if (t.height() == screen.height()) w.bottom -= 3;
      setBounds(w.left, w.top, w.width(), w.height());
      if (onInternalSizeChanged) onInternalSizeChanged(this);
      if (onMaximized) onMaximized(nullptr);
    }
  } else {
    sizeStatus = 2;
    setBounds(lastBox.left + t.left, lastBox.top + t.top, lastBox.width(), lastBox.height());
  }
  onResize = keep;
  if (onResize) onResize(*this);
}

void TbaseForm::setMonitor(int32_t index) {
  TmyMonitors* mm = os.monitors();
  if (!mm || index < 0 || index >= mm->count()) return;
  mm->setIndex(index);
  if (mm->count() < 2) return;
  const TRect b = mm->getBox(index);
  if (b.contains(Left() + Width() / 2, Top() + Height() / 2)) return;
  const bool sameList = monitorList.size() == size_t(mm->count());
  const TRect w = sameList ? monitorList[size_t(index)].work : b;
  const int32_t width = std::min(Width(), w.width()), height = std::min(Height(), w.height());
  setBounds(w.left + (w.width() - width) / 2, w.top + (w.height() - height) / 2, width, height);
}

void TbaseForm::ResetMonitor() {
  fmaximized = false;
  setBounds(100, 100, 1000, 720);
}

void TbaseForm::setCapH(int32_t value) {
  fcapH = value;
  if (statusBm) statusBm->SetHeight(std::max(1, fcapH - 2));
  if (!fTitle.empty()) setTitle(fTitle);
}

void TbaseForm::SimulateMagnification(double factor) {
  osScreen().setMagnify(factor);
  setCapH(osScreen().gp(22));
}

void TbaseForm::doCommand(int32_t command) {
  switch (command) {
  case -1:
    setMaximized(true);
    Invalidate();
    break;
  case -2:
    Minimize();
    break;
  case -3:
    setMaximized(false);
    Invalidate();
    break;
  case -4:
    Close();
    break;
  default:
    break;
  }
}

void TbaseForm::log(const std::string& text) {
  if (appState().logging && r_log::log)
    r_log::log->log(std::string("r_baseForm.") + ClassName() + "." + text);
}

void TbaseForm::doResize() {
  if (FormMinimized(*this)) return;
  if (fmaximized)
    fclient = {0, fcapH, Width(), Height()};
  else
    fclient = {3, fcapH, Width() - 3, Height() - 3};
  int32_t step = 0;
  try {
    if (!fmaximized) {
      if (!firstResize) {
        const TRect t = workArea();
        lastBox = {Left() - t.left, Top() - t.top, Left() + Width() - t.left,
                   Top() + Height() - t.top};
      }
      firstResize = false;
    }
    step = 1;
    if (Showing()) wm_ncactivate(active);
    step = 2;
    const int32_t boxes = onHelp ? 4 : 3;
    const int32_t w = std::max(10, Width() - boxes * fcapH - statusx - 2);
    step = 3;
    if (statusBm) statusBm->SetWidth(w);
    fstatusRect = {statusx, 1, statusx + w, fcapH - 1};
    step = 4;
    drawStatus(fstatus);
    const int32_t tw = titlebm ? titlebm->Width() : 0;
    statusx = std::max(statusx, fcapH + menuW + tw + 8);
    if (sizeStatus != 4) {
      if (main) main->SetBounds(fclient.left, fclient.top, fclient.width(), fclient.height());
      if (onSizeChanged) onSizeChanged(this);
    }
    Invalidate();
  } catch (const std::exception&) {
    yo("resize " + std::to_string(step));
  }
}

void TbaseForm::doMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (shift & ssLeft) {
    switch (hit) {
    case hit_caption:
    case hit_status:
      setBounds(Left() + x - x0, Top() + y - y0, Width(), Height());
      break;
    case hit_edge:
      sizeStatus = 4;
      edgeDrag(x, y);
      if (onSizeChanged) onSizeChanged(this);
      break;
    case hit_divider:
      mouseX = x;
      if (onMoveX) onMoveX(this);
      break;
    default:
      break;
    }
    return;
  }
  const int32_t prior = hit;
  if (prior == hit_menuPressed) DrawMenuBox(false);
  hit = hit_none;
  rightEdge = topedge = false;
  const int32_t w = Width(), h = Height();
  TCursor cur = crDefault;
  if (fonMenu && fmenuBox.contains(x, y)) {
    hit = hit_menu;
    cur = crHandPoint;
  } else if (!fmaximized && (x > w - 4 || x <= 3 || y > h - 4 || y <= 3)) {
    if (x > w - 4) {
      rightEdge = true;
      cur = y > h - 4 ? crSizeNWSE : crSizeWE;
    } else if (x <= 3) {
      cur = y > h - 4 ? crSizeNESW : crSizeWE;
    } else {
      topedge = y <= 3;
      cur = crSizeNS;
    }
    hit = hit_edge;
  } else if (y < fcapH) {
    hit = hit_caption;
    if (onHelp && x > w - 4 * fcapH) hit = hit_help;
    if (x > w - 3 * fcapH) hit = hit_minimise;
    if (x > w - 2 * fcapH) hit = hit_maximise;
    if (x > w - fcapH) hit = hit_close;
    if (xBox.contains(x, y)) hit = hit_divider;
    if (onOverStatus && fstatusRect.contains(x, y)) hit = hit_status;
    if (hit == hit_caption)
      cur = fmaximized ? crDefault : crSizeAll;
    else if (hit == hit_divider)
      cur = crSizeWE;
    else if (hit == hit_status) {
      if (prior != hit_status) onOverStatus(this);
      cur = crSizeAll;
    } else
      cur = crHandPoint;
  }
  if (prior == hit_status && hit != hit_status && onOverStatus) onOverStatus(nullptr);
  fedgeCursor = cur;
  SetCursor(cur);
  if (hit == hit_help && !helpHint.empty()) {
    SetHint(helpHint);
    SetShowHint(true);
  } else {
    SetShowHint(false);
    SetHint("");
  }
}

void TbaseForm::edgeDrag(int32_t x, int32_t y) {
  int32_t l = Left(), t = Top(), w = Width(), h = Height();
  if (fedgeCursor == crSizeWE) {
    if (rightEdge)
      w = x;
    else
      l += x, w -= x;
  } else if (fedgeCursor == crSizeNWSE) {
    w = x, h = y;
  } else if (fedgeCursor == crSizeNESW) {
    l += x, w -= x, h = y;
  } else if (fedgeCursor == crSizeNS) {
    if (topedge)
      t += y, h -= y;
    else
      h = y;
  }
  setBounds(l, t, w, h);
}

void TbaseForm::doMouseDown(TMouseButton, TShiftState, int32_t x, int32_t y) {
  x0 = x;
  y0 = y;
  sizeStatus = 0;
  switch (hit) {
  case hit_minimise:
    sizeStatus = 2;
    Minimize();
    break;
  case hit_maximise:
    sizeStatus = fmaximized ? 1 : 3;
    if (onInternalSizeChanged) onInternalSizeChanged(this);
    if (onMaximized) onMaximized(nullptr);
    setMaximized(!fmaximized);
    Invalidate();
    sizeStatus = fmaximized ? 1 : 3;
    if (onInternalSizeChanged) onInternalSizeChanged(this);
    if (onMaximized) onMaximized(this);
    break;
  case hit_close:
    Close();
    break;
  case hit_menu:
    DrawMenuBox(true);
    hit = hit_menuPressed;
    menuXY = ClientToScreen({fmenuBox.left, fmenuBox.bottom});
    if (fonMenu) fonMenu(this);
    break;
  case hit_help:
    if (onHelp) onHelp(this);
    break;
  default:
    break;
  }
}

void TbaseForm::doMouseUp(TMouseButton, TShiftState, int32_t x, int32_t y) {
  x0 = x;
  y0 = y;
  if (hit == hit_edge && sizeStatus == 4) {
    sizeStatus = 5;
    edgeDrag(x, y);
    if (main) main->SetBounds(fclient.left, fclient.top, fclient.width(), fclient.height());
    if (onInternalSizeChanged) onInternalSizeChanged(this);
    if (onSizeChanged) onSizeChanged(this);
    SetCursor(crDefault);
  } else if (hit == hit_menuPressed) {
    DrawMenuBox(false);
  } else if (hit == hit_divider) {
    if (onMoveX) onMoveX(nullptr);
  }
  hit = hit_none;
}

void TbaseForm::doMouseLeave() {
  if (hit == hit_status && onOverStatus) {
    onOverStatus(nullptr);
    hit = hit_none;
    SetHint("");
  }
}

void TbaseForm::doDblClick() {
  // The release before the double click cleared the hit code: find it again
  // at the point of that release.
  if (hit == hit_none) doMouseMove(0, x0, y0);
  if (hit != hit_caption) return;
  hit = hit_none;
  setMaximized(!fmaximized);
  Invalidate();
}

void TbaseForm::wm_ncactivate(bool activeNow) {
  active = activeNow;
  drawStatus(fstatus);
  InvalidateRect({0, 0, Width(), fcapH - 1});
  if (onActivate) onActivate(this);
}

void TbaseForm::wm_displaychange() {
  if (sizeStatus == 2) return;
  setMaximized(false);
  setMaximized(true);
}

} // namespace korvane
