// The marker editor: construction and layout, opening (placement and
// filling), applying OK, painting.
#include "tools_ui/r_markerEdit.h"

#include <cmath>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "platform/vcl/screen.h"
#include "storage/r_settings.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"

namespace korvane {

namespace {

// Marker columns: radius ('.' decimals), colour (integer), units (unit code).
constexpr int32_t mkeRadiusCol = 0, mkeColourCol = 1, mkeUnitsCol = 2;

// The caption box of a control, for the captions painted beside it.
TRect mkeBox(const Tcontrol* c) {
  return TRect{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()};
}

} // namespace

TmarkerEdit::TmarkerEdit(Tcontrol*) : Tform(TWindowKind::wkNormal) {
  initEditUnit();
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetColor(TColorRef(appState().dlgColour));
  xedit = new Tedit(this);
  yedit = new Tedit(this);
  edit = new Tedit(this);
  radiusEdit = new Tedit(this);
  unitBox = new TcomboBox(this);
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("styles", "Choose colour"));
  hBox = new TcomboBox(this);
  okbut = new Tbutton(this);
  okbut->setCaption(osText().wd("general", "OK"));
  okbut->modalResult = mrOk;
  DefaultButton = okbut;
  cancelBut = new Tbutton(this);
  cancelBut->setCaption(osText().wd("general", "Cancel"));
  cancelBut->modalResult = mrCancel;
  delBut = new Tbutton(this);
  delBut->setCaption(osText().wd("general", "Delete"));
  delBut->modalResult = TModalResult(3);
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(180));
  Resize();
}

TmarkerEdit::~TmarkerEdit() = default;

void TmarkerEdit::Resize() {
  if (okbut) {
    const int32_t w = Width(), l = w / 3, g = osScreen().gp(4), h = osScreen().gp(20);
    xedit->SetBounds(l, osScreen().gp(4), osScreen().gp(100), h);
    yedit->SetBounds(l, osScreen().gp(28), osScreen().gp(100), h);
    edit->SetBounds(l, osScreen().gp(52), w - g - l, h);
    radiusEdit->SetBounds(l, osScreen().gp(76), osScreen().gp(55), h);
    unitBox->SetBounds(l + osScreen().gp(59), osScreen().gp(76), w - g - l - osScreen().gp(59), h);
    colourBut->setBounds(l, osScreen().gp(100), colourBut->Width(), h);
    hBox->SetBounds(l, osScreen().gp(124), w - g - l, h);
    const int32_t top = osScreen().gp(154);
    const int32_t okLeft = w - g - okbut->Width();
    okbut->setBounds(okLeft, top, okbut->Width(), h);
    cancelBut->setBounds(okLeft - g - cancelBut->Width(), top, cancelBut->Width(), h);
    delBut->setBounds(g, top, delBut->Width(), h);
  }
  Tform::Resize();
}

TPoint TmarkerEdit::placeAt(int32_t x, int32_t y) const {
  TRect r = area;
  if (r.right <= r.left || r.bottom <= r.top) r = Screen().WorkAreaRect();
  TPoint p{x, y};
  if (x + Width() > r.right) p.x = x - Width();
  if (y + Height() > r.bottom) p.y = y - Height();
  return p;
}

void TmarkerEdit::load(Tgob* agob) {
  gob = agob;
  if (!gob) return;
  edit->setText(gob->caption());
  double x = 0, y = 0;
  if (!gob->xy.empty() && !gob->xy[0].empty()) {
    x = gob->xy[0][0].x;
    y = gob->xy[0][0].y;
  }
  // A longitude and latitude needs 8 decimals to place a marker to the metre.
  const bool lonLat = x >= -180 && x <= 180 && y >= -90 && y <= 90;
  xedit->setText(osNumbers().DoubleToStr(x, lonLat ? 8 : 2));
  yedit->setText(osNumbers().DoubleToStr(y, lonLat ? 8 : 2));

  hBox->Clear();
  hBox->add(osText().wd("edit", "left justified"), 0);
  hBox->add(osText().wd("edit", "centre justified"), 6);
  hBox->add(osText().wd("edit", "right justified"), 2);
  hBox->setselid(gob->hJustify());

  radiusEdit->setText(
      osNumbers().DoubleToStr(osNumbers().StrToDoubleUK(gob->getcol(mkeRadiusCol)), 3));
  unitBox->Clear();
  unitBox->add(osText().wd("units", "metres"), 2);
  unitBox->add(osText().wd("units", "kilometres"), 1);
  unitBox->add(osText().wd("units", "feet"), 53);
  unitBox->add(osText().wd("units", "yards"), 52);
  unitBox->add(osText().wd("units", "miles"), 51);
  const std::string u = gob->getcol(mkeUnitsCol);
  unitBox->setselid(u.empty() ? 2 : int32_t(osNumbers().StrToDoubleUK(u)));
  colourBut->setcoli(int32_t(osNumbers().StrToDoubleUK(gob->getcol(mkeColourCol))));
}

void TmarkerEdit::apply() {
  if (!gob) return;
  gob->fcaption = edit->text();
  if (hBox->getselId() >= 0) gob->setHjustify(hBox->getselId());
  double r = 0;
  if (osNumbers().StrToDouble(radiusEdit->text(), r))
    gob->setcol(mkeRadiusCol, osNumbers().DoubleToStr(r, 6, "."));
  gob->setcol(mkeColourCol, std::to_string(colourBut->getcolI()));
  int32_t unit = unitBox->getselId();
  if (unit < 0) unit = 2;
  gob->setcol(mkeUnitsCol, std::to_string(unit));
  if (units)
    r_settings::settings().writestring("preferences", "marker unit", units->LongUnitsName(unit));
  double v = 0;
  if (!gob->xy.empty() && !gob->xy[0].empty()) {
    if (osNumbers().StrToDouble(xedit->text(), v)) {
      gob->xy[0][0].x = v;
      gob->x1 = gob->x2 = v;
    }
    if (osNumbers().StrToDouble(yedit->text(), v)) {
      gob->xy[0][0].y = v;
      gob->y1 = gob->y2 = v;
    }
  }
}

int32_t TmarkerEdit::execute(Tgob* agob, int32_t x, int32_t y) {
  if (!agob) return 0;
  const TPoint at = placeAt(x, y);
  SetBounds(at.x, at.y, Width(), Height());
  load(agob);
  const TModalResult r = ShowModal();
  int32_t answer = 0;
  if (r == mrOk) {
    apply();
    answer = 1;
  } else if (r == TModalResult(3)) {
    answer = -1;
  }
  gob = nullptr;
  return answer;
}

void TmarkerEdit::Paint(Tcanvas& c) {
  Tform::Paint(c);
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.FillRect(ClientRect());
  if (!fontman) return;
  fontman->CaptionL(c, mkeBox(edit), osText().wd("style", "caption"));
  fontman->CaptionL(c, mkeBox(radiusEdit), osText().wd("style", "radius"));
  fontman->CaptionL(c, mkeBox(hBox), osText().wd("style", "justification"));
  fontman->CaptionL(c, mkeBox(xedit), osText().wd("style", "X ordinate"));
  fontman->CaptionL(c, mkeBox(yedit), osText().wd("style", "Y ordinate"));
  const std::string metres = osText().wd("units", "metres");
  fontman->CaptionR(c, mkeBox(xedit), metres);
  fontman->CaptionR(c, mkeBox(yedit), metres);
}

} // namespace korvane
