#pragma once
// Three pages of the layer editor over a layer's data: the data table page
// (TdataTablePage) shows the attribute table of the layer's first file with
// its update buttons; the data link page (TdataLinkPage) links the layer's
// objects to an external table; the click page (TclickPage) sets what a
// click on an object does. Every choice is written into the layer's data
// link, first file or click choice at once. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tlayer;
class TcomboBox;
namespace r_edit {
class TopenFileButton;
}
using r_edit::TopenFileButton;

// ---------------------------------------------------------------------------
// The attribute table view of the data table page, installed by the table
// views: a control over a layer's objects with its column options.
class TlayerTableView {
public:
  virtual ~TlayerTableView() = default;
  virtual Tcontrol* control() = 0;
  // Shows the layer's first file (drawing columns only for drawing files,
  // the data link's field options, the option group of the live layer or of
  // the file).
  virtual void show(Tlayer& layer) = 0;
  // Opens the column options beside `beside`; true when closed with OK.
  virtual bool options(Tcontrol* beside) = 0;
  // Raised when the user edits the table's own data, or the linked table's.
  std::function<void()> onDataChanged, onLinkedDataChanged;
};
// Makes the view as a child of the owner; none until the table views exist.
extern std::function<std::unique_ptr<TlayerTableView>(Tcontrol* owner)> makeLayerTableView;

class TdataTablePage : public TZQcontrol {
public:
  // The update buttons are the editor's; the page binds their clicks.
  TdataTablePage(Tcontrol* owner, Tbutton* updateBut, Tbutton* updateExtBut);
  ~TdataTablePage() override;
  const char* ClassName() const override { return "TdataTablePage"; }
  const char* moduleName() const override { return "r_layerPageData"; }

  void setLayer(Tlayer* layer);
  void doClick(void* sender);
  // The table's data changed / the linked table's data changed.
  void dataChanged();
  void linkedDataChanged();
  void layout();
  void Paint(Tcanvas& canvas) override;
  // The title of the band: the live layer's or the first file's name.
  std::string title() const;

  Tlayer* flayer = nullptr;
  std::unique_ptr<TlayerTableView> view;
  Tbutton* optBut = nullptr;
  Tbutton* upDateBut = nullptr;    // not owned
  Tbutton* updateExtBut = nullptr; // not owned
  TeditEvent onChange;
};

// ---------------------------------------------------------------------------
// The database picker of the data link page: dBase, CSV and workbook files
// under the recent group "databases"; a workbook or database gives its table
// too ("file[table]"). False when cancelled. Installed by the program's
// file pickers.
extern std::function<bool(Tcontrol* beside, std::string& file)> pickDatabase;

class TdataLinkPage : public TZQcontrol {
public:
  explicit TdataLinkPage(Tcontrol* owner);
  ~TdataLinkPage() override;
  const char* ClassName() const override { return "TdataLinkPage"; }
  const char* moduleName() const override { return "r_layerPageData"; }

  void setLayer(Tlayer* layer);
  // "Choose database": with recent databases or a linked file, a menu of
  // "Browse for database", "clear database" and the recent files; else the
  // picker at once.
  void chooseDatabase();
  // Opens a database file ("file[table]" names its table); without a file
  // the picker asks for one, and cancelling changes nothing.
  void loadDatabase(const std::string& file);
  // Removes the linked file.
  void clearDatabase();
  void doClick(void* sender);
  void layout();
  void Paint(Tcanvas& canvas) override;

  Tlayer* flayer = nullptr;
  Tbutton* openBut = nullptr;
  TcomboBox* tableBox = nullptr;
  TlistBox* intList = nullptr;
  TlistBox* extList = nullptr;
  TcheckBox* serialBox = nullptr;
  TeditEvent onChange;
  // Raised with the database menu (a TpopUpMenu3) as it is about to show; by default
  // nothing: the user chooses.
  TeditEvent onMenuShowing = [](void*) {};

private:
  void fillExternal();
  void fillTables(const std::string& chosen);
};

// ---------------------------------------------------------------------------
// The token manager's query tokens ("<name>" each), appended to a list;
// none until the token manager is installed.
extern std::function<void(TStrings& tokens)> addQueryTokens;

class TclickPage : public TZQcontrol {
public:
  explicit TclickPage(Tcontrol* owner);
  ~TclickPage() override;
  const char* ClassName() const override { return "TclickPage"; }
  const char* moduleName() const override { return "r_layerPageData"; }

  void setLayer(Tlayer* layer);
  void updateButtons();
  // The file button for the action, and the edit's text checked: only a
  // valid text becomes the command line.
  void updateEdit();
  void doClick(void* sender);
  void layout();
  void Paint(Tcanvas& canvas) override;
  // The edit of an action 1 to 4; none for others.
  Tedit* editOf(int32_t action) const;

  Tlayer* flayer = nullptr;
  TopenFileButton* openBut = nullptr;
  TcheckBox *attBox = nullptr, *docBox = nullptr, *webBox = nullptr, *exeBox = nullptr,
            *projBox = nullptr, *multiBox = nullptr;
  Tedit *docEdit = nullptr, *webEdit = nullptr, *exeEdit = nullptr, *projEdit = nullptr;
  Tedit* ed = nullptr; // the current action's edit; not owned
  TlistBox* tokenBox = nullptr;
  TeditEvent onChange;
};

} // namespace korvane
