// The label amendment pop-out and the cutter pop-out of the "Actions"
// section.
#include "selection/ui/r_selPopOuts.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "formats/r_gpxWords.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_buffer.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "topology/r_PolyClip.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

namespace {

constexpr double selPopDegToRad = 0.017453292519943295;

// A number in the locale's format; false for text that is none (or not finite).
bool selPopNumber(const Tedit* e, double& v) {
  v = 0;
  if (!e) return false;
  double d = 0;
  if (!osNumbers().StrToDouble(e->text(), d) || !std::isfinite(d)) return false;
  v = d;
  return true;
}

Tedit* selPopEdit(Tcontrol* owner, const std::string& text, const std::string& left,
                  const std::string& right) {
  auto* e = new Tedit(owner);
  e->setText(text);
  e->leftCaption = left;
  e->rightCaption = right;
  return e;
}

int32_t selPopListHeight(TlistBox* l, int32_t cap) {
  const int32_t h = l ? l->Count() * osScreen().gp(18) + osScreen().gp(4) : 0;
  return cap > 0 ? std::min(h, cap) : h;
}

} // namespace

// ---------------------------------------------------------------------------
// TlabelPopOut

TlabelPopOut::TlabelPopOut() {
  SetCaption(osText().wd("utility", "amend"));
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(250));
  onPreShow = [this](void*) { prepare(); };
  onPostResize = [this](void*) { layout(); };
}

TlabelPopOut::~TlabelPopOut() = default;

void TlabelPopOut::prepare() {
  if (initialized) return;
  auto u = [](const char* s) { return osText().wd("utility", s); };
  int32_t height = 250; // design pixels
  int32_t lists = 0;    // screen pixels of the lists below
  switch (fOption) {
  case selPop_shift:
    edit = selPopEdit(this, "0", u("shift east by"), "m");
    yedit = selPopEdit(this, "0", u("shift north by"), "m");
    height = 100;
    break;
  case selPop_stretch: {
    const double cx = fg ? (fg->x1 + fg->x2) / 2 : 0, cy = fg ? (fg->y1 + fg->y2) / 2 : 0;
    edit = selPopEdit(this, osNumbers().DoubleToStr(cx, 2), u("centre X"), "");
    yedit = selPopEdit(this, osNumbers().DoubleToStr(cy, 2), u("centre Y"), "");
    redit = selPopEdit(this, "0", u("rotation"), "degrees");
    fedit = selPopEdit(this, osNumbers().DoubleToStr(1, 2), u("multiplier"), "");
    height = 150;
    break;
  }
  case selPop_circles: {
    fieldbox = new TlistBox(this);
    fieldbox->add(u("enter fixed radius"), -99);
    fieldbox->add(u("default caption"), col_caption);
    if (fg)
      for (int32_t c = 0; c < fg->columns().count(); ++c)
        fieldbox->add(fg->columns().getName(c), c);
    fieldbox->SetItemIndex(0);
    edit = selPopEdit(this, "0", u("fixed radius"), "m");
    fieldbox->onSelChange = [this](TListBox&) {
      edit->setEnabled(fieldbox->ItemIndex() == 0);
      Invalidate();
    };
    height = 60;
    lists = selPopListHeight(fieldbox, osScreen().gp(300));
    break;
  }
  case selPop_rotate:
    edit = selPopEdit(this, "0", u("label rotation"), osText().wd("general", "degrees"));
    height = 60;
    break;
  case selPop_labelShift:
    edit = selPopEdit(this, "0", u("X shift"), "m");
    yedit = selPopEdit(this, "0", u("Y shift"), "m");
    height = 84;
    break;
  case selPop_justify:
    fieldbox = new TlistBox(this);
    for (const auto& [caption, id] : {std::pair<const char*, int32_t>{"style's justification", 99},
                                      {"left justify", 0},
                                      {"centre justify", 6},
                                      {"right justify", 2}})
      fieldbox->add(u(caption), id);
    fieldbox2 = new TlistBox(this);
    for (const auto& [caption, id] : {std::pair<const char*, int32_t>{"style's justification", 99},
                                      {"top justify", 0},
                                      {"centre justify", 6},
                                      {"bottom justify", 8}})
      fieldbox2->add(u(caption), id);
    fieldbox->SetItemIndex(2);
    fieldbox2->SetItemIndex(2);
    height = 70;
    lists = selPopListHeight(fieldbox, 0) + selPopListHeight(fieldbox2, 0);
    break;
  case selPop_thin:
    fieldbox = new TlistBox(this);
    for (int32_t n = 2; n <= 10; ++n) fieldbox->add(std::to_string(n), n);
    fieldbox->SetItemIndex(0);
    height = 56;
    lists = selPopListHeight(fieldbox, 0);
    break;
  case selPop_captions:
    memo = new Tmemo(this);
    height = 100;
    break;
  case selPop_lineLabels:
    lineSlider = new TsliderLite(this);
    lineSlider->min = -500;
    lineSlider->max = 500;
    lineSlider->units = "%";
    lineSlider->setPos(0);
    percentSlider = new TsliderLite(this);
    percentSlider->min = 0;
    percentSlider->max = 100;
    percentSlider->units = "%";
    percentSlider->setPos(50);
    height = 100;
    break;
  case selPop_arrows:
    fieldbox = new TlistBox(this);
    fieldbox->add(osText().wd("style", "Use style definition"), -1);
    for (const auto& [caption, id] : {std::pair<const char*, int32_t>{"none", 8},
                                      {"simple", 1},
                                      {"arrow", 3},
                                      {"sharp arrow", 4},
                                      {"blob", 5},
                                      {"ring", 6}})
      fieldbox->add(u(caption), id);
    fieldbox->add(osText().wd("style", "grocer's label"), 7);
    fieldbox->SetItemIndex(0);
    height = 54;
    lists = selPopListHeight(fieldbox, 0);
    break;
  default:
    break;
  }
  initialized = true;
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(height) + lists);
  layout();
}

void TlabelPopOut::layout() {
  if (!initialized) return;
  const int32_t w = Width();
  const int32_t boxW =
      osScreen().gp(fOption == selPop_shift || fOption == selPop_stretch ? 80 : 60);
  int32_t y = osScreen().gp(8);
  for (Tedit* e : {edit, yedit, redit, fedit}) {
    if (!e) continue;
    e->SetBounds(osScreen().gp(150), y, boxW, osScreen().gp(20));
    y += osScreen().gp(24);
  }
  switch (fOption) {
  case selPop_circles:
    if (fieldbox)
      fieldbox->SetBounds(osScreen().gp(150), y,
                          std::max(osScreen().gp(40), w - osScreen().gp(158)),
                          selPopListHeight(fieldbox, osScreen().gp(300)));
    break;
  case selPop_justify:
  case selPop_arrows:
    if (fieldbox) {
      fieldbox->SetBounds(osScreen().gp(8), osScreen().gp(20), w - osScreen().gp(16),
                          selPopListHeight(fieldbox, 0));
      if (fieldbox2)
        fieldbox2->SetBounds(osScreen().gp(8),
                             fieldbox->Top() + fieldbox->Height() + osScreen().gp(18),
                             w - osScreen().gp(16), selPopListHeight(fieldbox2, 0));
    }
    break;
  case selPop_thin:
    if (fieldbox)
      fieldbox->SetBounds(osScreen().gp(200), osScreen().gp(8), osScreen().gp(50),
                          selPopListHeight(fieldbox, 0));
    break;
  case selPop_captions:
    if (memo)
      memo->SetBounds(osScreen().gp(150), osScreen().gp(8), w - osScreen().gp(158),
                      osScreen().gp(60));
    break;
  case selPop_lineLabels:
    if (lineSlider)
      lineSlider->SetBounds(osScreen().gp(10), osScreen().gp(28), w - osScreen().gp(20),
                            osScreen().gp(12));
    if (percentSlider)
      percentSlider->SetBounds(osScreen().gp(10), osScreen().gp(58), w - osScreen().gp(20),
                               osScreen().gp(12));
    break;
  default:
    break;
  }
}

void TlabelPopOut::Paint(Tcanvas& c) {
  TmodalControl::Paint(c);
  if (!initialized) return;
  cm.paint(this, c);
  if (!fontman) return;
  auto u = [](const char* s) { return osText().wd("utility", s); };
  auto above = [&](Tcontrol* ctl, const std::string& text) {
    if (!ctl) return;
    c.Font.Color = 0;
    c.TextOut(ctl->Left(), std::max(0, ctl->Top() - osScreen().gp(16)), text);
  };
  switch (fOption) {
  case selPop_circles:
    if (fieldbox) fontman->CaptionL(c, fieldbox->BoundsRect(), u("data field"));
    break;
  case selPop_justify:
    above(fieldbox, u("horizontal justification"));
    above(fieldbox2, u("vertical justification"));
    break;
  case selPop_thin:
    if (fieldbox) fontman->CaptionL(c, fieldbox->BoundsRect(), u("keep 1 caption in"));
    break;
  case selPop_captions:
    if (memo)
      fontman->CaptionL(c, memo->BoundsRect(), osText().wd("general", "new default caption"));
    break;
  case selPop_lineLabels:
    above(lineSlider, u("label position above or below line"));
    above(percentSlider, u("label position along line"));
    break;
  case selPop_arrows:
    above(fieldbox, u("arrow type"));
    break;
  default:
    break;
  }
}

bool TlabelPopOut::apply() {
  if (!fg || !initialized) return false;
  bool changed = false;
  switch (fOption) {
  case selPop_shift: {
    double dx = 0, dy = 0;
    selPopNumber(edit, dx);
    selPopNumber(yedit, dy);
    if (dx == 0 && dy == 0) return false;
    for (Tgob* ob : fg->a) {
      if (!ob) continue;
      for (Txyvalues& part : ob->xy)
        for (auto& p : part) {
          p.x += dx;
          p.y += dy;
        }
      ob->x1 += dx;
      ob->x2 += dx;
      ob->y1 += dy;
      ob->y2 += dy;
      ob->seedx = seed_unset;
      changed = true;
    }
    break;
  }
  case selPop_stretch: {
    double cx = 0, cy = 0, f = 0, r = 0;
    selPopNumber(edit, cx);
    selPopNumber(yedit, cy);
    selPopNumber(fedit, f);
    selPopNumber(redit, r);
    if (f == 0) return false;
    r *= selPopDegToRad;
    for (Tgob* ob : fg->a) {
      if (!ob) continue;
      for (Txyvalues& part : ob->xy)
        for (auto& p : part) {
          if (r == 0) {
            p.x = cx + (p.x - cx) * f;
            p.y = cy + (p.y - cy) * f;
          } else {
            // The bearing from the y axis, clockwise: a positive rotation
            // turns clockwise.
            const double b = std::atan2(p.x - cx, p.y - cy);
            const double rho = std::hypot(p.x - cx, p.y - cy) * f;
            p.x = cx + rho * std::sin(b + r);
            p.y = cy + rho * std::cos(b + r);
          }
        }
      ob->updateBounds();
      changed = true;
    }
    break;
  }
  case selPop_circles: {
    const int32_t c = fieldbox ? fieldbox->getItemId() : -99;
    double fixed = 0;
    selPopNumber(edit, fixed);
    for (Tgob* ob : fg->a) {
      if (!ob || ob->obType() != o_point || ob->xy.empty() || ob->xy[0].empty()) continue;
      double radius = fixed;
      if (c != -99) {
        double d = 0;
        radius = osNumbers().StrToDouble(ob->getcol(c), d) && std::isfinite(d) ? d : 0;
      }
      if (!(radius > 0)) continue;
      const double x0 = ob->xy[0][0].x, y0 = ob->xy[0][0].y;
      ob->setType(o_polyGon);
      Txyvalues ring;
      ring.reserve(91);
      for (int32_t m = 0; m <= 90; ++m) {
        const double a = m * 0.06981317007977318;
        ring.push_back({x0 + radius * std::sin(a), y0 + radius * std::cos(a)});
      }
      ring.back() = ring.front();
      ob->xy.resize(1);
      ob->xy[0] = std::move(ring);
      ob->setHjustify(6);
      ob->setVjustify(6);
      ob->updateBounds();
      changed = true;
    }
    break;
  }
  case selPop_rotate: {
    double v = 0;
    if (!selPopNumber(edit, v)) return false;
    for (Tgob* ob : fg->a)
      if (ob) {
        ob->labelRotation = v;
        changed = true;
      }
    break;
  }
  case selPop_labelShift: {
    double x = 0, y = 0;
    if (!selPopNumber(edit, x) || !selPopNumber(yedit, y)) return false;
    for (Tgob* ob : fg->a)
      if (ob) {
        ob->labelx = x;
        ob->labely = y;
        changed = true;
      }
    break;
  }
  case selPop_justify: {
    const int32_t h = fieldbox ? fieldbox->getItemId() : 99;
    const int32_t v = fieldbox2 ? fieldbox2->getItemId() : 99;
    for (Tgob* ob : fg->a)
      if (ob) {
        ob->setHjustify(h < 0 ? 99 : h);
        ob->setVjustify(v < 0 || v == 99 ? -1 : v);
        changed = true;
      }
    break;
  }
  case selPop_thin: {
    const int32_t n = std::max(1, fieldbox ? fieldbox->getItemId() : 2);
    for (size_t i = 0; i < fg->a.size(); ++i)
      if (Tgob* ob = fg->a[i]; ob && i % size_t(n) > 0 && !ob->caption().empty()) {
        ob->fcaption = std::string();
        changed = true;
      }
    break;
  }
  case selPop_captions: {
    std::string text;
    if (memo) {
      const std::vector<std::string> lines = memo->Lines();
      for (size_t i = 0; i < lines.size(); ++i) text += (i ? "|" : "") + lines[i];
    }
    for (Tgob* ob : fg->a)
      if (ob) {
        ob->fcaption = text;
        changed = true;
      }
    break;
  }
  case selPop_lineLabels: {
    const double along = percentSlider ? percentSlider->getPos() : 50;
    const double side = lineSlider ? lineSlider->getPos() : 0;
    TlineMan lm;
    for (Tgob* ob : fg->a) {
      if (!ob || ob->obType() != o_line) continue;
      double sx = 0, sy = 0;
      if (lm.seedPoint(sx, sy, ob->xy)) {
        ob->seedx = sx;
        ob->seedy = sy;
      }
      ob->labelx = 0.0;
      ob->labely = 0.0;
      ob->tipx = std::round(along);
      ob->tipy = 0.0;
      const int32_t s = int32_t(std::lround(side));
      ob->symbolMultiply = s != 0 ? 10000 + s : 3;
      ob->labelJustify = 1;
      ob->setHjustify(6);
      ob->setVjustify(6);
      changed = true;
    }
    break;
  }
  case selPop_arrows: {
    const int32_t t = fieldbox ? fieldbox->getItemId() : -1;
    for (Tgob* ob : fg->a)
      if (ob) {
        ob->tipType = t;
        changed = true;
      }
    break;
  }
  default:
    return false;
  }
  if (changed) fg->setChanged(true);
  return changed;
}

// ---------------------------------------------------------------------------
// TcutterPopOut

TcutterPopOut::TcutterPopOut(TZQini* toolsIni) : ini(toolsIni) {
  SetCaption(osText().wd("select", "cutter"));
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(100));
  widEdit = new Tedit(this);
  widEdit->setText("0.0");
  widEdit->onChange = [this](void*) { widthChanged(); };
  optBox = new TcomboBox(this);
  optBox->add(osText().wd("tools", "preserve buffer segments"), buffer_preserve);
  optBox->add(osText().wd("tools", "delete buffer segments"), buffer_delete);
  optBox->add(osText().wd("tools", "merge buffer segments"), buffer_merge);
  auto chosen = [this](void*) {
    const int32_t id = optBox->getselId();
    if (id >= buffer_preserve && id <= buffer_merge) cutterMode = id;
  };
  optBox->onChange = chosen;
  optBox->onClick = chosen;
  onPreShow = [this](void*) { prepare(); };
  onPostResize = [this](void*) { layout(); };
}

TcutterPopOut::~TcutterPopOut() = default;

void TcutterPopOut::prepare() {
  cutterMode = ini ? ini->readInteger("options", "cutter mode", buffer_merge) : buffer_merge;
  if (cutterMode < buffer_preserve || cutterMode > buffer_merge) cutterMode = buffer_merge;
  const double w = ini ? ini->readFloatUK("options", "cutter width", 0) : 0;
  cutterWidth = std::isfinite(w) ? std::clamp(w, 0.0, selCutterMaxWidth) : 0;
  widEdit->setText(osNumbers().DoubleToStr(cutterWidth, 2));
  optBox->setselid(cutterMode);
  optBox->setEnabled(cutterWidth > 0);
  layout();
}

void TcutterPopOut::widthChanged() {
  double v = 0;
  if (!osNumbers().StrToDouble(widEdit->text(), v) || !std::isfinite(v)) return;
  cutterWidth = std::clamp(v, 0.0, selCutterMaxWidth);
  optBox->setEnabled(cutterWidth > 0);
  Invalidate();
}

void TcutterPopOut::layout() {
  widEdit->SetBounds(osScreen().gp(80), osScreen().gp(8), osScreen().gp(60), osScreen().gp(20));
  optBox->SetBounds(osScreen().gp(80), osScreen().gp(32),
                    std::max(osScreen().gp(40), Width() - osScreen().gp(88)), osScreen().gp(20));
}

void TcutterPopOut::Paint(Tcanvas& c) {
  TmodalControl::Paint(c);
  if (!fontman) return;
  fontman->CaptionL(c, widEdit->BoundsRect(), osText().wd("select", "cutter width"));
  fontman->CaptionR(c, widEdit->BoundsRect(), osText().wd("units", "metres"));
  c.Font.Color = optBox->Enabled() ? 0 : 0x808080;
  fontman->CaptionL(c, optBox->BoundsRect(), osText().wd("select", "cutter mode"));
  c.Font.Color = 0;
}

bool TcutterPopOut::apply(TgobArray& live) {
  if (!fgob || fgob->xy.empty() || fgob->xy[0].size() < 2) return false;
  const int32_t type = fgob->obType();
  if (type != o_line && type != o_polyGon) return false;
  if (ini) {
    ini->writeInteger("options", "cutter mode", cutterMode);
    ini->writeFloat("options", "cutter width", cutterWidth);
  }
  TpolyAdd pa;
  // A closed cutter keeps its inside as a polygon of its own as the map's
  // cutter tool does.
  pa.retainCutterIsland = ini && ini->readString("options", "retain cutter islands", "no") == "yes";
  if (type == o_polyGon) {
    const bool ofLive = fgob->index < uint32_t(live.count()) && live.a[size_t(fgob->index)] == fgob;
    if (ofLive)
      pa.CutWithPoly(live, int32_t(fgob->index));
    else
      pa.Cutter(live, Txyvalues(fgob->xy[0]));
    return true;
  }
  const Txyvalues line = fgob->xy[0];
  if (cutterWidth <= 0) {
    pa.Cutter(live, line);
    return true;
  }
  TbufferLite buf;
  TlineMan lm;
  TpolyXyValues rings;
  if (line.size() >= 4 && lm.closed(line, 0)) {
    // The zone of a closed line is the area it encloses grown by the width:
    // the outermost ring alone.
    buf.executeTorus(line, cutterWidth);
    size_t best = 0;
    double bestArea = -1;
    for (size_t i = 0; i < buf.results.size(); ++i) {
      const double a = std::fabs(lm.area(buf.results[i]));
      if (a > bestArea) {
        bestArea = a;
        best = i;
      }
    }
    if (!buf.results.empty()) rings.push_back(buf.results[best]);
  } else {
    buf.ExecuteRoundEnded(line, cutterWidth);
    rings = buf.results;
  }
  if (rings.empty()) return false;
  pa.BufferCutter(live, rings, cutterMode);
  return true;
}

int32_t selThreeWordCaptions(TgobArray& selection, TexportWords& words, TlatLong2* LL,
                             std::string& why) {
  why.clear();
  if (!words.lookUp(selection, LL, true)) {
    why = words.err();
    return -1;
  }
  int32_t changed = 0;
  for (int32_t i = 0; i < selection.count(); ++i) {
    Tgob* ob = selection.getItem(i);
    const std::string& w = words.wordsOf(i);
    if (!ob || w.empty() || ob->caption() == w) continue;
    ob->fcaption = w;
    ++changed;
  }
  if (changed == 0) {
    for (const std::string& line : words.warnings) why += (why.empty() ? "" : "; ") + line;
    if (why.empty() && words.asked == 0)
      why = "the selection holds no point, line or polygon to give a three-word address";
  }
  return changed;
}

} // namespace korvane
