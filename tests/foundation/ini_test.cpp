// Settings files: the text form byte for byte, sections and keys, typed
// values, path tokens, safe saving and the program settings marker.
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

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
  // a header without ']' loses its last character, never part of one
  auto utf = TZQini::fromText("[caf\xC3\xA9\n[a\xE2\x82\xAC\n[x\xF0\x9F\x97\xBA\n[\xC3\xA9]\n");
  utf->ReadSections(names);
  EXPECT_EQ(names, (TStrings{"caf", "a", "x", "\xC3\xA9"}));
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
  osNumbers().decimalseparator = ",";
  osNumbers().thousandseparator = ".";
  osNumbers().UKformatDecimals = false;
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
  // Each change of the mark is reported once; setting it again is not a change.
  int reports = 0;
  appState().onChangedChanged = [&reports] { ++reports; };
  setChanged();
  EXPECT_EQ(settings().readString("settings", "changed", ""), "yes");
  EXPECT_EQ(reports, 1);
  setChanged();
  EXPECT_EQ(reports, 1);
  clearChanged();
  EXPECT_EQ(settings().readString("settings", "changed", ""), "no");
  EXPECT_EQ(reports, 2);
  clearChanged();
  EXPECT_EQ(reports, 2);
  appState().onChangedChanged = nullptr;
  initSettings(dir + "other.ini"); // already open: nothing happens
  EXPECT_EQ(settings().filename(), name);
  fsettings.reset(); // freeing saves it
  EXPECT_EQ(kvtest::readFile(name), "[settings]\r\nchanged=no\r\n\r\n");
}

// Keys, section names and values that would change the file's structure or
// not read back: each is refused (false, a cause, nothing written) or reads
// back exactly after save and reload, with the sections around it intact.
TEST_F(Ini, hostileTextsAreRefusedOrReadBack) {
  const std::string big(1 << 20, 'x');
  const std::string bigLines = big.substr(0, 400000) + "\r\n[evil]\n" + big.substr(0, 600000);
  struct Case {
    const char* id;
    std::string section, key, value;
    bool ok;
    const char* line; // the exact line written, where it must stay plain
  } cases[] = {
      {"value-lf", "s", "k", "a\nb", true, nullptr},
      {"value-cr", "s", "k", "a\rb", true, nullptr},
      {"value-crlf", "s", "k", "a\r\nb", true, nullptr},
      {"value-header", "s", "k", "x\n[evil]\nk=v", true, nullptr},
      {"value-bracket", "s", "k", "[not a section]", true, "k=[not a section]"},
      {"value-equals", "s", "k", "a=b=c", true, "k=a=b=c"},
      {"value-semicolon", "s", "k", "; not a comment", true, "k=; not a comment"},
      {"value-bom", "s", "k", "\xEF\xBB\xBFtext", true, "k=\xEF\xBB\xBFtext"},
      {"value-path", "s", "k", "C:\\maps\\new\\x.dra", true, "k=C:\\maps\\new\\x.dra"},
      {"value-utf8", "s", "k", "Caf\xC3\xA9 \xE2\x82\xAC", true, "k=Caf\xC3\xA9 \xE2\x82\xAC"},
      {"value-inner-tab", "s", "k", "a\tb", true, "k=a\tb"},
      {"value-spaces", "s", "k", "  padded  ", true, nullptr},
      {"value-tabs", "s", "k", "\tx\t", true, nullptr},
      {"value-blanks-only", "s", "k", "   ", true, nullptr},
      {"value-escape-mark", "s", "k", "<esc>a\\nb\\x41", true, nullptr},
      {"value-not-utf8", "s", "k", "caf\xE9\xFF\xFE", true, nullptr},
      {"value-control", "s", "k", std::string("a\0b\x1B\x7F", 5), true, nullptr},
      {"value-1mb", "s", "k", big, true, nullptr},
      {"value-1mb-lines", "s", "k", bigLines, true, nullptr},
      {"key-lf", "s", "a\nb", "v", false, nullptr},
      {"key-cr", "s", "a\rb", "v", false, nullptr},
      {"key-crlf", "s", "a\r\nb", "v", false, nullptr},
      {"key-bracket", "s", "[evil]", "v", false, nullptr},
      {"key-equals", "s", "a=b", "v", false, nullptr},
      {"key-empty", "s", "", "v", false, nullptr},
      {"key-blanks", "s", " \t ", "v", false, nullptr},
      {"key-not-utf8", "s", "caf\xE9", "v", false, nullptr},
      {"key-semicolon", "s", ";k", "v", true, ";k=v"},
      {"key-bom", "s", "\xEF\xBB\xBFk", "v", true, "\xEF\xBB\xBFk=v"},
      {"key-spaces", "s", " k  ", "v", true, " k  =v"},
      {"key-inner-bracket", "s", " [k", "v", true, " [k=v"},
      {"key-1mb", "s", big, "v", true, nullptr},
      {"section-lf", "a\nb", "k", "v", false, nullptr},
      {"section-cr", "a\rb", "k", "v", false, nullptr},
      {"section-crlf", "a\r\nb", "k", "v", false, nullptr},
      {"section-not-utf8", "caf\xE9", "k", "v", false, nullptr},
      {"section-brackets", "[a]", "k", "v", true, "[[a]]"},
      {"section-close", "a]", "k", "v", true, "[a]]"},
      {"section-equals", "a=b", "k", "v", true, "[a=b]"},
      {"section-semicolon", "; s", "k", "v", true, "[; s]"},
      {"section-bom", "\xEF\xBB\xBFs", "k", "v", true, "[\xEF\xBB\xBFs]"},
      {"section-spaces", " s ", "k", "v", true, "[ s ]"},
      {"section-empty", "", "k", "v", true, "[]"},
      {"section-1mb", big, "k", "v", true, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string name = dir + "h" + std::to_string(n++) + ".ini";
    {
      TZQini ini(name);
      ini.writestring("before", "k", "1");
      if (c.ok) {
        EXPECT_TRUE(ini.writestring(c.section, c.key, "first"));
        EXPECT_TRUE(ini.writestring(c.section, c.key, c.value)); // replaces, adds no line
        EXPECT_EQ(ini.err(), "");
      } else {
        EXPECT_FALSE(ini.writestring(c.section, c.key, c.value));
        EXPECT_NE(ini.err(), "");
        EXPECT_EQ(os.err, ini.err());
        EXPECT_FALSE(ini.writeInteger(c.section, c.key, 1));
      }
      ini.writestring("after", "k", "2");
      EXPECT_TRUE(ini.save());
    }
    const std::string bytes = kvtest::readFile(name);
    if (c.line) {
      EXPECT_NE(bytes.find(std::string("\r\n") + c.line + "\r\n"), std::string::npos);
    }
    TZQini back(name, true);
    TStrings names;
    back.ReadSections(names);
    if (c.ok) {
      EXPECT_EQ(names, (TStrings{"before", c.section, "after"}));
      EXPECT_EQ(back.valueCount(c.section), 1);
      EXPECT_EQ(back.readString(c.section, c.key, "?"), c.value);
      TStrings values;
      back.ReadSectionValues(c.section, values);
      EXPECT_EQ(values, TStrings{c.value});
    } else {
      EXPECT_EQ(names, (TStrings{"before", "after"}));
    }
    EXPECT_EQ(back.readString("before", "k", ""), "1");
    EXPECT_EQ(back.readString("after", "k", ""), "2");
  }
}

TEST_F(Ini, refusedLinesAndSectionsChangeNothing) {
  TZQini ini;
  const TStrings good{"a=1"};
  EXPECT_TRUE(ini.WriteSection("s", &good));
  const TStrings bad[] = {{"a=1", "[evil]"}, {"a=1\nb=2"}, {"x\r"}, {"caf\xE9=1"}};
  for (const TStrings& lines : bad) {
    EXPECT_FALSE(ini.WriteSection("s", &lines));
    EXPECT_NE(ini.err(), "");
  }
  EXPECT_EQ(ini.getSection("s")->strings(), TStrings{"a=1"});
  EXPECT_FALSE(ini.insertSection(0, "a\nb"));
  EXPECT_EQ(ini.getOrCreateSection("a\rb"), nullptr);
  EXPECT_EQ(ini.readOrCreateString("new", "a\nb", "d"), "d");
  EXPECT_FALSE(ini.writestring("s", "a\nb=v"));
  TStrings names;
  ini.ReadSections(names);
  EXPECT_EQ(names, TStrings{"s"});
  EXPECT_EQ(ini.asText(), "[s]\r\na=1\r\n\r\n");
}

// A pipe and a device are refused at once (never waited on, never read
// without end) and never written over; so is a file over 64 MB.
TEST_F(Ini, onlyRegularFilesOfBoundedSizeAreRead) {
  const std::string fifo = dir + "pipe.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto opened = std::async(std::launch::async, [&] {
    TZQini ini(fifo);
    ini.writestring("s", "k", "v");
    return std::make_pair(ini.valid, ini.save() ? std::string("saved") : ini.err());
  });
  if (opened.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // let the reader go
    if (w >= 0) ::close(w);
    FAIL() << "reading a named pipe waited for a writer";
  }
  const auto [valid, err] = opened.get();
  EXPECT_FALSE(valid);
  EXPECT_NE(err.find("could not be read"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_fifo(fifo));

  struct Case {
    const char* id;
    std::string path;
    const char* cause;
  } cases[] = {
      {"fifo", fifo, "not a regular file"},
      {"device-link", dir + "zero.ini", "not a regular file"},
      {"too-large", dir + "large.ini", "larger than 64 MB"},
  };
  fs::create_symlink("/dev/zero", dir + "zero.ini");
  kvtest::writeFile(dir + "large.ini", "[s]\nk=v\n");
  fs::resize_file(dir + "large.ini", (64u << 20) + 1); // sparse: costs no disk
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TZQini ini(c.path, true);
    EXPECT_FALSE(ini.valid);
    EXPECT_EQ(ini.valueCount("s"), 0);
    EXPECT_NE(ini.err().find(c.cause), std::string::npos) << ini.err();
  }
  EXPECT_TRUE(fs::is_symlink(dir + "zero.ini"));
  EXPECT_EQ(fs::file_size(dir + "large.ini"), (64u << 20) + 1);
}

// Saving through a symbolic link replaces the file it leads to and keeps the
// link and the file's permission bits; a link to no file creates that file.
TEST_F(Ini, saveWritesThroughLinks) {
  fs::create_directories(dir + "real");
  const std::string real = dir + "real/settings.ini";
  kvtest::writeFile(real, "[s]\r\nk=old\r\n\r\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/settings.ini", dir + "link.ini"); // relative to the link's folder
  {
    TZQini ini(dir + "link.ini");
    EXPECT_EQ(ini.readString("s", "k", ""), "old");
    ini.writestring("s", "k", "new");
    EXPECT_TRUE(ini.save());
  }
  EXPECT_TRUE(fs::is_symlink(dir + "link.ini"));
  EXPECT_EQ(fs::read_symlink(dir + "link.ini"), "real/settings.ini");
  EXPECT_EQ(kvtest::readFile(real), "[s]\r\nk=new\r\n\r\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  for (const char* folder : {"", "real/"})
    for (auto& e : fs::directory_iterator(dir + folder))
      EXPECT_TRUE(e.path().filename() == "real" || e.path().filename() == "link.ini" ||
                  e.path().filename() == "settings.ini")
          << e.path(); // no temporary or "_old" file left

  // a link to a file not made yet, through a second link
  fs::create_symlink(dir + "real/later.ini", dir + "dangling.ini");
  fs::create_symlink("dangling.ini", dir + "chain.ini");
  TZQini later(dir + "chain.ini");
  later.writestring("s", "k", "v");
  EXPECT_TRUE(later.save());
  EXPECT_TRUE(fs::is_symlink(dir + "chain.ini"));
  EXPECT_EQ(kvtest::readFile(dir + "real/later.ini"), "[s]\r\nk=v\r\n\r\n");

  // a loop of links is a failure with its cause, not a crash or a replaced link
  fs::create_symlink("loop2.ini", dir + "loop1.ini");
  fs::create_symlink("loop1.ini", dir + "loop2.ini");
  EXPECT_FALSE(later.saveAs(dir + "loop1.ini"));
  EXPECT_NE(later.err().find("symbolic links"), std::string::npos) << later.err();
  EXPECT_TRUE(fs::is_symlink(dir + "loop1.ini"));
}
