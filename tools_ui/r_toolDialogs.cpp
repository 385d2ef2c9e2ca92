// The tool option dialogs: the shared frame (TtoolDlgBase), TcutDlg,
// TbufferDlg, TmergeDlg, ToverlapDlg and the number helpers.
#include "tools_ui/r_toolDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_toolMan.h"
#include "view/r_toolOptions.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr const char* tdOptions = "options";
constexpr int32_t tdSilver = 0xC0C0C0;

// A dialog's number for the drawing manager, which reads '.' texts.
std::string tdDot(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// A number key written with '.' and at most 6 decimals, trailing zeros dropped.
void tdWriteNumber(TZQini& ini, const char* key, double v) {
  ini.writestring(tdOptions, key, osNumbers().DoubleToStringUK(v, 6));
}

// The stored number of a key as the dialog shows it.
std::string tdStored(const TZQini& ini, const char* key, double def) {
  return toolDlgText(ini.readFloat(tdOptions, key, def));
}

} // namespace

bool toolDlgNumber(const std::string& text, double& v) {
  double d = 0;
  if (!osNumbers().StrToDouble(text, d) || !std::isfinite(d)) return false;
  v = d;
  return true;
}

std::string toolDlgText(double v) {
  return osNumbers().DoubleToString(v, 2);
}

// ---------------------------------------------------------------------------
// TtoolDlgBase

TtoolDlgBase::TtoolDlgBase(TZQini& anIni) : ini(anIni) {
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  okbut = new Tbutton(this);
  okbut->setCaption(osText().wd("general", "OK"));
  okbut->modalResult = mrOk;
  DefaultButton = okbut;
  cancelBut = new Tbutton(this);
  cancelBut->setCaption(osText().wd("general", "Cancel"));
  cancelBut->modalResult = mrCancel;
  onResize = [this](Tcontrol&) { layout(); };
}

TtoolDlgBase::~TtoolDlgBase() = default;

bool TtoolDlgBase::showAt(int32_t x, int32_t y) {
  SetBounds(x, y, Width(), Height());
  return ShowModal() == mrOk;
}

void TtoolDlgBase::placeButtons() {
  const int32_t w = ClientWidth(), h = ClientHeight(), g20 = osScreen().gp(20),
                g4 = osScreen().gp(4);
  const int32_t okw = std::max(okbut->Width(), osScreen().gp(50));
  const int32_t cw = std::max(cancelBut->Width(), osScreen().gp(60));
  okbut->SetBounds(w - g4 - okw, h - osScreen().gp(24), okw, g20);
  cancelBut->SetBounds(w - g4 - okw - g4 - cw, h - osScreen().gp(24), cw, g20);
}

void TtoolDlgBase::Paint(Tcanvas& canvas) {
  canvas.Pen.Color = clGray;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, ClientWidth(), ClientHeight());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = 0;
  paintCaptions(canvas);
}

void TtoolDlgBase::captionLeft(Tcanvas& cv, Tcontrol* c, const std::string& group,
                               const std::string& text, bool top) {
  if (!c || !c->Visible()) return;
  const std::string s = osText().wd(group, text);
  const TSize e = cv.TextExtent(s);
  cv.Font.Color = TColor(c->Enabled() ? 0 : tdSilver);
  const int32_t y = top ? c->Top() + osScreen().gp(2) : c->Top() + (c->Height() - e.cy) / 2;
  cv.TextOut(c->Left() - osScreen().gp(6) - e.cx, y, s);
}

void TtoolDlgBase::captionRight(Tcanvas& cv, Tcontrol* c, const std::string& group,
                                const std::string& text) {
  if (!c || !c->Visible()) return;
  const std::string s = osText().wd(group, text);
  const TSize e = cv.TextExtent(s);
  cv.Font.Color = TColor(c->Enabled() ? 0 : tdSilver);
  cv.TextOut(c->Left() + c->Width() + osScreen().gp(6), c->Top() + (c->Height() - e.cy) / 2, s);
}

void TtoolDlgBase::captionAbove(Tcanvas& cv, Tcontrol* c, const std::string& group,
                                const std::string& text) {
  if (!c || !c->Visible()) return;
  const std::string s = osText().wd(group, text);
  const TSize e = cv.TextExtent(s);
  cv.Font.Color = TColor(c->Enabled() ? 0 : tdSilver);
  cv.TextOut(c->Left(), c->Top() - e.cy - osScreen().gp(2), s);
}

// ---------------------------------------------------------------------------
// TcutDlg

TcutDlg::TcutDlg(Tcontrol* owner, TZQini& anIni) : TtoolDlgBase(anIni) {
  (void)owner;
  wedit = new Tedit(this);
  wedit->onChange = [this](void*) { widthChanged(); };
  optBox = new TlistBox(this);
  optBox->add(osText().wd("edit", "Preserve buffer segments"), 0);
  optBox->add(osText().wd("edit", "Delete buffer segments"), 1);
  optBox->add(osText().wd("edit", "Merge buffer segments"), 2);
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(120));
  layout();
}

void TcutDlg::layout() {
  const int32_t w = ClientWidth(), half = w / 2;
  wedit->SetBounds(half, osScreen().gp(4), osScreen().gp(70), osScreen().gp(20));
  optBox->SetBounds(half, osScreen().gp(32), w - osScreen().gp(4) - half, optBox->getNheight());
  placeButtons();
  wedit->setText(tdStored(ini, "temp cutter width", 0));
  optBox->setItemID(ini.readInteger(tdOptions, "temp cutter option", 0));
  widthChanged();
}

void TcutDlg::widthChanged() {
  double v = 0;
  if (!toolDlgNumber(wedit->text(), v)) v = 0;
  optBox->SetEnabled(v > 0);
  Invalidate();
}

void TcutDlg::paintCaptions(Tcanvas& cv) {
  captionLeft(cv, wedit, "edit", "buffer width");
  captionRight(cv, wedit, "units", "metres");
  captionLeft(cv, optBox, "edit", "option", true);
}

bool TcutDlg::accept() {
  double v = 0;
  if (!toolDlgNumber(wedit->text(), v)) return false;
  cutterwidth = v;
  cutterOption = optBox->getItemId();
  tdWriteNumber(ini, "temp cutter width", cutterwidth);
  ini.writeInteger(tdOptions, "temp cutter option", cutterOption);
  return true;
}

bool TcutDlg::execute(int32_t x, int32_t y) {
  return showAt(x, y) && accept();
}

// ---------------------------------------------------------------------------
// TbufferDlg

TbufferDlg::TbufferDlg(Tcontrol* owner, TZQini& anIni, TgobArray* aSelG)
    : TtoolDlgBase(anIni), selG(aSelG) {
  (void)owner;
  int32_t objects = 0;
  bool hasLine = false;
  if (selG) {
    for (int32_t i = 0; i < selG->count(); ++i) {
      Tgob* ob = selG->getItem(i);
      if (!ob) continue;
      ++objects;
      const int32_t t = ob->obType();
      if (t >= 0 && t < 256) obTypes.set(size_t(t));
      if (t == o_polyGon) ++polygonCount;
      if (t == o_line) hasLine = true;
    }
  }
  wedit = new Tedit(this);
  wedit->onChange = [this](void*) { widthChanged(); };
  numBox = new TcomboBox(this);
  for (int32_t i = 1; i <= 100; ++i) numBox->add(std::to_string(i), i);
  int32_t height = 56;
  if (polygonCount > 0) {
    optBox = new TlistBox(this);
    optBox->add(osText().wd("edit", "External buffers"), buffer_external);
    optBox->add(osText().wd("edit", "Polygon internal buffer"), buffer_internal);
    optBox->add(osText().wd("edit", "Polygon internal buffers and residues"),
                buffer_internalAndResidue);
    retainBox = new TcheckBox(this);
    retainBox->setcaption(osText().wd("edit", polygonCount == 1 ? "Retain original polygon"
                                                                : "Retain original polygons"));
    height = 82 + osScreen().shrinkPixels(optBox->getNheight()) + 30;
  } else if (hasLine && objects == 1) {
    optBox = new TlistBox(this);
    optBox->add(osText().wd("edit", "buffer all around the line"), buffer_line_full);
    optBox->add(osText().wd("edit", "offset line to the right"), buffer_line_rightline);
    optBox->add(osText().wd("edit", "offset line to the left"), buffer_line_leftline);
    height = 56 + osScreen().shrinkPixels(optBox->getNheight()) + 30;
  }
  if (optBox) {
    optBox->onClick = [this](Tcontrol&) { optionChanged(); };
    optBox->onSelChange = [this](TListBox&) { optionChanged(); };
  }
  SetBounds(0, 0, osScreen().gp(350), osScreen().gp(height));
  layout();
}

void TbufferDlg::layout() {
  const int32_t w = ClientWidth(), col = osScreen().gp(125);
  wedit->SetBounds(col, osScreen().gp(4), osScreen().gp(70), osScreen().gp(20));
  numBox->SetBounds(col, osScreen().gp(32), osScreen().gp(70), osScreen().gp(22));
  if (optBox)
    optBox->SetBounds(col, osScreen().gp(60), w - osScreen().gp(4) - col, optBox->getNheight());
  if (retainBox)
    retainBox->SetBounds(col, optBox->Top() + optBox->Height() + osScreen().gp(4),
                         w - osScreen().gp(4) - col, osScreen().gp(16));
  placeButtons();
  wedit->setText(tdStored(ini, "buffer width", 10));
  const int32_t n = ini.readInteger(tdOptions, "buffer numbers", 1);
  numBox->setIndex(n <= 0 ? 0 : std::min(n, 100) - 1);
  if (optBox) optBox->setItemID(ini.readInteger(tdOptions, "buffer option", 0));
  if (retainBox) retainBox->setchecked(readYesNo(ini, tdOptions, "retain original polygons", true));
  widthChanged();
  optionChanged();
}

void TbufferDlg::widthChanged() {
  double v = 0;
  okbut->setEnabled(toolDlgNumber(wedit->text(), v) && v > 0);
}

void TbufferDlg::optionChanged() {
  if (retainBox) retainBox->setenabled(!optBox || optBox->getItemId() != buffer_external);
  Invalidate();
}

TPoint TbufferDlg::placeFor(int32_t x, int32_t y) const {
  const TRect wa = Screen().WorkAreaRect();
  if (x + Width() > wa.right) x -= Width();
  if (y + Height() > wa.bottom) y -= Height();
  return TPoint{x, y};
}

void TbufferDlg::paintCaptions(Tcanvas& cv) {
  captionLeft(cv, wedit, "edit", "buffer width");
  captionRight(cv, wedit, "units", "metres");
  captionLeft(cv, numBox, "edit", "number of buffers");
  if (optBox) captionLeft(cv, optBox, "edit", "option", true);
}

bool TbufferDlg::accept() {
  double v = 0;
  if (!toolDlgNumber(wedit->text(), v) || !(v > 0)) return false;
  retainOriginals = true;
  bufferwidth = v;
  bufferNumber = std::max(numBox->getIndex(), 0) + 1;
  if (optBox) {
    bufferOption = optBox->getItemId();
    if (retainBox) {
      writeYesNo(ini, tdOptions, "retain original polygons", retainBox->checked());
      retainOriginals = retainBox->checked() || bufferOption == buffer_external;
    }
  } else {
    bufferOption = buffer_external;
  }
  tdWriteNumber(ini, "buffer width", bufferwidth);
  ini.writeInteger(tdOptions, "buffer numbers", bufferNumber);
  ini.writeInteger(tdOptions, "buffer option", bufferOption);
  return true;
}

bool TbufferDlg::execute(int32_t x, int32_t y) {
  const TPoint p = placeFor(x, y);
  return showAt(p.x, p.y) && accept();
}

// ---------------------------------------------------------------------------
// TmergeDlg

TmergeDlg::TmergeDlg(Tcontrol* owner, TZQini& anIni, TgobArray* aG) : TtoolDlgBase(anIni), g(aG) {
  (void)owner;
  allBox = new TcheckBox(this);
  allBox->setcaption(osText().wd("utility", "merge all adjacent polygons"));
  allBox->onClick = [this](void*) { allChanged(); };
  optBox = new TlistBox(this);
  optBox->setcheckList(true);
  optBox->add(osText().wd("utility", "with same caption"), -10);
  optBox->add(osText().wd("utility", "with same ID"), -4);
  optBox->add(osText().wd("utility", "with same style number"), -2);
  if (g) {
    Tcolumns& cols = g->columns();
    for (int32_t i = 0; i < cols.count(); ++i)
      optBox->add(osText().wd("utility", "with same value of") + " \"" + cols.getName(i) + "\"", i);
  }
  h = std::min(optBox->getNheight(), osScreen().gp(200));
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(82) + h);
  layout();
}

void TmergeDlg::layout() {
  const int32_t w = ClientWidth();
  allBox->SetBounds(osScreen().gp(4), osScreen().gp(4), w - osScreen().gp(8), osScreen().gp(16));
  optBox->SetBounds(osScreen().gp(4), osScreen().gp(44), w - osScreen().gp(8), h);
  placeButtons();
  const std::string stored = ini.readString(tdOptions, "merge", "all");
  allBox->setchecked(asciiLower(stored) == "all");
  optBox->ClearSelection();
  size_t a = 0;
  while (a <= stored.size()) {
    size_t b = stored.find(',', a);
    if (b == std::string::npos) b = stored.size();
    const std::string item = asciiLower(stored.substr(a, b - a));
    int32_t id = item == "caption" ? -10 : item == "id" ? -4 : item == "style number" ? -2 : -1000;
    if (id == -1000 && g && !item.empty()) {
      Tcolumns& cols = g->columns();
      for (int32_t i = 0; i < cols.count(); ++i)
        if (asciiLower(cols.getName(i)) == item) {
          id = i;
          break;
        }
    }
    for (int32_t r = 0; r < optBox->Count(); ++r)
      if (id != -1000 && optBox->getID(r) == id) optBox->SetSelected(r, true);
    a = b + 1;
  }
  allChanged();
}

void TmergeDlg::allChanged() {
  optBox->SetEnabled(!allBox->checked());
  Invalidate();
}

void TmergeDlg::paintCaptions(Tcanvas& cv) {
  captionAbove(cv, optBox, "utility", "merge adjacent polygons");
}

bool TmergeDlg::accept() {
  results.clear();
  if (allBox->checked()) {
    results.push_back(-99);
    ini.writestring(tdOptions, "merge", "all");
    return true;
  }
  std::string names;
  for (int32_t r = 0; r < optBox->Count(); ++r) {
    if (!optBox->Selected(r)) continue;
    const int32_t id = optBox->getID(r);
    results.push_back(id);
    std::string name;
    if (id == -10)
      name = "caption";
    else if (id == -4)
      name = "id";
    else if (id == -2)
      name = "style number";
    else if (g && id >= 0 && id <= 200)
      name = g->columns().getName(id);
    if (results.size() > 1) names += ",";
    names += name;
  }
  ini.writestring(tdOptions, "merge", names);
  return true;
}

bool TmergeDlg::execute(int32_t x, int32_t y) {
  results.clear();
  return showAt(x, y) && accept();
}

// ---------------------------------------------------------------------------
// ToverlapDlg

ToverlapDlg::ToverlapDlg(Tcontrol* owner, TZQini& anIni) : TtoolDlgBase(anIni) {
  (void)owner;
  slivBox = new TcheckBox(this);
  slivBox->setcaption(osText().wd("utility", "Remove slithers"));
  slivBox->onClick = [this](void*) { checkChanged(); };
  slivedit = new Tedit(this);
  slivedit->onChange = [this](void*) { sizeChanged(); };
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(76));
  layout();
}

void ToverlapDlg::layout() {
  const int32_t w = ClientWidth();
  slivBox->SetBounds(osScreen().gp(4), osScreen().gp(4), w - osScreen().gp(8), osScreen().gp(16));
  slivedit->SetBounds(w / 4, osScreen().gp(24), osScreen().gp(70), osScreen().gp(20));
  placeButtons();
  slivBox->setchecked(readYesNo(ini, tdOptions, "absorb slivers", true));
  slivedit->setText(tdStored(ini, "sliver size", 50));
  checkChanged();
  sizeChanged();
}

void ToverlapDlg::checkChanged() {
  slivedit->setEnabled(slivBox->checked());
  Invalidate();
}

void ToverlapDlg::sizeChanged() {
  double v = 0;
  okbut->setEnabled(toolDlgNumber(slivedit->text(), v));
}

void ToverlapDlg::paintCaptions(Tcanvas& cv) {
  captionLeft(cv, slivedit, "edit", "sliver size");
  captionRight(cv, slivedit, "edit", "m\xC2\xB2");
}

bool ToverlapDlg::accept() {
  const bool on = slivBox->checked();
  if (on) {
    double v = 0;
    if (!toolDlgNumber(slivedit->text(), v)) return false;
    sliverSize = v;
    tdWriteNumber(ini, "sliver size", sliverSize);
  } else {
    sliverSize = 0;
  }
  writeYesNo(ini, tdOptions, "absorb slivers", on);
  return true;
}

bool ToverlapDlg::execute(int32_t x, int32_t y) {
  return showAt(x, y) && accept();
}

// ---------------------------------------------------------------------------
// The drawing manager's dialog seams

void bindToolDialogs(TdrawMan& dm) {
  dm.onCutDialog = [&dm](TPoint at, TdrawMan::TcutAnswer& answer) {
    TcutDlg d(nullptr, dm.toolMan().toolsini());
    if (!d.execute(at.x, at.y)) return false;
    answer.width = tdDot(d.cutterwidth);
    answer.option = d.cutterOption;
    return true;
  };
  dm.onBufferDialog = [&dm](TPoint at, TgobArray& source, TdrawMan::TbufferAnswer& answer) {
    TbufferDlg d(nullptr, dm.toolMan().toolsini(), &source);
    if (!d.execute(at.x, at.y)) return false;
    answer.width = tdDot(d.bufferwidth);
    answer.option = d.bufferOption;
    answer.retain = d.retainOriginals;
    answer.count = d.bufferNumber;
    return true;
  };
  dm.onMergeDialog = [&dm](TPoint at, TiList& codes) {
    TmergeDlg d(nullptr, dm.toolMan().toolsini(), dm.g);
    if (!d.execute(at.x, at.y)) return false;
    codes = d.results;
    return true;
  };
  dm.onOverlapDialog = [&dm](TPoint at, std::string& sliverSize) {
    ToverlapDlg d(nullptr, dm.toolMan().toolsini());
    if (!d.execute(at.x, at.y)) return false;
    sliverSize = tdDot(d.sliverSize);
    return true;
  };
}

} // namespace korvane
