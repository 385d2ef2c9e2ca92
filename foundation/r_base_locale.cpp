// Locale items and file stamps of the environment object.
#include <clocale>
#include <ctime>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include "foundation/r_base.h"

namespace korvane {

namespace {
// Number of UTF-8 code points in s.
size_t codePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
} // namespace

// Asks the user's locale (LC_ALL, LC_NUMERIC, LANG) without changing the
// process locale, so that number texts in files never follow it.
std::string Tos::localeChar(bool decimal, const std::string& def) const {
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (!loc) return def;
  const char* v = nl_langinfo_l(decimal ? RADIXCHAR : THOUSEP, loc);
  std::string out = v ? v : "";
  freelocale(loc);
  return codePoints(out) == 1 ? out : def;
}

std::string fileStampText(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
  return buf;
}

} // namespace korvane
