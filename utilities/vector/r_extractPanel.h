#pragma once
// The options panel of the Vector section's two extracts (TextractPanel):
// "extract objects by criteria" (301) saves the objects picked on the
// criteria page, or by hand on the preview, as a new drawing file; "extract
// and separate all objects by value" (302) saves one drawing file per value
// of the field chosen on the split page. Both pages belong to the selection
// subsystem, which is built after this one: they reach the panel through
// makeExtractPage, which app/ binds. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_types.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TgobArray;
class TviewPanelSelect;
namespace r_pick {
class TsaveFileButton;
}

// What the extract panel needs of a selection page.
class TextractPage {
public:
  virtual ~TextractPage() = default;
  // The page's control, a child of the panel given to makeExtractPage.
  virtual Tcontrol* control() = 0;
  // Binds the page to the drawing (not owned).
  virtual void setg(TgobArray* g) = 0;
  // The criteria page: true while no criterion limits the objects (every
  // object is taken); the chosen objects carry the state gob_select.
  virtual bool getall() { return true; }
  // The criteria page: the objects hit by a shape drawn on the preview
  // (selection type of TviewPanelSelect, world points, radius, snap distance
  // in world units) join the hand selection, or replace it.
  virtual void manualSelect(int32_t selectType, const Txyvalues& xy, double radius, double snap,
                            bool replace) {
    (void)selectType, (void)xy, (void)radius, (void)snap, (void)replace;
  }
  // The split page: writes one drawing file per value of its field into
  // `folder` (ending with a separator), each named name + "-" + value +
  // ".dra". False, with the cause in `why`, when a file was not written.
  virtual bool save(const std::string& folder, const std::string& name, std::string& why) {
    (void)folder, (void)name;
    why = "no split page";
    return false;
  }
  std::function<void()> onChanged; // the criteria page's selection changed
};

// Makes the page of an extract (code 301 or 302) as a child of `owner`;
// unset until the selection subsystem's pages are bound.
extern std::function<std::unique_ptr<TextractPage>(Tcontrol* owner, int32_t code)> makeExtractPage;

class TextractPanel : public TZQcontrol {
public:
  explicit TextractPanel(Tcontrol* owner);
  ~TextractPanel() override;
  const char* ClassName() const override { return "TextractPanel"; }
  const char* moduleName() const override { return "r_utility"; }

  TgobArray* getG() const { return fg; }
  void setG(TgobArray* g);
  int32_t code() const { return fcode; }
  void setcode(int32_t code);
  // The preview's finished shape (301).
  void doSelect(TviewPanelSelect& view);
  void doClick(void* sender);
  // Saves the extract to `filename`: 301 the chosen objects (all of them
  // while no criterion is set), 302 one file per value beside it. False,
  // with a message naming the file, when nothing was chosen or a write failed.
  bool saveTo(const std::string& filename);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  TgobArray* fg = nullptr;                   // the section's drawing; not owned
  std::unique_ptr<TextractPage> selectPage;  // the criteria page (301)
  std::unique_ptr<TextractPage> selectPage2; // the split page (302)
  r_pick::TsaveFileButton* saveBut = nullptr;
  int32_t fcode = 301;
  TeditEvent onUpdate; // the selection changed: the section redraws the preview
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;

protected:
  void Resize() override;

private:
  void message(const std::string& text);
};

} // namespace korvane
