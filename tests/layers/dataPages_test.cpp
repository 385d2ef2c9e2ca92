// The click, data link and data table pages: actions and their edits,
// command lines kept at their last valid value, tokens, legacy links; the
// internal and external link fields, serial order and database files; the
// table page's update buttons and title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "drawing/r_Data.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/ui/r_layerPageData.h"
#include "storage/r_dataBase.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "tests/common/kvtest.h"
#include "tests/layers/page_host.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_filebtn.h"

using namespace korvane;

namespace {

class DataPagesTest : public kvpage::PageTest {
protected:
  void SetUp() override {
    kvpage::PageTest::SetUp();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 520, 360);
    form->Show();
    kvpage::pump();
    layer.clickChoice = std::make_unique<TclickChoice>();
    layer.dataLink = std::make_unique<TdataLinkLite>();
    dir = kvtest::freshDir("data-pages");
  }
  void TearDown() override {
    addQueryTokens = nullptr;
    pickDatabase = nullptr;
    form.reset();
    layer.dataLink.reset();
    // The program's recent store, which opening a linked table makes.
    freeRecent();
    kvpage::PageTest::TearDown();
  }
  static std::vector<std::string> rows(const TlistBox& l) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < l.Count(); ++i) r.push_back(l.Strings(i));
    return r;
  }
  std::string csv(const std::string& name, const std::string& text) {
    std::ofstream(dir + name) << text;
    return dir + name;
  }
  std::unique_ptr<Tform> form;
  Tlayer layer;
  std::string dir;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(DataPagesTest, ClickActionsEditsAndTokens) {
  addQueryTokens = [](TStrings& t) { t.push_back("<surveyor>"); };
  layer.clickChoice->sources.tokenExists = [](const std::string& n) { return n == "surveyor"; };
  layer.clickChoice->sources.getToken = [](const std::string&) { return "Ann"; };
  auto* page = new TclickPage(form.get());
  page->SetBounds(0, 0, 520, 360);
  page->setLayer(&layer);
  EXPECT_TRUE(page->attBox->checked());
  EXPECT_FALSE(page->openBut->Visible());
  EXPECT_FALSE(page->tokenBox->Visible());
  EXPECT_EQ(page->tokenBox->Count(), 0);
  EXPECT_FALSE(page->multiBox->Visible());

  const struct {
    const char* id;
    TcheckBox* TclickPage::*box;
    int32_t action;
    Tedit* TclickPage::*edit;
    bool file, root;
  } cases[] = {
      {"act-1 document", &TclickPage::docBox, click_document, &TclickPage::docEdit, true, true},
      {"act-2 web page", &TclickPage::webBox, click_web, &TclickPage::webEdit, false, false},
      {"act-3 program", &TclickPage::exeBox, click_exe, &TclickPage::exeEdit, true, true},
      {"act-4 project", &TclickPage::projBox, click_project, &TclickPage::projEdit, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TcheckBox* box = page->*c.box;
    box->setchecked(true);
    page->doClick(box);
    EXPECT_EQ(layer.clickChoice->option, c.action);
    EXPECT_TRUE(box->checked());
    EXPECT_FALSE(page->attBox->checked());
    EXPECT_EQ(page->ed, page->*c.edit);
    EXPECT_TRUE(page->ed->Visible());
    EXPECT_EQ(page->openBut->Visible(), c.file);
    Names tokens = rows(*page->tokenBox);
    EXPECT_EQ(tokens.front() == "<root>", c.root);
    EXPECT_EQ(tokens.back(), "<surveyor>");
    EXPECT_NE(std::find(tokens.begin(), tokens.end(), "<zq_id>"), tokens.end());
  }

  // Document: a valid line is taken, an unknown token is not.
  page->docBox->setchecked(true);
  page->doClick(page->docBox);
  page->docEdit->setText("/docs/<surveyor>.pdf");
  page->doClick(page->docEdit);
  EXPECT_TRUE(page->docEdit->valid());
  EXPECT_EQ(layer.clickChoice->commandLine, "/docs/<surveyor>.pdf");
  page->docEdit->setText("/docs/<nosuchtoken>.pdf");
  page->doClick(page->docEdit);
  EXPECT_FALSE(page->docEdit->valid());
  EXPECT_EQ(layer.clickChoice->commandLine, "/docs/<surveyor>.pdf");

  // A token goes in at the caret; the list's selection is cleared.
  page->docEdit->setText("/docs/.pdf");
  page->docEdit->SetSelStart(6);
  page->tokenBox->SetItemIndex(page->tokenBox->IndexOf("<surveyor>"));
  page->doClick(page->tokenBox);
  EXPECT_EQ(page->docEdit->text(), "/docs/<surveyor>.pdf");
  EXPECT_EQ(page->tokenBox->ItemIndex(), -1);

  // A chosen file becomes the edit's text.
  const std::string plan = csv("plan.pdf", "%PDF-1.4\n");
  page->openBut->setFilename(plan);
  page->doClick(page->openBut);
  EXPECT_EQ(page->docEdit->text(), plan);
  EXPECT_EQ(layer.clickChoice->commandLine, plan);
}

TEST_F(DataPagesTest, LegacyLinksDisableTheActions) {
  layer.clickChoice->option = click_links;
  layer.clickChoice->commandLine = "kept";
  auto* page = new TclickPage(form.get());
  page->SetBounds(0, 0, 520, 360);
  page->setLayer(&layer);
  for (TcheckBox* b : {page->attBox, page->docBox, page->webBox, page->exeBox, page->projBox}) {
    EXPECT_FALSE(b->enabled());
    EXPECT_FALSE(b->checked());
  }
  for (Tedit* e : {page->docEdit, page->webEdit, page->exeEdit, page->projEdit})
    EXPECT_FALSE(e->Visible());
  EXPECT_FALSE(page->tokenBox->Visible());
  EXPECT_EQ(page->tokenBox->Count(), 0);
  EXPECT_EQ(layer.clickChoice->commandLine, "kept");
  // The red note is painted below the program box.
  kvpage::pump();
  const int32_t y0 = page->exeBox->Top() + page->exeBox->Height() + 20;
  int32_t red = 0;
  for (int32_t y = y0; y < y0 + 16; ++y)
    for (int32_t x = 4; x < 200; ++x) {
      const TColorRef c = form->BackBuffer().pixel(x, y);
      red += (c & 0xFF) > 180 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80;
    }
  EXPECT_GT(red, 10);
}

TEST_F(DataPagesTest, DataLinkFields) {
  KV_NEED_TOOL("sqlite3");
  const std::string table = dir + "owners.db";
  ASSERT_EQ(std::system(("sqlite3 '" + table +
                         "' \"create table owners(code text, owner text);"
                         " insert into owners values('A1','Ann');"
                         " create table parcels(ref text, area real);\"")
                            .c_str()),
            0);
  auto* page = new TdataLinkPage(form.get());
  page->SetBounds(0, 0, 520, 360);

  // Without data: only the file button acts.
  page->setLayer(&layer);
  EXPECT_FALSE(page->serialBox->enabled());
  EXPECT_FALSE(page->intList->Enabled());
  EXPECT_FALSE(page->extList->Enabled());
  EXPECT_EQ(rows(*page->intList), (Names{"default caption", "id", "style number"}));
  EXPECT_EQ(page->intList->ItemIndex(), 1);

  // A picker that is cancelled changes nothing.
  pickDatabase = [](Tcontrol*, std::string&) { return false; };
  page->doClick(page->openBut);
  EXPECT_TRUE(layer.dataLink->filename().empty());

  pickDatabase = [&](Tcontrol*, std::string& f) {
    f = table;
    return true;
  };
  page->doClick(page->openBut);
  ASSERT_TRUE(layer.dataLink->data) << layer.dataLink->err();
  EXPECT_EQ(rows(*page->extList), (Names{"code", "owner"}));
  EXPECT_EQ(layer.dataLink->externalField(), "code");
  EXPECT_TRUE(page->serialBox->enabled());

  // Serial order disables the lists and the table choice, not itself.
  page->serialBox->setchecked(true);
  page->doClick(page->serialBox);
  EXPECT_TRUE(layer.dataLink->serialOrder());
  EXPECT_TRUE(page->serialBox->enabled());
  EXPECT_FALSE(page->intList->Enabled());
  EXPECT_FALSE(page->extList->Enabled());
  EXPECT_FALSE(page->tableBox->Enabled());
  page->serialBox->setchecked(false);
  page->doClick(page->serialBox);
  EXPECT_TRUE(page->intList->Enabled());

  // Internal field rows and names.
  page->intList->SetItemIndex(2);
  page->doClick(page->intList);
  EXPECT_EQ(layer.dataLink->internalField(), "col_stylenum");
  page->setLayer(&layer);
  EXPECT_EQ(page->intList->ItemIndex(), 2);
  layer.dataLink->setInternal("gone_column");
  page->setLayer(&layer);
  EXPECT_EQ(layer.dataLink->internalField(), "col_id");
  EXPECT_EQ(page->intList->ItemIndex(), 1);

  page->extList->SetItemIndex(1);
  page->doClick(page->extList);
  EXPECT_EQ(layer.dataLink->externalField(), "owner");

  // Choosing a table starts the external field from its first column.
  ASSERT_TRUE(page->tableBox->Enabled());
  page->tableBox->SetItemIndex(page->tableBox->IndexOf("parcels"));
  page->doClick(page->tableBox);
  EXPECT_EQ(layer.dataLink->data->table(), "parcels");
  EXPECT_EQ(rows(*page->extList), (Names{"ref", "area"}));
  EXPECT_EQ(layer.dataLink->externalField(), "ref");
  EXPECT_EQ(page->extList->ItemIndex(), 0);

  // A table chosen in the picker comes in square brackets.
  pickDatabase = [&](Tcontrol*, std::string& f) {
    f = table + "[parcels]";
    return true;
  };
  page->loadDatabase(""); // "Browse for database"
  EXPECT_EQ(page->tableBox->Text(), "parcels");
  EXPECT_EQ(layer.dataLink->data->table(), "parcels");

  page->clearDatabase();
  EXPECT_FALSE(layer.dataLink->data);
  EXPECT_EQ(page->extList->Count(), 0);
}

namespace {

// The recent-files store with one group.
struct DpRecent : TrecentFiles {
  std::vector<std::string> dbs;
  std::vector<std::string> getGroup(const std::string& group) override {
    return group == "databases" ? dbs : std::vector<std::string>();
  }
  void add(const std::string& group, const std::string& filename) override {
    if (group == "databases") dbs.insert(dbs.begin(), filename);
  }
  void addMultifile(const std::string&, const std::string&) override {}
};

} // namespace

TEST_F(DataPagesTest, RecentDatabaseChosenFromTheMenu) {
  KV_NEED_TOOL("sqlite3");
  const std::string db = dir + "recent.db";
  ASSERT_EQ(
      std::system(("sqlite3 '" + db + "' \"create table plots(num text, crop text);\"").c_str()),
      0);
  DpRecent recent;
  recent.dbs = {db};
  setRecentFiles(&recent);
  int32_t picks = 0;
  pickDatabase = [&](Tcontrol*, std::string&) {
    ++picks;
    return false;
  };
  auto* page = new TdataLinkPage(form.get());
  page->SetBounds(0, 0, 520, 360);
  page->setLayer(&layer);
  uint64_t guard = 0;
  // Picks the menu's last row with the keyboard.
  page->onMenuShowing = [&guard](void* m) {
    auto* menu = static_cast<TpopUpMenu3*>(m);
    menu->onPopup = [menu](void*) {
      Application().CallLater(20, [menu] {
        for (SDL_Keycode k : {SDLK_UP, SDLK_RETURN}) {
          Tform* w = menu->menu ? menu->menu->LevelWindow(0) : nullptr;
          if (!w) return;
          kvui::tap(*w, k);
          kvpage::pump();
        }
      });
    };
    // A menu the keys fail to close is dismissed, so a fault cannot hang the run.
    guard = Application().CallLater(3000, [menu] {
      if (menu->menu) menu->menu->Dismiss();
    });
  };
  page->doClick(page->openBut);
  Application().CancelCall(guard);
  setRecentFiles(nullptr);
  EXPECT_EQ(picks, 0);
  ASSERT_TRUE(layer.dataLink->data);
  EXPECT_EQ(layer.dataLink->filename(), db);
  EXPECT_EQ(rows(*page->extList), (Names{"num", "crop"}));
}

TEST_F(DataPagesTest, DataTablePageButtonsAndTitle) {
  Tbutton upd(form.get()), updExt(form.get());
  upd.setEnabled(false);
  updExt.setEnabled(false);
  auto* page = new TdataTablePage(form.get(), &upd, &updExt);
  int32_t changes = 0;
  page->onChange = [&](void*) { ++changes; };
  layer.fIsLive = true;
  page->setLayer(&layer);
  EXPECT_EQ(page->title(), "live layer attributes");
  page->dataChanged();
  EXPECT_TRUE(upd.enabled());
  EXPECT_EQ(changes, 1);
  page->doClick(&upd);
  EXPECT_FALSE(upd.enabled());
  page->linkedDataChanged();
  EXPECT_TRUE(updExt.enabled());
  page->doClick(&updExt);
  EXPECT_FALSE(updExt.enabled());
}

// A drawing layer whose file cannot be written: the update reports the
// cause and the button stays for another try; once the file can be written
// the button goes.
TEST_F(DataPagesTest, AnUpdateThatFailsKeepsItsButton) {
  Tbutton upd(form.get()), updExt(form.get());
  auto* page = new TdataTablePage(form.get(), &upd, &updExt);
  TgobArray g;
  layer.a.push_back(TlayerFile::createAsLive(dir + "no such folder/roads.dra", &g));
  g.add(o_line, TpolyXyValues{{{0, 0}, {10, 10}}});
  g.updateBounds();
  page->setLayer(&layer);
  page->dataChanged();
  ASSERT_TRUE(upd.enabled());
  page->doClick(&upd);
  EXPECT_TRUE(upd.enabled());
  EXPECT_NE(page->err().find("not written"), std::string::npos) << page->err();
  layer.a.back()->fname = layer.a.back()->fdrawName = dir + "roads.dra";
  page->doClick(&upd);
  EXPECT_FALSE(upd.enabled());
  EXPECT_TRUE(std::filesystem::exists(dir + "roads.dra"));
  layer.a.clear();
}
