// Word documents converted to rich text through LibreOffice: only the
// conversion's own output is read, and a converter that fails, hangs or
// writes nothing is reported.
#include "page/model/r_docConvert.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/r_base.h"
#include "page/model/r_rtf.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class TdocEnvironment : public ::testing::Environment {
public:
  void SetUp() override { createOs(); }
};
[[maybe_unused]] ::testing::Environment* const docEnvironment =
    ::testing::AddGlobalTestEnvironment(new TdocEnvironment);

// PATH with a folder holding a stand-in "soffice" first, for the test's span.
class TdocFakePath {
public:
  explicit TdocFakePath(const std::string& script) {
    dir = kvtest::freshDir("fakesoffice");
    kvtest::writeFile(dir + "soffice", "#!/bin/sh\n" + script + "\n");
    std::filesystem::permissions(dir + "soffice", std::filesystem::perms::owner_all);
    const char* p = std::getenv("PATH");
    old = p ? p : "";
    setenv("PATH", (dir + ":" + old).c_str(), 1);
  }
  ~TdocFakePath() { setenv("PATH", old.c_str(), 1); }
  std::string dir, old;
};

} // namespace

TEST(DocConvert, AWordDocumentComesInThroughLibreOffice) {
  KV_NEED_TOOL("soffice");
  const std::string dir = kvtest::freshDir("docx");
  const std::string script = dir + "make.py";
  ASSERT_TRUE(kvtest::writeFile(script, "import docx, sys\nd = docx.Document()\n"
                                        "r = d.add_paragraph().add_run('Imported words')\n"
                                        "r.bold = True\nd.save(sys.argv[1])\n"));
  const std::string py =
      std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (kvtest::runTool({py, script, dir + "a.docx"}).exitCode != 0)
    GTEST_SKIP() << "python-docx is not installed";
  // A stale temp.rtf in the temporary folder is never what comes in.
  ASSERT_TRUE(kvtest::writeFile(os.getTempDir() + "temp.rtf", "{\\rtf1 stale}"));
  std::string rtf, why;
  ASSERT_TRUE(doc2rtf(dir + "a.docx", rtf, why)) << why;
  TrtfDoc d;
  ASSERT_TRUE(rtfRead(rtf, d, why));
  EXPECT_EQ(d.plainText(), "Imported words");
  EXPECT_TRUE(d.paras[0].runs[0].bold);
  // Its private folder is gone.
  for (const auto& e : std::filesystem::directory_iterator(os.getTempDir()))
    EXPECT_EQ(e.path().filename().string().rfind("korvane-convert-", 0), std::string::npos);
}

TEST(DocConvert, FailuresAreReportedAndNothingElseIsRead) {
  const std::string dir = kvtest::freshDir("docfail");
  ASSERT_TRUE(kvtest::writeFile(dir + "a.docx", "PK not really a document"));
  // A converter that writes where an earlier import's file lies, not into
  // the output folder it was given.
  ASSERT_TRUE(kvtest::writeFile(os.getTempDir() + "temp.rtf", "{\\rtf1 stale}"));
  const struct {
    const char* id;
    std::string script;
    int32_t timeoutMs;
    std::string why;
  } cases[] = {
      {"writes nothing", "echo 'Error: source file could not be loaded' >&2; exit 0", 20000,
       "the document could not be converted: LibreOffice wrote no rich text (Error: source file "
       "could not be loaded)"},
      {"fails", "exit 81", 20000,
       "the document could not be converted: LibreOffice wrote no rich text"},
      {"hangs", "sleep 300", 1000,
       "the document could not be converted: LibreOffice did not finish within 1 s"},
      {"writes elsewhere", "echo '{\\rtf1 elsewhere}' > \"$TMPDIR/temp.rtf\"", 20000,
       "the document could not be converted: LibreOffice wrote no rich text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdocFakePath fake(c.script);
    std::string rtf = "kept", why;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(doc2rtf(dir + "a.docx", rtf, why, c.timeoutMs));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(rtf, "kept");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
  // Without LibreOffice on the path.
  const char* p = std::getenv("PATH");
  const std::string old = p ? p : "";
  setenv("PATH", "/nonexistent", 1);
  std::string rtf, why;
  EXPECT_FALSE(docConverterAvailable());
  EXPECT_FALSE(doc2rtf(dir + "a.docx", rtf, why));
  EXPECT_EQ(why, "the document could not be converted: LibreOffice (soffice) is not installed");
  setenv("PATH", old.c_str(), 1);
}
