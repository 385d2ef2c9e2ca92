#include "tests/layers/page_host.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/r_ini.h"
#include "layers/r_layer.h"
#include "platform/shell/sh_folders.h"

namespace kvpage {

using namespace korvane;

PageHost::PageHost(const Maker& make, int width, int height, const std::string& caption)
    : f(std::make_unique<Tform>()), w(width), h(height) {
  f->SetCaption(caption);
  p = make(f.get());
  if (p) p->SetBounds(0, 0, w, h);
}

PageHost::~PageHost() {
  if (f) f->SetVisible(false);
  pump();
}

void PageHost::show(int x, int y) {
  f->SetBounds(x, y, w, h);
  f->Show();
  pump();
  if (onRealX()) {
    // The window manager-less server maps the window after a round trip.
    kvui::pumpUntil([&] { return f->Showing(); });
    kvui::pumpUntil([] { return false; }, 150);
  }
}

void pump() {
  Application().ProcessMessages();
}

std::string layerGroup(Tlayer& layer, const std::string& group) {
  TZQini ini;
  layer.savetoIni(group, ini);
  TStrings lines;
  ini.ReadSectionWithValues(group, lines);
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

void PageTest::TearDown() {
  Application().onMessage = nullptr;
  Application().ProcessMessages();
  Tcontrol::ReleaseCapture();
}

bool onRealX() {
  const char* d = std::getenv("KV_UI_DRIVER");
  return d && std::string(d) == "x11";
}

::testing::AssertionResult passesUnderXvfb(const std::string& filter, int tests) {
  if (!kvtest::haveTool("xvfb-run") || !kvtest::haveTool("xdotool"))
    return ::testing::AssertionFailure() << "xvfb-run or xdotool missing";
  const std::string self = platform::programPath();
  std::vector<std::string> args = {"xvfb-run",
                                   "-a",
                                   "-s",
                                   "-screen 0 1280x1024x24",
                                   "env",
                                   "KV_UI_DRIVER=x11",
                                   kvtest::xChildSanitizerOptions()};
  if (const char* u = std::getenv("KV_UPDATE_GOLDENS"))
    args.push_back(std::string("KV_UPDATE_GOLDENS=") + u);
  args.push_back(self);
  args.push_back("--gtest_filter=" + filter);
  const kvtest::ToolResult r = kvtest::runTool(args);
  const std::string want =
      "[  PASSED  ] " + std::to_string(tests) + (tests == 1 ? " test." : " tests.");
  if (r.exitCode == 0 && r.out.find(want) != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "inner run exit " << r.exitCode << "\n" << r.out << r.err;
}

bool xdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
  });
  kvui::pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  // Let the program see what the tool sent.
  kvui::pumpUntil([] { return false; }, 60);
  return r.exitCode == 0;
}

bool xdoClick(const Tcontrol& c, int x, int y) {
  const TPoint s = c.ClientToScreen({x, y});
  return xdo({"mousemove", std::to_string(s.x), std::to_string(s.y)}) && xdo({"click", "1"});
}

bool xdoType(const std::string& text) {
  return xdo({"type", "--delay", "20", text});
}

bool xdoKey(const std::string& keys) {
  return xdo({"key", keys});
}

::testing::AssertionResult matchesGolden(const Tform& f, const std::string& name, long maxPixels,
                                         int fuzzPercent) {
  const unsigned long win = kvui::x11WindowOf(f);
  if (!win) return ::testing::AssertionFailure() << "the form has no X window";
  pump();
  kvui::pumpUntil([] { return false; }, 100);
  const std::string shot = kvtest::freshDir("shot") + name + ".png";
  const kvtest::ToolResult imp = kvtest::runTool({"import", "-window", std::to_string(win), shot});
  if (imp.exitCode != 0) return ::testing::AssertionFailure() << "import: " << imp.err;
  const std::string golden = kvtest::sourceDir() + "tests/layers/ref/" + name + ".png";
  const char* update = std::getenv("KV_UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    std::error_code ec;
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  if (!std::filesystem::exists(golden))
    return ::testing::AssertionFailure()
           << "no golden " << golden << " (run with KV_UPDATE_GOLDENS=1 to make it)";
  // compare writes the count of differing pixels to standard error; its exit
  // code is 1 when they differ at all, 2 on a failure.
  const kvtest::ToolResult cmp =
      kvtest::runTool({"compare", "-metric", "AE", "-fuzz", std::to_string(fuzzPercent) + "%", shot,
                       golden, "null:"});
  if (cmp.exitCode == 2 || cmp.err.empty())
    return ::testing::AssertionFailure() << "compare failed: " << cmp.err;
  const long differing = std::atol(cmp.err.c_str());
  if (differing <= maxPixels) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ from "
                                       << golden << " (screenshot " << shot << ")";
}

} // namespace kvpage
