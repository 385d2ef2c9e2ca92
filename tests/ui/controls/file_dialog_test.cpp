// The folder list and tree (rows, size texts, dot folders, writable folders
// only, rename that never replaces) and the file dialog (type rows, names
// from the box, new folders, the path bar, the questions before a delete and
// an overwrite, the dialog object's results and group folder, the folder
// chooser, path tokens).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "platform/core/pl_file.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/controls/file_test_util.h"
#include "ui/controls/r_browse.h"
#include "ui/controls/r_edit_file.h"

using namespace korvane;

namespace {

class FileDlg : public kvui::UiTest {
protected:
  void SetUp() override {
    kvui::UiTest::SetUp();
    keepQuestion = fileQuestion;
  }
  void TearDown() override {
    fileQuestion = keepQuestion;
    onBrowseShowing = nullptr;
    kvui::UiTest::TearDown();
  }
  std::function<bool(const std::string&)> keepQuestion;
};

bSet types(std::initializer_list<int> codes) {
  bSet s;
  for (int c : codes) s.set(size_t(c));
  return s;
}

std::vector<std::string> captions(const TDirList& l) {
  std::vector<std::string> v;
  for (const TdirRow& r : l.rows) v.push_back(r.caption);
  return v;
}

// A picker shown as in its dialog, in a mode, at a folder, without a modal loop.
void showAt(TfilePicker& p, int32_t mode, const std::string& folder) {
  p.pickmode = mode;
  p.fpath = folder;
  p.doShow();
}

} // namespace

TEST_F(FileDlg, sizeTexts) {
  struct Case {
    const char* id;
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {"zero", 0, "0 bytes"},           {"last bytes", 1023, "1023 bytes"},
      {"one kb", 1024, "1.0 Kb"},       {"kb and a half", 1536, "1.5 Kb"},
      {"three mb", 3u << 20, "3.0 Mb"}, {"last kb", (1u << 20) - 1, "1024.0 Kb"},
      {"gb", 5ull << 30, "5.0 Gb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(dirListSizeText(c.bytes), c.text);
  }
  osNumbers().decimalseparator = ",";
  EXPECT_EQ(dirListSizeText(1024), "1,0 Kb");
}

TEST_F(FileDlg, listShowsFoldersThenOfferedFilesAndNoDotEntries) {
  const std::string d = kvtest::freshDir("list");
  kvui::makeFixture(d, {{"b/", 0},
                        {"a/", 0},
                        {".git/", 0},
                        {"x.shp", 1023},
                        {"big.shp", 3u << 20},
                        {"y.dra", 10},
                        {".z.shp", 5},
                        {"n.txt", 5}});
  TDirList l(nullptr);
  l.filter = types({file_shp});
  l.setpath(d.substr(0, d.size() - 1)); // a folder without its '/' gets one
  EXPECT_EQ(l.fpath, d);
  EXPECT_EQ(captions(l), (std::vector<std::string>{"a", "b", "big.shp", "x.shp"}));
  EXPECT_TRUE(l.isFolderRow(0));
  EXPECT_EQ(l.subItem(0, 1), "");
  EXPECT_EQ(l.subItem(3, 1), "1023 bytes");
  EXPECT_EQ(l.subItem(2, 1), "3.0 Mb");
  EXPECT_FALSE(l.subItem(3, 2).empty());
  // A folder that cannot be read lists nothing.
  l.setpath(d + "missing");
  EXPECT_EQ(l.count(), 0);
}

TEST_F(FileDlg, dotFolderIsNotListedYetKeepsItsParentsExpander) {
  kvui::PublicDir pub;
  ASSERT_TRUE(pub.ok());
  kvui::makeFixture(pub.dir, {{"p/.cache/", 0}, {"q/", 0}, {"p/f.dra", 3}});
  EXPECT_TRUE(TdirView::hasSubDir(pub.dir + "p"));
  EXPECT_FALSE(TdirView::hasSubDir(pub.dir + "q"));
  EXPECT_FALSE(TdirView::isVisible(pub.dir + "p/.cache"));
  TdirView v(nullptr);
  v.setPath(pub.dir);
  ASSERT_TRUE(v.expand(v.selected));
  TdirNode* p = v.find(v.selected, "p");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->kids.size(), 1u); // the placeholder that shows the expander
  EXPECT_EQ(p->kids[0]->kind, TdirNode::placeholder);
  TdirNode* q = v.find(v.selected, "q");
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->kids.empty());
  EXPECT_FALSE(v.RefreshNode(p)); // nothing to list: opening is refused
  TDirList l(nullptr);
  l.filter = types({file_dra});
  l.setpath(pub.dir + "p");
  EXPECT_EQ(captions(l), (std::vector<std::string>{"f.dra"}));
}

TEST_F(FileDlg, saveTreeLeavesOutFoldersTheUserCannotWrite) {
  kvui::PublicDir pub;
  ASSERT_TRUE(pub.ok());
  kvui::makeFixture(pub.dir, {{"ro/", 0}, {"rw/", 0}});
  ::chmod((pub.dir + "ro").c_str(), 0555);
  ::chmod((pub.dir + "rw").c_str(), 0777);
  TdirView v(nullptr);
  v.setPath(pub.dir);
  ASSERT_NE(v.selected, nullptr);
  std::vector<std::string> shown, shownSave;
  kvui::asUnprivileged([&] {
    for (bool save : {false, true}) {
      v.asSave = save;
      ASSERT_TRUE(v.RefreshNode(v.selected));
      for (auto& k : v.selected->kids) (save ? shownSave : shown).push_back(k->text);
    }
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"ro", "rw"}));
  EXPECT_EQ(shownSave, (std::vector<std::string>{"rw"}));
}

TEST_F(FileDlg, treeFindsFoldersAndTheirPaths) {
  const std::string d = kvtest::freshDir("tree");
  kvui::makeFixture(d, {{"maps/data/", 0}, {"maps/old/", 0}});
  TdirView v(nullptr);
  TDirList l(nullptr);
  v.setDirList(&l);
  int changes = 0;
  v.onChangePath = [&](void*) { ++changes; };
  v.setPath(d + "maps/data/");
  EXPECT_EQ(v.path(), d + "maps/data");
  ASSERT_NE(v.selected, nullptr);
  EXPECT_EQ(v.selected->text, "data");
  EXPECT_EQ(v.getPath(v.selected), d + "maps/data");
  EXPECT_EQ(v.getParent(), d + "maps");
  EXPECT_EQ(l.fpath, d + "maps/data/");
  EXPECT_EQ(changes, 1);
  // A folder the tree cannot walk to the end leaves the deepest node found.
  v.setPath(d + "maps/none/deeper");
  EXPECT_EQ(v.selected->text, "maps");
  // Opening a folder row of the list moves the tree.
  l.setpath(d + "maps");
  l.selectRow(l.findCaption("old"), false);
  EXPECT_EQ(v.path(), d + "maps/old");
}

TEST_F(FileDlg, renameNeverReplacesAnEntry) {
  const std::string d = kvtest::freshDir("rename");
  kvui::makeFixture(d, {{"a.shp", 1}, {"b.shp", 2}, {"sub/", 0}, {"other/", 0}});
  TDirList l(nullptr);
  l.filter = types({file_shp});
  l.setpath(d);
  const int32_t a = l.findCaption("a.shp");
  struct Case {
    const char* id;
    const char* name;
    bool ok;
  } cases[] = {
      {"onto an existing file", "b.shp", false},
      {"onto a folder", "sub", false},
      {"with a slash", "sub/x.shp", false},
      {"dot dot", "..", false},
      {"empty", "", false},
      {"free name", "c.shp", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(l.renameRow(a, c.name), c.ok);
    EXPECT_EQ(l.rows[size_t(a)].caption, c.ok ? c.name : "a.shp");
  }
  EXPECT_EQ(kvtest::readFile(d + "b.shp"), "xx"); // never replaced
  EXPECT_EQ(kvtest::readFile(d + "c.shp"), "x");
  EXPECT_FALSE(std::filesystem::exists(d + "sub/x.shp"));
  // The in-place editor commits through the same rule.
  l.startEdit(l.findCaption("c.shp"));
  EXPECT_TRUE(l.editing);
  l.editor->setText("b.shp");
  l.endEdit(true);
  EXPECT_FALSE(l.editing);
  EXPECT_EQ(l.rows[size_t(l.findCaption("c.shp"))].caption, "c.shp");

  // A tree node renamed onto a sibling's name keeps its old text.
  TdirView v(nullptr);
  v.setPath(d + "sub");
  TdirNode* sub = v.selected;
  ASSERT_EQ(sub->text, "sub");
  EXPECT_FALSE(v.renameNode(sub, "other"));
  EXPECT_EQ(sub->text, "sub");
  EXPECT_TRUE(std::filesystem::is_directory(d + "other"));
  EXPECT_TRUE(v.renameNode(sub, "renamed"));
  EXPECT_EQ(v.path(), d + "renamed");
}

TEST_F(FileDlg, typeRowsAndTheAllTypesRow) {
  const std::string d = kvtest::freshDir("types");
  kvui::makeFixture(d, {{"a.dra", 1}, {"b.shp", 1}, {"c.dxf", 1}, {"d.txt", 1}});
  TfilePicker p(nullptr);
  p.setF(types({file_dra, file_shp, file_dxf}));
  showAt(p, picker_asopen, d);
  ASSERT_EQ(p.typeBox->Count(), 4);
  EXPECT_EQ(p.typeBox->Items()[3].text, "*.dra,*.shp,*.dxf");
  EXPECT_EQ(p.typeBox->getID(3), picker_alltypes);
  EXPECT_EQ(p.typeBox->getID(0), file_dra);
  EXPECT_EQ(p.typeBox->getItemId(), file_dra); // the default type's row
  EXPECT_EQ(captions(*p.dl), (std::vector<std::string>{"a.dra"}));
  p.typeBox->SetItemIndex(3);
  p.click(p.typeBox);
  EXPECT_EQ(captions(*p.dl), (std::vector<std::string>{"a.dra", "b.shp", "c.dxf"}));
  // One type offered: no type list.
  TfilePicker one(nullptr);
  one.setF(types({file_shp}));
  one.setDef(file_shp);
  showAt(one, picker_asopen, d);
  EXPECT_EQ(one.typeBox->Count(), 1);
  EXPECT_FALSE(one.typeBox->Visible());
}

TEST_F(FileDlg, saveNameFromTheBox) {
  const std::string d = kvtest::freshDir("names");
  kvui::makeFixture(d, {{"old.dra", 1}});
  TfilePicker p(nullptr);
  p.setF(types({file_dra, file_shp, file_dxf}));
  showAt(p, picker_assave, d);
  EXPECT_FALSE(p.okBut->enabled()); // nothing typed yet
  struct Case {
    const char* id;
    const char* typed;
    std::string chosen, filename;
  } cases[] = {
      {"bare name", "plan", d + "plan.dra", d + "plan.dra"},
      {"other offered type", "plan.shp", d + "plan.shp", d + "plan.dra"},
      {"type not offered", "plan.txt", d + "plan.dra", d + "plan.dra"},
      {"nothing before the dot", ".dra", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    p.edit->setText(c.typed);
    p.click(p.edit);
    EXPECT_EQ(p.fname, c.chosen);
    EXPECT_EQ(p.filename(), c.filename);
  }
  p.edit->setText("plan");
  p.click(p.edit);
  EXPECT_TRUE(p.okBut->enabled());
  EXPECT_EQ(p.okBut->caption(), "Create new file");
  p.edit->setText("old");
  p.click(p.edit);
  EXPECT_EQ(p.okBut->caption(), "Overwrite existing file");
  EXPECT_EQ(p.dl->rows[size_t(p.dl->itemIndex)].caption, "old.dra");
}

TEST_F(FileDlg, newFolderTakesTheFirstFreeName) {
  const std::string d = kvtest::freshDir("newdir");
  kvui::makeFixture(d, {{"New folder/", 0}, {"New folder 1/", 0}});
  EXPECT_EQ(freeNewFolderName(d), "New folder 2");
  TfilePicker p(nullptr);
  p.setF(types({file_dra}));
  showAt(p, picker_assave, d);
  p.click(p.newBut);
  EXPECT_TRUE(std::filesystem::is_directory(d + "New folder 2"));
  EXPECT_TRUE(p.dl->editing); // its caption waits for a name
  EXPECT_EQ(p.dl->rows[size_t(p.dl->editRow)].caption, "New folder 2");
  p.dl->endEdit(false);
  EXPECT_EQ(freeNewFolderName(d), "New folder 3");
}

TEST_F(FileDlg, pathBarSegmentsLeadToEachFolder) {
  TfilePicker p(nullptr);
  p.SetBounds(0, 0, 600, 440);
  p.fpath = "/maps/data";
  p.fvalid = true;
  Tbitmap bm(600, 30, pf24bit);
  Tcanvas& c = bm.Canvas();
  p.Paint(c);
  EXPECT_EQ(p.paths, (std::vector<std::string>{"/", "/maps/", "/maps/data/"}));
  ASSERT_EQ(p.boxes.size(), 3u);
  for (size_t i = 1; i < 3; ++i) EXPECT_EQ(p.boxes[i].left, p.boxes[i - 1].right);
  EXPECT_EQ(p.boxes[0].top, 2);
  EXPECT_EQ(p.boxes[0].bottom, 22);
  // Names on the selection colour, separators on its faded form.
  const TRect& seg = p.boxes[1];
  EXPECT_EQ(c.Pixel(seg.left, 4), TColor(osBlend().selColour));
  EXPECT_EQ(c.Pixel(seg.right - 1, 4),
            TColor(osBlend().FadeColour(osBlend().selColour, appState().dlgColour, 30)));
  // A click on a segment opens that folder (missing here: the path goes invalid).
  p.hit = 1;
  p.click(&p);
  EXPECT_EQ(p.fpath, "/maps");
}

TEST_F(FileDlg, deleteAsksBeforeAFileGoes) {
  const std::string d = kvtest::freshDir("delete");
  kvui::makeFixture(d, {{"keep.dra", 1}, {"two.dra", 1}});
  TfilePicker p(nullptr);
  p.setF(types({file_dra}));
  showAt(p, picker_asopen, d);
  std::vector<std::string> asked;
  bool answer = false;
  fileQuestion = [&](const std::string& q) {
    asked.push_back(q);
    return answer;
  };
  p.dl->selectRow(p.dl->findCaption("keep.dra"), false);
  EXPECT_TRUE(p.delBut->enabled());
  p.click(p.delBut);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("keep.dra"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(d + "keep.dra")); // "no" keeps it
  answer = true;
  p.click(p.delBut);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(d + "keep.dra"));
  EXPECT_EQ(captions(*p.dl), (std::vector<std::string>{"two.dra"}));
}

// An open's name box: a typed name (in any case, without its extension), a
// relative or an absolute path chooses its file and closes; a typed folder
// is moved to; a missing name or a file of a type not offered is reported
// and the dialog stays up.
TEST_F(FileDlg, openTakesATypedNameOrPath) {
  const std::string d = kvtest::freshDir("typedopen");
  kvui::makeFixture(d, {{"t/roads.dra", 1},
                        {"t/Rivers.dra", 1},
                        {"t/notes.txt", 1},
                        {"t/c.shp", 1},
                        {"t/sub/inner.dra", 1},
                        {"far/lakes.dra", 1}});
  std::vector<std::string> notices;
  auto keep = fileNotice;
  fileNotice = [&](const std::string& t) { notices.push_back(t); };
  const struct {
    const char* id;
    std::string typed, chosen, notice;
  } cases[] = {
      {"name", "roads.dra", d + "t/roads.dra", ""},
      {"no extension", "roads", d + "t/roads.dra", ""},
      {"other case", "RIVERS", d + "t/Rivers.dra", ""},
      {"relative path", "sub/inner.dra", d + "t/sub/inner.dra", ""},
      {"absolute path", d + "far/lakes", d + "far/lakes.dra", ""},
      {"parent", "../far/lakes.dra", d + "far/lakes.dra", ""},
      {"another offered type", "c.shp", d + "t/c.shp", ""},
      {"missing", "gone", "", "\"gone\" does not exist"},
      {"type not offered", "notes.txt", "", "\"notes.txt\" is not a file of type \"dra,shp\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    notices.clear();
    TfilePicker p(nullptr);
    p.setF(types({file_dra, file_shp}));
    showAt(p, picker_asopen, d + "t");
    EXPECT_FALSE(p.okBut->enabled());
    p.edit->setText(c.typed);
    p.click(p.edit);
    EXPECT_TRUE(p.okBut->enabled());
    p.okClicked();
    EXPECT_EQ(p.dlg->ModalResult(), c.chosen.empty() ? mrNone : mrOk);
    EXPECT_EQ(p.fname, c.chosen.empty() ? p.fname : c.chosen);
    EXPECT_EQ(notices,
              c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
  }
  // A typed folder is moved to and the box emptied; a clicked row fills it.
  notices.clear();
  TfilePicker p(nullptr);
  p.setF(types({file_dra}));
  showAt(p, picker_asopen, d + "t");
  p.edit->setText("sub");
  p.click(p.edit);
  p.okClicked();
  EXPECT_EQ(p.dlg->ModalResult(), mrNone);
  EXPECT_EQ(p.fpath, d + "t/sub");
  EXPECT_EQ(p.edit->text(), "");
  EXPECT_FALSE(p.okBut->enabled());
  p.dl->selectRow(p.dl->findCaption("inner.dra"), false);
  EXPECT_EQ(p.edit->text(), "inner.dra");
  p.okClicked();
  EXPECT_EQ(p.dlg->ModalResult(), mrOk);
  EXPECT_EQ(p.fname, d + "t/sub/inner.dra");
  EXPECT_TRUE(notices.empty());
  fileNotice = keep;
}

TEST_F(FileDlg, saveAsksBeforeReplacingAnExistingFile) {
  const std::string d = kvtest::freshDir("overwrite");
  kvui::makeFixture(d, {{"plan.dra", 1}});
  int asked = 0;
  bool answer = false;
  fileQuestion = [&](const std::string&) {
    ++asked;
    return answer;
  };
  TfilePicker p(nullptr);
  p.setF(types({file_dra}));
  showAt(p, picker_assave, d);
  p.edit->setText("plan");
  p.click(p.edit);
  p.okClicked();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(p.dlg->ModalResult(), mrNone); // "no": the dialog stays open
  answer = true;
  p.okClicked();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(p.dlg->ModalResult(), mrOk);
  EXPECT_EQ(p.fname, d + "plan.dra");
  // A new name asks nothing; without the prompt nothing is asked either.
  p.dlg->SetModalResult(mrNone);
  p.edit->setText("fresh");
  p.click(p.edit);
  p.okClicked();
  EXPECT_EQ(asked, 2);
  p.dlg->SetModalResult(mrNone);
  p.withOverwritePrompt = false;
  p.edit->setText("plan");
  p.click(p.edit);
  p.okClicked();
  EXPECT_EQ(asked, 2);
  // The dialog object asks by default.
  TwinFilePicker w;
  EXPECT_TRUE(w.wantOverwritePrompt);
}

TEST_F(FileDlg, saveOntoAFileAnotherProgramHoldsIsRefused) {
  const std::string d = kvtest::freshDir("held");
  kvui::makeFixture(d, {{"plan.dra", 1}});
  int lock = platform::holdFileLock(d + "plan.dra");
  ASSERT_GE(lock, 0);
  std::vector<std::string> notices;
  auto keep = fileNotice;
  fileNotice = [&](const std::string& t) { notices.push_back(t); };
  fileQuestion = [](const std::string&) { return true; };
  kvui::GroupStore store;
  TwinFilePicker w;
  w.filter = types({file_dra});
  w.defaultext = file_dra;
  w.fpath = d;
  w.onShowing = [](TfilePicker& p) {
    p.edit->setText("plan");
    p.click(p.edit);
    p.okClicked();
  };
  EXPECT_FALSE(w.save("plans"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "Cannot write to \"" + d + "plan.dra\"");
  EXPECT_TRUE(store.folders.empty()); // nothing recorded
  platform::releaseFileLock(lock);
  notices.clear();
  EXPECT_TRUE(w.save("plans"));
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(w.multiname(), d + "|plan.dra");
  EXPECT_EQ(store.folders["plans"], d);
  fileNotice = keep;
}

TEST_F(FileDlg, dialogObjectGivesEveryChosenFileAndRecordsTheGroupFolder) {
  const std::string d = kvtest::freshDir("maps");
  const std::string folder = d.substr(0, d.size() - 1);
  kvui::makeFixture(d, {{"a.shp", 1}, {"b.shp", 1}, {"c.shp", 1}, {"d.shp", 1}});
  kvui::GroupStore store;
  store.folders["maps"] = d;
  TwinFilePicker w;
  w.filter = types({file_shp});
  w.defaultext = file_shp;
  w.multiselect = true;
  std::string startedIn;
  w.onShowing = [&](TfilePicker& p) {
    startedIn = p.fpath;
    for (const char* n : {"a.shp", "b.shp", "c.shp"}) {
      p.dl->rows[size_t(p.dl->findCaption(n))].selected = true;
      p.dl->itemIndex = p.dl->findCaption(n);
    }
    p.click(p.dl);
    p.okClicked();
  };
  ASSERT_TRUE(w.open("maps"));
  EXPECT_EQ(startedIn, folder);
  EXPECT_EQ(w.multiname(), d + "|a.shp|b.shp|c.shp");
  EXPECT_EQ(w.filenames(), (std::vector<std::string>{d + "a.shp", d + "b.shp", d + "c.shp"}));
  EXPECT_EQ(w.ShortFilenames(), (std::vector<std::string>{"a.shp", "b.shp", "c.shp"}));
  EXPECT_EQ(w.filename(), d + "c.shp"); // the focused row
  EXPECT_EQ(store.folders["maps"], d);
  EXPECT_EQ(w.getgroupdir("maps"), folder);

  // Cancel records nothing and leaves the lists empty.
  store.folders["maps"] = "/";
  TwinFilePicker c;
  c.filter = types({file_shp});
  c.onShowing = [](TfilePicker& p) { p.dlg->cancel(); };
  EXPECT_FALSE(c.open("maps"));
  EXPECT_TRUE(c.filenames().empty());
  EXPECT_EQ(store.folders["maps"], "/");
}

TEST_F(FileDlg, folderChooserAnswersTheFolderOrLeavesItAlone) {
  const std::string d = kvtest::freshDir("choose");
  kvui::makeFixture(d, {{"maps/", 0}});
  bool newShown = true;
  onBrowseShowing = [&](TfilePicker& p) {
    newShown = p.newBut->Visible();
    p.setPath(d + "maps");
    p.okClicked();
  };
  std::string chosen = "unchanged";
  EXPECT_TRUE(selectDir("Pick", d, chosen));
  EXPECT_EQ(chosen, d + "maps/");
  EXPECT_FALSE(newShown);
  EXPECT_EQ(lg_StartFolder, d);
  onBrowseShowing = [&](TfilePicker& p) {
    newShown = p.newBut->Visible();
    p.dlg->cancel();
  };
  EXPECT_FALSE(selectDir("Pick", d, chosen, true));
  EXPECT_EQ(chosen, d + "maps/");
  EXPECT_TRUE(newShown);
}

TEST_F(FileDlg, pathTokens) {
  TfilePicker p(nullptr);
  p.projectDir = "/proj";
  p.links = {"survey=/data/survey", "sub=<root>sub"};
  struct Case {
    const char* id;
    const char* in;
    const char* out;
  } de[] = {
      {"root", "<root>x.dra", "/proj/x.dra"},
      {"parent", "<PARENT>x.dra", "/proj/x.dra"},
      {"empty token", "<>x.dra", ""},
      {"plain", "x.dra", "x.dra"},
      {"store", "<survey>a.shp", "/data/survey/a.shp"},
      {"unknown", "<nope>a", ""},
  };
  for (const Case& c : de) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(p.deTokenIze(c.in), c.out);
  }
  EXPECT_EQ(p.tokenIze("/proj/sub/a.dra"), "<sub>a.dra"); // the longer folder wins
  EXPECT_EQ(p.tokenIze("/proj/a.dra"), "<root>a.dra");
  EXPECT_EQ(p.tokenIze("/data/survey/b.shp"), "<survey>b.shp");
  EXPECT_EQ(p.tokenIze("/elsewhere/b.shp"), "/elsewhere/b.shp");
}
