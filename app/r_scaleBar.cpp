// The scale bar: its scale arithmetic (neat-scale menu rows, the slider's
// proposal), its go-to rows, and the control that draws and handles it.
#include "app/r_scaleBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "platform/gdi/dc.h"
#include "platform/vcl/application.h"
#include "project/ui/r_navCommands.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

const Tunits& sbUnits() {
  static const Tunits fallback;
  return units ? *units : fallback;
}

} // namespace

std::vector<TscaleRow> scaleBarNeatRows(double scale, int32_t rowsBefore, int32_t& topy) {
  // Each value is formed as factor x 10^decade (rounded once it is 100 or
  // more), so no rounding error builds up along the 141 steps.
  static const double cycle[14] = {1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9};
  std::vector<TscaleRow> rows;
  topy = -1;
  if (!(scale > 0) || !std::isfinite(scale)) return rows;
  auto value = [&](int32_t i) {
    const double v = cycle[i % 14] * std::pow(10.0, i / 14);
    return v >= 100 ? std::nearbyint(v) : v;
  };
  int32_t c = rowsBefore;
  for (int32_t i = 0; i < 141; ++i) {
    const double x = value(i);
    if (scale / 5 <= x && x <= scale * 5) {
      rows.push_back({sbUnits().scalestr(x), int64_t(std::llround(x))});
      ++c;
    }
    if (value(i + 1) >= scale && topy < 0) topy = c;
  }
  return rows;
}

double scaleBarProposal(double scale, double fraction) {
  if (!(scale > 0) || !std::isfinite(scale)) return 0;
  const double f = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
  const double la = std::log(scale / 25), lb = std::log(scale * 25);
  return sbUnits().NeatScale(std::exp(la + (lb - la) * f));
}

} // namespace korvane

// ---------------------------------------------------------------------------
// The scale bar control.

namespace korvane {

namespace {

constexpr uint32_t kScaleHoverMs = 20, kScaleDelayMs = 10;
constexpr int32_t kScaleBarHeightDesign = 41;

int32_t sbBackground() {
  return osBlend().FadeColour(0x000080, 0xFFFFFF, 90);
}

std::string sbNav(const std::string& term) {
  return osText().wd("navigate", term);
}

TmenuItem3* sbGoto(TmenuItem3& parent, const std::string& caption, int32_t op) {
  return parent.add(caption, scaleGotoBase + op);
}

void sbEndGroup(TmenuItem3& m) {
  if (m.count()) m.getMi(m.count() - 1)->endOfGroup = true;
}

std::string sbQuoted(const std::string& s) {
  return "\"" + s + "\"";
}

} // namespace

void scaleBarGotoRows(TmenuItem3& root, const TscaleMenuFacts& f) {
  sbGoto(root, sbNav("return to the initial project viewpoint"), 8);
  if (f.moreThanOneView) sbGoto(root, sbNav("return to the previous view (Backspace)"), 9);
  sbGoto(root, sbNav("go to coordinate"), 1);
  sbGoto(root, sbNav("go to what3words location"), 14)->enabled = f.w3wOffered;
  if (!f.liveHasObjects && f.searchable.size() == 1) {
    sbGoto(root, sbNav("go to object in") + " " + sbQuoted(f.searchable[0].second),
           200 + f.searchable[0].first);
  } else if (f.liveHasObjects || f.searchableVectors) {
    if (f.searchableVectors || !f.searchable.empty()) {
      TmenuItem3* sub = sbGoto(root, sbNav("go to object"), 11);
      if (f.searchable.size() < 20) {
        if (f.liveHasObjects) sbGoto(*sub, sbNav("go to live layer object"), 4)->endOfGroup = true;
        for (const auto& [pos, name] : f.searchable)
          sbGoto(*sub, sbNav("go to object in") + " " + sbQuoted(name), 200 + pos);
        sbEndGroup(*sub);
        sbGoto(*sub, sbNav("go to object in any layer"), 6);
      }
    } else {
      sbGoto(root, sbNav("go to live layer object"), 4);
    }
  }
  if (f.markersVisible) sbGoto(root, sbNav("go to marker"), 7);
  sbEndGroup(root);
  sbGoto(root, sbNav("add this viewpoint to default system gazetteer"), 15);
  sbGoto(root, sbNav("add this viewpoint to project gazetteer"), 5);
  if (!f.projectGaz.empty()) {
    TmenuItem3* sub = root.add(sbNav("go to project gazetteer location"), 0);
    for (size_t n = 0; n < f.projectGaz.size() && n <= 20; ++n)
      sbGoto(*sub, f.projectGaz[n].first, 20 + int32_t(n))->hint = f.projectGaz[n].second;
    if (f.projectGaz.size() > 21) {
      sub->add("-", 0);
      sbGoto(*sub, sbNav("more locations") + "...", 99);
    }
  }
  if (!f.sysGaz.empty()) {
    TmenuItem3* sub = root.add(sbNav("go to system gazetteer location"), 0);
    for (size_t k = 0; k < f.sysGaz.size(); ++k) {
      TmenuItem3* g = sbGoto(*sub, f.sysGaz[k].name, 100 + int32_t(k));
      if (f.sysGaz[k].places.size() < 20)
        for (size_t n = 0; n < f.sysGaz[k].places.size(); ++n)
          sbGoto(*g, f.sysGaz[k].places[n].first, 50 + int32_t(n))->hint =
              f.sysGaz[k].places[n].second;
    }
  }
  sbEndGroup(root);
  const size_t nl = f.layers.size();
  if (nl <= 1 && f.liveHasObjects) sbGoto(root, sbNav("zoom to extent of the live layer"), 399);
  if (nl == 1) sbGoto(root, sbNav("zoom to extent of") + " " + sbQuoted(f.layers[0]), 300);
  if (nl > 1) {
    TmenuItem3* sub = sbGoto(root, sbNav("zoom to extent of") + "...", 12);
    if (nl < 20) {
      if (f.liveHasObjects) sbGoto(*sub, osText().wd("general", "live layer"), 399);
      for (size_t n = 0; n < nl; ++n) sbGoto(*sub, f.layers[n], 300 + int32_t(n));
    }
  }
  if (!f.asLL) {
    TmenuItem3* sub = sbGoto(root, sbNav("other scales"), 2);
    sub->endOfGroup = true;
    sbGoto(*sub, sbNav("custom scale"), 2)->endOfGroup = true;
    static const int64_t fixed[14] = {5000000, 1000000, 500000, 100000, 50000, 10000, 5000,
                                      1000,    500,     100,    50,     10,    5,     1};
    for (int64_t s : fixed) sub->add(sbUnits().scalestr(double(s)), s);
  }
}

TscalePanel::TscalePanel(Tcontrol* owner) : TZQcontrol(owner) {
  root = std::make_unique<TmenuItem3>();
  SetHeight(osScreen().gp(kScaleBarHeightDesign));
}

TscalePanel::~TscalePanel() {
  stopTimer();
  delayTimer.reset();
  if (qm) closeQuickMenu(qm);
  root.reset();
}

double TscalePanel::currentScale() const {
  return view ? view->scale() : 0;
}

void TscalePanel::setAsLL(bool on) {
  fasLL = on;
  Invalidate();
}

void TscalePanel::stopTimer() {
  timer.reset();
}

void TscalePanel::startTimer() {
  if (timer) return;
  timer = std::make_unique<Ttimer>();
  timer->SetInterval(kScaleHoverMs);
  timer->SetOnTimer([this](Ttimer&) { doTimer(); });
}

void TscalePanel::setCoord(const std::string& text) {
  if (isLL) fasLL = isLL();
  coordText = text;
  InvalidateRect({0, 0, Width(), osScreen().gp(13)});
}

std::string TscalePanel::bandText() const {
  if (!coordText.empty()) return coordText;
  // Worked out at each paint, so the band follows the view as it moves.
  return osText().wd("map", "map centre") + ": " + (centreText ? centreText(fasLL) : std::string());
}

// The mini scale bar leaves the text centred; the bar's texts start at their x.
static void sbAlignLeft(Tcanvas& canvas) {
  if (Tdc* dc = canvas.Handle()) dc->SetTextAlign(TA_LEFT | TA_TOP);
}

// The scale texts are spaced by 3 % of the font's height.
static void sbSpacing(Tcanvas& canvas, bool on) {
  if (Tdc* dc = canvas.Handle())
    dc->SetTextCharacterExtra(on ? int32_t(std::lround(0.03 * canvas.TextHeight("Xg"))) : 0);
}

void TscalePanel::paintBand(Tcanvas& canvas) {
  const int32_t h = osScreen().gp(13), W = Width();
  sbAlignLeft(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(sbBackground());
  canvas.FillRect({0, 2, W - 1, h + 1});
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = 0;
  canvas.Font.Color = TColor(coordText.empty() ? 0x808080 : 0);
  canvas.Brush.Style = bsClear;
  canvas.TextOut(4, 2 + (h - 1 - canvas.TextHeight("Xg")) / 2, bandText());
}

void TscalePanel::Paint(Tcanvas& canvas) {
  const int32_t W = Width(), H = Height(), h = osScreen().gp(13);
  if (isLL) fasLL = isLL();
  const int32_t bg = sbBackground();
  // The lower part is drawn at (0, h); bw, bh are its size.
  const int32_t bw = W, bh = H - h;
  auto arrowAndLine = [&] {
    sbAlignLeft(canvas);
    canvas.Font.Name = "Arial";
    canvas.Font.SetSize(osScreen().fontsize(7));
    canvas.Font.Style = 0;
    canvas.Font.Color = TColor(0);
    canvas.Brush.Style = bsClear;
    const std::string arrow = "\u25BA";
    canvas.TextOut(bw - osScreen().gp(6) - canvas.TextWidth(arrow) / 2,
                   h + (bh - canvas.TextHeight(arrow)) / 2, arrow);
    canvas.Pen.Color = TColor(0xF0F0F0);
    canvas.MoveTo(0, h);
    canvas.LineTo(bw, h);
  };
  try {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(bg);
    canvas.FillRect({0, 0, W, 2});
    canvas.Pen.Color = TColor(0x808080);
    for (int32_t i = 0; i < W - 1; i += 2) canvas.SetPixel(i, 0, TColor(0x808080));
    canvas.Brush.Color = TColor(bg);
    canvas.FillRect({0, h, bw, H});
    if (fasLL) {
      arrowAndLine();
      canvas.Font.Name = osScreen().fontname();
      canvas.Font.SetSize(osScreen().fontsize());
      canvas.Pen.Color = TColor(0);
      if (currentScale() > 0)
        osCanvas().DrawMiniScaleBar(canvas, osScreen().gp(8), h + bh - osScreen().gp(5), bw - 100,
                                    currentScale(), true);
      box = {bw - osScreen().gp(16), h, bw, bh};
    } else {
      slideBox = {osScreen().gp(4), osScreen().gp(4), bw - osScreen().gp(80),
                  bh - osScreen().gp(2)};
      slideHitBox = {slideBox.left, slideBox.top + h, slideBox.right, slideBox.bottom + h};
      const bool sliding = hit == sbHit_slider && slidescale > 0;
      const TRect sb = slideHitBox;
      if (sliding) {
        // The wedge rises from left to right; drawn at twice the size and
        // stretched down with halftone, so its slope is smooth.
        const int32_t k = osScreen().gp(12), sw = 2 * (sb.right - sb.left),
                      sh = 2 * (sb.bottom - sb.top);
        if (!slidebm) slidebm = std::make_unique<Tbitmap>();
        slidebm->SetSize(std::max(sw, 1), std::max(sh, 1));
        Tcanvas& wc = slidebm->Canvas();
        wc.Brush.Style = bsSolid;
        wc.Brush.Color = TColor(bg);
        wc.FillRect({0, 0, sw, sh});
        wc.Brush.Color = TColor(0x000080);
        wc.Pen.Style = psClear;
        const TPoint wedge[3] = {{0, sh - k}, {sw, k}, {sw, sh - k}};
        wc.Polygon(wedge, 3);
        wc.Pen.Style = psSolid;
        if (Tdc* dc = canvas.Handle()) dc->SetStretchBltMode(HALFTONE);
        canvas.StretchDraw(sb, *slidebm);
        canvas.Brush.Style = bsClear;
        canvas.Font.Name = osScreen().fontname();
        canvas.Font.SetSize(osScreen().fontsize());
        canvas.Font.Style = 0;
        canvas.Font.Color = TColor(0x0000FF);
        sbSpacing(canvas, true);
        canvas.TextOut(osScreen().gp(2), h + osScreen().gp(4), sbUnits().scalestr(slidescale));
        sbSpacing(canvas, false);
      }
      canvas.Pen.Color = TColor(0);
      canvas.MoveTo(bw - 1, h);
      canvas.LineTo(bw - 1, H);
      canvas.Font.Name = osScreen().fontname();
      canvas.Font.SetSize(osScreen().fontsize());
      canvas.Font.Color = TColor(0);
      canvas.Brush.Style = bsClear;
      if (!sliding && currentScale() > 0)
        osCanvas().DrawMiniScaleBar(canvas, osScreen().gp(8), h + bh - osScreen().gp(5), bw - 100,
                                    currentScale());
      sbAlignLeft(canvas);
      const double shown = sliding ? slidescale : currentScale();
      if (shown > 0) {
        canvas.Font.Style = sliding ? 0 : fsBold;
        canvas.Font.Color = TColor(0);
        const std::string s = sbUnits().scalestr(shown);
        sbSpacing(canvas, true);
        if (Tdc* dc = canvas.Handle()) dc->SetTextAlign(TA_RIGHT | TA_TOP);
        canvas.TextOut(bw - osScreen().gp(16), h + 2 + (bh - 2 - canvas.TextHeight(s)) / 2, s);
        sbAlignLeft(canvas);
        sbSpacing(canvas, false);
      }
      arrowAndLine();
      box = {W - osScreen().gp(16), 0, W, H};
    }
    paintBand(canvas);
    canvas.Pen.Color = TColor(0);
    canvas.MoveTo(W - 1, 0);
    canvas.LineTo(W - 1, H);
  } catch (...) {
    // The bar keeps what was drawn.
  }
}

void TscalePanel::MouseMove(TShiftState shift, int32_t px, int32_t py) {
  TZQcontrol::MouseMove(shift, px, py);
  doMouseMove(px, py);
}

void TscalePanel::MouseUp(TMouseButton button, TShiftState shift, int32_t px, int32_t py) {
  TZQcontrol::MouseUp(button, shift, px, py);
  doMouseUp();
}

void TscalePanel::MouseLeave() {
  TZQcontrol::MouseLeave();
  doLeave();
}

static bool sbInside(const TRect& r, int32_t px, int32_t py) {
  return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
}

void TscalePanel::doMouseMove(int32_t px, int32_t py) {
  const int32_t before = hit;
  hit = sbHit_none;
  x = px;
  y = py;
  if (sbInside(box, px, py)) {
    sethand(true);
    startTimer();
    hit = sbHit_menu;
  } else {
    stopTimer();
    if (qm) closeQuickMenu(qm);
    if (!fasLL && sbInside(slideHitBox, px, py)) {
      sethand(true);
      hit = sbHit_slider;
      startTimer();
    } else {
      sethand(false);
    }
  }
  if (hit != before) {
    if (hit != sbHit_slider) slidescale = 0;
    Invalidate();
  }
}

void TscalePanel::doTimer() {
  if (!timer) return;
  if (timer->Tag > 0 && lastx == x && lasty == y) {
    stopTimer();
    if (hit == sbHit_menu) {
      if (qm) return;
      InitMenu(*root);
      qm = new TquickMenu(this, root.get(), &qm);
      qm->noCloseControl = this;
      if (!fasLL) qm->highlight(int32_t(std::llround(currentScale())));
      qm->onMenuClick = [this, hnd = Handle()](Tcontrol*, TmenuItem3* item) {
        if (Tcontrol::FromHandle(hnd) == this) doMenu(item);
      };
      qm->onMouseleave2 = [this](Tcontrol*) { doLeaveMenu(); };
      qm->show(std::max(0, topy));
      qm->BringToFront();
      if (navman) {
        const TPoint p = ClientToScreen({Width(), Height() - osScreen().gp(18)});
        navman->screenx = p.x;
        navman->screeny = p.y;
      }
    } else if (hit == sbHit_slider) {
      const double w = double(slideHitBox.right - slideHitBox.left);
      const double fr = w > 0 ? (x - slideHitBox.left) / w : 0;
      slidescale = scaleBarProposal(currentScale(), fr);
      InvalidateRect({0, 0, slideHitBox.right, Height()});
    }
    return;
  }
  lastx = x;
  lasty = y;
  ++timer->Tag;
}

void TscalePanel::doMouseUp() {
  if (hit != sbHit_slider || !(slidescale > 0) || !view) return;
  view->setscale(slidescale);
  slidescale = 0;
  if (onNeedRedraw) onNeedRedraw(*this);
  if (onUpdatescale) onUpdatescale(*this);
  Invalidate();
}

void TscalePanel::doLeave() {
  stopTimer();
  if (qm && !qm->MouseInMenu()) closeQuickMenu(qm);
  hit = sbHit_none;
  slidescale = 0;
  if (isLL) fasLL = isLL();
  coordText.clear();
  Invalidate();
}

void TscalePanel::doLeaveMenu() {
  if (qm) closeQuickMenu(qm);
}

void TscalePanel::InitMenu(TmenuItem3& menu) {
  menu.clear();
  TscaleMenuFacts f;
  if (projectGaz)
    for (const std::string& line : *projectGaz) {
      const size_t eq = line.find('=');
      f.projectGaz.emplace_back(line.substr(0, eq),
                                eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
  // The key lives in the secret store; a key left in the settings moves there.
  f.w3wOffered = what3wordsOffered();
  if (onFacts) onFacts(f);
  f.asLL = fasLL;
  if (navman && f.markersVisible) navman->markers = f.markers;
  scaleBarGotoRows(menu, f);
  topy = -1;
  if (fasLL) return;
  for (const TscaleRow& r : scaleBarNeatRows(currentScale(), menu.count(), topy))
    menu.add(r.caption, r.id);
}

void TscalePanel::doMenu(TmenuItem3* item) {
  if (!item) return;
  if (navman) navman->projectGaz = projectGaz;
  const int64_t id = item->id;
  if (id < scaleGotoBase || id > scaleGotoBase + 999) {
    if (view && id > 0) view->setscale(double(id));
    if (onNeedRedraw) onNeedRedraw(*this);
    if (onUpdatescale) onUpdatescale(*this);
    if (qm) closeQuickMenu(qm);
    Invalidate();
    return;
  }
  operation = int32_t(id % 1000);
  pendingCaption = operation >= 20 && operation <= 199 ? item->caption : std::string();
  key = item->hint;
  if (qm) closeQuickMenu(qm);
  delayTimer = std::make_unique<Ttimer>();
  delayTimer->SetInterval(kScaleDelayMs);
  delayTimer->SetOnTimer([this](Ttimer& t) {
    t.SetEnabled(false);
    const int32_t op = operation;
    const std::string text = key, caption = pendingCaption;
    key.clear();
    if (navman) {
      navman->doCommand(op, text);
      if (!caption.empty()) navman->pendingGazLoc = caption;
    }
  });
}

} // namespace korvane
