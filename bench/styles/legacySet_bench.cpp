// Reading an older-style set and resolving every style, against GLib's
// GKeyFile loading the same settings file and reading every key. The bench
// writes a set of 5,000 styles (points, lines, polygons and texts, about 40
// lines each, a quarter of them based on an earlier style) into the folder
// given, checks that both sides saw the same styles and keys, then times
// the two alternately and reports the medians and their ratio.
// Usage: legacySet_bench folder [styles] [runs]   (default 5000 styles, 5 runs)
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

const char* const kColours[] = {"red",   "blue",   "green", "black",
                                "white", "yellow", "grey",  "light blue"};
const char* const kSymbols[] = {"solid circle", "empty circle", "solid square"};

// One style's lines after its uid: about 40 in all with type and id.
std::vector<std::string> styleLines(int32_t n, int32_t type, int32_t baseUid) {
  const std::string c1 = kColours[n % 8], c2 = kColours[(n / 8) % 8], num = std::to_string(n);
  std::vector<std::string> l = {"name=style " + num,
                                "category=group " + std::to_string(n % 37),
                                "description=made for the set bench, number " + num,
                                "priority=" + std::to_string(n % 100),
                                "show in legend=yes",
                                "size on ground=" + std::string(n % 3 ? "no" : "yes")};
  if (baseUid >= 0) l.push_back("based on=" + std::to_string(baseUid));
  switch (type) {
  case 6:
    for (const std::string& s : std::vector<std::string>{
             "fill.type=" + std::to_string(n % 12), "fill.colour=" + c1,
             "fill.opacity=" + std::to_string(20 + n % 80), "fill.hatch.colour=" + c2,
             "fill.hatch.width=0.25", "fill.hatch.spacing=2", "fill.hatch.rotation=45",
             "fill.symbol.size=3", "fill.symbol.colour=" + c2, "fill.edge colour=" + c2,
             "fill.edge width=1.5", "fill.edge opacity=50", "line.type=solid", "line.colour=" + c2,
             "line.width=0.3", "line.dash=2", "line.gap=1", "line.dot=0.5"})
      l.push_back(s);
    break;
  case 2:
    for (const std::string& s : std::vector<std::string>{
             "line.type=" + std::string(n % 2 ? "dashed" : "solid"), "line.colour=" + c1,
             "line.width=" + std::to_string(1 + n % 5) + ".5", "line.dash=3", "line.gap=1.5",
             "line.dot=0.5", "line.back line.colour=" + c2, "line.back line.width=1",
             "line.left.type=solid", "line.left.colour=" + c2, "line.left.width=0.2",
             "line.right.type=solid", "line.right.colour=" + c2, "line.right.width=0.2",
             "line.centre.symbol.size=2", "line.start.arrow=no", "line.finish.arrow=no",
             "line.spacing=5"})
      l.push_back(s);
    break;
  case 1:
    for (const std::string& s : std::vector<std::string>{
             "symbol.type=" + std::string(kSymbols[n % 3]), "symbol.colour=" + c1,
             "symbol.size=" + std::to_string(2 + n % 6), "symbol.rotation=0",
             "symbol.outline colour=" + c2, "symbol.outline width=0.5", "symbol.opacity=100",
             "symbol.offset x=0", "symbol.offset y=0", "caption.font=Arial", "caption.size=2.5",
             "caption.colour=" + c2, "caption.bold=no", "caption.italic=no", "caption.hjustify=1",
             "caption.vjustify=1", "caption.offset x=4", "caption.offset y=0"})
      l.push_back(s);
    break;
  default:
    for (const std::string& s : std::vector<std::string>{
             "text.font=Arial", "text.size=" + std::to_string(2 + n % 4), "text.colour=" + c1,
             "text.bold=" + std::string(n % 2 ? "yes" : "no"), "text.italic=no",
             "text.underline=no", "text.hjustify=1", "text.vjustify=2", "text.rotation=0",
             "text.shadow=no", "text.outline=yes", "text.outline colour=" + c2,
             "text.outline width=0.3", "text.panel=no", "text.hmargin=1", "text.vmargin=1",
             "text.curved=no", "text.opacity=100"})
      l.push_back(s);
    break;
  }
  for (int32_t k = 0; k < 14; ++k)
    l.push_back("data.field" + std::to_string(k) + "=value " + std::to_string((n + k) % 50));
  return l;
}

// Writes the set; its number of styles and of keys in [styles].
bool writeSet(const std::string& path, int32_t count, int64_t& keys) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out << "[styles]\npolygon style=0\nline style=10000\npoint style=20000\ntext style=30000\n";
  keys = 4;
  const int32_t types[] = {6, 2, 1, 20};
  int32_t next[4] = {0, 0, 0, 0};
  for (int32_t n = 0; n < count; ++n) {
    const int32_t t = n % 4, uid = uidBase(types[t]) + next[t]++;
    // A quarter based on the style of the same type made four before.
    const int32_t base = (n % 4 == n % 16 / 4 && next[t] > 2) ? uid - 1 : -1;
    out << uid << ".type=" << vocabName(Tvocab::object, types[t]) << "\n";
    out << uid << ".id=" << (100000 + n) << "\n";
    keys += 2;
    for (const std::string& l : styleLines(n, types[t], base)) {
      out << uid << "." << l << "\n";
      ++keys;
    }
  }
  return bool(out);
}

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Seen {
  int64_t styles = 0, keys = 0, lines = 0;
};

// Our reading: the set loaded, then every style resolved into a definition.
Seen runOurs(const std::string& path, double& took, double& reading) {
  const auto t0 = std::chrono::steady_clock::now();
  Seen s;
  Tstylesetrec set;
  if (!set.loadFromFile(path)) {
    std::fprintf(stderr, "set not read: %s\n", set.ferr.c_str());
    std::exit(1);
  }
  reading = seconds(t0);
  Tstyledef d;
  for (int32_t i = 0; i < set.getcount(); ++i) {
    if (!set.getStyleDef(d, i, TStrings{})) {
      std::fprintf(stderr, "style %d not resolved\n", i);
      std::exit(1);
    }
    s.lines += int64_t(d.thisdef.size());
  }
  took = seconds(t0);
  s.styles = set.getcount();
  s.keys = 4;
  for (int32_t i = 0; i < set.getcount(); ++i) s.keys += 2 + int64_t(set.getrec(i)->a.size());
  return s;
}

// GLib's reading: the file loaded, every key of every group read.
Seen runGLib(const std::string& path, double& took) {
  const auto t0 = std::chrono::steady_clock::now();
  Seen s;
  GKeyFile* kf = g_key_file_new();
  GError* err = nullptr;
  if (!g_key_file_load_from_file(kf, path.c_str(), G_KEY_FILE_NONE, &err)) {
    std::fprintf(stderr, "GKeyFile: %s\n", err ? err->message : "failed");
    std::exit(1);
  }
  gchar** groups = g_key_file_get_groups(kf, nullptr);
  std::string lastUid;
  for (gchar** g = groups; *g; ++g) {
    gchar** keys = g_key_file_get_keys(kf, *g, nullptr, nullptr);
    for (gchar** k = keys; *k; ++k) {
      gchar* v = g_key_file_get_value(kf, *g, *k, nullptr);
      s.lines += v != nullptr;
      g_free(v);
      ++s.keys;
      const char* dot = std::strchr(*k, '.');
      if (dot && std::string(*k, size_t(dot - *k)) != lastUid) {
        lastUid.assign(*k, size_t(dot - *k));
        ++s.styles;
      }
    }
    g_strfreev(keys);
  }
  g_strfreev(groups);
  g_key_file_free(kf);
  took = seconds(t0);
  return s;
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  if (argc < 2) {
    std::fprintf(stderr, "usage: legacySet_bench folder [styles] [runs]\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/bench.ZQstyles";
  const int32_t count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5000;
  const int32_t runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  int64_t keys = 0;
  if (!writeSet(path, count, keys)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  styleman(); // made once, outside the timing

  double t = 0, reading = 0;
  const Seen ours = runOurs(path, t, reading), glib = runGLib(path, t);
  std::printf("set: %d styles, %lld keys (%s)\n", count, static_cast<long long>(keys),
              path.c_str());
  std::printf(
      "ours: %lld styles, %lld keys, %lld resolved lines; GKeyFile: %lld styles, %lld keys\n",
      static_cast<long long>(ours.styles), static_cast<long long>(ours.keys),
      static_cast<long long>(ours.lines), static_cast<long long>(glib.styles),
      static_cast<long long>(glib.keys));
  if (ours.styles != count || glib.styles != count || ours.keys != keys || glib.keys != keys) {
    std::fprintf(stderr, "the two sides saw different sets\n");
    return 1;
  }

  std::vector<double> a, b, c;
  for (int32_t r = 0; r < runs; ++r) {
    runOurs(path, t, reading);
    a.push_back(t);
    c.push_back(reading);
    runGLib(path, t);
    b.push_back(t);
  }
  const double ma = median(a), mb = median(b);
  std::printf("read and resolve: ours %.1f ms (reading %.1f ms), GKeyFile %.1f ms, ratio %.2f "
              "(median of %d)\n",
              ma * 1e3, median(c) * 1e3, mb * 1e3, ma / mb, runs);
  return 0;
}
