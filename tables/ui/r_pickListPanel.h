#pragma once
// The pick-list section of the Resources tab: its side menu of commands
// (TpickListPanel: create, edit, delete, export, import) and the page that
// edits one list's title and values (TpicklistPage). Both work on the
// process's pick-list manager. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class TsideItem;
class Tsidemenu;
class TpicklistPage;

// The text of an exported list: "[name]" and one line per value, each line
// ended by CR LF, in UTF-8. A value beginning with "[" or "\" is written
// after a "\", so that reading it back gives the value, not a new list.
std::string pickListExportText(const std::string& name, const TStrings& values);
// The groups of an imported text: lines before any "[name]" line go to a
// group of an empty name; a "\" at the start of a line is dropped and the
// rest kept as a value. CR LF, LF and CR all end lines; bytes that are not
// UTF-8 are read as Latin-1 letters. Linear in the text.
std::vector<std::pair<std::string, TStrings>> pickListImportGroups(const std::string& text);
// Stores the groups that have values as new lists (names made unused, an
// empty name the "unnamed" wording); the index of the first stored, -1.
int32_t pickListStoreGroups(const std::vector<std::pair<std::string, TStrings>>& groups);

class TpickListPanel : public TZQcontrol {
public:
  explicit TpickListPanel(Tcontrol* owner);
  ~TpickListPanel() override;
  const char* ClassName() const override { return "TpickListPanel"; }

  // A row's choice (and for row 2 the entry's id).
  void doChoice(int32_t row, int32_t id);
  void updateRows();
  // Writes the open list to a file; false (the cause in err) when it could
  // not be written.
  bool exportTo(const std::string& file);
  // Reads a file's lists; the index of the first stored, -1.
  int32_t importFrom(const std::string& file);
  void Paint(Tcanvas& canvas) override;

  Tsidemenu* sidemenu = nullptr;
  TsideItem* si = nullptr;
  TpicklistPage* picklistPage = nullptr;
  // How a file is asked for (save: true); the program's picker by default.
  std::function<bool(bool save, std::string& file)> askFile;
  // How a question is put before a list is deleted.
  std::function<bool(const std::string& question)> ask;

protected:
  void Resize() override;
};

class TpicklistPage : public TZQcontrol {
public:
  explicit TpicklistPage(Tcontrol* owner);
  ~TpicklistPage() override;
  const char* ClassName() const override { return "TpicklistPage"; }

  void loadcurrent();
  void titleChanged();
  void valueChanged();
  void listClicked();
  void addItem();
  void deleteItem();
  void paste();
  void sortList();
  void moveItem(int32_t by);
  void updateButtons();
  void Paint(Tcanvas& canvas) override;

  Tedit* listEdit = nullptr;
  Tedit* itemEdit = nullptr;
  TlistBox* listBox = nullptr;
  Tbutton *addbut = nullptr, *delBut = nullptr, *upBut = nullptr, *downBut = nullptr,
          *pasteBut = nullptr, *sortBut = nullptr;
  TpickListPanel* panel = nullptr;

protected:
  void Resize() override;

private:
  bool floading = false;
  std::string currentName() const;
};

} // namespace korvane
