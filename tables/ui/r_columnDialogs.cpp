// The multi-line cell editor and the column pop-ups of the attribute table.
#include "tables/ui/r_columnDialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_date.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "ui/controls/r_edit_combo.h"

namespace korvane {

namespace {

constexpr int32_t kColPaleRed = 0xF2F2FF;   // (255, 242, 242)
constexpr int32_t kColPaleGreen = 0xFAFFFA; // (250, 255, 250)

// The caption left of a pop-up's box, silver while the box is disabled.
void colCaption(Tcanvas& c, const Tcontrol* box, const std::string& caption) {
  if (fontman && box) fontman->CaptionL(c, box, caption);
}

} // namespace

// ---------------------------------------------------------------------------
// TmultiLine

TmultiLine::TmultiLine(Tcontrol* owner) : TZQcontrol(owner) {
  memo = new Tmemo(this);
  memo->fcolour = kColPaleGreen;
}

TmultiLine::~TmultiLine() = default;

std::string TmultiLine::barText() const {
  return memo->barText();
}

void TmultiLine::setBarText(const std::string& text) {
  memo->setBarText(text);
}

void TmultiLine::Resize() {
  memo->SetBounds(0, 0, std::max(1, Width() - osScreen().gp(12)), Height());
  TZQcontrol::Resize();
}

void TmultiLine::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0xE1FFE1; // (225, 255, 225)
  c.FillRect(ClientRect());
  closeBox = osCanvas().drawCloseCross(
      c, TRect{Width() - osScreen().gp(12), 0, Width(), osScreen().gp(12)}, osScreen().gp(4));
}

void TmultiLine::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  hit = x >= closeBox.left && x < closeBox.right && y >= closeBox.top && y < closeBox.bottom;
  SetCursor(hit ? crHandPoint : crDefault);
}

void TmultiLine::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  if (!(x >= closeBox.left && x < closeBox.right && y >= closeBox.top && y < closeBox.bottom))
    return;
  if (onCloseEdit)
    onCloseEdit(this);
  else
    SetVisible(false);
}

// ---------------------------------------------------------------------------
// Names and defaults

bool wholeNumberText(const std::string& text, int64_t& out) {
  const std::string t = osText().Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || !end || *end != '\0') return false;
  out = v;
  return true;
}

std::string storedColumnName(const std::string& name, int32_t fileType) {
  if (fileType != file_dbf) return name;
  std::string s;
  for (char c : osText().Trim(name)) {
    if (c == ' ') c = '_';
    s += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return s.substr(0, 10);
}

bool columnNameFree(const std::string& name, const Tcolumns* columns, int32_t fileType) {
  if (name.empty() || name == "?" || osText().Trim(name).empty()) return false;
  if (!columns) return true;
  const std::string stored = storedColumnName(name, fileType);
  for (int32_t i = 0; i < columns->count(); ++i)
    if (osText().StrEqual(storedColumnName(columns->getName(i), fileType), stored)) return false;
  return true;
}

bool columnDefaultFits(const std::string& text, int32_t fttype) {
  const std::string t = osText().Trim(text);
  if (t.empty()) return true;
  switch (fttype) {
  case ftInteger:
  case ftSmallint: {
    int64_t v = 0;
    return wholeNumberText(t, v);
  }
  case ftFloat: {
    double v = 0;
    return osNumbers().StrToDouble(t, v);
  }
  case ftDate:
  case ftDateTime: {
    double dt = 0;
    return createDateMan().strToDate(t, dt);
  }
  default:
    return true;
  }
}

// ---------------------------------------------------------------------------
// TnameCol

TnameCol::TnameCol(Tcolumns* cols, int32_t type) : columns(cols), fileType(type) {
  SetColor(appState().dlgColour);
  withClose = true;
  edit = new Tedit(this);
  edit->leftCaption = osText().wd("general", "New name");
  edit->onChange = [this](void*) { doChange(); };
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(94));
  edit->SetBounds(osScreen().gp(80), osScreen().gp(28), Width() - osScreen().gp(88),
                  osScreen().gp(20));
  doChange();
}

void TnameCol::Paint(Tcanvas& c) {
  TmodalControl::Paint(c);
  colCaption(c, edit, edit->leftCaption);
}

TnameCol::~TnameCol() {
  log("TnameCol destroy");
}

void TnameCol::doChange() {
  newname = edit->text();
  fvalid = columnNameFree(newname, columns, fileType);
  edit->colour = fvalid ? kColPaleGreen : kColPaleRed;
  edit->Invalidate();
  if (okbut) okbut->setEnabled(fvalid);
}

bool TnameCol::execute(const TRect& r) {
  title = osText().wd("data", "New column name");
  doChange();
  return TmodalControl::execute(r.left, r.bottom) == 1 && fvalid;
}

// ---------------------------------------------------------------------------
// TplacesCol

TplacesCol::TplacesCol() {
  SetColor(appState().dlgColour);
  placesBox = new TcomboBox(this);
  for (int32_t i = 0; i <= 8; ++i) placesBox->add(std::to_string(i), i);
  SetBounds(Left(), Top(), osScreen().gp(320), osScreen().gp(94));
  placesBox->SetBounds(osScreen().gp(140), osScreen().gp(28), osScreen().gp(50), osScreen().gp(20));
}

TplacesCol::~TplacesCol() = default;

void TplacesCol::Paint(Tcanvas& c) {
  TmodalControl::Paint(c);
  colCaption(c, placesBox, osText().wd("general", "Decimal places"));
}

bool TplacesCol::execute(const TRect& r, int32_t& places) {
  title = osText().wd("data", "Change decimal places");
  placesBox->setIndex(std::clamp(places, 0, 8));
  if (TmodalControl::execute(r.left, r.bottom) != 1) return false;
  places = std::max(0, placesBox->getIndex());
  return true;
}

// ---------------------------------------------------------------------------
// TnewCol

TnewCol::TnewCol(Tcontrol*, Tcolumns* cols) : columns(cols) {
  SetColor(appState().dlgColour);
  withClose = true;
  title = osText().wd("data", "Add new column");
  edit = new Tedit(this);
  edit->leftCaption = osText().wd("general", "name");
  typeBox = new TcomboBox(this);
  placesBox = new TcomboBox(this);
  defEdit = new Tedit(this);
  defEdit->leftCaption = osText().wd("data", "default value");
  SetBounds(Left(), Top(), osScreen().gp(320), osScreen().gp(160));
  const int32_t x = osScreen().gp(100), w = Width() - osScreen().gp(108), h = osScreen().gp(20);
  edit->SetBounds(x, osScreen().gp(28), w, h);
  typeBox->SetBounds(x, osScreen().gp(52), w, h);
  placesBox->SetBounds(x, osScreen().gp(76), osScreen().gp(50), h);
  defEdit->SetBounds(x, osScreen().gp(100), w, h);
  edit->onChange = [this](void* s) { doChange(s); };
  defEdit->onChange = [this](void* s) { doChange(s); };
  typeBox->onClick = [this](void* s) { doChange(s); };
  placesBox->onClick = [this](void* s) { doChange(s); };
  prepare();
  onPreShow = [this](void*) { update(); };
}

void TnewCol::Paint(Tcanvas& c) {
  TmodalControl::Paint(c);
  colCaption(c, edit, edit->leftCaption);
  colCaption(c, typeBox, osText().wd("data", "data type"));
  colCaption(c, placesBox, osText().wd("data", "decimal places"));
  colCaption(c, defEdit, defEdit->leftCaption);
}

TnewCol::~TnewCol() = default;

void TnewCol::prepare() {
  fsetting = true;
  typeBox->Clear();
  typeBox->add(osText().wd("data", "string"), ftString);
  typeBox->add(osText().wd("data", "decimal number"), ftFloat);
  typeBox->add(osText().wd("data", "integer"), ftInteger);
  if (fileType != file_csv) {
    typeBox->add(osText().wd("data", "boolean (yes/no)"), ftBoolean);
    typeBox->add(osText().wd("data", "date"), ftDate);
  }
  typeBox->setIndex(0);
  fttype = ftString;
  placesBox->Clear();
  for (int32_t i = 0; i <= 8; ++i) placesBox->add(std::to_string(i), i);
  placesBox->setIndex(2);
  placesBox->setEnabled(false);
  fsetting = false;
  update();
}

void TnewCol::doChange(void* sender) {
  if (fsetting) return;
  if (sender == typeBox) {
    fttype = typeBox->getselId();
    default_ = fttype == ftInteger || fttype == ftFloat ? "0"
               : fttype == ftBoolean                    ? "no"
               : fttype == ftDate                       ? "2000-01-01"
                                                        : "";
    fsetting = true;
    defEdit->setText(default_);
    fsetting = false;
    placesBox->setEnabled(fttype == ftFloat);
    Invalidate();
  } else if (sender == placesBox) {
    decplaces = std::max(0, placesBox->getIndex());
  } else if (sender == defEdit) {
    default_ = defEdit->text();
  }
  update();
}

void TnewCol::update() {
  newname = edit->text();
  fnameValid = columnNameFree(newname, columns, fileType);
  fdefaultValid = columnDefaultFits(defEdit->text(), fttype);
  edit->colour = fnameValid ? kColPaleGreen : kColPaleRed;
  defEdit->colour = fdefaultValid ? 0xFFFFFF : kColPaleRed;
  edit->Invalidate();
  defEdit->Invalidate();
  if (okbut) okbut->setEnabled(valid());
}

bool TnewCol::execute(const TRect& r) {
  update();
  return TmodalControl::execute(r.left, r.bottom) == 1 && valid();
}

} // namespace korvane
