// The page canvas and its scroll-bar page.
// Operations: neatPageScales, TtemplateView (pointer, keys, resize, paint,
// tokens), TtemplatePage (layout and scroll bars).
#include "page/design/r_templateView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_tokenMan.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit2_scroll.h"
#include "platform/core/text_case.h"

namespace korvane {

using namespace r_furniture;

namespace {

constexpr int32_t kTemplateRed = 0x0000FF; // 0x00BBGGRR

// The offsets between the decade steps 1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5,
// 6, 7, 7.5, 8, 9, 10.
constexpr double kTemplateSteps[15] = {1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9, 10};

bool templateIsMapPreview(const Tpageitem* p) {
  return p && p->ftype == t_map && p->mapData && p->mapData->showPreview;
}

} // namespace

std::vector<std::pair<int32_t, std::string>> neatPageScales(double scale) {
  std::vector<std::pair<int32_t, std::string>> out;
  double x = 1;
  for (int32_t i = 0; i < 141; ++i) {
    if (x >= 100) x = std::nearbyint(x);
    if (x >= scale / 5 && x <= scale * 5 && x < 2147483647.0)
      out.push_back({int32_t(std::nearbyint(x)), units ? units->scalestr(x) : std::to_string(x)});
    const int32_t k = i % 14;
    x = x * kTemplateSteps[k + 1] / kTemplateSteps[k];
  }
  return out;
}

// ---------------------------------------------------------------------------
// TtemplateView

TtemplateView::TtemplateView(Tcontrol* owner) : TZQcontrol(owner) {
  // A click on the canvas takes the keyboard, so that what is typed next
  // reaches the selected box.
  SetTabStop(true);
  supressredraw = true;
  view = std::make_unique<Tview>();
  tokenView = std::make_unique<Tview>();
  bm = std::make_unique<Tbitmap>(1, 1, pf24bit);
  view->setbm(bm.get());
  view->canvas = &bm->Canvas();
  view->setppmm(osScreen().getppmm());
  view->setscale(0);
  owned = std::make_unique<Tfurniture>();
  f = owned.get();
  furnitureOwned = true;
  view->centrex = f->root->fwidth / 2000;
  view->centrey = f->root->fheight / 2000;
  SetShowHint(true);
  popupScales = [this](const std::vector<std::pair<int32_t, std::string>>& items, int32_t x,
                       int32_t y) {
    TpopUpMenu3 pm(this);
    for (const auto& [id, caption] : items) pm.add(caption, id);
    const TPoint s = ClientToScreen(TPoint{x, y});
    return pm.PopUp(s.x, s.y) ? int32_t(pm.result) : -1;
  };
}

TtemplateView::~TtemplateView() {
  // The token manager outlives this view: it keeps no pointer to its view.
  if (tokenman && tokenman->view == tokenView.get()) tokenman->view = nullptr;
  if (f && !furnitureOwned) {
    f->pageBm = nullptr;
  }
  owned.reset();
}

void TtemplateView::setFurniture(Tfurniture* model, bool isOwned) {
  if (model == f) {
    furnitureOwned = isOwned && owned.get() == model;
    return;
  }
  if (owned.get() != model) owned.reset();
  f = model;
  furnitureOwned = isOwned && owned.get() == model;
  fover = priorOver = boxmenuItem = nullptr;
  changed = draggingMap = false;
}

void TtemplateView::redraw(bool withBoxes) {
  if (!f || bm->Empty()) return;
  f->pageBm = &bm->Dib();
  view->canvas = &bm->Canvas();
  f->Draw(*view, withBoxes);
  f->pageBm = nullptr;
  ++pageDraws;
}

void TtemplateView::raiseEnter() {
  if (onEnterCanvas) onEnterCanvas();
}

void TtemplateView::MouseEnter() {
  TZQcontrol::MouseEnter();
  if (onEnterCanvas) onEnterCanvas();
}

void TtemplateView::MouseLeave() {
  TZQcontrol::MouseLeave();
  if (onLeaveCanvas) onLeaveCanvas();
}

void TtemplateView::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  doMouseMove(shift, x, y);
}

void TtemplateView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  doMouseDown(button, shift, x, y);
}

void TtemplateView::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  doMouseUp(button, shift, x, y);
}

// Keeps a moved or resized box's callout tip on its ground point of the main map.
void TtemplateView::keepArrowTip(Tpageitem* p) {
  if (!p || !p->getArrow() || !f) return;
  const TboxRecPlus* mm = f->mainMap();
  if (!mm || mm->right == mm->left || mm->top == mm->bottom) return;
  const double x0 = mm->x, y0 = mm->y, w0 = mm->widthmm, h0 = mm->heightmm;
  p->arrowxmm =
      x0 + w0 * (p->arrowx - mm->left) / (mm->right - mm->left) - (p->getx() + p->fwidth / 2);
  p->arrowymm = y0 - (1 - (p->arrowy - mm->bottom) / (mm->top - mm->bottom)) * h0 -
                (p->gety() - p->fheight / 2);
}

void TtemplateView::doMouseMove(TShiftState shift, int32_t x, int32_t y) {
  setproc("doMouseMove");
  if (!f) {
    setproc("");
    return;
  }
  view->worldXY(view->worldx, view->worldy, x, y);
  view->cursorx = x;
  view->cursory = y;
  std::string hint = Hint();
  if (!(shift & ssLeft)) {
    Tpageitem* p = nullptr;
    fHit = f->over(*view, p);
    fover = p;
    const bool offPaper = fHit == hit_none;
    if (offPaper) {
      fover = f->root.get();
      fHit = hit_inside;
    }
    switch (offPaper ? hit_none : fHit) {
    case hit_none:
      SetCursor(crDefault);
      hint.clear();
      break;
    case hit_inside:
      SetCursor(crHandPoint);
      hint = fover == f->root.get() ? osText().wd("page", "page") : pageTypeName(fover->ftype);
      if (hint.empty()) hint = osText().wd("page", "panel");
      break;
    case hit_centre:
      SetCursor(crSizeAll);
      hint = osText().wd("page", "drag map content");
      break;
    case hit_arrow:
      SetCursor(crSizeAll);
      hint = osText().wd("page", "drag arrow tip");
      break;
    default:
      switch (fHit & 0xFE) {
      case hit_left:
      case hit_right:
        SetCursor(crSizeWE);
        break;
      case hit_top:
      case hit_bottom:
        SetCursor(crSizeNS);
        break;
      case hit_topleft:
      case hit_bottomright:
        SetCursor(crSizeNWSE);
        break;
      case hit_topright:
      case hit_bottomleft:
        SetCursor(crSizeNESW);
        break;
      default:
        break;
      }
      hint.clear();
      break;
    }
    // The map content handle of a previewed map box.
    if (templateIsMapPreview(fover) && fHit == hit_inside) {
      const TRect& d = fover->mapData->dragBox;
      if (d.right > d.left && x >= d.left && x < d.right && y >= d.top && y < d.bottom) {
        fHit = hit_centre;
        SetCursor(crSizeAll);
        hint = osText().wd("page", "drag map content");
      }
    }
    if (fover != priorOver || fHit != priorHit) {
      // The log names what the pointer is over, its hit code and cursor.
      log("page over " +
          (fover == f->root.get() ? std::string("page") : pageTypeName(fover->ftype)) + " " +
          std::to_string(fover->id) + " hit " + std::to_string(fHit) + " cursor " +
          std::to_string(Cursor()) + " hint " + hint);
      priorHit = fHit;
    }
    if (fover != priorOver) {
      Invalidate();
      Update();
    }
    priorOver = fover;
  } else if (fover && fover != f->root.get() && changed) {
    setproc("doMouseMove");
    const double dx = (x - view->downx) * view->mp() * 1000;
    const double dy = (y - view->downy) * view->mp() * 1000;
    Tpageitem* p = fover;
    if (draggingMap) {
      p->mapData->specifyCentre = true;
    } else if (fHit == hit_inside) {
      p->leftmm += dx;
      p->topmm += dy;
      keepArrowTip(p);
    } else if (fHit == hit_arrow) {
      p->arrowxmm += dx;
      p->arrowymm -= dy;
      if (const TboxRecPlus* mm = f->mainMap()) {
        const double px = p->getx() + p->fwidth / 2 + p->arrowxmm;
        const double py = p->gety() - p->fheight / 2 + p->arrowymm;
        p->arrowx = (px - mm->x - mm->widthmm / 2) / 1000 * mm->scale + mm->centrex;
        p->arrowy = (py - (mm->y - mm->heightmm / 2)) / 1000 * mm->scale + mm->centrey;
      }
      if (onForceArrow) onForceArrow(p);
    } else {
      int32_t edges = fHit & 0xFE;
      const bool corner = edges == hit_topleft || edges == hit_bottomright ||
                          edges == hit_topright || edges == hit_bottomleft;
      if (p->aspect > 0 && !p->fixedwidth && corner) edges &= 0x0A;
      if (edges & hit_left) {
        p->leftmm += dx;
        p->setwidth(p->fwidth - dx);
      }
      if (edges & hit_right) p->setwidth(p->fwidth + dx);
      if (edges & hit_top) {
        p->topmm += dy;
        p->setheight(p->fheight - dy);
      }
      if (edges & hit_bottom) p->setheight(p->fheight + dy);
      if (p->fwidth < 0.1) p->setwidth(0.1);
      if (p->fheight < 0.1) p->setheight(0.1);
      keepArrowTip(p);
      if (p->onChangeBox) p->onChangeBox(p);
    }
    if (!draggingMap) {
      view->downx = x;
      view->downy = y;
    }
    changed = true;
    raiseEnter();
    Invalidate();
  }
  if (onCoord) onCoord(this);
  if (hint != Hint()) {
    SetHint(hint);
    SetShowHint(!hint.empty());
  }
  setproc("");
}

void TtemplateView::doMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  view->downx = downxi = x;
  view->downy = downyi = y;
  view->cursorx = x;
  view->cursory = y;
  if (button != TMouseButton::mbLeft || !f) return;
  if (!fover) {
    // A press right after a click (which forgets the box) finds it again.
    Tpageitem* p = nullptr;
    fHit = f->over(*view, p);
    fover = p;
    if (fHit == hit_none) {
      fover = f->root.get();
      fHit = hit_inside;
    }
  }
  originalx = fover->leftmm;
  originaly = fover->topmm;
  changed = true;
  if (templateIsMapPreview(fover) && ((shift & ssShift) || fHit == hit_centre)) {
    fHit = hit_inside;
    draggingMap = true;
    Tmapdata& md = *fover->mapData;
    if (!md.specifyCentre && md.onSpecifyCentre) md.onSpecifyCentre(this);
  }
}

// After a map box's centre or scale changed: the map views and the location
// maps follow when the box shows the current project.
void TtemplateView::afterMapMove(Tpageitem* p) {
  if (!p->filename.empty()) return;
  f->UpdateMapViews();
  f->pageBm = &bm->Dib();
  for (Tpageitem* b : f->preorder(f->root.get()))
    if (b != p && b->ftype == t_map && b->mapData && b->mapData->asLocation)
      f->DrawMapItem(*view, b);
  f->pageBm = nullptr;
}

void TtemplateView::doMouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y) {
  if (button != TMouseButton::mbLeft || !changed || !f || !fover) {
    if (button == TMouseButton::mbLeft) changed = false;
    return;
  }
  Tpageitem* p = fover;
  if (draggingMap) {
    draggingMap = false;
    Tmapdata& md = *p->mapData;
    if (std::abs(x - view->downx) < 3 && std::abs(y - view->downy) < 3) {
      const auto items = neatPageScales(md.scale);
      const int32_t lift = int32_t(items.size()) * osScreen().gp(18) / 2;
      if (!items.empty())
        log("page scales " + items.front().second + " .. " + items.back().second + " (" +
            std::to_string(items.size()) + ")");
      const int32_t chosen = popupScales ? popupScales(items, x, y - lift) : -1;
      if (chosen > 0) {
        md.scale = chosen;
        md.specifyCentre = md.specifyScale = true;
        log("page map scale " + std::to_string(chosen));
        afterMapMove(p);
        if (md.onChangeCentre) md.onChangeCentre(nullptr);
      }
      changed = false;
      md.lastmp = 0;
      redraw(false);
      fover = nullptr;
      Invalidate();
      return;
    }
    const double dx = (x - view->downx) * md.lastmp, dy = (y - view->downy) * md.lastmp;
    log("page map content moved " + std::to_string(x - view->downx) + " " +
        std::to_string(y - view->downy) + " pixels at " + std::to_string(md.lastmp) + " m");
    md.specifyCentre = true;
    md.centrex -= dx;
    md.centrey += dy;
    afterMapMove(p);
    if (md.onChangeCentre) md.onChangeCentre(p);
    changed = false;
    md.lastmp = 0;
    redraw(true);
    fover = nullptr;
    if (onChanged) onChanged(this);
    Invalidate();
    return;
  }
  if (fHit == hit_inside && std::abs(x - downxi) < 5 && std::abs(y - downyi) < 5) {
    p->leftmm = originalx;
    p->topmm = originaly;
    if (p != f->selected()) {
      f->setsel(p);
      fover = nullptr;
      changed = false;
      Invalidate();
      if (onChanged) onChanged(this);
      if (onSelect) onSelect(nullptr);
    } else if (onSelect) {
      onSelect(p);
    }
    changed = false;
    raiseEnter();
    return;
  }
  f->Updatesnap(p);
  if (p->ftype == t_blank) {
    f->checkParents();
  } else {
    std::vector<Tpageitem*> kids;
    for (auto& c : p->a) kids.push_back(c.get());
    f->checkParent(p);
    for (Tpageitem* c : kids) f->checkParent(c);
  }
  fover = nullptr;
  changed = false;
  if (onChanged) onChanged(this);
  raiseEnter();
  redraw(true);
  Invalidate();
}

void TtemplateView::TextInput(const std::string& text) {
  TZQcontrol::TextInput(text);
  Tpageitem* p = f ? f->selected() : nullptr;
  if (!p || p == f->root.get() || (p->ftype != t_rtf && p->ftype != t_text)) return;
  if (onTypeText) onTypeText(p, text);
}

void TtemplateView::doKeyUp(uint16_t key, TShiftState) {
  if (key < 37 || key > 40 || !f) return;
  Tpageitem* p = f->selected();
  if (!p || p == f->root.get()) return;
  const double step = f->magnify > 1 ? 0.25 : 1;
  switch (key) {
  case 37:
    p->leftmm -= step;
    break;
  case 38:
    p->topmm -= step;
    break;
  case 39:
    p->leftmm += step;
    break;
  default:
    p->topmm += step;
    break;
  }
  raiseEnter();
  std::vector<Tpageitem*> kids;
  for (auto& c : p->a) kids.push_back(c.get());
  f->checkParent(p);
  for (Tpageitem* c : kids) f->checkParent(c);
  redraw(true);
  Invalidate();
}

void TtemplateView::doResize() {
  const int32_t w = std::max(1, Width()), h = std::max(1, Height());
  bm->SetSize(w, h);
  view->setbm(bm.get());
  view->canvas = &bm->Canvas();
  view->box = TRect{0, 0, w - 1, h - 1};
  if (f && f->root) {
    const double sx = f->root->fwidth / 1000 / std::max(1, view->width());
    const double sy = f->root->fheight / 1000 / std::max(1, view->height());
    view->setscale(std::max(sx, sy) * view->ppmm() * 1050);
    f->magnify = 1 / view->scale();
  } else {
    view->setscale(2);
  }
  log("TtemplateView doResize " + std::to_string(w) + " " + std::to_string(h));
  if (!supressredraw) redraw(true);
  log("TtemplateView doResize end");
  Invalidate();
}

void TtemplateView::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  setproc("paint");
  if (bm->Empty() || !f) {
    setproc("");
    return;
  }
  auto outline = [&](Tpageitem* p, int32_t dx, int32_t dy) {
    if (!p) return;
    TRect r = p->screenBox(*view);
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    canvas.Pen.Handle.reset();
    canvas.Pen.Color = TColor(kTemplateRed);
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(r);
    Tcanvas* keep = view->canvas;
    view->canvas = &canvas;
    if (p->getArrow()) f->DrawArrow(*view, r, p, true);
    view->canvas = keep;
  };
  if (scrollx != 0 || scrolly != 0) {
    canvas.Draw(scrollx, scrolly, *bm);
    const int32_t w = Width(), h = Height();
    if (scrollx > 0) osCanvas().NullFill(canvas, TRect{0, 0, scrollx, h});
    if (scrollx < 0) osCanvas().NullFill(canvas, TRect{w + scrollx, 0, w, h});
    if (scrolly > 0) osCanvas().NullFill(canvas, TRect{0, 0, w, scrolly});
    if (scrolly < 0) osCanvas().NullFill(canvas, TRect{0, h + scrolly, w, h});
    outline(fover, scrollx, scrolly);
    setproc("");
    return;
  }
  if (changed) {
    canvas.Draw(0, 0, *bm);
    if (draggingMap && fover && fover->mapData && fover->mapData->previewBm) {
      const TRect in = fover->innerBox(*view);
      const int32_t ox = view->cursorx - view->downx, oy = view->cursory - view->downy;
      TdibSection& pv = *fover->mapData->previewBm;
      const TRect box = fover->screenBox(*view);
      const int32_t bx = std::max(0, box.left), by = std::max(0, box.top);
      // The last map picture shifted by the pointer, within the inner box.
      for (int32_t yy = std::max(0, in.top); yy < std::min(Height(), in.bottom); ++yy)
        for (int32_t xx = std::max(0, in.left); xx < std::min(Width(), in.right); ++xx) {
          const int32_t sx = xx - bx - ox, sy = yy - by - oy;
          if (pv.bitCount() >= 24 && sx >= 0 && sy >= 0 && sx < pv.width() && sy < pv.height()) {
            const uint8_t* s = pv.scanLine(sy) + size_t(sx) * size_t(pv.bitCount() / 8);
            canvas.SetPixel(xx, yy, TColor(RGB(s[2], s[1], s[0])));
          }
        }
      const int32_t cx = (in.left + in.right) / 2, cy = (in.top + in.bottom) / 2,
                    r = osScreen().gp(12);
      canvas.Pen.Handle.reset();
      canvas.Pen.Color = TColor(kTemplateRed);
      canvas.Pen.Width = 1;
      canvas.Brush.Style = bsClear;
      canvas.Ellipse(cx - r, cy - r, cx + r, cy + r);
      canvas.MoveTo(cx - 2 * r, cy);
      canvas.LineTo(cx + 2 * r, cy);
      canvas.MoveTo(cx, cy - 2 * r);
      canvas.LineTo(cx, cy + 2 * r);
      canvas.Pen.Width = 2;
      canvas.Ellipse(cx - r + ox, cy - r + oy, cx + r + ox, cy + r + oy);
      canvas.Pen.Width = 1;
    } else {
      canvas.Pen.Handle = osCanvas().dottedpen(0xD7D7D7);
      canvas.Brush.Style = bsClear;
      for (Tpageitem* b : f->preorder(f->root.get())) canvas.Rectangle(b->screenBox(*view));
      canvas.Pen.Handle.reset();
      outline(fover, 0, 0);
    }
  } else {
    canvas.Draw(0, 0, *bm);
    if (Tpageitem* s = f->selected(); s && s != f->root.get()) {
      Tcanvas* keep = view->canvas;
      view->canvas = &canvas;
      f->DrawSelection(*view, s, false);
      view->canvas = keep;
    }
    if (fover) {
      const TRect r = fover->screenBox(*view);
      canvas.Brush.Style = bsClear;
      canvas.Pen.Handle.reset();
      canvas.Pen.Color = clYellow;
      canvas.Pen.Width = 1;
      canvas.Pen.Style = psSolid;
      canvas.Rectangle(r);
      canvas.Pen.Handle = osCanvas().dashpen(0xFF8000, 1, 3, 3);
      canvas.Rectangle(r);
      canvas.Pen.Handle.reset();
    }
  }
  if (boxmenuItem) {
    Tcanvas* keep = view->canvas;
    view->canvas = &canvas;
    f->DrawSelection(*view, boxmenuItem, true);
    view->canvas = keep;
  }
  canvas.Brush.Style = bsSolid;
  setproc("");
}

void TtemplateView::prepareTokenView() {
  if (f && f->projectView) {
    tokenView->assign(*f->projectView);
    // The project's view names the coordinate system of the page's maps.
    tokenView->projection = f->projectView->projection;
  }
  if (tokenman) tokenman->view = tokenView.get();
}

std::string TtemplateView::doDetoken(const std::string& text) {
  if (!f) return text;
  prepareTokenView();
  std::string out, name;
  bool open = false;
  auto value = [&](const std::string& n) -> std::string {
    std::string lower = n;
    asciiLowerInPlace(lower);
    const TboxRecPlus* mm = nullptr;
    if (lower == "scale" || lower == "centre x" || lower == "centre y") {
      f->UpdateMapViews();
      mm = f->mainMap();
      if (mm) {
        tokenView->setppmm(1);
        tokenView->centrex = mm->centrex;
        tokenView->centrey = mm->centrey;
        tokenView->setscale(mm->scale);
      }
    }
    if (tokenman) tokenman->view = tokenView.get();
    if (lower == "scale") {
      if (!mm) return "[scale]";
      if (!(mm->scale > 0)) return "{scale}";
      return units ? units->scalestr(mm->scale) : std::to_string(mm->scale);
    }
    return tokenman ? tokenman->getToken(n) : "<" + n + ">";
  };
  for (char c : text) {
    if (c == '<') {
      if (open) out += '<';
      open = !open;
      name.clear();
      if (!open) continue;
    } else if (c == '>' && open) {
      out += value(name);
      open = false;
    } else if (open) {
      name += c;
    } else {
      out += c;
    }
  }
  return out;
}

void TtemplateView::updateTextBoxes() {
  if (!f || bm->Empty()) return;
  f->pageBm = &bm->Dib();
  view->canvas = &bm->Canvas();
  for (Tpageitem* b : f->preorder(f->root.get()))
    if (b->ftype == t_rtf || b->ftype == t_text || b->ftype == t_doc) f->Draw(*view, b, false);
  f->pageBm = nullptr;
}

// ---------------------------------------------------------------------------
// TtemplatePage

TtemplatePage::TtemplatePage(Tcontrol* owner) : TZQcontrol(owner) {
  tv = new TtemplateView(this);
  vscroll = new TVscrollBar2(this);
  vscroll->thumbColour = 0xFFD2C8;
  vscroll->reversed = true;
  hscroll = new THscrollBar2(this);
  hscroll->thumbColour = 0xFFD2C8;
  vscroll->onChange = vscroll->onTrack = [this](void* s) { doClick(s); };
  hscroll->onChange = hscroll->onTrack = [this](void* s) { doClick(s); };
}

TtemplatePage::~TtemplatePage() = default;

void TtemplatePage::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TtemplatePage::doResize() {
  const int32_t b = osScreen().gp(18), w = Width(), h = Height();
  if (w <= b || h <= b) return;
  tv->SetBounds(0, 0, w - b, h - b);
  hscroll->SetBounds(0, h - b + 2, w - b, b - 2);
  vscroll->SetBounds(w - b + 2, 0, b - 2, h - b);
  tv->doResize();
  updatescroll();
}

void TtemplatePage::updatescroll() {
  Tview& v = *tv->view;
  if (!tv->f || !tv->f->root) return;
  const double W = tv->f->root->fwidth, H = tv->f->root->fheight;
  const double mp = v.mp();
  if (!(mp > 0)) return;
  // Horizontal.
  {
    const int32_t px = tv->Width();
    const double V = px * mp * 1000;
    if (px >= W / 1000 / mp) {
      v.centrex = W / 2000;
      hscroll->setenabled(false);
    } else {
      if (v.leftx() < -0.02) v.centrex = px / 2.0 * mp - 0.02;
      hscroll->setRange(-20, std::nearbyint(W) + 20, std::nearbyint(V));
      hscroll->setenabled(true);
      hscroll->setPos(std::nearbyint(v.centrex * 1000 - V / 2));
    }
  }
  // Vertical (the bar grows downward).
  {
    const int32_t py = tv->Height();
    const double V = py * mp * 1000;
    if (py >= H / 1000 / mp) {
      v.centrey = H / 2000;
      vscroll->setenabled(false);
    } else {
      if (v.bottomy() < -0.02) v.centrey = py / 2.0 * mp - 0.02;
      vscroll->setRange(-20, std::nearbyint(H) + 20, std::nearbyint(V));
      vscroll->setenabled(true);
      vscroll->setPos(std::nearbyint(H - v.centrey * 1000 - V / 2));
    }
  }
}

void TtemplatePage::doClick(void* sender) {
  Tview& v = *tv->view;
  if (!tv->f || !tv->f->root) return;
  const double H = tv->f->root->fheight, mp = v.mp();
  auto fullRedraw = [this] {
    if (tv->supressredraw) return;
    auto boxes = tv->f->preorder(tv->f->root.get());
    for (Tpageitem* b : boxes)
      if (b->mapData) b->mapData->forceRedraw = true;
    tv->redraw(true);
    for (Tpageitem* b : boxes)
      if (b->mapData) b->mapData->forceRedraw = false;
  };
  if (sender == hscroll) {
    const double pos = hscroll->position();
    if (hscroll->tracking()) {
      tv->scrollx = -int32_t(std::nearbyint((pos / 1000 + tv->Width() * mp / 2 - v.centrex) / mp));
    } else {
      v.centrex = pos / 1000 + tv->Width() * mp / 2;
      fullRedraw();
      tv->scrollx = tv->scrolly = 0;
    }
  } else if (sender == vscroll) {
    const double pos = vscroll->getPos();
    if (vscroll->tracking()) {
      tv->scrolly =
          int32_t(std::nearbyint(((H - pos) / 1000 - tv->Height() * mp / 2 - v.centrey) / mp));
    } else {
      v.centrey = (H - pos) / 1000 - tv->Height() * mp / 2;
      for (Tpageitem* b : tv->f->preorder(tv->f->root.get()))
        if (b->mapData) b->mapData->lastmp = 0;
      fullRedraw();
      tv->scrollx = tv->scrolly = 0;
    }
  }
  tv->Invalidate();
}

void TtemplatePage::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Handle.reset();
  canvas.FillRect(ClientRect());
  canvas.Pen.Color = clGray;
  const int32_t w = tv->Width(), h = tv->Height();
  canvas.MoveTo(0, h);
  canvas.LineTo(w, h);
  canvas.LineTo(w, -1);
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
