#pragma once
// Function keys: the action bound to each of F1 to F12, the captions of the
// actions, the list offered to a chooser, and the bindings in a settings
// section. Action 0 is none; 1 to 8 are program actions; 1000 + n makes
// tool n current. The process-wide table `fkeys` is made, loaded from the
// section "fkeys" and saved by the process-wide resources.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TZQini;

class Tfkey : public TzqObject {
public:
  const char* moduleName() const override { return "r_fkeys"; }

  // The action of key 1 (F1) to 12 (F12); 0 for any other key number.
  int32_t getkey(int32_t key) const;
  // Binds an action to key 1 to 12; other key numbers change nothing.
  void setkey(int32_t key, int32_t action);
  // The caption of an action through the wording lookup; empty for numbers
  // without one.
  static std::string getname(int32_t action);
  // Empties the list, then adds each captioned action of 0..20 and
  // 1000..1060 with the action number as its id.
  static void getoptions(TidStrings& list);
  // Reads F1..F12 from section `group`; a missing section gives the
  // defaults for F1..F6 (save project, project styles editor, live layer
  // attributes editor, place marker, pan to cursor, redraw) and keeps F7..F12.
  void loadfromIni(TZQini& ini, const std::string& group);
  // Rewrites section `group` with one key "Fn" per bound key; with no key
  // bound it holds "F1=0", so that the section is kept in the file.
  void saveToIni(TZQini& ini, const std::string& group) const;

private:
  std::array<int32_t, 13> a{}; // a[1] F1 .. a[12] F12; 0 no action; a[0] unused
};

// The process-wide table; none until the process-wide resources make it.
extern Tfkey* fkeys;

} // namespace korvane
