// The Resources tab's page (see r_resourcePage.h): TresourcePage and its
// table of section makers.
#include "utilities/tabs/r_resourcePage.h"

#include <string>
#include <vector>

#include "foundation/r_messages.h"
#include "foundation/r_os_text.h"
#include "ui/controls/r_edit.h"

namespace korvane {

TresourcePage* resourcePage = nullptr;

std::map<int32_t, TresourceMaker>& resourceMakers() {
  static std::map<int32_t, TresourceMaker> makers;
  return makers;
}

const std::vector<TresourceSection>& resourceSections() {
  // Data (51) sits after the pick lists: both edit tables that serve many
  // projects.
  static const std::vector<TresourceSection> sections = {
      {"Styles", "styles", rs_styles, "resource-styles|menu", false},
      {"Colours", "styles", rs_colours, "resource-colours|menu", false},
      {"Legends", "styles", rs_legends, "resource-legend|menu", false},
      {"Pick lists", "styles", rs_pickLists, "resource-pick|menu", false},
      {"Data", "utility", rs_data, "", false},
      {"Page templates", "styles", rs_templates, "resource-template|menu", false},
      {"System tokens", "styles", rs_tokens, "resource-tokens|menu", false},
      {"Gazetteers", "data", rs_gazetteers, "resource-gaz|menu", false},
      {"Copyright text", "styles", rs_copyright, "", false},
      {"Live layer options", "styles", rs_liveOptions, "", false},
      {"Default live layer attributes", "data", rs_attributes, "", false},
      {"UK basemap library", "data", rs_ukLibrary, "", true},
  };
  return sections;
}

namespace {

// The caption colour of the page's sections: red 80, green 20, blue 62.
constexpr int32_t resourcePageColour = 4068432;

const TresourceMaker* resourcePageMaker(int32_t code) {
  auto& m = resourceMakers();
  auto it = m.find(code);
  return it == m.end() || !it->second.panel ? nullptr : &it->second;
}

} // namespace

TresourcePage::TresourcePage(Tcontrol* owner, bool ukEnabled) : TsidePage(owner) {
  resourcePage = this;
  onNeedPage = [this](Tcontrol* s) { doNeedPage(s); };
  onNeedPanel = [this](Tcontrol* s) { doNeedPanel(s); };
  TsideBar* bar = sidebar();
  sh = new TsideHeader(bar);
  sh->caption =
      osText().wd("resource", "Resources are those elements which are used by all new "
                              "projects or which you expect to use in more than one project");
  bar->topPanel = sh;
  bar->colour = resourcePageColour;
  for (const TresourceSection& r : resourceSections()) {
    if (r.ukOnly && !ukEnabled) continue;
    const std::string caption = osText().wd(r.group, r.caption);
    TsideItem* s = bar->add(caption, r.code);
    s->helpString = r.help;
    s->onNeedPanel = onNeedPanel;
    if (!resourcePageMaker(r.code)) {
      s->setEnabled(false);
      s->SetHint(notAvailableYet(caption));
      s->SetShowHint(true);
    }
  }
  bar->onClose = [this](Tcontrol* s) { doCloseSection(s); };
  onOpen = [this](Tcontrol* s) { doOpenSection(s); };
}

TresourcePage::~TresourcePage() {
  sse.reset();
  // A section never frees its panel: the panels this page made go with it,
  // while the page they may reach as they go is still whole.
  for (auto& [code, panel] : panels) delete panel;
  panels.clear();
  if (resourcePage == this) resourcePage = nullptr;
}

void TresourcePage::doNeedPanel(Tcontrol* sender) {
  auto* s = dynamic_cast<TsideItem*>(sender);
  if (!s) return;
  const TresourceMaker* m = resourcePageMaker(s->code);
  if (!m) return;
  if (!s->panel()) {
    Tcontrol* p = panelOf(s->code);
    if (!p) {
      p = m->panel(*this, *s);
      if (!p) return;
      panels[s->code] = p;
      log("resource panel " + std::to_string(s->code) + " made");
    }
    s->setPanel(p);
  }
  if (s->panel() && sidebar()->selected() != s) sidebar()->setSel(s);
}

void TresourcePage::doNeedPage(Tcontrol* sender) {
  auto* s = dynamic_cast<TsideItem*>(sender);
  if (!s || s->page()) return;
  const TresourceMaker* m = resourcePageMaker(s->code);
  if (!m || !m->page) return;
  Tcontrol* p = pageOf(s->code);
  if (!p) {
    p = m->page(*this, *s);
    if (!p) return;
    pages[s->code] = p;
    log("resource page " + std::to_string(s->code) + " made");
  }
  s->setPage(p);
}

void TresourcePage::doOpenSection(Tcontrol* sender) {
  auto* s = dynamic_cast<TsideItem*>(sender);
  if (!s || s != sidebar()->selected() || !s->page()) return;
  if (const TresourceMaker* m = resourcePageMaker(s->code); m && m->opened) m->opened(*this, *s);
}

// Runs whenever a section closes (the side bar has hidden its page already):
// the style set editor goes with it.
void TresourcePage::doCloseSection(Tcontrol* sender) {
  if (auto* s = dynamic_cast<TsideItem*>(sender)) {
    if (const TresourceMaker* m = resourcePageMaker(s->code); m && m->closed) m->closed(*this, *s);
  }
  if (sse) {
    sse.reset();
    log("style set editor freed");
  }
  if (popOut()) popOut()->Hide();
}

void TresourcePage::doCommand(int32_t id) {
  if (id != 3) return;
  TsideItem* s = sidebar()->find(rs_legends);
  if (!s || !resourcePageMaker(rs_legends)) return;
  sidebar()->open(rs_legends);
}

void TresourcePage::setOnCaption(TsideEvent handler) {
  fonCaption = handler;
  onCaption = std::move(handler);
}

void TresourcePage::reenter() {
  TsideItem* s = sidebar()->selected();
  if (!s) return;
  if (const TresourceMaker* m = resourcePageMaker(s->code); m && m->reenter) m->reenter(*this, *s);
}

void TresourcePage::leave() {
  TsideItem* s = sidebar()->selected();
  if (!s) return;
  if (const TresourceMaker* m = resourcePageMaker(s->code); m && m->leave) m->leave(*this, *s);
}

Tcontrol* TresourcePage::panelOf(int32_t code) const {
  auto it = panels.find(code);
  return it == panels.end() ? nullptr : it->second;
}

Tcontrol* TresourcePage::pageOf(int32_t code) const {
  auto it = pages.find(code);
  return it == pages.end() ? nullptr : it->second;
}

} // namespace korvane
