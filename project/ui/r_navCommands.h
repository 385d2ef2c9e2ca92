#pragma once
// The navigation manager of the Map tab (TnavMan): carries out the numbered
// go-to commands (a coordinate, a scale, a three-word address, a gazetteer
// place, an object found by its values, a layer's extent, the previous or the
// initial view), adds the current view to a gazetteer and names the current
// view from the gazetteers. It never moves the view itself: a command asks
// the user through the go-to dialog or a pick list, stores the outcome in its
// pending fields and fires onNavigate; the receiver moves the view, places
// markers, selects objects and redraws.
//
// onNavigate senders: the manager itself (pendingproject "default": the
// project's initial view; empty: centre on pendingx, pendingy at
// pendingscale, with markers, selection or a fit to `results` as the pending
// fields say), the live layer's drawing (zoom to its extent) or a Tlayer
// (zoom to the layer's bounds).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_object.h"
#include "project/r_navKeys.h"

namespace korvane {

class Tcontrol;
class TgazDlg;
class TgobArray;
class TlatLong2;
class Tproject;
class TsearchRec;
class Tview;

// One item of a pick list: id and text.
using TnavPickItem = std::pair<int32_t, std::string>;

class TnavMan : public TzqObject {
public:
  TnavMan();
  ~TnavMan() override;
  const char* moduleName() const override { return "r_navCommands"; }

  TNotifyEvent onNavigate;          // fired with the sender that says what to do
  int32_t screenx = 0, screeny = 0; // screen point of the next command's dialogs
  Tview* view = nullptr;            // the Map tab's view; borrowed
  Tcontrol* mapPage = nullptr;      // the owning Map tab page; borrowed, unused here
  std::string pendingproject;       // "default": the initial view; empty: the pending point
  std::string pendingGazLoc;        // place gone to (gazetteer name or address); empty none
  double pendingx = 0, pendingy = 0, pendingscale = 0; // world units; scale denominator
  double currentx = 0, currenty = 0, currentscale = 0; // the view at the last full redraw
  TsearchRec* pendingObjects = nullptr;                // set when the search found objects
  bool selOnGoTo = false;                              // select the found objects after the go-to
  bool asMarkers = false;                              // markers at the place or objects
  std::unique_ptr<TgobArray> results;                  // found objects, not owned by it
  TStrings* projectGaz = nullptr;                      // the project's gazetteer; borrowed
  int32_t layerIndex = -1;      // last search: -1 live, -2 markers, -3 all layers, 0.. a layer
  int32_t lastCommand = -1;     // -1 before the first
  TgobArray* markers = nullptr; // the markers' drawing; borrowed, set by the menu
  std::unique_ptr<TzqObject> shortMan; // the project shortcut manager (made by makeShortMan)

  // ---- seams ----
  Tproject* proj = nullptr; // the project; the global one when none
  TlatLong2* ll = nullptr;  // converter of the project's system; the shared one when none
  // The view history's previous view (false: fewer than two views).
  std::function<bool(double& x, double& y, double& scale)> onPreviousView;
  // The three-word address service: longitude and latitude of an address.
  std::function<bool(const std::string& words, double& Long, double& lat)> what3wordsCoords;
  // Runs a dialog modally and returns its modal result (1 OK, 2 Cancel); by
  // default its ShowModal (tests answer here).
  std::function<int32_t(TgazDlg& dlg)> showDialog = showModal;
  static int32_t showModal(TgazDlg& dlg);
  // Shows a pick list and returns the chosen item's id; -1 when cancelled.
  std::function<int32_t(const std::string& caption, const std::vector<TnavPickItem>& items)>
      pickList;

  // Runs command `id`; `s` is the entry line of ids 20 to 98.
  void doCommand(int32_t id, const std::string& s);
  // The gazetteer name stored with exactly this centre and scale; empty none.
  std::string NamedLocation(double x, double y, double scale);
  // The same for currentx, currenty, currentscale, answered in sender's key.
  void doNamedLocation(TzqObject* sender);

  // The gazetteer line of a view: name=x,y,scale ('.' decimals; 6 for a
  // longitude/latitude centre, else at most 2 with trailing zeros dropped;
  // the scale without decimals).
  static std::string viewLine(const std::string& name, double x, double y, double scale);
  // Parses an entry line into pendingx/y/scale and pendingGazLoc.
  void takeEntryLine(const std::string& line);

private:
  std::unique_ptr<TsearchRec> foundRec; // copy of the chosen row that pendingObjects shows
  void fire();
  int32_t runDialog(TgazDlg& dlg);
  void objectGoTo(int32_t id);
  int32_t layerPick(int32_t id);
  void whatThreeWords();
  Tproject* theProject() const;
  TlatLong2& conv() const;
};

// The Map tab's manager; none until it makes one.
extern std::unique_ptr<TnavMan> navman;
// Makes the project shortcut manager for each new navigation manager.
extern std::function<std::unique_ptr<TzqObject>()> makeShortMan;

} // namespace korvane
