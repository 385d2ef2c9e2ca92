// The tool palette: the process-wide edit colour, the style picker stand-in,
// the option-key helpers, construction, the standard tool set, layout, tool
// choice, the mouse, the enabled and minimised states and the colour
// readout.
#include "tools_ui/r_toolPick.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "backup/r_backUp.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "foundation/r_messages.h"
#include "foundation/r_numberText.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "tools_ui/r_brushEdit.h"
#include "tools_ui/r_gobEdit.h"
#include "tools_ui/r_quickColours.h"
#include "tools_ui/r_toolInfo.h"
#include "tools_ui/r_toolPick_internal.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "view/r_liveMan.h"
#include "view/r_toolMan.h"
#include "view/r_toolOptions.h"
#include "platform/core/text_case.h"

namespace korvane {

int32_t editColour = 0x00E6FFF6; // (246, 255, 230)

// ---------------------------------------------------------------------------
// Option-key helpers

namespace toolpick {

std::string keyDefault(const std::string& key, const std::string& group) {
  for (const TtoolOptionKey& k : toolOptionKeys())
    if (group == k.group && key == k.key) return k.def;
  return "";
}

bool readYes(const TZQini& ini, const std::string& key) {
  return readYesNo(ini, "options", key, keyDefault(key) == "yes");
}

void writeYes(TZQini& ini, const std::string& key, bool value) {
  writeYesNo(ini, "options", key, value);
}

void writeNumber(TZQini& ini, const std::string& key, double value) {
  ini.writestring("options", key, numberText(value, 6));
}

double readNumber(const TZQini& ini, const std::string& key) {
  double def = 0;
  parseNumber(keyDefault(key), def);
  return ini.readFloat("options", key, def);
}

int32_t readInt(const TZQini& ini, const std::string& key, const std::string& group) {
  double def = 0;
  parseNumber(keyDefault(key, group), def);
  return ini.readInteger(group, key, int32_t(def));
}

std::string numberText(double v, int32_t decimals) {
  return trimmedFixedText(v, decimals);
}

bool parseNumber(const std::string& text, double& v) {
  std::string s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  s = s.substr(b);
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.empty()) return false;
  double r = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), r);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(r)) return false;
  v = r;
  return true;
}

bool inRect(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

int32_t toolCaptionPoints() {
  return osScreen().fontsize();
}

} // namespace toolpick

using namespace toolpick;

// ---------------------------------------------------------------------------
// TtoolStylePick

TtoolStylePick::TtoolStylePick(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, osScreen().gp(200), naturalHeight());
}

void TtoolStylePick::pick(TmicroLibraryItem* style) {
  picked = style;
  current = style;
  Invalidate();
  if (onPick) onPick(*this);
}

int32_t TtoolStylePick::naturalHeight() const {
  return osScreen().gp(40);
}

void TtoolStylePick::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWhite;
  c.Pen.Color = clSilver;
  c.Pen.Style = psSolid;
  c.Rectangle(ClientRect());
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = clNavy;
  std::string s = osText().wd("styles", "no style");
  if (current) {
    s = osText().wd("styles", "style") + " " + std::to_string(current->UserStyleNum);
    if (!current->name.empty()) s += ": " + current->name;
  }
  c.TextOut(osScreen().gp(6), (Height() - c.TextHeight("Ag")) / 2, s);
}

// ---------------------------------------------------------------------------
// TtoolPick: construction

TtoolPick::TtoolPick(Tcontrol* owner, TZQini* aini, TmicroStyle* ams) : TZQcontrol(owner) {
  initEditUnit();
  ini = aini;
  fms = ams;
  if (ini) writeNumber(*ini, "cutter width", 0);
  fenabled = true;
  fqueryObType = 0;
  minwidth = osScreen().gp(80);
  toolHt = osScreen().gp(18);
  capH = osScreen().gp(12);
  selected = -1;
  flastTool = -1;
  bottomrow = 2;
  backColour = 0x00FAFAFA;
  SetColor(TColorRef(backColour));
  colour = backColour;
  polymax = linemax = pointmax = textmax = 9999;

  const auto click = [this](void* s) { doClick(s); };
  auto combo = [&]() {
    auto* b = new TcomboBox(this);
    b->onClick = click;
    b->Hide();
    return b;
  };
  auto check = [&](const std::string& caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("tools", caption));
    b->setColour(backColour);
    b->onClick = click;
    b->Hide();
    return b;
  };
  auto edit = [&]() {
    auto* e = new Tedit(this);
    e->onChange = click;
    e->Hide();
    return e;
  };
  linearBox = combo();
  areaBox = combo();
  decplacesBox = combo();
  AreaDecPlacesBox = combo();
  queryBox = new TlistBox(this);
  queryBox->SetItemHeight(osScreen().gp(14));
  queryBox->onClick = [this](Tcontrol&) { doClick(queryBox); };
  queryBox->Hide();
  pickBox = new TlistBox(this);
  pickBox->SetItemHeight(osScreen().gp(14));
  pickBox->SetMultiSelect(true);
  pickBox->setcheckList(true);
  pickBox->unselectColour = clWhite;
  pickBox->selectcolour = osBlend().FadeColour(0x00EAC8AC, clWhite, 20);
  pickBox->selectFontColour = clBlue;
  pickBox->onClick = [this](Tcontrol&) { doClick(pickBox); };
  pickBox->Hide();
  pickCheck = check("increment numeric ID");
  showAreaBox = check("show area");
  stylePick = new TtoolStylePick(this);
  stylePick->onPick = [this](TtoolStylePick& p) { doStylePick(p); };
  stylePick->Hide();
  diaBox = edit();
  diaBox->delay = 400;
  brushBox = combo();
  snapToExistingBox = check("snap to lines and polygons in passive layers");
  snapInfillBox = check("infill snapped vertices between clicks");
  snapAutoBox = check("automatic snap-to digitising");
  localBox = check("clip to enclosing live layer polygon");
  overlapBox = check("allow overlaps");
  clipToLiveBox = check("clip to live layer");
  clipToExistingBox = check("clip to existing lines and polygons");
  guideBox = check("show grid guides");
  distanceBox = check("show line length");
  segmentBox = check("show segment lengths");
  gridBox = check("snap to grid");
  gridsizeBox = edit();
  circleBox = check("show cursor circle, radius");
  circleBox->setcaption(circleBox->caption() + ":");
  circleEdit = edit();
  rangeBox = edit();
  rangeSlider = new TsliderLite(this);
  rangeSlider->max = 150;
  rangeSlider->backColour = backColour;
  rangeSlider->onChange = click;
  rangeSlider->Hide();
  closegapBox = check("close gaps at line ends");
  floodBox = check("allow flooding to screen edge");
  islandsBox = check("allow islands in new polygons");
  modifyIslandBox = check("allow islands in modified area of polygon");
  cutterIslandBox = check("retain islands formed by cutting");
  qc = new TquickColours(this, ini);
  qc->Hide();
  cutterBox = combo();
  selectBut = new Tbutton(this);
  selectBut->setCaption(osText().wd("select", "Select by criteria"));
  selectBut->onClick = click;
  selectBut->Hide();

  info = new TtoolInfo(this);
  info->backcolour = backColour;
  SetBounds(Left(), Top(), Width() > 0 ? Width() : osScreen().gp(240), osScreen().gp(300));
}

TtoolPick::~TtoolPick() = default;

void TtoolPick::defaultToolSet() {
  static const struct {
    const char* name;
    int32_t code;
  } tpSet[] = {{"pan", tool_pan},
               {"zoom", tool_zoom},
               {"polygon", tool_polygon},
               {"line", tool_line},
               {"point", tool_point},
               {"text", tool_text},
               {"edit", tool_edit},
               {"snap", tool_snap},
               {"join", tool_join},
               {"picker", 19},
               {"cutter", tool_cutter},
               {"tape", tool_tape},
               {"select", tool_select},
               {"polygon brush", tool_paintadd},
               {"modify brush", tool_paintmodify},
               {"eraser brush", tool_painterase}};
  for (const auto& t : tpSet) add(t.name, t.code);
  selected = -1;
  hit = -1;
  // Laid out at once: the owner may keep the size the palette was made with.
  if (Width() > minwidth) doResize();
}

void TtoolPick::add(const std::string& name, int32_t code) {
  list.push_back({osText().wd("tools", name), code});
}

// ---------------------------------------------------------------------------
// Layout

void TtoolPick::closeRow(int32_t first, int32_t end, int32_t row, int32_t& running, bool justified,
                         const std::vector<int32_t>& natural) {
  const int32_t n = end - first;
  if (n <= 0) return;
  int32_t grow = justified ? (Width() - running) / n : 0;
  if (!justified && row == bottomrow) {
    // Undo and redo keep room for their arrows: where the row leaves less,
    // its buttons give up part of their margins.
    const int32_t want = 2 * osScreen().gp(28) + 6, spare = Width() - running;
    if (spare < want) grow = std::max(osScreen().gp(6) - osScreen().gp(16), (spare - want) / n);
  }
  int32_t x = 0;
  const int32_t top = capH + row * toolHt;
  for (int32_t i = first; i < end; ++i) {
    const int32_t w = natural[size_t(i)] + grow;
    TRect r{x, top, x + w + 1, top + toolHt + 1};
    if (justified && i == end - 1) r.right = Width();
    box[size_t(i)] = r;
    x += w;
  }
  if (row == bottomrow) {
    const int32_t left = x + 2;
    const int32_t e = (Width() - left - 4) / 2;
    undoRect = {left, top + 1, left + e, top + toolHt - 2};
    redoRect = {left + e + 2, top + 1, x + 2 * e + 4, top + toolHt - 2};
  }
}

void TtoolPick::doResize() {
  columns = std::max(1, (Width() - 1) / std::max(1, minwidth));
  colwidth = Width() / columns;
  box.assign(list.size(), TRect{});
  undoRect = redoRect = TRect{};
  rows = 0;
  if (!list.empty()) {
    // Natural widths in the bold of the selected tool. A row also ends
    // before a caption that would leave fewer than `tight` pixels beside
    // each caption of the row, so that every caption fits its button; the
    // last row, which is not justified, before one that would run past the
    // palette's right edge.
    std::vector<int32_t> natural(list.size());
    std::vector<int32_t> text(list.size());
    Tbitmap measure(4, 4);
    Tcanvas& mc = measure.Canvas();
    mc.Font.Name = osScreen().fontname();
    mc.Font.SetSize(toolCaptionPoints());
    mc.Font.Style = fsBold;
    if (fontman) fontman->fontSpace(mc, 4);
    for (size_t i = 0; i < list.size(); ++i) {
      text[i] = mc.TextWidth(asciiUpper(list[i].caption));
      natural[i] = text[i] + osScreen().gp(16);
    }
    if (fontman) fontman->fontSpace(mc, 0);
    const int32_t tight = osScreen().gp(4);
    int32_t first = 0, row = 0, running = 0, least = 0;
    for (int32_t i = 0; i < int32_t(list.size()); ++i) {
      const size_t k = size_t(i);
      const bool full = i > 13 ? running + natural[k] > Width() : least + text[k] + tight > Width();
      if (((i == 6 || i == 13) || full) && i > first) {
        closeRow(first, i, row, running, true, natural);
        ++row;
        first = i;
        running = natural[k];
        least = text[k] + tight;
      } else {
        running += natural[k];
        least += text[k] + tight;
      }
    }
    // Undo and redo follow the last row.
    bottomrow = row;
    closeRow(first, int32_t(list.size()), row, running, false, natural);
    rows = row + 1;
  }
  fheight = rows * toolHt + capH;
  minimBox = {Width() - capH, 0, Width(), capH};
  if (selected < 0 && !list.empty() && ftool == 0) setTool(tool_pan);
  Invalidate();
}

void TtoolPick::Resize() {
  doResize();
  TZQcontrol::Resize();
}

void TtoolPick::refresh() {
  doResize();
  UpdateOptions();
}

// ---------------------------------------------------------------------------
// Tool choice

void TtoolPick::repaintEntry(int32_t index) {
  if (index >= 0 && index < int32_t(box.size())) InvalidateRect(box[size_t(index)]);
}

bool TtoolPick::isBrushTool() const {
  return ftool == tool_paintadd || ftool == tool_painterase || ftool == tool_paintmodify;
}

void TtoolPick::setTool(int32_t atool) {
  setproc("setTool");
  log("TtoolPick.settool " + osText().toolname(atool));
  if (ge) ge->finish();
  flastTool = ftool;
  ftool = atool;
  if (setProjectTool) setProjectTool(atool);
  const int32_t was = selected;
  selected = -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == atool) {
      selected = int32_t(i);
      break;
    }
  repaintEntry(was);
  repaintEntry(selected);
  UpdateOptions();
  if (toolMan) {
    toolMan->liveManRef().clearRedrawRect();
    if (atool == tool_cutter || atool == tool_join || isBrushTool()) prepareBrushTool();
  }
  if (onTool) onTool(this);
  if (info) info->setText(key);
  setproc("");
}

void TtoolPick::prepareBrushTool() {
  // The brush tool object belongs to a later part: the tool manager makes it
  // through its maker seam and has it read its options.
  if (!toolMan->ops(tk_brush)) toolMan->settool(ftool);
  brushReread();
}

void TtoolPick::brushReread() {
  if (!toolMan) return;
  if (TviewOps* o = toolMan->ops(tk_brush); o && toolMan->onToolOptions)
    toolMan->onToolOptions(tk_brush, *o, ftool);
}

void TtoolPick::doChanged(TzqObject* sender) {
  const std::string cls = sender ? sender->getClassName() : "";
  if (cls != "TlayerPanel") {
    UpdateOptions();
  } else if (ftool == tool_select) {
    const int32_t keep = selectOption;
    selectOption = 9;
    UpdateOptions();
    selectOption = keep;
  }
}

void TtoolPick::projectChanged() {
  if (ini) writeNumber(*ini, "cutter width", 0);
  UpdateOptions();
}

void TtoolPick::setms(TmicroStyle* ams) {
  fms = ams;
  UpdateOptions();
}

void TtoolPick::setEnabled(bool flag) {
  fenabled = flag;
  if (info) {
    info->SetEnabled(flag);
    if (!flag) info->Show();
    info->Invalidate();
  }
  Invalidate();
}

void TtoolPick::setMinimize(bool flag) {
  fminimized = flag;
  InvalidateRect(minimBox);
  if (onMinimize) onMinimize(this);
}

int32_t TtoolPick::currentHeight() const {
  return fminimized ? fheight : Height();
}

void TtoolPick::updateScale(TzqObject* sender) {
  Repaint();
  if (sender && onScaleChanged) onScaleChanged(view);
}

void TtoolPick::doBrushChange(double diameter) {
  brushDia = diameter;
  if (diaBox) diaBox->setText(numberText(brushDia, 1));
  InvalidateRect(tempbox);
}

void TtoolPick::doBackUpChange() {
  InvalidateRect(undoRect);
  InvalidateRect(redoRect);
}

int32_t TtoolPick::brushRadius() const {
  if (brushAsMetres) {
    const double mp = view ? view->mp() : 0;
    if (mp <= 0) return 0;
    return int32_t(std::lround(brushDia / (2 * mp)));
  }
  return int32_t(std::lround(brushDia / 2));
}

std::string TtoolPick::approxText() const {
  if (!view || view->mp() <= 0) return "";
  const int32_t d = 2 * brushRadius();
  if (brushAsMetres) return "approx. " + std::to_string(d) + " pixels";
  char buf[48];
  std::snprintf(buf, sizeof buf, "approx. %.1f metres", d * view->mp());
  return buf;
}

// ---------------------------------------------------------------------------
// Colour readout

void TtoolPick::setColourV(uint32_t c) {
  fcolourV = c;
  if (ftool == tool_tape && colourBm) InvalidateRect(colourRect);
}

std::string TtoolPick::colourText() const {
  if ((fcolourV >> 24) == 0) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03u:%03u:%03u", unsigned((fcolourV >> 16) & 0xFF),
                unsigned((fcolourV >> 8) & 0xFF), unsigned(fcolourV & 0xFF));
  return buf;
}

// ---------------------------------------------------------------------------
// Mouse

void TtoolPick::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  doMouseMove(shift, x, y);
  TZQcontrol::MouseMove(shift, x, y);
}

void TtoolPick::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  doMouseDown(button, x, y);
}

void TtoolPick::MouseLeave() {
  doMouseLeave();
  TZQcontrol::MouseLeave();
}

void TtoolPick::doMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (!fenabled) {
    hit = -1;
    if (info) info->Hide();
    return;
  }
  if (shift & ssLeft) return;
  const int32_t was = hit;
  hit = -1;
  for (size_t i = 0; i < box.size(); ++i)
    if (inRect(box[i], x, y)) {
      hit = int32_t(i);
      break;
    }
  if (hit != was) {
    repaintEntry(was);
    repaintEntry(hit);
  }
  if (hit < 0) {
    const struct {
      const TRect* r;
      int32_t code;
    } areas[] = {{&pixelBox, tph_units},  {&undoRect, tph_undo},     {&redoRect, tph_redo},
                 {&brushRect, tph_brush}, {&minimBox, tph_minimise}, {&diaRect, tph_diameter}};
    for (const auto& a : areas)
      if (inRect(*a.r, x, y)) {
        hit = a.code;
        break;
      }
  }
  if (hit < 0 && inRect(tipBox, x, y) && info && !info->Visible()) {
    info->BringToFront();
    info->Show();
  }
  std::string hint;
  if (hit == tph_diameter) hint = osText().wd("edit", "change brush diameter");
  if (hit == tph_brush) hint = osText().wd("edit", "change brush colour and opacity");
  if (hit == tph_redo) hint = osText().wd("edit", "redo");
  if (hit == tph_undo) hint = osText().wd("edit", "undo");
  SetCursor(hit < 0 ? crDefault : crHandPoint);
  SetHint(hint);
  SetShowHint(!hint.empty());
}

void TtoolPick::doMouseLeave() {
  if (hit >= 0 && hit < int32_t(list.size())) {
    const int32_t was = hit;
    hit = -1;
    repaintEntry(was);
  }
}

void TtoolPick::doMouseDown(TMouseButton button, int32_t x, int32_t y) {
  (void)button, (void)y;
  if (hit == -1) return;
  switch (hit) {
  case tph_diameter:
    if (diaBox) {
      diaBox->setText(std::to_string(x - diaRect.left));
      doClick(diaBox);
    }
    return;
  case tph_minimise:
    setMinimize(!fminimized);
    return;
  case tph_brush:
    if (!brushEdit) {
      brushEdit = new TbrushEdit(this);
      brushEdit->onchange = [this](void* s) { doClick(s); };
    }
    {
      const int32_t cx = (brushRect.left + brushRect.right) / 2;
      const int32_t cy = (brushRect.top + brushRect.bottom) / 2;
      const int32_t h = brushEdit->Height();
      brushEdit->SetBounds(cx - osScreen().gp(200), cy - h, osScreen().gp(200), h);
      brushEdit->BringToFront();
      brushEdit->Show();
    }
    return;
  case tph_redo:
  case tph_undo:
    if (backUp) {
      if (hit == tph_redo)
        backUp->redo();
      else
        backUp->undo();
    }
    doBackUpChange();
    return;
  case tph_units: {
    brushAsMetres = !brushAsMetres;
    InvalidateRect(pixelBox);
    InvalidateRect(tempbox);
    const char* k = ftool == tool_paintadd     ? "add brush in metres"
                    : ftool == tool_painterase ? "erase brush in metres"
                                               : "modify brush in metres";
    if (ini && isBrushTool()) {
      writeYes(*ini, k, brushAsMetres);
      if (ini->changed) ini->save();
      brushReread();
    }
    return;
  }
  default:
    if (hit >= 0 && hit < int32_t(list.size())) setTool(list[size_t(hit)].id);
  }
}

} // namespace korvane
