#pragma once
// The Page tab's page (TpagePage): a side bar with the sections "Page
// design", "Project tokens", "Save as an image" and "Print" beside the page
// canvas, which shows the project's page model. The sections of other
// subsystems come from makers by section code; a section without one shows
// disabled, its hint naming what it waits for.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "ui/frame/r_sidePanel.h"

namespace korvane {

class Tproject;
class Tfurniture;
class TmicroStyle;
class Tview;
class TtemplatePanel;
class TtemplatePage;
class TtokenPanel;
class TtokenPage;

constexpr int32_t page_design = 1, page_tokens = 2, page_save = 3, page_print = 4;

class TpagePage : public TsidePage {
public:
  // `model` is the project's page model (not owned); `mapView` the Map
  // tab's view, which map boxes follow (not owned; may be none).
  TpagePage(Tcontrol* owner, Tproject* project, Tfurniture* model, TmicroStyle* ms, Tview* mapView);
  ~TpagePage() override;
  const char* ClassName() const override { return "TpagePage"; }
  const char* moduleName() const override { return "r_pagePage"; }

  void ProjectChanged();
  // The tab was selected with the Map view's centre and scale: the page is
  // shown at once and rebound 100 ms later (doReenter).
  void reenter(double xc, double yc, double scale);
  void doReenter();
  // Arrow keys go to the canvas; other keys are ignored.
  void doKeyUp(uint16_t key, TShiftState shift);
  void doNeedPanel(Tcontrol* section);
  void doNeedPage(Tcontrol* section);
  void doOpenSection(Tcontrol* section);
  void doCloseSection(Tcontrol* section);
  void doResize2();
  void doSelect(void* box);

  // Makers of the panels of the sections other subsystems fill, by code.
  static std::map<int32_t, std::function<Tcontrol*(TpagePage& page, TsideItem& section)>>
      panelMakers;

  TmicroStyle* fms = nullptr;      // kept, not used further
  Tproject* project = nullptr;     // not owned
  Tfurniture* furniture = nullptr; // the project's page model; not owned
  Tview* mapView = nullptr;        // not owned
  bool changed = true;             // rebind at the next delayed re-entry
  TsideItem* si = nullptr;         // the "Page design" section
  std::function<void(void* legendBox)> onGoTolegend;
  TtemplatePanel* templatePanel = nullptr; // child of its section
  TtemplatePage* templatePage = nullptr;   // child of this page
  // The "Project tokens" section's panel and page (children of this page;
  // none until the section first opens). The page edits the project's tokens.
  TtokenPanel* tokenpanel = nullptr;
  TtokenPage* tokenPage = nullptr;
  bool tokensShown = false; // the token page has been up since the canvas was last shown
  int32_t reenters = 0, delayedSteps = 0; // counts for the log and tests

private:
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace korvane
