#pragma once
// The symbol list utility (TsymbolUtils): the user's own symbols (the
// program-wide custom symbol store). By its option it makes a symbol from
// the lines and polygons of a drawing file (15) or from a character of an
// installed font (16), imports symbols of a ".symbols" file (17), exports
// chosen symbols to one (18), or renames, deletes, reorders and sorts the
// stored symbols (19).
//
// The rows hold symbol codes, never symbols: they are rebuilt from the
// store whenever the option is set or the store changes, so no row refers
// to a symbol the store has freed. An import that replaces a stored
// symbol marks the store changed, so the replacement is saved.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TmicroSymbols;
class TgobArray;
class TsymbolElements;
class TlistBox;
class Tbutton;
class Tedit;

class TsymbolUtils : public TZQcontrol {
public:
  // `symbols` draws the rows (not owned; none: names only).
  TsymbolUtils(Tcontrol* owner, TmicroSymbols* symbols);
  ~TsymbolUtils() override;
  const char* ClassName() const override { return "TsymbolUtils"; }
  const char* moduleName() const override { return "r_symbolUtils"; }

  int32_t option() const { return foption; }
  void setOption(int32_t option);
  // Option 17: the symbols of a ".symbols" file, one definition a line;
  // empty or missing: no file open.
  void setsymbols(const std::string& filename);
  const std::string& symbolFile() const { return fsymbols; }
  // Option 15: the drawing file whose lines and polygons become a symbol.
  void setDra(const std::string& filename);
  const std::string& draFile() const { return fdrafile; }
  // Options 15 and 16: adds the symbol made (the store's last). False, the
  // cause in lastError and told through onMessage, when none is made (a
  // drawing or character without extent or outline).
  bool execute();
  // Option 18: the selected stored symbols, one definition line each, to
  // `filename`, through a temporary name. False, cause in lastError.
  bool exportSymbols(const std::string& filename);
  // Option 17: the selected file symbols into the store.
  void importSelected();
  // Rebuilds the rows from the store (and the file's symbols).
  void refresh();
  void doClick(void* sender);
  // The stored symbols' names and codes in row order.
  std::vector<std::string> names() const;
  std::vector<int32_t> codes() const;
  void Paint(Tcanvas& canvas) override;
  void doResize();

  int32_t foption = 0;
  std::string fsymbols;
  Tedit* nameEdit = nullptr;
  Tbutton* delBut = nullptr;
  Tbutton* upBut = nullptr;
  Tbutton* downBut = nullptr;
  Tbutton* alphaBut = nullptr;
  Tbutton* allBut = nullptr;
  Tbutton* saveBut = nullptr;
  Tbutton* importBut = nullptr;
  TlistBox* symbolBox = nullptr;  // the stored symbols; row objects are codes
  TlistBox* symbolBox2 = nullptr; // the file's symbols (option 17); objects are indices
  TmicroSymbols* symbols = nullptr;
  std::unique_ptr<TgobArray> g;
  std::string fdrafile;
  std::vector<std::unique_ptr<TsymbolElements>> syList; // the open file's symbols
  std::string fontname = "Arial";
  char32_t ch = U'A';
  bool bold = false, italic = false;
  std::string lastError;
  std::function<bool(std::string& file)> onPickFile; // a ".symbols" name to save
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override { doResize(); }

private:
  void enableRows();
  void moveRows(bool up);
  void sortRows();
  void deleteRows();
  void message(const std::string& text);
  void drawRow(TlistBox& box, int32_t index, const TRect& r, bool selected);
  bool fsettingName = false;
};

} // namespace korvane
