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

std::string localeSortKey(const std::string& text) {
  const icu::UnicodeString u = collateUnicode(text);
  std::string key;
  if (icu::Collator* coll = collateCollator()) {
    // ICU's key ends in its one zero byte, so a key that runs out first
    // orders first, as the collator's own comparison does.
    const int32_t n = coll->getSortKey(u, nullptr, 0);
    if (n > 0) {
      key.resize(size_t(n));
      coll->getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
      if (key.back() != '\0') key.push_back('\0');
    }
  }
  // Then the code points, three bytes each, most significant first: the order
  // of texts the collator holds equal.
  key.reserve(key.size() + 3 * size_t(u.length()));
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 c = u.char32At(i);
    key.push_back(char((c >> 16) & 0xFF));
    key.push_back(char((c >> 8) & 0xFF));
    key.push_back(char(c & 0xFF));
  }
  return key;
}

void localeSortTexts(std::vector<std::string>& items) {
  std::vector<std::pair<std::string, size_t>> keys(items.size());
  for (size_t i = 0; i < items.size(); ++i) keys[i] = {localeSortKey(items[i]), i};
  // The index breaks ties, so equal texts keep their order.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const auto& k : keys) out.push_back(std::move(items[k.second]));
  items = std::move(out);
}

} // namespace korvane
