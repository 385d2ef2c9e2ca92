#pragma once
// The style editor: a row of tabs over one element page each, the tabs
// shown by the object type and fill type of what is edited, each page made
// the first time its tab is chosen and re-bound at every binding. In
// style-set mode it edits one or several library styles and shows their
// name and number boxes and an "Attributes" tab; in object mode it edits
// one drawing object. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tbitmap;
class TdotPage;
class TlabelPage;
class TmicroArray;
class TmicroLibraryItem;
class TmicroNum;
class TmicroStyle;
class TpolyPage;
class TsimpleLinePage;
class TstyleNamePage;
class TstylePage;
class TsymbolPage;
class Ttab;
class Ttabs;
class Tgob;

class TmicroStyleEdit : public TZQcontrol {
public:
  TmicroStyleEdit(Tcontrol* owner, TmicroStyle* engine, bool styleSet);
  ~TmicroStyleEdit() override;
  const char* ClassName() const override { return "TmicroStyleEdit"; }
  const char* moduleName() const override { return "r_styleEdit"; }

  // One or several library styles; an absent or empty array unbinds.
  void setMa(TmicroArray* styles);
  void setmli(TmicroLibraryItem* style);
  void setgob(Tgob* ob);
  // Lets go of every target, in the editor and its pages: the owner calls it
  // before the bound styles or object are freed.
  void unbind();
  void setObType(int32_t type);
  int32_t getvalue(int32_t code) const;
  void doUnitsChanged(void* sender);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Shows "Hatch", "Symbol" and "Dots" by the bound fill type.
  void showFillTabs();
  bool bound() const { return mli != nullptr || fgob != nullptr || multi(); }
  bool multi() const;

  bool asStyleSet = false;
  TmicroStyle* ms = nullptr;    // not owned
  Tbitmap* previewbm = nullptr; // the preview background; not owned
  TmicroLibraryItem* mli = nullptr;
  TmicroArray* fma = nullptr;
  Tgob* fgob = nullptr;
  int32_t obType = 0;
  TmicroNum* fmicroNum = nullptr; // the owner's numbering; not owned
  Ttabs* tabs = nullptr;
  Ttab *fillT = nullptr, *hatchT = nullptr, *fillSymbolT = nullptr, *dotT = nullptr,
       *lineT = nullptr, *pointT = nullptr, *lineSymbolT = nullptr, *edgeT = nullptr,
       *labelT = nullptr, *textT = nullptr, *nameT = nullptr;
  Ttabs *fillSymbolTabs = nullptr, *symbolTabs = nullptr, *hatchTabs = nullptr, *edgeTabs = nullptr;
  Ttab *fsymbol1T = nullptr, *fsymbol2T = nullptr, *symbol1T = nullptr, *symbol2T = nullptr,
       *Hatch1T = nullptr, *Hatch2T = nullptr, *centreT = nullptr, *leftT = nullptr,
       *rightT = nullptr;
  TpolyPage* pp = nullptr;
  TdotPage* dp = nullptr;
  TsimpleLinePage *lp = nullptr, *hp = nullptr, *hp2 = nullptr, *clp = nullptr, *rlp = nullptr,
                  *llp = nullptr;
  TsymbolPage *fsp1 = nullptr, *fsp2 = nullptr, *sp1 = nullptr, *sp2 = nullptr, *sp = nullptr;
  TlabelPage *bp = nullptr, *tp = nullptr;
  TeditPlus* nameedit = nullptr;
  Tedit* numberEdit = nullptr;
  TstyleNamePage* namepage = nullptr;
  TeditEvent onchange;     // a style value changed; sender: the page or the editor
  TeditEvent onNameChange; // name, number or legend label changed; sender: the name page

private:
  // Makes (on first use) and binds the page of a tab.
  void chooseTab(Ttab* tab);
  // Binds one page to what the editor edits.
  void bindPage(TstylePage* page);
  // Every existing page of the bound type.
  std::vector<TstylePage*> typePages() const;
  void prepare(TstylePage* page);
  Ttabs* makeSubTabs(Ttab* owner, std::initializer_list<std::pair<const char*, Ttab**>> rows);
  bool settingNumber = false;
};

} // namespace korvane
