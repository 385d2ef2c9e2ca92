// The system page's UK data panel: offers the GB terrain data (downloaded,
// checked and installed here) and the Zoomstack download page to users in
// the United Kingdom while they are missing. Operations: TukHelpPanel's
// create, reenter, needtoshow, doClick, doResize, Paint.
#include "coords/r_projectionBase.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_strip.h"
#include "uk/r_terrainInstall.h"
#include "uk/r_ukData.h"
#include "utilities/tabs/r_systemPage.h"
#include "web/r_webDeploy.h"

namespace korvane {

namespace {

const char* const kUkTerrainText =
    "If you want to represent 3D data on your maps, such as slopes and contours we recommend "
    "that you download this free terrain data set (~160Mb download) derived from Ordnance Survey "
    "\"terrain 50\" data.";
const char* const kUkZoomText =
    "We recommend that you download the \"Zoomstack\" dataset from the Ordnance Survey (~4Gb "
    "download) as it provides a quick, free, and easy way to supply a reasonable base map. Be "
    "sure to select the \"GeoPackage\" format.";
const char* const kUkZoomAfter =
    "After downloading the file, unzip it then go to the \"Resources\" page and under \"UK "
    "basemap library\" select the GeoPackage file for \"OS Zoomstack\".";

bool ukTerrainPresent() {
  return uklib::UKdataPresent(uklib::os_terrain) ||
         osFiles().FileExists(uklib::UKtilesDir() + "GBterrain.db");
}

} // namespace

TukHelpPanel::TukHelpPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(30, 30, osScreen().gp(500), osScreen().gp(300));
  terrainLink = new ThyperLink(this);
  terrainLink->text = "Download GB terrain data";
  terrainLink->onLink = [this](void*) { doClick(terrainLink); };
  zoomLink = new ThyperLink(this);
  const std::string& osSite = webDeploy().osDownloads;
  zoomLink->text = "Download Ordnance Survey \"Zoomstack\" GB base data";
  if (osSite.rfind("https://", 0) == 0) {
    zoomLink->setAddress(osSite + "/downloads/open/OpenZoomstack");
  } else {
    // without an https address for the service the link stays, but opens nothing
    zoomLink->onLink = [this](void*) {
      log("no https address is set for the Ordnance Survey downloads");
    };
  }
  zoomLink->text = "Download Ordnance Survey \"Zoomstack\" GB base data";
  wwT = std::make_unique<TwordWrapLite>();
  wwZ = std::make_unique<TwordWrapLite>();
  reenter();
}

TukHelpPanel::~TukHelpPanel() = default;

void TukHelpPanel::reenter() {
  int32_t h = 120;
  needTerrain = needZoomstack = false;
  if (osCanvas().isUK()) {
    needTerrain = !ukTerrainPresent();
    if (needTerrain) h += 60;
    needZoomstack = !uklib::UKdataPresent(uklib::os_zoomStack);
    if (needZoomstack) h += 70;
    if (needTerrain || needZoomstack) {
      log("UK panel height " + std::to_string(h) + (needTerrain ? " terrain" : "") +
          (needZoomstack ? " zoomstack" : ""));
      SetHeight(osScreen().gp(h));
      doResize();
      Invalidate();
      return;
    }
  }
  Hide();
}

bool TukHelpPanel::needtoshow() const {
  return osCanvas().isUK() && needTerrain && needZoomstack;
}

void TukHelpPanel::doClick(Tcontrol* sender) {
  if (sender != terrainLink) return;
  std::string why;
  // the UK library is asked for only once the data is in place: opening it
  // makes its folders, which a failed install must not leave behind
  const bool ok = installGBterrain(nullptr, why);
  if (ok)
    if (TukData* uk = getProjection().ukdata()) {
      uk->replaceUKterset();
      log(std::string("the GB terrain set is ") +
          (uk->getTer() ? uklib::terLiteFound ? "open on the terrain database" : "open"
                        : "not open"));
    }
  lastResult =
      ok ? "The GB terrain data is installed" : "The GB terrain data was not installed: " + why;
  log(lastResult);
  reenter();
  if (Parent()) Parent()->Invalidate();
}

void TukHelpPanel::doResize() {
  if (!wwT || !wwZ || !terrainLink || !zoomLink) return; // still being made
  const int32_t w = Width() - osScreen().gp(16);
  wwT->setwidth(w);
  wwZ->setwidth(w);
  int32_t y = osScreen().gp(48);
  if (needTerrain) {
    terrainLink->SetBounds(osScreen().gp(8), y + osScreen().gp(30), w, osScreen().gp(16));
    terrainLink->Show();
    y += osScreen().gp(80);
  } else {
    terrainLink->Hide();
  }
  if (needZoomstack) {
    zoomLink->SetBounds(osScreen().gp(8), y + osScreen().gp(30), w, osScreen().gp(16));
    zoomLink->Show();
  } else {
    zoomLink->Hide();
  }
}

void TukHelpPanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TukHelpPanel::Paint(Tcanvas& c) {
  TZQcontrol::Paint(c);
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect({0, 0, Width(), Height()});
  c.Pen.Color = TColor(0x808080);
  c.Brush.Style = bsClear;
  c.Rectangle(0, 0, Width(), Height());
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize() + 4);
  c.Font.Style = fsBold;
  c.Font.Color = clBlack;
  c.TextOut(osScreen().gp(8), osScreen().gp(8), "For users in the UK");
  c.Font.Style = 0;
  c.Font.SetSize(osScreen().fontsize());
  auto block = [&](TwordWrapLite& ww, const char* text, ThyperLink* link) {
    ww.canvas = &c;
    ww.setvalue(text);
    ww.draw(osScreen().gp(8), link->Top() - osScreen().gp(48));
    ww.canvas = nullptr;
  };
  if (needTerrain) block(*wwT, kUkTerrainText, terrainLink);
  if (needZoomstack) {
    block(*wwZ, kUkZoomText, zoomLink);
    TwordWrapLite after;
    after.setwidth(wwZ->width());
    after.canvas = &c;
    after.setvalue(kUkZoomAfter);
    after.draw(osScreen().gp(8), zoomLink->Top() + osScreen().gp(28));
  }
  // the last install's outcome: a line in the margin below the last block
  if (!lastResult.empty()) {
    c.Font.Color = TColor(lastResult.find("not") == std::string::npos ? 0x008000 : 0x0000FF);
    c.TextOut(osScreen().gp(8), Height() - osScreen().gp(20), lastResult);
  }
}

} // namespace korvane
