#pragma once
// Metafiles of a few hundred bytes whose header sizes map one direction far
// more than the other (x some 169,000 times a unit, y 3.3e-7), each a dashed
// geometric pen four units wide drawing a three-point polyline that reaches
// 67,108,864 units; shared by the page metafile tests and benchmark. With
// the peak resident size of the process, which both report.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kvmeta {

inline const char* const kAnisotropicDashed[] = {
    "AQAAAFgAAAAAAAAAAAAAACgAAAAoAAAAsAAAAAAAAACQAQAAlAEAACBFTUYAAAEA4AAAAAUAAAAIAAAAAAAAAAAAAAAA"
    "AAAA6PMAAOhNaW5nTGk0MwAAAF8AAAA0AAAAAwAAAAAAAAAAAAAAAAAAAAAAAAABAAEABAAAAAAAAAD/AAAAAAAAAHBz"
    "aJglAAAADAAAAAMAAAAEAAAANAAAAAAAAAAAAAAAKAAAACgAAAADAAAAAAAAAAAAAAAAAAAAAAQoBQAAAAAUAAAA",
    "AQAAAFgAAAAAAAAAAAAAACYAAAAoAAAWAAAAAAAAAACQAAABkAEAACBFTUYAAAEA4AAAAAUAAAAIAAAAAAAAAAAAAAAA"
    "AAAA6AAD6AMAAABkAAAAZAAAAF8AAAA0AAAAAwAAAAAAAAAAAAAAAAAAAAAAAAABAAEABAAAAAAAAAD/AAAAAAAAAAAA"
    "AAAlAAAADAAAAAMAAAAEAAAANAAAAAAAAAAAAAAAKAAAACgAAAADAAAAAAAAAAAAAAAAAAAAAAAABAAAAAAAAAAAAAAA"
    "AAAApQAAAAABAAAAAA==",
};

// The bytes of a base64 text (characters outside the alphabet skipped).
inline std::vector<uint8_t> fromBase64(const std::string& text) {
  static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const size_t v = abc.find(c);
    if (v == std::string::npos) continue;
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
  }
  return out;
}

// The peak resident size, in kB, of the process so far (VmHWM); -1 unknown.
inline long peakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

} // namespace kvmeta
