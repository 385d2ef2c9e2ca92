#pragma once
// Two property pages of a map box: the grid drawn over the map (TgridPage:
// shown or not, spacing, opacity, colours and the grid font) and the six
// texts of the collar's top and bottom edges with their font (TedgePage).
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "page/design/r_pageEdits.h"

namespace korvane {

class TfontPanel;
class TcheckBox;
class TcolourButton;
class TsliderLite;
class TcomboBox;
class TeditPlus;
class Tpageitem;

// The spacing rows in metres: 5, 10, 25 … 10000.
std::vector<int32_t> gridSpacings();

class TgridPage : public TZQcontrol {
public:
  explicit TgridPage(Tcontrol* owner);
  ~TgridPage() override;
  const char* ClassName() const override { return "TgridPage"; }
  const char* moduleName() const override { return "r_gridPage"; }

  void setP(Tpageitem* box);
  void doClick(void* sender);
  void Paint(Tcanvas& canvas) override;

  Tpageitem* box = nullptr; // not owned
  TfontPanel* fontPanel = nullptr;
  TcheckBox *showGrid = nullptr, *autoSpacing = nullptr;
  TcolourButton *gridColour = nullptr, *llColour = nullptr;
  TsliderLite* opacitySlider = nullptr;
  TcomboBox* spacingBox = nullptr;
  TZQevent onChange;

protected:
  void Resize() override;

private:
  bool fsetting = false;
};

class TedgePage : public TZQcontrol {
public:
  explicit TedgePage(Tcontrol* owner);
  ~TedgePage() override;
  const char* ClassName() const override { return "TedgePage"; }
  const char* moduleName() const override { return "r_gridPage"; }

  // Binds the page; a text still waiting goes to its own box first.
  void setP(Tpageitem* box);
  void doClick(void* sender);
  void flush() { typed.flush(); }
  void Paint(Tcanvas& canvas) override;

  Tpageitem* box = nullptr; // not owned
  TfontPanel* fontPanel = nullptr;
  TcomboBox* tokenBox = nullptr;
  TeditPlus* texts[6] = {}; // top left, centre, right; bottom left, centre, right
  int32_t lastEdited = -1;
  TZQevent onChange;
  uint32_t typeDelayMs = 1000;

protected:
  void Resize() override;

private:
  // Stores text INDEX in TARGET, the box it was typed for, if PAGE (its page
  // then) still holds it: the box itself is not read before that.
  void storeText(int32_t index, Tpageitem* target, const Tfurniture* page);
  bool fsetting = false;
  TtypedValue typed;
};

} // namespace korvane
