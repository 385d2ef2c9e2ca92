#pragma once
// The program's own small PDF 1.5 writer: lines, rectangles, text in the 14
// standard fonts, memo lines, 24-bit bitmaps and several pages, and the
// one-call BMtoPDF that turns one bitmap into a one-page PDF of a given
// physical width. Every PDF the program writes (pages, map images, print
// jobs sent to a PDF queue) goes through it.
//
// The document is composed object by object in memory; each image is
// compressed as it is drawn and parked in a temporary file of its own until
// EndDoc, so that one image's raw pixels are held at a time. EndDoc writes
// the file under a temporary name and renames it over the target.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TdibSection;

enum TPDFFontName : int32_t {
  poHelvetica,
  poHelveticaBold,
  poHelveticaOblique,
  poHelveticaBoldOblique,
  poCourier,
  poCourierBold,
  poCourierOblique,
  poCourierBoldOblique,
  poTimesRoman,
  poTimesBold,
  poTimesItalic,
  poTimesBoldItalic,
  poSymbol,
  poZapfDingbats
};

struct TPDFFont {
  TPDFFontName Name = poCourier;
  int32_t Size = 12; // points
};

class TPDF : public TzqObject {
public:
  TPDF();
  ~TPDF() override;
  const char* moduleName() const override { return "r_pdf"; }

  // Starts a new document, discarding an unfinished one. With widthMM not 0
  // the page size becomes the millimetres in points, rounded to whole points
  // (halves to even); with 0 the page size stays.
  void BeginDoc() { BeginDoc(0, 0); }
  void BeginDoc(double widthMM, double heightMM);
  // Closes the current page's content and opens the next page.
  void NewPage();
  // Writes the rest of the document and the file FileName. False, err()
  // giving the cause, when no document was begun or the file cannot be
  // written; an earlier file of that name is then left as it was. The image
  // parking files are removed on every path.
  bool EndDoc();

  // Coordinates are points from the page's top-left corner, y downwards.
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void DrawRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // A line from (x1, y1) to (x2, y2) in PDF coordinates (points from the
  // page's lower left corner, y upwards), `widthPt` wide in colour `rgb`
  // (0x00BBGGRR).
  void DrawLineAt(double x1, double y1, double x2, double y2, double widthPt, int32_t rgb);
  // One line of UTF-8 text in Font; characters that Windows-1252 lacks become '?'.
  void TextOut(int32_t X, int32_t Y, const std::string& Text);
  // The lines one under the other, 12.5 points apart.
  void MemoOut(int32_t X, int32_t Y, const TStrings& lines);
  // Places a 24-bit bitmap at (X, Y) at `dpi` pixels per inch. False, err()
  // saying why, for a bitmap that is not 24-bit or a parking file that
  // cannot be written; the document then fails at EndDoc.
  bool DrawBitmap(int32_t X, int32_t Y, const TdibSection& bm, double dpi);
  // Places the bitmap over the rectangle of wPt by hPt points whose lower
  // left corner is x, y in PDF coordinates (origin bottom left).
  bool DrawBitmapAt(double x, double y, double wPt, double hPt, const TdibSection& bm);
  // An image that arrives in bands: BeginImage with its size in pixels,
  // ImageRows for each band of 24-bit rows from the top down (every row of
  // the band, in order), then EndImage to place it over the rectangle of
  // wPt by hPt points whose lower left corner is x, y. Each band is
  // compressed into the image's parking file as it comes, so that no more
  // than one band is held. False, err() saying why, for a size that is not
  // positive, rows of another width or depth, more rows than the image has,
  // an image ended short of its height or a parking file that cannot be
  // written; the document then fails at EndDoc.
  bool BeginImage(int32_t width, int32_t height);
  bool ImageRows(const TdibSection& band);
  bool EndImage(double x, double y, double wPt, double hPt);

  // Writes `bm` as a one-page PDF `widthmm` wide to `PDFfile`: the page is
  // the width and the bitmap's aspect in whole points, and the image fills
  // the whole media box. False, err() saying why, for an empty or non-24-bit
  // bitmap, a width that is not positive or a file that cannot be written.
  bool BMtoPDF(const TdibSection& bm, double widthmm, const std::string& PDFfile);

  int32_t PageNumber() const { return fpages; }

  // Adds the entry `key` to the current page's dictionary, referring to an
  // indirect object whose text is `object` (a dictionary, "<< ... >>"),
  // written after the page objects. Keys are PDF names without the '/'.
  void AddPageObject(const std::string& key, const std::string& object);

  std::string FileName;
  std::string TITLE, Author = "Korvane", Creator = "Korvane", Producer = "Korvane";
  std::string Keywords, Subject;
  int32_t PageWidth = 612, PageHeight = 792; // points, the media box of every page
  int32_t LineWidth = 1;                     // points
  TPDFFont Font;
  bool Compress = true; // Flate-compress content and image streams

private:
  struct Image;
  void writeObject(const std::string& text);
  void openContent();
  void closeContent();
  bool failDoc(const std::string& why);

  std::string fdoc;                   // the document so far (all but image streams)
  std::string fcontent;               // operators of the page being drawn
  std::vector<int64_t> foffsets;      // byte offset of each object written into fdoc
  std::vector<int32_t> fpageContents; // content-stream object number of each page
  std::vector<std::unique_ptr<Image>> fimages;
  std::unique_ptr<Image> fpending; // the image between BeginImage and EndImage
  struct PageObject {
    int32_t page; // 0-based
    std::string key, text;
  };
  std::vector<PageObject> fpageObjects;
  int32_t fobj = 0;    // objects written
  int32_t fpages = 0;  // pages begun
  bool fopen = false;  // a document is begun
  std::string fdocErr; // first failure while composing; empty when none
};

// The text as a PDF text string: ASCII as a literal string "(...)" with
// backslash, "(" and ")" escaped; anything else as a UTF-16BE hexadecimal
// string with its byte-order mark "<FEFF...>".
std::string pdfTextString(const std::string& utf8);
// UTF-8 text to Windows-1252 bytes; what that code page lacks becomes '?'.
std::string toWinAnsi(const std::string& utf8);

} // namespace korvane
