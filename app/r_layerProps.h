#pragma once
// The layer properties editor (TlayerEdit): a framed panel beside the Map
// tab's side bar with a header (title, the layer's name, "Update file",
// "Refresh map" and a close cross) and a strip of twelve tabs whose pages
// edit one layer's settings. The pages are the layer stack's editor pages;
// each is made the first time its tab is chosen and kept for the editor's
// life (the attributes page is rebuilt for every vector layer bound).
//
// The editor owns neither the layer nor the opener's row. What it asks of
// the Map tab, the project, the palette and the live layer panel goes
// through the seams of TlayerEditHooks; an empty seam is skipped.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tlayer;
class Tlayers;
class Ttabs;
class Ttab;
class Tedit;
class TvisPage;
class TfeaturesPage;
class TstylePage2;
class TlabelPage2;
class TdataLinkPage;
class TdataTablePage;
class TclickPage;
class TfilesPage;
class TpredefinedPage;
class ToptionsPage;
class TeditMaskPage;
class TsiteMask;
class TlayerEdit;

// Tab ids of the editor's strip.
constexpr int32_t ltab_visibility = 1;
constexpr int32_t ltab_styles = 2;
constexpr int32_t ltab_files = 3;
constexpr int32_t ltab_labels = 4;
constexpr int32_t ltab_link = 5;
constexpr int32_t ltab_click = 6;
constexpr int32_t ltab_attributes = 7;
constexpr int32_t ltab_report = 8;
constexpr int32_t ltab_libOptions = 9;
constexpr int32_t ltab_liveOptions = 10;
constexpr int32_t ltab_features = 11;
constexpr int32_t ltab_siteMask = 12;

// One tab as the editor shows it for a layer.
struct TlayerTabState {
  int32_t id = 0;
  bool enabled = false;
  std::string caption;
};

// The twelve tabs in strip order, enabled and captioned for `layer` as the
// editor binds it (an invalid layer: only "Files").
std::vector<TlayerTabState> layerEditTabs(const Tlayer& layer);

// What the editor asks of the rest of the program.
struct TlayerEditHooks {
  std::function<Tlayers*()> layers;        // the project's layer stack
  std::function<Tlayer*()> live;           // the project's live layer
  std::function<bool()> isUK;              // the project uses the British grid
  std::function<void()> redraw;            // Tproject::redraw
  std::function<void()> setChanged;        // the work changed
  std::function<void(Tlayer*)> rowChanged; // repaint the opener's row of the layer
  std::function<void()> deselectRow;       // the opener's row loses its selection
  std::function<void(TlayerEdit&)> onHide; // the user closed the editor
  std::function<void(int32_t command, Tlayer*)> onCopyToLive; // visibility page
  std::function<void()> liveChangedMinor;                     // undo store: "attribute changed"
  std::function<void(Tlayer*)> styleSetChanged; // live style engine to drawing manager and palette
  std::function<void(Tlayer*)> styleSetEdit;    // open the style-set editor of its style file
  std::function<void()> styleChoice;            // re-apply the drawing tool, refresh the live panel
  std::function<bool()> clipLive;               // cut the live drawing to the site mask
  std::function<TsiteMask*()> siteMask;         // the live layer's site mask
  std::function<bool()> liveEmpty;              // the live layer holds no object
  // The live layer's "show overlaps" reaches the tool manager, whose counter
  // buffer is re-sized to its base bitmap, and the live layer is redrawn.
  std::function<void()> resizeOverlapBuffer;
  // The Map tab zooms to the extent of the site mask's drawing.
  std::function<void(TsiteMask&)> zoomToMask;
  // The live layer report (another panel's page): makes it on `owner` and
  // binds it to the live layer; none leaves the tab empty.
  std::function<Tcontrol*(Tcontrol* owner)> makeReport;
  std::function<void(Tcontrol* report)> bindReport;
  // The Map tab's client size, for the attributes tab's stretch.
  std::function<TSize()> parentSize;
};

class TlayerEdit : public TZQcontrol {
public:
  explicit TlayerEdit(Tcontrol* owner);
  ~TlayerEdit() override;
  const char* ClassName() const override { return "TlayerEdit"; }
  const char* moduleName() const override { return "r_layerProps"; }

  // Binds the editor to a layer (the same layer again: nothing happens):
  // enables the tabs, binds the pages made so far, selects a tab, sizes it.
  void setlayer(Tlayer* layer);
  // Selects lastTab again, which binds its page again.
  void reenter();
  // Selects the tab `tabId` as a click on it does (the side bar's request);
  // false, nothing changed, for an unknown or disabled tab.
  bool showTab(int32_t tabId);
  // Close, rename, refresh, clip or a tab change, by sender.
  void doClick(void* sender);
  // A page reported a change.
  void doChanged(void* sender);
  // The name edit's text became `text`: the layer is renamed, its row repainted.
  void rename(const std::string& text);
  void doResize();

  Tlayer* layer() const { return flayer; }
  Ttabs* tabStrip() const { return tabs; }
  Ttab* currentTab() const { return lastTab; }
  Tedit* nameEdit() const { return nameedit; }
  Tbutton* refreshButton() const { return refreshBut; }
  // The page of a tab made so far; none before its first selection.
  Tcontrol* page(int32_t tabId) const;

  TlayerEditHooks hooks;
  int32_t minwidth = 0;
  int32_t minheight = 0;
  bool isHidden = true;
  bool isUK = false;

  void Paint(Tcanvas& canvas) override;

private:
  void selectTab(Ttab* tab);
  void bindPage(Ttab* tab);
  void refreshStep();
  void sizeFor(int32_t tabId);
  bool isLive() const;

  Tlayer* flayer = nullptr;
  Tedit* nameedit = nullptr;
  Ttab* lastTab = nullptr;
  Ttabs* tabs = nullptr;
  Tbutton* updateBut = nullptr;
  Tbutton* updateExtBut = nullptr;
  Tbutton* refreshBut = nullptr;
  TvisPage* visPage = nullptr;
  TfeaturesPage* featuresPage = nullptr;
  TstylePage2* stylePage = nullptr;
  TlabelPage2* labelPage = nullptr;
  TdataLinkPage* linkPage = nullptr;
  TdataTablePage* tablePage = nullptr;
  TclickPage* clickPage = nullptr;
  TfilesPage* filesPage = nullptr;
  TpredefinedPage* predefinedpage = nullptr;
  Tcontrol* report = nullptr;
  ToptionsPage* optionsPage = nullptr;
  TeditMaskPage* editMaskPage = nullptr;
  bool binding = false; // setlayer fills the name edit
};

// The passive layers panel's entry: binds `editor` to layer `n` of `layers`
// and shows it (marked not hidden). False, nothing changed, when n is out of
// range.
bool openLayerEditor(TlayerEdit& editor, Tlayers& layers, int32_t n);

} // namespace korvane
