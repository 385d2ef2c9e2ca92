#include "layers/ui/r_projChoose.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "formats/r_vectorWrite.h"
#include "coords/r_LL.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "storage/r_File.h"
#include "storage/r_sqlite.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

namespace {

// The rows of the list of systems: caption (wording group "general") and
// projection type code.
struct ProjChooseRow {
  const char* caption;
  int32_t type;
};
constexpr ProjChooseRow projChooseRows[] = {
    {"GB National Grid", 0},
    {"Irish Grid", 66},
    {"Irish Grid (Transverse Mercator)", 67},
    {"Netherlands RD New", 70},
    {"France RGF93 / Lambert-93", 500},
    {"WGS84 Psuedo-Mercator", 69},
    {"EPSG", projTypeEpsg},
    {"raw latitude and longitude (WGS84)", 101},
};

constexpr int32_t projChooseGrey = 14474460;  // a disabled list's background
constexpr int32_t projChooseGreen = 15794160; // a recent row's background

} // namespace

int32_t epsgOfProjType(int32_t projType) {
  if (projType == 99) return 0; // no projection
  // The choices' one table; an EPSG choice has no code of its own here.
  const int32_t code = choiceEpsg(projType, -1);
  return code > 0 ? code : -1;
}

// ---------------------------------------------------------------------------
// TepsgPanel

TepsgPanel::TepsgPanel(Tcontrol* owner, Tepsg2* epsg) : TZQcontrol(owner), fepsg(epsg) {
  epsgBox = new TcomboBox(this);
  epsgBox->TComboBox::onDrawItem = [this](TComboBox&, int32_t i, const TRect& r,
                                          TOwnerDrawState st) { drawRow(i, r, int32_t(st)); };
  epsgBox->onClick = [this](void*) { chooseRow(); };
  numBut = new Tbutton(this);
  numBut->autoSize = false;
  numBut->setCaption("#");
  numBut->SetWidth(osScreen().gp(24));
  numBut->SetHint(osText().wd("latlong", "choose by code number"));
  numBut->SetShowHint(true);
  numBut->onClick = [this](void*) { doNumber(); };
  SetHeight(epsgBox->Height() + 2);
}

TepsgPanel::~TepsgPanel() = default;

void TepsgPanel::fill() {
  if (!fepsg || epsgBox->Count() > 0) return;
  setproc("fill");
  // The recent codes the database still has, newest first.
  if (recent) {
    // The store answers its codes in text order; they are listed newest
    // first. Asking for its whole list keeps it from dropping a new code
    // that merely sorts low.
    const TStrings stored = recent->recentEPSG();
    const std::vector<Ttime> times = recent->times();
    std::vector<size_t> order(stored.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const double ja = a < times.size() ? times[a].jd : 0, jb = b < times.size() ? times[b].jd : 0;
      return ja > jb;
    });
    int32_t listed = 0;
    for (size_t k : order) {
      if (listed >= 6) break;
      const std::string& s = stored[k];
      char* end = nullptr;
      const long code = std::strtol(s.c_str(), &end, 10);
      if (end == s.c_str() || code <= 0 || code >= epsgRecentOffset) continue;
      if (!fepsg->codeExists(int32_t(code))) continue;
      epsgBox->add(std::to_string(code) + ": " + fepsg->EPSGname(int32_t(code)),
                   int32_t(code) + epsgRecentOffset);
      ++listed;
    }
  }
  // codeExists opens the database when it is not open yet.
  fepsg->codeExists(0);
  if (fepsg->db && fepsg->db->valid()) {
    sqlite3_stmt* st = fepsg->db->start("SELECT code,name FROM epsg");
    if (st) {
      while (fepsg->db->getnext(st)) {
        const int32_t code = fepsg->db->getint(st, 0);
        if (code <= 0 || code >= epsgRecentOffset) continue;
        epsgBox->add(std::to_string(code) + ": " + fepsg->db->getstr(st, 1), code);
      }
      fepsg->db->finish(st);
    }
  }
  if (fcode > 0)
    epsgBox->setselid(fcode);
  else if (epsgBox->Count() > 0)
    epsgBox->setIndex(0);
  setproc("");
}

void TepsgPanel::Resize() {
  if (!epsgBox) return;
  fill();
  const int32_t bw = numBut->Width();
  epsgBox->SetBounds(0, 0, Width() - bw, Height());
  numBut->SetBounds(Width() - bw, 0, bw, Height());
}

void TepsgPanel::UpdateList() {
  epsgBox->Clear();
  fill();
}

void TepsgPanel::setCode(int32_t value) {
  fcode = value;
  fill();
  if (epsgBox->Count() == 0) {
    noteShift();
    return;
  }
  for (int32_t i = 0; i < epsgBox->Count(); ++i)
    if (epsgBox->getID(i) == value) {
      epsgBox->setIndex(i);
      epsgBox->ftext = epsgBox->Strings(i);
      // The panel's code is always a plain code, also for a recent row's id.
      if (fcode > epsgRecentOffset) fcode -= epsgRecentOffset;
      noteShift();
      return;
    }
  epsgBox->setIndex(0);
  epsgBox->ftext = epsgBox->Strings(0);
  const int32_t id = epsgBox->getID(0);
  fcode = id > epsgRecentOffset ? id - epsgRecentOffset : id;
  noteShift();
}

void TepsgPanel::noteShift() {
  fshiftNote = fepsg && fcode > 0 ? fepsg->datumShiftNote(fcode) : std::string();
  epsgBox->SetHint(fshiftNote);
  epsgBox->SetShowHint(!fshiftNote.empty());
}

bool TepsgPanel::getEnabled() const {
  return fenabled;
}

void TepsgPanel::setEnabled(bool value) {
  fenabled = value;
  epsgBox->setEnabled(value);
  numBut->setEnabled(value);
  Invalidate();
}

void TepsgPanel::chooseRow() {
  const int32_t id = epsgBox->getselId();
  if (id <= 0) return;
  fcode = id > epsgRecentOffset ? id - epsgRecentOffset : id;
  noteShift();
  if (recent) recent->addEPSG(fcode);
  if (onChange) onChange(this);
}

void TepsgPanel::doNumber() {
  double value = 0;
  if (onAskNumber ? onAskNumber(value) : askNumber(value)) chooseNumber(value);
}

bool TepsgPanel::askNumber(double& value) {
  TvalueEdit ed;
  ed.decplaces = 0;
  ed.min = 0;
  ed.max = 1000000;
  ed.value = fcode;
  ed.units.clear();
  if (ed.execute(numBut) != mrOk) return false;
  value = ed.value;
  return true;
}

void TepsgPanel::chooseNumber(double value) {
  if (!std::isfinite(value)) return;
  const double r = std::round(value);
  const int32_t code = r < 0 || r > 1000000 ? -1 : int32_t(r);
  if (code > 0 && fepsg && fepsg->codeExists(code)) {
    setCode(code);
    if (recent) recent->addEPSG(code);
    if (onChange) onChange(this);
    return;
  }
  const std::string text = "EPSG code " + numberText(r) + " not found";
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TepsgPanel::drawRow(int32_t index, const TRect& rect, int32_t state) {
  Tcanvas* c = epsgBox->Canvas();
  if (!c) return;
  try {
    if (index < 0) index = epsgBox->getIndex();
    const std::string text = index >= 0 ? epsgBox->Strings(index) : std::string();
    const int32_t id = index >= 0 ? epsgBox->getID(index) : 0;
    const size_t colon = text.find(':');
    std::string name = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    if (!name.empty() && name[0] == ' ') name.erase(0, 1);
    const bool selected = (state & odSelected) != 0;
    c->Font.Name = osScreen().ffontname;
    c->Font.SetSize(osScreen().fontsize());
    c->Brush.Style = bsSolid;
    int32_t codeColour = 0xFF0000, nameColour = 0;
    if (!epsgBox->enabled()) {
      c->Brush.Color = projChooseGrey;
      codeColour = nameColour = 0x808080;
    } else if (selected) {
      codeColour = nameColour = 0xFFFFFF;
    } else if (id > epsgRecentOffset) {
      c->Brush.Color = projChooseGreen;
    } else {
      c->Brush.Color = 0xFFFFFF;
    }
    c->FillRect(rect);
    if (index < 0 || !fontman) return;
    c->Brush.Style = bsClear;
    c->Font.Color = codeColour;
    fontman->VCentredText(*c, rect.left + osScreen().gp(4), rect.top, rect.bottom,
                          std::to_string(id % epsgRecentOffset));
    c->Font.Color = nameColour;
    fontman->VCentredText(*c, rect.left + osScreen().gp(44), rect.top, rect.bottom, name);
  } catch (...) {
    // A row that cannot be drawn stays as far as it was drawn.
  }
}

// ---------------------------------------------------------------------------
// TprojPanelLite

TprojPanelLite::TprojPanelLite(Tcontrol* owner, TlatLong2* ll) : TZQcontrol(owner) {
  SetBounds(Left(), Top(), osScreen().gp(450), osScreen().gp(84));
  projBox = new TcomboBox(this);
  for (const ProjChooseRow& r : projChooseRows)
    projBox->add(osText().wd("general", r.caption), r.type);
  projBox->onClick = [this](void*) { chooseProj(); };
  ep = new TepsgPanel(this, ll ? &ll->getEpsg() : nullptr);
  ep->onChange = [this](void*) { chooseEpsg(); };
  Resize();
  setLL(ll);
}

TprojPanelLite::~TprojPanelLite() = default;

void TprojPanelLite::Resize() {
  if (!projBox || !ep) return;
  projBox->SetBounds(osScreen().gp(4), osScreen().gp(16), Width() - 2 * osScreen().gp(4),
                     osScreen().gp(20));
  ep->SetBounds(osScreen().gp(4), osScreen().gp(16) + osScreen().gp(40),
                Width() - 2 * osScreen().gp(4), ep->Height());
}

void TprojPanelLite::showEpsgOf(int32_t type) {
  if (!fLL) return;
  if (type == projTypeEpsg) {
    ep->setCode(fLL->epsgcode());
    if (ep->epsgCode() > 0) fLL->setEpsg(ep->epsgCode());
    return;
  }
  const int32_t code = epsgOfProjType(type);
  if (code >= 0) ep->setCode(code);
}

void TprojPanelLite::setLL(TlatLong2* value) {
  fLL = value;
  if (!fLL) {
    ep->setEnabled(false);
    return;
  }
  if (ep->fepsg != &fLL->getEpsg()) {
    ep->fepsg = &fLL->getEpsg();
    ep->UpdateList();
  }
  const int32_t type = fLL->projType();
  projBox->setselid(type);
  ep->setEnabled(type == projTypeEpsg && projBox->enabled());
  showEpsgOf(type);
  Invalidate();
}

void TprojPanelLite::chooseProj() {
  if (!fLL) return;
  const int32_t id = projBox->getselId();
  if (id < 0) return;
  fLL->setProj(id);
  const int32_t type = fLL->projType();
  ep->setEnabled(type == projTypeEpsg && projBox->enabled());
  showEpsgOf(type);
  Invalidate();
  if (onChange) onChange(this);
}

// A code with a built-in system of the list (27700, 4326, ...) switches the
// converter to it: the list then shows that system, with the EPSG list off.
// A built-in system the list lacks stays shown as "EPSG" and its code.
void TprojPanelLite::chooseEpsg() {
  if (fLL && ep->epsgCode() > 0) {
    fLL->setEpsg(ep->epsgCode());
    int32_t type = fLL->projType();
    bool listed = false;
    for (int32_t i = 0; i < projBox->Count(); ++i) listed = listed || projBox->getID(i) == type;
    if (!listed) type = projTypeEpsg;
    projBox->setselid(type);
    ep->setEnabled(type == projTypeEpsg && projBox->enabled());
    Invalidate();
  }
  if (onChange) onChange(this);
}

void TprojPanelLite::setenabled(bool value) {
  fenabled = value;
  projBox->setEnabled(value);
  ep->setEnabled(fLL && fLL->projType() == projTypeEpsg && projBox->enabled());
  Invalidate();
}

void TprojPanelLite::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (!fontman) return;
  try {
    fontman->CaptionT(canvas, projBox, osText().wd("latlong", "Map projection"));
    fontman->CaptionT(canvas, ep, osText().wd("latlong", "EPSG code"));
  } catch (...) {
    // The captions are left out; the lists still work.
  }
}

// ---------------------------------------------------------------------------
// TepsgPopup

TepsgPopup::TepsgPopup() : Tform(TWindowKind::wkPopup) {
  // A pop-up window gets no dialog keys of its own: it sees them first.
  KeyPreview = true;
  SetBorderStyle(TBorderStyle::bsNone);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetCursor(crHandPoint);
}

TepsgPopup::~TepsgPopup() = default;

int32_t TepsgPopup::getCode() const {
  return ep ? ep->epsgCode() : fcode;
}

bool TepsgPopup::execute(Tepsg2* epsg, int32_t screenx, int32_t screeny) {
  const int32_t w = osScreen().gp(400);
  if (!ep) ep = new TepsgPanel(this, epsg);
  const int32_t strip = osScreen().gp(18);
  const int32_t h = strip + ep->Height() + 1;
  SetBounds(screenx, screeny, w, h);
  ep->SetBounds(1, strip, w - 2, h - strip - 1);
  ep->setCode(fcode);
  ep->onChange = [this](void*) { SetModalResult(mrOk); };
  if (onShown) {
    onShow = [this](Tform&) {
      if (onShown) onShown(*this);
    };
  }
  return ShowModal() == mrOk;
}

void TepsgPopup::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  Tform::MouseUp(button, shift, x, y);
  // Any click on the window itself (its title strip or close cross) cancels.
  SetModalResult(mrCancel);
}

void TepsgPopup::KeyDown(uint16_t& key, TShiftState shift) {
  const bool dropped = ep && ep->epsgBox && ep->epsgBox->DroppedDown();
  if (!dropped && ModalResult() == mrNone) {
    if (key == VK_ESCAPE) {
      key = 0;
      SetModalResult(mrCancel);
      return;
    }
    if (key == VK_RETURN) {
      key = 0;
      if (ep) ep->chooseRow();
      // With no row to choose (no database) nothing is chosen.
      if (ModalResult() == mrNone) SetModalResult(mrCancel);
      return;
    }
  }
  Tform::KeyDown(key, shift);
}

void TepsgPopup::Paint(Tcanvas& canvas) {
  try {
    const int32_t strip = osScreen().gp(18);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0x800000; // navy
    canvas.FillRect(TRect{0, 0, Width(), Height()});
    canvas.Font.Name = osScreen().ffontname;
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Color = 0xFFFFFF;
    canvas.Brush.Style = bsClear;
    if (fontman)
      fontman->VCentredText(canvas, osScreen().gp(4), 0, strip,
                            osText().wd("latlong", "Choose EPSG code"));
    const int32_t side = osScreen().gp(20);
    canvas.Pen.Color = 0xFFFFFF;
    osCanvas().drawCloseCross(canvas, TRect{Width() - side, 0, Width(), side});
  } catch (...) {
    // The strip stays as far as it was drawn.
  }
}

} // namespace korvane
