// The web HTTP layer against the loopback HTTPS server: one table of
// transport cases, the agent and the kept-alive connection, getRequest, the
// size limit, and the redaction of secrets.
#include "web/r_Http.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/net/nt_http.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_env.h"
#include "web/r_download.h"
#include "web/r_webDeploy.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using HttpWeb = kvweb::WebTest;

// Files of the output folder but `keep`: no partial or temporary file stays.
std::vector<std::string> httpStrays(const std::string& dir, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != keep) names.push_back(e.path().filename().string());
  return names;
}

TEST_F(HttpWeb, TransportCases) {
  // A short stall limit, so that the stalled answer fails within the test.
  deploy("stall limit = 2\n");
  ASSERT_TRUE(srv.serve("t/tile.png", kvweb::tinyPng(4, 4)));
  const std::string tile = kvtest::readFile(srv.root + "t/tile.png");
  struct Case {
    const char* id;
    std::string url;
    bool ok;
    std::string body;  // expected file when ok
    const char* cause; // part of lastError when not
  };
  const std::string hostOnly = "127.0.0.1:" + srv.port;
  const Case cases[] = {
      {"t-1 404 page", srv.base + "/status/404", false, "", "404"},
      {"t-2 200 without length", srv.base + "/nolength/3000", true, std::string(3000, 'n'), ""},
      {"t-3 302 to a tile", srv.base + "/go/" + srv.base + "/t/tile.png", true, tile, ""},
      {"t-4 302 to file:", srv.base + "/go/file:///etc/hostname", false, "", "refused"},
      {"t-5 cut short", srv.base + "/short/4000", false, "", "Incomplete download"},
      {"t-6 stall", srv.base + "/stall", false, "", "timed out"},
      {"t-7 bare host name", hostOnly + "/t/tile.png", true, tile, ""},
  };
  Tdownload d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(out + "f", "earlier"));
    EXPECT_EQ(d.getfile(c.url, out + "f"), c.ok) << d.lastError;
    if (c.ok) {
      EXPECT_EQ(kvtest::readFile(out + "f"), c.body);
    } else {
      EXPECT_NE(d.lastError.find(c.cause), std::string::npos) << d.lastError;
      EXPECT_EQ(kvtest::readFile(out + "f"), "earlier") << "the earlier copy stays";
    }
    EXPECT_TRUE(httpStrays(out, "f").empty());
    // The same through the file-saving forms.
    ThttpDownload hd;
    EXPECT_EQ(hd.getfile(c.url, out + "g"), c.ok) << hd.lastError;
    Thttp h;
    EXPECT_EQ(h.saveimage(c.url, out + "h"), c.ok) << h.err();
    if (!c.ok) {
      EXPECT_FALSE(fs::exists(out + "g"));
      EXPECT_FALSE(fs::exists(out + "h"));
    }
    fs::remove(out + "g");
    fs::remove(out + "h");
  }
  EXPECT_EQ(d.furl, "https://" + hostOnly + "/t/tile.png") << "a bare host is asked as https";
  EXPECT_GE(srv.requests("/t/tile.png"), 3);
}

TEST_F(HttpWeb, UntrustedCertificatesAreRefusedWhateverTheSettings) {
  ASSERT_TRUE(srv.serve("v.txt", "v"));
  // Without the deployment's CA file the test certificate is unknown.
  deploy("ca file =\n");
  Tdownload d;
  EXPECT_FALSE(d.getfile(srv.base + "/v.txt", out + "v"));
  EXPECT_NE(d.lastError.find("certificate"), std::string::npos) << d.lastError;
  EXPECT_FALSE(fs::exists(out + "v"));
  // No deployment name turns the check off: an unknown one is an error and
  // leaves the defaults.
  std::string why;
  TwebDeploy dep;
  EXPECT_FALSE(parseWebDeploy("ssl verify = no\n", dep, why));
  EXPECT_NE(why.find("unknown name"), std::string::npos) << why;
}

TEST_F(HttpWeb, SeriesKeepsOneConnectionAndNamesTheProgram) {
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(srv.serve("s/" + std::to_string(i) + ".png", kvweb::tinyPng(2, 2, 10 * i)));
  Tdownloader dr;
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(
        dr.execute(i, 4, srv.base + "/s/" + std::to_string(i) + ".png", out + std::to_string(i)))
        << dr.dw->lastError;
  std::istringstream in(srv.requestLog());
  std::string line;
  std::set<std::string> ports;
  int lines = 0;
  while (std::getline(in, line)) {
    if (line.find(" /s/") == std::string::npos) continue;
    ++lines;
    ports.insert(line.substr(0, line.find(' ')));
    EXPECT_NE(line.find(" Korvane5/"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(ports.size(), 1u) << "one connection for the whole series";
}

TEST_F(HttpWeb, GetRequestReadsLongAnswersWholeAndStopsAtItsLimit) {
  std::string json = "{\"a\":\"";
  json += std::string(200000, 'x');
  json += "\"}";
  ASSERT_TRUE(srv.serve("j.json", json));
  std::string body, why;
  ASSERT_TRUE(getRequest(srv.base, "j.json", body, why)) << why;
  EXPECT_EQ(body, json);
  EXPECT_FALSE(getRequest(srv.base, "status/401?key=S3CRETVALUE", body, why));
  EXPECT_TRUE(body.empty());
  EXPECT_NE(why.find("401"), std::string::npos) << why;
  EXPECT_EQ(why.find("S3CRETVALUE"), std::string::npos) << why;
  // Beyond 1 MiB the answer is refused, in bounded memory.
  EXPECT_FALSE(getRequest(srv.base, "big/3000000", body, why));
  EXPECT_NE(why.find("larger than"), std::string::npos) << why;
}

TEST_F(HttpWeb, HugeBodiesStopAtTheSizeLimitAndLeaveNoFile) {
  platform::ThttpOptions o = webHttpOptions(kWebFileLimit, false);
  o.maxBytes = 8 << 20; // the limit of a download, smaller here to keep the test quick
  platform::ThttpReply reply;
  EXPECT_FALSE(platform::httpGetFile(srv.base + "/big/100000000", out + "big", o, reply));
  EXPECT_TRUE(reply.tooLarge);
  EXPECT_FALSE(fs::exists(out + "big"));
  EXPECT_TRUE(httpStrays(out, "").empty());
}

TEST(HttpRedact, SecretsInQueriesAndPaths) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"https://h/x?key=abc&z=1", "https://h/x?key=***&z=1"},
      {"https://h/x?KEY=abc", "https://h/x?KEY=***"},
      {"https://h/x?a=1&pwd=p4ss#f", "https://h/x?a=1&pwd=***#f"},
      {"https://h/x?PASSWORD=p", "https://h/x?PASSWORD=***"},
      {"https://h/x?Token=t0k&key=k", "https://h/x?Token=***&key=***"},
      {"https://h/token=t0k/tile.png", "https://h/token=***/tile.png"},
      {"https://h/a;password=p/b", "https://h/a;password=***/b"},
      {"failed: https://h/x?monkey=1&key=", "failed: https://h/x?monkey=***&key="},
      {"https://h/x?keys=1", "https://h/x?keys=***"},
      // names that hold a secret word, in any case, with '_', '-' and '.'
      {"https://h/x?apikey=a&api_key=b", "https://h/x?apikey=***&api_key=***"},
      {"https://h/x?access_token=t&client_secret=s",
       "https://h/x?access_token=***&client_secret=***"},
      {"https://h/x?X-Amz-Signature=ab12&Id=7", "https://h/x?X-Amz-Signature=***&Id=7"},
      {"https://h/x?user.password=p", "https://h/x?user.password=***"},
      {"https://h/x?layer=roads&tokens=", "https://h/x?layer=roads&tokens="},
      // the user information of an address, wherever the address stands
      {"https://user:pa55@h:8443/x", "https://***@h:8443/x"},
      {"failed: http://only-user@h/", "failed: http://***@h/"},
      {"https://u:p@q@h/x?a=1", "https://***@h/x?a=1"},
      {"https://h/a@b?mail=x@y", "https://h/a@b?mail=x@y"},
      {"see ftp://a:b@h and https://c:d@g/", "see ftp://***@h and https://***@g/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(platform::redactSecrets(c.in), c.out);
  }
}

TEST(HttpRedact, HostOfAnAddress) {
  EXPECT_EQ(platform::httpHostOf("https://u:p@h.example:8443/x?y"), "h.example:8443");
  EXPECT_EQ(platform::httpHostOf("http://h"), "h");
  EXPECT_EQ(platform::httpHostOf("h/x"), "h/x");
}

// A server that sends one byte a second: a lookup ends at the lookup limit and
// a tile or document at the download limit, each saying which server did not
// answer in how long; nothing is left of the body.
TEST_F(HttpWeb, RequestsEndAtTheirDeadline) {
  deploy("lookup limit = 2\ndownload limit = 3\n");
  const std::string host = "127.0.0.1:" + srv.port;
  std::string body, why;
  EXPECT_FALSE(getRequest(srv.base, "drip/200", body, why));
  EXPECT_NE(why.find("the server " + host + " did not answer in 2 s"), std::string::npos) << why;
  EXPECT_TRUE(body.empty());
  Tdownload d;
  EXPECT_FALSE(d.getmem(srv.base + "/drip/200", body, 1000));
  EXPECT_NE(d.lastError.find("the server " + host + " did not answer in 3 s"), std::string::npos)
      << d.lastError;
  // A download into a file (an archive) has the stall limit instead: a body
  // that keeps coming past the download limit arrives.
  ASSERT_TRUE(d.getfile(srv.base + "/drip/4", out + "f")) << d.lastError;
  EXPECT_EQ(kvtest::readFile(out + "f"), "dddd");
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

// "key=" and then exactly 32 letters and digits: the form of a service key.
bool holdsKey(const std::string& text) {
  const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = text.find("key="); at != std::string::npos; at = text.find("key=", at + 1)) {
    size_t end = at + 4;
    while (end < text.size() && end - (at + 4) <= 32 && alnum(text[end])) ++end;
    if (end - (at + 4) == 32 && (end == text.size() || !alnum(text[end]))) return true;
  }
  return false;
}

// No deployment key is written in the sources: no 32 letters and digits
// after "key=" in any file of the tree (builds and history aside).
TEST(WebSources, HoldNoKey) {
  for (const auto& [text, held] :
       {std::pair<std::string, bool>{"key=" + std::string(32, 'a'), true},
        {"x?key=" + std::string(32, '7') + "&y", true},
        {"key=" + std::string(31, 'a'), false},
        {"key=" + std::string(33, 'a'), false},
        {"key=" + std::string(32, 'a') + "_", true},
        {"key=key=" + std::string(32, 'b'), true}})
    EXPECT_EQ(holdsKey(text), held) << text;
  std::vector<std::string> found;
  const fs::path root = KORVANE_SOURCE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name == ".git")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->file_size() > (4 << 20)) continue;
    const std::string text = kvtest::readFile(it->path().string());
    if (holdsKey(text)) found.push_back(it->path().string());
  }
  EXPECT_TRUE(found.empty()) << found.front();
}

} // namespace
} // namespace korvane
