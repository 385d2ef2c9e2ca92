#pragma once
// The layer editor's style page (TstylePage2): the style set a vector layer
// draws with (the project's or the system's, a style file chosen from disk or
// from the recent "stylesets" files) and how styles are assigned to its
// objects: each object's own style number, one style per object type, or a
// style number or name read from a data field. Every change is written into
// the layer's style choice at once and reported through the events. Main
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tlayer;
class TcomboBox;
class Ttabs;
class TmicroLibrary;
class TmicroLibraryItem;
class TpopUpMenu3;

// The style editors' drop-down picker of one style of a style set.
class TstylePickBox {
public:
  virtual ~TstylePickBox() = default;
  // The control to place on the page; owned by the page.
  virtual Tcontrol* control() = 0;
  virtual void setEnabled(bool on) = 0;
  // Shows the styles of an object type (o_* code) of a style set, with one
  // selected (none: nullptr), and repaints.
  virtual void show(int32_t obType, TmicroLibrary* ml, TmicroLibraryItem* selected) = 0;
  // The style the user picked last; none before a pick.
  virtual TmicroLibraryItem* selected() = 0;
  // After the user picked a style.
  std::function<void()> onResult;
};

// Makes the picker; installed with the style editors. Until then the page
// shows no picker and the one styles are changed only by the settings.
extern std::function<std::unique_ptr<TstylePickBox>(Tcontrol* owner)> makeStylePick;

// Asks the user for a style file (kind file_styles, folder group
// "stylesets"); false when cancelled. By default the file picker of the
// window frame asks; tests put their answer here.
extern std::function<bool(Tcontrol* beside, std::string& file)> pickStyleFile;

class TstylePage2 : public TZQcontrol {
public:
  explicit TstylePage2(Tcontrol* owner);
  ~TstylePage2() override;
  const char* ClassName() const override { return "TstylePage2"; }
  const char* moduleName() const override { return "r_layerPageStyle"; }

  // Binds the page to a layer: the data-field lists, the assignment and the
  // one style of the selected type.
  void setLayer(Tlayer* layer);
  Tlayer* layer() const { return flayer; }
  // Shows the style choice's option; 0 and 5 are stored as 1 (one style per type).
  void updateButtons();
  // The tabs and the picker are enabled with "one style".
  void updateTabs();
  // Shows the one style of the selected tab's type; a type without a style
  // of its uid in the set goes back to the type's default.
  void updatestyles();
  void doResize();
  // The one handler of every control and of a click on the style file's box.
  void doClick(void* sender);
  // The "Change style set" menu's entries, and what a chosen id does (0 for
  // a cancelled menu does nothing).
  void buildSetMenu(TpopUpMenu3& menu);
  void chooseSet(int32_t id);
  // The menu as it is about to show (a TpopUpMenu3); by default
  // nothing: the user chooses.
  TeditEvent onMenuShowing = [](void*) {};

  Tlayer* flayer = nullptr; // not owned
  int32_t obType = 6;       // o_polyGon
  int32_t hit = 0;          // 1 while the pointer is over setBox
  TRect setBox{};           // the style file's hot area; empty without a style file
  Tbutton* setBut = nullptr;
  TcheckBox* defBox = nullptr;
  TcheckBox* oneBox = nullptr;
  TcheckBox* numBox = nullptr;
  TcheckBox* nameBox = nullptr;
  Ttabs* tabs = nullptr;
  std::unique_ptr<TstylePickBox> stylePick; // none until the style editors are installed
  TcomboBox* numCombo = nullptr;
  TcomboBox* nameCombo = nullptr;
  TeditEvent onChange;                           // sender: the page
  std::function<void(Tlayer*)> onStyleSetChange; // the layer's style set changed
  TeditEvent onStyleChoice;                      // the way of assigning styles changed
  std::function<void(Tlayer*)> onStyleSetEdit;   // the user asks to edit the style file

  void Paint(Tcanvas& canvas) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;

private:
  void fillCombo(TcomboBox* box);
  void setOption(int32_t option, TcheckBox* keep);
  void changed();
  // The one-style uid of a type; none for other types.
  uint32_t* oneUid(int32_t type) const;
  std::vector<std::string> recentSets;
};

} // namespace korvane
