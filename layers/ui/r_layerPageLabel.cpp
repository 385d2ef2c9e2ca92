#include "layers/ui/r_layerPageLabel.h"

#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/r_layer.h"
#include "platform/gdi/canvas.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_combo.h"
#include "platform/core/text_case.h"

namespace korvane {

std::function<std::unique_ptr<TlabelStyleEditor>(Tcontrol* owner)> makeLabelStyleEditor;

namespace {

// Codes of the available lines that are columns: the layer's from 100, the
// external table's from 1000.
constexpr int32_t lpDataBase = 100, lpExternalBase = 1000;
// Design heights of the chosen list: one line in circle mode, else three.
constexpr int32_t lpCircleListH = 20, lpListH = 60;

TcheckBox* lpCheck(TlabelPage2* page, const std::string& caption) {
  auto* b = new TcheckBox(page);
  b->setcaption(caption);
  b->onClick = [page](void* sender) { page->doClick(sender); };
  return b;
}

// Places a check box at (x, y) in `w` pixels: its caption on one line when
// it fits, else wrapped over the lines it needs. Answers its bottom.
int32_t lpPlaceCheck(TcheckBox* b, int32_t x, int32_t y, int32_t w) {
  b->setAutosize(true);
  if (b->NaturalWidth() > w) {
    b->setAutosize(false);
    b->SetBounds(x, y, w, osScreen().gp(16));
    b->SetBounds(x, y, w, b->NaturalHeight());
  } else {
    b->SetBounds(x, y, w, osScreen().gp(16));
  }
  return y + b->Height();
}

Tedit* lpEdit(TlabelPage2* page) {
  auto* e = new Tedit(page);
  e->onChange = [page](void* sender) { page->doClick(sender); };
  return e;
}

Tbutton* lpButton(TlabelPage2* page, int32_t glyph) {
  auto* b = new Tbutton(page);
  b->option = glyph;
  b->onClick = [page](void* sender) { page->doClick(sender); };
  return b;
}

} // namespace

TlabelPage2::TlabelPage2(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  mli = std::make_unique<TmicroLibraryItem>();
  mli->obtype = o_polyGon;
  if (makeLabelStyleEditor) {
    styleTabs = makeLabelStyleEditor(this);
    if (styleTabs) {
      styleTabs->hideNever();
      styleTabs->control()->SetVisible(false);
    }
  }
  listBox = new TlistBox(this);
  listBox2 = new TlistBox(this);
  for (TlistBox* l : {listBox, listBox2}) {
    l->onClick = [this, l](Tcontrol&) { doClick(l); };
    l->onDrawItem = [this](TListBox& list, int32_t index, const TRect& r, TOwnerDrawState st) {
      drawLine(list, index, r, st);
    };
  }
  delbut = lpButton(this, but_delete);
  upbut = lpButton(this, but_up);
  downBut = lpButton(this, but_down);
  backBox = new TcomboBox(this);
  backBox->onClick = [this](void* sender) { doClick(sender); };
  metresBox = new TcomboBox(this);
  metresBox->onClick = [this](void* sender) { doClick(sender); };
  HideBox = lpCheck(this, osText().wd("live", "Hide labels"));
  showBox = lpCheck(this, osText().wd("live", "Show labels even when objects are hidden"));
  blueBox = lpCheck(this, osText().wd("live", "Show blue label location dots"));
  dupBox = lpCheck(this, osText().wd("live", "Allow duplicate labels"));
  OSgapBox = lpCheck(this, osText().wd("live", "Include gap in OS grid reference"));
  dropInEdit = lpEdit(this);
  dropOutEdit = lpEdit(this);
  offXedit = lpEdit(this);
  offYedit = lpEdit(this);
  diaEdit = lpEdit(this);
  onResize = [this](Tcontrol&) { doResize(); };
}

TlabelPage2::~TlabelPage2() {
  // The editor's control is a child of the page and goes with it; the
  // editor object must not outlive the style it edits.
  styleTabs.reset();
}

bool TlabelPage2::circleModeOf() const {
  TstyleChoice* sc = flayer ? flayer->styleChoice.get() : nullptr;
  if (!sc) return false;
  int32_t panel = sc->getPolyLabelStyle();
  if (!sc->mliPoly && sc->option == style_one)
    if (TmicroLibraryItem* poly = sc->OneStyle(o_polyGon))
      panel = poly->getvalue(caption_panel_type);
  return panel == back_circle || panel == back_splitcircle ||
         sc->labelBackground == labelBack_circle || sc->labelBackground == labelBack_split;
}

void TlabelPage2::fillAvailable() {
  listBox->Clear();
  const int32_t fixed[] = {lb_default, lb_zq3id,     lb_area,        lb_hectares,  lb_acres,
                           lb_length,  lb_stylename, lb_stylenumber, lb_coordinate};
  for (int32_t code : fixed)
    listBox->add(code == lb_zq3id ? std::string("id") : captionChoiceName(code), code);
  if (isUK)
    for (int32_t code : {lb_OS10, lb_OS8, lb_OS6, lb_OS})
      listBox->add(captionChoiceName(code), code);
  if (Tcolumns* cols = flayer->styleChoice->getcols())
    for (int32_t i = 0; i < cols->count(); ++i)
      listBox->add(osText().wd("data", "data") + ": " + cols->getName(i), lpDataBase + i);
  if (flayer->dataLink && flayer->dataLink->data) {
    Tcolumns& dc = flayer->dataLink->data->getcolumns();
    for (int32_t i = 0; i < dc.count(); ++i)
      listBox->add(osText().wd("data", "external data") + ": " + dc.getName(i), lpExternalBase + i);
  }
}

void TlabelPage2::fillChosen() {
  listBox2->Clear();
  const std::string oldId = captionChoiceName(lb_zq3id);
  for (const TidItem& line : flayer->styleChoice->labelOptions) {
    if (line.text == oldId) {
      listBox2->add("id", lb_zq3id);
      continue;
    }
    for (int32_t i = 0; i < listBox->Count(); ++i)
      if (sameTextIgnoringCase(listBox->Strings(i), line.text)) {
        listBox2->add(listBox->Strings(i), listBox->getID(i));
        break;
      }
  }
}

void TlabelPage2::setLayer(Tlayer* layer) {
  flayer = layer;
  if (!flayer || !flayer->styleChoice) return;
  TstyleChoice& sc = *flayer->styleChoice;
  mli->codes = sc.labelCodes;
  mli->ms = sc.getms();
  if (styleTabs) {
    styleTabs->setGroupEdit(false);
    styleTabs->onchange = [this] { doClick(styleTabs.get()); };
    styleTabs->setmli(mli.get());
  }
  fillAvailable();
  fillChosen();
  dropInEdit->setText(osNumbers().DoubleToString(sc.labelDropIn, 2));
  dropOutEdit->setText(osNumbers().DoubleToString(sc.labelDropOut, 2));
  offXedit->setText(osNumbers().DoubleToString(sc.labelOffsetX, 2));
  offYedit->setText(osNumbers().DoubleToString(sc.labelOffsetY, 2));
  diaEdit->setText(osNumbers().DoubleToString(sc.labelCircleDia, 2));
  metresBox->setselid(sc.labelCircleAsMetres ? 1 : 0);
  OSgapBox->setchecked(sc.labelOSgap);
  dupBox->setchecked(sc.labelDuplicates);
  doResize();
  HideBox->setchecked(!sc.labelVisible);
  showBox->setchecked(flayer->fShowLabelsWhenHidden);
  blueBox->SetVisible(flayer->fIsLive);
  blueBox->setchecked(sc.withBlueDots);
  backBox->setselid(sc.labelBackground);
  circleMode = circleModeOf();
  updateButtons();
}

void TlabelPage2::cutToOne() {
  if (!circleMode) return;
  if (listBox2->Count() == 0) listBox2->add("id", lb_zq3id);
  while (listBox2->Count() > 1) listBox2->Delete(listBox2->Count() - 1);
  listBox2->SetItemIndex(-1);
}

void TlabelPage2::updateButtons() {
  if (!flayer || !flayer->styleChoice) return;
  TstyleChoice& sc = *flayer->styleChoice;
  circleMode = circleModeOf();
  cutToOne();
  listBox2->SetBounds(listBox2->Left(), listBox2->Top(), listBox2->Width(),
                      osScreen().gp(circleMode ? lpCircleListH : lpListH));
  const bool visible = sc.labelVisible;
  const int32_t sel = listBox2->ItemIndex();
  delbut->setEnabled(visible && sel >= 0);
  upbut->setEnabled(visible && sel > 0);
  downBut->setEnabled(visible && sel >= 0 && sel < listBox2->Count() - 1);
  listBox2->SetVisible(listBox2->Count() > 0);
  listBox->SetEnabled(visible);
  listBox2->SetEnabled(visible);
  for (Tedit* e : {dropInEdit, dropOutEdit, offXedit, offYedit, diaEdit}) e->SetEnabled(visible);
  showBox->setenabled(visible);
  metresBox->setEnabled(visible);
  backBox->setEnabled(visible);
  showBox->SetVisible(!flayer->fIsLive);
  blueBox->SetVisible(flayer->fIsLive);
  const bool circles =
      sc.labelBackground == labelBack_circle || sc.labelBackground == labelBack_split;
  diaEdit->SetVisible(circles);
  dupBox->SetVisible(circles);
  metresBox->SetVisible(circles);
  if (styleTabs)
    styleTabs->control()->SetVisible(backBox->enabled() && sc.labelBackground == labelBack_defined);
  bool grid = false;
  for (int32_t i = 0; i < listBox2->Count(); ++i) {
    const int32_t code = listBox2->getID(i);
    grid = grid || code == lb_OS10 || code == lb_OS8 || code == lb_OS6;
  }
  OSgapBox->SetVisible(grid);
  OSgapBox->setchecked(sc.labelOSgap);
  Invalidate();
}

void TlabelPage2::doResize() {
  const bool visible = !flayer || !flayer->styleChoice || flayer->styleChoice->labelVisible;
  const int32_t W = ClientWidth(), H = ClientHeight();
  const int32_t L = int32_t(std::lround(W * 0.3));
  listBox->SetEnabled(visible);
  listBox2->SetEnabled(visible);
  listBox2->SetBounds(osScreen().gp(4), osScreen().gp(28), L, osScreen().gp(lpListH));
  listBox->SetBounds(osScreen().gp(4), osScreen().gp(108), L,
                     std::max(0, H - osScreen().gp(84) - osScreen().gp(108)));
  const int32_t listRight = listBox2->Left() + listBox2->Width();
  int32_t x = listRight - osScreen().gp(76);
  for (Tbutton* b : {delbut, upbut, downBut}) {
    b->SetBounds(x, listBox2->Top() - osScreen().gp(22), osScreen().gp(24), osScreen().gp(20));
    x += osScreen().gp(26);
  }
  backBox->SetBounds(listRight + osScreen().gp(12), listBox2->Top(), osScreen().gp(230),
                     osScreen().gp(20));
  TstyleChoice* sc = flayer ? flayer->styleChoice.get() : nullptr;
  if (!filled) {
    backBox->add(osText().wd("style", "Use each objects style"), labelBack_style);
    backBox->add(osText().wd("style", "Use a circle for polygons"), labelBack_circle);
    backBox->add(osText().wd("style", "Use a split circle for polygons"), labelBack_split);
    backBox->add(osText().wd("style", "Apply one style"), labelBack_defined);
    metresBox->add(osText().wd("style", "millimetres"), 0);
    metresBox->add(osText().wd("style", "metres on the ground"), 1);
    filled = true;
    if (sc) {
      backBox->setselid(sc->labelBackground);
      metresBox->setselid(sc->labelCircleAsMetres ? 1 : 0);
    }
  }
  backBox->setEnabled(true);
  const int32_t backRight = backBox->Left() + backBox->Width(),
                backBottom = backBox->Top() + backBox->Height();
  if (styleTabs)
    styleTabs->control()->SetBounds(
        backBox->Left(), backBox->Top() + osScreen().gp(4), backBox->Width(),
        std::max(0, H - osScreen().gp(12) - backBox->Top() - osScreen().gp(4)));
  int32_t rowY = backBottom + osScreen().gp(8) + osScreen().gp(48);
  if (sc) {
    const int32_t w = std::max(0, W - backRight - osScreen().gp(8));
    const int32_t x = backRight + osScreen().gp(8);
    const int32_t hideBottom = lpPlaceCheck(HideBox, x, backBottom + osScreen().gp(8), w);
    // The live layer shows the blue dots box in place of the show box.
    const int32_t showBottom = lpPlaceCheck(showBox, x, hideBottom + osScreen().gp(8), w);
    const int32_t blueBottom = lpPlaceCheck(blueBox, x, showBox->Top(), w);
    const bool live = flayer && flayer->fIsLive;
    rowY = std::max(HideBox->Top() + osScreen().gp(48),
                    (live ? blueBottom : showBottom) + osScreen().gp(8));
  }
  const int32_t ex = W - osScreen().gp(84);
  dropInEdit->SetBounds(ex, rowY, osScreen().gp(80), osScreen().gp(20));
  dropOutEdit->SetBounds(ex, rowY + osScreen().gp(24), osScreen().gp(80), osScreen().gp(20));
  offXedit->SetBounds(ex, rowY + osScreen().gp(48), osScreen().gp(50), osScreen().gp(20));
  offYedit->SetBounds(ex, rowY + osScreen().gp(72), osScreen().gp(50), osScreen().gp(20));
  diaEdit->SetBounds(backRight - osScreen().gp(160), backBottom + osScreen().gp(4),
                     osScreen().gp(35), osScreen().gp(20));
  metresBox->SetBounds(diaEdit->Left() + osScreen().gp(37), diaEdit->Top() - 1, osScreen().gp(121),
                       osScreen().gp(20));
  dupBox->SetBounds(backBox->Left(), diaEdit->Top() + osScreen().gp(24), osScreen().gp(200),
                    osScreen().gp(16));
  OSgapBox->SetBounds(backRight + osScreen().gp(8),
                      offYedit->Top() + offYedit->Height() + osScreen().gp(8), 200,
                      osScreen().gp(16));
  updateButtons();
}

void TlabelPage2::changed() {
  if (onChange) onChange(this);
}

void TlabelPage2::rewriteOptions() {
  TstyleChoice& sc = *flayer->styleChoice;
  sc.labelOptions.clear();
  for (int32_t i = 0; i < listBox2->Count(); ++i)
    sc.labelOptions.push_back({listBox2->Strings(i), listBox2->getID(i)});
  updateButtons();
  changed();
}

void TlabelPage2::doClick(void* sender) {
  if (!flayer || !flayer->styleChoice) return;
  TstyleChoice& sc = *flayer->styleChoice;
  auto number = [](Tedit* e, double& value) { return osNumbers().StrToDouble(e->text(), value); };
  if (styleTabs && sender == styleTabs.get()) {
    sc.labelCodes = mli->codes;
    changed();
  } else if (sender == listBox) {
    const int32_t row = listBox->ItemIndex();
    if (row < 0) return;
    const std::string text = listBox->Strings(row);
    const int32_t code = listBox->getID(row);
    if (circleMode) listBox2->Clear();
    listBox2->Insert(0, text, code);
    listBox->SetItemIndex(-1);
    listBox2->SetItemIndex(0);
    rewriteOptions();
  } else if (sender == listBox2) {
    updateButtons();
  } else if (sender == upbut || sender == downBut) {
    const int32_t row = listBox2->ItemIndex();
    const int32_t to = sender == upbut ? row - 1 : row + 1;
    if (row < 0 || to < 0 || to >= listBox2->Count()) return;
    const std::string text = listBox2->Strings(row);
    const int32_t code = listBox2->getID(row);
    listBox2->Delete(row);
    listBox2->Insert(to, text, code);
    listBox2->SetItemIndex(to);
    rewriteOptions();
  } else if (sender == delbut) {
    const int32_t row = listBox2->ItemIndex();
    if (row < 0) return;
    listBox2->Delete(row);
    listBox2->SetItemIndex(std::min(row, listBox2->Count() - 1));
    rewriteOptions();
  } else if (sender == offXedit || sender == offYedit || sender == diaEdit) {
    double v = 0;
    if (!number(static_cast<Tedit*>(sender), v)) return;
    (sender == offXedit   ? sc.labelOffsetX
     : sender == offYedit ? sc.labelOffsetY
                          : sc.labelCircleDia) = v;
    changed();
  } else if (sender == dropInEdit || sender == dropOutEdit) {
    double v = 0;
    if (!number(static_cast<Tedit*>(sender), v) || v < 0) return;
    (sender == dropInEdit ? sc.labelDropIn : sc.labelDropOut) = v;
    changed();
  } else if (sender == dupBox) {
    sc.labelDuplicates = dupBox->checked();
    changed();
  } else if (sender == OSgapBox) {
    sc.labelOSgap = OSgapBox->checked();
    changed();
  } else if (sender == blueBox) {
    sc.withBlueDots = blueBox->checked();
    changed();
  } else if (sender == showBox) {
    flayer->fShowLabelsWhenHidden = showBox->checked();
    changed();
  } else if (sender == metresBox) {
    sc.labelCircleAsMetres = metresBox->getselId() == 1;
    changed();
  } else if (sender == HideBox) {
    sc.labelVisible = !HideBox->checked();
    updateButtons();
    changed();
  } else if (sender == backBox) {
    const int32_t id = backBox->getselId();
    if (id < labelBack_style || id > labelBack_defined) return;
    sc.labelBackground = id;
    circleMode = circleModeOf();
    cutToOne();
    rewriteOptions();
  }
}

void TlabelPage2::drawLine(TListBox& list, int32_t index, const TRect& rect,
                           TOwnerDrawState state) {
  Tcanvas* cv = list.Canvas();
  if (!cv || index < 0 || index >= list.Count()) return;
  Tcanvas& c = *cv;
  auto& l = static_cast<TlistBox&>(list);
  const int32_t code = l.getID(index);
  const bool selected = (state & odSelected) != 0;
  int32_t back = 0xFFFFFF;
  if (!list.Enabled())
    back = 0xFAFAFA;
  else if (selected)
    back = osBlend().selColour;
  else if (code >= lpExternalBase)
    back = osBlend().FadeColour(0xEAC8AC, 0xFFFFFF, 60);
  c.Brush.Color = TColor(back);
  c.Brush.Style = bsSolid;
  c.FillRect(rect);
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  std::string text = list.Strings(index);
  if (code < lpDataBase) {
    if (code == lb_stylenumber)
      text = "default style number";
    else if (code == lb_zq3id)
      text = "default id";
    text = osText().wd("styles", text);
  }
  TColor fc = clBlack;
  if (!list.Enabled())
    fc = TColor(0x808080);
  else if (selected)
    fc = clWhite;
  else if (code >= lpDataBase)
    fc = clBlue;
  c.Font.Color = fc;
  c.Brush.Style = bsClear;
  const int32_t th = c.TextHeight("Ag");
  c.TextOut(rect.left + 4, rect.top + (rect.bottom - rect.top - th) / 2, text);
}

void TlabelPage2::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  const bool visible = !flayer || !flayer->styleChoice || flayer->styleChoice->labelVisible;
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clBlack;
  const int32_t th = canvas.TextHeight("Ag");
  auto above = [&](const Tcontrol* c, const std::string& text, TColor colour) {
    canvas.Font.Color = colour;
    canvas.TextOut(c->Left(), c->Top() - th - 2, text);
  };
  above(listBox, osText().wd("layers", "available options"), clBlack);
  above(listBox2, osText().wd("layers", circleMode ? "circle label" : "selected label options"),
        listBox2->Enabled() ? clBlack : TColor(0xC0C0C0));
  canvas.Font.Color = clBlack;
  if (fontman) {
    TfontMan& f = *fontman;
    f.CaptionL(canvas, dropInEdit, osText().wd("layers", "label drop in scale") + " 1:");
    f.CaptionL(canvas, dropOutEdit, osText().wd("layers", "label drop out scale") + " 1:");
    f.CaptionL(canvas, offXedit, osText().wd("layers", "label X offset"));
    f.CaptionL(canvas, offYedit, osText().wd("layers", "label Y offset"));
    if (circleMode && diaEdit->Visible())
      f.CaptionL(canvas, diaEdit, osText().wd("layers", "label circle diameter"));
  }
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clBlack;
  for (const Tedit* e : {offXedit, offYedit})
    canvas.TextOut(e->Left() + e->Width() + 4, e->Top() + (e->Height() - th) / 2,
                   osText().wd("layers", "mms"));
  above(backBox, osText().wd("style", "label style"), clBlack);
  const int32_t backRight = backBox->Left() + backBox->Width();
  canvas.Font.Color = clBlack;
  canvas.TextOut(backRight + osScreen().gp(8), backBox->Top() - th - 2,
                 osText().wd("style", "label visibility"));
  if (circleMode) {
    canvas.Font.Color = clBlue;
    canvas.TextOut(listBox2->Left(), listBox2->Top() + osScreen().gp(lpCircleListH) + 4,
                   osText().wd("styles", "maximum of 5 characters in circle"));
  }
  if (!listBox2->Visible()) {
    const TRect box{listBox2->Left(), listBox2->Top(), listBox2->Left() + listBox2->Width(),
                    listBox2->Top() + listBox2->Height()};
    canvas.Brush.Color = TColor(0xFAFAFA);
    canvas.Brush.Style = bsSolid;
    canvas.Pen.Color = TColor(0xC0C0C0);
    canvas.Rectangle(box);
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = visible ? TColor(0x000080) : TColor(0xC0C0C0);
    canvas.TextOut(box.left + 4, box.top + 6, osText().wd("layers", "no options selected"));
  }
  if (styleTabs && styleTabs->control()->Visible()) {
    const Tcontrol* e = styleTabs->control();
    const int32_t l = e->Left() - 1, r = e->Left() + e->Width(), t = e->Top() + osScreen().gp(38),
                  b = e->Top() + e->Height();
    canvas.Pen.Color = TColor(0xC0C0C0);
    canvas.Pen.Style = psSolid;
    canvas.MoveTo(l, t);
    canvas.LineTo(l, b);
    canvas.LineTo(r, b);
    canvas.LineTo(r, t - 1);
  }
}

} // namespace korvane
