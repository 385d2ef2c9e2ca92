#pragma once
// The Styles section of the Map tab's side bar (TsetPanel): a side menu that
// imports and exports the project style set, changes the live layer's own
// style set and creates new styles; four tabs (polygon, line, point, text)
// listing the styles of that type in the style set the live layer draws
// with, optionally filtered by a search box. A click on a style selects it
// and makes it the current style for new objects of its type; a double click
// also picks the drawing tool of its type; a right click opens the style-set
// editor on it; dragging a style onto a live object in the map gives it that
// style.
//
// The palette, the Map tab's redraws, the file chooser, the style search of
// the style library editors and the style-set editors are reached through
// TsetPanelHooks, so that each can be bound by whoever builds it. The rows
// that open a style-set editor stay disabled while `openEditor` is unbound.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class Tproject;
class TZQini;
class Tview;
class TmicroStyle;
class TmicroLibraryItem;
class TstyleChoice;
class TgobArray;
class Tgob;
class Tsidemenu;
class Tsidemenuitem;
class Ttabs;
class TlistBox;
class TcheckBox;
class TeditPlus;
class TsidePanel;
class TsideItem;
struct TsectionHooks;

// Side-menu rows.
constexpr int32_t setRow_editProject = 2, setRow_import = 3, setRow_export = 4, setRow_editLive = 5,
                  setRow_changeLive = 6, setRow_create = 7;
// Row 7's entry that copies the selected style.
constexpr int32_t setCreate_basedOn = 100;

// Seams to the palette, the Map tab and later subsystems; each is optional.
struct TsetPanelHooks {
  // TtoolPick::setStyle; unset: the style's uid key is written to the tool
  // options file alone.
  std::function<void(TmicroLibraryItem* style)> paletteSetStyle;
  std::function<void(int32_t tool)> paletteSetTool; // TtoolPick::setTool
  std::function<int32_t()> paletteTool;             // current tool; unset 0
  std::function<void()> redrawLive;                 // TmapPage2::doRedrawLiveLayer
  std::function<void()> stylesChanged; // onStylesChanged: the side bar's doStylesChanged
  std::function<void()> changed;       // the work changed (Tos::setChanged)
  // The style search of the style editors: whether a style passes the search
  // text. By default the style's name holds the text, letter case ignored.
  std::function<bool(const TmicroLibraryItem& style, const std::string& text)> searchValid =
      nameHoldsText;
  static bool nameHoldsText(const TmicroLibraryItem& style, const std::string& text);
  // Opens a style-set editor on `style` (none: the set's first); `live`:
  // the live layer's own set. Unset: the editor rows stay disabled.
  std::function<void(TmicroLibraryItem* style, bool live)> openEditor;
  // A file chooser for ".styles" files at a screen point; empty: cancelled.
  std::function<std::string(int32_t x, int32_t y, bool save)> pickFile;
  // The recent ".styles" files, newest first.
  std::function<std::vector<std::string>()> recentFiles;
  std::function<void(const std::string& text)> message; // unset: yo
  // The Map tab's view under a screen point, with the world point there;
  // none when the point is not over the map (unset: never).
  std::function<Tview*(int32_t screenx, int32_t screeny, double& worldx, double& worldy)> mapAt;
  // Writes `value` into column `column` of the live layer's linked table
  // for `ob`; false when there is no link.
  std::function<bool(Tgob& ob, int32_t column, const std::string& value)> setLinkValue;
};

class TsetPanel : public TZQcontrol {
public:
  // `project` and `toolsIni` are not owned and may be none; the list shows
  // the styles of the live layer's style choice. Builds the controls and
  // runs reenter.
  TsetPanel(Tcontrol* owner, Tproject* project, TZQini* toolsIni, TsetPanelHooks hooks);
  ~TsetPanel() override;
  const char* ClassName() const override { return "TsetPanel"; }
  const char* moduleName() const override { return "r_styleSetsPanel"; }

  // Enables the rows, sets row 6's file label and refills the list.
  void reenter();
  // Refills the list from the style set for the selected tab.
  void doPopulate();
  // Builds the menu of row 3, 6 or 7.
  void populateRow(Tsidemenuitem& row);
  // A side-menu choice: row `row`, entry `id`, hint `value` (a recent file).
  void doMenuChoice(int32_t row, int32_t id, const std::string& value);
  // The filter box was clicked: stores its state and refills.
  void doFilter();
  // The Map tab's current tool changed: shows its type's tab and selects its
  // current style.
  void setTool(int32_t tool);
  // Shows the tab of object type `type` and refills the list.
  void selectTab(int32_t type);
  // The selected tab's type: 6 polygon, 2 line, 1 point, 20 text.
  int32_t tabType() const;

  // A press at list point (x, y): selects the style there and makes it
  // current for its type. A right release opens the style-set editor on it
  // (or says why there is none to open); a left release changes no tool.
  void doMouseDown(int32_t x, int32_t y);
  void doMouseUp(bool rightButton);
  // A double click on the selected style: picks the drawing tool of the
  // style's type (see the tool table); nothing without a selected style.
  void doDoubleClick();
  // The pointer moved to / was released at a screen point while a style is
  // pressed (the list holds the mouse capture): the map under it is asked
  // through mapAt; a release over an accepted object drops the style.
  void dragMoveTo(int32_t screenx, int32_t screeny);
  void dragReleaseAt(int32_t screenx, int32_t screeny);
  // Selects the drawing tool of the shown type (see the tool table).
  void toolStep();
  // The tool that the tool step picks for `obType` while `current` is the
  // palette's tool; -1 for no change.
  static int32_t toolFor(int32_t obType, int32_t current);

  // Dragging a style onto the map: the world point under the pointer in the
  // map view; true when the drop is accepted (an object of the style's type
  // is hit). doDragDrop restyles the object hit by the last doDragOver.
  bool doDragOver(Tview& view, double worldx, double worldy);
  void doDragDrop();
  // Ends a drag without a drop.
  void cancelDrag();

  // Creates a style (row 7): `id` an object type for one based on the
  // type's default style, setCreate_basedOn for a copy of the selected one.
  // Answers the new style; none when nothing was created.
  TmicroLibraryItem* createStyle(int32_t id);

  // The live layer's style choice; none without a project or live layer.
  TstyleChoice* liveChoice() const;
  // The style set shown (the live choice's getms); none without one.
  TmicroStyle* styleSet() const;
  // The styles listed, in order.
  std::vector<TmicroLibraryItem*> listed() const;
  TmicroLibraryItem* selectedStyle() const;
  // The style of list entry `index`; none outside the list or when its
  // style is no longer in the set.
  TmicroLibraryItem* entryStyle(int32_t index) const;
  // Row 6's left text: the live style file's name, cut to 22 characters and
  // "...", or "Uses project styles".
  static std::string liveFileLabel(const std::string& stylefile);
  // The text after "Live layer styles: " in the band below the menu.
  std::string choiceText() const;

  void Paint(Tcanvas& canvas) override;
  void doResize();

  bool withsearch = false;
  TsideItem* si = nullptr;       // the side-bar section; not owned
  int32_t hit = -1;              // live object under the drag; -1 none
  int32_t obType = 6;            // the shown tab's object type
  Tsidemenu* sideMenu = nullptr; // child controls, freed with the panel
  Ttabs* tabs = nullptr;
  TlistBox* listBox = nullptr;
  TeditPlus* search = nullptr;
  TcheckBox* withBox = nullptr;
  TmicroStyle* ms = nullptr;            // the style set shown; not owned
  TZQini* toolsIni = nullptr;           // not owned
  Tproject* project = nullptr;          // not owned
  TmicroLibraryItem* dragMli = nullptr; // the pressed style; not owned
  TsetPanelHooks hooks;

private:
  // Selects the tab of `type` without the user's tool step.
  void showTab(int32_t type);
  void say(const std::string& text);
  bool searchPasses(const TmicroLibraryItem& style) const;
  void loadProjectStyles(const std::string& file);
  void setLiveStyleFile(const std::string& file);
  bool restyle(Tgob& ob, TmicroLibraryItem& style);
  uint32_t currentUid(int32_t type) const;
  bool fquietTab = false; // a tab is being selected by the panel itself
};

// The Styles section's factory for the side bar: a TsetPanel bound to the
// bar's project, tool options file, palette tool seam and doStylesChanged.
// `extra` adds the seams the bar does not hold (palette style and tool, the
// map under the pointer, the editors); its set fields win.
std::unique_ptr<Tcontrol> makeStyleSetsPanel(TsidePanel& bar, TsideItem& section,
                                             TsectionHooks& hooks, TsetPanelHooks extra = {});

} // namespace korvane
