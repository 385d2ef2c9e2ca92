#pragma once
// Three small panels of the object edit panel's tabs: the point editor
// (coordinates, symbol rotation and size of a point), the attribute editor
// (the attribute form of the object with "Add attribute" and a data-options
// button) and the no-style panel (why the object's style is not chosen
// here). Each writes changes into the object at once and reports them
// through onChange.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tgob;
class Tedit;
class Tbutton;
class TsliderLite;
class TsideItem;
class Ttimer;

// Background colour of the edit panels and dialogs: (246, 255, 230), held
// as 0x00BBGGRR.
extern int32_t editColour;

// The geometry tab of a point: x and y of its first point, the clockwise
// rotation of its symbol (-180..180 degrees) and its size (25..500 %).
class TpointEdit : public TZQcontrol {
public:
  explicit TpointEdit(Tcontrol* owner);
  ~TpointEdit() override;
  const char* ClassName() const override { return "TpointEdit"; }
  const char* moduleName() const override { return "r_pointEdit"; }

  // Shows the point's values (no change of their own) and fires onChange.
  void setGob(Tgob* gob);
  // A control changed (sender the control), or the report timer fired
  // (sender the timer): the object changes at once; the report follows
  // 500 ms after the last change. A coordinate that is no number changes
  // nothing, the report still follows.
  void doClick(void* sender);
  // True while a report is pending.
  bool reportPending() const;

  Tgob* fgob = nullptr;              // the point; not owned
  TsideItem* si = nullptr;           // the side-bar section holding the editor
  std::unique_ptr<Ttimer> timer;     // the pending report; made at the first change
  Tedit* xedit = nullptr;            // x, metres
  Tedit* yedit = nullptr;            // y, metres
  TsliderLite* rotSlider = nullptr;  // degrees, clockwise
  TsliderLite* multSlider = nullptr; // percent
  std::function<void(void* sender)> onChange;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

// The attributes tab: the attribute form of the object (onLoadForm loads
// the object into it), "Add attribute" and the data-options button.
class TattributeEdit : public TZQcontrol {
public:
  explicit TattributeEdit(Tcontrol* owner);
  ~TattributeEdit() override;
  const char* ClassName() const override { return "TattributeEdit"; }
  const char* moduleName() const override { return "r_pointEdit"; }

  // fgob := the object; the form loads it.
  void setGob(Tgob* gob);
  // "Add attribute": the new-column dialog over the object's drawing beside
  // the button; on OK the form loads the object again. The options button:
  // the data-options dialog (onDataOptions); on result 1 the form reloads.
  void doClick(void* sender);

  Tgob* fgob = nullptr; // not owned
  Tbutton* addBut = nullptr;
  Tbutton* optBut = nullptr;
  std::function<void(void* sender)> onChange;
  // The attribute form: loads the object (and passes its changes to
  // onChange). None: no form.
  std::function<void(Tgob* gob)> onLoadForm;
  // The data-options dialog over the form and the drawing's columns; answers
  // its modal result. None: the button does nothing.
  std::function<int32_t(Tgob* gob)> onDataOptions;

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

// The style tab when the live layer gives styles by a rule: a red notice.
class TnoStylePanel : public TZQcontrol {
public:
  explicit TnoStylePanel(Tcontrol* owner);
  const char* ClassName() const override { return "TnoStylePanel"; }
  const char* moduleName() const override { return "r_pointEdit"; }

  int32_t choice() const { return fchoice; }
  void setchoice(int32_t value);
  // The notice for a style option: 1 one style, 2 or 3 by attribute, else empty.
  std::string notice() const;

  int32_t fchoice = 0; // the live layer's style option (1..4)

  void Paint(Tcanvas& canvas) override;
};

} // namespace korvane
