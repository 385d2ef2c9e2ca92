// The symbol editing canvas on a real X server: a person draws and edits a
// symbol with the pointer (xdotool under xvfb-run, as in the control
// toolkit's real-window tests); each change is read back through the
// symbol's definition text and the window is judged against its screenshot.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/r_DataSymbols.h"
#include "editors/r_symbolEdit.h"
#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

namespace {

// A small metafile whose filled square covers its frame.
const char* const symbolCanvasXvfbMetafileHex =
    "0100000058000000000000000000000028000000280000000000000000000000900100009001"
    "000020454D4600000100940100001100000008000000000000000000000000000000E8030000"
    "E8030000640000006400000027000000180000000100000000000000FF000000000000002500"
    "00000C00000001000000260000001C0000000200000000000000030000000000000000FF0000"
    "250000000C000000020000002B00000018000000020000000200000014000000140000002A00"
    "0000180000000A0000000A0000001E0000001E0000003B000000080000001B00000010000000"
    "0000000000000000360000001000000028000000000000003600000010000000280000002800"
    "0000360000001000000000000000280000003D000000080000003C000000080000003E000000"
    "1800000000000000000000000000000000000000020000003C00000000000000000000000000"
    "00000000000004000000DC0000002C010000040100000401000054010000540100007C010000"
    "2C0100000E00000014000000000000001000000014000000";

// The sounds the program plays, seen as the wave files it opens: while it
// lasts, the resource folder is a folder of its own holding short silent
// waves, watched with inotify.
class SymbolCanvasXvfbSounds {
public:
  SymbolCanvasXvfbSounds() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string dir = kvtest::freshDir("sounds");
    const std::string wave = std::string("RIFF\x64\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24) +
                             std::string("\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x40\0\0\0", 20) +
                             std::string(64, '\0');
    for (const char* name : {"sound_delete", "sound_beep"})
      kvtest::writeFile(dir + name + ".wav", wave);
    keptDir = os.resourcedir;
    keptQuiet = os.nosounds;
    os.resourcedir = dir;
    os.nosounds = false;
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0) inotify_add_watch(fd, dir.c_str(), IN_OPEN);
  }
  ~SymbolCanvasXvfbSounds() {
    if (fd >= 0) ::close(fd);
    os.resourcedir = keptDir;
    os.nosounds = keptQuiet;
  }
  SymbolCanvasXvfbSounds(const SymbolCanvasXvfbSounds&) = delete;
  SymbolCanvasXvfbSounds& operator=(const SymbolCanvasXvfbSounds&) = delete;
  bool watching() const { return fd >= 0; }
  // The names of the sound files opened since the last call, in order.
  std::vector<std::string> opened() {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
      for (ssize_t i = 0; i < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + i);
        if (ev->len > 0) names.emplace_back(ev->name);
        i += ssize_t(sizeof(inotify_event) + ev->len);
      }
    return names;
  }

private:
  int fd = -1;
  std::string keptDir;
  bool keptQuiet = false;
};

class RealXSymbolCanvas : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    saved = std::move(customSymbols);
    customSymbols = std::make_unique<TcustomSymbols>();
    engine = std::make_unique<TmicroStyle>("");
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 760, 480);
    bar = new TeditCtrl2(form.get());
    bar->SetBounds(0, 0, 240, 452);
    editor = new TsymbolEditor(form.get());
    editor->ms = engine.get();
    bar->setCanvas(editor);
    editor->SetBounds(300, 0, 452, 452);
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
    symbol.name = "drawn";
    editor->setelements(&symbol);
    kvui::settle();
  }
  void TearDown() override {
    kvui::RealXTest::TearDown();
    form.reset();
    engine.reset();
    if (saved) customSymbols = std::move(saved);
  }
  // The screen point of a symbol-unit point.
  TPoint screen(double x, double y) {
    const TPoint p = editor->toPixel(x, y);
    return editor->ClientToScreen({1 + p.x, 1 + p.y});
  }
  bool moveTo(TPoint p) {
    return kvui::xdo({"mousemove", std::to_string(p.x), std::to_string(p.y)});
  }
  bool clickAt(TPoint p, int button = 1) {
    return moveTo(p) && kvui::xdo({"click", std::to_string(button)});
  }
  // Hovers at `from` (so the edit tool finds what lies there), presses,
  // moves through `via` and releases at the last point.
  bool drag(TPoint from, std::initializer_list<TPoint> via) {
    if (!moveTo({from.x + 1, from.y}) || !moveTo(from) || !kvui::xdo({"mousedown", "1"}))
      return false;
    for (TPoint p : via)
      if (!moveTo(p)) return false;
    return kvui::xdo({"mouseup", "1"});
  }
  // The symbol as its definition reads back.
  std::string reread() {
    TsymbolElements back;
    back.setdef(symbol.getdef());
    return back.getdef();
  }
  std::unique_ptr<TcustomSymbols> saved;
  std::unique_ptr<TmicroStyle> engine;
  std::unique_ptr<Tform> form;
  TeditCtrl2* bar = nullptr;
  TsymbolEditor* editor = nullptr;
  TsymbolElements symbol;
};

} // namespace

TEST(XvfbSymbolCanvas, DrawnAndEditedWithThePointer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXSymbolCanvas.*", 3));
}

// The point tool's star, a polygon of three clicks and a right click, the
// order buttons at either end, the colour button's caption, a circle drag
// too short to count, and the insertion point's centre box.
TEST_F(RealXSymbolCanvas, toolsMakeTheirElements) {
  bar->setTool(1);
  ASSERT_TRUE(clickAt(screen(20, 30)));
  ASSERT_EQ(symbol.getcount(), 1);
  EXPECT_EQ(symbol.getitem(0)->symbol, 7);
  EXPECT_DOUBLE_EQ(symbol.getitem(0)->radius, 50);
  EXPECT_DOUBLE_EQ(bar->sizeBox->getpos(), 50);
  ASSERT_NE(bar->sy, nullptr);
  EXPECT_EQ(bar->widBox->Visible(), bar->sy->getHasLines());
  EXPECT_EQ(bar->colourBut->caption(), "Line colour");
  bar->setTool(6);
  for (TPoint p : {screen(-60, -60), screen(60, -60), screen(0, 60)}) ASSERT_TRUE(clickAt(p));
  ASSERT_TRUE(clickAt(screen(0, 0), 3));
  ASSERT_EQ(symbol.getcount(), 2);
  const TelementRec& poly = *symbol.getitem(1);
  ASSERT_EQ(poly.xy.size(), 4u);
  EXPECT_EQ(poly.xy.back(), poly.xy.front());
  EXPECT_NEAR(poly.xy[1].x, 60, editor->mpp());
  EXPECT_EQ(bar->colourBut->caption(), "Line colour");
  // The new polygon is the topmost element: it cannot come forward.
  ASSERT_EQ(bar->ele(), symbol.getitem(1));
  EXPECT_FALSE(bar->upbut->enabled());
  EXPECT_TRUE(bar->downBut->enabled());
  // The star, chosen with the edit tool, is the bottom one.
  bar->setTool(99);
  ASSERT_TRUE(moveTo(screen(21, 30)) && clickAt(screen(20, 30)));
  ASSERT_EQ(bar->ele(), symbol.getitem(0));
  EXPECT_TRUE(bar->upbut->enabled());
  EXPECT_FALSE(bar->downBut->enabled());
  EXPECT_EQ(symbol.getcount(), 2);
  bar->setTool(20);
  EXPECT_EQ(bar->colourBut->caption(), "Font colour");
  // A circle drag of 4 pixels adds nothing and beeps.
  bar->setTool(24);
  EXPECT_EQ(bar->colourBut->caption(), "Line colour");
  const TPoint c = screen(0, 0);
  {
    SymbolCanvasXvfbSounds sounds;
    ASSERT_TRUE(sounds.watching());
    ASSERT_TRUE(moveTo(c) && kvui::xdo({"mousedown", "1"}) && moveTo({c.x + 4, c.y + 4}) &&
                kvui::xdo({"mouseup", "1"}));
    EXPECT_EQ(sounds.opened(), std::vector<std::string>{"sound_beep.wav"});
  }
  EXPECT_EQ(symbol.getcount(), 2);
  bar->setTool(98);
  ASSERT_TRUE(clickAt({c.x + 2, c.y - 3}));
  EXPECT_EQ(symbol.insertx, 0);
  EXPECT_EQ(symbol.inserty, 0);
  EXPECT_EQ(reread(), symbol.getdef());
  ASSERT_TRUE(moveTo(editor->ClientToScreen({-20, -20})));
  EXPECT_TRUE(kvui::matchesGolden(*form, "tests/editors/golden/", "symbol_canvas_tools", 60));
}

// A closed ring's first vertex drags and deletes with its closing point; a
// middle vertex dragged onto its neighbour shows the red circle and is
// deleted on release with the delete sound, unless the pointer moves away
// first; a drag on a stretch inserts one vertex; an ellipse, a bitmap and a
// metafile move by their centres.
TEST_F(RealXSymbolCanvas, verticesAndElementsFollowDrags) {
  TelementRec& line = *symbol.getitem(symbol.add());
  line.obType = 2;
  line.linewidth = 4;
  line.xy = {{-80, 80}, {0, 80}, {80, 80}};
  TelementRec& ell = *symbol.getitem(symbol.add());
  ell.obType = 27;
  ell.cx = -40;
  ell.cy = -20;
  ell.width = 50;
  ell.height = 30;
  ell.fillColour = 0xFF00;
  TelementRec& ring = *symbol.getitem(symbol.add());
  ring.obType = 6;
  ring.fillColour = 0xFF;
  ring.colour = 0;
  ring.linewidth = 4;
  ring.xy = {{20, -80}, {80, -80}, {80, -20}, {20, -20}, {20, -80}};
  // A bitmap and a metafile, each 40 units wide.
  TelementRec& pic = *symbol.getitem(symbol.add());
  pic.obType = 70;
  pic.cx = -60;
  pic.cy = -70;
  pic.radius = 20;
  TdibSection blue(4, 4, 24);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) blue.setPixel(x, y, 0xFF0000);
  pic.bm = std::make_unique<std::vector<uint8_t>>();
  ASSERT_TRUE(encodeImage(TimageFormat::bmp, blue, *pic.bm));
  TsymbolElements parsed;
  parsed.setdef(std::string("1000001=m;metafile,40,20,20,") + symbolCanvasXvfbMetafileHex);
  ASSERT_EQ(parsed.getcount(), 1);
  TelementRec& meta = *symbol.getitem(symbol.add());
  meta.assign(*parsed.getitem(0));
  editor->redraw();
  bar->setTool(99);
  // The first vertex drags its closing point along.
  ASSERT_TRUE(drag(screen(20, -80), {screen(15, -75), screen(10, -70)}));
  ASSERT_EQ(ring.xy.size(), 5u);
  EXPECT_NEAR(ring.xy[0].x, 10, 2 * editor->mpp());
  EXPECT_NEAR(ring.xy[0].y, -70, 2 * editor->mpp());
  EXPECT_EQ(ring.xy.back(), ring.xy.front());
  // Deleting it by key: the closing point copies the new first vertex.
  {
    const TPoint q = screen(ring.xy[0].x, ring.xy[0].y);
    ASSERT_TRUE(moveTo({q.x + 1, q.y}) && moveTo(q));
  }
  EXPECT_EQ(editor->vertexHit, 0);
  ASSERT_TRUE(kvui::xdo({"key", "Delete"}));
  ASSERT_EQ(ring.xy.size(), 4u);
  EXPECT_EQ(ring.xy.front(), (xyrec{80, -80}));
  EXPECT_EQ(ring.xy.back(), ring.xy.front());
  // Within 6 pixels of its neighbour the middle vertex shows the red
  // circle; moving away before the release keeps it.
  ASSERT_TRUE(moveTo(screen(1, 80)) && moveTo(screen(0, 80)) && kvui::xdo({"mousedown", "1"}));
  ASSERT_TRUE(moveTo(screen(40, 80)) && moveTo(screen(78, 80)));
  EXPECT_TRUE(editor->dropVertex);
  ASSERT_TRUE(moveTo(screen(0, 60)));
  EXPECT_FALSE(editor->dropVertex);
  {
    SymbolCanvasXvfbSounds sounds;
    ASSERT_TRUE(kvui::xdo({"mouseup", "1"}));
    EXPECT_EQ(sounds.opened(), std::vector<std::string>{});
  }
  ASSERT_EQ(line.xy.size(), 3u);
  EXPECT_NEAR(line.xy[1].y, 60, 2 * editor->mpp());
  ASSERT_TRUE(moveTo(screen(1, 60)) && moveTo(screen(0, 60)) && kvui::xdo({"mousedown", "1"}));
  ASSERT_TRUE(moveTo(screen(40, 70)) && moveTo(screen(78, 80)));
  EXPECT_TRUE(editor->dropVertex);
  EXPECT_TRUE(kvui::matchesGolden(*form, "tests/editors/golden/", "symbol_canvas_drop", 60));
  {
    SymbolCanvasXvfbSounds sounds;
    ASSERT_TRUE(sounds.watching());
    ASSERT_TRUE(kvui::xdo({"mouseup", "1"}));
    EXPECT_EQ(sounds.opened(), std::vector<std::string>{"sound_delete.wav"});
  }
  EXPECT_EQ(line.xy.size(), 2u);
  EXPECT_FALSE(editor->dropVertex);
  ASSERT_TRUE(drag(screen(-40, 80), {screen(-40, 60), screen(-30, 40)}));
  ASSERT_EQ(line.xy.size(), 3u);
  EXPECT_NEAR(line.xy[1].x, -30, 2 * editor->mpp());
  EXPECT_NEAR(line.xy[1].y, 40, 2 * editor->mpp());
  for (TelementRec* e : {&ell, &pic, &meta}) {
    SCOPED_TRACE(e->obType);
    const double x0 = e->cx, y0 = e->cy;
    ASSERT_TRUE(drag(screen(x0, y0), {screen(x0 + 5, y0 - 10), screen(x0 + 10, y0 - 20)}));
    EXPECT_NEAR(e->cx, x0 + 10, 2 * editor->mpp());
    EXPECT_NEAR(e->cy, y0 - 20, 2 * editor->mpp());
  }
  EXPECT_EQ(reread(), symbol.getdef());
  ASSERT_TRUE(moveTo(editor->ClientToScreen({-20, -20})));
  EXPECT_TRUE(kvui::matchesGolden(*form, "tests/editors/golden/", "symbol_canvas_edited", 60));
}

// The lists of the element controls, picked with the mouse: a point
// element's symbol type, and a text element's character and font.
TEST_F(RealXSymbolCanvas, picksFromTheListsChangeTheElement) {
  bar->setTool(1);
  ASSERT_TRUE(clickAt(screen(20, 30)));
  ASSERT_EQ(symbol.getcount(), 1);
  ASSERT_TRUE(bar->symbolBox->Visible());
  ASSERT_GE(bar->symbolBox->Count(), 2);
  const int row = bar->symbolBox->getIndex() == 1 ? 2 : 1;
  const int32_t type = bar->symbolBox->getID(row);
  ASSERT_NE(type, symbol.getitem(0)->symbol);
  ASSERT_TRUE(kvui::xChoose(*bar->symbolBox, row));
  EXPECT_EQ(symbol.getitem(0)->symbol, type);

  TelementRec& text = *symbol.getitem(symbol.add());
  text.obType = 20; // a text element
  text.textstr = "A";
  bar->setele(&text);
  kvui::settle();
  ASSERT_TRUE(bar->charBox->Visible());
  ASSERT_GE(bar->charBox->Count(), 2);
  // The row above the selected one: the list opens with the selection in view
  // at its foot.
  ASSERT_GE(bar->charBox->getIndex(), 1);
  const int at = bar->charBox->getIndex() - 1;
  std::string want;
  const int32_t code = bar->charBox->getID(at);
  ASSERT_GT(code, 32);
  ASSERT_LT(code, 128);
  want += char(code);
  ASSERT_TRUE(kvui::xChoose(*bar->charBox, at));
  EXPECT_EQ(text.textstr, want);
  ASSERT_GE(bar->fontBox->Count(), 2);
  const int font = bar->fontBox->getIndex() == 1 ? 0 : 1;
  ASSERT_TRUE(kvui::xChoose(*bar->fontBox, font));
  EXPECT_EQ(text.fontname, bar->fontBox->Strings(font));
}
