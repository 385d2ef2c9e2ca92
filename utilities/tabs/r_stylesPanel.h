#pragma once
// The style-set utilities panel (TstylesPanel): a menu of operations on
// whole style set files: import a style set from a CSV file, export one to
// a CSV file, sort one, and write the list of style property codes to a text
// file. The styles worked on are listed by the style list utility, made
// right of the side bar. The drawing restyle work (id 6) shows the restyle
// panel in the page's pop-out and the drawing in a selecting preview.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class TgobArray;
class TmicroStyle;
class TstyleUtils;
class TdraStylePanel;
class TviewPanelSelect;
class TviewScroll;
class TsideItem;
class TsidePage;
class Tview;

class TstylesPanel : public Tsidemenu {
public:
  TstylesPanel(Tcontrol* owner, TmicroStyle* engine);
  ~TstylesPanel() override;
  const char* ClassName() const override { return "TstylesPanel"; }
  const char* moduleName() const override { return "r_stylesPanel"; }

  // The menu's click handler: the row in topId.
  void doClick(Tcontrol* sender);
  void doclose();
  // The drawing-style work of id 6.
  bool doDra();
  void doReDraw();
  void doDraw(Tview& view);
  void doSelect();

  std::unique_ptr<TgobArray> g;
  TmicroStyle* ms = nullptr;     // the system style engine; borrowed
  Tcontrol* suParent = nullptr;  // parent of the style list utility (the Utilities page)
  TsideItem* si = nullptr;       // the panel's section
  TsidePage* sidepage = nullptr; // the Utilities page (its pop-out and side bar)
  TstyleUtils* su = nullptr;     // owned
  std::unique_ptr<TdraStylePanel> draPanel;
  TviewPanelSelect* vp = nullptr; // a child, hidden until id 6
  TviewScroll* preview = nullptr; // the page's shared preview; borrowed
  std::string draFile;
  // The file pickers: `save` a name to write; false when cancelled. The
  // program's picker at the clicked row by default.
  std::function<bool(int32_t fileType, bool save, std::string& file)> onPickFile;

private:
  void showUtils(int32_t option, const std::string& file);
  void freeUtils();
};

} // namespace korvane
