#pragma once
// The editors of the token lists: TtokenPanel, a side menu that exports and
// imports token lists, and TtokenPage, the list of tokens with boxes for one
// token's name and value. Both come in two flavours: the project flavour
// edits the open project's tokens (and shows the custom and fixed tokens for
// reference), the system flavour edits the custom system tokens (and shows
// the fixed ones). The owner makes the panel, then the page, and hands the
// page to the panel. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbutton;
class Tcanvas;
class TeditPlus;
class TlistBox;
class TsideItem;
class Tsidemenu;
class TtokenPage;

class TtokenPanel : public TZQcontrol {
public:
  TtokenPanel(Tcontrol* owner, bool withprojectTokens);
  ~TtokenPanel() override;
  const char* ClassName() const override { return "TtokenPanel"; }
  const char* moduleName() const override { return "r_tokenPanel"; }

  // Project flavour: export only while the project has tokens, the custom
  // tokens' import only while there are custom tokens.
  void reenter();
  // The page's list is emptied and filled again, and the rows re-entered.
  void doProjectChanged(void* sender);
  // A row of the side menu: 1 export, 2 import, 3 import the custom tokens.
  void doClick(int32_t id);
  // Writes the edited list, one name=value line per token. False, err()
  // saying why, when the file cannot be written (it is then left as it was).
  bool exportTo(const std::string& file);
  // Reads a token file's name=value lines: the project flavour merges them
  // (a known name replaces its line in place, others are appended), the
  // system flavour replaces the custom list. False, err() saying why, when
  // the file cannot be read; `skipped` counts the lines that name no token.
  bool importFrom(const std::string& file, int32_t& skipped);
  void Paint(Tcanvas& canvas) override;

  Tsidemenu* sidemenu = nullptr;
  TsideItem* si = nullptr; // the Resources tab's side item; none on the Page tab
  TtokenPage* tokenpage = nullptr;
  bool withprojectTokens = false;

protected:
  void Resize() override;
};

class TtokenPage : public TZQcontrol {
public:
  TtokenPage(Tcontrol* owner, bool withprojectTokens);
  ~TtokenPage() override;
  const char* ClassName() const override { return "TtokenPage"; }
  const char* moduleName() const override { return "r_tokenPanel"; }

  const std::string& key() const { return fkey; }
  const std::string& value() const { return fvalue; }
  // The selected token's name: a name no token can carry ('=', '<', '>', a
  // line break, or none) is refused, the reason shown above the boxes.
  void setkey(const std::string& text);
  void setvalue(const std::string& text);
  // The list the page edits: the project's tokens or the custom ones; none
  // when the project flavour has no project (or there is no token manager).
  TStrings* edited() const;
  // Empties the list; the next layout fills it again.
  void clearList();
  // Fills an empty list from the token manager.
  void fill();
  void doClick(Tcontrol* sender);
  void Paint(Tcanvas& canvas) override;

  TlistBox* listBox = nullptr;
  TeditPlus *keyedit = nullptr, *valueedit = nullptr;
  Tbutton *addBut = nullptr, *delBut = nullptr;
  bool withprojectTokens = false;
  // The open project's token lines (project flavour); set by the owner.
  TStrings* projectList = nullptr;
  std::function<void(TtokenPage*)> onchange;
  std::string refusal; // why the typed name was not taken; empty when it was

protected:
  void Resize() override;

private:
  void addToken();
  void deleteToken();
  void drawRow(int32_t index, const TRect& rect, bool selected);
  bool editable(int32_t row) const;
  std::vector<int32_t> fkinds; // per row: 2 project, 0 custom, 1 fixed
  std::string fkey, fvalue;
  bool floading = false;
};

} // namespace korvane
