#pragma once
// The pop-outs of the "Actions" section: the label amendment pop-out
// (TlabelPopOut: label rotation, shifts, justification, thinning, default
// captions, line labels, arrows, and the coordinate shift, stretch and
// circles) and the cutter pop-out (TcutterPopOut: the width and mode of a
// line cutter, shared with the map's cutter tool). Both change objects in
// memory only; redraws and undo steps are the caller's. Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tgob;
class TgobArray;
class TZQini;
class TsliderLite;
class TcomboBox;
class TexportWords;
class TlatLong2;

// The amendment codes the label pop-out serves.
constexpr int32_t selPop_shift = 1011, selPop_stretch = 1012, selPop_circles = 1018;
constexpr int32_t selPop_rotate = 1101, selPop_labelShift = 1102, selPop_justify = 1103,
                  selPop_thin = 1104, selPop_captions = 1105, selPop_lineLabels = 1108,
                  selPop_arrows = 1111;
// "set labels to what3words values": no pop-out (selThreeWordCaptions).
constexpr int32_t selPop_threeWords = 1110;

// Every selected point, line and polygon takes the three-word address of its
// position (a point's point, else its label point, converted by `LL` to
// longitude and latitude) as its caption. `words` asks the user once, keeps to
// its cap and runs the requests off this thread with progress and Escape; an
// object it finds no address for keeps its caption. The number of captions
// changed; -1, nothing changed and the cause in `why`, when the lookup was
// refused, answered no, stopped or found nothing. With 0 `why` says why
// nothing changed when there was a reason (no position, no object to ask for).
int32_t selThreeWordCaptions(TgobArray& selection, TexportWords& words, TlatLong2* LL,
                             std::string& why);

class TlabelPopOut : public TmodalControl {
public:
  TlabelPopOut();
  ~TlabelPopOut() override;
  const char* ClassName() const override { return "TlabelPopOut"; }

  // The amendment (one of the selPop_* codes); set before prepare.
  void setOption(int32_t code) { fOption = code; }
  int32_t option() const { return fOption; }
  // Makes and fills the option's controls with their defaults, sets the
  // height and lays them out (the pre-show step; execute runs it).
  void prepare();
  // Carries out the amendment on every object of fg with the values shown.
  // False when nothing could change (a value that is no number where one
  // is needed, a multiplier of 0, no object of the kind concerned).
  bool apply();
  void Paint(Tcanvas& canvas) override;

  int32_t fOption = 0;
  bool initialized = false;
  TgobArray* fg = nullptr; // borrowed
  Tedit* edit = nullptr;   // children, made for the options that use them
  Tedit* yedit = nullptr;
  Tedit* redit = nullptr;
  Tedit* fedit = nullptr;
  TsliderLite* lineSlider = nullptr;
  TsliderLite* percentSlider = nullptr;
  Tmemo* memo = nullptr;
  TlistBox* fieldbox = nullptr;
  TlistBox* fieldbox2 = nullptr;

private:
  void layout();
};

// The cutter width's upper bound, as the map's cutter tool keeps it.
constexpr double selCutterMaxWidth = 400;

class TcutterPopOut : public TmodalControl {
public:
  explicit TcutterPopOut(TZQini* toolsIni);
  ~TcutterPopOut() override;
  const char* ClassName() const override { return "TcutterPopOut"; }

  // Reads the stored width and mode within the cutter tool's bounds (a
  // negative width 0, at most 400; a mode outside 0..2 is 2) and shows them.
  void prepare();
  // The width box changed: a number within bounds becomes the width.
  void widthChanged();
  // Stores the settings and cuts `live` with the cutter; false when the
  // cutter is no line or polygon.
  bool apply(TgobArray& live);
  void Paint(Tcanvas& canvas) override;

  Tgob* fgob = nullptr; // the cutter, borrowed
  Tedit* widEdit = nullptr;
  TcomboBox* optBox = nullptr;
  int32_t cutterMode = 2;
  double cutterWidth = 0;
  TZQini* ini = nullptr; // the tool options file; not owned

private:
  void layout();
};

} // namespace korvane
