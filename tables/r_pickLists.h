#pragma once
// Pick lists: named lists of attribute values offered when a value is typed
// into a table cell or an attribute form. One manager holds every list of
// the process (the global `pickListMan`), read from the pick-list file
// ("pickLists.txt" in the configuration folder) when it is made.
//
// File form (a settings text, UTF-8, CR LF): one section per list,
// "[pick list:<name>]", then "auto=yes" when the list's auto flag is set,
// then "0=<value>", "1=<value>" ... in list order, then an empty line. Values
// and names that would not read back as they are (blanks at their edges, a
// line break, a leading '[', and in names a ']') are written escaped as the
// settings files escape values. Older files in the Windows code page read
// with each byte that is not UTF-8 taken as its Latin-1 character.
//
// Changes are written shortly after they are made (a delayed write that
// each further change postpones) and when the manager is freed, through a
// temporary file renamed over the file. A manager made without a file name
// never writes. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_delayed.h"
#include "foundation/r_object.h"

namespace korvane {

class TpickListMan : public TzqObject {
public:
  // Milliseconds between the last change and the delayed write.
  static constexpr uint32_t kSaveDelayMs = 1500;

  // Reads `filename`; an empty name means "pickLists.txt" in the
  // configuration folder. A missing or unreadable file gives no lists.
  explicit TpickListMan(const std::string& filename = std::string());
  // A manager of `filename` that never writes (readOnly): the headless road's.
  TpickListMan(const std::string& filename, bool readOnly);
  // Writes the file when the lists changed; frees every list.
  ~TpickListMan() override;
  const char* moduleName() const override { return "r_pickLists"; }

  int32_t count() const { return int32_t(flists.size()); }
  // The names in their sorted order (case-insensitive, the locale's order).
  TStrings names() const;
  TStrings* getitem(int32_t index) const { return flists[size_t(index)]->values.get(); }
  const std::string& getname(int32_t index) const { return flists[size_t(index)]->name; }
  // Renames the list and sorts again (the list may move). False, nothing
  // changed, when another list has the name, letter case aside.
  bool setname(int32_t index, const std::string& name);
  bool getAuto(int32_t index) const { return flists[size_t(index)]->autoAdd; }
  void setAuto(int32_t index, bool value);
  // Frees and removes the list; current and currentItem become -1.
  void del(int32_t index);
  // The index of the list of that name, letter case aside; -1 when none.
  int32_t find(const std::string& name) const;
  // find, or a new empty list of that name (currentItem -1); its index after sorting.
  int32_t findOrAdd(const std::string& name);
  // A new empty list named "new list" (of the word list's group "data"), or
  // that text with " 1", " 2" ... when taken; its index.
  int32_t NewList();
  void addItem(const std::string& listName, const std::string& value);
  void addItems(const std::string& listName, const TStrings& values);
  void insertItems(const std::string& listName, const TStrings& values, int32_t position);
  void deleteItem(const std::string& listName, const std::string& value);
  // The manager owns that value list.
  bool stillValid(const TStrings* list) const;
  // The name of the list owning `list`; empty when none.
  std::string listName(const TStrings* list) const;
  // Appends `value` when the list lacks it and sorts the list.
  void UpdateList(TStrings* list, const std::string& value);

  // Writes the file now when the lists changed and a file name is set. False,
  // err() saying why, when it could not be written; the lists stay changed.
  bool save();
  const std::string& filename() const { return fname; }
  // The lists differ from the file.
  bool changed() const { return fchanged; }
  // A list's values were edited in place (moved, sorted, retyped): the file
  // is written again.
  void valuesEdited() { markChanged(); }

  int32_t current = -1;     // the list open in the pick-list editor page
  int32_t currentItem = -1; // the value selected there

private:
  struct Tlist {
    std::string name;
    std::unique_ptr<TStrings> values;
    bool autoAdd = false;
  };
  void read();
  void sortNames();
  int32_t indexOf(const Tlist* l) const;
  bool holds(const TStrings& values, const std::string& value) const;
  void markChanged();
  void saveLater();
  std::string fileText() const;

  std::vector<std::unique_ptr<Tlist>> flists;
  std::string fname; // empty: never written
  bool fchanged = false;
  TDelayedEvent* fpending = nullptr; // the delayed write, until it runs
  TdelayedOwner fdelays;             // last: frees a pending write first
};

// The pick lists of the process; none until the process resources make it.
extern TpickListMan* pickListMan;

} // namespace korvane
