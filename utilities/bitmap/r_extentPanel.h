#pragma once
// The extract extent panel of "Merge and/or make extract" (TextentPanel):
// the extent as its four edges and as centre and size, kept in step, taken
// from a drawing file's bounds on request, and the "Save image" button
// through which the section writes the extract.
//
// Main thread only. Writing a property raises no change event.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbutton;
class Tedit;

// The terrain utilities have a panel of this name too: this one lives in
// its module's namespace.
namespace r_utilityBm {

class TextentPanel : public TZQcontrol {
public:
  explicit TextentPanel(Tcontrol* owner);
  ~TextentPanel() override;
  const char* ClassName() const override { return "TextentPanel"; }
  const char* moduleName() const override { return "r_utilityBm"; }

  double x1() const; // left
  double y1() const; // bottom
  double x2() const; // right
  double y2() const; // top
  void setX1(double v);
  void setY1(double v);
  void setX2(double v);
  void setY2(double v);
  // All four edges, then onChanged.
  void setExtent(double left, double bottom, double right, double top);
  // The extent from a drawing file's header; false (extent kept, cause
  // shown) when the header cannot be read.
  bool extentFromDrawing(const std::string& filename);
  void updateCentre();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  Tedit *xEdit = nullptr, *yEdit = nullptr, *widEdit = nullptr, *heiEdit = nullptr;
  Tedit *leftEdit = nullptr, *topEdit = nullptr, *rightEdit = nullptr, *bottomEdit = nullptr;
  Tbutton *saveBut = nullptr, *draBut = nullptr;
  TZQevent onChanged;    // sender: the panel
  TZQevent onSave;       // sender: the panel; saveName holds the chosen file
  std::string saveName;  // the file chosen with "Save image"
  int32_t decplaces = 2; // decimals shown
  std::string units = "m";
  std::function<void(const std::string&)> onMessage;

protected:
  void Resize() override;

private:
  void put(Tedit* e, double v);
  void message(const std::string& text);
};

} // namespace r_utilityBm
} // namespace korvane
