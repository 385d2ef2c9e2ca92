#pragma once
// The property pages of text boxes (TtextPage: the text with its tokens,
// font, justification, line and character spacing) and of rich-text boxes
// and image captions (TrtfPage: the rich-text editor). Both write straight
// into the box's record and report each change.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "page/design/r_pageEdits.h"

namespace korvane {

class TfontPanel;
class TcomboBox;
class TsliderLite;
class TMemoPlus;
class TRtfEdit;
class Tpageitem;

// The rows of a token combo: `heading`, then every token of the token
// manager as "<name>".
std::vector<std::string> pageTokenRows(const std::string& heading);
// The slider positions of a text's spacings and back: line spacing 1.40
// shows 40 and 100 stores 2.00; character spacing 0 shows 100 and 150
// stores 50.
int32_t lineSpacingToSlider(double spacing);
double sliderToLineSpacing(double position);
int32_t charSpacingToSlider(int32_t spacing);
int32_t sliderToCharSpacing(double position);

class TtextPage : public TZQcontrol {
public:
  explicit TtextPage(Tcontrol* owner);
  ~TtextPage() override;
  const char* ClassName() const override { return "TtextPage"; }
  const char* moduleName() const override { return "r_textPages"; }

  void setP(Tpageitem* box);
  void doClick(void* sender);
  // The text typed last goes to its box now.
  void flush() { typed.flush(); }
  void Paint(Tcanvas& canvas) override;

  Tpageitem* box = nullptr; // not owned
  TfontPanel* fontPanel = nullptr;
  TcomboBox* tokenBox = nullptr;
  TsliderLite *lineSlider = nullptr, *charSlider = nullptr;
  TMemoPlus* memo = nullptr;
  TZQevent onChange;
  uint32_t typeDelayMs = 1000;

protected:
  void Resize() override;

private:
  // Stores the memo's lines in TARGET, the box they were typed for, if PAGE
  // (its page then) still holds it: the box itself is not read before that.
  void storeText(Tpageitem* target, const Tfurniture* page);
  bool fsetting = false;
  TtypedValue typed;
};

class TrtfPage : public TZQcontrol {
public:
  explicit TrtfPage(Tcontrol* owner);
  ~TrtfPage() override;
  const char* ClassName() const override { return "TrtfPage"; }
  const char* moduleName() const override { return "r_textPages"; }

  // Binds the page and loads the box's rich text into the editor at once,
  // before any key can reach the editor.
  void setP(Tpageitem* box);
  // The editor changed: its text goes into the bound box.
  void doClick(void* sender);
  void Paint(Tcanvas& canvas) override;

  Tpageitem* box = nullptr; // not owned
  TRtfEdit* editor = nullptr;
  TZQevent onChange;

protected:
  void Resize() override;

private:
  bool floading = false;
};

} // namespace korvane
