#pragma once
// The operations of the vector utility parameter panel: one row per
// operation code giving the controls its step builds (with their captions,
// first values and the engine values they show and set), how a run reads
// and checks them, which engine call the refresh and the save make, and
// which drawing the save writes. TvecParam looks an operation up here
// instead of listing codes. Internal to utilities/vector: r_vecParam_ops.cpp
// holds the one table.
#include <array>
#include <cstdint>

#include "utilities/vector/r_vecParam.h"

namespace korvane {

// How a run (refresh or save) takes the number of a box.
enum class TvecRead : uint8_t {
  none,  // the box's own change handling sets the engine (or nothing does)
  check, // refused when it holds no number; the engine keeps what the box's changes set
  set,   // refused when it holds no number; else engine value := number × toEngine
  above, // as set, but only a number above 0 is taken (a spacing, a width)
};

// A number box of an operation. A row's boxes stand in layout order.
struct TvecBox {
  Tedit* TvecParam::*field = nullptr;
  const char* caption = nullptr;        // left of the box; names it when it holds no number
  const char* unit = nullptr;           // right of the box; none when null
  double TutilityVec::*value = nullptr; // shown at step 1 (÷ shownPer) and set by a run
  TvecRead read = TvecRead::none;
  double toEngine = 1;        // the engine value a run sets is the number × toEngine
  double shownPer = 1;        // the box shows the engine value ÷ shownPer
  int32_t delay = 0;          // quiet milliseconds before a typed change reports
  bool reports = true;        // false: typing reports nothing (the save reads the box)
  const char* text = nullptr; // first text where the box does not show an engine value
};

// What fills a list or a combo box, and when.
enum class TvecFill : uint8_t {
  none,
  hierarchyFields, // default caption, zq id, columns of g1; the first checked
  mergeFields,     // default caption, zq id, style number, columns of g1
  bufferFields,    // use fixed buffer width, default caption, zq id, columns of the drawing
  inheritFields,   // at step 2: default caption, id, style number, columns of g2; all checked
  justifyH,        // style's justification, left, centre, right; centre chosen
  justifyV,        // style's justification, top, centre, bottom; centre chosen
  duplicateFields, // default caption, zq id, columns of the drawing
  mergeFileFields, // the columns the two files share (LoadFields)
  thinCounts,      // 1 to 10
  duplicateRules,  // allow, keep first, keep last
  fieldOrFixed,    // "fixed value" and the drawing's columns (empty without columns)
  arrows,          // the arrow types
  textJustifyH,    // fixed horizontal codes + vec_justifyCode, then the columns
  textJustifyV,    // fixed vertical codes + vec_justifyCode, then the columns
};

enum class TvecCaptionAt : uint8_t { left, above, band };

struct TvecList {
  TlistBox* TvecParam::*field = nullptr;
  TvecFill fill = TvecFill::none;
  bool checkList = false;    // several items may be checked
  bool secondColumn = false; // stands in the boxes' column, under them
  bool enabled = true;       // at step 1
  const char* caption = nullptr;
  TvecCaptionAt at = TvecCaptionAt::above;
};

struct TvecCombo {
  TcomboBox* TvecParam::*field = nullptr;
  TvecFill fill = TvecFill::none;
  const char* caption = nullptr;
  TvecCaptionAt at = TvecCaptionAt::left;
  // The engine value a run sets to the chosen id (noChoice when none).
  int32_t TutilityVec::*value = nullptr;
  int32_t noChoice = -1;
};

struct TvecCheck {
  TcheckBox* TvecParam::*field = nullptr;
  const char* caption = nullptr;
  bool radio = false;   // one of the row's radio group: the panel keeps exactly one checked
  bool checked = false; // at step 1
  bool shown = true;
  bool compact = false; // 16 high and 16 apart (18 and 20 otherwise)
  // A radio's choice: engine value := choice when it is checked.
  int32_t TutilityVec::*value = nullptr;
  int32_t choice = 0;
};

struct TvecSlider {
  TsliderLite* TvecParam::*field = nullptr;
  const char* caption = nullptr; // above the slider
  int32_t min = 0, max = 100, pos = 0;
  int32_t TutilityVec::*value = nullptr; // takes the position, rounded
};

// What a refresh or a save runs before it writes.
enum class TvecRun : uint8_t {
  none,
  tidy,         // the boxes into the tidy's values, then Transform with the code
  merge,        // polygons of g1 joined on colList's columns into a new g2
  buffer,       // the buffer zones into a new g2
  fromOriginal, // the boxes read, the drawing restored from the original, then Transform
  transform,    // the boxes and combos read, then Transform of the drawing with the code
  inherit,      // colList from the checked fields, then step3
  intersect,    // the inherited attributes' copy when an inherit box is checked
  mergeFiles,   // the second drawing appended under the duplicate rule
};

// The drawing a save writes.
enum class TvecOut : uint8_t { g2, g1, drawing, g1OrDrawing, getG };

// One operation (or the default of a group, whose row carries the group code).
struct TvecOperation {
  int32_t id = 0;
  // Object types of which the file must hold one (0: none); none needed when all are 0.
  std::array<int32_t, 2> needs{};
  const char* secondFile = nullptr; // the second file's button caption; none: one file
  std::array<TvecBox, 4> boxes{};
  std::array<TvecCombo, 2> combos{};
  std::array<TvecList, 2> lists{};
  std::array<TvecCheck, 8> checks{};
  std::array<TvecSlider, 2> sliders{};
  // The caption box of the label caption operation ("new caption" above it).
  bool captionBox = false;
  // A refresh button made with the operation's controls (the tidy's and the
  // merge's come with the save button).
  const char* refresh = nullptr;
  bool refreshAtStart = false; // enabled at step 1
  bool saveAtStart = true;     // the save button enabled at step 1
  TvecRun refreshRun = TvecRun::none;
  TvecRun saveRun = TvecRun::none;
  bool restoreAfterSave = false; // the drawing restored from the original after writing
  TvecOut written = TvecOut::getG;
  int32_t minHeight = 80; // design pixels
  // Step rules beyond the controls' first values; none when null.
  void (*start)(TvecParam& p, TutilityVec& u) = nullptr;
  void (*step2)(TvecParam& p, TutilityVec& u) = nullptr;
};

// The row of operation id of group topid: the operation's own, else its
// group's, else an empty row.
const TvecOperation& vecOperation(int32_t topid, int32_t id);

} // namespace korvane
