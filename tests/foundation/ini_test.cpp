// Settings files: the text form byte for byte, sections and keys, typed
// values, path tokens, safe saving and the program settings marker.
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

struct Ini : ::testing::Test {
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("ini");
  }
  void TearDown() override {
    fsettings.reset();
    freeOs();
  }
  std::string dir;
};

} // namespace

TEST_F(Ini, knownContentGivesKnownBytesAndRoundTrips) {
  const std::string name = dir + "a.ini";
  {
    TZQini ini(name);
    EXPECT_FALSE(ini.valid);
    ini.writestring("main", "title", "Survey = north");
    ini.writeInteger("main", "count", -12);
    ini.writeFloat("main", "scale", 1.5);
    ini.writeRGB("colours", "line", 10 | 20 << 8 | 30 << 16);
    ini.writeBinaryStream("colours", "blob", {0x00, 0xAB, 0x7F});
    ini.writestring("key with blanks", " odd key ", "v");
    ini.getOrCreateSection("empty");
    EXPECT_TRUE(ini.save());
  }
  const std::string expect =
      "[main]\r\ntitle=Survey = north\r\ncount=-12\r\nscale=1.50000000\r\n\r\n"
      "[colours]\r\nline=10,20,30\r\nblob=00AB7F\r\n\r\n"
      "[key with blanks]\r\n odd key =v\r\n\r\n";
  EXPECT_EQ(kvtest::readFile(name), expect);
  {
    TZQini ini(name, true);
    EXPECT_TRUE(ini.valid);
    EXPECT_EQ(ini.readString("main", "title", ""), "Survey = north");
    EXPECT_EQ(ini.readString("key with blanks", "odd key", ""), "v");
    EXPECT_EQ(ini.readInteger("main", "count", 0), -12);
    EXPECT_EQ(ini.readFloat("main", "scale", 0), 1.5);
    std::vector<uint8_t> mem;
    EXPECT_EQ(ini.readBinaryStream("colours", "blob", mem), 3);
    EXPECT_EQ(mem, (std::vector<uint8_t>{0x00, 0xAB, 0x7F}));
    EXPECT_TRUE(ini.saveAs(dir + "b.ini"));
  }
  EXPECT_EQ(kvtest::readFile(dir + "b.ini"), expect);
  EXPECT_EQ(kvtest::readFile(name), expect); // read-only: untouched
}

TEST_F(Ini, sectionHeadersAndStrayLines) {
  const std::string text = "[abc\n[abc] ; note\n[]\n[\nx=1\n\n[Layers]\na=1\n[layers]\nb=2\n";
  auto ini = TZQini::fromText(text);
  TStrings names;
  ini->ReadSections(names);
  EXPECT_EQ(names, (TStrings{"ab", "abc] ; not", "", "", "Layers", "layers"}));
  ASSERT_NE(ini->getSection("LAYERS"), nullptr);
  EXPECT_EQ(ini->getSection("LAYERS")->strings(), (TStrings{"a=1"}));
  // lines before the first header and empty lines vanish
  auto stray = TZQini::fromText("lost=1\r\n[s]\r\n\r\nk=v\r\n");
  EXPECT_EQ(stray->asText(), "[s]\r\nk=v\r\n\r\n");
  EXPECT_EQ(ini->asText(), "[]\r\nx=1\r\n\r\n[Layers]\r\na=1\r\n\r\n[layers]\r\nb=2\r\n\r\n");
}

TEST_F(Ini, keyMatching) {
  auto ini = TZQini::fromText("[s]\nColour = 255,0,0 \na=b=c\nwidth=\nheight=12px\n");
  EXPECT_FALSE(ini->valueExists("s", "colour")); // key name not trimmed here
  EXPECT_EQ(ini->readString("s", "colour", "?"), "255,0,0");
  ini->writestring("s", "COLOUR", "1");
  EXPECT_EQ((*ini->getSection("s"))[0], "COLOUR=1");
  EXPECT_TRUE(ini->valueExists("s", "colour"));
  EXPECT_EQ(ini->readString("s", "a", ""), "b=c");
  EXPECT_EQ(ini->readInteger("s", "width", 7), 0);
  EXPECT_EQ(ini->readInteger("s", "height", 7), 0);
  EXPECT_EQ(ini->readInteger("s", "depth", 7), 7);
  EXPECT_EQ(ini->readInteger("none", "depth", 7), 7);
  EXPECT_EQ(ini->readCardinal("s", "height", 5u), 5u); // bad text: the default, no error
  EXPECT_EQ(ini->readString("none", "k", "def"), "def");
  ini->writestring("s", "a", "", true);
  EXPECT_FALSE(ini->valueExists("s", "a"));
  ini->writestring("s", " q = r ");
  EXPECT_EQ(ini->readString("s", "q", ""), "r");
}

TEST_F(Ini, readOrCreate) {
  auto ini = TZQini::fromText("[s]\nk=1\n");
  EXPECT_EQ(ini->readOrCreateString("s", "other", "d"), "d");
  EXPECT_EQ(ini->valueCount("s"), 1);
  EXPECT_EQ(ini->readOrCreateInteger("t", "n", 4), 4);
  EXPECT_EQ(ini->getSection("t")->strings(), (TStrings{"n=4"}));
}

TEST_F(Ini, numbersAndColours) {
  // the user's separators (as under de_DE) never reach a settings file
  os.decimalseparator = ",";
  os.thousandseparator = ".";
  os.UKformatDecimals = false;
  TZQini ini;
  ini.writeFloat("f", "big", 1234567.25);
  EXPECT_EQ(ini.readString("f", "big", ""), "1234567.25000000");
  EXPECT_EQ(ini.readFloat("f", "big", 0), 1234567.25);
  ini.writeFloat("f", "a", 1.5);
  EXPECT_EQ(ini.readString("f", "a", ""), "1.50000000");
  ini.decplaces = 2;
  ini.writeFloat("f", "a", 1.5);
  EXPECT_EQ(ini.readString("f", "a", ""), "1.50");
  ini.writestring("f", "comma", "1,5");
  ini.writestring("f", "word", "abc");
  EXPECT_EQ(ini.readFloat("f", "comma", 0), 1.5);
  EXPECT_EQ(ini.readFloatUK("f", "a", 0), 1.5);
  EXPECT_EQ(ini.readFloat("f", "word", 9), 0);
  EXPECT_EQ(ini.readFloat("f", "missing", 2.25), 2.25);
  const int32_t def = 1 | 2 << 8 | 3 << 16;
  ini.writestring("c", "part", "10,,30");
  EXPECT_EQ(ini.readRGB("c", "part", def), 10 | 2 << 8 | 30 << 16);
  EXPECT_EQ(ini.readRGB("c", "missing", def), def);
  ini.writestring("c", "big", "266,1,2");
  EXPECT_EQ(ini.readRGB("c", "big", def), 10 | 1 << 8 | 2 << 16);
  EXPECT_EQ(ini.RGBstr("1,2,3"), 1 | 2 << 8 | 3 << 16);
  EXPECT_EQ(ini.RGBstr(",,"), 0);
}

TEST_F(Ini, fileNameTokens) {
  TZQini ini("/data/p.geo", true);
  EXPECT_EQ(ini.dir(), "/data/");
  EXPECT_EQ(ini.parentDir(), "/");
  TZQini deep("/srv/data/p.geo", true);
  deep.writeFilename("s", "a", "/srv/data/maps/a.dra");
  deep.writeFilename("s", "b", "/srv/other/b.dra");
  deep.writeFilename("s", "c", "/elsewhere/x.dra");
  EXPECT_EQ(deep.readString("s", "a", ""), "<root>maps/a.dra");
  EXPECT_EQ(deep.readString("s", "b", ""), "<root parent>other/b.dra");
  EXPECT_EQ(deep.readString("s", "c", ""), "/elsewhere/x.dra");
  EXPECT_EQ(deep.readFilename("s", "a", ""), "/srv/data/maps/a.dra");
  EXPECT_EQ(deep.readFilename("s", "b", ""), "/srv/other/b.dra");
  deep.writeFilename("/elsewhere/", "s", "d", "/elsewhere/x.dra");
  EXPECT_EQ(deep.readString("s", "d", ""), "<root>x.dra");
  EXPECT_EQ(deep.dir(), "/srv/data/");
}

TEST_F(Ini, openingReadWriteRewritesCanonicalForm) {
  const std::string name = dir + "s.ini";
  kvtest::writeFile(name, "[a]\nk=1\n\n\nj=2\n[b]\n");
  { TZQini ro(name, true); }
  EXPECT_EQ(kvtest::readFile(name), "[a]\nk=1\n\n\nj=2\n[b]\n");
  {
    TZQini rw(name);
    EXPECT_TRUE(rw.changed);
  }
  EXPECT_EQ(kvtest::readFile(name), "[a]\r\nk=1\r\nj=2\r\n\r\n");
  EXPECT_FALSE(fs::exists(name + "_old"));
}

TEST_F(Ini, byteOrderMarkAndBlankLinesAreRead) {
  const std::string name = dir + "bom.ini";
  kvtest::writeFile(name, "\xEF\xBB\xBF\r\n\r\n[s]\r\nk=v\r\n");
  TZQini ini(name, true);
  EXPECT_TRUE(ini.valid);
  EXPECT_EQ(ini.readString("s", "k", ""), "v");
  // text in the Western single-byte code page reads as UTF-8 text
  kvtest::writeFile(dir + "w.ini", "[s]\nname=Caf\xE9\n");
  TZQini w(dir + "w.ini", true);
  EXPECT_EQ(w.readString("s", "name", ""), "Caf\xC3\xA9");
  // a stream in UTF-16 with its byte-order mark
  const std::string u16("\xFF\xFE[\0s\0]\0\n\0k\0=\0\xE9\0\n\0", 18);
  EXPECT_EQ(TZQini::fromText(u16)->readString("s", "k", ""), "\xC3\xA9");
}

TEST_F(Ini, unreadableFileIsNeverOverwritten) {
  const std::string name = dir + "notes.ini";
  const std::string original = "; a comment first\n[s]\nk=v\n";
  kvtest::writeFile(name, original);
  {
    TZQini ini(name);
    EXPECT_FALSE(ini.valid);
    EXPECT_EQ(ini.valueCount("s"), 0);
    ini.writestring("s", "k", "new");
    EXPECT_FALSE(ini.save());
    EXPECT_TRUE(ini.changed);
  }
  EXPECT_EQ(kvtest::readFile(name), original);
}

TEST_F(Ini, failedSaveKeepsChangedAndOldFile) {
  TZQini ini(dir + "no such folder/x.ini");
  ini.writestring("s", "k", "v");
  EXPECT_FALSE(ini.save());
  EXPECT_TRUE(ini.changed);
  ini.setname(dir + "x.ini");
  EXPECT_TRUE(ini.save());
  EXPECT_FALSE(ini.changed);
  // a target that cannot be replaced (a folder of that name) leaves it as it was
  fs::create_directories(dir + "busy.ini/inside");
  EXPECT_FALSE(ini.saveAs(dir + "busy.ini"));
  EXPECT_TRUE(fs::is_directory(dir + "busy.ini/inside"));
  int left = 0;
  for (auto& e : fs::directory_iterator(dir))
    left += e.path().filename().string().find(".ini.") != std::string::npos;
  EXPECT_EQ(left, 0); // no temporary file left behind
}

TEST_F(Ini, changeTrackingAndAutoUpdate) {
  const std::string name = dir + "auto.ini";
  TZQini ini(name);
  EXPECT_FALSE(ini.changed);
  ini.autoUpdate = true;
  ini.writestring("s", "k", "1");
  EXPECT_EQ(kvtest::readFile(name), "[s]\r\nk=1\r\n\r\n");
  EXPECT_FALSE(ini.changed);
  ini.autoUpdate = false;
  TiniLines* s = ini.getSection("s");
  s->beginUpdate();
  s->add("a=1");
  s->add("b=2");
  EXPECT_FALSE(ini.changed);
  s->endUpdate();
  EXPECT_TRUE(ini.changed);
  EXPECT_TRUE(ini.save());
  ini.ClearSection("s");
  EXPECT_TRUE(ini.save());
  EXPECT_EQ(kvtest::readFile(name), ""); // a section without lines is not written
}

TEST_F(Ini, programSettingsMarker) {
  const std::string name = dir + "settings.ini";
  initSettings(name);
  EXPECT_EQ(&settings(), fsettings.get());
  setChanged();
  EXPECT_EQ(settings().readString("settings", "changed", ""), "yes");
  clearChanged();
  EXPECT_EQ(settings().readString("settings", "changed", ""), "no");
  initSettings(dir + "other.ini"); // already open: nothing happens
  EXPECT_EQ(settings().filename(), name);
  fsettings.reset(); // freeing saves it
  EXPECT_EQ(kvtest::readFile(name), "[settings]\r\nchanged=no\r\n\r\n");
}
