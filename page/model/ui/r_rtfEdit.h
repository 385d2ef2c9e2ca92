#pragma once
// The editor of rich-text page boxes: the rich-text edit control under a
// tool row for font, size, colour, bold, italic, underline, paragraph
// alignment, special characters and tokens, with a button that imports a
// file (RTF, text, and word documents through LibreOffice when it is
// installed). The rich-text box's property page makes one, fills its token
// list, hands it the box's RTF (settext) and takes the edited RTF back
// (gettext) whenever it reports a change. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "page/model/ui/r_richEdit.h"

namespace korvane {

class TcharPickLt;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class TfontPick;
class TZQbutton;
namespace r_pick {
class TopenFileButton;
}

class TRtfEdit : public TZQcontrol {
public:
  explicit TRtfEdit(Tcontrol* owner);
  ~TRtfEdit() override;
  const char* ClassName() const override { return "TRtfEdit"; }
  const char* moduleName() const override { return "r_rtfEdit"; }

  // The document as RTF.
  std::string gettext() const;
  // Loads RTF (the change event off). An empty text empties the editor,
  // except on the very first call; RTF that cannot be read is logged and
  // the editor keeps what it had.
  void settext(const std::string& text);
  // RTF and text files are loaded; word documents are converted first
  // (LibreOffice, only its own output read). False, err() saying why, with
  // the editor keeping its text, when the file cannot be read or converted.
  bool loadfromfile(const std::string& filename);
  bool savetofile(const std::string& filename);
  void setfontname(const std::string& name);
  void setfontsize(int32_t points);
  void setfontcolour(int32_t colour);
  void setcolour(int32_t colour);
  // The spacing percentage, then the line spacing again from the last set.
  void setLinePercent(int32_t percent);
  // The selection's paragraphs get an exact line spacing of
  // round(twips × percent / 100), no space after and twips / 4 before.
  void setLineSpacing(int32_t twips);
  TrtfAttr CurrText() const;
  // Shows the selection's formatting in the controls.
  void showSelection();
  // A control of the tool row was used (see the source for each sender).
  void doclick(void* sender);
  // The alignment box at a point: 0 none, 1 left, 2 centre, 3 right.
  int32_t alignmentAt(int32_t x, int32_t y) const;

  void Paint(Tcanvas& canvas) override;

  int32_t hit = 0;
  int32_t fcolour = 0xF0F0F0;
  int32_t fspace = 240;
  int32_t fspacePercent = 100;
  bool fopen = false;
  bool firstTime = true;
  TrichEdit* rtfedit = nullptr;
  std::vector<std::string> ftokens; // the token box's entries (the first a heading)
  TfontPick* fontPick = nullptr;
  TcharPickLt* cp = nullptr;
  TcomboBox* sizebox = nullptr;
  TcomboBox* tokenBox = nullptr;
  TcheckBox *boldbox = nullptr, *italicbox = nullptr, *underlinebox = nullptr;
  TcolourButton* colBut = nullptr;
  TRect jlbox{}, jcbox{}, jrbox{};
  TZQbutton* charBut = nullptr;
  r_pick::TopenFileButton* openBut = nullptr;
  std::function<void(TRtfEdit*)> onChange;      // the text changed
  std::function<void(TRtfEdit*)> onChangeParam; // a formatting control was used

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  bool floading = false; // a load or the program's own change: no change event
  bool fsizesFilled = false;
  int32_t captionY = 0; // the text area's caption
};

} // namespace korvane
