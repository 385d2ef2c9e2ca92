// The streaming XML tokenizer over a large file against libxml2's
// xmlTextReader in the same process. Both passes visit every start tag,
// attribute (decoded value), text and end tag; they are checked to count the
// same elements, attributes and text bytes before timing. Rounds alternate
// ours and libxml2's; the medians, their ratio and the growth of the peak
// resident memory over our pass are printed.
//
//   r_xmlLite_bench [folder] [megabytes] [rounds]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <libxml/xmlreader.h>

#include "foundation/r_base.h"
#include "formats/r_xmlLite.h"

using namespace korvane;

namespace {

struct XmlBenchCounts {
  long elements = 0, attributes = 0, textBytes = 0;
  bool operator==(const XmlBenchCounts&) const = default;
};

// An OpenStreetMap-like file: nodes with tags, ways with references, names
// with entities, descriptions in CDATA sections.
bool xmlBenchWrite(const std::string& file, long megabytes) {
  std::ofstream f(file, std::ios::binary);
  f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n";
  const long target = megabytes * 1000000;
  char line[512];
  for (long i = 0; long(f.tellp()) < target; ++i) {
    std::snprintf(
        line, sizeof line,
        " <node id=\"%ld\" lat=\"%.7f\" lon=\"%.7f\" version=\"1\">\n"
        "  <tag k=\"name\" v=\"Caf&#233; %ld &amp; bar\"/>\n"
        "  <desc><![CDATA[note <%ld>]]></desc>\n  <text>plain text %ld</text>\n </node>\n",
        i, 51 + (i % 1000) * 1e-4, -1 + (i % 997) * 1e-4, i, i, i);
    f << line;
  }
  f << "</osm>\n";
  return bool(f);
}

XmlBenchCounts xmlBenchOurs(const std::string& file) {
  XmlBenchCounts c;
  TxmlLite x;
  if (!x.setname(file)) return c;
  std::string s;
  while (x.readNext(s)) {
    const int32_t t = x.xmlType();
    if (t == xml_Start || t == xml_complete) {
      if (x.tag() == "?xml") continue;
      ++c.elements;
      for (const std::string& a : x.attributes()) {
        ++c.attributes;
        c.textBytes += long(a.size() - a.find('=') - 1);
      }
    } else if (t == xml_Content) {
      c.textBytes += long(s.size());
    }
  }
  return c;
}

XmlBenchCounts xmlBenchLibxml(const std::string& file) {
  XmlBenchCounts c;
  xmlTextReaderPtr r = xmlReaderForFile(file.c_str(), nullptr, XML_PARSE_NONET);
  if (!r) return c;
  while (xmlTextReaderRead(r) == 1) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_ELEMENT) {
      ++c.elements;
      while (xmlTextReaderMoveToNextAttribute(r) == 1) {
        ++c.attributes;
        const xmlChar* v = xmlTextReaderConstValue(r);
        c.textBytes += v ? long(std::strlen(reinterpret_cast<const char*>(v))) : 0;
      }
      xmlTextReaderMoveToElement(r);
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
      // the same text as ours: trimmed
      const char* v = reinterpret_cast<const char*>(xmlTextReaderConstValue(r));
      if (!v) continue;
      std::string t(v);
      const size_t b = t.find_first_not_of(" \t\r\n");
      if (b == std::string::npos) continue;
      c.textBytes += long(t.find_last_not_of(" \t\r\n") - b + 1);
    }
  }
  xmlFreeTextReader(r);
  return c;
}

long xmlBenchPeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double xmlBenchMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
  korvane::createOs(); // the environment object every run of the program has, with its log
  const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const long mb = argc > 2 ? std::atol(argv[2]) : 500;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::string file = folder + "/xmlLite_bench.xml";
  if (!xmlBenchWrite(file, mb)) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  const long before = xmlBenchPeakKb();
  const XmlBenchCounts ours = xmlBenchOurs(file);
  const long grown = xmlBenchPeakKb() - before;
  const XmlBenchCounts theirs = xmlBenchLibxml(file);
  if (!(ours == theirs) || ours.elements == 0) {
    std::fprintf(stderr, "the passes disagree: ours %ld/%ld/%ld, libxml2 %ld/%ld/%ld\n",
                 ours.elements, ours.attributes, ours.textBytes, theirs.elements, theirs.attributes,
                 theirs.textBytes);
    return 1;
  }
  std::vector<double> a, b;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    xmlBenchOurs(file);
    auto t1 = std::chrono::steady_clock::now();
    xmlBenchLibxml(file);
    auto t2 = std::chrono::steady_clock::now();
    a.push_back(std::chrono::duration<double>(t1 - t0).count());
    b.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  const double ma = xmlBenchMedian(a), mb2 = xmlBenchMedian(b);
  std::printf("%ld MB, %ld elements, %ld attributes\n", mb, ours.elements, ours.attributes);
  std::printf("TxmlLite %.3f s, xmlTextReader %.3f s, ratio %.3f (median of %d)\n", ma, mb2,
              ma / mb2, rounds);
  std::printf("peak RSS growth over our first pass: %ld kB\n", grown);
  std::filesystem::remove(file);
  return 0;
}
