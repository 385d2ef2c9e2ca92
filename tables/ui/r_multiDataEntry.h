#pragma once
// The multi-record attribute form (TmultiDataEntry): one attribute form for
// the objects of a drawing (a layer's selection), with a bar along its top
// to page through them one record at a time (nine numbered buttons, or a
// slider above nine records), to show all of them at once ("All n"; rows on
// which they disagree show "Various") and back ("Show one"), to open the
// data options, and a small menu on the bar through which the owner
// deselects, goes to, moves or deletes the record shown. Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tgob;
class TgobArray;
class TdataEntry;
class TdataLinkLite;
class TsliderLite;

// Commands of the object menu (`action`).
constexpr int32_t action_deselect = 1, action_goto = 2, action_moveup = 10, action_movedown = 11,
                  action_delete = 12;

class TmultiDataEntry : public TZQcontrol {
public:
  explicit TmultiDataEntry(Tcontrol* owner);
  ~TmultiDataEntry() override;
  const char* ClassName() const override { return "TmultiDataEntry"; }
  const char* moduleName() const override { return "r_multiDataEntry"; }

  // The records are the drawing's objects; the first is shown.
  void setG(TgobArray* g);
  // The records are the objects of the hit list (not owned); the first is shown.
  void setHits(ThitList* hits);
  // One object as the only record.
  void setGob(Tgob* gob);
  void setRecords(int32_t count);
  int32_t records() const { return frecords; }
  // Shows record `index` (-1: all of them).
  void setRecord(int32_t index);
  int32_t recordNum() const { return frecord; }
  // The option group of the inner form: a data file's name; empty for the live layer.
  void setFname(const std::string& name);
  int32_t NaturalHeight();
  // The menu's commands for the record shown, as (caption, command).
  std::vector<std::pair<std::string, int32_t>> menuItems() const;
  // A click on one of the bar's buttons or the slider.
  void doClick(void* sender);

  TdataEntry* de = nullptr; // the inner form, a child
  Tbutton* allBut = nullptr;
  Tbutton* optBut = nullptr;
  Tbutton* but[9] = {};
  TsliderLite* slider = nullptr;
  int32_t activeColour = 0xEAC8AC; // (172, 200, 234)
  bool isLive = false;
  int32_t action = 0;
  int32_t butWid = 0;
  TRect menuBox;
  TdataLinkLite* dataLink = nullptr;
  TeditEvent onChanged, onExtChanged, onSizeChanged, onRecord, onAction;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void layoutBar();
  void showRecord(int32_t index);
  // The first record shown after the records changed (none: the form emptied).
  void showFirst();
  void captionAll();
  Tgob* recordGob(int32_t index) const;

  TgobArray* fg = nullptr;
  ThitList* fhits = nullptr;
  Tgob* fgob = nullptr;
  std::string fname;
  int32_t frecords = 0;
  int32_t frecord = 0;
};

} // namespace korvane
