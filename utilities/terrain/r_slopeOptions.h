#pragma once
// The terrain shading options (TslopeOptions): a tab strip of five pages
// (altitude, slope, contour, catchment, ridges), each editing a group of the
// settings of the process-wide shading model `slope` in place, and the
// Update and Save as buttons. A page is made the first time its tab is
// chosen and shows the model's values each time it is chosen. Update asks
// the owner to redraw (onNeedUpdate); after a change Save as stays disabled
// until the next Update. The altitude page also saves and loads all the
// settings as ".terstyle" files (section "slope") and restores the defaults.
// Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tslope;
class TsliderLite;
class TcolourButton;
class TcheckBox;
class TcomboBox;
class Tbutton;
class Ttabs;
class Ttab;
namespace r_edit {
class TopenFileButton;
class TsaveFileButton;
} // namespace r_edit

// What every page shares: the model it edits, its show switch and intensity slider.
class TslopeBasePage : public TZQcontrol {
public:
  explicit TslopeBasePage(Tcontrol* owner);
  const char* moduleName() const override { return "r_slopeOptions"; }
  Tslope* slope() const { return fslope; }
  // Stores the model, sets every control from it (firing no change) and
  // enables the controls by the show switch.
  void setslope(Tslope* s);
  virtual void UpdateButtons() = 0;
  virtual void doClick(void* sender) = 0;
  void Paint(Tcanvas& canvas) override;

  Tslope* fslope = nullptr; // not owned
  TcheckBox* showBox = nullptr;
  TsliderLite* intensityBox = nullptr;
  TZQevent onChanged;

protected:
  virtual void fromModel() = 0;
  // The captions painted left of the sliders and lists.
  virtual void captions(Tcanvas& canvas) = 0;
  void Resize() override;
  virtual void doResize();
  void changed();
  TcheckBox* box(const std::string& caption);
  TsliderLite* slider(double min, double max, double step, const std::string& units);
  TcolourButton* colour(const std::string& caption);
  Tbutton* button(const std::string& caption);
  void caption(Tcanvas& canvas, const Tcontrol* c, const std::string& text);
  bool filling = false; // controls are being set from the model
};

class TaltPage : public TslopeBasePage {
public:
  explicit TaltPage(Tcontrol* owner);
  const char* ClassName() const override { return "TaltPage"; }
  void UpdateButtons() override;
  void doClick(void* sender) override;
  // Writes every setting to the file's section "slope"; false when it could not be written.
  bool saveSettings(const std::string& file);
  // Reads every setting from the file's section "slope" (defaults where it
  // has none), shows them and reports a change.
  void loadSettings(const std::string& file);
  void loadDefaults();

  TcolourButton* but[7] = {};
  TcolourButton* backBut = nullptr;
  r_edit::TsaveFileButton* saveBut = nullptr;
  r_edit::TopenFileButton* loadBut = nullptr;
  Tbutton* defaultBut = nullptr;

protected:
  void fromModel() override;
  void captions(Tcanvas& canvas) override;
  void doResize() override;
};

class TslopePage : public TslopeBasePage {
public:
  explicit TslopePage(Tcontrol* owner);
  const char* ClassName() const override { return "TslopePage"; }
  void UpdateButtons() override;
  void doClick(void* sender) override;
  TcheckBox* directionBox = nullptr;
  TcolourButton* colourBut = nullptr;

protected:
  void fromModel() override;
  void captions(Tcanvas& canvas) override;
  void doResize() override;
};

class TcontourPage : public TslopeBasePage {
public:
  explicit TcontourPage(Tcontrol* owner);
  const char* ClassName() const override { return "TcontourPage"; }
  void UpdateButtons() override;
  void doClick(void* sender) override;
  TcolourButton* colourBut = nullptr;
  TcomboBox* spaceBox = nullptr;
  int32_t fills = 0; // times the spacing list was filled

protected:
  void fromModel() override;
  void captions(Tcanvas& canvas) override;
  void doResize() override;
};

class TcatchPage : public TslopeBasePage {
public:
  explicit TcatchPage(Tcontrol* owner);
  const char* ClassName() const override { return "TcatchPage"; }
  void UpdateButtons() override;
  void doClick(void* sender) override;

protected:
  void fromModel() override;
  void captions(Tcanvas& canvas) override;
};

class TforcePage : public TslopeBasePage {
public:
  explicit TforcePage(Tcontrol* owner);
  const char* ClassName() const override { return "TforcePage"; }
  void UpdateButtons() override;
  void doClick(void* sender) override;
  TsliderLite *spaceBox = nullptr, *slopeBox = nullptr, *limitBox = nullptr;

protected:
  void fromModel() override;
  void captions(Tcanvas& canvas) override;
  void doResize() override;
};

class TslopeOptions : public TZQcontrol {
public:
  explicit TslopeOptions(Tcontrol* owner);
  ~TslopeOptions() override;
  const char* ClassName() const override { return "TslopeOptions"; }
  const char* moduleName() const override { return "r_slopeOptions"; }

  void doClick(void* sender);
  void doChanged(void* sender);
  void doResize();
  void setWithSave(bool on);
  // The page of a tab id (1 to 5); none until its tab was first chosen.
  TslopeBasePage* page(int32_t id) const;
  // Chooses the tab of an id as a click on it does.
  void selectTab(int32_t id);

  Ttabs* tabs = nullptr;
  TaltPage* altPage = nullptr;
  TslopePage* slopepage = nullptr;
  TcontourPage* contourPage = nullptr;
  TcatchPage* catchPage = nullptr;
  TforcePage* forcepage = nullptr;
  TZQevent onChanged;
  TNotifyEvent onNeedUpdate; // sender: the model
  TZQevent onSave;
  Tbutton* updateBut = nullptr;
  Tbutton* saveBut = nullptr;
  bool withsave = true;

protected:
  void Resize() override;
};

} // namespace korvane
