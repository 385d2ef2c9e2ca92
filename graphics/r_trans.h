#pragma once
// Canvas world transforms and clip states that drawing code pushes and pops
// around its output: a stack of world transforms (each remembering the
// transform and graphics mode it replaced) and an independent stack of saved
// device-context states for clipping.
#include <cstdint>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tcanvas;

struct XformRec {
  TxForm form;      // world transform in force before the push
  int32_t mode = 0; // graphics mode in force before the push
};

struct dcRec {
  Tcanvas* canvas = nullptr; // canvas whose state was saved
  int32_t saved = 0;         // save level the context returned
};

class Ttrans : public TzqObject {
public:
  Ttrans() : TzqObject("") {}
  const char* moduleName() const override { return "r_trans"; }

  // Pushes a transform that scales by multiplyX, multiplyY, turns by the angle
  // of sin and cos (clockwise on screen for a positive angle) and shifts by
  // dx, dy, in front of the transform in force (nested moves compose).
  void move(Tcanvas* canvas, double dx, double dy, double sin, double cos, double multiplyX,
            double multiplyY);
  void move(Tcanvas* canvas, double dx, double dy, double sin, double cos, double multiply) {
    move(canvas, dx, dy, sin, cos, multiply, multiply);
  }
  void move(Tcanvas* canvas, double dx, double dy, double sin, double cos) {
    move(canvas, dx, dy, sin, cos, 1, 1);
  }
  // rotation in radians.
  void move(Tcanvas* canvas, double dx, double dy, double rotation);
  // Pops the last transform; false on an empty stack.
  bool clear();
  void clearAll();
  // Empties the transform stack without restoring anything.
  void destroy() { a.clear(); }

  // Pushes the canvas's state.
  void saveclip(Tcanvas* canvas);
  // Pushes the state, then intersects the clip with the rectangle (logical,
  // right and bottom excluded).
  void clip(Tcanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Pushes the state and, unless outside, clips to the canvas's current path;
  // false (push undone) when there is no path to clip to.
  bool clipToPath(Tcanvas* canvas, bool outside = false);
  // Restores the state of the last push; nothing on an empty stack.
  void unclip();

  size_t transformDepth() const { return a.size(); }
  size_t clipDepth() const { return dcr.size(); }

  Tcanvas* fcanvas = nullptr; // canvas of the latest move, not owned
  TxForm space;               // transform built by the latest move

private:
  std::vector<XformRec> a; // transform stack, oldest first
  std::vector<dcRec> dcr;  // clip stack, oldest first
};

} // namespace korvane
