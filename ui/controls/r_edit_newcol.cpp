// The new attribute column dialog TnewField: construction, layout, painting,
// the type list, the name check and execute.
#include <algorithm>
#include <cctype>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/controls/r_edit_pickers.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t kNfWhite = 0xFFFFFF;
constexpr int32_t kNfRed = 0x0000FF;
constexpr int32_t kNfGreen = 0x00FF00;

void nfTint(Tedit* e, int32_t c) {
  e->colour = c;
  e->SetColor(TColorRef(c));
  e->Invalidate();
}

} // namespace

TnewField::TnewField(TnewFieldTarget* acolumns) : Tform(TWindowKind::wkNormal), ftype(ftString) {
  columns = acolumns;
  build();
}

TnewField::TnewField(const std::vector<std::string>* colNames)
    : Tform(TWindowKind::wkNormal), ftype(ftString) {
  fList = colNames;
  build();
}

void TnewField::build() {
  initEditUnit();
  createDateMan();
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetColor(TColorRef(appState().dlgColour));
  nameedit = new Tedit(this);
  nameedit->onChange = [this](void*) { checkName(); };
  nfTint(nameedit, osBlend().FadeColour(kNfWhite, kNfRed, 5));
  defEdit = new Tedit(this);
  typeBox = new TcomboBox(this);
  typeBox->onClick = [this](void*) { typeChosen(); };
  boolBox = new TcheckBox(this);
  boolBox->Hide();
  visBox = new TcheckBox(this);
  visBox->setcaption(osText().wd("data", "field is visible"));
  visBox->setchecked(true);
  visBox->Hide();
  visBox->onClick = [this](void*) { fvis = visBox->checked(); };
  dateBox = new TdateBox(this);
  dateBox->asDate = true;
  double today = 0;
  dateman->SQLdate(dateman->SQLdatestamp(), today);
  dateBox->setDate(today);
  dateBox->Hide();
  okbut = new Tbutton(this);
  okbut->setCaption(osText().wd("general", "OK"));
  okbut->modalResult = mrOk;
  okbut->setEnabled(false);
  DefaultButton = okbut;
  cancelBut = new Tbutton(this);
  cancelBut->setCaption(osText().wd("general", "Cancel"));
  cancelBut->modalResult = mrCancel;
  SetBounds(Left(), Top(), 300, 120);
  Resize();
}

void TnewField::Resize() {
  if (!okbut) return;
  if (!fbuilt) {
    fbuilt = true;
    typeBox->add(osText().wd("data", "string"), ftString);
    typeBox->add(osText().wd("data", "integer"), ftInteger);
    typeBox->add(osText().wd("data", "decimal number"), ftFloat);
    typeBox->add(osText().wd("data", "boolean (yes/no)"), ftBoolean);
    typeBox->add(osText().wd("data", "date"), ftDate);
    typeBox->setIndex(0);
  }
  const int32_t x = osScreen().gp(80), w = Width() - osScreen().gp(4) - x, h = osScreen().gp(20);
  int32_t y = osScreen().gp(4);
  nameedit->SetBounds(x, y, w, h);
  y += osScreen().gp(24);
  typeBox->SetBounds(x, y, w, h);
  y += osScreen().gp(24);
  defEdit->SetBounds(x, y, w, h);
  boolBox->SetBounds(x, y, w, h);
  dateBox->SetBounds(x, y, w, h);
  y += osScreen().gp(24);
  visBox->SetVisible(withVisible);
  if (withVisible) visBox->SetBounds(x, y, w, osScreen().gp(16));
  const int32_t top = Height() - osScreen().gp(24);
  const int32_t left = Width() - osScreen().gp(8) - cancelBut->Width() - okbut->Width();
  const int32_t r = cancelBut->setBounds(left, top, cancelBut->Width(), h);
  okbut->setBounds(r + osScreen().gp(4), top, okbut->Width(), h);
  Tform::Resize();
}

void TnewField::typeChosen() {
  const int32_t id = typeBox->getselId();
  if (id < 0) return;
  ftype = id;
  defEdit->SetVisible(id != ftBoolean && id != ftDate);
  boolBox->SetVisible(id == ftBoolean);
  dateBox->SetVisible(id == ftDate);
  if (id == ftInteger || id == ftFloat) defEdit->setText("0");
  Invalidate();
}

void TnewField::checkName() {
  const std::string n = nameedit->text();
  // An empty name is never a column name, also when nothing is compared.
  bool valid = !n.empty();
  if (valid && fList)
    valid = std::none_of(fList->begin(), fList->end(),
                         [&](const std::string& s) { return sameTextIgnoringCase(s, n); });
  else if (valid && columns)
    valid = !columns->hasColumn(n);
  if (valid && nameAllowed) valid = nameAllowed(n);
  okbut->setEnabled(valid);
  nfTint(nameedit, osBlend().FadeColour(kNfWhite, valid ? kNfGreen : kNfRed, 5));
}

bool TnewField::execute(int32_t x, int32_t y) {
  SetBounds(x, y, Width(), Height() + (withVisible ? osScreen().gp(20) : 0));
  nameedit->setText(fname);
  okbut->setEnabled(!fname.empty());
  visBox->setchecked(fvis);
  if (!fdefault.empty()) {
    if (ftype == ftBoolean)
      boolBox->setchecked(fdefault == "yes");
    else if (ftype == ftDate)
      dateBox->setDate(dateman->SQLtimeDT(fdefault));
    else
      defEdit->setText(fdefault);
  }
  if (ShowModal() != mrOk) return false;
  fname = nameedit->text();
  fdefault = defEdit->text();
  if (ftype == ftBoolean) fdefault = osNumbers().BoolAsStr(boolBox->checked());
  if (ftype == ftDate) fdefault = dateman->SQLdatestampDT(dateBox->date());
  if (columns) columns->addColumn(fname, fdefault, ftype);
  return true;
}

bool TnewField::execute(Tcontrol* but) {
  if (!but) return execute(0, 0);
  const TPoint p = but->ClientToScreen({but->Width() - 1, 0});
  return execute(p.x, p.y);
}

void TnewField::Paint(Tcanvas& c) {
  Tform::Paint(c);
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.Pen.Color = kNfRed;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Rectangle(ClientRect());
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = 0;
  if (!fontman) return;
  fontman->CaptionL(c, nameedit->BoundsRect(), osText().wd("data", "name"));
  fontman->CaptionL(c, typeBox->BoundsRect(), osText().wd("data", "data type"));
  if (defEdit->Visible())
    fontman->CaptionL(c, defEdit->BoundsRect(), osText().wd("data", "default"));
  else if (boolBox->Visible())
    fontman->CaptionL(c, boolBox->BoundsRect(), osText().wd("data", "default"));
}

} // namespace korvane
