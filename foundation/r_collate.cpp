// Locale collation of texts (localeCompareText) through one ICU collator of
// the process, made on first use for the environment's locale.
#include "foundation/r_collate.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace korvane {

namespace {

// The text as ICU's string: UTF-8 decoded, a byte outside UTF-8 taken as the
// Latin-1 character of its value.
icu::UnicodeString collateUnicode(const std::string& s) {
  icu::UnicodeString out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n > 1 && i + n <= s.size()) {
      UChar32 cp = c & (0x7F >> n);
      bool ok = true;
      for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d >> 6) != 2) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (d & 0x3F);
      }
      static constexpr UChar32 least[] = {0, 0, 0x80, 0x800, 0x10000};
      if (ok && cp >= least[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
        out.append(cp);
        i += n;
        continue;
      }
    }
    out.append(UChar32(c));
    ++i;
  }
  return out;
}

icu::Collator* collateCollator() {
  static std::once_flag once;
  static std::unique_ptr<icu::Collator> coll;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    coll.reset(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) {
      coll.reset();
      return;
    }
    // Secondary strength: accents count, letter case does not.
    coll->setStrength(icu::Collator::SECONDARY);
  });
  return coll.get();
}

int32_t collateCodePoints(const icu::UnicodeString& a, const icu::UnicodeString& b) {
  const int8_t r = a.compareCodePointOrder(b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

} // namespace

int32_t localeCompareText(const std::string& a, const std::string& b) {
  if (a == b) return 0;
  const icu::UnicodeString ua = collateUnicode(a), ub = collateUnicode(b);
  if (icu::Collator* coll = collateCollator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = coll->compare(ua, ub, status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  }
  return collateCodePoints(ua, ub);
}

void localeSortTexts(std::vector<std::string>& items) {
  std::stable_sort(items.begin(), items.end(), localeLessText);
}

} // namespace korvane
