#pragma once
// The user's markers (Tmarkers): numbered or named pins on the map, each a
// point object with a caption and the columns radius, colour and units,
// kept apart from every layer and saved to and read from a drawing file or
// a comma-separated file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"

namespace korvane {

class TgobArray;
class Tgob;
class Tview;
class Tcanvas;
class ThitList;

class Tmarkers {
public:
  Tmarkers();
  ~Tmarkers();
  Tmarkers(const Tmarkers&) = delete;
  Tmarkers& operator=(const Tmarkers&) = delete;

  // add(x, y, pendingName).
  int32_t add(double x, double y);
  // Appends a marker at (x, y) captioned `caption`, or its index plus 1 when
  // that is empty, centred, radius "0", the pale default colour and the
  // preferred marker unit; empties pendingName; returns its index.
  int32_t add(double x, double y, const std::string& caption);
  void delete_(int32_t index);
  // Removes every marker and shows markers again.
  void clear();
  Tgob* getitem(int32_t index) const;
  int32_t count() const;
  // The text stored in a marker's column (0 radius, 1 colour, 2 units);
  // empty for a marker or column that does not exist.
  std::string value(int32_t index, int32_t col) const;
  // Index of the first marker within the last drawn view's snap distance of
  // the world point; -1 when none or without markers.
  int32_t hit(double x, double y);
  // Writes the markers as a drawing (".dra") or as comma-separated text
  // (".csv", ".loc"); nothing for other types or without markers. False
  // when the file cannot be written.
  bool saveAs(const std::string& filename);
  // Replaces the markers from a drawing or comma-separated file. A CSV
  // without an x and a y column or without data lines changes nothing; a
  // data line short of its x or y field is skipped.
  void load(const std::string& filename);

  // Remembers the view and draws every marker whose box touches its extent.
  void Draw(Tview& view);
  // One marker: with a radius above 0 and a view bitmap, the disc of that
  // radius tinted blue in place with its radius label; then, when the
  // marker has a caption, its flag and yellow dot. Nothing while hidden.
  void Draw(Tview& view, int32_t index);

  // xy := a line (or, with asPoly, a closed ring) through the markers in
  // order; between two markers on the same part of one object of `live` or
  // `others` (within the last view's snap distance) it follows that object's
  // edge, the shorter way round a ring. True when xy has points.
  bool toLine(Txyvalues& xy, bool asPoly);

  std::unique_ptr<TgobArray> g; // the markers, one point object each
  bool visible = true;
  std::string pendingName;     // caption of the next add(x, y)
  TgobArray* live = nullptr;   // the live drawing, not owned
  TgobArray* others = nullptr; // objects of the snap layers, not owned
  Tview* fview = nullptr;      // the view last drawn on, not owned

private:
  void collectHits(int32_t index, ThitList& list);
  std::unique_ptr<ThitList> hitsA, hitsB;
  void loadDra(const std::string& filename);
  void loadCsv(const std::string& filename);
};

// A caption flag standing on (x, y) to the upper right (justify 0), upper
// left (2) or centred above (otherwise) with a yellow dot on the point;
// nothing for an empty caption.
void DrawMarker(Tcanvas& canvas, double ppmm, int32_t x, int32_t y, const std::string& caption,
                int32_t justify, int32_t colour, double fontSizeMM);

// Splits comma-separated text into records of fields: a field in double
// quotes may hold commas, line breaks and doubled quotes; blanks round a
// field are trimmed; a UTF-8 byte-order mark at the start is skipped.
std::vector<std::vector<std::string>> markersCsvRecords(const std::string& text);
// A field quoted for comma-separated text, inner double quotes doubled.
std::string markersCsvQuote(const std::string& text);

} // namespace korvane
