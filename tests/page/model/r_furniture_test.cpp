// The page model: boxes and their tree, the page file, drawing at pixels
// and the "print" and "load template" commands.
#include "page/model/r_furniture.h"

#include <filesystem>
#include <cmath>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "page/model/r_mapBox.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "project/r_macro.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class TfurnEnvironment : public ::testing::Environment {
public:
  void SetUp() override { createOs(); }
};
[[maybe_unused]] ::testing::Environment* const furnEnvironment =
    ::testing::AddGlobalTestEnvironment(new TfurnEnvironment);

std::string furnJoin(const TStrings& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TStrings furnLines(const std::string& text) {
  TStrings out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A page read from settings text.
void furnRead(Tfurniture& f, const std::string& text) {
  auto ini = TZQini::fromText(text);
  ASSERT_TRUE(f.LoadFromIni(f.root.get(), *ini)) << f.err();
}

Tpageitem* furnBox(Tpageitem* parent, double l, double t, double w, double h) {
  Tpageitem* b = parent->getItem(parent->add());
  b->leftmm = l;
  b->topmm = t;
  b->fwidth = w;
  b->fheight = h;
  return b;
}

} // namespace

// ---------------------------------------------------------------- page file

TEST(PageFile, OneBlankBoxIsWrittenLineForLine) {
  Tfurniture f;
  ASSERT_EQ(f.root->fwidth, 297);
  ASSERT_EQ(f.root->fheight, 210);
  furnBox(f.root.get(), 12, 12, 50, 30);
  TStrings list;
  f.SaveToList(f.root.get(), list);
  const TStrings expected = {"[page]",
                             "paper width=297.000000",
                             "paper height=210.000000",
                             "snap grid=0.00",
                             "max trim=5.00",
                             "min overlap=10.00",
                             "",
                             "[furniture-1]",
                             "parent=0",
                             "id=1",
                             "left mm=12.000000",
                             "top mm=12.000000",
                             "width mm=50.000000",
                             "height mm=30.000000",
                             "line width=0.200000",
                             "line colour=-1",
                             "panel colour=16777215",
                             "panel opacity=100",
                             "edges=30",
                             "anchor=top left",
                             "type=blank",
                             ""};
  EXPECT_EQ(list, expected);
}

// Every box type, nested, with the record lines of kinds built elsewhere
// written by hand: read and written again, line for line.
TEST(PageFile, EveryBoxTypeReadsAndWritesBackUnchanged) {
  const std::string text = R"([page]
paper width=420.000000
paper height=297.000000
snap grid=2.50
max trim=4.00
min overlap=12.00

[furniture-1]
parent=0
id=1
left mm=10.000000
top mm=10.000000
width mm=300.000000
height mm=250.000000
line width=0.500000
line colour=0
panel colour=16777215
panel opacity=100
edges=30
uid=7
anchor=top left,top right,bottom left,bottom right
type=map
scale=25000.000000
centre x=450000.000000
centre y=200000.000000
collar type=4
with grid=yes
top left text=<project title>

[furniture-2]
parent=1
id=2
left mm=5.000000
top mm=5.000000
width mm=60.000000
height mm=20.000000
arrow used=yes
arrow x mm=40.000000
arrow curve=30
arrow head=5
margin mm=2.000000
line width=0.200000
line colour=255
panel colour=65535
panel opacity=60
edges=6
anchor=bottom right
type=text
font=Arial,10,0
font size=2.500000
text=Hello <project name>

[furniture-3]
parent=1
id=3
left mm=200.000000
top mm=200.000000
width mm=30.000000
height mm=30.000000
line width=0.200000
line colour=-1
panel colour=-1
panel opacity=100
edges=30
anchor=top left
type=north
north type=2

[furniture-4]
parent=0
id=4
left mm=320.000000
top mm=10.000000
width mm=90.000000
height mm=40.000000
line width=0.200000
line colour=-1
panel colour=16777215
panel opacity=100
edges=30
anchor=top left
type=scale bar
scale type=2
max=5000.00
step=1000.00
justify=centre

[furniture-5]
parent=0
id=5
left mm=320.000000
top mm=60.000000
width mm=90.000000
height mm=100.000000
margin mm=2.000000
line width=0.200000
line colour=-1
panel colour=16777215
panel opacity=100
edges=30
anchor=top left
type=legend

[furniture-6]
parent=0
id=6
left mm=320.000000
top mm=170.000000
width mm=90.000000
height mm=40.000000
margin mm=2.000000
line width=0.200000
line colour=-1
panel colour=16777215
panel opacity=100
edges=30
anchor=top left
type=rtf
data=7B5C727466312068656C6C6F7D
embed=yes

[furniture-7]
parent=0
id=7
left mm=320.000000
top mm=220.000000
width mm=40.000000
height mm=30.000000
margin mm=2.000000
line width=0.200000
line colour=-1
panel colour=16777215
panel opacity=100
edges=30
fixed width=yes
centred horizontally=yes
filename=/nowhere/logo.png
uid=12
real size=yes
anchor=top left
type=image
caption=6C6F676F

[furniture-8]
parent=0
id=8
left mm=370.000000
top mm=220.000000
width mm=40.000000
height mm=30.000000
margin mm=2.000000
line width=0.200000
line colour=-1
panel colour=16777215
panel opacity=100
edges=30
filename=/nowhere/report.docx
uid=13
anchor=top left
type=word

[furniture-9]
parent=0
id=9
left mm=10.000000
top mm=265.000000
width mm=40.000000
height mm=20.000000
line width=0.200000
line colour=-1
panel colour=16777215
panel opacity=100
edges=30
anchor=top left
type=blank

)";
  Tfurniture f;
  furnRead(f, text);
  EXPECT_EQ(f.root->fwidth, 420);
  EXPECT_EQ(f.snapGrid, 2.5);
  ASSERT_EQ(f.root->getCount(), 7);
  EXPECT_EQ(f.root->getItem(0)->getCount(), 2);
  EXPECT_EQ(f.root->getItem(0)->getItem(0)->ftype, t_text);
  EXPECT_EQ(f.root->getItem(4)->filename, "/nowhere/logo.png"); // missing, but kept
  TStrings list;
  f.SaveToList(f.root.get(), list);
  EXPECT_EQ(furnJoin(list), text);

  // Python's configparser reads the sections with their keys and values.
  KV_NEED_TOOL("python3");
  const std::string file = kvtest::freshDir("page-cp") + "page.ini";
  ASSERT_TRUE(kvtest::writeFile(file, furnJoin(list)));
  auto r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\n"
       "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
       "c.read(sys.argv[1])\n"
       "print(c['page']['paper width'],c['furniture-2']['parent'],c['furniture-2']['arrow head'],"
       "c['furniture-7']['filename'],c['furniture-1']['anchor'],len(c.sections()))",
       file});
  EXPECT_EQ(r.out, "420.000000 1 5 /nowhere/logo.png top left,top right,bottom left,bottom right "
                   "10\n")
      << r.err;
}

TEST(PageFile, KeysAsRead) {
  const struct {
    const char* id;
    const char* lines;
    int32_t opacity, colour, linecolour;
    Tanchor anchor;
    double linewidth;
  } cases[] = {
      {"defaults", "", 100, 0xFFFFFF, -1, anchor_tl, 0.2},
      {"opacity-clamped-high", "panel opacity=150", 100, 0xFFFFFF, -1, anchor_tl, 0.2},
      {"opacity-clamped-low", "panel opacity=-20", 0, 0xFFFFFF, -1, anchor_tl, 0.2},
      {"older-keys-later-wins", "opacity=40\npanel opacity=30\nborder width=1.5\nborder colour=255",
       30, 0xFFFFFF, 255, anchor_tl, 1.5},
      {"anchor-two", "anchor=bottom right,top left", 100, 0xFFFFFF, -1, anchor_br | anchor_tl, 0.2},
      {"anchor-unknown", "anchor=middle", 100, 0xFFFFFF, -1, anchor_tl, 0.2},
      {"colour-none", "panel colour=none", 100, -1, -1, anchor_tl, 0.2},
      {"colour-rgb", "line colour=0,0,255", 100, 0xFFFFFF, 0xFF0000, anchor_tl, 0.2},
      {"not-a-number", "line width=abc\npanel opacity=x", 100, 0xFFFFFF, -1, anchor_tl, 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tpageitem b;
    b.loadFromList(furnLines(c.lines));
    EXPECT_EQ(b.opacity, c.opacity);
    EXPECT_EQ(b.colour, c.colour);
    EXPECT_EQ(b.linecolour, c.linecolour);
    EXPECT_EQ(b.fanchor, c.anchor);
    EXPECT_DOUBLE_EQ(b.linewidth, c.linewidth);
  }
  Tpageitem b; // "real size" only with a uid; no anchor written as top left
  b.realsize = true;
  b.fanchor = 0;
  TStrings out;
  b.saveToList(out);
  EXPECT_EQ(furnJoin(out).find("real size"), std::string::npos);
  EXPECT_NE(furnJoin(out).find("anchor=top left\n"), std::string::npos);
}

// A metafile box is written as an image and comes back as one; a box whose
// parent was not read before it goes on the paper, and the load counts it.
TEST(PageFile, MetafilesAndOrphans) {
  Tfurniture f;
  Tpageitem* e = f.root->getItem(f.root->add(t_emf));
  e->filename = "/x/pic.emf";
  TStrings list;
  f.SaveToList(f.root.get(), list);
  Tfurniture g;
  furnRead(g, furnJoin(list));
  ASSERT_EQ(g.root->getCount(), 1);
  EXPECT_EQ(g.root->getItem(0)->ftype, t_image);
  EXPECT_EQ(g.root->getItem(0)->filename, "/x/pic.emf");

  furnRead(g, "[page]\npaper width=100\n[furniture-1]\nparent=5\nid=1\n[furniture-2]\nparent=2\n"
              "id=2\n[furniture-3]\nparent=1\nid=3\n");
  ASSERT_EQ(g.root->getCount(), 2);
  EXPECT_EQ(g.root->getItem(0)->getCount(), 1);
  EXPECT_EQ(g.lastOrphans, 2);
}

TEST(PageFile, SavingIntoAProjectReplacesItsPageSections) {
  const std::string dir = kvtest::freshDir("page-ini");
  const std::string file = dir + "project.geo";
  std::string text = "[project]\nname=x\n\n[page]\npaper width=1\n\n";
  for (int i = 1; i <= 9; ++i) text += "[furniture-" + std::to_string(i) + "]\nparent=0\nid=1\n\n";
  text += "[layers]\ncount=0\n\n";
  ASSERT_TRUE(kvtest::writeFile(file, text));
  Tfurniture f;
  for (int i = 0; i < 3; ++i) furnBox(f.root.get(), 10 + 40 * i, 10, 30, 30);
  {
    TZQini ini(file);
    ASSERT_TRUE(f.saveToIni(ini)) << f.err();
    ASSERT_TRUE(ini.save());
  }
  TZQini back(file);
  TStrings names;
  back.ReadSections(names);
  EXPECT_EQ(names,
            (TStrings{"project", "layers", "page", "furniture-1", "furniture-2", "furniture-3"}));
}

// File names beside and above the project are stored as "<root>" and
// "<root parent>" and read back to the same paths.
TEST(PageFile, FileNamesRelativeToTheProject) {
  const std::string base = kvtest::freshDir("page-tok");
  std::filesystem::create_directories(base + "project");
  std::filesystem::create_directories(base + "other");
  const std::string file = base + "project/page.geo";
  ASSERT_TRUE(kvtest::writeFile(base + "project/logo.png", "x"));
  Tfurniture f;
  furnBox(f.root.get(), 10, 10, 20, 20)->filename = base + "project/logo.png";
  Tpageitem* b = furnBox(f.root.get(), 40, 10, 20, 20);
  b->ftype = t_image;
  b->filename = base + "other/a.png"; // missing: kept all the same
  {
    TZQini ini(file);
    ASSERT_TRUE(f.saveToIni(ini));
    ASSERT_TRUE(ini.save());
  }
  const std::string stored = kvtest::readFile(file);
  EXPECT_NE(stored.find("filename=<root>logo.png"), std::string::npos) << stored;
  EXPECT_NE(stored.find("filename=<root parent>other/a.png"), std::string::npos) << stored;
  TZQini ini(file);
  Tfurniture g;
  ASSERT_TRUE(g.LoadFromIni(g.root.get(), ini));
  ASSERT_EQ(g.root->getCount(), 2);
  EXPECT_EQ(g.root->getItem(0)->filename, base + "project/logo.png");
  EXPECT_EQ(g.root->getItem(1)->filename, base + "other/a.png");
}

// Hostile sizes: a chain of 100,000 boxes each inside the one before loads,
// saves and frees without deep recursion; more boxes than that are refused.
TEST(PageFile, DeepChainsAndTooManyBoxes) {
  std::string text = "[page]\npaper width=297\npaper height=210\n";
  for (int i = 1; i <= kMaxPageBoxes; ++i)
    text += "[furniture-" + std::to_string(i) + "]\nparent=" + std::to_string(i - 1) +
            "\nid=" + std::to_string(i) + "\nleft mm=0.001\n";
  {
    Tfurniture f;
    furnRead(f, text);
    TStrings list;
    f.SaveToList(f.root.get(), list);
    Tfurniture g;
    furnRead(g, furnJoin(list));
    TStrings again;
    g.SaveToList(g.root.get(), again);
    EXPECT_EQ(again, list);
    Tpageitem* deepest = g.root.get();
    int depth = 0;
    while (deepest->getCount() > 0) deepest = deepest->getItem(0), ++depth;
    EXPECT_EQ(depth, kMaxPageBoxes);
  }
  text += "[furniture-100001]\nparent=0\nid=100001\n";
  Tfurniture f;
  furnBox(f.root.get(), 1, 1, 1, 1);
  auto ini = TZQini::fromText(text);
  EXPECT_FALSE(f.LoadFromIni(f.root.get(), *ini));
  EXPECT_NE(f.err().find("more than the 100000"), std::string::npos) << f.err();
  EXPECT_EQ(f.root->getCount(), 1); // the page as it was
}

// ---------------------------------------------------------------- boxes and tree

TEST(PageBoxes, NewBoxDefaults) {
  Tpageitem b;
  EXPECT_EQ(b.fwidth, 100);
  EXPECT_EQ(b.leftmm, 10);
  EXPECT_EQ(b.colour, 0xFFFFFF);
  EXPECT_EQ(b.linecolour, -1);
  EXPECT_EQ(b.edges, 30);
  EXPECT_EQ(b.fanchor, anchor_tl);
  EXPECT_EQ(b.arrowType, 3);
  EXPECT_EQ(b.arrowSizemm, 4);
  EXPECT_EQ(b.arrowLineMM, 0.6);
  b.setanchor(0);
  EXPECT_EQ(b.fanchor, anchor_tl);
}

// Shrinking a parent by 30 mm each way: stretched children never go below
// 1 mm in width or height; far-anchored ones move; near-anchored ones stay.
TEST(PageBoxes, AnchorsUnderShrinking) {
  const struct {
    const char* id;
    Tanchor anchor;
    double w, h, left, top;
  } cases[] = {
      {"left-right", anchor_tl | anchor_tr, 1, 20, 10, 10},
      {"top-bottom", anchor_tl | anchor_bl, 20, 1, 10, 10},
      {"all", 15, 1, 1, 10, 10},
      {"right-only", anchor_tr, 20, 20, -20, 10},
      {"bottom-only", anchor_bl, 20, 20, 10, -20},
      {"left-only", anchor_tl, 20, 20, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tfurniture f;
    Tpageitem* parent = furnBox(f.root.get(), 0, 0, 100, 100);
    Tpageitem* child = furnBox(parent, 10, 10, 20, 20);
    child->setanchor(c.anchor);
    Tpageitem* grand = furnBox(child, 1, 1, 5, 5);
    grand->setanchor(15);
    parent->setwidth(70);
    parent->setheight(70);
    EXPECT_EQ(child->fwidth, c.w);
    EXPECT_EQ(child->fheight, c.h);
    EXPECT_EQ(child->leftmm, c.left);
    EXPECT_EQ(child->topmm, c.top);
    EXPECT_GE(grand->fwidth, 1);
    EXPECT_GE(grand->fheight, 1);
  }
}

TEST(PageBoxes, AspectCentringAndCoordinates) {
  Tfurniture f;
  f.root->fheight = 200;
  Tpageitem* b = furnBox(f.root.get(), 10, 10, 80, 40);
  b->aspect = 2;
  b->setwidth(100);
  EXPECT_EQ(b->fheight, 50);
  b->setheight(50);
  EXPECT_EQ(b->fwidth, 100);
  b->fixedwidth = true;
  b->setwidth(60);
  EXPECT_EQ(b->fheight, 50);
  b->setheight(30);
  EXPECT_EQ(b->fwidth, 60);

  EXPECT_EQ(b->gety(), 190);
  Tpageitem* c = furnBox(b, 0, 0, 20, 10);
  c->centreH = true;
  EXPECT_EQ(c->getx(), 10 + 20);
  EXPECT_EQ(c->leftmm, 20);
  c->setx(0);
  EXPECT_EQ(c->leftmm, 20);
}

TEST(PageBoxes, OrderAddAndDelete) {
  Tfurniture f;
  Tpageitem* r = f.root.get();
  Tpageitem* a = furnBox(r, 10, 10, 10, 10);
  Tpageitem* b = furnBox(r, 30, 10, 10, 10);
  Tpageitem* c = furnBox(r, 50, 10, 10, 10);
  Tpageitem stranger;
  EXPECT_FALSE(r->sendToBack(a));
  EXPECT_FALSE(r->bringToFront(c));
  EXPECT_FALSE(r->sendToBack(&stranger));
  EXPECT_FALSE(r->bringToFront(&stranger));
  EXPECT_TRUE(r->bringToFront(a));
  EXPECT_EQ(r->indexOf(a), 2);
  EXPECT_TRUE(r->sendBackOne(a));
  EXPECT_EQ(r->indexOf(a), 1);
  EXPECT_TRUE(r->sendToBack(a));
  EXPECT_EQ(r->indexOf(a), 0);
  EXPECT_EQ(r->add(a), 2); // a child added again moves to the front
  Tpageitem* inA = furnBox(a, 1, 1, 2, 2);
  EXPECT_EQ(inA->add(a), -1); // never under its own sub-tree
  EXPECT_EQ(a->add(a), -1);
  EXPECT_EQ(inA->parent, a);
  EXPECT_EQ(r->indexOf(b), 0);
  r->delete_(&stranger);
  EXPECT_EQ(r->getCount(), 3);
  f.setsel(a);
  r->delete_(a);
  EXPECT_EQ(r->getCount(), 2);
  EXPECT_EQ(f.selected(), r);
  EXPECT_EQ(c->id, 2);
  Tpageitem* legend = r->getItem(r->add(t_legend));
  legend->arrowxmm = 30;
  EXPECT_FALSE(legend->getArrow());
  Tpageitem* text = r->getItem(r->add(t_text));
  text->setArrow(true);
  EXPECT_TRUE(text->getArrow());
  EXPECT_EQ(text->arrowxmm, text->fwidth);
}

TEST(PageTree, OverGivesEdgesAndBoxes) {
  Tfurniture f;
  Tpageitem* t = f.root->getItem(f.root->add(t_text));
  t->leftmm = 50;
  t->topmm = 50;
  t->fwidth = 50;
  t->fheight = 30;
  Tview v;
  v.box = TRect{0, 0, 2970, 2100};
  v.setppmm(10);
  v.setscale(1);
  v.centrex = 0.1485;
  v.centrey = 0.105;
  const struct {
    const char* id;
    int32_t x, y, code;
    Tpageitem* box;
  } cases[] = {{"inside-left-edge", 502, 650, 3, t},
               {"outside-left-edge", 498, 650, 2, t},
               {"page", 100, 100, 1, f.root.get()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    v.cursorx = c.x;
    v.cursory = c.y;
    Tpageitem* hit = nullptr;
    EXPECT_EQ(f.over(v, hit), c.code);
    EXPECT_EQ(hit, c.box);
  }
}

// Boxes go into the smallest box containing them, the first box stays on
// the paper, and of identical boxes the earlier one is the parent: no cycle.
TEST(PageTree, CheckParentsMakesNoCycle) {
  Tfurniture f;
  Tpageitem* r = f.root.get();
  Tpageitem* first = furnBox(r, 20, 20, 50, 50);
  Tpageitem* big = furnBox(r, 10, 10, 200, 150);
  Tpageitem* inner = furnBox(r, 30, 30, 10, 10);
  Tpageitem* twinA = furnBox(r, 100, 100, 30, 30);
  Tpageitem* twinB = furnBox(r, 100, 100, 30, 30);
  Tpageitem* inTwin = furnBox(r, 105, 105, 5, 5);
  f.checkParents();
  EXPECT_EQ(first->parent, r);
  EXPECT_EQ(inner->parent, first);
  EXPECT_EQ(twinA->parent, big);
  EXPECT_EQ(twinB->parent, twinA);
  EXPECT_EQ(inTwin->parent, twinA); // the first of the smallest boxes holding it
  EXPECT_EQ(inner->getx(), 30);
  EXPECT_EQ(inTwin->getx(), 105);
  EXPECT_EQ(inTwin->gety(), r->fheight - 105);
  for (Tpageitem* b : f.preorder(r)) {
    int steps = 0;
    for (Tpageitem* q = b->parent; q && steps < 100; q = q->parent) ++steps;
    EXPECT_LT(steps, 100);
  }
  EXPECT_EQ(f.preorder(r).size(), 6u);
  f.checkParents(); // stable
  EXPECT_EQ(twinB->parent, twinA);
  EXPECT_EQ(inTwin->parent, twinA);
}

TEST(PageTree, SnapHalvesToEven) {
  Tfurniture f;
  f.snapGrid = 5;
  Tpageitem* b = furnBox(f.root.get(), 12.4, 17.6, 97.5, 42.4);
  f.Updatesnap();
  EXPECT_EQ(b->leftmm, 10);
  EXPECT_EQ(b->topmm, 20);
  EXPECT_EQ(b->fwidth, 100);
  EXPECT_EQ(b->fheight, 40);
}

// ---------------------------------------------------------------- drawing

TEST(PageDraw, OpacityAndBorderSides) {
  Tfurniture f;
  f.root->fwidth = 100;
  f.root->fheight = 50;
  Tpageitem* tint = furnBox(f.root.get(), 10, 10, 20, 20);
  tint->colour = 0xFF0000;
  tint->opacity = 50;
  Tpageitem* framed = furnBox(f.root.get(), 50, 10, 20, 20);
  framed->linecolour = 0x0000FF;
  framed->linewidth = 0.2;
  framed->edges = 2 | 16; // left and bottom
  TdibSection bm;
  ASSERT_TRUE(f.saveToBitmap(bm, 1000));
  EXPECT_EQ(bm.height(), 500);
  EXPECT_EQ(bm.pixel(200, 200), RGB(128, 128, 255)); // blue 255, green 128, red 128
  EXPECT_EQ(bm.pixel(50, 50), RGB(255, 255, 255));
  EXPECT_EQ(bm.pixel(500, 250), RGB(255, 0, 0));     // left side
  EXPECT_EQ(bm.pixel(600, 300), RGB(255, 0, 0));     // bottom side
  EXPECT_EQ(bm.pixel(700, 200), RGB(255, 255, 255)); // no right side
  EXPECT_EQ(bm.pixel(600, 100), RGB(255, 255, 255)); // no top side
}

// Callout arrows: a stem from the box's centre that never crosses its box,
// with the head style's mark at the tip, bent along a circle when curved.
TEST(PageDraw, CalloutArrowsAndTheirHeads) {
  // 10 pixels a mm; the box covers pixels 200..600 x 200..400, its centre
  // (400, 300); the tip 60 mm to the right, at (1000, 300).
  auto draw = [](int32_t head, int32_t curve, double dxmm, Tfurniture* keep = nullptr) {
    Tfurniture local;
    Tfurniture& f = keep ? *keep : local;
    f.root->fwidth = 200;
    f.root->fheight = 100;
    Tpageitem* b = furnBox(f.root.get(), 20, 20, 40, 20);
    b->colour = -1;
    b->arrowUsed = true;
    b->arrowxmm = dxmm;
    b->arrowType = head;
    b->arrowCurve = curve;
    TdibSection bm;
    EXPECT_TRUE(f.saveToBitmap(bm, 2000));
    EXPECT_EQ(f.hasArrows(), dxmm > 20);
    return bm;
  };
  const auto black = [](const TdibSection& bm, int32_t x, int32_t y) {
    return (uint32_t(bm.pixel(x, y)) & 0xFFFFFF) == 0;
  };
  const struct {
    int32_t head;
    bool atTip, besideStem, ringTop;
  } heads[] = {
      {1, true, false, false}, // a plain line to the tip
      {3, true, true, false},  // a triangle 40 pixels long, 16 wide each side at its base
      {5, true, false, true},  // a blob of radius 20 (its top at y 280)
      {6, false, false, true}, // a ring of radius 20; the stem stops short of it
  };
  for (const auto& c : heads) {
    SCOPED_TRACE(c.head);
    const TdibSection bm = draw(c.head, 0, 60);
    EXPECT_TRUE(black(bm, 800, 300));  // the stem, 6 pixels wide
    EXPECT_FALSE(black(bm, 500, 300)); // not inside its own box
    EXPECT_FALSE(black(bm, 800, 310));
    EXPECT_EQ(black(bm, 997, 300), c.atTip);
    EXPECT_EQ(black(bm, 975, 308), c.besideStem);
    EXPECT_EQ(black(bm, 1000, 281), c.ringTop);
  }
  // Curved by 50: the stem runs along a circle through the top point (700, 127).
  const TdibSection bent = draw(3, 50, 60);
  EXPECT_FALSE(black(bent, 700, 300));
  bool top = false;
  for (int32_t y = 122; y <= 132; ++y) top = top || black(bent, 700, y);
  EXPECT_TRUE(top);
  // A tip inside its own box draws nothing.
  const TdibSection inside = draw(3, 0, 10);
  EXPECT_FALSE(black(inside, 500, 300));
  EXPECT_FALSE(black(inside, 597, 300));
  // With a main map, a tip outside the map is not drawn.
  Tfurniture withMap;
  Tpageitem* m = furnBox(withMap.root.get(), 0, 60, 200, 40);
  m->setType(t_map);
  m->colour = -1;
  withMap.onDrawMap = [](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {};
  const TdibSection off = draw(3, 0, 60, &withMap);
  EXPECT_FALSE(black(off, 800, 300));
}

// ---------------------------------------------------------------- commands

TEST(PageCommands, PrintAndLoadTemplate) {
  const std::string dir = kvtest::freshDir("page-cmd");
  Tfurniture f;
  Tpageitem* b = furnBox(f.root.get(), 10, 10, 50, 50);
  b->colour = 0x00FF00;
  TmacroRec mr;
  mr.command = cm_print;
  mr.filename = dir + "page.pdf";
  ASSERT_TRUE(f.doMacro(mr)) << f.err();
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("pdfimages");
  EXPECT_NE(kvtest::runTool({"pdfimages", "-list", mr.filename}).out.find(" 2970  2100 "),
            std::string::npos);
  mr.filename = dir + "page.png";
  ASSERT_TRUE(f.doMacro(mr)) << f.err();
  EXPECT_EQ(kvtest::readFile(mr.filename).substr(1, 3), "PNG");

  const struct {
    const char* id;
    int32_t command, width;
    std::string filename, error;
  } failures[] = {
      {"folder-missing", cm_print, 0, dir + "none/page.pdf", "cannot write"},
      {"too-wide", cm_print, 100000, dir + "wide.jpg", "at most 65500 pixels a side"},
      {"no-printer", cm_print, 0, "", "no printer"},
      {"template-missing", cm_loadtemplate, 0, dir + "none.ini", "does not exist"},
      {"template-without-page", cm_loadtemplate, 0, dir + "nopage.ini", "no page section"},
  };
  ASSERT_TRUE(kvtest::writeFile(dir + "nopage.ini", "[furniture-1]\nparent=0\n"));
  for (const auto& c : failures) {
    SCOPED_TRACE(c.id);
    TmacroRec m;
    m.command = c.command;
    m.width = c.width;
    m.filename = c.filename;
    EXPECT_FALSE(f.doMacro(m));
    EXPECT_NE(f.err().find(c.error), std::string::npos) << f.err();
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "wide.jpg"));
  EXPECT_EQ(f.root->getCount(), 1); // the failed templates left the page

  TStrings list;
  f.SaveToList(f.root.get(), list);
  list[1] = "paper width=210.000000";
  list[2] = "paper height=297.000000";
  ASSERT_TRUE(kvtest::writeFile(dir + "tpl.ini", furnJoin(list)));
  Tfurniture g;
  TmacroRec load;
  load.command = cm_loadtemplate;
  load.filename = dir + "tpl.ini";
  ASSERT_TRUE(g.doMacro(load)) << g.err();
  EXPECT_EQ(g.root->fwidth, 210);
  EXPECT_EQ(g.root->getCount(), 1);
  TdibSection bm;
  ASSERT_TRUE(g.saveToBitmap(bm, 2100));
  EXPECT_EQ(bm.height(), 2970);
  EXPECT_EQ(bm.pixel(300, 300), RGB(0, 255, 0));
}

// Image boxes match ImageMagick's resize of the same file into the picture
// rectangle: at the box's aspect, with a fixed width, and partly off the paper.
TEST(PageDraw, ImageBoxesMatchAResizeOfTheFile) {
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("page-image");
  const std::string src = dir + "src.png";
  ASSERT_EQ(kvtest::runTool({"convert", "-size", "200x100", "gradient:yellow-blue", "-fill", "red",
                             "-draw", "rectangle 20,20 60,60", "-fill", "green", "-draw",
                             "rectangle 120,10 190,40", src})
                .exitCode,
            0);
  const struct {
    const char* id;
    double left, top, w, h;
    bool fixed;
    TRect pic; // expected picture rectangle in pixels
  } cases[] = {
      {"aspect-wide-box", 10, 10, 60, 20, false, {200, 100, 600, 300}},
      {"fixed-width", 10, 5, 40, 40, true, {100, 50, 500, 250}},
      {"partly-outside", -10, 10, 40, 20, false, {-100, 100, 300, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tfurniture f;
    f.root->fwidth = 100;
    f.root->fheight = 50;
    Tpageitem* b = f.root->getItem(f.root->add(t_image));
    b->marginmm = 0;
    b->leftmm = c.left;
    b->topmm = c.top;
    b->fwidth = c.w;
    b->fheight = c.h;
    b->fixedwidth = c.fixed;
    b->filename = src;
    TdibSection bm;
    ASSERT_TRUE(f.saveToBitmap(bm, 1000));
    const int32_t pw = c.pic.right - c.pic.left, ph = c.pic.bottom - c.pic.top;
    auto ref = kvtest::runTool({"convert", src, "-resize",
                                std::to_string(pw) + "x" + std::to_string(ph) + "!", "-depth", "8",
                                "ppm:-"});
    ASSERT_EQ(ref.exitCode, 0);
    std::istringstream in(ref.out);
    std::string magic;
    int w = 0, h = 0, maxv = 0;
    in >> magic >> w >> h >> maxv;
    in.get();
    const std::string rgb = ref.out.substr(size_t(in.tellg()));
    ASSERT_EQ(w, pw);
    ASSERT_EQ(h, ph);
    double sum = 0;
    long n = 0;
    for (int32_t y = std::max(0, c.pic.top); y < std::min(bm.height(), c.pic.bottom); ++y)
      for (int32_t x = std::max(0, c.pic.left); x < std::min(bm.width(), c.pic.right); ++x) {
        const TColorRef got = bm.pixel(x, y);
        const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) +
                        (size_t(y - c.pic.top) * size_t(pw) + size_t(x - c.pic.left)) * 3;
        for (int k = 0; k < 3; ++k) {
          const double d = double((got >> (8 * k)) & 255) - p[k];
          sum += d * d;
          ++n;
        }
      }
    ASSERT_GT(n, 0);
    EXPECT_LT(std::sqrt(sum / n), 8.0) << "RMSE over " << n / 3 << " pixels";
    // Outside the picture the paper stays white.
    if (c.pic.left > 0) {
      EXPECT_EQ(bm.pixel(c.pic.left - 2, (c.pic.top + c.pic.bottom) / 2), RGB(255, 255, 255));
    }
    EXPECT_EQ(bm.pixel(std::max(0, c.pic.left) + 2, c.pic.bottom + 2), RGB(255, 255, 255));
  }
}

// A missing file draws the no-fill hatch and keeps its name in the page.
TEST(PageDraw, MissingImageShowsTheHatch) {
  Tfurniture f;
  f.root->fwidth = 100;
  f.root->fheight = 50;
  Tpageitem* b = f.root->getItem(f.root->add(t_image));
  b->filename = "/no/such/file.png";
  TdibSection bm;
  ASSERT_TRUE(f.saveToBitmap(bm, 1000));
  long grey = 0;
  for (int32_t y = 120; y < 200; ++y)
    for (int32_t x = 120; x < 200; ++x) grey += bm.pixel(x, y) == RGB(128, 128, 128);
  EXPECT_GT(grey, 100);
  TStrings list;
  f.SaveToList(f.root.get(), list);
  EXPECT_NE(furnJoin(list).find("filename=/no/such/file.png\n"), std::string::npos);
}

// A legend box with nothing to show (no file named, or a file without
// styles) says so in grey text on screen; page output leaves it white.
TEST(PageDraw, EmptyLegendSaysSoOnScreenOnly) {
  const std::string dir = kvtest::freshDir("page-emptylegend");
  ASSERT_TRUE(kvtest::writeFile(dir + "empty.legend", "[legend]\nfont size=2.5\n\n"));
  for (const std::string& file : {std::string(), dir + "empty.legend"}) {
    SCOPED_TRACE("legend file \"" + file + "\"");
    Tfurniture f;
    f.root->fwidth = 100;
    f.root->fheight = 50;
    Tpageitem* b = furnBox(f.root.get(), 10, 10, 80, 30);
    b->ftype = t_legend;
    b->filename = file;
    auto greyIn = [](const TdibSection& bm) {
      long n = 0;
      for (int32_t y = 110; y < 390; ++y)
        for (int32_t x = 110; x < 890; ++x) {
          const uint32_t c = bm.pixel(x, y);
          n += c != RGB(255, 255, 255) && c != RGB(0, 0, 0);
        }
      return n;
    };
    TdibSection screen;
    ASSERT_TRUE(screen.create(1000, 500, 24));
    Tview view;
    view.box = TRect{0, 0, 1000, 500};
    view.setppmm(10);
    view.setscale(1);
    view.centrex = 0.05;
    view.centrey = 0.025;
    Tcanvas canvas(&screen);
    view.canvas = &canvas;
    f.pageBm = &screen;
    f.Draw(view, false);
    f.pageBm = nullptr;
    EXPECT_GT(greyIn(screen), 50);
    TdibSection out;
    ASSERT_TRUE(f.saveToBitmap(out, 1000));
    EXPECT_EQ(greyIn(out), 0);
  }
}

// Files a page names that are pipes are never opened (opening one waits for
// a writer for ever): an image box of that name shows the silver of a
// picture it cannot read, a map box's other project gives the defaults and
// "load template" fails with its cause.
TEST(PageDraw, PipesNamedByThePageAreNotOpened) {
  const std::string dir = kvtest::freshDir("page-pipes");
  for (const char* n : {"pipe.png", "pipe.geo", "pipe.ini"})
    ASSERT_EQ(::mkfifo((dir + n).c_str(), 0600), 0);
  Tfurniture f;
  f.root->fwidth = 100;
  f.root->fheight = 50;
  Tpageitem* b = f.root->getItem(f.root->add(t_image));
  b->filename = dir + "pipe.png";
  TdibSection bm;
  ASSERT_TRUE(f.saveToBitmap(bm, 1000));
  EXPECT_EQ(bm.pixel(150, 150), RGB(192, 192, 192));
  double cx = 0, cy = 0, sc = 0, dx = 0, dy = 0, ds = 0;
  Tmapdata::getProjectCentre(dir + "pipe.geo", cx, cy, sc);
  Tmapdata::getProjectCentre("", dx, dy, ds);
  EXPECT_EQ(cx, dx);
  EXPECT_EQ(cy, dy);
  EXPECT_EQ(sc, ds);
  EXPECT_FALSE(f.LoadFromFile(dir + "pipe.ini"));
  EXPECT_NE(f.err().find("is not a file"), std::string::npos) << f.err();
}
