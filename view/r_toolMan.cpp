// TtoolMan: tool slots and tool changes, the throttled full redraw, the live
// redraw with its overlap tint, and the bitmaps' sizes.
#include "view/r_toolMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "foundation/r_units.h"
#include "graphics/r_bitmapRaw.h"
#include "layers/r_layers.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "raster/r_cntBuf.h"
#include "ui/controls/r_edit_ask.h"
#include "topology/r_PolyClip.h"
#include "view/r_boxTool.h"
#include "view/r_brushTool.h"
#include "view/r_drawTool.h"
#include "view/r_editTool.h"
#include "styles/r_microStyle.h"
#include "view/r_floodTool.h"
#include "view/r_liveMan.h"
#include "view/r_markers.h"
#include "view/r_metaClip.h"
#include "view/r_navTools.h"
#include "view/r_picker.h"
#include "view/r_selectTool.h"
#include "view/r_snapper.h"
#include "view/r_toolOptions.h"
#include "view/r_viewHistory.h"
#include "view/r_viewPanel.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {
constexpr uint32_t kToolManRedrawGapMs = 200; // shortest time between two full redraws

void tmFire(const TNotifyEvent& e, TzqObject* sender) {
  if (e) e(sender);
}

// Copies a raw picture into a platform bitmap of 24-bit rows (both keep blue,
// green, red bytes), over the part both cover.
void tmCopyRaw(Tbm24& src, Tbitmap& dst, const TRect* area = nullptr) {
  if (dst.PixelFormat() != pf24bit || !src.getPt()) return;
  const int32_t w = std::min(src.width(), dst.Width());
  const int32_t h = std::min(src.height(), dst.Height());
  const int32_t x0 = area ? std::clamp(area->left, 0, w) : 0;
  const int32_t x1 = area ? std::clamp(area->right, x0, w) : w;
  const int32_t y0 = area ? std::clamp(area->top, 0, h) : 0;
  const int32_t y1 = area ? std::clamp(area->bottom, y0, h) : h;
  for (int32_t y = y0; y < y1; ++y)
    if (uint8_t* d = dst.ScanLine(y))
      std::memcpy(d + 3 * x0, src.rowPt(y) + 3 * x0, size_t(3) * size_t(x1 - x0));
}

// The application's mouse-move hook of one manager, chained to the hook
// that was there before it.
struct TmMovingHook {
  std::shared_ptr<TtoolMan*> cell; // the manager; none once it went
  std::function<void(int64_t)> prior;
  void operator()(int64_t lp) const {
    if (prior) prior(lp);
    if (*cell) (*cell)->doMouseMoving();
  }
};

// Points a view at a raw picture: the style engine and the canvas draw into it.
void tmIntoRaw(Tview& v, Tbm24& bm) {
  v.setbm(nullptr);
  v.setbm24(&bm);
  v.canvas = bm.getcv();
}
} // namespace

TtoolMan::TtoolMan(TbackUpLive* bul_, TgobArray* g_, const std::string& configDir)
    : TzqObject(""), bul(bul_), g(g_) {
  ftoolsini = openToolOptions(configDir.empty() ? osFiles().configdir() : configDir);
  toolsIni = ftoolsini.get();
  if (units) readToolUnits(*ftoolsini, *units);
  basebm = std::make_unique<Tbitmap>();
  liveBm = std::make_unique<Tbitmap>();
  topbm = std::make_unique<Tbitmap>();
  basebm24 = std::make_unique<Tbm24>();
  livebm24 = std::make_unique<Tbm24>();
  liveMan = std::make_unique<TliveMan>();
  liveMan->basebm = basebm.get();
  liveMan->livebm = liveBm.get();
  liveMan->basebm24 = basebm24.get();
  liveMan->livebm24 = livebm24.get();
  // The overlay's pending box follows its pending object's bounds; a text
  // object's bounds are recomputed from its style first.
  liveMan->onGobExtent = [this](TzqObject*) {
    Tgob* ob = liveMan->pendingGob;
    if (!ob) return;
    if (ob->obType() == o_text) tmFire(onTextBounds, ob);
    liveMan->pendingx1 = ob->x1;
    liveMan->pendingy1 = ob->y1;
    liveMan->pendingx2 = ob->x2;
    liveMan->pendingy2 = ob->y2;
  };
  cntBuf = std::make_unique<TcntBuf>();
  snapper = std::make_unique<Tsnapper>();
  snapper->g = g;
  snapper->setGrid(0);
  snapper->withGuides = false;
  snapper->withProximity = true;
  snapper->proximityPixels = 50;
  // A right click the tools hand to the snapper reaches the object menu
  // through the manager's own event, with the manager as sender.
  snapper->onRightClick = [this](TzqObject*) {
    if (onRightClick) onRightClick(this);
  };
  snapper->setLiveMan(liveMan.get());
  auto nav = std::make_unique<TnavOps>();
  fnav = nav.get();
  fnav->snapper = snapper.get();
  fnav->g = g;
  fnav->liveMan = liveMan.get();
  fnav->onNeedRedraw = [this](TzqObject*) { doredraw(); };
  fnav->onNeedPanRedraw = [this](TzqObject*) { doPanRedraw(); };
  fnav->onNeedRedrawLiveLayer = [this](TzqObject*) { RedrawLive(nullptr); };
  fnav->onNeedRefresh = [this](TzqObject*) { Refresh(); };
  fnav->tickSource = [this] { return ticks(); };
  fnav->livebm = liveBm.get();
  fnav->topbm = topbm.get();
  slots[tk_nav] = std::move(nav);
  if (g) {
    g->onAdd = [this](Tgob*) { snapper->fullredrawNeeded = true; };
    g->onDelete = [this](Tgob* ob) {
      snapper->fullredrawNeeded = true;
      if (auto* so = dynamic_cast<TselectOps*>(ops(tk_select)); so && so->g == g)
        so->objectDeleted(ob);
    };
  }
  // Mouse moves the application sees anywhere reach the picker's hover; the
  // hook that was there before keeps being called.
  movingCell = std::make_shared<TtoolMan*>(this);
  os.onMouseMoving = TmMovingHook{movingCell, std::move(os.onMouseMoving)};
}

TtoolMan::~TtoolMan() {
  if (redrawTimer) redrawTimer->SetEnabled(false);
  // A tool's disconnect may ask for redraws: none may reach the manager or
  // its owner, which are going.
  for (auto& s : slots)
    if (s) s->onNeedRedraw = s->onNeedRedrawLiveLayer = s->onNeedRefresh = nullptr;
  // The hook is taken out when it is still the application's; under a later
  // one it stays in that one's chain, passing moves on and reaching no one.
  *movingCell = nullptr;
  if (auto* h = os.onMouseMoving.target<TmMovingHook>(); h && h->cell == movingCell)
    os.onMouseMoving = std::move(h->prior);
  if (fpanel) {
    // The panel may outlive the manager: none of its events may reach it.
    fpanel->setOps(nullptr);
    fpanel->onResize2 = nullptr;
    fpanel->onMouseWheel = nullptr;
    fpanel->onPaintDone = nullptr;
  }
  if (g) {
    g->onAdd = nullptr;
    g->onDelete = nullptr;
  }
  if (toolsIni == ftoolsini.get()) toolsIni = nullptr;
  // Tools first: they hold the snapper, the overlay and the bitmaps.
  for (auto& s : slots) s.reset();
  fnav = nullptr;
  snapper.reset();
  liveMan.reset();
}

uint32_t TtoolMan::ticks() const {
  return tickSource ? tickSource() : r_log::tickCount();
}

TtoolKind TtoolMan::kindOf(int32_t tool) {
  switch (tool) {
  case tool_pan:
  case tool_zoom:
    return tk_nav;
  case tool_rect:
    return tk_box;
  case tool_polygon:
  case tool_line:
  case tool_point:
  case tool_text:
  case tool_tape:
    return tk_draw;
  case tool_edit:
    return tk_edit;
  case tool_cutter:
  case tool_snap:
  case tool_join:
  case tool_paintadd:
  case tool_painterase:
  case tool_paintmodify:
    return tk_brush;
  case tool_picker:
    return tk_picker;
  case tool_select:
    return tk_select;
  case tool_flood:
    return tk_flood;
  default:
    return tk_none;
  }
}

TmetaClip* TtoolMan::mask() const {
  return projectMask ? projectMask : fmetaclip.get();
}

TviewOps* TtoolMan::ops(TtoolKind kind) const {
  return kind > tk_none && kind < tk_count ? slots[size_t(kind)].get() : nullptr;
}

std::unique_ptr<TviewOps> TtoolMan::makeOwnTool(TtoolKind kind) {
  if (kind == tk_draw) {
    auto d = std::make_unique<TdrawOps>(bul);
    // Drawn polygons and lines are cut to the mask outline by the topology's
    // polygon adder, which keeps shared edges exact.
    d->clipPolygon = [](TgobArray& outline, const Txyvalues& ring, TpolyPolyXYvalues& parts) {
      TpolyAdd adder;
      adder.clipToOutline(outline, ring, parts);
    };
    d->clipLine = [](TgobArray& outline, const Txyvalues& line, TpolyXyValues& lines) {
      TpolyAdd adder;
      adder.clipLineToOutline(outline, line, lines);
    };
    d->snapper = snapper.get();
    d->g = g;
    d->navOps = fnav;
    d->editOps = ops(tk_edit);
    return d;
  }
  if (kind == tk_brush) {
    auto b = std::make_unique<TbrushOps>(bul, *snapper);
    b->g = g;
    b->navOps = fnav;
    b->editOps = ops(tk_edit);
    b->onPreChange = [this](TzqObject*) { tmFire(onPreChange, nullptr); };
    b->onNewObject = [this](TzqObject* s) { tmFire(onNewObject, s); };
    b->onModifyObject = [this](TzqObject* s) { tmFire(onModifyObject, s); };
    return b;
  }
  if (kind == tk_box) {
    // A box of 3000 to 7000 in x and y, dragged from inside too.
    auto b = std::make_unique<TboxOps>();
    b->extent = boxrec{3000, 7000, 7000, 3000};
    b->wantInside = true;
    b->onChanged = [](TzqObject*) {};
    b->navOps = fnav;
    return b;
  }
  if (kind == tk_flood) {
    auto f = std::make_unique<TfloodOps>(bul);
    f->snapper = snapper.get();
    f->g = g;
    f->navOps = fnav;
    return f;
  }
  if (kind == tk_select) {
    auto so = std::make_unique<TselectOps>();
    so->snapper = snapper.get();
    so->g = g;
    so->bul = bul;
    so->navOps = fnav;
    so->onSelect = [this](TzqObject* s) { doSelect(s); };
    so->onAskSure = [this](const std::string& q) {
      return onAskSure ? onAskSure(q) : AreYouSure(q);
    };
    return so;
  }
  if (kind == tk_picker) {
    auto p = std::make_unique<TpickerOps>();
    p->snapper = snapper.get();
    p->g = g;
    p->navOps = fnav;
    p->onSelect = [this](TzqObject* s) { doSelect(s); };
    return p;
  }
  if (kind == tk_edit) {
    auto e = std::make_unique<TeditOps>(bul);
    e->snapper = snapper.get();
    e->g = g;
    e->navOps = fnav;
    return e;
  }
  return nullptr;
}

TviewOps* TtoolMan::makeKind(TtoolKind kind) {
  if (kind <= tk_none || kind >= tk_count) return nullptr;
  auto& slot = slots[size_t(kind)];
  if (!slot && onMakeTool) slot = onMakeTool(kind, *this);
  {
    if (slot) {
      slot->fview = fview;
      slot->win = fpanel;
      slot->fcanvas = fnav->fcanvas;
    }
  }
  return slot.get();
}

void TtoolMan::setpanel(TviewPanel* panel) {
  fpanel = panel;
  if (!panel) {
    fview = nullptr;
    return;
  }
  panel->onResize2 = [this](void*) { doResize2(); };
  panel->onMouseWheel = [this](Tcontrol& c, TShiftState shift, int32_t delta, TPoint pos,
                               bool& handled) {
    const TPoint p = c.ScreenToClient(pos);
    fnav->doMouseWheel(shift, delta, p.x, p.y, handled);
  };
  panel->onPaintDone = [this](void*) { liveMan->repaintFinished(); };
  fview = &panel->view();
  snapper->view = fview;
  liveMan->view = fview;
  fnav->fview = fview;
  fnav->win = panel;
  fnav->fcanvas = fview->canvas;
  for (auto& s : slots)
    if (s) {
      s->fview = fview;
      s->win = panel;
    }
  settool(ftool);
}

std::string TtoolMan::prepareOwnTool(TtoolKind, TviewOps& o, int32_t tool) {
  std::string help;
  if (auto* d = dynamic_cast<TdrawOps*>(&o)) {
    d->ms = fms;
    d->editOps = ops(tk_edit);
    d->onTextBounds = [this](TzqObject* s) { tmFire(onTextBounds, s); };
    d->onNewObject = [this](TzqObject* s) { tmFire(onNewObject, s); };
    d->onPostNewObject = [this](TzqObject* s) { tmFire(onPostNewObject, s); };
    d->onStartLine = [this](TzqObject* s) { tmFire(onStartLine, s); };
    d->setOptions(tool, *ftoolsini);
    help = d->helpStr(tool);
  } else if (auto* b = dynamic_cast<TbrushOps*>(&o)) {
    b->editOps = ops(tk_edit);
    help = b->helpStr(tool);
    fnav->onShiftWheel = [b] { b->doShiftWheel(b); };
    b->setOptions(tool, *ftoolsini);
  } else if (auto* p = dynamic_cast<TpickerOps*>(&o)) {
    p->dataLink = liveDataLink ? liveDataLink() : nullptr;
    p->onHover = [this](TzqObject* s) { tmFire(onPickerHover, s); };
    help = TpickerOps::helpStr(tool);
    p->setOptions(*ftoolsini);
  } else if (auto* f = dynamic_cast<TfloodOps*>(&o)) {
    f->setOptions(*ftoolsini);
    help = TfloodOps::helpStr(tool);
  } else if (auto* so = dynamic_cast<TselectOps*>(&o)) {
    checkSelectTool();
    help = so->helpStr(tool);
    so->setOptions(*ftoolsini);
  } else if (dynamic_cast<TboxOps*>(&o)) {
    // The box tool has no help text.
  } else if (auto* e = dynamic_cast<TeditOps*>(&o)) {
    e->ms = dynamic_cast<TmicroStyle*>(fms);
    e->onTextBounds = [this](TzqObject* s) { tmFire(onTextBounds, s); };
    e->onEditLabel = [this](TzqObject* s) { tmFire(onEditLabel, s); };
    e->onEditMarker = [this](TzqObject* s) { tmFire(onEditMarker, s); };
    e->onEditMode = [this](TgobArray& set) {
      if (onEditMode) onEditMode(set);
    };
    e->onMoveVertex = [this](TzqObject* s) { tmFire(onMoveVertex, s); };
    e->onLabelMove = e->onMoveVertex;
    e->onNeedRedrawLiveArea = [this](const TRect& r) { RedrawLiveArea(r); };
    help = e->helpStr(tool);
    e->setOptions(*ftoolsini);
  }
  return help;
}

void TtoolMan::settool(int32_t tool) {
  setproc("settool");
  ProcGuard guard(*this);
  seterr(std::string("ini ") + (ftoolsini ? "yes" : "no") + " panel " + (fpanel ? "yes" : "no"));
  // A figure still being drawn is finished by the tool that draws it, not
  // dropped: the view still holds that tool here.
  if (auto* d = dynamic_cast<TdrawOps*>(ops(tk_draw)); d && fview && kindOf(fview->tool) == tk_draw)
    d->finishOpen();
  ftool = tool;
  if (fview) fview->tool = tool;
  snapper->setGrid(0);
  snapper->inEditMode = snapper->inEditModePlus = false;
  if (!projectMask && !fmetaclip) fmetaclip = std::make_unique<TmetaClip>();
  liveMan->metaclip = mask();
  if (auto* d = dynamic_cast<TdrawOps*>(ops(tk_draw))) d->clear();
  fhelp.clear();
  fnav->onShiftWheel = nullptr;
  const TtoolKind kind = kindOf(tool);
  // The drawing and brush tools work with the edit tool: it is made first.
  if (kind == tk_draw || kind == tk_brush) makeKind(tk_edit);
  fops = kind == tk_nav ? fnav : makeKind(kind);
  if (kind == tk_nav) {
    fhelp = fnav->helpStr();
    fnav->onEditMarker = [this](TzqObject* s) { tmFire(onEditMarker, s); };
  } else if (fops && onPrepareTool) {
    fhelp = onPrepareTool(kind, *fops, tool);
  }
  if (fops) {
    fops->key = std::to_string(tool);
    wireCurrent();
  }
  if (auto* f = dynamic_cast<TfloodOps*>(fops)) f->redraw();
  if (fpanel) {
    fpanel->setOps(fops);
    fpanel->setTool(tool);
  }
  if (tool == tool_edit)
    Refresh();
  else
    RefreshView();
}

TselectOps* TtoolMan::checkSelectTool() {
  auto* so = dynamic_cast<TselectOps*>(makeKind(tk_select));
  if (!so) return nullptr;
  so->allowMultiple = allowMultiple;
  so->livebm = liveBm.get();
  so->topbm = topbm.get();
  return so;
}

void TtoolMan::doSelect(TzqObject* sender) {
  // The select tool reports its query drawing; the picker the live drawing.
  auto* so = dynamic_cast<TselectOps*>(sender);
  TgobArray* queryG = so ? so->g : g;
  if (onSelection) {
    if (queryG) onSelection(*queryG);
    return;
  }
  if (!so) return;
  // No selection page: the selection itself is highlighted and edited.
  so->selectedG = &so->selG;
  if (fview && fview->tool == tool_select) so->UpdateSelection();
}

void TtoolMan::wireCurrent() {
  fops->onNeedRedraw = [this](TzqObject*) { doredraw(); };
  fops->onNeedPanRedraw = [this](TzqObject*) { doPanRedraw(); };
  fops->onNeedRedrawLiveLayer = [this](TzqObject*) { RedrawLive(nullptr); };
  fops->onNeedRefresh = [this](TzqObject*) { Refresh(); };
  fops->livebm = liveBm.get();
  fops->topbm = topbm.get();
}

void TtoolMan::doMouseMoving() {
  if (!fview || !fpanel || fview->tool != tool_picker || !os.lastMsg) return;
  const Tmsg& m = *os.lastMsg;
  if (m.hwnd == fpanel->Handle()) return; // the panel handles its own moves
  auto* picker = dynamic_cast<TpickerOps*>(ops(tk_picker));
  if (!picker) return;
  const TPoint p = fpanel->ScreenToClient(m.pt);
  const TRect& b = fview->box;
  if (p.x < b.left || p.x >= b.right || p.y < b.top || p.y >= b.bottom) return;
  TShiftState shift = 0;
  if (m.wParam & MK_LBUTTON) shift |= ssLeft;
  if (m.wParam & MK_RBUTTON) shift |= ssRight;
  if (m.wParam & MK_MBUTTON) shift |= ssMiddle;
  if (m.wParam & MK_SHIFT) shift |= ssShift;
  if (m.wParam & MK_CONTROL) shift |= ssCtrl;
  picker->MouseMoving(p.x, p.y, shift);
}

void TtoolMan::doSettingChanged(TzqObject* sender) {
  if (sender) {
    settool(ftool);
    return;
  }
  // The picker, edit and flood tools reread their own options; the drawing
  // and brush tools share the drawing tool's slot unless a brush is current.
  TtoolKind kind = kindOf(ftool);
  if (kind != tk_picker && kind != tk_edit && kind != tk_flood)
    kind = kind == tk_brush ? tk_brush : tk_draw;
  if (TviewOps* o = ops(kind); o && onToolOptions) onToolOptions(kind, *o, ftool);
}

void TtoolMan::rereadOwnTool(TtoolKind kind, TviewOps& o, int32_t tool) {
  if (auto* p = dynamic_cast<TpickerOps*>(&o))
    p->setOptions(*ftoolsini);
  else if (auto* e = dynamic_cast<TeditOps*>(&o))
    e->setOptions(*ftoolsini);
  else if (auto* f = dynamic_cast<TfloodOps*>(&o))
    f->setOptions(*ftoolsini);
  else if (auto* d = dynamic_cast<TdrawOps*>(&o))
    d->setOptions(tool, *ftoolsini);
  else if (auto* b = dynamic_cast<TbrushOps*>(&o); b && kind == tk_brush)
    b->setOptions(tool, *ftoolsini);
}

void TtoolMan::platformRedrawTimer(uint32_t ms) {
  // One timer, kept: a redraw run from its own event may start it again.
  if (!redrawTimer) {
    redrawTimer = std::make_unique<Ttimer>();
    redrawTimer->SetEnabled(false);
    redrawTimer->SetOnTimer([this](Ttimer& tm) {
      tm.SetEnabled(false);
      doDeferredRedraw();
    });
  }
  redrawTimer->SetInterval(ms);
  redrawTimer->SetEnabled(true);
}

void TtoolMan::doredraw() {
  fwholeRedraw = true;
  redrawMap();
}

void TtoolMan::doPanRedraw() {
  redrawMap();
}

void TtoolMan::redrawMap() {
  setproc("doredraw");
  ProcGuard guard(*this);
  const uint32_t now = ticks();
  if (fredrawnOnce && now - lastRedraw < kToolManRedrawGapMs) {
    // Too soon after the last one: one trailing redraw runs when the gap is
    // over, so the map never stays stale after a burst of requests.
    if (!fredrawPending) {
      fredrawPending = true;
      // The log's "redraw deferred" and "deferred redraw run" pair tell a
      // reader of the log that a redraw is still to come.
      log("redraw deferred");
      const uint32_t wait = kToolManRedrawGapMs - (now - lastRedraw);
      if (onStartRedrawTimer) onStartRedrawTimer(wait);
    }
    return;
  }
  if (supressRedraw) return;
  if (fredrawPending) {
    // This redraw is the one that waited.
    fredrawPending = false;
    log("deferred redraw run");
  }
  if (!fview) return;
  Tview& v = *fview;
  if (viewHistory) {
    fnav->viewHistory = viewHistory;
    viewHistory->add(v.centrex, v.centrey, v.scale());
  }
  if (projectMask) liveMan->metaclip = projectMask;
  seterr("fill");
  basebm24->fillWhite();
  if (onRedraw) {
    // The layers draw into the raw base picture, which the style engine fills.
    Tbitmap* oldBm = v.bm();
    Tbm24* oldBm24 = v.bm24();
    Tcanvas* oldCanvas = v.canvas;
    tmIntoRaw(v, *basebm24);
    seterr("onRedraw");
    v.keepsPicture = true;
    v.mayShift = !fwholeRedraw;
    fwholeRedraw = false;
    onRedraw(&v);
    v.keepsPicture = v.mayShift = false;
    // The mask's boundary over the layers, rebuilt for this view.
    if (projectMask && projectMask->clipG() && projectMask->clipG()->count() > 0) {
      seterr("mask");
      projectMask->refreshClip(&v);
      projectMask->DrawBoundary(v);
    }
    v.canvas = oldCanvas;
    v.setbm(oldBm);
    v.setbm24(oldBm24);
  }
  tmCopyRaw(*basebm24, *basebm);
  if (basebm24->getPt() && livebm24->getPt() && livebm24->imageSize() == basebm24->imageSize())
    std::memcpy(livebm24->getPt(), basebm24->getPt(), size_t(basebm24->imageSize()));
  tmCopyRaw(*livebm24, *liveBm);
  liveMan->clearRedrawRect();
  doredrawlive();
  if (fops && fops->onViewChanged) fops->onViewChanged(&v);
  Refresh();
  lastRedraw = ticks();
  // A map drawn in a window not shown yet (while the window is laid out)
  // holds back no redraw: the first one on screen follows at once.
  const Tform* form = fpanel ? fpanel->ParentForm() : nullptr;
  if (!form || form->Visible()) fredrawnOnce = true;
  ++fullRedraws;
  tmFire(onDrawn, this);
}

void TtoolMan::doDeferredRedraw() {
  if (!fredrawPending) return;
  fredrawPending = false;
  log("deferred redraw run");
  redrawMap();
}

void TtoolMan::countOverlaps(const Tview& v) {
  if (!showOverlaps || !g || g->count() == 0 || !cntBuf) return;
  cntBuf->clear(t);
  double ex1 = 0, ey1 = 0, ex2 = 0, ey2 = 0;
  v.bounds(ex1, ey1, ex2, ey2);
  Tpoints pts;
  TiList counts;
  for (int32_t i = 0; i < g->count(); ++i) {
    Tgob* ob = g->getItem(i);
    if (!ob || ob->obType() != o_polyGon || ob == liveMan->excludeGob) continue;
    if (ob->x2 < ex1 || ob->x1 > ex2 || ob->y2 < ey1 || ob->y1 > ey2) continue;
    pts.clear();
    counts.clear();
    if (!const_cast<Tview&>(v).screenXY(ob->xy, pts, counts)) continue;
    std::vector<TPoint> a(pts.begin(), pts.end());
    std::vector<int32_t> polys(counts.begin(), counts.end());
    cntBuf->incPolygon(a, polys);
  }
}

void TtoolMan::tintOverlaps() {
  if (!showOverlaps || !g || g->count() == 0) return;
  // Tinted in the raw live picture, so that its copies (the live bitmap, and
  // what the overlay paints onto the top bitmap) show the tint.
  const int32_t w = livebm24->width(), h = livebm24->height();
  if (!livebm24->getPt()) return;
  for (int32_t row = std::max(t.top, 0); row < t.bottom; ++row) {
    const int32_t y = row - t.top;
    if (y < 0 || y >= h) continue;
    uint8_t* line = livebm24->rowPt(y);
    for (int32_t col = std::max(t.left, 0); col < t.right; ++col) {
      const int32_t x = col - t.left;
      if (x < 0 || x >= w) continue;
      const uint32_t c = cntBuf->getcnt(col, row);
      if (c < 2) continue;
      const uint32_t n = std::min<uint32_t>(c, 4);
      const double f = n == 2 ? 0.35 : n == 3 ? 0.45 : 0.55;
      uint8_t* p = line + size_t(x) * 3; // B, G, R
      const uint8_t target[3] = {0, 0, 255};
      for (int k = 0; k < 3; ++k)
        p[k] = uint8_t(std::lround(p[k] + f * (double(target[k]) - p[k])));
    }
  }
}

void TtoolMan::doredrawlive() {
  setproc("doRedrawLive");
  ProcGuard guard(*this);
  if (!fview) return;
  Tview& v = *fview;
  double ex1 = 0, ey1 = 0, ex2 = 0, ey2 = 0;
  v.bounds(ex1, ey1, ex2, ey2);
  int32_t l = 0, tp = 0, r = 0, b = 0;
  v.screenXY(ex1, ey2, l, tp);
  v.screenXY(ex2, ey1, r, b);
  t = TRect{std::min(l, r), std::min(tp, b), std::max(l, r), std::max(tp, b)};
  seterr(std::string("live objects ") + std::to_string(g ? g->count() : 0));
  countOverlaps(v);
  if (onRedrawLivelayer) {
    // The overlay draws into the raw live picture (over the raw base), which
    // the style engine fills; the platform live bitmap gets a copy below.
    Tbitmap* oldBm = v.bm();
    Tbm24* oldBm24 = v.bm24();
    Tcanvas* oldCanvas = v.canvas;
    const TRect oldBox = v.box;
    const double ocx = v.centrex, ocy = v.centrey;
    tmIntoRaw(v, *livebm24);
    v.box = t;
    v.centrex = (ex1 + ex2) / 2;
    v.centrey = (ey1 + ey2) / 2;
    onRedrawLivelayer(&v);
    if (liveMan->markers) liveMan->markers->Draw(v);
    v.canvas = oldCanvas;
    v.setbm(oldBm);
    v.setbm24(oldBm24);
    v.box = oldBox;
    v.centrex = ocx;
    v.centrey = ocy;
  } else if (basebm24->getPt() && livebm24->getPt() &&
             livebm24->imageSize() == basebm24->imageSize()) {
    // Nothing draws the live objects: the live picture is the base map again,
    // so the tint below is laid on once and not over the last redraw's tint.
    std::memcpy(livebm24->getPt(), basebm24->getPt(), size_t(basebm24->imageSize()));
  }
  tintOverlaps();
  if (const TRect* a = liveArea()) {
    // Only the area changed: only its pixels are copied on.
    tmCopyRaw(*livebm24, *liveBm, a);
    topbm->Canvas().CopyRect(*a, liveBm->Canvas(), *a);
  } else {
    tmCopyRaw(*livebm24, *liveBm);
    topbm->Canvas().CopyRect(TRect{t.left, t.top, t.right - 1, t.bottom - 1}, liveBm->Canvas(),
                             TRect{0, 0, t.right - t.left - 1, t.bottom - t.top - 1});
  }
  if (onHighlightResults) onHighlightResults(v, *topbm);
}

void TtoolMan::RedrawLive(TzqObject* sender) {
  if (sender && dynamic_cast<TbackUpLive*>(sender)) {
    // Undo and redo reload the live drawing: a selection of it borrowed the
    // objects that were just freed.
    if (auto* so = dynamic_cast<TselectOps*>(ops(tk_select)); so && so->isLive) {
      so->clearSelection();
      if (g) g->hits().clear();
    }
    tmFire(onCloseDlgs, this);
    tmFire(onUpdateReport, this);
    doredrawlive();
    RefreshView();
    return;
  }
  doredrawlive();
  Refresh();
}

void TtoolMan::RedrawLiveArea(const TRect& pixels) {
  if (!showOverlaps && fview) {
    const TRect& b = fview->box;
    fliveArea = TRect{std::max(pixels.left, b.left), std::max(pixels.top, b.top),
                      std::min(pixels.right, b.right), std::min(pixels.bottom, b.bottom)};
    fliveAreaSet = true;
    if (fliveArea.right <= fliveArea.left || fliveArea.bottom <= fliveArea.top) {
      fliveAreaSet = false;
      Refresh();
      return;
    }
  }
  doredrawlive();
  fliveAreaSet = false;
  Refresh();
}

void TtoolMan::Refresh() {
  if (fpanel) fpanel->refresh();
}

void TtoolMan::RefreshView() {
  topbm->Canvas().Draw(0, 0, *liveBm);
  Refresh();
}

void TtoolMan::doResize2() {
  setproc("doResize2");
  ProcGuard guard(*this);
  if (!fpanel) return;
  const int32_t w = fpanel->Width(), h = fpanel->Height();
  topbm->SetSize(w, h);
  liveBm->SetSize(w, h);
  basebm->SetSize(w, h);
  if (basebm24->width() != w || basebm24->height() != h) {
    basebm24->setsize(w, h);
    basebm24->fillWhite();
    livebm24->setsize(w, h);
    livebm24->fillWhite();
  }
  cntBuf->init(w, h, 1);
  if (!basebm->Empty()) liveMan->checksize();
}

} // namespace korvane
