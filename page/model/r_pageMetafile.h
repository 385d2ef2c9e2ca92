#pragma once
// Metafiles on the page: the Enhanced Metafiles that metafile and image
// boxes show, read once per change of their file, and the pictures of
// document boxes, rendered by LibreOffice into the configuration folder's
// "cache/" under the box's identity and drawn from there while the
// document is not newer. A conversion that failed is not tried again until
// the document changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "styles/r_emf.h"

namespace korvane {

class Tcanvas;
class Tfurniture;
class Tpageitem;

struct TpageMetafile {
  std::vector<uint8_t> bytes;
  TemfHeader header;
  // The picture's natural size in mm: its frame, or without one its bounds
  // on the reference device.
  double widthMM() const;
  double heightMM() const;
};

// Reads the metafile `file`: false for a missing file, one above
// kMaxDocMetafileBytes or one without an Enhanced Metafile header.
bool readPageMetafile(const std::string& file, TpageMetafile& m);
// The metafile `file`, read again only when its size or modification time
// changed; none when it cannot be read.
std::shared_ptr<const TpageMetafile> pageMetafile(const std::string& file);

// Plays `m` into the content rectangle `inner`: with `realsize` at its
// natural size (`ppmm` pixels per mm) from the rectangle's top-left,
// clipped to the rectangle; otherwise at the largest size of its aspect,
// centred, the bands beside it left as they are.
void drawPageMetafile(Tcanvas& canvas, const TpageMetafile& m, const TRect& inner, bool realsize,
                      double ppmm);

// The cached picture of the document box with identity `uid`.
std::string docCacheFile(int32_t uid);
// The picture of document box `box`: the cached one when it exists and the
// document is not newer; otherwise the document is converted (the box
// first gets an identity of its own when it has none) and the picture
// written to the cache. None with `why` when the document cannot be
// converted; the same document unchanged is then not tried again.
std::shared_ptr<const TpageMetafile> docBoxMetafile(Tfurniture& page, Tpageitem& box,
                                                    std::string& why);
// Time limit of one document conversion, ms.
extern int32_t docConvertTimeoutMs;

} // namespace korvane
