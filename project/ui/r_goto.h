#pragma once
// The go-to dialog (TgazDlg): a small borderless pop-up through which the user
// gives the target of a go-to command or picks a value for a gazetteer
// operation: a place name, a centre as X/Y, grid reference or latitude and
// longitude, a scale, a three-word address, a gazetteer place, a name column
// of a drawing, or map objects found by searching their attribute values.
// One class serves every use through the entry mode chosen at construction;
// the owner shows it modally, reads the fields it needs after OK (modal
// result 1; Cancel gives 2) and frees it. TsearchRec is one row of the object
// search: the positions of every object that shares the row's text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbutton;
class TcheckBox;
class Tcolumns;
class TcomboBox;
class Tedit;
class TgobArray;
class Tgob;
class Tlayers;
class TlatLong2;
class TlistBox;
class TPickLatLong;
class TreadDra2;
class Tview;

// Entry modes (TgazDlg::option).
constexpr int32_t nav_newloc = 1, nav_coord = 2, nav_object = 3, nav_delete = 4, nav_dracolumn = 5,
                  nav_gaz = 6, nav_scale = 7, nav_marker = 8, nav_what3words = 9;

// One result row of the object search.
class TsearchRec {
public:
  std::vector<int32_t> indices; // positions of the row's objects, in search order
  bool asMarkers = false;       // place markers at the objects on go to
  bool asSelect = false;        // select the objects on go to
};

class TgazDlg : public TzqForm {
public:
  // The dialog of one entry mode with its top-left corner at screen point
  // (x, y). `view` gives the centre (nav_coord) and scale (nav_scale); none
  // is accepted by the other modes.
  TgazDlg(int32_t x, int32_t y, int32_t option, Tview* view);
  // The same anchored at the button's top-right corner on screen.
  TgazDlg(Tcontrol* button, int32_t option, Tview* view);
  ~TgazDlg() override;
  const char* ClassName() const override { return "TgazDlg"; }
  const char* moduleName() const override { return "r_goto"; }

  Tbutton *okBut = nullptr, *cancelBut = nullptr;
  Tedit* edit = nullptr;        // nav_newloc: a name
  TcomboBox* colBox = nullptr;  // nav_dracolumn: the name column
  TlistBox* listBox = nullptr;  // nav_object: search fields; nav_gaz: places
  TlistBox* listBox2 = nullptr; // nav_object, nav_marker: owner-drawn results
  TcheckBox *selBox = nullptr, *markerBox = nullptr;
  Tedit *xedit = nullptr, *yedit = nullptr, *NGedit = nullptr, *filterEdit = nullptr;
  TPickLatLong *latEdit = nullptr, *longEdit = nullptr;
  Tcolumns* columns = nullptr;           // schema searched over one drawing; borrowed
  std::unique_ptr<TStrings> columnList;  // column names over all layers
  std::vector<int32_t> filter;           // chosen search-field codes, list order
  Tlayers* layers = nullptr;             // borrowed; set for a search over layers
  TgobArray* liveG = nullptr;            // borrowed live drawing of a layer search
  TgobArray* g = nullptr;                // borrowed drawing searched, or none
  TreadDra2* fdra = nullptr;             // borrowed reader searched when g is none
  int32_t option = 0;                    // entry mode
  int32_t cx = 0, cy = 0;                // anchor: screen top-left corner
  double lat = 55, long_ = 0;            // degrees shown in nav_coord
  std::string fcaption;                  // setcap; nav_dracolumn: the file
  bool isUK = false;                     // projection is the British grid
  bool fabove = false;                   // setAbove
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // bounds of the chosen row's objects
  int32_t resultid = 0;                  // nav_gaz: place index; nav_dracolumn: code
  bool selOnGoTo = false;                // "Select object or objects on go to"
  bool asMarkers = false;                // the marker box
  std::unique_ptr<TsearchRec> gotoRec;   // the chosen row with the user's choices
  TgobArray* results = nullptr;          // borrowed result drawing (navigation manager's)
  TlatLong2* ll = nullptr;               // converter; the shared one when none

  // Moves the anchor up so that the bottom edge lies 18 design pixels below
  // the given y.
  void setAbove(bool value);
  // Stores the caption; nav_dracolumn lays out (fills the column list from
  // the file named); other modes widen to fit the caption.
  void setcap(const std::string& text);
  // nav_gaz: the names (text before the first '=') of every entry line.
  void setList(const TStrings& list);
  // A search over one drawing, or over the reader's objects when g is none.
  // The field list fills 20 ms later (after the owner has shown the dialog).
  void initSearch(TgobArray* drawing, TreadDra2* reader);
  // A search over the live drawing, then every drawing, shapefile or GPX
  // layer of one file.
  void initSearch(Tlayers* stack, TgobArray* live);

  // Every control's change or click; the dialog itself as sender starts the
  // prepared search.
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Draws one result row into listBox2's canvas.
  void dodrawItem(int32_t index, const TRect& rect);
  // Rebuilds the result list from the chosen fields and the filter.
  void RefreshSearch();
  // A result row was chosen: collects its objects and closes.
  void getsearchresult();
  // The record of result row `index`; none outside the list.
  TsearchRec* record(int32_t index) const;
  // The key of one object over the chosen fields ("Mill,7"); `own` is the
  // drawing holding the object (its schema names the columns over layers).
  std::string keyOf(Tgob& ob, TgobArray* own);

protected:
  void Resize() override;

private:
  void build(int32_t x, int32_t y, int32_t option, Tview* view);
  void fillColumns();
  void fillFields();
  void freeRecords();
  void refillGridRef();
  void refillXYFromGridRef();
  void refillLatLong();
  void latLongChanged();
  void pickerClosed(TPickLatLong* picker);
  int32_t modeHeight() const;
  int32_t modeWidth() const;
  TlatLong2& conv();
  // Calls f(object, drawing, position) for every searched object in order.
  template <class F> void eachObject(F&& f);
  std::unique_ptr<TgobArray> ownResults;
  bool frefilling = false;
  bool fsearchAll = false;
  // The boxes as they stood when an angle picker's first change came: its
  // Cancel puts them back.
  struct TbeforePick {
    TPickLatLong* picker = nullptr;
    double angle = 0;
    std::string x, y, gridRef;
    double lat = 0, long_ = 0;
  } fbeforePick;
};

} // namespace korvane
