// Custom point symbols: where a set's symbols come from (the chooser), the
// manager's commands (new, duplicate, reorder, delete, sort, import copies,
// export) and the change event they raise, the editing canvas driven by
// pointer and key input (tools, vertex editing, drags of every kind, a
// canvas without an element bar), and the two pick lists.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"

using namespace korvane;

namespace {

// A small metafile: a frame of 1000 x 1000 with one filled rectangle.
const char* const symbolEditMetafileHex =
    "0100000058000000000000000000000028000000280000000000000000000000900100009001"
    "000020454D4600000100940100001100000008000000000000000000000000000000E8030000"
    "E8030000640000006400000027000000180000000100000000000000FF000000000000002500"
    "00000C00000001000000260000001C0000000200000000000000030000000000000000FF0000"
    "250000000C000000020000002B00000018000000020000000200000014000000140000002A00"
    "0000180000000A0000000A0000001E0000001E0000003B000000080000001B00000010000000"
    "00000000000000003600000010000000C8000000000000003600000010000000C8000000C800"
    "0000360000001000000000000000C80000003D000000080000003C000000080000003E000000"
    "1800000000000000000000000000000000000000020000003C00000000000000000000000000"
    "00000000000004000000DC0000002C010000040100000401000054010000540100007C010000"
    "2C0100000E00000014000000000000001000000014000000";

class SymbolEditTest : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    dir = kvtest::freshDir("symbols");
    saved = std::move(customSymbols);
    customSymbols = std::make_unique<TcustomSymbols>();
    engine = std::make_unique<TmicroStyle>("");
    engine->library().symbolsOption = symbols_internal;
    if (engine->fsymbols) engine->fsymbols->StyleSetSymbols = engine->library().getSSS();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 1000, 700);
    form->Show();
    Application().SetMainForm(form.get());
    Application().ProcessMessages();
  }
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
    form.reset();
    engine.reset();
    customSymbols = std::move(saved);
  }
  TcustomSymbols& own() { return *engine->library().intStyleSetSymbols; }
  void addSymbols(TcustomSymbols& store, std::initializer_list<const char*> names) {
    for (const char* n : names) store.add(std::string(n) + ";circle,0,0,40,0:-1,2.5");
  }
  void pump() { Application().ProcessMessages(); }
  std::string dir;
  std::unique_ptr<TcustomSymbols> saved;
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
};

// ---- the chooser ----

TEST_F(SymbolEditTest, ChooserFollowsAndWritesTheSetsSymbolOption) {
  kvtest::writeFile(dir + "set.symbols", "[symbols]\n1000001=from file;circle,0,0,40,0:-1,2.5\n");
  TmicroLibrary& lib = engine->library();
  lib.symbolsOption = symbols_file;
  lib.symbolsFile = dir + "set.symbols";
  int changes = 0;
  auto* page = new TsymbolSetEdit(form.get(), engine.get(), 0);
  page->onChanged = [&](void*) { ++changes; };
  page->SetBounds(0, 0, 950, 600);
  pump();
  EXPECT_EQ(page->choice(), 2);
  EXPECT_TRUE(page->openBut->enabled());
  EXPECT_EQ(page->fname, dir + "set.symbols");
  EXPECT_FALSE(page->sep->tabs->Visible());
  EXPECT_TRUE(page->sep->listBox->readonly);
  ASSERT_EQ(page->sep->listBox->Count(), 1);
  EXPECT_EQ(page->sep->listBox->Strings(0), "from file");
  // Own symbols: the tabs show and the list is editable.
  page->choose(3);
  EXPECT_EQ(lib.symbolsOption, symbols_internal);
  EXPECT_TRUE(lib.symbolsFile.empty());
  EXPECT_TRUE(page->sep->tabs->Visible());
  EXPECT_FALSE(page->sep->listBox->readonly);
  EXPECT_FALSE(page->openBut->enabled());
  // The program-wide symbols: read-only, the system store listed.
  addSymbols(*customSymbols, {"system one", "system two"});
  page->choose(1);
  EXPECT_EQ(lib.symbolsOption, symbols_system);
  EXPECT_FALSE(page->sep->tabs->Visible());
  EXPECT_TRUE(page->sep->listBox->readonly);
  EXPECT_EQ(page->sep->listBox->Count(), 2);
  // The file choice opens the picker at once; abandoning it with no file
  // chosen goes back to choice 1.
  page->fname.clear();
  page->openBut->onBrowse = [](void*) {}; // the picker's stand-in: no file chosen
  page->choose(2);
  EXPECT_EQ(page->choice(), 2);
  ASSERT_TRUE(page->openBut->onAbort);
  page->openBut->onAbort(page->openBut); // the picker closed without a file
  EXPECT_EQ(page->choice(), 1);
  EXPECT_EQ(lib.symbolsOption, symbols_system);
  // A file chosen: choice 2 with its symbols.
  page->chooseFile(dir + "set.symbols");
  EXPECT_EQ(page->choice(), 2);
  EXPECT_EQ(lib.symbolsOption, symbols_file);
  EXPECT_EQ(page->sep->listBox->Count(), 1);
  // Every choice raised the change event and marked the set changed.
  EXPECT_GE(changes, 4);
  EXPECT_TRUE(lib.changed);
}

TEST_F(SymbolEditTest, ChooserWithoutAChoiceNeverChangesTheOption) {
  for (int32_t option : {1, 2}) {
    SCOPED_TRACE(option);
    engine->library().symbolsOption = symbols_system;
    auto* page = new TsymbolSetEdit(form.get(), engine.get(), option);
    page->SetBounds(0, 0, 950, 600);
    pump();
    EXPECT_FALSE(page->sysBox->Visible());
    EXPECT_FALSE(page->fileBox->Visible());
    EXPECT_FALSE(page->styleBox->Visible());
    EXPECT_FALSE(page->openBut->Visible());
    page->choose(3);
    page->chooseFile(dir + "none.symbols");
    EXPECT_EQ(engine->library().symbolsOption, symbols_system);
    delete page;
  }
}

// ---- the manager ----

class SymbolManagerTest : public SymbolEditTest {
protected:
  void SetUp() override {
    SymbolEditTest::SetUp();
    page = new TsymbolEditPage(form.get(), engine.get(), 0);
    page->SetBounds(0, 0, 950, 600);
    page->onChanged = [this](void*) { ++changes; };
    pump();
    sm = page->sm;
  }
  std::vector<std::string> names() {
    std::vector<std::string> r;
    for (int32_t i = 0; i < own().getcount(); ++i) r.push_back(own().getItem(i)->name);
    return r;
  }
  TsymbolEditPage* page = nullptr;
  TsymManage* sm = nullptr;
  int changes = 0;
};

TEST_F(SymbolManagerTest, NewSymbolsGoAtTheEndOrBeforeTheCurrentOne) {
  addSymbols(own(), {"a", "b", "c"});
  page->setMs(engine.get());
  struct Case {
    const char* id;
    int32_t current, at;
  } cases[] = {{"none-current", -1, 3}, {"third-current", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    page->setMs(engine.get());
    const int32_t before = own().getcount();
    sm->setIndex(c.current);
    changes = 0;
    ASSERT_TRUE(sm->importSymbol(1));
    EXPECT_EQ(own().getcount(), before + 1);
    EXPECT_EQ(sm->findex, c.at);
    EXPECT_EQ(page->listBox->ItemIndex(), c.at);
    EXPECT_EQ(own().getItem(c.at)->name, "New");
    EXPECT_EQ(page->listBox->getID(c.at), own().getItem(c.at)->code);
    EXPECT_GE(own().getItem(c.at)->code, customSymbolBase);
    if (c.current == 2) {
      EXPECT_EQ(own().getItem(3)->name, "c");
    }
    EXPECT_EQ(changes, 1);
    own().delete_(c.at);
  }
}

TEST_F(SymbolManagerTest, EveryCommandRaisesTheChangeEvent) {
  addSymbols(own(), {"Beta", "alpha", "Gamma"});
  page->setMs(engine.get());
  sm->setIndex(1);
  changes = 0;
  sm->duplicate();
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(own().getcount(), 4);
  TsymbolElements* a = own().getItem(1);
  TsymbolElements* copy = own().getItem(2);
  EXPECT_EQ(sm->findex, 2);
  EXPECT_EQ(copy->name, "alpha");
  EXPECT_NE(copy->code, a->code);
  EXPECT_GE(copy->code, customSymbolBase);
  EXPECT_EQ(copy->getcount(), a->getcount());
  const std::string adef = a->getdef(), cdef = copy->getdef();
  EXPECT_EQ(adef.substr(adef.find('=')), cdef.substr(cdef.find('=')));
  sm->moveBy(-1);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(sm->findex, 1);
  sm->moveBy(1);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(page->listBox->Strings(2), own().getItem(2)->name);
  sm->sortByName();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "alpha", "Beta", "Gamma"}));
  EXPECT_EQ(sm->findex, -1);
  sm->setIndex(0);
  sm->deleteCurrent();
  EXPECT_EQ(changes, 5);
}

TEST_F(SymbolManagerTest, DeletingTheOnlySymbolLeavesNothingToEditOrExport) {
  addSymbols(own(), {"only"});
  page->setMs(engine.get());
  sm->setIndex(0);
  EXPECT_FALSE(page->editT->grayed);
  EXPECT_TRUE(sm->exportBut->enabled());
  sm->deleteCurrent();
  EXPECT_EQ(own().getcount(), 0);
  EXPECT_EQ(page->listBox->Count(), 0);
  EXPECT_EQ(sm->findex, -1);
  EXPECT_TRUE(page->editT->grayed);
  EXPECT_EQ(page->tabs->getname(page->tabs->indexOf(page->editT)), "Edit symbol");
  EXPECT_FALSE(sm->exportBut->enabled());
  EXPECT_FALSE(sm->delBut->enabled());
}

// A style refers to a symbol by its code: after sorting, each code still
// draws the same pixels.
TEST_F(SymbolManagerTest, SortingKeepsWhatEachCodeDraws) {
  own().add("zeta;rectangle,-50,-50,50,50,255:255");
  own().add("Alpha;circle,0,0,60,16711680:-1,8");
  own().add("mid;line,10,0,2,-90,-90,90,90");
  page->setMs(engine.get());
  std::vector<int32_t> codes;
  for (int32_t i = 0; i < own().getcount(); ++i) codes.push_back(own().getItem(i)->code);
  auto draw = [&] {
    std::string all;
    for (int32_t code : codes) {
      Tbitmap b(64, 64);
      b.Canvas().Brush.Color = TColor(0xFFFFFF);
      b.Canvas().FillRect(TRect{0, 0, 64, 64});
      engine->fsymbols->DrawSymbol(b.Canvas(), 32, 32, 60, 2, -1, -1, 0.0,
                                   engine->fsymbols->getSymbol(code));
      for (int32_t y = 0; y < 64; ++y) all.append(reinterpret_cast<char*>(b.ScanLine(y)), 64 * 3);
    }
    return all;
  };
  const std::string before = draw();
  sm->sortByName();
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "mid", "zeta"}));
  EXPECT_EQ(draw(), before);
}

TEST_F(SymbolManagerTest, ImportCopiesReplaceHeldCodesInPlaceAndAppendNewOnes) {
  own().add("1000001", "first;circle,0,0,10,0:-1,2.5");
  own().add("1000002", "second;circle,0,0,20,0:-1,2.5");
  page->setMs(engine.get());
  kvtest::writeFile(dir + "in.symbols", "[symbols]\n1000001=first again;circle,0,0,77,0:-1,2.5\n"
                                        "1000555=newcomer;circle,0,0,30,0:-1,2.5\n");
  sm->readImport(dir + "in.symbols");
  ASSERT_EQ(sm->listBox2->Count(), 2);
  EXPECT_FALSE(sm->copyBut->enabled());
  sm->listBox2->SetSelected(0, true);
  sm->listBox2->SetSelected(1, true);
  sm->UpdateButtons();
  EXPECT_TRUE(sm->copyBut->enabled());
  changes = 0;
  sm->copySelected();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"first again", "second", "newcomer"}));
  EXPECT_EQ(own().getItem(0)->code, 1000001);
  EXPECT_DOUBLE_EQ(own().getItem(0)->getitem(0)->radius, 77);
  EXPECT_EQ(own().getItem(2)->code, 1000555);
  EXPECT_EQ(page->listBox->Count(), 3);
  EXPECT_FALSE(sm->copyBut->enabled());
}

TEST_F(SymbolManagerTest, CharactersAndDrawingsBecomeSymbolsOrSayWhyNot) {
  page->setMs(engine.get());
  EXPECT_TRUE(sm->newFromCharacter(U'O', "Liberation Sans", false, false));
  ASSERT_EQ(own().getcount(), 1);
  EXPECT_EQ(own().getItem(0)->name, "Liberation Sans:79");
  ASSERT_EQ(own().getItem(0)->getcount(), 1);
  EXPECT_EQ(own().getItem(0)->getitem(0)->xy[0].x, -999);
  EXPECT_FALSE(sm->newFromCharacter(U' ', "Liberation Sans", false, false));
  EXPECT_NE(sm->lastError.find("no outline"), std::string::npos);
  kvtest::writeFile(dir + "not.dra", "not a drawing");
  EXPECT_FALSE(sm->newFromDrawingFile(dir + "not.dra"));
  EXPECT_EQ(own().getcount(), 1);
}

TEST_F(SymbolManagerTest, AListClickWithNoRowLeavesTheEditPageEmpty) {
  addSymbols(own(), {"a", "b"});
  page->setMs(engine.get());
  sm->setIndex(0);
  page->tabs->setSel(page->editT);
  page->doclick(page->editT);
  ASSERT_NE(page->se, nullptr);
  EXPECT_EQ(page->se->felements, own().getItem(0));
  page->listBox->SetItemIndex(-1);
  page->doclick(page->listBox);
  EXPECT_EQ(page->se->felements, nullptr);
  EXPECT_EQ(page->se->editor->elements(), nullptr);
  EXPECT_FALSE(page->se->editCtrl->Enabled());
}

// ---- files ----

TEST_F(SymbolManagerTest, ExportsReadAsSettingsAndImportBackIdentical) {
  addSymbols(own(), {"one", "two; with, separators", "three"});
  own().add("1000009", "t;text,0,0,50,0:-1,\"A\",\"Arial\"");
  const std::string file = dir + "out.symbols";
  ASSERT_TRUE(sm->exportTo(file));
  const auto r =
      kvtest::runTool({access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3", "-c",
                       "import configparser,sys\n"
                       "c = configparser.ConfigParser(interpolation=None)\n"
                       "c.optionxform = str\n"
                       "c.read(sys.argv[1])\n"
                       "print(c.sections())\n"
                       "for k, v in c['symbols'].items(): print(k, v.split(';')[0])\n",
                       file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "['symbols']");
  int lines = 0;
  for (size_t p = r.out.find('\n'); p != std::string::npos && p + 1 < r.out.size();
       p = r.out.find('\n', p + 1)) {
    EXPECT_GE(std::stol(r.out.substr(p + 1)), customSymbolBase);
    ++lines;
  }
  EXPECT_EQ(lines, 4);
  TcustomSymbols back(file);
  ASSERT_EQ(back.getcount(), own().getcount());
  for (int32_t i = 0; i < back.getcount(); ++i)
    EXPECT_EQ(back.getItem(i)->getdef(), own().getItem(i)->getdef());
}

TEST_F(SymbolManagerTest, AFailedExportSaysSoAndKeepsTheOldFile) {
  addSymbols(own(), {"one"});
  // A folder that cannot be written: its parent is a plain file.
  kvtest::writeFile(dir + "plain", "x");
  EXPECT_FALSE(sm->exportTo(dir + "plain/out.symbols"));
  EXPECT_FALSE(sm->lastError.empty());
  if (geteuid() != 0) {
    const std::string ro = dir + "ro/";
    ::mkdir(ro.c_str(), 0755);
    kvtest::writeFile(ro + "old.symbols", "old bytes");
    ::chmod(ro.c_str(), 0555);
    sm->lastError.clear();
    EXPECT_FALSE(sm->exportTo(ro + "old.symbols"));
    EXPECT_FALSE(sm->lastError.empty());
    EXPECT_EQ(kvtest::readFile(ro + "old.symbols"), "old bytes");
    ::chmod(ro.c_str(), 0755);
  }
}

// ---- the canvas ----

class SymbolCanvasTest : public SymbolEditTest {
protected:
  void SetUp() override {
    SymbolEditTest::SetUp();
    bar = new TeditCtrl2(form.get());
    bar->SetBounds(0, 0, 240, 452);
    editor = new TsymbolEditor(form.get());
    editor->ms = engine.get();
    bar->setCanvas(editor);
    editor->SetBounds(cx0, 0, 452, 452);
    pump();
    symbol.name = "drawn";
    editor->setelements(&symbol);
    editor->onChange = [this](void*) { ++changes; };
    pump();
  }
  // The form pixel of a symbol-unit point.
  TPoint at(double x, double y) {
    const TPoint p = editor->toPixel(x, y);
    return TPoint{cx0 + 1 + p.x, 1 + p.y};
  }
  void press(TPoint p, uint8_t which = SDL_BUTTON_LEFT) {
    kvui::move(*form, p.x, p.y);
    kvui::button(*form, p.x, p.y, true, which);
    pump();
  }
  void release(TPoint p, uint8_t which = SDL_BUTTON_LEFT) {
    kvui::button(*form, p.x, p.y, false, which);
    pump();
  }
  void clickAt(TPoint p, uint8_t which = SDL_BUTTON_LEFT) {
    press(p, which);
    release(p, which);
  }
  void dragTo(TPoint p) {
    kvui::move(*form, p.x, p.y);
    pump();
  }
  void roundTrips() {
    TsymbolElements back;
    back.setdef(symbol.getdef());
    EXPECT_EQ(back.getdef(), symbol.getdef());
  }
  const int32_t cx0 = 300;
  TeditCtrl2* bar = nullptr;
  TsymbolEditor* editor = nullptr;
  TsymbolElements symbol;
  int changes = 0;
};

TEST_F(SymbolCanvasTest, DrawingToolsMakeTheirElements) {
  bar->setTool(1);
  clickAt(at(20, 30));
  ASSERT_EQ(symbol.getcount(), 1);
  const TelementRec& star = *symbol.getitem(0);
  EXPECT_EQ(star.obType, 1);
  EXPECT_EQ(star.symbol, 7);
  EXPECT_DOUBLE_EQ(star.radius, 50);
  EXPECT_NEAR(star.cx, 20, editor->mpp());
  EXPECT_NEAR(star.cy, 30, editor->mpp());
  EXPECT_EQ(bar->ele(), symbol.getitem(0));
  EXPECT_DOUBLE_EQ(bar->sizeBox->getpos(), 50);
  ASSERT_NE(bar->sy, nullptr);
  EXPECT_EQ(bar->widBox->Visible(), bar->sy->getHasLines());
  EXPECT_EQ(bar->colourBut->caption(), "Line colour");
  // Three polygon clicks and a right click: a closed ring of four points.
  bar->setTool(6);
  clickAt(at(-60, -60));
  clickAt(at(60, -60));
  clickAt(at(0, 60));
  clickAt(at(0, 0), SDL_BUTTON_RIGHT);
  ASSERT_EQ(symbol.getcount(), 2);
  const TelementRec& poly = *symbol.getitem(1);
  ASSERT_EQ(poly.xy.size(), 4u);
  EXPECT_EQ(poly.xy.back(), poly.xy.front());
  // Bring forward is off for the last element, send back for the first.
  EXPECT_FALSE(bar->upbut->enabled());
  EXPECT_TRUE(bar->downBut->enabled());
  bar->setele(symbol.getitem(0));
  EXPECT_TRUE(bar->upbut->enabled());
  EXPECT_FALSE(bar->downBut->enabled());
  // A circle drag of 4 pixels adds nothing.
  bar->setTool(24);
  EXPECT_EQ(bar->colourBut->caption(), "Line colour");
  press(at(0, 0));
  const TPoint c = at(0, 0);
  release(TPoint{c.x + 4, c.y + 4});
  EXPECT_EQ(symbol.getcount(), 2);
  press(at(0, 0));
  release(at(30, 0));
  ASSERT_EQ(symbol.getcount(), 3);
  EXPECT_NEAR(symbol.getitem(2)->radius, 30, 2 * editor->mpp());
  bar->setTool(20);
  EXPECT_EQ(bar->colourBut->caption(), "Font colour");
  // The insertion point: the centre box gives exactly (0, 0).
  bar->setTool(98);
  const TPoint mid = at(0, 0);
  clickAt(TPoint{mid.x + 2, mid.y - 3});
  EXPECT_EQ(symbol.insertx, 0);
  EXPECT_EQ(symbol.inserty, 0);
  clickAt(at(40, -20));
  EXPECT_NEAR(symbol.insertx, 40, editor->mpp());
  EXPECT_NEAR(symbol.inserty, -20, editor->mpp());
  roundTrips();
}

TEST_F(SymbolCanvasTest, VerticesMoveDropAndDelete) {
  TelementRec& poly = *symbol.getitem(symbol.add());
  poly.obType = 6;
  poly.fillColour = 0xFF;
  poly.colour = 0;
  poly.linewidth = 4;
  poly.xy = {{-60, -60}, {60, -60}, {60, 60}, {-60, 60}, {-60, -60}};
  TelementRec& line = *symbol.getitem(symbol.add());
  line.obType = 2;
  line.linewidth = 4;
  line.xy = {{-80, 80}, {0, 80}, {80, 80}};
  editor->redraw();
  bar->setTool(99);
  // Dragging the first vertex moves the closing point with it.
  dragTo(at(-60, -60));
  press(at(-60, -60));
  dragTo(at(-70, -50));
  release(at(-70, -50));
  EXPECT_NEAR(poly.xy[0].x, -70, editor->mpp());
  EXPECT_EQ(poly.xy.back(), poly.xy.front());
  EXPECT_GT(changes, 0);
  // Deleting the first vertex by key: the closing point copies the new first.
  dragTo(at(poly.xy[0].x, poly.xy[0].y));
  {
    const TPoint q = at(poly.xy[0].x, poly.xy[0].y);
    dragTo(TPoint{q.x + 1, q.y});
    dragTo(q);
  }
  EXPECT_EQ(editor->vertexHit, 0);
  EXPECT_TRUE(editor->Focused());
  kvui::tap(*form, SDLK_DELETE);
  pump();
  ASSERT_EQ(poly.xy.size(), 4u);
  EXPECT_EQ(poly.xy.front(), (xyrec{60, -60}));
  EXPECT_EQ(poly.xy.back(), poly.xy.front());
  // A middle vertex dragged onto a neighbour is dropped on release; moving
  // away first cancels the drop.
  dragTo(at(0, 80));
  press(at(0, 80));
  dragTo(at(78, 80));
  EXPECT_TRUE(editor->dropVertex);
  dragTo(at(0, 60));
  EXPECT_FALSE(editor->dropVertex);
  dragTo(at(78.5, 80));
  EXPECT_TRUE(editor->dropVertex);
  release(at(78.5, 80));
  EXPECT_EQ(line.xy.size(), 2u);
  // A drag on a stretch inserts one vertex that follows the pointer.
  dragTo(at(-40, 80));
  press(at(-40, 80));
  dragTo(at(-40, 40));
  dragTo(at(-30, 30));
  release(at(-30, 30));
  ASSERT_EQ(line.xy.size(), 3u);
  EXPECT_NEAR(line.xy[1].x, -30, editor->mpp());
  EXPECT_NEAR(line.xy[1].y, 30, editor->mpp());
  // A click without movement on a vertex deletes it.
  dragTo(at(-30, 30));
  clickAt(at(-30, 30));
  EXPECT_EQ(line.xy.size(), 2u);
  roundTrips();
}

TEST_F(SymbolCanvasTest, AMoveDragMovesEveryKindOfElement) {
  TelementRec& ell = *symbol.getitem(symbol.add());
  ell.obType = 27;
  ell.cx = -40;
  ell.cy = 0;
  ell.width = 50;
  ell.height = 30;
  ell.fillColour = 0xFF00;
  TelementRec& circ = *symbol.getitem(symbol.add());
  circ.obType = 24;
  circ.cx = 40;
  circ.cy = 0;
  circ.radius = 25;
  circ.fillColour = 0xFF;
  // A bitmap and a metafile, each 40 units wide.
  TelementRec& pic = *symbol.getitem(symbol.add());
  pic.obType = 70;
  pic.cx = 0;
  pic.cy = 60;
  pic.radius = 20;
  TdibSection blue(4, 4, 24);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) blue.setPixel(x, y, 0xFF0000);
  pic.bm = std::make_unique<std::vector<uint8_t>>();
  ASSERT_TRUE(encodeImage(TimageFormat::bmp, blue, *pic.bm));
  TsymbolElements parsed;
  parsed.setdef(std::string("1000001=m;metafile,0,-60,20,") + symbolEditMetafileHex);
  ASSERT_EQ(parsed.getcount(), 1);
  TelementRec& meta = *symbol.getitem(symbol.add());
  meta.assign(*parsed.getitem(0));
  editor->redraw();
  bar->setTool(99);
  for (TelementRec* e : {&ell, &circ, &pic, &meta}) {
    SCOPED_TRACE(e->obType);
    const double x0 = e->cx, y0 = e->cy;
    dragTo(at(x0, y0));
    EXPECT_EQ(editor->boxHit, 1);
    press(at(x0, y0));
    dragTo(at(x0 + 10, y0 - 20));
    release(at(x0 + 10, y0 - 20));
    EXPECT_NEAR(e->cx, x0 + 10, editor->mpp());
    EXPECT_NEAR(e->cy, y0 - 20, editor->mpp());
  }
  roundTrips();
}

// A canvas on its own, as the Resources tab makes one: tools, clicks and
// hiding work, and hiding writes the edit into the program-wide store.
TEST_F(SymbolEditTest, ACanvasWithoutAnElementBarEditsTheProgramWideStore) {
  customSymbols->add("plain;circle,0,0,40,0:-1,2.5");
  TsymbolElements* s = customSymbols->getItem(0);
  auto* canvas = new TsymbolEditor(form.get());
  canvas->SetBounds(10, 10, 452, 452);
  pump();
  int changed = 0;
  canvas->onChange = [&](void*) { ++changed; };
  canvas->setelements(s);
  EXPECT_EQ(canvas->tool(), 2);
  auto at = [&](double x, double y) {
    const TPoint p = canvas->toPixel(x, y);
    return TPoint{11 + p.x, 11 + p.y};
  };
  for (const TPoint p : {at(-50, -50), at(50, 50)}) kvui::click(*form, p.x, p.y);
  kvui::click(*form, at(0, 0).x, at(0, 0).y, SDL_BUTTON_RIGHT);
  pump();
  ASSERT_EQ(s->getcount(), 2);
  EXPECT_EQ(s->getitem(1)->obType, 2);
  canvas->setTool(99);
  kvui::move(*form, at(0, 0).x, at(0, 0).y);
  pump();
  canvas->setvis(false);
  EXPECT_GT(changed, 0);
  TcustomSymbols::Tline& line = customSymbols->list[0];
  EXPECT_NE(line.text.find(";line,"), std::string::npos);
  canvas->setvis(true);
  canvas->setelements(nullptr);
  kvui::click(*form, at(0, 0).x, at(0, 0).y);
  pump();
}

// ---- the pickers ----

TEST_F(SymbolEditTest, PickListsOfferBuiltInsAndStoresInOrder) {
  ASSERT_TRUE(engine->fsymbols);
  TpickSymbol pick(100, 100, engine->fsymbols.get());
  TlistBox* lb = pick.list()->listBox();
  ASSERT_GT(lb->Count(), 3);
  for (int32_t i = 0; i < lb->Count(); ++i) {
    const int32_t id = lb->getID(i);
    EXPECT_TRUE(id != 15 && id != 999 && id != 1000 && id < customSymbolBase) << id;
  }
  TpickSymbol2 standard(nullptr);
  EXPECT_EQ(standard.list()->listBox()->Count(), lb->Count());
  TcustomSymbols store;
  addSymbols(store, {"first", "second", "third"});
  TpickSymbol2 custom(&store);
  TlistBox* cl = custom.list()->listBox();
  ASSERT_EQ(cl->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(cl->getID(i), store.getItem(i)->code);
  custom.list()->onShown = [&](void*) {
    TPopList2& pop = *custom.list();
    const TRect r = cl->ItemRect(1);
    const TPoint p = cl->ClientToScreen({r.left + 60, (r.top + r.bottom) / 2});
    const TPoint f = pop.ClientToScreen({0, 0});
    kvui::click(pop, p.x - f.x, p.y - f.y);
  };
  ASSERT_TRUE(custom.execute(nullptr));
  EXPECT_EQ(custom.resultID(), store.getItem(1)->code);
  EXPECT_GE(custom.resultID(), customSymbolBase);
  ASSERT_NE(custom.result(), nullptr);
  EXPECT_EQ(custom.result()->name, "second");
}

// With a word list installed the built-in names come translated; the
// store's names appear as stored.
TEST_F(SymbolEditTest, PickListsTranslateBuiltInNamesOnly) {
  ASSERT_TRUE(engine->fsymbols);
  kvtest::writeFile(dir + "words.txt",
                    "symbols.solid circle=\"rond plein\"\r\nsymbols.mine=\"pas le mien\"\r\n");
  std::unique_ptr<TStrings> keptWords = std::move(osText().flingua);
  const std::string keptFile = osText().flinguafile;
  osText().setLanguage(dir + "words.txt");
  auto rowsOf = [](TlistBox* lb) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < lb->Count(); ++i) r.push_back(lb->Strings(i));
    return r;
  };
  TpickSymbol pick(100, 100, engine->fsymbols.get());
  const std::vector<std::string> builtIn = rowsOf(pick.list()->listBox());
  TcustomSymbols store;
  addSymbols(store, {"mine"});
  TpickSymbol2 custom(&store);
  const std::vector<std::string> own = rowsOf(custom.list()->listBox());
  osText().flingua = std::move(keptWords);
  osText().flinguafile = keptFile;
  EXPECT_NE(std::find(builtIn.begin(), builtIn.end(), "rond plein"), builtIn.end());
  EXPECT_EQ(std::find(builtIn.begin(), builtIn.end(), "solid circle"), builtIn.end());
  EXPECT_EQ(own, std::vector<std::string>{"mine"});
}

} // namespace
