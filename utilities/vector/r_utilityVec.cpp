// The vector utility engine: captions of the operation codes, the steps of an
// operation (step1, step2, step3, getG) and the frame every Transform runs in.
#include "utilities/vector/r_utilityVec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_osExists.h"
#include "foundation/r_os_text.h"
#include "geometry/r_trig.h"
#include "graphics/r_trans.h"
#include "platform/gdi/dib.h"
#include "topology/r_linkBase.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_polyTidy.h"
#include "topology/r_twoFiles.h"
#include "utilities/vector/r_utilityVec_internal.h"

namespace korvane {

namespace {

struct TcaptionUV {
  int32_t code;
  const char* text;
};

// The operations with a caption of their own; every other code is "transform".
constexpr TcaptionUV kCaptionsUV[] = {
    {vec_extract, "extract objects"},
    {vec_extractobs, "extract objects by criteria"},
    {vec_extractall, "extract and separate all objects by value"},
    {vec_topology, "polygon topology"},
    {vec_topotidy, "eliminate overlaps and slivers"},
    {vec_topoheirarchy, "hierarchy"},
    {vec_toposnap, "snap gaps"},
    {vec_topomerge, "merge polygons by criteria"},
    {vec_topoouter, "outside boundary of polygons"},
    {vec_clip, "clip"},
    {vec_cliptobox, "clip to box"},
    {vec_cliptopoly, "clip to polygons"},
    {vec_intersect, "intersect files"},
    {vec_inherit, "inherit attributes"},
    {vec_inheritFromPoly, "from polygons"},
    {vec_inheritFromLine, "from lines (mid-points)"},
    {vec_inheritFromPoint, "from points"},
    {vec_buffer, "buffer zones"},
    {vec_bufferlines, "buffer zones around lines and points"},
    {vec_bufferinternal, "buffer zones inside polygons"},
    {vec_bufferexternal, "buffer zones outside polygons"},
    {vec_polygonstopoints, "polygons to seed points"},
    {vec_linestopoints, "polygon and line vertices to points"},
    {vec_pointstoline, "points to a line"},
    {vec_linetopolys, "lines to polygons"},
    {vec_polystoline, "polygons to lines"},
    {vec_polystolinegood, "well formed polygons to lines"},
    {vec_polystolinebad, "bad or uncertain polygons to lines"},
    {vec_shift, "shift coordinates"},
    {vec_stretch, "stretch or rotate coordinates"},
    {vec_stitchlines, "stitch lines together"},
    {vec_spag, "spaghetti"},
    {vec_merge, "merge adjacent polygons"},
    {vec_square, "make polygons square"},
    {vec_pointtocircle, "points to circles"},
    {vec_linestopoints2, "polygons and lines to points"},
    {vec_duplicateobjects, "remove duplicate objects"},
    {vec_labels, "amend labels"},
    {vec_labelrotate, "rotate labels"},
    {vec_labelshift, "shift location of labels"},
    {vec_labeljustify, "set justification of labels"},
    {vec_labelthin, "reduce number of labels"},
    {vec_labelset, "set all default captions"},
    {vec_labelinside, "ensure polygon labels are inside"},
    {vec_linelabel, "set line labels along line"},
    {vec_labeldefault, "restore all labels to their default position"},
    {vec_labelWhat3Words, "set labels to \"what3words\" values"},
    {vec_labelarrow, "set arrows to one type"},
    {vec_duplicates, "eliminate duplicates"},
    {vec_mergefiles, "merge two files"},
    {vec_resample, "resample lines"},
    {vec_resamplefixed, "uniform spacing"},
    {vec_resamplelossless, "keep existing vertices"},
    {vec_texttopoints, "convert text objects to points"},
    {vec_pointtotext, "convert points to text objects"},
    {vec_textheight, "set height of text objects"},
    {vec_textrotation, "set rotation of text objects"},
    {vec_textjustify, "set justification of text objects"},
};

// Character classes of level parts: 0 A-Z, 1 a-z, 2 digits, 3 the rest.
int32_t charClassUV(char c) {
  if (c >= 'A' && c <= 'Z') return 0;
  if (c >= 'a' && c <= 'z') return 1;
  if (c >= '0' && c <= '9') return 2;
  return 3;
}

} // namespace

std::string VecCodetoStr(int32_t code) {
  std::string s = "transform";
  for (const TcaptionUV& c : kCaptionsUV)
    if (c.code == code) s = c.text;
  return osExists() ? osText().wd("utility", s) : s;
}

// ---------------------------------------------------------------------------
// The frame of one operation.

TvecFrame::TvecFrame(TutilityVec& e) : engine(e), saved(getTrig().equality) {
  if (engine.fparam)
    busy.emplace(osExists() ? osText().wd("utility", "processing") : std::string("processing"));
}

TvecFrame::~TvecFrame() {
  getTrig().equality = saved;
}

void TvecFrame::snapTo(TgobArray& g) {
  g.updateBounds();
  const bool wide = g.x2 > g.x1, high = g.y2 > g.y1;
  const double step = tidyCoordinates(g, &origins);
  // A drawing without extent in either direction keeps the tolerance in
  // force; one without extent in one direction takes the other's step.
  if ((wide || high) && step > 0 && std::isfinite(step)) getTrig().equality = step;
}

bool finiteCoordinatesUV(TgobArray& g) {
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    for (const Txyvalues& part : ob->xy)
      for (const xyrec& p : part)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    if (!std::isfinite(ob->x1) || !std::isfinite(ob->y1) || !std::isfinite(ob->x2) ||
        !std::isfinite(ob->y2))
      return false;
  }
  return true;
}

void removeSlotsUV(TgobArray& g, const std::vector<char>& drop) {
  const size_t n = std::min(drop.size(), g.a.size());
  bool any = false;
  for (size_t i = n; i-- > 0;) {
    if (!drop[i]) continue;
    any = true;
    Tgob* ob = g.a[i];
    if (g.owned && (ob || g.onGetItem)) {
      g.pendingIndex = int32_t(i);
      if (g.onDelete) g.onDelete(ob);
      delete ob;
    }
    g.a[i] = nullptr;
  }
  if (!any) return;
  size_t w = 0;
  for (size_t i = 0; i < g.a.size(); ++i) {
    if (i < n && drop[i]) continue;
    g.a[w] = g.a[i];
    if (g.a[w]) g.a[w]->index = uint32_t(w);
    ++w;
  }
  g.a.resize(w);
  g.setChanged(true);
}

void copyNearBoxUV(TgobArray& g, TgobArray& out, double x1, double y1, double x2, double y2) {
  out.clear();
  out.inheritColumns(g);
  out.projectionDef = g.projectionDef;
  const double bx1 = std::min(x1, x2), bx2 = std::max(x1, x2);
  const double by1 = std::min(y1, y2), by2 = std::max(y1, y2);
  double gx1 = 0, gy1 = 0, gx2 = 0, gy2 = 0;
  bool any = false;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || (ob->xy.empty() && ob->polyxy.empty())) continue;
    gx1 = any ? std::min(gx1, ob->x1) : ob->x1;
    gy1 = any ? std::min(gy1, ob->y1) : ob->y1;
    gx2 = any ? std::max(gx2, ob->x2) : ob->x2;
    gy2 = any ? std::max(gy2, ob->y2) : ob->y2;
    any = true;
    if (ob->x2 < bx1 || ob->x1 > bx2 || ob->y2 < by1 || ob->y1 > by2) continue;
    Tgob* c = out.getItem(out.add());
    c->assign(*ob);
    c->uid = uint32_t(i);
  }
  // Two corner marks give the copy the whole drawing's extent, so that it is
  // snapped to the same grid as the drawing would be; dropNearBoxMarksUV
  // takes them out again.
  if (any)
    for (const xyrec& p : {xyrec{gx1, gy1}, xyrec{gx2, gy2}})
      out.getItem(out.addPoint(p.x, p.y))->uid = UINT32_MAX;
  out.updateBounds();
}

void dropNearBoxMarksUV(TgobArray& out) {
  std::vector<char> drop(size_t(out.count()), 0);
  for (int32_t i = 0; i < out.count(); ++i)
    if (Tgob* ob = out.getItem(i); ob && ob->uid == UINT32_MAX && ob->fobtype == o_point)
      drop[size_t(i)] = 1;
  removeSlotsUV(out, drop);
}

// ---------------------------------------------------------------------------
// Lifecycle.

TutilityVec::TutilityVec(std::unique_ptr<TvecStepPanel> panel) : fparam(std::move(panel)) {}

TutilityVec::~TutilityVec() {
  colList.clear();
  leftList.reset();
  rightList.reset();
  lil.reset();
  twoFiles.reset();
  try {
    fparam.reset();
  } catch (const std::exception&) {
    log("TutilityVec except");
  }
  fOriginal.reset();
  fwork.reset();
  fg1.reset();
  fg2.reset();
  fg3.reset();
}

void TutilityVec::freeWork() {
  // The overlay's views hold the pieces of drawings freed here: it goes first.
  twoFiles.reset();
  fOriginal.reset();
  fwork.reset();
  fg1.reset();
  fg2.reset();
  fg3.reset();
  lil.reset();
  colList.clear();
}

void TutilityVec::setG2(std::unique_ptr<TgobArray> g) {
  twoFiles.reset();
  fg2 = std::move(g);
}

bool TutilityVec::step1(int32_t topid_, int32_t id_, const std::string& filename_,
                        std::unique_ptr<TgobArray>& g) {
  setproc("step1");
  ProcGuard guard(*this);
  if (g.get() == fg) fg = nullptr;
  g.reset();
  fg = nullptr;
  freeWork();
  topid = topid_;
  id = id_;
  fstep = 1;
  ftitle = VecCodetoStr(id);
  if (fparam) fparam->setOperation(topid, id);
  filename = filename_;
  g = std::make_unique<TgobArray>();
  if (!filename.empty()) readDrawingFile(*g, filename);
  // Each object keeps its own style list, so that what is saved keeps the
  // styles it carried.
  if (g->count() == 0) {
    return false;
  }
  fg = g.get();
  switch (topid) {
  case vec_topology: {
    fg1 = std::make_unique<TgobArray>();
    fg1->copy(*fg, typeSet({o_polyGon}));
    if (fg1->count() == 0) {
      fg1.reset();
      return false;
    }
    if (id == vec_topoheirarchy) {
      if (!leftList) leftList = std::make_unique<TStrings>();
      if (!rightList) rightList = std::make_unique<TStrings>();
      colList.push_back(col_caption);
      TvecFrame frame(*this);
      lil = std::make_unique<TlinksLite>();
      lil->onNeedLevel = [this](TlinkLite* l) { doNeedLevel(l); };
      lil->MakeFromPolys2(*fg1);
      lil->RemakeLinkLevels();
      needRedraw();
    } else if (id == vec_toposnap) {
      TvecFrame frame(*this);
      TpolyTidy tidy;
      tidy.snapVertices(*fg1, 4.0);
      tidy.snapToLines(*fg1, 4.0);
    } else if (id == vec_topoouter) {
      TvecFrame frame(*this);
      TpolyNet net;
      net.load(*fg1, true);
      fg2 = std::make_unique<TgobArray>();
      fg2->copy(net.OutsideEdge());
    }
    break;
  }
  case vec_clip:
    fg->updateBounds();
    clipx1 = fg->x1;
    clipy1 = fg->y1;
    clipx2 = fg->x2;
    clipy2 = fg->y2;
    break;
  case vec_intersect:
  case vec_inherit:
    fg1 = std::make_unique<TgobArray>();
    fg1->copy(*fg);
    break;
  case vec_transform:
    fOriginal = std::make_unique<TgobArray>();
    fOriginal->copy(*fg);
    if (id == vec_shift) {
      dx = 0;
      dy = 0;
    } else if (id == vec_stretch) {
      fg->updateBounds();
      dx = (fg->x1 + fg->x2) / 2;
      dy = (fg->y1 + fg->y2) / 2;
      df = 1;
      dr = 0;
    } else {
      if (id == vec_linestopoints2) dx = 200;
      Transform(*fg, id);
    }
    break;
  case vec_labels:
  case vec_text:
    prepareLabels(topid);
    break;
  case vec_resample:
    fOriginal = std::make_unique<TgobArray>();
    fOriginal->copy(*fg);
    dx = 100;
    Transform(*fg, id);
    break;
  default:
    break;
  }
  if (fparam) fparam->setStep(1);
  return true;
}

bool TutilityVec::step2() {
  setproc("step2");
  ProcGuard guard(*this);
  fstep = 2;
  if (topid == vec_intersect && fg1 && fg2) {
    if (!twoFiles) twoFiles = std::make_unique<TtwoFiles>();
    TvecFrame frame(*this);
    if (twoFiles->intersect(*fg1, *fg2)) {
      needRedraw();
      if (fparam) fparam->setStep(2);
    }
  } else if (topid == vec_inherit) {
    if (fparam) fparam->setStep(2);
  }
  return true;
}

bool TutilityVec::step3() {
  fstep = 3;
  if (topid != vec_inherit || !fg1 || !fg2) return true;
  if (!twoFiles) twoFiles = std::make_unique<TtwoFiles>();
  TvecFrame frame(*this);
  switch (id) {
  case vec_inheritFromPoly:
    twoFiles->inheritAttributesFromPolygons(*fg1, *fg2, colList, merge);
    break;
  case vec_inheritFromLine:
    twoFiles->inheritAttributesFromLines(*fg1, *fg2, colList, merge);
    break;
  case vec_inheritFromPoint:
    twoFiles->inheritAttributesFromPoints(*fg1, *fg2, colList, merge);
    break;
  default:
    break;
  }
  return true;
}

TgobArray* TutilityVec::getG() {
  switch (topid) {
  case vec_topology:
    if (id == vec_topotidy || id == vec_topomerge || id == vec_topoouter)
      return fg2 ? fg2.get() : fg;
    if (id == vec_toposnap) return fg1.get();
    return fg;
  case vec_intersect:
    if (fstep < 2 || !twoFiles) return fg;
    switch (intersectResult) {
    case ir_all:
      return &twoFiles->allPolys();
    case ir_both:
      return &twoFiles->getAandB();
    case ir_first:
      return &twoFiles->getA();
    case ir_second:
      return &twoFiles->getB();
    case ir_notFirst:
      return &twoFiles->getNotA();
    case ir_notSecond:
      return &twoFiles->getNotB();
    default:
      return fg;
    }
  case vec_inherit:
  case vec_labels:
    return fg1.get();
  default:
    return fg;
  }
}

// ---------------------------------------------------------------------------
// The hierarchy's levels.

void TutilityVec::getLevelCaption(TStrings& list, Tgob& ob) {
  list.clear();
  for (int32_t c : colList) {
    const std::string s = ob.getcol(c);
    if (s.empty()) {
      list.emplace_back();
      continue;
    }
    std::string part(1, s[0]);
    int32_t cls = charClassUV(s[0]);
    for (size_t k = 1; k < s.size(); ++k) {
      const int32_t kc = charClassUV(s[k]);
      if (kc == cls) {
        part += s[k];
      } else if (kc != 3) {
        list.push_back(part);
        part.assign(1, s[k]);
        cls = kc;
      }
    }
    list.push_back(part);
  }
}

void TutilityVec::doNeedLevel(TlinkLite* link) {
  if (!link) return;
  link->level = 0;
  if (link->leftid < 0 || link->rightid < 0 || !fg1) return;
  Tgob* l = fg1->getItem(link->leftid);
  Tgob* r = fg1->getItem(link->rightid);
  if (!l || !r) return;
  if (!leftList) leftList = std::make_unique<TStrings>();
  if (!rightList) rightList = std::make_unique<TStrings>();
  getLevelCaption(*leftList, *l);
  getLevelCaption(*rightList, *r);
  link->level = 1;
  for (size_t i = 0; i < leftList->size() && i < rightList->size(); ++i) {
    if ((*leftList)[i] != (*rightList)[i]) break;
    link->level = int32_t(i) + 2;
  }
}

std::string TutilityVec::deletedMessage(int32_t n) {
  const std::string tail =
      osExists() ? osText().wd("utility", " objects deleted") : " objects deleted";
  return std::to_string(n) + tail;
}

// ---------------------------------------------------------------------------
// Transform: the frame, then the code.

bool TutilityVec::Transform(TgobArray& g, int32_t code) {
  setproc("Transform");
  ProcGuard guard(*this);
  if (refuse(g, code)) return guard.fail();
  {
    TvecFrame frame(*this);
    const int32_t group = code / 100;
    const bool clip = code == vec_cliptobox || code == vec_cliptopoly;
    const bool snapped =
        code != vec_textheight && code != vec_textrotation && code != vec_textjustify;
    // Operations that move or read each vertex by itself need no shared
    // grid: they work on the vertices as they were (the snap still drops
    // repeated points and parts left too short). The others work on the grid
    // and give back every vertex they leave where the snap put it.
    const bool pointwise = code == vec_polygonstopoints || code == vec_linestopoints ||
                           code == vec_pointstoline || code == vec_shift || code == vec_stretch ||
                           code == vec_pointtocircle || code == vec_linestopoints2 ||
                           code == vec_resamplefixed || code == vec_resamplelossless;
    if (group == vec_labels || group == vec_text) {
      TgobArray& target = labelTarget(g, code);
      if (snapped) {
        frame.snapTo(target);
        frame.putBack(target);
      }
      doLabels(target, code);
      target.updateBounds();
    } else if (clip) {
      // A clip reads a snapped copy: the caller's drawing stays as it was.
      // The box keeps only objects whose bounds meet it, so only those are
      // copied, each marked with its place in g.
      fwork = std::make_unique<TgobArray>();
      if (code == vec_cliptobox) {
        copyNearBoxUV(g, *fwork, clipx1, clipy1, clipx2, clipy2);
        fsourceUids.assign(size_t(g.count()), 0);
        for (int32_t i = 0; i < g.count(); ++i)
          if (Tgob* ob = g.getItem(i)) fsourceUids[size_t(i)] = ob->uid;
      } else
        fwork->copy(g);
      frame.snapTo(*fwork);
      if (code == vec_cliptobox) dropNearBoxMarksUV(*fwork);
      doGeometry(*fwork, code);
      if (fg1) frame.putBack(*fg1);
      fwork.reset();
      fsourceUids.clear();
    } else {
      frame.snapTo(g);
      if (pointwise) frame.putBack(g);
      doGeometry(g, code);
      if (!pointwise) frame.putBack(g);
      g.updateBounds();
    }
  }
  log("transform end");
  return true;
}

} // namespace korvane
