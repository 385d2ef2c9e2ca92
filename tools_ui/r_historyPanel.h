#pragma once
// The live layer's look back: the history panel (TliveBackUpPanel) lists the
// undo steps of the live layer newest first, previews the chosen step, saves
// it as a drawing file or makes it the live drawing's current step (later
// steps stay reachable by redo); the back-up panel (TbackupPanel) lists the
// versions of drawing files kept in the back-up database "backup.db", file by
// file with the newest version first, previews one, hands it to the live
// layer panel, saves it under a new name or discards versions older than a
// number of days (setting "days to save" of group "live").
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TbackUpLive;
class TbackUpDB;
class TgobArray;
class TtreeList;
class Tbitmap;
struct TtreeGroup;

class TliveBackUpPanel : public TmodalControl {
public:
  // Carries out the store's pending delayed snapshot first, so the list is
  // complete. The store must outlive the panel.
  explicit TliveBackUpPanel(TbackUpLive& store);
  ~TliveBackUpPanel() override;
  const char* ClassName() const override { return "TliveBackUpPanel"; }

  // Fills the list when it is empty (newest step first, each row's id its
  // step number) and previews the newest step.
  void fill();
  // The list's row `index` is chosen: its step is previewed.
  void choose(int32_t index);
  // Makes the chosen step current; the panel closes with result 1.
  void copyToLive();
  // Writes the previewed step to a drawing file; false (cause in err) when
  // nothing is chosen or the write failed.
  bool saveAs(const std::string& filename);
  void doClick(void* sender);
  void layout();

  // The cause of the last failed save.
  const std::string& err() const { return ferr; }
  TlistBox* list() const { return listBox; }
  Tbutton* liveButton() const { return liveBut; }
  TgobArray& preview() const { return *g; }
  // Asks for the drawing file to save the chosen step to; empty: cancelled.
  // Unset: nothing is saved.
  std::function<std::string()> pickSaveName;
  void Paint(Tcanvas& canvas) override;

protected:
  // Moving over the close cross sets `hit` and shows the hand cursor; a
  // click on it closes the panel with result 1.
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  TbackUpLive& store;
  std::unique_ptr<TgobArray> g;
  TlistBox* listBox = nullptr;
  Tbutton* saveBut = nullptr;
  Tbutton* liveBut = nullptr;
  std::string ferr;
};

class TbackupPanel : public TZQcontrol {
public:
  // Opens (making when missing) the back-up database `dbFile`, which purges
  // versions older than "days to save". Hidden until shown by its opener.
  TbackupPanel(Tcontrol* owner, const std::string& dbFile);
  ~TbackupPanel() override;
  const char* ClassName() const override { return "TbackupPanel"; }
  const char* moduleName() const override { return "r_historyPanel"; }

  // Shows the database's current tree.
  void reenter();
  // Chooses a version (an empty date: a file row or nothing): loads its
  // drawing and enables "Copy to live layer" and "Save version as" when one
  // is chosen, else disables them.
  void choose(const std::string& filename, const std::string& date);
  // The days box's text changed: a whole number above 0 is stored as "days
  // to save" and enables "Discard"; anything else changes nothing.
  void setDays(const std::string& text);
  // Deletes the versions older than "days to save" and disables "Discard".
  void discard();
  // Writes the chosen version to `filename` by its file type; false (cause
  // in err) with nothing chosen or a failed write.
  bool saveVersionAs(const std::string& filename);
  void doClick(void* sender);
  void redraw();
  void layout();

  TbackUpDB& db() const { return *backUp; }
  TtreeList* tree() const { return treeBox; }
  Tbutton* loadButton() const { return loadBut; }
  Tbutton* saveButton() const { return saveBut; }
  Tbutton* discardButton() const { return discardBut; }
  Tedit* daysEdit() const { return dayEdit; }
  // The chosen version's drawing; none before a version is chosen.
  TgobArray* version() const { return g; }
  const std::string& chosenFile() const { return fchosenFile; }

  // "Copy to live layer" was pressed (sender: the panel).
  std::function<void(TbackupPanel&)> onRecover;
  // Asks for the file name to save the chosen version to (default: the
  // version's file name); empty: cancelled. Unset: nothing is saved.
  std::function<std::string(const std::string& defaultName)> pickSaveName;

  void Paint(Tcanvas& canvas) override;

private:
  std::unique_ptr<TbackUpDB> backUp;
  std::unique_ptr<Tbitmap> bm;
  std::unique_ptr<std::vector<TtreeGroup>> fshown; // the tree the list shows
  Tedit* dayEdit = nullptr;
  Tbutton* loadBut = nullptr;
  Tbutton* saveBut = nullptr;
  Tbutton* discardBut = nullptr;
  TtreeList* treeBox = nullptr;
  TRect previewBox{};
  TgobArray* g = nullptr; // belongs to the database
  std::string fchosenFile, fchosenDate;
  int32_t hit = 0;
};

} // namespace korvane
