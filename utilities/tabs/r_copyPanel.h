#pragma once
// Copyright text and live-layer defaults (unit r_copyPanel): the copyright
// text editor TcopyRightPanel ("©", import from a project or text file,
// export to a text file), the Resources tab's "Copyright text" panel
// TcopyPanel (text, font and size that new projects start with) and its
// "Live layer options" panel ToptionsPanel (grid, centre, vertices,
// overlaps, automatic IDs and their prefix). Every change is written to the
// program's settings file at once; every layout reads it again. Main
// thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class TMemoPlus;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class TfontSimple;
class TsideItem;
namespace r_pick {
class TopenFileButton;
class TsaveFileButton;
} // namespace r_pick

// A copyright text editor: lines of attribution, "|" between lines in the
// bar text.
class TcopyRightPanel : public TZQcontrol {
public:
  explicit TcopyRightPanel(Tcontrol* owner);
  ~TcopyRightPanel() override;
  const char* ClassName() const override { return "TcopyRightPanel"; }

  // The memo's lines joined by "|".
  std::string getBarText() const;
  // Sets the lines from a "|"-separated text; fires onChange.
  void setBarText(const std::string& text);
  // The memo's change, "©", an import (file name) or an export (file name).
  void doClick(void* sender);
  // Reads a project file's section "copyright messages" (non-empty values,
  // in order) or a text file's non-empty lines into the memo; other types
  // change nothing. False, cause in seterr, when the file cannot be read
  // or a text file is larger than 64 KB; the memo is then left as it was.
  bool importFile(const std::string& file);
  // Writes the lines to a text file through a temporary file renamed over
  // it; false, cause in seterr, when it could not be written.
  bool exportFile(const std::string& file) const;
  void Paint(Tcanvas& canvas) override;

  TMemoPlus* memo = nullptr; // children
  Tbutton* but = nullptr;
  r_pick::TopenFileButton* importBut = nullptr;
  r_pick::TsaveFileButton* exportBut = nullptr;
  TeditEvent onChange; // sender the panel
  int32_t backColour = 0;

protected:
  void Resize() override;
};

// The "Copyright text" section: the default copyright text, font and size.
class TcopyPanel : public TZQcontrol {
public:
  explicit TcopyPanel(Tcontrol* owner);
  const char* ClassName() const override { return "TcopyPanel"; }
  // Writes the text, or the font and size, to the settings file.
  void doClick(void* sender);
  // Sets the controls from the settings file.
  void load();
  void Paint(Tcanvas& canvas) override;

  TcopyRightPanel* cp = nullptr; // children
  TfontSimple* fs = nullptr;
  TsideItem* si = nullptr; // borrowed

protected:
  void Resize() override;

private:
  bool floading = false;
};

// The "Live layer options" section.
class ToptionsPanel : public TZQcontrol {
public:
  explicit ToptionsPanel(Tcontrol* owner);
  const char* ClassName() const override { return "ToptionsPanel"; }
  // Writes the key of the control that changed.
  void doClick(void* sender);
  // Sets the controls from the settings file.
  void load();
  void Paint(Tcanvas& canvas) override;

  TcheckBox *gridBox = nullptr, *centreBox = nullptr, *vBox = nullptr, *overlapBox = nullptr,
            *autoBox = nullptr; // children
  TcomboBox* stepBox = nullptr;
  TcolourButton* colourBut = nullptr;
  TeditPlus* prefixedit = nullptr;
  TsideItem* si = nullptr; // borrowed

protected:
  void Resize() override;

private:
  void enableControls();
  bool floading = false;
  bool ffilled = false;
};

} // namespace korvane
