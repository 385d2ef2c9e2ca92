// The cell grid generator: generateCells, cellCount and TgeneratePanel.
#include "utilities/vector/r_generatePanel.h"

#include <algorithm>
#include <cmath>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "formats/r_shp.h"
#include "graphics/r_view.h"
#include "layers/ui/r_projChoose.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick_buttons.h"
#include "ui/frame/r_sidePanel.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

constexpr double kRoot3GP = 1.7320508075688772;

// The grid's columns, rows and steps; false when not defined.
struct TgridShapeGP {
  double n = 0, m = 0, dx = 0, dy = 0;
};

bool gridShapeGP(const TcellGrid& p, TgridShapeGP& s) {
  const double e = p.edge, h = p.cellheight, gap = p.gap, W = p.wid, H = p.hei;
  for (double v : {p.xc, p.yc, e, h, gap, W, H})
    if (!std::isfinite(v)) return false;
  if (e <= 0 || W <= 0 || H <= 0 || (p.option == 2 && h <= 0)) return false;
  switch (p.option) {
  case 0:
    s.dx = e * kRoot3GP + gap;
    s.dy = 1.5 * e + kRoot3GP * gap / 2;
    if (!(s.dx > 0) || !(s.dy > 0)) return false;
    s.n = std::trunc((W + gap) / s.dx);
    s.m = std::trunc((H - e / 2) / s.dy);
    break;
  case 1:
    s.dx = e / 2 + gap * kRoot3GP / 2;
    s.dy = e * kRoot3GP / 2 + 1.5 * gap;
    if (!(s.dx > 0) || !(s.dy > 0)) return false;
    s.n = std::trunc((W + gap / kRoot3GP) / s.dx);
    s.m = std::trunc((H + gap) / s.dy);
    break;
  case 2:
    s.dx = e + gap;
    s.dy = h + gap;
    if (!(s.dx > 0) || !(s.dy > 0)) return false;
    s.n = std::trunc((W + gap) / s.dx);
    s.m = std::trunc((H + gap) / s.dy);
    break;
  default:
    return false;
  }
  if (!std::isfinite(s.n) || !std::isfinite(s.m)) return false;
  s.n = std::max(0.0, s.n);
  s.m = std::max(0.0, s.m);
  return true;
}

void ringGP(TgobArray& g, std::initializer_list<xyrec> pts) {
  Txyvalues ring(pts);
  ring.push_back(ring.front());
  g.add(o_polyGon, ring);
}

std::string countTextGP(double n) {
  return fixedText(n, 0);
}

} // namespace

double cellCount(const TcellGrid& p) {
  TgridShapeGP s;
  if (!gridShapeGP(p, s)) return -1;
  return s.n * s.m;
}

bool generateCells(const TcellGrid& p, TgobArray& g, std::string& why) {
  g.clear();
  why.clear();
  TgridShapeGP s;
  if (!gridShapeGP(p, s)) {
    why =
        osText().wd("utility", "these values give no grid: every size must be above 0 and the gap "
                               "must leave a positive step between cells");
    return false;
  }
  const double cells = s.n * s.m;
  if (cells > maxGridCells) {
    why = osText().wd("utility", "these values would make") + " " + countTextGP(cells) + " " +
          osText().wd("utility", "cells; at most") + " " + countTextGP(maxGridCells) + " " +
          osText().wd("utility", "are made");
    return false;
  }
  // An area narrower or lower than one cell: no cells (the other count may
  // be any size).
  if (cells == 0) return true;
  const auto n = int32_t(s.n), m = int32_t(s.m);
  const double e = p.edge, h = p.cellheight, gap = p.gap, W = p.wid;
  g.ignoreUpdateBounds = true;
  if (p.option == 0) {
    // The pattern's outline is centred on (xc, yc): full odd rows reach half
    // a step further right than the even ones.
    const bool shortOdd = s.dx / 2 > W - (n * s.dx - gap);
    const double width = n * s.dx - gap + (m > 1 && !shortOdd ? s.dx / 2 : 0);
    const double height = (m - 1) * s.dy + 2 * e;
    const double x0 = p.xc - width / 2, y0 = p.yc - height / 2;
    for (int32_t i = 0; i < m; ++i) {
      const bool odd = (i % 2) == 1;
      const int32_t cnt = odd && shortOdd ? n - 1 : n;
      const double y = y0 + i * s.dy;
      for (int32_t j = 0; j < cnt; ++j) {
        const double x = x0 + (odd ? s.dx / 2 : 0) + j * s.dx;
        ringGP(g, {{x, y + e / 2},
                   {x, y + 1.5 * e},
                   {x + e * kRoot3GP / 2, y + 2 * e},
                   {x + e * kRoot3GP, y + 1.5 * e},
                   {x + e * kRoot3GP, y + e / 2},
                   {x + e * kRoot3GP / 2, y}});
      }
    }
  } else if (p.option == 1) {
    // n triangles a column step apart span (n - 1) steps and one edge.
    const double x0 = p.xc - ((n - 1) * s.dx + e) / 2, y0 = p.yc - (m * s.dy - gap) / 2;
    const double th = e * kRoot3GP / 2;
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = 0; j < n; ++j) {
        const double x = x0 + j * s.dx, y = y0 + i * s.dy;
        if ((i + j) % 2 == 0)
          ringGP(g, {{x, y}, {x + e / 2, y + th}, {x + e, y}});
        else
          ringGP(g, {{x, y + th + gap / 2}, {x + e, y + th + gap / 2}, {x + e / 2, y + gap / 2}});
      }
  } else {
    const double x0 = p.xc - (n * e + (n - 1) * gap) / 2, y0 = p.yc - (m * h + (m - 1) * gap) / 2;
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = 0; j < n; ++j) {
        const double x = x0 + j * (e + gap), y = y0 + i * (h + gap);
        ringGP(g, {{x, y}, {x, y + h}, {x + e, y + h}, {x + e, y}});
      }
  }
  g.ignoreUpdateBounds = false;
  g.updateBounds();
  return true;
}

// ---- TgeneratePanel ----------------------------------------------------------

TgeneratePanel::TgeneratePanel(Tcontrol* owner)
    : TZQcontrol(owner), g(std::make_unique<TgobArray>()) {
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(900), osScreen().gp(600));
  auto box = [this](const char* caption, int32_t tag) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("utility", caption));
    b->asRadio = true;
    b->Tag = tag;
    b->setColour(appState().dlgColour);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  hexBox = box("hexagonal cells", 0);
  hexBox->setchecked(true);
  triBox = box("triangular cells", 1);
  rectBox = box("rectangular cells", 2);
  auto edit = [this](const char* text) {
    auto* e = new Tedit(this);
    e->setText(text);
    e->delay = 250;
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  xedit = edit("10000");
  yedit = edit("10000");
  widEdit = edit("1000");
  heiEdit = edit("1000");
  edgeEdit = edit("100");
  cellHeightEdit = edit("100");
  cellHeightEdit->setEnabled(false);
  gapedit = edit("0");
  bSet types;
  types.set(file_dra);
  types.set(file_shp);
  saveBut = new r_pick::TsaveFileButton(this, "generate", file_dra, types);
  saveBut->setCaption(osText().wd("utility", "Save as"));
  saveBut->onResult = [this](void*) { doClick(saveBut); };
  doGenerate(false);
  doResize();
}

TgeneratePanel::~TgeneratePanel() = default;

void TgeneratePanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TgeneratePanel::doResize() {
  if (!gapedit) return;
  int32_t y = 8;
  for (TcheckBox* b : {hexBox, triBox, rectBox}) {
    b->SetBounds(osScreen().gp(8), osScreen().gp(y), osScreen().gp(180), osScreen().gp(16));
    y += 20;
  }
  y = 68;
  for (Tedit* e : {xedit, yedit, widEdit, heiEdit, edgeEdit, cellHeightEdit, gapedit}) {
    e->SetBounds(osScreen().gp(120), osScreen().gp(y), osScreen().gp(60), osScreen().gp(20));
    y += 24;
  }
  saveBut->SetBounds(osScreen().gp(8), osScreen().gp(236), osScreen().gp(100), osScreen().gp(20));
}

void TgeneratePanel::doClick(void* sender) {
  setproc("doClick");
  if (sender == hexBox || sender == triBox || sender == rectBox) {
    auto* b = static_cast<TcheckBox*>(sender);
    for (TcheckBox* c : {hexBox, triBox, rectBox}) c->setchecked(c == b);
    grid.option = int32_t(b->Tag);
    cellHeightEdit->setEnabled(grid.option == 2);
    doGenerate(true);
  } else if (sender == saveBut) {
    saveTo(saveBut->filename());
  } else {
    struct {
      Tedit* e;
      double* v;
      bool positive;
    } const boxes[] = {{xedit, &grid.xc, false},     {yedit, &grid.yc, false},
                       {widEdit, &grid.wid, true},   {heiEdit, &grid.hei, true},
                       {edgeEdit, &grid.edge, true}, {cellHeightEdit, &grid.cellheight, true},
                       {gapedit, &grid.gap, false}};
    for (const auto& b : boxes) {
      if (sender != b.e) continue;
      double d = 0;
      if (osNumbers().StrToDouble(b.e->text(), d) && std::isfinite(d) && (!b.positive || d > 0)) {
        *b.v = d;
        doGenerate(true);
      }
    }
  }
  setproc("");
}

void TgeneratePanel::doGenerate(bool repaint) {
  generateCells(grid, *g, status);
  saveBut->setEnabled(status.empty());
  log("cells " + std::to_string(g->count()) + (status.empty() ? "" : " refused: " + status));
  if (repaint) Invalidate();
}

bool TgeneratePanel::saveTo(const std::string& filename) {
  if (filename.empty()) return false;
  if (!status.empty()) {
    yo(status);
    return false;
  }
  // A shapefile names the program's chosen system (the National Grid unless
  // another is chosen) in its ".prj".
  int32_t projType = p_UKgrid, epsg = 0;
  projCode(settings().readString("preferences", "projection", "UK National Grid"), projType, epsg);
  if (epsg <= 0) epsg = std::max(0, epsgOfProjType(projType));
  if (!SaveVectorFile(*g, epsg, filename)) {
    const std::string why = g->err().empty() ? os.err : g->err();
    yo(osText().wd("utility", "could not write") + " " + filename +
       (why.empty() ? "" : ": " + why));
    return false;
  }
  log("cells saved " + filename);
  done();
  return true;
}

void TgeneratePanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  const char* captions[] = {"X ordinate of centre", "Y ordinate of centre", "width of area",
                            "height of area",       "length of cell edge",  "cell height",
                            "gap between cells"};
  Tedit* edits[] = {xedit, yedit, widEdit, heiEdit, edgeEdit, cellHeightEdit, gapedit};
  for (int32_t k = 0; k < 7; ++k) {
    Tedit* e = edits[k];
    const std::string c = osText().wd("utility", captions[k]);
    canvas.Font.Color = e->enabled() ? clBlack : clSilver;
    const int32_t ty = e->Top() + (e->Height() - canvas.TextHeight("X")) / 2;
    canvas.TextOut(e->Left() - osScreen().gp(4) - canvas.TextWidth(c), ty, c);
    canvas.TextOut(e->Left() + e->Width() + osScreen().gp(4), ty, "m");
  }
  canvas.Font.Color = clBlack;
  // The preview box.
  const TRect box{osScreen().gp(200), osScreen().gp(8), Width() - osScreen().gp(8),
                  Height() - osScreen().gp(8)};
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.Pen.Color = clGray;
  canvas.Rectangle(box);
  if (!status.empty()) {
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = clRed;
    canvas.TextOut(box.left + osScreen().gp(8), box.top + osScreen().gp(8), status);
    return;
  }
  const double bw = std::max(1, box.right - box.left), bh = std::max(1, box.bottom - box.top);
  const double gw = g->x2 - g->x1, gh = g->y2 - g->y1;
  const double mp = 1.1 * std::max(gw / bw, gh / bh);
  if (g->count() == 0 || !(mp > 0)) return;
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  canvas.Pen.Color = clBlack;
  canvas.Brush.Color = clWhite;
  Tpoints pts;
  for (int32_t i = 0; i < g->count(); ++i) {
    Tgob* ob = g->getItem(i);
    if (!ob || ob->xy.empty()) continue;
    pts.clear();
    for (const xyrec& p : ob->xy[0])
      pts.push_back({int32_t(std::lround(cx + (p.x - grid.xc) / mp)),
                     int32_t(std::lround(cy - (p.y - grid.yc) / mp))});
    canvas.Polygon(pts.data(), int32_t(pts.size()));
  }
}

} // namespace korvane
