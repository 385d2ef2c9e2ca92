// The Utilities tab's page.
#include "utilities/tabs/r_utilityPage.h"

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/r_messages.h"
#include "foundation/r_os_text.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "ui/frame/r_baseForm.h"
#include "utilities/tabs/r_macroPanel.h"
#include "view/r_scrollStrip.h"
#include "web/ui/r_wmsCtrl.h"

namespace korvane {

std::map<int32_t, std::function<Tcontrol*(TutilityPage& page, TsideItem& section)>>
    TutilityPage::panelMakers;
std::map<int32_t, std::function<void(Tcontrol& panel)>> TutilityPage::panelClosers;
std::map<int32_t, std::function<void(Tcontrol& panel)>> TutilityPage::panelOpeners;

namespace {

struct TutilitySection {
  const char* caption;
  int32_t code;
};

constexpr TutilitySection kUtilitySections[] = {{"Vector", us_vector},
                                                {"Bitmaps", us_bitmaps},
                                                {"Web Map Services", us_wms},
                                                {"Databases", us_databases},
                                                {"Latitude and Longitude", us_latlong},
                                                {"3D terrain", us_terrain},
                                                {"Korvane versions 3 & 4", us_legacy}};

const char* utilityHelpKey(int32_t code) {
  switch (code) {
  case us_vector:
    return "utility|vector";
  case us_bitmaps:
    return "utility|raster";
  case us_styles:
    return "utility|styles";
  case us_latlong:
    return "utility|latlong";
  case us_scripts:
    return "utility|scripts";
  case us_databases:
    return "utility|database";
  case us_terrain:
    return "utility|3d";
  case us_legacy:
    return "utility|legacy";
  case us_system:
    return "utility|system";
  default:
    return "";
  }
}

} // namespace

TutilityPage::TutilityPage(Tcontrol* owner) : TsidePage(owner) {
  SetParent(owner);
  onNeedPanel = [this](Tcontrol* s) { doNeedPanel(s); };
  onNeedPage = [this](Tcontrol* s) { doNeedPage(s); };
  TsideBar* bar = sidebar();
  bar->onOpen = [this](Tcontrol* s) { doOpenSection(s); };
  bar->colour = 21760;
  auto* header = new TsideHeader(bar);
  header->caption =
      "Utilities are for operations not directly related to creating projects. They relate to "
      "preparing and manipulating data";
  onClose = [this](Tcontrol*) { doCloseSections(); };
  for (const TutilitySection& d : kUtilitySections) {
    const std::string caption = osText().wd("utilities", d.caption);
    TsideItem* s = bar->add(caption, d.code);
    s->helpString = utilityHelpKey(d.code);
    const bool built = d.code == us_wms || panelMakers.count(d.code) > 0;
    if (!built) {
      s->setEnabled(false);
      s->SetHint(caption + " " + osText().wd("general", "is not available yet"));
    }
    if (d.code == us_wms)
      s->onClose = [this](Tcontrol*) {
        if (wmsPanel) wmsPanel->doClose();
      };
  }
  preview = new TviewScroll(this);
  preview->SetParent(this);
  preview->Hide();
  onResize2 = [this](Tcontrol*) { doResize2(); };
  std::string order;
  for (const auto& s : bar->a)
    order += (order.empty() ? "" : "|") + s->caption + (s->enabled() ? "" : " (not available)");
  log("Utilities sections: " + order);
}

// Every section's panel is the page's (doNeedPanel made it): a section lets
// go of its panel when freed, so the page frees them first.
TutilityPage::~TutilityPage() {
  if (TsideBar* bar = sidebar())
    for (int32_t k = 0; k < bar->count(); ++k)
      if (TsideItem* s = bar->getitem(k); s && s->panel()) {
        Tcontrol* panel = s->panel();
        s->fpanel = nullptr;
        delete panel;
      }
  macroPanel = nullptr;
  wmsPanel = nullptr;
}

void TutilityPage::doNeedPanel(Tcontrol* section) {
  auto* s = dynamic_cast<TsideItem*>(section);
  if (!s) return;
  if (baseform) baseform->setStatus(std::string());
  if (!s->panel()) {
    Tcontrol* panel = nullptr;
    if (s->code == us_wms) {
      wmsPanel = new TwmsPanel(s, this);
      wmsPanel->sidebar = sidebar();
      panel = wmsPanel;
    } else if (s->code == us_scripts) {
      macroPanel = new TmacroPanel(s);
      panel = macroPanel;
    } else if (auto m = panelMakers.find(s->code); m != panelMakers.end()) {
      panel = m->second(*this, *s);
    }
    if (panel) {
      s->fheight = s->capHt + panel->Height();
      s->setPanel(panel);
    }
    if (s->code == us_scripts) doNeedPage(s);
  }
  doResize2();
}

void TutilityPage::doNeedPage(Tcontrol* section) {
  auto* s = dynamic_cast<TsideItem*>(section);
  if (!s || s->page() || s->code != us_scripts) return;
  macroEdit = new TmacroEdit(this);
  if (macroPanel) macroPanel->setMacroEdit(macroEdit);
  s->setPage(macroEdit);
  doResize2();
}

void TutilityPage::doOpenSection(Tcontrol* section) {
  TsidePage::doOpen(section);
  if (baseform) baseform->setStatus(std::string());
  if (TsideBar* bar = sidebar()) bar->setPopUpInfoText(std::string());
  auto* s = dynamic_cast<TsideItem*>(section);
  if (!s || !s->panel()) return;
  if (auto o = panelOpeners.find(s->code); o != panelOpeners.end() && o->second)
    o->second(*s->panel());
}

// A section closed through the side bar: the panels that keep work under way
// (the Vector section's command, its preview and pop-out) end it.
void TutilityPage::doCloseSections() {
  if (preview) preview->Hide();
  for (Tcontrol* c : fullPages)
    if (c) c->Hide();
  TsideBar* bar = sidebar();
  if (!bar) return;
  for (const auto& s : bar->a) {
    if (!s || !s->panel()) continue;
    if (auto c = panelClosers.find(s->code); c != panelClosers.end() && c->second)
      c->second(*s->panel());
  }
}

void TutilityPage::doResize2() {
  placePages();
}

void TutilityPage::placePages() {
  const int32_t left = sidebar() ? sidebar()->Width() : 0;
  const int32_t w = std::max(0, ClientWidth() - left), h = ClientHeight();
  if (preview) preview->SetBounds(left, 0, w, h);
  if (macroEdit) macroEdit->SetBounds(left, 0, w, h);
  for (Tcontrol* c : fullPages)
    if (c) c->SetBounds(left, 0, w, h);
}

} // namespace korvane
