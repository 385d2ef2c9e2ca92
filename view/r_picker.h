#pragma once
// The attribute picker (TpickerOps), tool 19 of the map view: a press on one
// live object and a release on another copies the chosen attributes (style
// number, style overrides, caption, id, attribute columns, fields of the live
// layer's data link) from the first to the second; later clicks copy the
// same attributes from that first object, optionally numbering ids upward.
// A quick colour set with setColour paints the objects clicked next.
// Options come from the tool options file, group "options": "picker" (copy
// codes and column names, comma separated) and "auto-increment id".
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"

namespace korvane {

class Tgob;
class TgobArray;
class TnavOps;
class Tsnapper;
class TdataLinkLite;
class TZQini;

class TpickerOps : public TviewOps {
public:
  TpickerOps();
  ~TpickerOps() override;
  const char* moduleName() const override { return "r_picker"; }

  // Rereads "picker" and "auto-increment id" from group "options". Integers
  // are copy codes as given; names are the live drawing's attribute columns
  // (their index), else the data link's columns (index + 1000); unknown
  // names add nothing.
  void setOptions(const TZQini& ini);
  // The colour (red bits 0..7) painted into objects clicked next, -1 none;
  // setting it drops the source and sets the fill style to 1 (solid).
  int32_t colour() const { return fcolour; }
  void setColour(int32_t value);
  int32_t fillStyle() const { return ffillstyle; }
  void setFill(int32_t value) { ffillstyle = value; }
  // The source of a copy; with autoIncrement and an integer id the
  // numbering starts after that id, else ids are copied unchanged.
  Tgob* source() const { return sourceG; }
  void setSource(Tgob* ob);
  // Runs the release logic once (a quick colour was chosen); acts only when
  // the mouse is over the map view panel.
  void Drop();
  // A mouse move seen by the application outside the panel's own messages:
  // (x, y) in panel pixels; the view's cursor follows, then the hover logic.
  void MouseMoving(int32_t x, int32_t y, TShiftState shift);
  static std::string helpStr(int32_t tool);

  void doMouseDown2(TzqObject* sender) override;
  void doMouseUp2(TzqObject* sender) override;
  void doMouseMove2(TzqObject* sender) override;
  void doPaint2(TzqObject* sender) override;
  void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) override;
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}

  Tgob* sourceG = nullptr;           // the source of the copy under way
  Tgob* pendingSource = nullptr;     // the object pressed on, state 4 until the release
  Tgob* priorG = nullptr;            // source of the last completed drag; clicks copy from it
  Tgob* hoverGob = nullptr;          // the object under the cursor while hovering
  int32_t fcolour = -1;              // colour painted into clicked objects; -1 none
  int32_t ffillstyle = 1;            // fill type of painted polygons
  int32_t startId = -1;              // last id given by numbering; -1 numbering off
  TnavOps* navOps = nullptr;         // receives the navigation keys, not owned
  TNotifyEvent onHover;              // hovered or pressed object changed (sender: it or none)
  TNotifyEvent onSelect;             // bound by the tool manager; the picker raises none
  TgobArray* g = nullptr;            // the live drawing, not owned
  bool autoIncrement = false;        // number copied ids upward from the source's
  std::bitset<256> validTypes;       // object types that are sources and targets
  std::vector<int32_t> colsToCopy;   // copy codes (col_* codes, columns, 1000 + link field)
  Tsnapper* snapper = nullptr;       // the shared snapper, not owned
  TdataLinkLite* dataLink = nullptr; // the live layer's data link; none without one
  // Whether the mouse pointer is over the map view panel: by default the
  // panel has not seen the pointer leave, and its last move lay inside the
  // view's pixel box (pointerInView). Tests replace it.
  std::function<bool()> overPanel = [this] { return pointerInView(); };
  // Plays a sound (sound_* code): the environment's sound unless replaced.
  std::function<void(int32_t sound)> onSound = &TpickerOps::envSound;
  bool pointerInView() const;
  static void envSound(int32_t sound);
  // Shows a message to the user; unbound: the environment's message box.
  std::function<void(const std::string& text)> onMessage;

private:
  bool isOverPanel() const;
  Tgob* hitAtCursor() const;
  Tgob* hitListObject() const;
  bool valid(const Tgob* ob) const;
  // Whether a kept object is still in the live drawing (found among its
  // slots with the uid it had when kept).
  bool alive(const Tgob* ob, uint32_t uid) const;
  void copyAttributes(Tgob& from, Tgob& to, bool numberIds);
  void paintGob(Tgob& ob);
  void redrawAfterChange();
  void fireHover(Tgob* ob);

  uint32_t pendingUid = 0; // uid of pendingSource when it was pressed on
  uint32_t priorUid = 0;   // uid of priorG when it was kept
};

} // namespace korvane
