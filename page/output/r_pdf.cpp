// TPDF: composing objects, pages, images, the cross-reference table and the
// file. Layout of a written file (every line ends CR LF):
//   "%PDF-1.5"                      header, 10 bytes with its line end
//   1 0 obj  information            /Producer /Author /CreationDate ...
//   2k, 2k+1 content k, its length   k = 1..P, written as pages close
//   2P+2 Outlines, 2P+3..2P+16 fonts F1..F14, 2P+17 Pages, 2P+18 Resources
//   2P+19..2P+18+I images Im1..ImI  streamed from their parking files
//   2P+18+I+k page k, 2P+19+I+P Catalog
//   xref, trailer, startxref, %%EOF
#include "page/output/r_pdf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <zlib.h>

#include "foundation/r_numberText.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "platform/core/pl_save.h"
#include "platform/core/pl_stream.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

constexpr size_t kPdfBlock = 1048576; // bytes fed to the compressor at a time
constexpr const char* kPdfEol = "\r\n";

const char* const kPdfBaseFonts[14] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

// Code points of the Windows-1252 bytes 0x80..0x9F; 0 where the byte is unused.
const uint16_t kPdfCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string pdfInt(int64_t v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

// A real number with at most four decimals, no locale, no trailing zeros.
// A PDF real has no form for NaN or infinity: those are written as 0 (the
// drawing operations leave out what they cannot place).
std::string pdfReal(double v) {
  return std::isfinite(v) ? trimmedFixedText(v, 4) : std::string("0");
}

// Decodes one code point of UTF-8 at `i`, moving `i` on; U+FFFD for a bad sequence.
uint32_t pdfNextCodePoint(const std::string& s, size_t& i) {
  const auto c = uint8_t(s[i]);
  int extra = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + size_t(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto d = uint8_t(s[i + size_t(k)]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += size_t(extra) + 1;
  const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// A literal string's bytes with backslash and parentheses escaped.
std::string pdfEscape(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  for (char c : bytes) {
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

// zlib format of `in`, fed in blocks of kPdfBlock; appended to `out`.
bool pdfDeflateInto(const uint8_t* in, size_t size, std::string& out) {
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  std::vector<uint8_t> buf(kPdfBlock);
  size_t done = 0;
  int rc = Z_OK;
  do {
    const size_t n = std::min(kPdfBlock, size - done);
    z.next_in = const_cast<uint8_t*>(in + done);
    z.avail_in = uInt(n);
    done += n;
    const int flush = done >= size ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buf.data();
      z.avail_out = uInt(buf.size());
      rc = deflate(&z, flush);
      out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
  } while (done < size);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

} // namespace

std::string toWinAnsi(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const uint32_t cp = pdfNextCodePoint(utf8, i);
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += char(cp);
      continue;
    }
    char b = '?';
    for (int k = 0; k < 32; ++k)
      if (kPdfCp1252High[k] != 0 && kPdfCp1252High[k] == cp) b = char(0x80 + k);
    out += b;
  }
  return out;
}

std::string pdfTextString(const std::string& utf8) {
  bool ascii = true;
  for (char c : utf8)
    if (uint8_t(c) >= 0x80 || uint8_t(c) < 0x20) ascii = false;
  if (ascii) return "(" + pdfEscape(utf8) + ")";
  static const char* hex = "0123456789ABCDEF";
  std::string out = "<FEFF";
  auto unit = [&](uint32_t u) {
    for (int sh = 12; sh >= 0; sh -= 4) out += hex[(u >> sh) & 15];
  };
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = pdfNextCodePoint(utf8, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out + ">";
}

// One image: its object head (dictionary up to "stream"), the parking file
// holding its stream bytes and, while its rows arrive, the compressor.
struct TPDF::Image {
  platform::TsaveFile park; // never committed: removed with the image
  std::string head;
  int64_t bytes = 0; // stream bytes parked
  int32_t width = 0, height = 0;
  int32_t rows = 0; // rows received
  bool deflating = false;
  z_stream z{};
  std::vector<uint8_t> block, out;
  ~Image() {
    if (deflating) deflateEnd(&z);
  }
};

TPDF::TPDF() : TzqObject("") {}
TPDF::~TPDF() = default;

bool TPDF::failDoc(const std::string& why) {
  if (fdocErr.empty()) fdocErr = why;
  seterr(why);
  return false;
}

void TPDF::writeObject(const std::string& text) {
  ++fobj;
  foffsets.push_back(int64_t(fdoc.size()));
  fdoc += pdfInt(fobj) + " 0 obj" + kPdfEol + text + "endobj" + kPdfEol;
}

void TPDF::BeginDoc(double widthMM, double heightMM) {
  if (widthMM != 0) {
    PageWidth = int32_t(std::nearbyint(widthMM / 25.4 * 72));
    PageHeight = int32_t(std::nearbyint(heightMM / 25.4 * 72));
  }
  fdoc.clear();
  fcontent.clear();
  fpageContents.clear();
  fimages.clear();
  fpending.reset();
  fpageObjects.clear();
  fdocErr.clear();
  foffsets.clear();
  fobj = 0;
  fpages = 1;
  fopen = true;
  fdoc = std::string("%PDF-1.5") + kPdfEol;

  char date[32] = "";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* t = std::localtime(&now)) std::strftime(date, sizeof date, "%Y%m%d%H%M%S", t);
  std::string info = std::string("<<") + kPdfEol;
  info += "/Producer " + pdfTextString(Producer) + kPdfEol;
  info += "/Author " + pdfTextString(Author) + kPdfEol;
  info += std::string("/CreationDate (D:") + date + ")" + kPdfEol;
  info += "/Creator " + pdfTextString(Creator) + kPdfEol;
  info += "/Keywords " + pdfTextString(Keywords) + kPdfEol;
  info += "/Subject " + pdfTextString(Subject) + kPdfEol;
  info += "/Title " + pdfTextString(TITLE) + kPdfEol;
  info += std::string("/ModDate ()") + kPdfEol + ">>" + kPdfEol;
  writeObject(info);
  openContent();
}

void TPDF::openContent() {
  fcontent.clear();
}

void TPDF::closeContent() {
  std::string data;
  if (Compress) {
    if (!pdfDeflateInto(reinterpret_cast<const uint8_t*>(fcontent.data()), fcontent.size(), data))
      failDoc("the page content could not be compressed");
  } else {
    data = fcontent;
  }
  const int32_t number = fobj + 1;
  fpageContents.push_back(number);
  std::string text = "<< /Length " + pdfInt(number + 1) + " 0 R" + kPdfEol;
  if (Compress) text += std::string("/Filter [/FlateDecode]") + kPdfEol;
  text +=
      std::string(" >>") + kPdfEol + "stream" + kPdfEol + data + kPdfEol + "endstream" + kPdfEol;
  writeObject(text);
  writeObject(pdfInt(int64_t(data.size())) + kPdfEol);
  fcontent.clear();
}

void TPDF::AddPageObject(const std::string& key, const std::string& object) {
  if (!fopen) return;
  fpageObjects.push_back(PageObject{fpages - 1, key, object});
}

void TPDF::NewPage() {
  if (!fopen) return;
  closeContent();
  ++fpages;
  openContent();
}

void TPDF::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  fcontent += pdfInt(LineWidth) + " w" + kPdfEol;
  fcontent += pdfInt(x1) + " " + pdfInt(int64_t(PageHeight) - y1) + " m" + kPdfEol;
  fcontent += pdfInt(x2) + " " + pdfInt(int64_t(PageHeight) - y2) + " l" + kPdfEol;
  fcontent += std::string("S") + kPdfEol;
}

void TPDF::DrawLineAt(double x1, double y1, double x2, double y2, double widthPt, int32_t rgb) {
  // A line with an end that is not a number has no place on the page.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      !std::isfinite(widthPt))
    return;
  auto c = [](int32_t v) { return pdfReal((v & 0xFF) / 255.0); };
  fcontent += "q" + std::string(kPdfEol) + c(rgb) + " " + c(rgb >> 8) + " " + c(rgb >> 16) + " RG" +
              kPdfEol + pdfReal(widthPt) + " w" + kPdfEol;
  fcontent += pdfReal(x1) + " " + pdfReal(y1) + " m" + kPdfEol + pdfReal(x2) + " " + pdfReal(y2) +
              " l" + kPdfEol + "S" + kPdfEol + "Q" + kPdfEol;
}

void TPDF::DrawRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DrawLine(x1, y1, x1, y2);
  DrawLine(x1, y2, x2, y2);
  DrawLine(x2, y2, x2, y1);
  DrawLine(x2, y1, x1, y1);
}

void TPDF::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  fcontent += std::string("BT") + kPdfEol;
  fcontent += "/F" + pdfInt(int32_t(Font.Name) + 1) + " " + pdfInt(Font.Size) + " Tf" + kPdfEol;
  fcontent += pdfInt(X) + " " + pdfInt(int64_t(PageHeight) - Y) + " Td" + kPdfEol;
  fcontent += "(" + pdfEscape(toWinAnsi(Text)) + ") Tj" + kPdfEol;
  fcontent += std::string("ET") + kPdfEol;
}

void TPDF::MemoOut(int32_t X, int32_t Y, const TStrings& lines) {
  fcontent += std::string("BT") + kPdfEol;
  fcontent += "/F" + pdfInt(int32_t(Font.Name) + 1) + " " + pdfInt(Font.Size) + " Tf" + kPdfEol;
  fcontent += pdfInt(X) + " " + pdfInt(int64_t(PageHeight) - Y) + " Td" + kPdfEol;
  for (const std::string& line : lines) {
    fcontent += "(" + pdfEscape(toWinAnsi(line)) + ") Tj" + kPdfEol;
    fcontent += std::string("0 -12.5 TD") + kPdfEol;
  }
  fcontent += std::string("ET") + kPdfEol;
}

bool TPDF::DrawBitmap(int32_t X, int32_t Y, const TdibSection& bm, double dpi) {
  if (!(dpi > 0)) return failDoc("the image resolution is not positive");
  const double w = bm.width() * 72.0 / dpi, h = bm.height() * 72.0 / dpi;
  return DrawBitmapAt(X, PageHeight - Y - h, w, h, bm);
}

bool TPDF::DrawBitmapAt(double x, double y, double wPt, double hPt, const TdibSection& bm) {
  setproc("DrawBitmap");
  ProcGuard guard(*this);
  if (!bm.ok() || bm.bitCount() != 24)
    return guard.result(failDoc("the image is not a 24-bit bitmap"));
  return guard.result(BeginImage(bm.width(), bm.height()) && ImageRows(bm) &&
                      EndImage(x, y, wPt, hPt));
}

bool TPDF::BeginImage(int32_t width, int32_t height) {
  setproc("BeginImage");
  ProcGuard guard(*this);
  fpending.reset();
  if (!fopen) return guard.result(failDoc("no document begun"));
  if (width < 1 || height < 1) return guard.result(failDoc("the image has no size"));
  auto im = std::make_unique<Image>();
  std::string why;
  if (!im->park.begin(osFiles().tempdir() + "pdfimage", why))
    return guard.result(failDoc("no parking file for the image: " + why));
  im->width = width;
  im->height = height;
  const size_t rowBytes = size_t(width) * 3;
  const size_t rowsPerBlock = std::max<size_t>(1, kPdfBlock / rowBytes);
  try {
    im->block.resize(rowsPerBlock * rowBytes);
    if (Compress) im->out.resize(kPdfBlock + kPdfBlock / 8 + 64);
  } catch (const std::bad_alloc&) {
    return guard.result(failDoc("no memory for the image's rows"));
  }
  if (Compress) {
    if (deflateInit(&im->z, Z_DEFAULT_COMPRESSION) != Z_OK)
      return guard.result(failDoc("the image could not be compressed"));
    im->deflating = true;
  }
  fpending = std::move(im);
  return true;
}

bool TPDF::ImageRows(const TdibSection& band) {
  setproc("ImageRows");
  ProcGuard guard(*this);
  if (!fpending) return guard.result(failDoc("no image begun"));
  Image& im = *fpending;
  if (!band.ok() || band.bitCount() != 24 || band.width() != im.width)
    return guard.result(failDoc("the image rows are not 24-bit rows of the image's width"));
  if (band.height() > im.height - im.rows)
    return guard.result(failDoc("more image rows than the image has"));
  const int32_t width = im.width, height = band.height();
  const size_t rowBytes = size_t(width) * 3;
  const size_t rowsPerBlock = im.block.size() / rowBytes;
  std::string why;
  bool ok = true;
  // Rows go from the top, each as red, green, blue bytes, in blocks of about 1 MiB.
  int32_t row = 0;
  while (ok && row < height) {
    const int32_t n = int32_t(std::min<size_t>(rowsPerBlock, size_t(height - row)));
    uint8_t* d = im.block.data();
    for (int32_t r = 0; r < n; ++r) {
      const uint8_t* s = band.scanLine(row + r);
      for (int32_t c = 0; c < width; ++c, s += 3, d += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
    }
    row += n;
    im.rows += n;
    const size_t size = size_t(n) * rowBytes;
    if (!Compress) {
      ok = im.park.write(im.block.data(), size, why);
      im.bytes += int64_t(size);
      continue;
    }
    z_stream& z = im.z;
    z.next_in = im.block.data();
    z.avail_in = uInt(size);
    const int flush = im.rows >= im.height ? Z_FINISH : Z_NO_FLUSH;
    int rc = Z_OK;
    do {
      z.next_out = im.out.data();
      z.avail_out = uInt(im.out.size());
      rc = deflate(&z, flush);
      const size_t got = im.out.size() - z.avail_out;
      if (got > 0) {
        ok = ok && im.park.write(im.out.data(), got, why);
        im.bytes += int64_t(got);
      }
    } while (ok && z.avail_out == 0);
    if (ok && flush == Z_FINISH && rc != Z_STREAM_END) {
      ok = false;
      why = "the image could not be compressed";
    }
  }
  if (!ok) {
    fpending.reset();
    return guard.result(failDoc("the image could not be parked: " + why));
  }
  return true;
}

bool TPDF::EndImage(double x, double y, double wPt, double hPt) {
  setproc("EndImage");
  ProcGuard guard(*this);
  if (!fpending) return guard.result(failDoc("no image begun"));
  std::unique_ptr<Image> im = std::move(fpending);
  if (im->rows != im->height) return guard.result(failDoc("the image ends short of its height"));
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(wPt) || !std::isfinite(hPt))
    return guard.result(failDoc("the image's place on the page is not a number"));
  if (im->deflating) {
    deflateEnd(&im->z);
    im->deflating = false;
  }
  im->block = {};
  im->out = {};
  const int32_t i = int32_t(fimages.size()) + 1;
  fcontent += std::string("q") + kPdfEol;
  fcontent +=
      pdfReal(wPt) + " 0 0 " + pdfReal(hPt) + " " + pdfReal(x) + " " + pdfReal(y) + " cm" + kPdfEol;
  fcontent += "/Im" + pdfInt(i) + " Do" + kPdfEol + "Q" + kPdfEol;
  std::string& h = im->head;
  h = std::string("<< /Type /XObject") + kPdfEol + "/Subtype /Image" + kPdfEol;
  h += "/Width " + pdfInt(im->width) + kPdfEol + "/Height " + pdfInt(im->height) + kPdfEol;
  h += std::string("/ColorSpace /DeviceRGB") + kPdfEol + "/BitsPerComponent 8" + kPdfEol;
  h += "/Length " + pdfInt(im->bytes) + kPdfEol + "/Name /Im" + pdfInt(i) + kPdfEol;
  if (Compress) h += std::string("/Filter [/FlateDecode]") + kPdfEol;
  h += std::string(">>") + kPdfEol + "stream" + kPdfEol;
  fimages.push_back(std::move(im));
  return true;
}

bool TPDF::EndDoc() {
  setproc("EndDoc");
  ProcGuard guard(*this);
  if (!fopen) {
    seterr("no document begun");
    return guard.fail();
  }
  fopen = false;
  if (fpending) {
    fpending.reset();
    failDoc("an image was begun and not ended");
  }
  closeContent();
  const int32_t P = int32_t(fpageContents.size()), I = int32_t(fimages.size());
  const int32_t outlines = 2 * P + 2, pagesOb = 2 * P + 17, resources = 2 * P + 18;
  const int32_t firstImage = 2 * P + 19, firstPage = 2 * P + 19 + I, catalog = 2 * P + 19 + I + P;
  auto images = std::move(fimages);
  std::string err = fdocErr;

  writeObject(std::string("<< /Type /Outlines") + kPdfEol + "/Count 0" + kPdfEol + ">>" + kPdfEol);
  for (int k = 1; k <= 14; ++k)
    writeObject(std::string("<< /Type /Font") + kPdfEol + "/Subtype /Type1" + kPdfEol + "/Name /F" +
                pdfInt(k) + kPdfEol + "/BaseFont /" + kPdfBaseFonts[k - 1] + kPdfEol +
                "/Encoding /WinAnsiEncoding" + kPdfEol + ">>" + kPdfEol);
  std::string pages = std::string("<< /Type /Pages") + kPdfEol + "/Kids [" + kPdfEol;
  for (int k = 0; k < P; ++k) pages += pdfInt(firstPage + k) + " 0 R" + kPdfEol;
  pages += std::string("]") + kPdfEol + "/Count " + pdfInt(P) + kPdfEol + ">>" + kPdfEol;
  writeObject(pages);
  std::string res =
      std::string("<< /ProcSet [ /PDF /Text /ImageC]") + kPdfEol + "/XObject << " + kPdfEol;
  for (int i = 0; i < I; ++i)
    res += "/Im" + pdfInt(i + 1) + " " + pdfInt(firstImage + i) + " 0 R" + kPdfEol;
  res += std::string(">>") + kPdfEol + "/Font << " + kPdfEol;
  for (int k = 1; k <= 14; ++k)
    res += "/F" + pdfInt(k) + " " + pdfInt(2 * P + 2 + k) + " 0 R " + kPdfEol;
  res += std::string(">>") + kPdfEol + ">>" + kPdfEol;
  writeObject(res);

  std::vector<int64_t> offsets = foffsets;
  platform::TsaveFile out;
  std::string why;
  bool ok = err.empty();
  if (ok && !out.begin(FileName, why, true)) {
    ok = false;
    err = "cannot write " + FileName + ": " + why;
  }
  int64_t offset = 0;
  auto put = [&](const char* data, size_t size) {
    if (!ok) return;
    if (!out.write(data, size, why)) {
      ok = false;
      err = "cannot write " + FileName + ": " + why;
    }
    offset += int64_t(size);
  };
  put(fdoc.data(), fdoc.size());
  std::vector<char> buf(kPdfBlock);
  for (int i = 0; ok && i < I; ++i) {
    Image& im = *images[size_t(i)];
    offsets.push_back(offset);
    const std::string head = pdfInt(firstImage + i) + " 0 obj" + kPdfEol + im.head;
    put(head.data(), head.size());
    platform::TregularFileIn in(im.park.path());
    int64_t left = im.bytes;
    while (ok && left > 0) {
      in.read(buf.data(), std::streamsize(std::min<int64_t>(left, int64_t(buf.size()))));
      const std::streamsize got = in.gcount();
      if (got <= 0) {
        ok = false;
        err = "the parked image could not be read back";
        break;
      }
      put(buf.data(), size_t(got));
      left -= got;
    }
    const std::string tail = std::string(kPdfEol) + "endstream" + kPdfEol + "endobj" + kPdfEol;
    put(tail.data(), tail.size());
  }
  images.clear(); // removes the parking files
  std::string rest;
  // Indirect objects of the pages' own entries follow the catalog.
  const std::vector<PageObject> pageObjects = std::move(fpageObjects);
  fpageObjects.clear();
  for (int k = 0; k < P; ++k) {
    offsets.push_back(offset + int64_t(rest.size()));
    std::string extra;
    for (size_t e = 0; e < pageObjects.size(); ++e)
      if (pageObjects[e].page == k)
        extra +=
            "/" + pageObjects[e].key + " " + pdfInt(catalog + 1 + int32_t(e)) + " 0 R" + kPdfEol;
    rest += pdfInt(firstPage + k) + " 0 obj" + kPdfEol + "<< /Type /Page" + kPdfEol + "/Parent " +
            pdfInt(pagesOb) + " 0 R" + kPdfEol + "/MediaBox [ 0 0 " + pdfInt(PageWidth) + " " +
            pdfInt(PageHeight) + "]" + kPdfEol + "/Contents " + pdfInt(fpageContents[size_t(k)]) +
            " 0 R" + kPdfEol + "/Resources " + pdfInt(resources) + " 0 R" + kPdfEol + extra + ">>" +
            kPdfEol + "endobj" + kPdfEol;
  }
  offsets.push_back(offset + int64_t(rest.size()));
  rest += pdfInt(catalog) + " 0 obj" + kPdfEol + "<< /Type /Catalog" + kPdfEol + "/Pages " +
          pdfInt(pagesOb) + " 0 R" + kPdfEol + "/Outlines " + pdfInt(outlines) + " 0 R" + kPdfEol +
          ">>" + kPdfEol + "endobj" + kPdfEol;
  for (size_t e = 0; e < pageObjects.size(); ++e) {
    offsets.push_back(offset + int64_t(rest.size()));
    rest += pdfInt(catalog + 1 + int32_t(e)) + " 0 obj" + kPdfEol + pageObjects[e].text + kPdfEol +
            "endobj" + kPdfEol;
  }
  const int64_t xref = offset + int64_t(rest.size());
  const int32_t S = catalog + 1 + int32_t(pageObjects.size());
  rest +=
      std::string("xref") + kPdfEol + "0 " + pdfInt(S) + kPdfEol + "0000000000 65535 f" + kPdfEol;
  for (int64_t o : offsets) {
    char b[32];
    std::snprintf(b, sizeof b, "%010lld 00000 n", static_cast<long long>(o));
    rest += std::string(b) + kPdfEol;
  }
  rest += std::string("trailer") + kPdfEol + "<< /Size " + pdfInt(S) + kPdfEol + "/Root " +
          pdfInt(catalog) + " 0 R" + kPdfEol + "/Info 1 0 R" + kPdfEol + ">>" + kPdfEol +
          "startxref" + kPdfEol + pdfInt(xref) + kPdfEol + "%%EOF" + kPdfEol;
  put(rest.data(), rest.size());
  if (ok && !out.commit(why)) {
    ok = false;
    err = "cannot write " + FileName + ": " + why;
  }
  if (!ok) out.cancel();
  fdoc.clear();
  fdoc.shrink_to_fit();
  fcontent.clear();
  fdocErr.clear();
  if (!ok) {
    seterr(err);
    return guard.fail();
  }
  return true;
}

bool TPDF::BMtoPDF(const TdibSection& bm, double widthmm, const std::string& PDFfile) {
  setproc("BMtoPDF");
  ProcGuard guard(*this);
  if (!bm.ok() || bm.bitCount() != 24) {
    seterr("the page bitmap is not a 24-bit bitmap");
    return guard.fail();
  }
  if (!(widthmm > 0) || !std::isfinite(widthmm)) {
    seterr("the page width is not a positive number of millimetres");
    return guard.fail();
  }
  FileName = PDFfile;
  const double w = widthmm / 25.4 * 72;
  PageWidth = std::max(1, int32_t(std::nearbyint(w)));
  PageHeight = std::max(1, int32_t(std::nearbyint(w * bm.height() / bm.width())));
  BeginDoc();
  // The image covers the media box to a thousandth of a point: from the
  // left and top edges to a thousandth short of the right and bottom ones.
  // Renderers that give an image every device pixel its far edges touch
  // (poppler's takes floor(edge) + 1) would otherwise stretch it by one
  // pixel each way at the bitmap's own resolution and resample all of it.
  DrawBitmapAt(0, 0.001, PageWidth - 0.001, PageHeight - 0.001, bm);
  return guard.result(EndDoc());
}

} // namespace korvane
