#pragma once
// Three pages of the layer editor: the files page (TfilesPage) lists a
// layer's files and reorders, removes or chooses them anew from their
// folder; the predefined page (TpredefinedPage) edits a library base map's
// options; the options page (ToptionsPage) sets the live layer's grid, centre
// mark, vertex display, overlap highlighting and automatic ids. Every change
// is written into the layer at once and reported. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "layers/r_layerPredefined.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tlayer;
class Tlayers;
class TsliderLite;
class TcolourButton;
class TcomboBox;

// ---------------------------------------------------------------------------
class TfilesPage : public TZQcontrol {
public:
  explicit TfilesPage(Tcontrol* owner);
  ~TfilesPage() override;
  const char* ClassName() const override { return "TfilesPage"; }
  const char* moduleName() const override { return "r_layerPageFiles"; }

  // Fills the list for the layer; nothing when it is already shown.
  void setLayer(Tlayer* layer);
  // Visibility and enablement of the buttons, and the Remove hint.
  void refreshButtons();
  // List clicks, the buttons and the chooser's pre-show; ends with onChange.
  void doClick(void* sender);
  // The chooser's OK: the chosen names become the layer's files. An empty
  // choice keeps the files the layer has.
  void doChangeFiles(void* sender);
  void layout();
  void Paint(Tcanvas& canvas) override;

  Tlayer* flayer = nullptr; // not owned
  bool asDir = false;       // the layer is a tile directory
  std::string dir;          // folder the rows are relative to, with its separator
  TlistBox* fList = nullptr;
  Tbutton* changeBut = nullptr;
  Tbutton* upBut = nullptr;
  Tbutton* downBut = nullptr;
  Tbutton* delBut = nullptr;
  TlistBox* lb = nullptr; // the chooser while "Change files" runs
  TZQdlg* dlg = nullptr;  // its dialog
  TeditEvent onChange;

private:
  void fill();
  void runChooser();
};

// ---------------------------------------------------------------------------
// Library codes the predefined page handles.
constexpr int32_t os_openmap = 10, os_vectormaplocal = 11, os_mastermap = 12, os_terrain = 13,
                  os_extra = 14, os_online = 16, os_zoomStack = 17, uk_landregistry = 20,
                  uk_forest = 21, uk_forestroads = 22, ni_ter = 24;

// Seams to the base-map libraries, installed by them: the option set of a
// library layer (none: the page shows nothing), and whether a data library
// is installed on this machine (none installed until it is set).
extern std::function<TpredefinedOptions*(Tlayer& layer)> predefinedOptionsOf;
extern std::function<bool(int32_t libraryCode)> UKdataPresent;

class TpredefinedPage : public TZQcontrol {
public:
  explicit TpredefinedPage(Tcontrol* owner);
  ~TpredefinedPage() override;
  const char* ClassName() const override { return "TpredefinedPage"; }
  const char* moduleName() const override { return "r_layerPageFiles"; }

  // Shows and loads the controls of the layer's library code; nothing when
  // the layer is already shown.
  void setLayer(Tlayer* layer);
  // Writes the control's option, then reports the change.
  void doClick(void* sender);
  void Paint(Tcanvas& canvas) override;

  Tlayer* flayer = nullptr;
  int32_t predefined = 0;
  TpredefinedOptions* po = nullptr; // the layer's set; not owned
  TcheckBox *terBox = nullptr, *contourBox = nullptr, *shadeBox = nullptr, *extraBox = nullptr,
            *forestBox = nullptr, *roadsBox = nullptr, *idBox = nullptr, *textBox = nullptr;
  Tedit* contourEdit = nullptr;
  TsliderLite* shadeEdit = nullptr;
  TsliderLite* zoomBox = nullptr;
  TeditEvent onChange;

private:
  void enableTerrain();
};

// ---------------------------------------------------------------------------
class ToptionsPage : public TZQcontrol {
public:
  explicit ToptionsPage(Tcontrol* owner);
  ~ToptionsPage() override;
  const char* ClassName() const override { return "ToptionsPage"; }
  const char* moduleName() const override { return "r_layerPageFiles"; }

  // Lays the controls out and loads them from the live layer.
  void load();
  // Shows the next automatic id number again.
  void reenter();
  // Writes the control's setting and raises onChanged: with the spacing box
  // as sender for grid settings (the host then redraws the map at once),
  // else with the page.
  void doClick(void* sender);
  void Paint(Tcanvas& canvas) override;

  Tlayer* livelayer = nullptr; // the project's live layer; not owned
  Tlayers* layers = nullptr;   // the stack holding it (its grid colour); not owned
  TcheckBox *gridBox = nullptr, *gridNumBox = nullptr, *centreBox = nullptr, *vBox = nullptr,
            *overlapBox = nullptr, *autoBox = nullptr;
  TcolourButton* colourBut = nullptr;
  TcomboBox* stepBox = nullptr;
  Tedit* prefixEdit = nullptr;
  Tedit* serialEdit = nullptr;
  TeditEvent onChanged;
};

} // namespace korvane
