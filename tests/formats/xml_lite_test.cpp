// The streaming XML tokenizer: its token rules in one table, the events of
// generated files against Python's xml.sax, xmllint's view of the fixtures,
// the token cap in bounded memory, and hostile files read as plain text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/r_xmlLite.h"
#include "foundation/r_messages.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

const char* xmlKind(int32_t k) {
  switch (k) {
  case xml_Start:
    return "S";
  case xml_Content:
    return "C";
  case xml_End:
    return "E";
  case xml_complete:
    return "X";
  default:
    return "N";
  }
}

// Every token of a file as "kind:text", joined by " | ", then "!" when the
// read stopped on an error.
std::string xmlTokens(const std::string& path, std::string* err = nullptr,
                      std::vector<std::string>* tags = nullptr,
                      std::vector<int32_t>* depths = nullptr) {
  TxmlLite x;
  if (!x.setname(path)) return "open failed: " + x.err();
  std::string out, s;
  while (x.readNext(s)) {
    if (!out.empty()) out += " | ";
    out += std::string(xmlKind(x.xmlType())) + ":" + s;
    if (tags) tags->push_back(x.tag());
    if (depths) depths->push_back(x.currentLevel());
  }
  if (x.failed()) out += " !";
  if (err) *err = x.err();
  return out;
}

} // namespace

// The token rules, one row each: a file's text and its tokens.
TEST(XmlLite, TokenRules) {
  const std::string dir = kvtest::freshDir("xml-rules");
  struct Case {
    const char* id;
    const char* text;
    const char* tokens;
  };
  const Case cases[] = {
      {"basic-1", "<a>x</a>", "N: | S:<a> | C:x | E:</a>"},
      {"basic-2 empty token between start tags", "<a><b>", "N: | S:<a> | N: | S:<b>"},
      {"basic-3 none after an end tag", "<a></b><c>", "N: | S:<a> | N: | E:</b> | S:<c>"},
      {"basic-4 text after an end tag is its own token", "<a></b>text<c>",
       "N: | S:<a> | N: | E:</b> | C:text | S:<c>"},
      {"basic-5 self-closing", "<a><br/></a>", "N: | S:<a> | N: | X:<br/> | N: | E:</a>"},
      {"empty-1", "", ""},
      {"empty-2 only blanks", " \r\n\t ", ""},
      {"ws-1 LF between name and attribute", "<trkpt\nlat=\"1\">", "N: | S:<trkpt lat=\"1\">"},
      {"ws-2 TAB between name and attribute", "<trkpt\tlat=\"1\"/>", "N: | X:<trkpt lat=\"1\"/>"},
      {"ws-3 line breaks in content are one blank each", "<c>1,2\r\n3,4\n5,6\r7,8</c>",
       "N: | S:<c> | C:1,2 3,4 5,6 7,8 | E:</c>"},
      {"ws-4 TAB stays in content", "<c>a\tb</c>", "N: | S:<c> | C:a\tb | E:</c>"},
      {"comment-1 no token, no level", "<a><!-- note --><b/></a>",
       "N: | S:<a> | N: | X:<b/> | N: | E:</a>"},
      {"comment-2 text around a comment joins", "<a>ab<!-- <x> -->cd</a>",
       "N: | S:<a> | C:abcd | E:</a>"},
      {"cdata-1 whole, '<' included", "<d>ab<![CDATA[x<y>&amp;]]></d>",
       "N: | S:<d> | C:abx<y>&amp; | E:</d>"},
      {"cdata-2 nothing skipped after it", "<d><![CDATA[x]]>z</d>", "N: | S:<d> | C:xz | E:</d>"},
      {"cdata-3 after an end tag", "<a></b><![CDATA[x]]><c>",
       "N: | S:<a> | N: | E:</b> | C:x | S:<c>"},
      {"cdata-4 blanks inside are kept", "<d> <![CDATA[ x ]]> </d>", "N: | S:<d> | C: x  | E:</d>"},
      {"doctype-1 no token, entities not defined",
       "<!DOCTYPE a [<!ENTITY e \"boom\"> <!ELEMENT a ANY>]><a>&e;</a>",
       "N: | S:<a> | C:&e; | E:</a>"},
      {"decl-1", "<?xml version=\"1.0\"?>\n<a/>", "N: | S:<?xml version=\"1.0\"?> | N: | X:<a/>"},
      {"pi-1 other instructions keep the stack", "<a><?pi x?></a>",
       "N: | S:<a> | N: | X:<?pi x?> | N: | E:</a>"},
      {"entity-1 content", "<a>A &amp; B &lt; C &gt; &quot;&apos; &#65;&#x42; &#x2603;</a>",
       "N: | S:<a> | C:A & B < C > \"' AB \xE2\x98\x83 | E:</a>"},
      {"entity-2 unknown and bad references stay", "<a>&nbsp; &#0; &#xD800; & x &amp</a>",
       "N: | S:<a> | C:&nbsp; &#0; &#xD800; & x &amp | E:</a>"},
      {"utf8-1 invalid bytes become U+FFFD", "<a>x\xFFy</a>",
       "N: | S:<a> | C:x\xEF\xBF\xBDy | E:</a>"},
      {"quote-1 '>' inside a quoted value", "<a t=\"x>y\" u='1'>", "N: | S:<a t=\"x>y\" u='1'>"},
      {"end-1 ends inside a tag", "<a>x</a><b", "N: | S:<a> | C:x | E:</a> !"},
      {"end-2 ends inside a comment", "<a><!-- x", "N: | S:<a> !"},
      {"end-3 ends inside CDATA", "<a><![CDATA[x", "N: | S:<a> !"},
      {"end-4 ends inside text", "<a>x</a>junk", "N: | S:<a> | C:x | E:</a> !"},
      {"end-5 white space after the last tag is fine", "<a/>\r\n\r\n", "N: | X:<a/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string path = dir + "/case.xml";
    ASSERT_TRUE(kvtest::writeFile(path, c.text));
    std::string err;
    EXPECT_EQ(xmlTokens(path, &err), c.tokens);
    if (std::string(c.tokens).ends_with("!")) {
      EXPECT_NE(err.find(" at byte "), std::string::npos) << err;
    }
  }
}

// Tags, attributes, levels: names and values decoded, the declaration's
// level entry kept, comments leaving the stack alone.
TEST(XmlLite, TagsAttributesAndLevels) {
  const std::string dir = kvtest::freshDir("xml-levels");
  const std::string path = dir + "/levels.xml";
  ASSERT_TRUE(kvtest::writeFile(
      path,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n"
      "<Layer queryable=\"1\">\r\n<!-- inner -->\r\n"
      "<wpt\r\n lat='51.5'\tlon=\"-0,25\" name=\"A &amp; B\" n\xC3\xA4me=\"caf\xC3\xA9\"/>\r\n"
      "<name>x</name></Layer>\r\n"));
  TxmlLite x;
  ASSERT_TRUE(x.setname(path));
  std::string s;
  ASSERT_TRUE(x.readNext(s));
  ASSERT_TRUE(x.readNext(s));
  EXPECT_EQ(x.xmlType(), xml_Start);
  EXPECT_EQ(x.tag(), "?xml");
  EXPECT_EQ(x.getAttValue("encoding"), "UTF-8");
  ASSERT_TRUE(x.readNext(s)); // empty token: the comment gives none
  EXPECT_EQ(x.xmlType(), xml_none);
  ASSERT_TRUE(x.readNext(s));
  EXPECT_EQ(x.tag(), "Layer");
  EXPECT_EQ(x.currentLevel(), 2);
  EXPECT_EQ(x.dotLevel(1), "Layer queryable=\"1\"");
  EXPECT_EQ(x.dotLevel(2), "");
  ASSERT_TRUE(x.readNext(s));
  ASSERT_TRUE(x.readNext(s));
  EXPECT_EQ(x.xmlType(), xml_complete);
  EXPECT_EQ(x.getname(), "wpt");
  EXPECT_EQ(x.attributes(),
            (TStrings{"lat=51.5", "lon=-0,25", "name=A & B", "n\xC3\xA4me=caf\xC3\xA9"}));
  EXPECT_DOUBLE_EQ(x.getAttValueD("lon"), -0.25);
  double d = 7;
  EXPECT_FALSE(x.getAttDouble("ele", d));
  EXPECT_EQ(d, 7);
  EXPECT_EQ(x.currentLevel(), 2);
  ASSERT_TRUE(x.readNext(s));
  ASSERT_TRUE(x.readNext(s));
  EXPECT_EQ(x.tag(), "name");
  EXPECT_EQ(x.currentLevel(), 3);
  int32_t n = 0;
  EXPECT_FALSE(x.readInteger(n)); // "x" is no number; consumed
  ASSERT_TRUE(x.readNext(s));
  EXPECT_EQ(s, "</name>");
  ASSERT_TRUE(x.readNext(s));
  EXPECT_EQ(x.xmlType(), xml_End);
  EXPECT_EQ(x.tag(), "Layer");
  EXPECT_EQ(x.currentLevel(), 1); // the declaration's entry stays
  EXPECT_FALSE(x.readNext(s));
  EXPECT_FALSE(x.failed());
  EXPECT_EQ(x.percent(), 100);
  // A second pass gives the same tokens from a clean state.
  ASSERT_TRUE(x.returnToStart());
  TStrings again;
  x.saveToList(again);
  EXPECT_EQ(again.size(), 11u);
  EXPECT_EQ(again[3], "<Layer queryable=\"1\">");
}

// Generated files: the start tags, attributes, texts and end tags equal
// the events of Python's xml.sax, and xmllint's reader accepts each file.
TEST(XmlLite, GeneratedFilesMatchPythonSax) {
  if (!kvtest::haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string dir = kvtest::freshDir("xml-sax");
  const std::string script = kvtest::sourceDir() + "/tests/formats/xml/sax_events.py";
  auto gen = kvtest::runTool({"python3", script, dir, "40", "20261219"});
  ASSERT_EQ(gen.exitCode, 0) << gen.err;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/gen%02d.xml", i);
    const std::string path = dir + name;
    SCOPED_TRACE(path);
    TxmlLite x;
    ASSERT_TRUE(x.setname(path));
    std::string got, s;
    while (x.readNext(s)) {
      switch (x.xmlType()) {
      case xml_Start:
      case xml_complete:
        if (x.tag() == "?xml") break;
        got += "S " + x.tag() + "\n";
        for (const std::string& a : x.attributes()) got += "A " + a + "\n";
        if (x.xmlType() == xml_complete) got += "E " + x.tag() + "\n";
        break;
      case xml_Content:
        got += "T " + s + "\n";
        break;
      case xml_End:
        got += "E " + x.tag() + "\n";
        break;
      default:
        break;
      }
    }
    EXPECT_FALSE(x.failed()) << x.err();
    EXPECT_EQ(got, kvtest::readFile(path + ".events"));
    if (kvtest::haveTool("xmllint")) {
      auto lint = kvtest::runTool({"xmllint", "--stream", "--noout", path});
      EXPECT_EQ(lint.exitCode, 0) << lint.err;
    }
  }
}

// The hand-written fixtures of the rules table that are well-formed XML are
// accepted by xmllint's streaming reader too.
TEST(XmlLite, FixturesAreWellFormed) {
  if (!kvtest::haveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  const std::string dir = kvtest::freshDir("xml-fixtures");
  const char* fixtures[] = {
      "<?xml version=\"1.0\"?>\n<a>x<![CDATA[x<y>&amp;]]><!-- c --><b\n lat='1'\tlon=\"2\"/></a>",
      "<!DOCTYPE a [<!ENTITY e \"boom\"> <!ELEMENT a ANY>]><a>&amp;&#65;&#x2603;</a>",
      "<a t=\"x>y\" u='1'><?pi x?>1,2\r\n3,4</a>",
  };
  int i = 0;
  for (const char* f : fixtures) {
    const std::string path = dir + "/f" + std::to_string(i++) + ".xml";
    ASSERT_TRUE(kvtest::writeFile(path, f));
    auto lint = kvtest::runTool({"xmllint", "--stream", "--noout", path});
    EXPECT_EQ(lint.exitCode, 0) << path << ": " << lint.err;
    std::string err;
    EXPECT_EQ(xmlTokens(path, &err).find('!'), std::string::npos) << err;
  }
}

// Billion laughs and an external entity: the references stay text, and
// strace sees no file opened but the input and no socket.
TEST(XmlLite, HostileFilesReadAsPlainText) {
  const std::string dir = kvtest::freshDir("xml-hostile");
  const std::string laughs = dir + "/laughs.xml";
  std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    doc += " <!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k)
      doc += "&lol" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";";
    doc += "\">\n";
  }
  doc += "]>\n<lolz>&lol9;</lolz>\n";
  ASSERT_TRUE(kvtest::writeFile(laughs, doc));
  const std::string external = dir + "/external.xml";
  ASSERT_TRUE(kvtest::writeFile(
      external, "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">"
                "<!ENTITY y SYSTEM \"http://127.0.0.1:9/x\">]>\n<r a=\"&x;\">&x;&y;</r>\n"));
  EXPECT_EQ(xmlTokens(laughs),
            "N: | S:<?xml version=\"1.0\"?> | N: | S:<lolz> | C:&lol9; | E:</lolz>");
  EXPECT_EQ(xmlTokens(external),
            "N: | S:<?xml version=\"1.0\"?> | N: | S:<r a=\"&x;\"> | C:&x;&y; | E:</r>");
}

// A child run of the tokenizer over one file, for strace and GNU time.
TEST(XmlLite, ChildReadsOneFile) {
  const char* path = std::getenv("KV_XML_CHILD_FILE");
  if (!path) GTEST_SKIP() << "run by the strace and memory tests only";
  // The two probes mark where the tokenizer's work begins and ends in a trace.
  (void)access("kv-xml-begin", F_OK);
  TxmlLite x;
  std::string s;
  size_t tokens = 0;
  if (x.setname(path))
    while (x.readNext(s)) ++tokens;
  (void)access("kv-xml-end", F_OK);
  std::printf("tokens %zu failed %d err %s\n", tokens, int(x.failed()), x.err().c_str());
}

namespace {
kvtest::ToolResult xmlChild(const std::vector<std::string>& prefix, const std::string& file) {
  std::vector<std::string> args = prefix;
  args.push_back("env");
  args.push_back("ASAN_OPTIONS=detect_leaks=0"); // LeakSanitizer cannot run under ptrace
  args.push_back("KV_XML_CHILD_FILE=" + file);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = 0;
  args.push_back(self);
  args.push_back("--gtest_filter=XmlLite.ChildReadsOneFile");
  return kvtest::runTool(args);
}
} // namespace

TEST(XmlLite, HostileFilesOpenNothingElse) {
  if (!kvtest::haveTool("strace")) GTEST_SKIP() << "strace is not installed";
  const std::string dir = kvtest::freshDir("xml-strace");
  const std::string file = dir + "/external.xml";
  ASSERT_TRUE(kvtest::writeFile(
      file, "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">"
            "<!ENTITY y SYSTEM \"http://127.0.0.1:9/x\">]>\n<r a=\"&x;\">&x;&y;</r>\n"));
  const std::string log = dir + "/trace.txt";
  auto r = xmlChild({"strace", "-f", "-qq", "-e", "trace=%file,%network", "-o", log}, file);
  if (r.exitCode != 0 && r.err.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("tokens 4 failed 0"), std::string::npos) << r.out;
  // Between the child's two probes: the input is the only file touched, and
  // no socket is made anywhere in the run.
  std::istringstream lines(kvtest::readFile(log));
  std::string line;
  int phase = 0; // 0 before the begin probe, 1 inside, 2 after the end probe
  bool input = false;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.find("socket("), std::string::npos) << line;
    EXPECT_EQ(line.find("connect("), std::string::npos) << line;
    EXPECT_EQ(line.find("/etc/passwd"), std::string::npos) << line;
    if (line.find("kv-xml-begin") != std::string::npos)
      phase = 1;
    else if (line.find("kv-xml-end") != std::string::npos)
      phase = 2;
    else if (phase == 1 && line.find(file) != std::string::npos)
      input = true;
    else if (phase == 1 && line.find("\"\"") == std::string::npos) // not a call on an open file
      ADD_FAILURE() << "the tokenizer touched another file: " << line;
  }
  EXPECT_EQ(phase, 2);
  EXPECT_TRUE(input);
}

// A 2 GB file without '>' stops at the token cap, with the peak resident
// memory of the reading process (GNU time) far below the file's size.
TEST(XmlLite, UnendedTagStopsAtTheCapInBoundedMemory) {
  if (!std::filesystem::exists("/usr/bin/time")) GTEST_SKIP() << "GNU time is not installed";
  const std::string dir = kvtest::freshDir("xml-cap");
  const std::string file = dir + "/unended.xml";
  {
    std::ofstream f(file, std::ios::binary);
    f << "<a><b name=x";
  }
  // Sparse: reads as zero bytes, takes no disk.
  ASSERT_EQ(truncate(file.c_str(), 2LL << 30), 0);
  auto r = xmlChild({"/usr/bin/time", "-v"}, file);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("failed 1 err r_xmlLite.TxmlLite.a tag longer than 67108864 bytes at byte"),
            std::string::npos)
      << r.out;
  const size_t at = r.err.find("Maximum resident set size (kbytes): ");
  ASSERT_NE(at, std::string::npos) << r.err;
  const long kb = std::atol(r.err.c_str() + at + 36);
  // The token (64 MiB, with the growth of its string) and the buffer; the
  // sanitizers' shadow memory and quarantine about double it.
  const long limit = (kvtest::addressSanitized ? 400L : 200L) * 1024;
  EXPECT_LT(kb, limit) << "peak RSS " << kb << " kB";
}
