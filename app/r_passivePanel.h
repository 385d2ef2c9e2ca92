#pragma once
// The Passive layers panel of the map side bar (TlayerPanel): a side menu
// that adds layers (files, folders of files, recent layers; the UK library
// and web tile rows stay disabled until their services exist) above one row
// (TlayerItem) per layer of the project's stack, top layer first. A row shows
// the layer's visibility mark, type box, name and menu arrow; a click on the
// mark hides or shows the layer, a click on the name opens the layer
// properties editor, dragging a row onto another moves the layer, and the
// row menu removes, hides, reorders, zooms to and re-snaps the layer.
//
// The Map tab, the layer properties editor, the view and the file chooser
// are reached through the seams of TlayerPanelLinks; an unbound seam does
// nothing (or the stated default). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class Tsidemenuitem;
class Tlayer;
class TlayerItem;
class TmenuItem3;
class Tproject;
class TquickMenu;
class TsideItem;
class Tsidemenu;
class Ttimer;

// Side-menu rows.
constexpr int32_t lp_rowFiles = 1, lp_rowDirectory = 2, lp_rowLibrary = 3;
// Ids of the add menus: file type + 100 (files), + 400 (directory), the
// bitmap tiles, recent entries and the web layers.
constexpr int32_t lp_bitmapTiles = 98, lp_recent = 100, lp_imagery = 1000, lp_osm = 1001,
                  lp_otm = 1002, lp_wmts = 1003, lp_wmtsServer = 2000, lp_gbView = 3000;
// Row menu ids.
constexpr int32_t lpm_remove = 1, lpm_hide = 2, lpm_up = 4, lpm_down = 5, lpm_toLive = 6,
                  lpm_appendLive = 7, lpm_extract = 8, lpm_zoom = 9, lpm_properties = 10,
                  lpm_export = 13, lpm_styleFile = 14, lpm_snap = 15, lpm_extractToLive = 81;
// A GeoPackage table of more objects than this opens centred at 1:50,000
// rather than zoomed to its extent.
constexpr int32_t lp_gpkgZoomLimit = 2000;

// What the panel needs of the Map tab, the layer properties editor, the view
// and the file chooser.
struct TlayerPanelLinks {
  // Tproject::redraw and the palette's doChanged; unset: project->redraw().
  std::function<void()> redraw;
  // The work was changed; unset: the program's setChanged.
  std::function<void()> changed;
  // The Map tab lays itself out again.
  std::function<void()> doResize;
  // The side bar's room for sections (TsideBar::getMaxHeight); unset: 10000.
  std::function<int32_t()> maxHeight;

  // ---- the layer properties editor ----
  // The layer the editor shows while it is visible; none when hidden or absent.
  std::function<Tlayer*()> editorLayer;
  // Opens (creating on first use) the editor for the row's layer, its top
  // at screen y `top`, left at screen x `left`.
  std::function<void(TlayerItem& row, int32_t left, int32_t top)> openEditor;
  // The editor's own close click (it shows the row's layer).
  std::function<void()> closeEditor;
  // Hides the editor and marks it hidden.
  std::function<void()> hideEditor;
  // Frees the editor (after a successful add).
  std::function<void()> freeEditor;

  // ---- the view ----
  // Unset: the project's view moves its centre and scale directly.
  std::function<void(double x, double y, double scale)> setView;
  std::function<void(double x1, double y1, double x2, double y2)> zoomToBox; // ZoomToBoxPlus
  std::function<void(double x, double y, double mp)> zoomToMp;               // native resolution
  // The navigation manager's command (300 + index zooms to a layer's extent).
  std::function<void(int32_t command)> navCommand;
  // Markers exist; the first-layer view rule then leaves the view alone.
  std::function<bool()> hasMarkers;

  // ---- commands run elsewhere ----
  // A command record (47 move to live, 48 append to live) with the layer
  // for the command executor.
  std::function<void(int32_t command, Tlayer& layer)> macro;
  // The side bar opens its Live layer section.
  std::function<void()> openLiveSection;
  // Snap layers changed: the palette's UpdateOptions.
  std::function<void()> updateOptions;
  // The style-set editor of a layer's own style file (none: close it).
  // Unset: the row shows disabled, as not available yet.
  std::function<void(Tlayer* layer)> editStyleFile;
  // Writes the part of the layer inside the current view to a file.
  std::function<bool(Tlayer& layer, const std::string& file)> saveExtract;

  // ---- user dialogs ----
  // A file chooser at a screen point for a group and type: open (several
  // files when multi) or save. On a choice true with `file` (several:
  // "folder|name|name...") and `table` the chosen GeoPackage table.
  // Unset: the program's file picker.
  std::function<bool(int32_t x, int32_t y, const std::string& group, int32_t type, bool save,
                     bool multi, std::string& file, std::string& table)>
      pick;
  // A refusal or a notice; unset: errmsg / yo.
  std::function<void(const std::string&text)> error, notice;
  // The data-source notice follows the layers (and the Map tab its height).
  std::function<void()> refreshNotice;
  // The system's millisecond tick count; by default the application's.
  std::function<uint32_t()> tickCount = layerPanelTicks;
  static uint32_t layerPanelTicks();
};

// One row of the panel: the layer at `index` of the stack.
class TlayerItem : public TZQcontrol {
public:
  explicit TlayerItem(Tcontrol* owner);
  ~TlayerItem() override;
  const char* ClassName() const override { return "TlayerItem"; }
  const char* moduleName() const override { return "r_passivePanel"; }

  void setLayer(Tlayer* layer) { flayer = layer; }
  Tlayer* layer() const { return flayer; }
  // Sets fselected, repainting when it changes.
  void setsel(bool value);
  bool selected() const { return fselected; }
  // The part of the row at (px, py): 0 border, 1 visibility zone (valid
  // layers only), 2 name and arrow zone.
  int32_t hitAt(int32_t px, int32_t py) const;
  // The row menu for this row's layer, rebuilt into root.
  void buildMenu();
  void Paint(Tcanvas& canvas) override;
  // Frees the open row menu.
  void closeMenu();

  int32_t x = 0, y = 0;         // pointer at the last mouse move, row pixels
  int32_t lastx = 0, lasty = 0; // pointer at the hover timer's last tick
  std::unique_ptr<Ttimer> timer;
  int32_t timerTicks = 0;
  Tlayer* flayer = nullptr; // not owned
  TquickMenu* qm = nullptr; // the open row menu (owned)
  std::unique_ptr<TmenuItem3> root;
  TRect box{};                    // the arrow zone
  TlayerItem* overItem = nullptr; // during a drag, the row under the pointer
  uint32_t lastHidden = 0;        // tick at which a click here last closed the editor
  bool overTopHalf = false;
  int32_t index = 0;
  int32_t hit = -1; // -1 outside, 0 border, 1 visibility zone, 2 name and arrow
  int32_t colour = 0xFFFFFF;
  bool fselected = false;
  bool dragging = false;
  std::function<void(TlayerItem* target)> onDrop;
  std::function<void(TlayerItem* row)> onStartDrop;
  std::function<void(TmenuItem3* item)> onMenu;
  std::function<void(TlayerItem* row)> onRowClick;
  // Finds the row under a screen point during a drag; set by the panel.
  std::function<TlayerItem*(TPoint screen)> rowAt;
  class TlayerPanel* panel = nullptr; // the owning panel

protected:
  void MouseMove(TShiftState shift, int32_t px, int32_t py) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t px, int32_t py) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t px, int32_t py) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void Click() override;

private:
  void hoverStep();
  void doTimer();
  void stopTimer();
};

class TlayerPanel : public TZQcontrol {
public:
  explicit TlayerPanel(Tcontrol* owner);
  ~TlayerPanel() override;
  const char* ClassName() const override { return "TlayerPanel"; }
  const char* moduleName() const override { return "r_passivePanel"; }

  // Rebuilds the add menus and the rows, the panel's height and the
  // section's sub-caption.
  void update();
  // Frees every row.
  void clear();
  // Repaints every row (visibility marks follow the scale).
  void RefreshVisibility();
  // The side menu's command: row `topid`, entry `id`, `entry` the chosen
  // item (its hint holds a recent entry), choosers at the screen point.
  void command(int32_t topid, int32_t id, TmenuItem3* entry, int32_t sx, int32_t sy);
  // Fills the UK library row's menu: one entry per library, enabled when
  // that library is installed here.
  void doPopulate(Tsidemenuitem* row);
  // A click on a row (its hit decides what happens).
  void doClick(TlayerItem* row);
  // After "move layer up" / "move layer down": update, then select the
  // layer's row.
  void doClick(Tlayer* layer);
  // A row menu command on the row the item's topid names.
  void doMenu(TmenuItem3* item);
  void doStartDrop(TlayerItem* row) { dropLayer = row; }
  // Moves the dragged layer to the target row's place.
  void doDrop(TlayerItem* target);
  void doHideDlg(bool scrolled);
  void doClose();
  // The first-layer view rule, given the file just added (or empty).
  void firstLayerView(const std::string& file);
  // Adds through the directory rule an entry "folder|rest".
  void directoryRule(const std::string& entry);
  void Paint(Tcanvas& canvas) override;

  // The Passive layers sub-caption for `count` layers.
  static std::string subCaption(int32_t count);
  // The menu caption of a recent "layers" entry.
  static std::string recentCaption(const std::string& entry);

  TZQcontrol* listPanel = nullptr; // child; holds the rows
  TsideItem* si = nullptr;         // the section; set by the side bar
  Tsidemenu* sidemenu = nullptr;   // child
  std::vector<TlayerItem*> a;      // the rows (children of listPanel); entry i shows layer i
  TlayerItem* dropLayer = nullptr; // the row where a drag started
  std::function<void()> onChangeheight;
  Tproject* project = nullptr; // unset: the global project
  TlayerPanelLinks links;
  std::string lastError; // the last refusal shown; empty after success
  int32_t scrollTop = 0; // rows scrolled out of sight at the top, pixels

  Tproject* proj() const;
  uint32_t now() const;
  void redraw();
  void changed();

private:
  void buildAddMenus();
  void layoutRows();
  void addedOk(const std::string& viewFile);
  void refused();
  void message(const std::string& text, bool error);
  void addFiles(int32_t type, int32_t sx, int32_t sy);
  void addRecent(const std::string& entry);
};

} // namespace korvane

namespace korvane {
class TsidePanel;
struct TsectionHooks;
// The Passive layers section's panel of the side bar: bound to the bar's
// project, its Map tab seams (redraw, palette, layout, layer editor) and the
// section (height, sub-caption, close).
std::unique_ptr<Tcontrol> newLayerPanel(TsidePanel& bar, TsideItem& section, TsectionHooks& hooks);
} // namespace korvane
