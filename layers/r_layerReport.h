#pragma once
// The layer report: for each style name and object type of a layer, how
// many objects it has, their total area and their total line length. The
// layer stack rebuilds it for the live layer on each map drawing while it is
// active; the live-layer panel lists its rows and saves them as CSV.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class Tgob;
class TgobArray;
class TmicroLibraryItem;
class TmicroStyle;
class TstyleChoice;
class TstyleLayer;

// One row of the report.
class TlegendItemRec {
public:
  ~TlegendItemRec() { clear(); }
  // Zeroes the type, count, area and length and forgets qr and ms.
  void clear();

  intptr_t tag = 0;                 // free for the report's owner
  TmicroLibraryItem* mli = nullptr; // the row's style as the style choice gave it; not owned
  TmicroStyle* ms = nullptr;        // free for the owner; not owned
  void* qr = nullptr;               // free for the owner; not owned
  std::string name;                 // style name of the row
  int32_t obType = 0;               // o_* code
  int32_t cnt = 0;                  // objects
  double area = 0;                  // summed polygon area, square world units
  double linelength = 0;            // summed line length, world units
};

// Row names of one object type, each with its row (not owned), in row order.
using TreportList = std::vector<std::pair<std::string, TlegendItemRec*>>;

class TlayerReport : public TzqObject {
public:
  TlayerReport();
  ~TlayerReport() override;
  const char* moduleName() const override { return "r_layerReport"; }

  TlegendItemRec* getItem(int32_t index) const { return a[size_t(index)].get(); }
  int32_t getcount() const { return int32_t(a.size()); }
  int32_t count() const { return getcount(); }
  // 0 when no row is a polygon, line, point or text row; that type when
  // only one of the four has rows; 999 when several have.
  int32_t getObType() const;
  TmicroStyle* ms() const { return fms; }
  // Appends an empty row of that name and type (listed by its type); its index.
  int32_t add(const std::string& name, int32_t obType);
  // Adds the objects of one drawing to the rows, named by the style choice.
  void doProcess(TgobArray& g, TstyleChoice& choice);
  // Rebuilds the report for a layer: the objects of its files in file order
  // named by its style choice. Nothing without a layer; a layer without
  // files or without a style choice leaves the report empty and raises no
  // event.
  void process(TstyleLayer* layer, TstyleChoice* choice);
  // Rebuilds the report for one drawing.
  void process(TgobArray& g, TstyleChoice& choice);
  // process of the last layer again, with log lines.
  void refresh();
  // Frees every row and empties the lists.
  void clear();
  // Writes the rows as CSV (UTF-8, CR LF, fields holding text quoted with
  // their quotes doubled), replacing the file; false with the cause in err().
  bool saveAs(const std::string& filename);

  bool active = false;   // the owner wants a rebuild on each map drawing
  TNotifyEvent onUpdate; // raised after each rebuild
  TreportList polys, lines, points, textObs;

private:
  TmicroStyle* fms = nullptr;                     // style engine of the last layer reported
  TstyleLayer* fLastLayer = nullptr;              // the last layer reported; not owned
  TstyleChoice* fLastChoice = nullptr;            // its style choice; not owned
  std::vector<std::unique_ptr<TlegendItemRec>> a; // the rows in the order first met
};

} // namespace korvane
