// The UK data library panel and what its set-up pages share (see
// r_gbPages.h). Operations: gbPicture, TgbPageBase (pictureRect, toScreen,
// message, ukdata, paintPicture, paintText, paintBlue, makeLink), TgbPanel
// (create, open, doMenuClick, show, doClose).
#include "uk/ui/r_gbPages.h"

#include <cmath>

#include "coords/r_projectionBase.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit_strip.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "uk/r_ukData.h"
#include "uk/r_zoomStack.h"
#include "web/r_webDeploy.h"

namespace korvane {

namespace {

// The National Grid's 100 km square letters: the 500 km square's letter,
// then the 100 km square's within it (A to Z without I, rows from the top).
std::string gbSquareLetters(int32_t e100, int32_t n100) {
  static const char* const kLetters = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
  const int32_t e5 = e100 / 5 + 2, n5 = n100 / 5 + 1; // false origin: square S at (0, 0)
  const int32_t first = (4 - n5) * 5 + e5;
  const int32_t second = (4 - n100 % 5) * 5 + e100 % 5;
  if (first < 0 || first > 24 || second < 0 || second > 24) return {};
  return std::string(1, kLetters[first]) + kLetters[second];
}

} // namespace

const Tbitmap& gbPicture() {
  static std::unique_ptr<Tbitmap> bm;
  if (bm) return *bm;
  // 700 km by 1,300 km at 2,500 m a pixel.
  constexpr int32_t w = 280, h = 520, cell = 40;
  bm = std::make_unique<Tbitmap>(w, h);
  Tcanvas& c = bm->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(0xF2E8D8); // pale blue
  c.FillRect({0, 0, w, h});
  c.Pen.Color = TColor(0xB0A090);
  c.Pen.Width = 1;
  for (int32_t x = 0; x <= w; x += cell) {
    c.MoveTo(x, 0);
    c.LineTo(x, h);
  }
  for (int32_t y = h; y >= 0; y -= cell) {
    c.MoveTo(0, y);
    c.LineTo(w, y);
  }
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(8);
  c.Font.Color = TColor(0x806040);
  c.Brush.Style = bsClear;
  for (int32_t e = 0; e < w / cell; ++e)
    for (int32_t n = 0; n < h / cell; ++n) {
      const std::string s = gbSquareLetters(e, n);
      c.TextOut(e * cell + 12, h - (n + 1) * cell + 13, s);
    }
  return *bm;
}

TgbPageBase::TgbPageBase(Tcontrol* owner) : TZQcontrol(owner) {
  ww = std::make_unique<TwordWrapLite>();
  SetBounds(0, 0, osScreen().gp(800), osScreen().gp(560));
}

TgbPageBase::~TgbPageBase() = default;

TRect TgbPageBase::pictureRect() const {
  const Tbitmap& p = gbPicture();
  const int32_t left = Width() - p.Width() - 10;
  return {left, 10, left + p.Width(), 10 + p.Height()};
}

TPoint TgbPageBase::toScreen(double x, double y) const {
  const TRect r = pictureRect();
  return {r.left + int32_t(std::lround(x / 2500)), r.bottom - int32_t(std::lround(y / 2500))};
}

void TgbPageBase::message(const std::string& text) {
  lastMessage = text;
  log("uk library page: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

TukData* TgbPageBase::ukdata() {
  return getProjection().ukdata();
}

void TgbPageBase::paintPicture(Tcanvas& c, const std::vector<TgbBox>& boxes, int32_t colour,
                               int32_t pen, bool picture) {
  const TRect r = pictureRect();
  if (picture) c.Draw(r.left, r.top, gbPicture());
  c.Pen.Color = TColor(colour);
  c.Pen.Width = pen;
  c.Brush.Style = bsClear;
  for (const TgbBox& b : boxes) {
    const TPoint a = toScreen(b.x1, b.y2), z = toScreen(b.x2, b.y1);
    c.Rectangle(a.x - 1, a.y - 1, z.x, z.y);
  }
  c.Pen.Width = 1;
}

void TgbPageBase::paintText(Tcanvas& c, const std::string& text, int32_t x, int32_t y,
                            int32_t width) {
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(10);
  c.Brush.Style = bsClear;
  ww->canvas = &c;
  ww->setwidth(width);
  ww->setvalue(text);
  ww->draw(x, y);
  ww->canvas = nullptr;
}

void TgbPageBase::paintBlue(Tcanvas& c, const std::string& text, int32_t x, int32_t y,
                            int32_t width, int32_t colour) {
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = TColor(colour);
  c.Font.Style = 0;
  c.Brush.Style = bsClear;
  c.TextOut(x, y, osScreen().shortenedFilename(c, width, text));
}

ThyperLink* TgbPageBase::makeLink(const std::string& address) {
  auto* l = new ThyperLink(this);
  l->colour = appState().dlgColour;
  if (address.rfind("https://", 0) == 0) {
    l->setAddress(address);
  } else {
    // without the deployment's https site the label shows nothing to open
    l->Hide();
  }
  return l;
}

// ---- the panel ----

namespace {

struct TgbRow {
  const char* caption;
  int32_t id;
  const char* popCaption;
};

constexpr TgbRow kGbRows[] = {
    {"OS ZoomStack", uklib::os_zoomStack, ""},
    {"OS Open Map Local", uklib::os_openmap, "Ordnance Survey Open Map"},
    {"OS Open Map legacy features", uklib::os_extra, "Ordnance Survey Open Map legacy features"},
    {"OS Vector Map Local", uklib::os_vectormaplocal, "Ordnance Survey Vector Local"},
    {"OS MasterMap topography", uklib::os_mastermap, "Ordnance Survey MasterMap Topography"},
    {"OS Terrain50 Digital Terrain Model", uklib::os_terrain,
     "Ordnance Survey 50m gridded terrain model"},
    {"Water bodies", uklib::os_water, "Ordnance Survey Open Map water bodies"},
    {"Land Registry", uklib::uk_landregistry, "Land Registry \"Inspire\""},
    {"Forestry Research's National Forest Inventory", uklib::uk_forest,
     "Forestry Commission's National Forest Inventory"},
    {"Northern Ireland base map tiles", uklib::ni_tif, "Northern Ireland basemap tiles"},
    {"Northern Ireland 50m Digital Terrain Model", uklib::ni_ter,
     "Ordnance Survey of Northern Ireland 50m gridded terrain model"},
};

} // namespace

TgbPanel::TgbPanel(Tcontrol* owner, TsidePage* page) : Tsidemenu(owner), sidePage(page) {
  for (const TgbRow& r : kGbRows) add(osText().wd("gb", r.caption), r.id);
  onClick = [this](Tcontrol*) { doMenuClick(); };
  Tsidemenu::onClose = [this](Tcontrol* s) { doClose(s); };
  SetBounds(0, 0, osScreen().gp(200), naturalHeight());
  markRows();
}

void TgbPanel::markRows() {
  for (const TgbRow& r : kGbRows) {
    Tsidemenuitem* row = find(r.id);
    if (!row) continue;
    const bool present = uklib::UKdataPresent(r.id);
    row->leftText = present ? osText().wd("gb", "set up") : std::string();
    std::string where;
    if (present)
      where = r.id == uklib::os_zoomStack ? settings().readString("libraries", "zoomstack", "")
                                          : uklib::UKdataDir(r.id);
    row->SetHint(present ? osText().wd("gb", "Set up") + ": " + where
                         : osText().wd("gb", "Not set up yet: click to choose its data"));
    row->Invalidate();
  }
  log("uk library rows marked");
}

TgbPanel::~TgbPanel() {
  if (sidePage && sidePage->popOut()) {
    TsidePopOut* out = sidePage->popOut();
    for (Tcontrol* p :
         std::initializer_list<Tcontrol*>{terPage, woodPage, extraPage, niPage, waterPage,
                                          openMapPanel, vmPage, regpage, masterPage})
      if (p && out->win() == p) {
        out->onClose = nullptr;
        out->setwin(nullptr);
      }
  }
}

void TgbPanel::doMenuClick() {
  const int32_t id = int32_t(topId() ? topId() : this->id());
  clearSel();
  open(id);
}

void TgbPanel::open(int32_t id) {
  log("uk library row " + std::to_string(id));
  Tcontrol* host = sidePage ? static_cast<Tcontrol*>(sidePage) : this;
  auto files = [&](TGBfilesPage*& p) {
    if (!p) {
      p = new TGBfilesPage(host);
      p->setFormat(id);
    }
    return p;
  };
  auto extra = [&](TGBextraPage*& p) {
    if (!p) {
      p = new TGBextraPage(host);
      p->setFormat(id);
    }
    return p;
  };
  Tcontrol* page = nullptr;
  switch (id) {
  case uklib::os_zoomStack: {
    std::string file;
    bool chosen = false;
    {
      Tpick p(this);
      p.wantTables = false;
      const std::string current = settings().readString("libraries", "zoomstack", "");
      if (!current.empty()) p.setFilename(current);
      bSet types;
      types.set(file_gpkg);
      chosen = p.Open(screenx(), screeny(), "os data", types) && !p.filename().empty();
      if (chosen) file = p.filename();
    }
    if (!chosen) {
      log("uk library: no ZoomStack file chosen");
      return;
    }
    if (!TzoomStack(file).valid()) {
      log("uk library: the ZoomStack file is refused: " + file);
      yo(osText().wd("gb", "This file is not a GeoPackage, so it was not set as the ZoomStack "
                           "file") +
         ": " + file);
      return;
    }
    // The user's choice is on the disk at once, whatever ends the run.
    if (!settings().writestring("libraries", "zoomstack", file) || !settings().save()) {
      log("uk library: the ZoomStack file is not saved in the settings: " + settings().err());
      yo(osText().wd("gb", "The ZoomStack file could not be kept in the settings") + ": " +
         settings().err());
      return;
    }
    if (TukData* uk = TgbPageBase::ukdata()) uk->fZoomStack.reset();
    log("uk library: the ZoomStack file is " + file);
    markRows();
    // Said in the section's status line, and the row now reads "set up".
    if (si)
      si->setStatus(osText().wd("gb", "ZoomStack file set") + ": " +
                    osFiles().ExtractFileName(file) + " - " +
                    osText().wd("gb", "add its layer with \"Add a UK basemap library layer\""));
    return;
  }
  case uklib::os_openmap:
    page = files(openMapPanel);
    break;
  case uklib::os_vectormaplocal:
    page = files(vmPage);
    break;
  case uklib::os_mastermap:
    page = files(masterPage);
    break;
  case uklib::uk_landregistry:
    page = files(regpage);
    break;
  case uklib::os_extra:
    page = extra(extraPage);
    break;
  case uklib::os_water:
    page = extra(waterPage);
    break;
  case uklib::ni_tif:
    page = extra(niPage);
    break;
  case uklib::uk_forest:
    if (!woodPage) woodPage = new TGBwoodpage(host);
    page = woodPage;
    break;
  case uklib::os_terrain:
  case uklib::ni_ter:
    if (!terPage) terPage = new TGBterpage(host);
    terPage->setDataset(id);
    page = terPage;
    break;
  default:
    return;
  }
  for (const TgbRow& r : kGbRows)
    if (r.id == id) show(page, osText().wd("gb", r.popCaption));
  highlight(id);
}

void TgbPanel::show(Tcontrol* page, const std::string& caption) {
  if (!sidePage || !sidePage->popOut()) return;
  TsidePopOut* out = sidePage->popOut();
  out->caption = caption;
  out->setwin(page);
  out->onClose = [this](Tcontrol* s) { doClose(s); };
  page->Show();
  out->refreshSize();
  out->show(screenx(), screeny());
  out->BringToFront();
  const TPoint at = page->ClientToScreen({0, 0});
  log("uk library page shown: " + caption + " at " + std::to_string(at.x) + "," +
      std::to_string(at.y));
}

void TgbPanel::doClose(Tcontrol*) {
  if (sidePage && sidePage->popOut()) sidePage->popOut()->Hide();
  clearSel();
  highlight(-1);
  markRows();
}

} // namespace korvane
