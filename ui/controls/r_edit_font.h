#pragma once
// Font choosers and previews of the control toolkit: the font picker
// (TfontPick) that lists the installed fonts with a sample and the recently
// chosen ones on top, the preview (TfontPreview) of "Ay" with its dimension
// lines, and the simple chooser (TfontSimple) of a font and a size in mm.
// A font set by code raises nothing and is not recorded as recent.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit_combo.h"

namespace korvane {

// The store of recently chosen fonts. It lives in the recent-files store of a
// higher layer, which installs an adapter with setRecentFonts; without one the
// pickers keep no recent fonts.
class TrecentFonts {
public:
  virtual ~TrecentFonts() = default;
  // Most recent first; the store keeps at most six.
  virtual std::vector<std::string> fonts() = 0;
  virtual void addfont(const std::string& name) = 0;
};
// Not owned; nullptr removes it.
void setRecentFonts(TrecentFonts* store);
TrecentFonts* recentFonts();

// Row marks of TfontPick (the item ids).
constexpr int32_t font_installed = 0, font_recent = 1, font_lastRecent = 2;

class TfontPick : public TcomboBox {
public:
  explicit TfontPick(Tcontrol* owner);
  // Built in place of a placeholder panel, with the combo box's own drop-down.
  TfontPick(Tcontrol* owner, Tcontrol* placeholder);
  const char* ClassName() const override { return "TfontPick"; }

  std::string ffontname;
  int32_t fbackColour = 0xFFFFFF;
  TeditEvent onChange; // the user chose a font (when onClick is not set)
  TeditEvent onClick;  // the user chose a font
  const std::vector<std::string>* reducedList = nullptr; // not owned

  const std::string& fontname() const { return ffontname; }
  // Selects a font by name: unknown names fall back to "Arial", then to the
  // first font. Raises nothing.
  void setname(const std::string& name);
  int32_t backColour() const { return fbackColour; }
  void setBack(int32_t colour);
  void refreshSize() {}
  // Puts the recent fonts at the top (the drop-down step).
  void dropDown();
  // The user's choice of the selected row.
  void chooseStep();
  // Draws one row into the canvas.
  void drawRow(Tcanvas& canvas, int32_t index, const TRect& rect, TOwnerDrawState state);

private:
  void fill();
  bool fown = true; // the picker handles drop-down itself
};

class TfontPreview : public TCustomControl {
public:
  explicit TfontPreview(Tcontrol* owner);
  ~TfontPreview() override;
  const char* ClassName() const override { return "TfontPreview"; }

  std::unique_ptr<Tbitmap> bm; // twice the control's size
  bool fenabled = true;
  std::string fontname;
  double sizemm = 6;
  int32_t backcolour = 0;
  int32_t effect = 0;
  int32_t colour = 0; // white draws as #404040
  bool bold = false, italic = false, underline = false;
  int32_t sizeMode = 1; // 0 percent, 1 paper units, 2 paper size in linear units

  // Measured at the last draw (bitmap pixels and millimetres).
  TRect capBox, yBox;
  double lowerMM = 0, descenderMM = 0;
  std::string sizeLabel, lowerLabel, descenderLabel;

  bool enabled() const { return fenabled; }
  void setenable(bool on);
  void refresh() { Invalidate(); }
  // The label text of a size in millimetres.
  std::string label(double mm) const;
  // Draws into bm.
  void draw();
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
};

class TfontSimple : public TZQcontrol {
public:
  explicit TfontSimple(Tcontrol* owner);
  const char* ClassName() const override { return "TfontSimple"; }

  std::string fname;
  double fsize = 2.7;
  TfontPick* fp = nullptr; // owned (child)
  Tedit* edit = nullptr;   // owned (child)
  TeditEvent onChange;
  bool withBorder = false;
  int32_t backColour = 0;

  const std::string& fontname() const { return fname; }
  void setname(const std::string& name);
  double sizeMM() const { return fsize; }
  void setSize(double mm);
  void Paint(Tcanvas& canvas) override;
  void Resize() override;

private:
  void changed(void* sender);
};

} // namespace korvane
