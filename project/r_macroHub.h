#pragma once
// The command executor (TmacroHub): carries out command records (TmacroRec)
// against the open project (`project`) and the map view: go-to, zoom and
// pan, layer stack changes, loading, saving and clearing the live layer,
// adding, modifying, selecting, deleting and restyling objects, loading,
// saving and clearing the project. After each command it tells its owner
// through onPostMacro and redraws by a counting rule that lets a batch of
// commands share one redraw. Main thread only.
//
// The map window lies above this layer: what the executor needs of it (the
// redraw, the drawing manager's marker commands, closing) goes through the
// TmacroView seam the owner fills; the view transform itself is the Tview
// the owner sets in `view`.
//
// Safety: no command starts a program or opens an address, and a writing
// command writes only the file its record names (with that file's
// companions: a shapefile's parts, a GeoPackage's journal).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TmacroRec;
class Tview;
class Tlayer;
class TgobArray;
class TgobFilter;
class Tgob;

// What the map window above this layer does for the executor. Every member
// may stay empty.
struct TmacroView {
  // Redraws the project into the map view. Empty: Tproject::redraw (its
  // onNeedRedraw event).
  std::function<void()> redraw;
  // Commands 20 to 29 (markers), carried out by the drawing manager; the
  // record is cleared after the call. Empty: the commands do nothing.
  std::function<void(TmacroRec& mr)> markers;
  // Command 199: asks the main window to close. Empty: nothing happens.
  std::function<void()> close;
};

class TmacroHub : public TzqObject {
public:
  // Installs doMacro as the handler of os.onRunScript.
  TmacroHub();
  // Removes that handler when it is still this executor's.
  ~TmacroHub() override;
  const char* moduleName() const override { return "r_macroHub"; }

  // Carries out the record `sender` (a TmacroRec). A command that completes
  // fires onPostMacro, redraws by the counting rule (unless the record's
  // donotredraw is set) and clears the record; a command that stops early
  // (a layer not found, nothing found) leaves the record and the count.
  void doMacro(TzqObject* sender);
  // Redraws the project when a command since the last redraw may need one;
  // true when it redrew. Callers that set donotredraw on a batch call it
  // after the batch.
  bool RedrawIfNeeded();
  // False after a command that failed to do its work (cause in err()): a
  // project that was not saved or loaded, a file that was not written (of a
  // type no writer takes among them), a layer of a file the stack cannot
  // draw, an object without points; true after any other command.
  bool success() const { return fsuccess; }
  // Commands counted since the last redraw.
  int32_t redrawCount() const { return redrawcnt; }

  // A script's saves (save project, save live layer, save markers, save
  // screen) go ahead without a question only into the open project's
  // folder, the running script's folder and saveFolders, never into a hidden
  // file or folder there; any other file is saved only when askSave says
  // yes. False, the cause in `why`, when the save is refused.
  bool maySave(const std::string& file, std::string& why);
  std::string scriptFolder; // folder of the running script file; empty for script text
  // What the readers of the files the commands opened left out or drew flat
  // ("add layer: FILE: 2 entities in paper space were left out"), a line
  // each, in the order said; the headless road prints them.
  TStrings notes;
  TStrings saveFolders; // further folders the user allowed for a script's saves
  // The question for a save outside those folders (the window asks the
  // user); unset, as when no one can be asked, such a save is refused.
  std::function<bool(const std::string& file)> askSave;

  Tview* view = nullptr;     // the map view go-to, zoom and pan act on; not owned
  Tlayer* lastLay = nullptr; // the layer the last command changed; none for others
  int32_t lastCommand = -1;  // number of the last command
  TNotifyEvent onPostMacro;  // after each completed command (sender = this)
  TmacroView mapWindow;      // the map window's part; filled by the owner

private:
  Tview* mapView() const; // view, else the project's
  void redrawProject();
  void failWith(const std::string& cause, const std::string& fallback); // success false
  int32_t findLayer() const; // position of the record's layer (ob, else layername); -1 none
  // Each returns false when the command stops early.
  bool carryOut();
  bool doGoto();
  bool find();
  bool doLayerCommand();
  bool doAddLayer();
  void modifyLayer(Tlayer& layer);
  bool doLayerToLive();
  void doLoadLive();
  void doSaveLive();
  void setAttributes(Tgob& ob, TgobArray& g);
  void doAddObject();
  bool doSelect();
  void doSelectionCommand();
  void doModifystyle(TgobArray& g, const std::vector<int32_t>& sel);
  void doLoadProject();

  TmacroRec* mr = nullptr;               // the record under way; borrowed
  std::string fcause;                    // why the command failed
  std::unique_ptr<TgobFilter> gobFilter; // made on the first selection
  std::unique_ptr<TgobArray> fileG;      // a drawing read from a file for a selection
  int32_t redrawcnt = 0;                 // commands since the last redraw
  bool fsuccess = true;
  TNotifyEvent fprevRunScript; // os.onRunScript before this executor
};

} // namespace korvane
