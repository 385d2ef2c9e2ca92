// The import save options panel (TsavePanel) and the export options panel
// (TexportPanel) of the Vector section.
#include "utilities/vector/r_savePanel.h"

#include <algorithm>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "formats/r_csv.h"
#include "layers/ui/r_projChoose.h"
#include "platform/gdi/canvas.h"
#include "project/r_navKeys.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick_buttons.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/vector/r_vecImport.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

struct TprojRowSP {
  const char* group;
  const char* caption;
  int32_t id;
};

constexpr TprojRowSP kImportSystemsSP[] = {
    {"general", "GB National Grid", 0},
    {"general", "Irish Grid", 66},
    {"general", "Irish Grid (Transverse Mercator)", 67},
    {"projection", "Netherlands RD New", 70},
    {"projection", "France RGF93 / Lambert-93", 500},
    {"projection", "WGS84 Psuedo-Mercator", 69},
    {"general", "EPSG", p_epsg},
    {"general", "raw latitude and longitude", 101},
    {"general", "undefined XY", 99},
};

constexpr TprojRowSP kExportSystemsSP[] = {
    {"general", "GB National Grid", 0},
    {"general", "Irish Grid", 66},
    {"general", "Irish Grid (Transverse Mercator)", 67},
    {"general", "EPSG", p_epsg},
    {"general", "undefined XY", 99},
};

constexpr const char* kFormatsSP[] = {"n.nnnn",     "dmm.mmmm",   "dmmss.ss",
                                      "d:mm:ss.ss", "d-mm-ss.ss", "d mm ss.ss"};

std::string lowerSP(std::string s) {
  asciiLowerInPlace(s);
  return s;
}

void selectIdSP(TcomboBox* box, int32_t id) {
  for (int32_t i = 0; i < box->Count(); ++i)
    if (box->getID(i) == id) {
      box->setIndex(i);
      return;
    }
  box->setIndex(0);
}

void paintCaptionSP(Tcanvas& c, Tcontrol* ctl, const std::string& text, bool above) {
  if (!ctl || !ctl->Visible()) return;
  c.Font.Color = ctl->Enabled() ? clBlack : clSilver;
  if (above)
    c.TextOut(ctl->Left(), ctl->Top() - c.TextHeight("X") - osScreen().gp(2), text);
  else
    c.TextOut(osScreen().gp(4), ctl->Top() + (ctl->Height() - c.TextHeight("X")) / 2, text);
}

std::string shortenedSP(Tcanvas& c, const std::string& s, int32_t width) {
  if (c.TextWidth(s) <= width) return s;
  std::string t = s;
  while (t.size() > 4 && c.TextWidth("..." + t) > width) t.erase(0, 1);
  return "..." + t;
}

} // namespace

// ---- TsavePanel ---------------------------------------------------------------

TsavePanel::TsavePanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetColor(TColorRef(appState().dlgColour));
  TlatLong2& conv = getLL2();
  bSet types;
  types.set(file_dra);
  saveBut = new r_pick::TsaveFileButton(this, "save", file_dra, types);
  saveBut->setCaption(osText().wd("utility", "Save result as"));
  saveBut->onResult = [this](void*) { doClick(saveBut); };
  listBox = new TlistBox(this);
  listBox->SetMultiSelect(true);
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };
  auto button = [this](const char* caption) {
    auto* b = new Tbutton(this);
    b->setCaption(osText().wd("utility", caption));
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  updateBut = button("Update preview");
  allBut = button("Select all");
  NoneBut = button("De-select all");
  projBox = new TcomboBox(this);
  for (const TprojRowSP& r : kImportSystemsSP) projBox->add(osText().wd(r.group, r.caption), r.id);
  projBox->onClick = [this](void*) { doClick(projBox); };
  projBox->onChange = [this](void*) { doClick(projBox); };
  projBox->Hide();
  epsgBox = new TepsgPanel(this, &conv.getEpsg());
  epsgBox->onChange = [this](void*) { doClick(epsgBox); };
  epsgBox->Hide();
  listBox->Hide();
  updateBut->Hide();
  allBut->Hide();
  NoneBut->Hide();
  state = gob_select;
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(60));
  doResize();
}

TsavePanel::~TsavePanel() = default;

void TsavePanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

bool TsavePanel::wordsOffered() const {
  return bool(csvThreeWords) && what3wordsOffered();
}

std::string* TsavePanel::fieldOf(TcomboBox* box) const {
  if (!csv || !box) return nullptr;
  if (box == xBox) return &csv->xfield;
  if (box == yBox) return &csv->yField;
  if (box == zBox) return &csv->zField;
  if (box == EWbox) return &csv->EWfield;
  if (box == NSbox) return &csv->NSfield;
  if (box == capBox) return &csv->captionField;
  if (box == styleBox) return &csv->styleNumField;
  if (box == w3wBox) return &csv->w3wField;
  return nullptr;
}

void TsavePanel::fillColumn(TcomboBox* box, const std::string& current) {
  box->Clear();
  box->add(osText().wd("general", "none"), 0);
  int32_t sel = 0;
  if (ffields)
    for (size_t i = 0; i < ffields->size(); ++i) {
      box->add((*ffields)[i], int32_t(i) + 1);
      if (!current.empty() && lowerSP((*ffields)[i]) == lowerSP(current)) sel = int32_t(i) + 1;
    }
  box->setIndex(sel);
}

void TsavePanel::enableForWords() {
  if (!w3wBox) return;
  const bool offered = wordsOffered();
  w3wBox->setEnabled(offered);
  const bool coords = !offered || !csv || csv->w3wField.empty();
  for (TcomboBox* b : {xBox, yBox, EWbox, NSbox, formatBox})
    if (b) b->setEnabled(coords);
}

void TsavePanel::setcols(const TStrings* fields) {
  ffields = fields;
  TcomboBox** boxes[] = {&xBox, &EWbox,  &yBox,     &NSbox, &formatBox,
                         &zBox, &capBox, &styleBox, &w3wBox};
  if (!fields) {
    for (TcomboBox** b : boxes) {
      delete *b;
      *b = nullptr;
    }
    doResize();
    return;
  }
  if (!xBox)
    for (TcomboBox** b : boxes) {
      *b = new TcomboBox(this);
      TcomboBox* box = *b;
      box->onClick = [this, box](void*) { doClick(box); };
      box->onChange = [this, box](void*) { doClick(box); };
    }
  for (TcomboBox* b : {xBox, EWbox, yBox, NSbox, zBox, capBox, styleBox, w3wBox}) {
    std::string* f = fieldOf(b);
    fillColumn(b, f ? *f : std::string());
  }
  if (formatBox->Count() == 0) {
    for (int32_t i = 0; i < 6; ++i) formatBox->add(kFormatsSP[i], i);
    formatBox->setIndex(csv ? std::clamp(csv->numFormat, 0, 5) : 0);
    setLL(false);
  }
  enableForWords();
  updateBut->setEnabled(false);
  doResize();
}

std::string TsavePanel::featureRowText(int32_t ftype, const TidItem& entry) {
  if (ftype != file_gpkg) return entry.text;
  const std::string name = ObTypeStr(int32_t(entry.id));
  if (name.empty() || lowerSP(entry.text).find(lowerSP(name)) != std::string::npos)
    return entry.text;
  return entry.text + " (" + name + ")";
}

void TsavePanel::setfeat(const TidStrings& features) {
  TidStrings list = features;
  if (list.size() == 1 && list[0].text.empty()) list.clear();
  listBox->Clear();
  const bool any = !list.empty();
  for (Tcontrol* c : {static_cast<Tcontrol*>(listBox), static_cast<Tcontrol*>(updateBut),
                      static_cast<Tcontrol*>(allBut), static_cast<Tcontrol*>(NoneBut)})
    c->SetVisible(any);
  fsel.clear();
  for (const TidItem& e : list) {
    listBox->add(featureRowText(ftype, e), int32_t(e.id));
    fsel.push_back(e);
  }
  for (int32_t i = 0; i < listBox->Count(); ++i) listBox->SetSelected(i, true);
  listBox->scrollToTop();
  updateBut->setEnabled(false);
  doResize();
  Invalidate();
}

void TsavePanel::setLL(bool value) {
  fisLL = value;
  projBox->SetVisible(value);
  epsgBox->SetVisible(value && projType == p_epsg);
  UpdateHeight();
}

void TsavePanel::UpdateHeight() {
  int32_t h = osScreen().gp(60);
  if (listBox->Visible())
    h = listBox->Top() + listBox->Height() + osScreen().gp(28);
  else if (w3wBox)
    h = w3wBox->Top() + w3wBox->Height() + osScreen().gp(4);
  if (fisLL) h += osScreen().gp(96);
  if (h != Height()) SetBounds(Left(), Top(), Width(), h);
}

void TsavePanel::storeProjection() {
  settings().writestring("preferences", "projection", projString(projType, epsgcode));
}

void TsavePanel::doClick(void* sender) {
  setproc("doClick");
  if (sender == saveBut) {
    fname = saveBut->filename();
    if (updateBut->enabled() && updateBut->Visible()) doClick(updateBut);
    Invalidate();
    if (onResult && !fname.empty()) onResult(this);
  } else if (sender == listBox) {
    updateBut->setEnabled(true);
  } else if (sender == allBut) {
    if (listBox->SelCount() < listBox->Count()) {
      for (int32_t i = 0; i < listBox->Count(); ++i) listBox->SetSelected(i, true);
      updateBut->setEnabled(true);
    }
  } else if (sender == NoneBut) {
    if (listBox->SelCount() > 0) {
      listBox->ClearSelection();
      updateBut->setEnabled(true);
    }
  } else if (sender == updateBut) {
    TidStrings all = fsel;
    fsel.clear();
    for (int32_t i = 0; i < listBox->Count(); ++i)
      if (listBox->Selected(i))
        fsel.push_back({listBox->Items()[size_t(i)].text, listBox->getID(i)});
    // The chosen entries keep the source's own texts (the list may add the
    // object type's name).
    (void)all;
    if (onUpdate) onUpdate(updateBut);
    updateBut->setEnabled(false);
  } else if (sender == projBox) {
    projType = projBox->getselId();
    epsgcode = projType == p_epsg ? epsgBox->epsgCode() : choiceEpsg(projType, 0);
    epsgBox->SetVisible(projType == p_epsg && fisLL);
    Invalidate();
    storeProjection();
    log("desired projection " + projString(projType, epsgcode));
  } else if (sender == epsgBox) {
    epsgcode = epsgBox->epsgCode();
    storeProjection();
  } else if (sender == formatBox) {
    const int32_t f = formatBox->getselId();
    setLL(f > 0);
    if (csv) csv->numFormat = std::max(0, f);
    doResize();
    if (sidePopOut) sidePopOut->refreshSize();
    updateBut->setEnabled(true);
  } else if (std::string* f = fieldOf(static_cast<TcomboBox*>(sender)); f && sender != formatBox) {
    auto* box = static_cast<TcomboBox*>(sender);
    const int32_t i = box->getIndex();
    *f = i <= 0 || !ffields || size_t(i - 1) >= ffields->size() ? std::string()
                                                                : (*ffields)[size_t(i - 1)];
    updateBut->setEnabled(true);
    if (box == w3wBox) enableForWords();
  }
  setproc("");
}

void TsavePanel::doResize() {
  if (!epsgBox) return;
  const int32_t w = std::max(osScreen().gp(100), Width() - osScreen().gp(8));
  saveBut->SetBounds(osScreen().gp(4), osScreen().gp(4), osScreen().gp(120), osScreen().gp(20));
  updateBut->setBoundsR(Width() - osScreen().gp(4), osScreen().gp(4));
  int32_t y = osScreen().gp(64);
  // The remembered projection.
  int32_t t = 0, code = 27700;
  projCode(settings().readString("preferences", "projection", "UK National Grid"), t, code);
  bool listed = false;
  for (const TprojRowSP& r : kImportSystemsSP) listed = listed || r.id == t;
  if (!listed && code > 0) t = p_epsg;
  projType = t;
  epsgcode = t == p_epsg ? code : choiceEpsg(t, code);
  epsgBox->setCode(epsgcode);
  selectIdSP(projBox, projType);
  if (xBox) {
    listBox->Hide();
    allBut->Hide();
    NoneBut->Hide();
    int32_t cy = osScreen().gp(40);
    for (TcomboBox* b : {xBox, EWbox, yBox, NSbox, formatBox, capBox, styleBox, zBox, w3wBox}) {
      b->SetBounds(osScreen().gp(150), cy,
                   std::max(osScreen().gp(60), Width() - osScreen().gp(154)), osScreen().gp(20));
      cy += osScreen().gp(24);
    }
    y = w3wBox->Top() + osScreen().gp(44);
  } else if (listBox->Count() > 0) {
    listBox->Show();
    const int32_t lh =
        std::min(osScreen().gp(250), std::max(osScreen().gp(20), listBox->getNheight()));
    listBox->SetBounds(osScreen().gp(4), y, w, lh);
    allBut->setBounds(osScreen().gp(4), y + lh + osScreen().gp(4));
    NoneBut->setBounds(allBut->Left() + allBut->Width() + osScreen().gp(4),
                       y + lh + osScreen().gp(4));
    allBut->Show();
    NoneBut->Show();
    y += lh + osScreen().gp(20) + osScreen().gp(28);
  }
  projBox->SetBounds(osScreen().gp(4), y, w, osScreen().gp(20));
  epsgBox->SetBounds(osScreen().gp(4), y + osScreen().gp(40), w, epsgBox->Height());
  projBox->SetVisible(fisLL);
  epsgBox->SetVisible(fisLL && projType == p_epsg);
  updateBut->SetVisible(listBox->Count() > 0 || xBox != nullptr);
  UpdateHeight();
  Invalidate();
}

void TsavePanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  if (!fname.empty()) {
    canvas.Font.Color = clBlue;
    canvas.TextOut(osScreen().gp(4), osScreen().gp(28),
                   shortenedSP(canvas, fname, Width() - osScreen().gp(8)));
  }
  paintCaptionSP(canvas, listBox, osText().wd("utility", "selected features"), true);
  paintCaptionSP(canvas, projBox, osText().wd("utility", "desired projection"), true);
  paintCaptionSP(canvas, epsgBox, osText().wd("utility", "EPSG code"), true);
  const std::pair<TcomboBox*, const char*> cols[] = {{xBox, "x field"},
                                                     {EWbox, "east/west field"},
                                                     {yBox, "y field"},
                                                     {NSbox, "north/south field"},
                                                     {formatBox, "numeric format"},
                                                     {capBox, "caption field"},
                                                     {styleBox, "style number field"},
                                                     {zBox, "z field"},
                                                     {w3wBox, "\"what3words\" field"}};
  for (const auto& [box, text] : cols)
    if (box) {
      canvas.Font.Color = box->enabled() ? clBlack : clSilver;
      canvas.TextOut(osScreen().gp(4), box->Top() + (box->Height() - canvas.TextHeight("X")) / 2,
                     osText().wd("utility", text));
    }
}

// ---- TexportPanel -------------------------------------------------------------

TexportPanel::TexportPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetColor(TColorRef(appState().dlgColour));
  getLL2();
  bSet types;
  types.set(file_dra);
  saveBut = new r_pick::TsaveFileButton(this, "dra", file_dra, types);
  saveBut->setCaption(osText().wd("utility", "Save as"));
  saveBut->onResult = [this](void*) { doClick(saveBut); };
  auto box = [this] {
    auto* b = new TcomboBox(this);
    b->onClick = [this, b](void*) { doClick(b); };
    b->onChange = [this, b](void*) { doClick(b); };
    b->Hide();
    return b;
  };
  featBox = box();
  descBox = box();
  zBox = box();
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(60));
}

TexportPanel::~TexportPanel() = default;

void TexportPanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TexportPanel::setG(TgobArray* g) {
  fg = g;
  struct {
    const char* text;
    int32_t id;
    bool inZ;
  } const rows[] = {{"none", col_none, true}, {"caption", col_caption, true},
                    {"id", -4, true},         {"style number", col_stylenum, false},
                    {"obtype", -3, false},    {"area", -5, false},
                    {"hectares", -8, false},  {"line length", -6, false},
                    {"z", -7, true}};
  for (TcomboBox* b : {featBox, descBox, zBox}) {
    b->Clear();
    for (const auto& r : rows)
      if (b != zBox || r.inZ)
        b->add(osText().wd("general", r.text) + (r.id == -5 ? " m2" : ""), r.id);
    if (g)
      for (int32_t i = 0; i < g->getColumns().count(); ++i) b->add(g->getColumns().getName(i), i);
    b->setIndex(0);
  }
}

bool TexportPanel::isW3w() const {
  return (fftype == file_dbf || fftype == file_csv) && bool(csvThreeWords) && what3wordsOffered();
}

bool TexportPanel::hasProjection() const {
  switch (fftype) {
  case file_shp:
  case file_mif:
  case file_kml:
  case file_gpx:
  case file_osm:
  case file_gpkg:
    return true;
  default:
    return isW3w();
  }
}

void TexportPanel::setType(int32_t type) {
  fftype = type;
  bSet types;
  types.set(size_t(type) & 255u);
  saveBut->setFilter(types);
  saveBut->defaultext = type;
  projType = -1;
  featCol = descCol = zCol = col_none;
  int32_t h = 60;
  if (hasProjection()) {
    if (!projBox) {
      projBox = new TcomboBox(this);
      for (const TprojRowSP& r : kExportSystemsSP)
        projBox->add(osText().wd(r.group, r.caption), r.id);
      projBox->onClick = [this](void*) { doClick(projBox); };
      projBox->onChange = [this](void*) { doClick(projBox); };
      projBox->Hide();
      epsgBox = new TepsgPanel(this, &getLL2().getEpsg());
      epsgBox->onChange = [this](void*) { doClick(epsgBox); };
      epsgBox->Hide();
    }
    // The drawing's own system when it names one, else the last one chosen.
    int32_t t = 0, code = 27700;
    const std::string def =
        fg && !fg->projectionDef.empty()
            ? fg->projectionDef
            : settings().readString("preferences", "projection", "UK National Grid");
    projCode(def, t, code);
    bool listed = false;
    for (const TprojRowSP& r : kExportSystemsSP) listed = listed || r.id == t;
    // A system without a row of its own (latitude/longitude among them) is
    // chosen by its EPSG code.
    if (!listed && code <= 0) code = std::max(0, epsgOfProjType(t));
    if (!listed) t = code > 0 ? p_epsg : 0;
    projType = t;
    epsgcode = t == p_epsg ? code : choiceEpsg(t, code);
    epsgBox->setCode(epsgcode);
    selectIdSP(projBox, projType);
    h = 140;
    if (type == file_kml || type == file_gpx) h += 96;
  }
  if (type == file_shp) {
    if (!lowerBox) {
      lowerBox = new TcheckBox(this);
      lowerBox->setcaption(osText().wd("data", "Allow lower-case field names"));
      lowerBox->setColour(appState().dlgColour);
      lowerBox->setchecked(true);
    }
    lowerBox->Show();
    h += 28;
    if (!typeBox) {
      typeBox = new TcomboBox(this);
      typeBox->onClick = [this](void*) { doClick(typeBox); };
      typeBox->onChange = [this](void*) { doClick(typeBox); };
    }
    typeBox->Clear();
    // every type first, as the other saves write a drawing: a set each
    if (int32_t(polycnt > 0) + int32_t(linecnt > 0) + int32_t(pointcnt > 0) >= 2)
      typeBox->add(osText().wd("general", "all types"), 0);
    if (polycnt > 0) typeBox->add(osText().wd("general", "polygon"), o_polyGon);
    if (linecnt > 0) typeBox->add(osText().wd("general", "line"), o_line);
    if (pointcnt > 0) typeBox->add(osText().wd("general", "point"), o_point);
    obType = 0;
    if (typeBox->Count() > 0) {
      typeBox->setIndex(0);
      obType = typeBox->getID(0);
    }
    typeBox->SetVisible(typeBox->Count() >= 2);
    if (typeBox->Count() >= 2) h += 40;
  } else {
    if (lowerBox) lowerBox->Hide();
    if (typeBox) typeBox->Hide();
  }
  if (type == file_dxf) h += 30;
  for (TcomboBox* b : {featBox, descBox, zBox}) b->setIndex(0);
  SetBounds(Left(), Top(), Width(), osScreen().gp(h));
  doResize();
}

void TexportPanel::doClick(void* sender) {
  setproc("doClick");
  if (sender == saveBut) {
    fname = saveBut->filename();
    Invalidate();
    if (!fname.empty()) doExport();
  } else if (sender == typeBox) {
    obType = typeBox->getselId();
  } else if (sender == projBox) {
    projType = projBox->getselId();
    epsgcode = projType == p_epsg ? epsgBox->epsgCode() : choiceEpsg(projType, 0);
    epsgBox->SetVisible(projType == p_epsg);
    Invalidate();
    settings().writestring("preferences", "projection", projString(projType, epsgcode));
    log("source projection " + projString(projType, epsgcode));
    doResize();
  } else if (sender == epsgBox) {
    epsgcode = epsgBox->epsgCode();
    settings().writestring("preferences", "projection", projString(projType, epsgcode));
  } else if (sender == featBox) {
    featCol = featBox->getselId();
  } else if (sender == descBox) {
    descCol = descBox->getselId();
  } else if (sender == zBox) {
    zCol = zBox->getselId();
  }
  setproc("");
}

bool TexportPanel::doExport() {
  if (!fg || fname.empty()) return false;
  TexportChoice c;
  c.ftype = fftype;
  c.obType = obType;
  c.lowerCase = !lowerBox || lowerBox->checked();
  c.projType = projType < 0 ? 0 : projType;
  c.epsgcode = projType == p_epsg && epsgBox ? epsgBox->epsgCode() : epsgcode;
  c.featCol = featCol;
  c.descCol = descCol;
  c.zCol = zCol;
  c.prefix = sourcePrefix;
  c.withWords = isW3w();
  c.ask = onAsk;
  std::string why;
  bool ok = false;
  {
    Tprogress busy(osText().wd("general", "exporting") + "...");
    ok = exportDrawing(*fg, c, fname, getLL2(), why);
  }
  if (!ok) {
    log("message: " + why);
    if (onMessage)
      onMessage(why);
    else
      yo(why);
    return false;
  }
  if (onDone) onDone();
  done();
  return true;
}

void TexportPanel::doResize() {
  if (!featBox) return;
  const int32_t w = std::max(osScreen().gp(100), Width() - osScreen().gp(8));
  saveBut->SetBounds(osScreen().gp(4), osScreen().gp(4), osScreen().gp(100), osScreen().gp(20));
  for (Tcontrol* c : {static_cast<Tcontrol*>(featBox), static_cast<Tcontrol*>(descBox),
                      static_cast<Tcontrol*>(zBox)})
    c->Hide();
  int32_t y = osScreen().gp(64);
  if (projBox) {
    projBox->SetVisible(hasProjection());
    epsgBox->SetVisible(hasProjection() && projType == p_epsg);
  }
  if (projBox && hasProjection()) {
    projBox->SetBounds(osScreen().gp(4), y, w, osScreen().gp(20));
    epsgBox->SetBounds(osScreen().gp(4), y + osScreen().gp(40), w, epsgBox->Height());
    y += osScreen().gp(80);
  }
  if (fftype == file_shp && lowerBox) {
    lowerBox->SetBounds(osScreen().gp(4), y, osScreen().gp(200), osScreen().gp(16));
    y += osScreen().gp(24);
    if (typeBox && typeBox->Count() >= 2)
      typeBox->SetBounds(osScreen().gp(200), y,
                         std::max(osScreen().gp(40), Width() - osScreen().gp(204)),
                         osScreen().gp(20));
  }
  auto place = [&](TcomboBox* b) {
    b->SetBounds(osScreen().gp(120), y, std::max(osScreen().gp(60), Width() - osScreen().gp(124)),
                 osScreen().gp(20));
    b->Show();
    y += osScreen().gp(24);
  };
  if (fftype == file_dxf || fftype == file_kml || fftype == file_gpx) place(featBox);
  if (fftype == file_kml || fftype == file_gpx) place(descBox);
  if (fftype == file_gpx) place(zBox);
  Invalidate();
}

void TexportPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  if (!fname.empty()) {
    canvas.Font.Color = clBlue;
    canvas.TextOut(osScreen().gp(4), osScreen().gp(28),
                   shortenedSP(canvas, fname, Width() - osScreen().gp(8)));
  }
  paintCaptionSP(canvas, typeBox, osText().wd("utility", "object type to export"), false);
  paintCaptionSP(canvas, projBox, osText().wd("utility", "source projection type"), true);
  paintCaptionSP(canvas, epsgBox, osText().wd("utility", "EPSG code"), true);
  paintCaptionSP(canvas, featBox,
                 osText().wd("utility", fftype == file_dxf ? "layer name field" : "feature field"),
                 false);
  paintCaptionSP(canvas, descBox, osText().wd("utility", "description field"), false);
  paintCaptionSP(canvas, zBox, osText().wd("utility", "z field"), false);
}

} // namespace korvane
