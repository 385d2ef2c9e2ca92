// The vector drawer. Defines: TvecDraw (construction, the in-memory, indexed
// and shapefile forms of Draw, doDraw, doDrawRoadBase, doLabel, GetPriority,
// doAllLines), stylePriority and Preview.

#include "layers/r_vecDraw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "foundation/r_os_canvas.h"

namespace korvane {

std::function<std::unique_ptr<TgroupLabels>()> makeGroupLabels;

namespace {

// Kinds of the object passes; lines take multi-lines too.
enum class VdKind { polygons, lines, text, points };

bool vdKindMatches(VdKind kind, int32_t obType) {
  switch (kind) {
  case VdKind::polygons:
    return obType == o_polyGon;
  case VdKind::lines:
    return obType == o_line || obType == o_multiline;
  case VdKind::text:
    return obType == o_text;
  case VdKind::points:
    return obType == o_point;
  }
  return false;
}

bool vdDrawnKind(int32_t t) {
  return t == o_point || t == o_line || t == o_polyGon || t == o_multiline || t == o_text;
}

// Bounds meet the view's extent; touching counts.
bool vdMeets(const Tgob& ob, double vx1, double vy1, double vx2, double vy2) {
  return ob.x1 <= vx2 && ob.x2 >= vx1 && ob.y1 <= vy2 && ob.y2 >= vy1;
}

// Found-flags of one preparation, indexed by VdKind.
struct VdFound {
  bool any[4] = {false, false, false, false};
  void set(int32_t obType) {
    for (VdKind k : {VdKind::polygons, VdKind::lines, VdKind::text, VdKind::points})
      if (vdKindMatches(k, obType)) any[int(k)] = true;
  }
  bool has(VdKind k) const { return any[int(k)]; }
};

// doAllLines for an object in slot `index` of `from`: the lines of a drawing
// that stays in memory are noted (TgobArray::noteLineOf), given their slots
// when a tool asks for the collection (TgobArray::makeNotedLines) and copied
// only when it reads them; those of the live drawing, which the tools edit
// in place, are copied as drawn.
void vdCollectLines(TvecDraw& d, Tgob& ob, TgobArray& from, int32_t index) {
  if (!d.allLines || !d.wantallLines) return;
  if (!d.referLines || d.isLiveLayer || index < 0 || index >= from.getcount() ||
      from.a[size_t(index)] != &ob) {
    d.doAllLines(ob);
    return;
  }
  if (ob.obType() == o_line || ob.obType() == o_multiline) {
    if (!ob.xy.empty()) d.allLines->noteLineOf(from, index, 0);
  } else if (ob.obType() == o_polyGon) {
    for (size_t k = 0; k < ob.xy.size(); ++k) d.allLines->noteLineOf(from, index, int32_t(k));
  }
}

// The abort request of a long pass: the program is asked once per `every`
// objects, and the last answer holds between; once aborted it stays so.
struct VdAbortCheck {
  static constexpr uint32_t every = 64;
  uint32_t calls = 0;
  bool aborted = false;
  bool operator()() {
    if (!aborted && calls++ % every == 0) aborted = cancelRequestedNow();
    return aborted;
  }
};

// Gives the drawer's styleRun an odd value no run of any drawer had before,
// until ended (at the latest when it goes out of scope), then 0.
struct VdStyleRun {
  explicit VdStyleRun(uint64_t& r) : run(r) {
    static std::atomic<uint64_t> runs{0};
    run = 2 * runs.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  ~VdStyleRun() { end(); }
  VdStyleRun(const VdStyleRun&) = delete;
  VdStyleRun& operator=(const VdStyleRun&) = delete;
  void end() { run = 0; }
  uint64_t& run;
};

} // namespace

int32_t stylePriority(const Tpoints* style) {
  if (!style) return 0;
  return getStyleValue(*style, drawpriority, 0);
}

TvecDraw::TvecDraw() : TzqObject("") {}
TvecDraw::~TvecDraw() = default;

void TvecDraw::addLevel(std::vector<int32_t>& levels, int32_t level) const {
  if (level <= 0) return;
  auto at = std::lower_bound(levels.begin(), levels.end(), level);
  if (at == levels.end() || *at != level) levels.insert(at, level);
}

// The label-scale question: true when the owner lets labels draw at the
// view's scale.
bool TvecDraw::askLabelScale(Tview& view) {
  pendingScale = view.scale();
  pendingGob = nullptr;
  if (onWantCaption) onWantCaption(this);
  return pendingScale > 0;
}

void TvecDraw::Draw(Tview& view, TgobArray& g) {
  Draw(view, g, std::set<uint8_t>());
}

// In-memory drawing. Entries are taken once in object order; the style of
// each is asked once and kept for every level. An object in state gob_select
// is drawn after the points of its level (and again after every later level),
// so it lies on top.
void TvecDraw::Draw(Tview& view, TgobArray& g, const std::set<uint8_t>& groupIds) {
  setproc("Draw");
  ProcGuard guard(*this);
  resetCancel();
  Tgob* selected = nullptr;

  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  Tentries entries;
  entries.reserve(size_t(g.getcount()));
  std::vector<int32_t> levels{0};
  VdFound found;
  // The asks of this loop are one run for the style event (see styleRun).
  VdStyleRun run(styleRun);
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.a[size_t(i)];
    if (!ob || !vdDrawnKind(ob->obType()) || !vdMeets(*ob, vx1, vy1, vx2, vy2)) continue;
    Tentry e;
    e.index = i;
    if (onWantStyle) {
      pendingGob = ob;
      onWantStyle(this);
      e.styles = pendingStyles;
      e.level = std::max(0, stylePriority(e.styles));
    }
    found.set(ob->obType());
    addLevel(levels, e.level);
    entries.push_back(e);
  }
  run.end();
  if (ms && ms->fsymbols) {
    ms->fsymbols->maxScaling = 1.0;
    ms->fsymbols->maxheight = 0;
  }

  auto skipped = [&](Tgob* ob, VdKind kind) {
    if (!ob || !vdKindMatches(kind, ob->obType())) return true;
    if (isLiveLayer && (ob->state == gob_edit || ob->state == gob_hidden)) return true;
    return !groupIds.empty() && !groupIds.count(ob->groupId);
  };
  // The abort is asked about for the entries a pass draws only, and then
  // once per run of them: the others cost a comparison, not a look at the
  // clock.
  VdAbortCheck aborted;
  auto objectPass = [&](VdKind kind, int32_t level) {
    for (const Tentry& e : entries) {
      Tgob* ob = g.a[size_t(e.index)];
      if (e.level != level || skipped(ob, kind) || aborted()) continue;
      if (ob->state == gob_select) {
        selected = ob;
      } else if (!onlyShowLabels) {
        if (ms) ms->Draw(view, *ob, ob->state, e.styles);
        vdCollectLines(*this, *ob, g, e.index);
      }
      osCanvas().partialDraw(view.bm());
    }
  };
  auto labelPass = [&](VdKind kind) {
    for (const Tentry& e : entries) {
      Tgob* ob = g.a[size_t(e.index)];
      if (skipped(ob, kind) || aborted()) continue;
      doLabel(view, *ob);
      osCanvas().partialDraw(view.bm());
    }
  };

  for (int32_t level : levels) {
    if (found.has(VdKind::polygons)) objectPass(VdKind::polygons, level);
    if (found.has(VdKind::lines)) {
      // The road bases take the style each entry was given above; an engine
      // without casings is not handed each line for nothing.
      if (ms && !entries.empty() && !aborted() && ms->drawsRoadBases())
        for (const Tentry& e : entries) {
          Tgob* ob = g.a[size_t(e.index)];
          if (!ob || e.level != level || !vdKindMatches(VdKind::lines, ob->obType())) continue;
          if (isLiveLayer && ob->state == gob_edit) continue;
          ms->DrawRoadBase(view, *ob, e.styles);
        }
      objectPass(VdKind::lines, level);
    }
    if (found.has(VdKind::text)) objectPass(VdKind::text, level);
    if (found.has(VdKind::points)) objectPass(VdKind::points, level);
    if (selected) doDraw(view, *selected);
  }

  if (wantLabels) {
    if (groupLabels) {
      groupLabels->Draw(view, 0xFFFFFF, 70);
    } else if (askLabelScale(view)) {
      labelPass(VdKind::polygons);
      labelPass(VdKind::lines);
      labelPass(VdKind::points);
    }
  }
}

// Indexed-reader drawing: the preparation loads only objects in view (a large
// file frees those outside); nothing is drawn when it is aborted.
void TvecDraw::Draw(Tview& view, TreadDra2& rd) {
  setproc("Draw");
  ProcGuard guard(*this);
  resetCancel();
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  Tentries entries;
  std::vector<int32_t> levels{0};
  VdFound found;
  TgobArray& g = rd.gobArray();
  const int32_t n = int32_t(rd.getcnt());
  for (int32_t i = 0; i < n; ++i) {
    if (cancelRequestedNow()) return;
    if (rd.inView(vx1, vy1, vx2, vy2, i)) {
      Tentry e;
      e.index = i;
      // Objects in view are read now, with or without a style event, so
      // that the passes find them in memory.
      Tgob* ob = rd.getOb(i);
      if (onWantStyle) {
        pendingStyles = nullptr;
        pendingGob = ob;
        if (ob) onWantStyle(this);
        e.styles = ob ? pendingStyles : nullptr;
        e.level = std::max(0, stylePriority(e.styles));
        pendingGob = nullptr;
      }
      found.set(rd.getType(i));
      addLevel(levels, e.level);
      entries.push_back(e);
    } else if (rd.largefile() && i < g.getcount() && g.a[size_t(i)]) {
      try {
        if (g.owned) delete g.a[size_t(i)];
        g.a[size_t(i)] = nullptr;
      } catch (const std::exception&) {
        log("Tgob destroy failed " + std::to_string(i) + " " + std::to_string(n));
      }
    }
  }
  if (cancelRequestedNow()) return;
  if (ms && ms->fsymbols) {
    ms->fsymbols->maxScaling = 1.0;
    ms->fsymbols->maxheight = 0;
  }

  auto inMemory = [&](int32_t i) -> Tgob* { return i < g.getcount() ? g.a[size_t(i)] : nullptr; };
  auto objectPass = [&](VdKind kind, int32_t level) {
    for (const Tentry& e : entries) {
      if (cancelRequestedNow()) continue;
      Tgob* ob = inMemory(e.index);
      if (ob && e.level == level && vdKindMatches(kind, rd.getType(e.index)) &&
          !(isLiveLayer && (ob->state == gob_edit || ob->state == gob_hidden)) && !onlyShowLabels) {
        try {
          if (ms) ms->Draw(view, *ob, ob->state, e.styles);
          vdCollectLines(*this, *ob, g, e.index);
        } catch (const std::exception&) {
          log("ms.draw failed " + std::to_string(e.index));
        }
      }
      osCanvas().partialDraw(view.bm());
    }
  };
  auto labelPass = [&](VdKind kind) {
    for (const Tentry& e : entries) {
      if (cancelRequestedNow()) continue;
      Tgob* ob = inMemory(e.index);
      if (!ob || !vdKindMatches(kind, rd.getType(e.index))) continue;
      if (isLiveLayer && (ob->state == gob_edit || ob->state == gob_hidden)) continue;
      doLabel(view, *ob);
      osCanvas().partialDraw(view.bm());
    }
  };
  for (int32_t level : levels) {
    if (found.has(VdKind::polygons)) objectPass(VdKind::polygons, level);
    if (found.has(VdKind::lines)) {
      for (const Tentry& e : entries) {
        if (cancelRequestedNow()) break;
        Tgob* ob = inMemory(e.index);
        if (!ob || e.level != level || !vdKindMatches(VdKind::lines, rd.getType(e.index))) continue;
        if (isLiveLayer && ob->state == gob_edit) continue;
        doDrawRoadBase(view, *ob);
      }
      objectPass(VdKind::lines, level);
    }
    if (found.has(VdKind::text)) objectPass(VdKind::text, level);
    if (found.has(VdKind::points)) objectPass(VdKind::points, level);
  }
  if (wantLabels && askLabelScale(view)) {
    labelPass(VdKind::polygons);
    labelPass(VdKind::lines);
    labelPass(VdKind::points);
  }
}

void TvecDraw::Draw(Tview& view, TreadShp2& shp, int32_t pass) {
  if (pass != 0 && pass != 2) return;
  resetCancel();
  TgobArray* g = shp.getG();
  if (!g) return;
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  for (int32_t i = 0; i < g->getcount() && !cancelRequestedNow(); ++i) {
    if (!shp.inView(vx1, vy1, vx2, vy2, i)) continue;
    Tgob* ob = g->a[size_t(i)];
    if (pass == 0)
      doDraw(view, *ob);
    else
      doLabel(view, *ob);
    osCanvas().partialDraw(view.bm());
  }
}

void TvecDraw::Draw(Tview& view, TreadShp2& shp) {
  Draw(view, shp, 0);
  if (!cancelRequestedNow()) Draw(view, shp, 2);
}

// kind: 1 points, 2 lines (with multi-lines), 6 polygons, 20 text.
void TvecDraw::fastPass(Tview& view, TfastDra& f, int32_t kind, int32_t step) {
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  if (!fastGob) fastGob = std::make_unique<Tgob>();
  f.returnToStart();
  while (f.getNext(*fastGob, vx1, vy1, vx2, vy2)) {
    if (step != 1 && cancelRequestedNow()) break;
    const int32_t t = fastGob->obType();
    if (t != kind && !(kind == o_line && t == o_multiline)) continue;
    gob = fastGob.get();
    if (step == 0)
      doDraw(view, *gob);
    else if (step == 1)
      doDrawRoadBase(view, *gob);
    else
      doLabel(view, *gob);
  }
  gob = nullptr;
}

void TvecDraw::Draw(Tview& view, TfastDra& f, int32_t pass) {
  resetCancel();
  if (pass == 0) {
    if (f.polyCnt) fastPass(view, f, o_polyGon, 0);
    if (f.lineCnt) {
      fastPass(view, f, o_line, 1);
      fastPass(view, f, o_line, 0);
    }
    if (f.textCnt) fastPass(view, f, o_text, 0);
    if (f.pointCnt) fastPass(view, f, o_point, 0);
  } else if (pass == 2 && wantLabels) {
    if (f.polyCnt) fastPass(view, f, o_polyGon, 2);
    if (f.lineCnt) fastPass(view, f, o_line, 2);
    if (f.pointCnt) fastPass(view, f, o_point, 2);
  }
}

void TvecDraw::Draw(Tview& view, TfastDra& f) {
  Draw(view, f, 0);
  if (!cancelRequestedNow()) Draw(view, f, 2);
}

void TvecDraw::Draw(Tview& view, TfastArray& fa) {
  resetCancel();
  pendingScale = view.scale();
  auto each = [&](int32_t kind, int32_t step) {
    for (int32_t i = 0; i < fa.getcount(); ++i) {
      TfastDra* f = fa.getitem(i);
      if (!f) continue;
      const uint32_t n = kind == o_polyGon ? f->polyCnt
                         : kind == o_line  ? f->lineCnt
                         : kind == o_text  ? f->textCnt
                                           : f->pointCnt;
      if (n) fastPass(view, *f, kind, step);
    }
  };
  each(o_polyGon, 0);
  each(o_line, 0);
  each(o_text, 0);
  each(o_point, 0);
  if (wantLabels) {
    each(o_polyGon, 2);
    each(o_line, 2);
    each(o_point, 2);
  }
}

void TvecDraw::doDraw(Tview& view, Tgob& ob) {
  if (onlyShowLabels || (isLiveLayer && ob.state == gob_edit)) return;
  if (!ms) {
    log("MS not assigned");
  } else {
    Tpoints* style = nullptr;
    if (onWantStyle) {
      pendingGob = &ob;
      onWantStyle(this);
      style = pendingStyles;
    }
    ms->Draw(view, ob, ob.state, style);
    if (idbm) paintId(view, ob, style);
  }
  doAllLines(ob);
}

// Paints the object into the id bitmap in colour idIndex: points and text as
// a disc of 9 pixels plus their symbol or text in that colour (a point's
// bounds then become its drawn symbol's extent), lines with a 3-pixel pen,
// polygons filled without outline.
void TvecDraw::paintId(Tview& view, Tgob& ob, Tpoints* style) {
  Tcanvas* cv = idbm->canvas();
  if (!cv) return;
  // Id colours must stay exact: clipped to the view's box, no blending.
  if (Tdc* dc = cv->Handle())
    dc->IntersectClipRect(view.box.left, view.box.top, view.box.right, view.box.bottom);
  struct VdUnclip {
    Tcanvas* cv;
    ~VdUnclip() {
      if (Tdc* dc = cv->Handle()) dc->SelectClipRgn(nullptr);
    }
  } unclip{cv};
  const int32_t type = ob.obType();
  if (type == o_point || type == o_text) {
    int32_t xi = 0, yi = 0;
    if (!view.screenXY(ob.xy, xi, yi)) return;
    Tbm24* keepBm = view.bm24();
    Tcanvas* keepCanvas = view.canvas;
    ms->forcedColour = idIndex;
    const bool fontMade = fontman.made();
    if (fontMade) fontman->antiAlias = false;
    view.setbm24(idbm);
    view.canvas = cv;
    cv->Pen.Color = idIndex;
    cv->Brush.Color = idIndex;
    cv->Brush.Style = bsSolid;
    cv->Ellipse(xi - 4, yi - 4, xi + 4, yi + 4);
    ms->Draw(view, ob, ob.state, style);
    if (type == o_point && ms->fsymbols && !ob.xy.empty() && !ob.xy[0].empty()) {
      const TRect b = ms->fsymbols->lastSymbolBox;
      const double mp = view.mp();
      const double x = ob.xy[0][0].x, y = ob.xy[0][0].y;
      ob.x1 = x - mp * (xi - b.left);
      ob.y1 = y - mp * (b.bottom - yi);
      ob.x2 = x + mp * (b.right - xi);
      ob.y2 = y + mp * (yi - b.top);
    }
    if (fontMade) fontman->antiAlias = true;
    view.setbm24(keepBm);
    view.canvas = keepCanvas;
    ms->forcedColour = -1;
  } else if (type == o_line || type == o_multiline) {
    Tpoints pts;
    if (ob.xy.empty() || !view.screenXY(ob.xy[0], pts)) return;
    cv->Pen.Color = idIndex;
    cv->Pen.Width = 3;
    cv->Pen.Style = psSolid;
    cv->Polyline(pts.data(), int32_t(pts.size()));
    cv->Pen.Width = 1;
  } else if (type == o_polyGon) {
    Tpoints pts;
    TiList counts;
    if (!view.screenXY(ob.xy, pts, counts)) return;
    cv->Brush.Color = idIndex;
    cv->Brush.Style = bsSolid;
    idbm->fillPolygon(pts, counts, 100);
  }
}

void TvecDraw::doDrawRoadBase(Tview& view, Tgob& ob) {
  if (!ms || (ob.obType() != o_line && ob.obType() != o_multiline)) return;
  Tpoints* style = nullptr;
  if (onWantStyle) {
    pendingGob = &ob;
    onWantStyle(this);
    style = pendingStyles;
  }
  ms->DrawRoadBase(view, ob, style);
}

TRect TvecDraw::doLabel(Tview& view, Tgob& ob) {
  TRect box{0, 0, 0, 0};
  pendingStyles = nullptr;
  pendingGob = &ob;
  ob.transitoryHjustify = 6;
  ob.transitoryVjustify = 6;
  if (onWantStyle) onWantStyle(this);
  if (pendingStyles && getStyleValue(*pendingStyles, caption_hidden, 0) > 0) return box;
  if (!ms) return box;
  if (!onWantCaption) {
    const std::string caption = ms->getCaption(ob);
    if (caption.empty() || caption == "draw circle" || caption == "draw split circle") return box;
    ms->DrawLabel(view, ob, caption, pendingStyles, box);
    return box;
  }
  pendingCaptions.clear();
  pendingOffsetX = 0;
  pendingOffsetY = 0;
  onWantCaption(this);
  if (pendingCaptions.empty()) return box;
  ms->labelOffsetXmm = pendingOffsetX;
  ms->labelOffsetYmm = pendingOffsetY;
  if (pendingCaptions.size() == 1) {
    const std::string& line = pendingCaptions[0];
    auto circle = [&](const std::string& text, double size, bool split) {
      const bool keep = ms->measureOnly;
      ms->measureOnly = supressLabels;
      box = ms->DrawCircleLabel(view, ob, text, size, split);
      ms->measureOnly = keep;
    };
    const int32_t panel = pendingStyles ? getStyleValue(*pendingStyles, caption_panel_type, 0) : 0;
    if (line.rfind("[circle]", 0) == 0) {
      circle(line.substr(8, 5), circleDia / 4, false);
    } else if (line.rfind("[split]", 0) == 0) {
      circle(line.substr(7, 5), circleDia / 4, true);
    } else if (panel == back_circle || panel == back_splitcircle) {
      const double height =
          (pendingStyles ? getStyleValue(*pendingStyles, caption_height, 250) : 250) / 100.0;
      circle(line, height, panel == back_splitcircle);
    } else {
      ms->DrawLabel(view, ob, pendingCaptions, pendingStyles, box);
    }
  } else {
    ms->DrawLabel(view, ob, pendingCaptions, pendingStyles, box);
  }
  ms->labelOffsetXmm = 0;
  ms->labelOffsetYmm = 0;
  return box;
}

int32_t TvecDraw::GetPriority(Tgob& ob) {
  if (!ms || !onWantStyle || !pendingStyles || pendingStyles->empty()) return 0;
  pendingGob = &ob;
  onWantStyle(this);
  return std::max(0, stylePriority(pendingStyles));
}

void TvecDraw::doAllLines(Tgob& ob) {
  if (!allLines || !wantallLines) return;
  if (ob.obType() == o_line || ob.obType() == o_multiline) {
    if (!ob.xy.empty()) allLines->add(o_line, ob.xy[0]);
  } else if (ob.obType() == o_polyGon) {
    for (const Txyvalues& ring : ob.xy) allLines->add(o_line, ring);
  }
}

void Preview(Tcanvas& canvas, const TRect& rect, TgobArray& g) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  const double bw = g.x2 - g.x1, bh = g.y2 - g.y1;
  double mp = 1.05 * std::max(bw / w, bh / h);
  if (!(mp > 0) || !std::isfinite(mp)) mp = 1;
  Tview v;
  v.box = rect;
  v.setmp(mp);
  v.centrex = (g.x1 + g.x2) / 2;
  v.centrey = (g.y1 + g.y2) / 2;
  v.canvas = &canvas;
  std::vector<Tgob*> obs;
  for (int32_t i = 0; i < g.getcount(); ++i)
    if (Tgob* ob = g.getItem(i)) obs.push_back(ob);
  for (Tgob* ob : obs) {
    if (ob->obType() != o_polyGon) continue;
    Tpoints pts;
    TiList counts;
    if (!v.screenXY(ob->xy, pts, counts)) continue;
    if (counts.size() <= 1)
      canvas.Polygon(pts.data(), int32_t(pts.size()));
    else
      osCanvas().polygon(canvas, pts, counts);
  }
  for (Tgob* ob : obs) {
    if ((ob->obType() != o_line && ob->obType() != o_multiline) || ob->xy.empty()) continue;
    Tpoints pts;
    if (v.screenXY(ob->xy[0], pts)) canvas.Polyline(pts.data(), int32_t(pts.size()));
  }
  for (Tgob* ob : obs) {
    if (ob->obType() != o_point) continue;
    int32_t x = 0, y = 0;
    if (!v.screenXY(ob->xy, x, y)) continue;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) canvas.SetPixel(x + dx, y + dy, canvas.Pen.Color);
  }
}

void vdCollectLinesInBox(TvecDraw& d, TgobArray& g, double x1, double y1, double x2, double y2) {
  if (!d.allLines || !d.wantallLines || d.onlyShowLabels) return;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.a[size_t(i)];
    if (!ob || !vdDrawnKind(ob->obType()) || !vdMeets(*ob, x1, y1, x2, y2)) continue;
    if (ob->state == gob_select) continue;
    if (d.isLiveLayer && (ob->state == gob_edit || ob->state == gob_hidden)) continue;
    vdCollectLines(d, *ob, g, i);
  }
}

} // namespace korvane
