#pragma once
// Custom point symbols in the style set editor: where a style set's symbols
// come from (TsymbolSetEdit), the manager of one store (TsymbolEditPage with
// its "Manage symbols" page TsymManage and "Edit symbol" page TsymEdit), the
// editing canvas (TsymbolEditor) with its element bar (TeditCtrl2), and the
// two symbol pick lists (TpickSymbol, TpickSymbol2). Every command edits the
// store in place and raises onChanged. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_types.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tbitmap;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class TcustomSymbols;
class TelementRec;
class TmicroStyle;
class TmicroSymbols;
class TquickButton;
class TPopList2;
class Tslider;
class TsymbolElements;
class Ttab;
class Ttabs;
class TsymManage;
class TsymEdit;
class TeditCtrl2;
namespace r_edit {
class TopenFileButton;
class TsaveFileButton;
} // namespace r_edit

// The store a manager works on: 0 the set's by its symbol option, 1 the
// program-wide store, 2 the set's own.
TcustomSymbols* symbolStoreOf(TmicroStyle* engine, int32_t option);

// Writes every definition of the store as a symbol file (section "symbols",
// one code=definition line each) under a temporary name renamed over
// `filename`. False, with the cause in `why`, when it cannot: the old file is
// then kept unchanged.
bool exportSymbols(TcustomSymbols& store, const std::string& filename, std::string& why);

// Draws one symbol row of the manager's lists and pickers: the symbol centred
// at x 18, 18 pixels high, and its name from x 44.
void drawSymbolRow(Tcanvas& canvas, const TRect& rect, TmicroSymbols* set, TsymbolElements* symbol,
                   const std::string& name, bool selected, bool strip, int32_t background);

// ---------------------------------------------------------------------------
// The editing canvas: the symbol in the frame -100..100 over a grid, drawn
// into off-screen bitmaps with a hit bitmap that holds each element's index.
// It keeps its own tool and pending points, so it works with or without an
// element bar; with one, the bar shows and sets them.
class TsymbolEditor : public TZQcontrol {
public:
  explicit TsymbolEditor(Tcontrol* owner);
  ~TsymbolEditor() override;
  const char* ClassName() const override { return "TsymbolEditor"; }
  const char* moduleName() const override { return "r_symbolEdit"; }

  // Shows a symbol (none: an empty canvas); the tool becomes line (2).
  void setelements(TsymbolElements* symbol);
  TsymbolElements* elements() const { return felements; }
  // Shows or hides; hiding writes the symbol back to the program-wide store
  // when it is one of its symbols, then raises onChange.
  void setvis(bool visible);
  bool visible() const { return fvis; }
  void redraw();
  void doredraw(); // redraw, then onChange
  void doresize();
  void Paint(Tcanvas& canvas) override;

  // The tool (2 line, 24 circle, 25 rectangle, 6 polygon, 20 text, 1 point,
  // 99 edit, 98 insertion point); finishing what is being drawn first.
  void setTool(int32_t tool);
  int32_t tool() const { return ftool; }
  // Adds the element the pending points make (or sets the insertion point);
  // clears them; the new element is the only selected one. Then onFinish.
  void finish();
  // Symbol units of a canvas pixel, and back.
  void toSymbol(int32_t px, int32_t py, double& x, double& y) const;
  TPoint toPixel(double x, double y) const;
  double mpp() const { return fmpp; } // symbol units per pixel
  // Hit test at a canvas pixel (edit tool): hit, boxHit, v, u as below.
  void hitTest(int32_t x, int32_t y);
  // The element under a canvas pixel as the hit bitmap holds it; -1 none.
  int32_t hitAt(int32_t x, int32_t y) const;

  TsymbolElements* felements = nullptr; // not owned
  TeditCtrl2* editCtrl = nullptr;       // not owned; none for a canvas on its own
  TmicroStyle* ms = nullptr;            // whose symbol set draws; none: a set of its own
  std::unique_ptr<Tbitmap> bm, topbm, idbm;
  std::unique_ptr<TmicroSymbols> ownSet; // draws when no engine is given
  std::vector<TPoint> pt;                // pending points, canvas pixels
  TPoint pointer{0, 0};                  // last pointer position, canvas pixels
  TRect centrebox;
  int32_t insertx = 0, inserty = 0;
  int32_t hit = -1;   // element under the pointer
  int32_t boxHit = 0; // 1 move, 30 reshape, 32 handle, else rectangle edge bits
  int32_t v = -1;     // vertex or stretch found on a line or polygon
  double u = 0;       // position along that stretch; 0 on the vertex
  int32_t vertexHit = -1;
  TelementRec* hitE = nullptr;
  bool dragging = false;
  bool dropVertex = false;
  int32_t originalDownx = 0, originalDowny = 0;
  int32_t lastx = 0, lasty = 0;
  bool fvis = true;
  int32_t ftool = 99;
  TeditEvent onChange; // after each drag step, each finished element and hiding
  TeditEvent onClose;  // held for the owner
  TeditEvent onFinish; // after each element drawn (the bar's finish when there is one)

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;

private:
  TmicroSymbols& symbolSet();
  void drag(int32_t x, int32_t y);
  void deleteVertex(TelementRec& e, int32_t vertex);
  double fmpp = 1;
  int32_t fsize = 0; // bitmap side, pixels
};

// ---------------------------------------------------------------------------
// The element bar: the symbol's name, the tools, and the controls of the
// current element. It shows the canvas's tool and finishes through it.
class TeditCtrl2 : public TZQcontrol {
public:
  explicit TeditCtrl2(Tcontrol* owner);
  ~TeditCtrl2() override;
  const char* ClassName() const override { return "TeditCtrl2"; }
  const char* moduleName() const override { return "r_symbolEdit"; }

  void setCanvas(TsymbolEditor* canvas);
  void setTool(int32_t tool);  // through the canvas
  void showTool(int32_t tool); // ticks the tool's box and names the colour button
  void setele(TelementRec* e); // none: no element controls
  TelementRec* ele() const { return fele; }
  void setElements(TsymbolElements* symbol);
  void refreshFont();
  void doFinish(void* sender);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  TsymbolEditor* editor = nullptr; // not owned
  TsymbolElements* felements = nullptr;
  TelementRec* fele = nullptr;
  TsymbolElements* sy = nullptr; // the built-in symbol of the current point element
  Ttab* editT = nullptr;         // renamed after the symbol
  Tedit* nameedit = nullptr;
  std::vector<TcheckBox*> but; // the eight tools
  std::vector<int32_t> toolOf; // tool number of each box
  TcolourButton* colourBut = nullptr;
  TcolourButton* fillBut = nullptr;
  TcheckBox* fillbox = nullptr;
  TcheckBox* boldBox = nullptr;
  TcheckBox* italicBox = nullptr;
  TcomboBox* fontBox = nullptr;
  Tslider* widBox = nullptr;
  Tslider* sizeBox = nullptr;
  TcomboBox* symbolBox = nullptr;
  TcomboBox* charBox = nullptr;
  Tbutton* delBut = nullptr;
  Tbutton* upbut = nullptr;
  Tbutton* downBut = nullptr;
  TeditEvent onFinish;

private:
  bool fsetting = false;
  int32_t eleTop = 0;
};

// ---------------------------------------------------------------------------
// The "Edit symbol" page: the element bar at the left, the canvas at the right.
class TsymEdit : public TZQcontrol {
public:
  TsymEdit(Tcontrol* owner, TmicroStyle* engine, TcustomSymbols* store, TlistBox* list, Ttab* tab);
  const char* ClassName() const override { return "TsymEdit"; }
  const char* moduleName() const override { return "r_symbolEdit"; }

  // Shows the store's symbol at index; none (an empty page, its controls
  // disabled) for an index that names no symbol.
  void setIndex(int32_t index);
  void setElements(TsymbolElements* symbol);
  void doFinish(void* sender);
  void doResize();

  int32_t findex = -1;
  TsymbolElements* felements = nullptr;
  TmicroStyle* ms = nullptr;
  TcustomSymbols* symbols = nullptr;
  TlistBox* listBox = nullptr;
  Ttab* editT = nullptr;
  TeditCtrl2* editCtrl = nullptr;
  TsymbolEditor* editor = nullptr;
  TeditEvent onChanged;
};

// ---------------------------------------------------------------------------
// The "Manage symbols" page.
class TsymManage : public TZQcontrol {
public:
  TsymManage(Tcontrol* owner, TmicroStyle* engine);
  ~TsymManage() override;
  const char* ClassName() const override { return "TsymManage"; }
  const char* moduleName() const override { return "r_symbolEdit"; }

  void setIndex(int32_t index);
  int32_t itemindex() const { return findex; }
  void UpdateButtons();
  // New symbol: 1 blank, 2 from a font character, 3 from a drawing file, 4
  // from a standard symbol. False when nothing was made.
  bool importSymbol(int32_t how);
  // Places a definition (without code) as a new symbol with an unused code.
  void placeNew(const std::string& definition);
  // Makes a symbol from a character, a drawing file or a built-in symbol
  // (what importSymbol does after its picker); false, with the cause shown,
  // when nothing was made.
  bool newFromCharacter(char32_t ch, const std::string& font, bool bold, bool italic);
  bool newFromDrawingFile(const std::string& filename);
  bool newFromStandard(TsymbolElements& symbol);
  void duplicate();
  void moveBy(int32_t delta);
  void deleteCurrent();
  void sortByName();
  // Reads an import file into listBox2.
  void readImport(const std::string& filename);
  // Copies the selected rows of listBox2 into the store.
  void copySelected();
  bool exportTo(const std::string& filename);
  void refill();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  int32_t findex = -1;
  TmicroStyle* fms = nullptr;
  TcustomSymbols* symbols = nullptr;
  TlistBox* listBox = nullptr;
  Ttabs* tabs = nullptr;
  Ttab* editT = nullptr;
  TsymEdit* se = nullptr;
  TlistBox* listBox2 = nullptr;
  std::unique_ptr<TcustomSymbols> symbols2;
  std::unique_ptr<TmicroSymbols> symb2;
  Tbutton *upBut = nullptr, *downBut = nullptr, *delBut = nullptr, *dupBut = nullptr;
  TquickButton* newBut = nullptr;
  Tbutton* sortBut = nullptr;
  r_edit::TsaveFileButton* exportBut = nullptr;
  r_edit::TopenFileButton* importBut = nullptr;
  Tbutton* copyBut = nullptr;
  std::string lastError; // the last message shown
  TeditEvent onChanged;

private:
  void changed();
  void showError(const std::string& text);
};

// ---------------------------------------------------------------------------
// The manager page: the store's list, the tabs "Manage symbols" and "Edit
// symbol", and the standard symbols.
class TsymbolEditPage : public TZQcontrol {
public:
  TsymbolEditPage(Tcontrol* owner, TmicroStyle* engine, int32_t option);
  ~TsymbolEditPage() override;
  const char* ClassName() const override { return "TsymbolEditPage"; }
  const char* moduleName() const override { return "r_symbolEdit"; }

  void setMs(TmicroStyle* engine); // rebinds and refills
  TmicroStyle* microstyles() const { return ms; }
  void doclick(void* sender);
  void doresize();
  void Paint(Tcanvas& canvas) override;

  TmicroStyle* ms = nullptr;
  int32_t option = 0;
  TcustomSymbols* symbols = nullptr;
  TlistBox* listBox = nullptr;
  TlistBox* listBox3 = nullptr;
  Ttabs* tabs = nullptr;
  Ttab* manageT = nullptr;
  Ttab* editT = nullptr;
  TsymManage* sm = nullptr;
  TsymEdit* se = nullptr;
  TeditEvent onChanged;

private:
  void fillStandard(TlistBox& list);
  bool filledStandard = false;
};

// ---------------------------------------------------------------------------
// The "Custom symbols" tab: the choice of where the set's symbols come from
// (own, program-wide, a file) over the manager page.
class TsymbolSetEdit : public TZQcontrol {
public:
  // option 0 offers the choice; 1 (system set) and 2 (a style file) do not.
  TsymbolSetEdit(Tcontrol* owner, TmicroStyle* engine, int32_t option);
  const char* ClassName() const override { return "TsymbolSetEdit"; }
  const char* moduleName() const override { return "r_symbolEdit"; }

  // The choice box clicked (1 system, 2 file, 3 own) as a user would.
  void choose(int32_t choice);
  // A symbol or style file chosen for choice 2.
  void chooseFile(const std::string& filename);
  void abortFile();
  void UpdateButtons();
  int32_t choice() const;
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  int32_t option = 0;
  std::string fname;
  TmicroStyle* fms = nullptr;
  r_edit::TopenFileButton* openBut = nullptr;
  TcheckBox *sysBox = nullptr, *fileBox = nullptr, *styleBox = nullptr;
  TsymbolEditPage* sep = nullptr;
  TeditEvent onChanged;

private:
  void tick(TcheckBox* box);
  void changed();
};

// ---------------------------------------------------------------------------
// "Pick symbol": a built-in symbol of a symbol set, opened at a screen point.
class TpickSymbol {
public:
  TpickSymbol(int32_t screenx, int32_t screeny, TmicroSymbols* symbols);
  ~TpickSymbol();
  bool execute();
  int32_t resultID() const { return fresultid; }
  TsymbolElements* result() const { return sy; }
  TPopList2* list() const { return pop.get(); }

  TmicroSymbols* symbols = nullptr;
  int32_t fresultid = 0;
  TsymbolElements* sy = nullptr;

private:
  std::unique_ptr<TPopList2> pop;
};

// "Pick symbol" of a custom store (in store order), or without one of the
// built-in symbol file.
class TpickSymbol2 {
public:
  explicit TpickSymbol2(TcustomSymbols* store);
  ~TpickSymbol2();
  bool execute(Tcontrol* button);
  int32_t resultID() const { return fresultid; }
  TsymbolElements* result() const { return sy; }
  TPopList2* list() const { return pop.get(); }

  TcustomSymbols* symbols = nullptr;
  std::unique_ptr<TmicroSymbols> symb;
  int32_t fresultid = 0;
  TsymbolElements* sy = nullptr;

private:
  std::unique_ptr<TPopList2> pop;
};

// The built-in rows of a symbol set as the pick lists and boxes offer them:
// never the font symbol (15), "none" (1000), the custom entry (999) or
// custom symbols; names translated in the group "symbols".
void builtInSymbolRows(TmicroSymbols& set, TidStrings& rows);

} // namespace korvane
