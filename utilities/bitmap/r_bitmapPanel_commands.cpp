// The Bitmaps section's file commands: format conversion of one image or
// many (BMP, TIFF, JPEG, and ECW where the writer program is present),
// inversion of a one-bit image, and the world file of a calibrated image.
// Names made from an image's name use its stem, the part before the last
// dot; a batch ends with one list of the files that failed.
#include <algorithm>
#include <cmath>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_text.h"
#include "raster/r_ecw.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "raster/r_imageMan.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "utilities/bitmap/r_calibPanel.h"
#include "utilities/bitmap/r_sizeOptions.h"
#include "raster/r_tileMaker.h"

namespace korvane {

std::string imageStem(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

std::string legacyWorldFileName(const std::string& name) {
  const char* ext = nullptr;
  switch (osFileTypes().getFileType(name)) {
  case file_bmp:
    ext = "bpw";
    break;
  case file_tif:
    ext = "tfw";
    break;
  case file_jpeg:
    ext = "jgw";
    break;
  default:
    return std::string();
  }
  return name.size() > 3 ? name.substr(0, name.size() - 3) + ext : std::string();
}

bool ecwWriterPresent() {
  return osFiles().FileExists(osFiles().basedir() + "ecwWrite");
}

bool invertMonochrome(const std::string& source, const std::string& target, std::string& why) {
  Tbitmap bm;
  if (!BMload(bm, source)) {
    why = "\"" + source + "\" cannot be read";
    return false;
  }
  if (bm.Dib().bitCount() != 1) {
    why = "\"" + source + "\" is not a one-bit image: only monochrome images can be inverted";
    return false;
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
  int32_t w = 0, h = 0;
  const bool calibrated = getCalibration(source, x1, y1, x2, y2, mp, w, h);
  TdibSection& d = bm.Dib();
  const int32_t rowLen = d.width() / 8 + (d.width() % 8 ? 1 : 0);
  for (int32_t y = 0; y < d.height(); ++y) {
    uint8_t* row = d.scanLine(y);
    for (int32_t i = 0; i < rowLen; ++i) row[i] = uint8_t(~row[i]);
  }
  if (!BMsave(bm, target)) {
    why = "\"" + target + "\" could not be written";
    return false;
  }
  if (calibrated && mp > 0) {
    const int32_t th = d.height();
    if (!calibrateFile(target, d.width(), th, x1, y2 - th * mp, mp, why)) return false;
  }
  return true;
}

bool makeWorldFileFor(const std::string& image, std::string& why) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
  int32_t w = 0, h = 0;
  if (!getCalibration(image, x1, y1, x2, y2, mp, w, h) || !(mp > 0)) {
    why = "the image is not calibrated";
    return false;
  }
  const std::string name = worldFileName(image), legacy = legacyWorldFileName(image);
  for (const std::string& n : {name, legacy})
    if (!n.empty() && osFiles().FileExists(n)) {
      why = "\"" + n + "\" already exists";
      return false;
    }
  if (name.empty() || !MakeWorldFile(image, w, h, x1, y1, mp)) {
    why = "the world file of \"" + image + "\" could not be written: " + imageFileError();
    return false;
  }
  return true;
}

bool convertImage(const std::string& source, const std::string& target, std::string& why) {
  const int32_t tt = osFileTypes().getFileType(target);
  if (tt == file_ecw) {
    TecwWrite writer;
    writer.convert(source, target);
    if (!writer.success()) why = "conversion failed: " + target;
    return writer.success();
  }
  TimageMan& man = imageManGet();
  const int32_t k = man.find(source);
  bool ok = false;
  if (k >= 0 && man.getItem(k)) {
    ok = man.saveAs(*man.getItem(k), target);
  } else {
    Twic w(source);
    ok = w.width() > 0 && w.SaveAs(target);
    if (!ok && !w.err().empty()) why = w.err();
  }
  if (!ok) why = "conversion failed: " + target + (why.empty() ? std::string() : " (" + why + ")");
  return ok;
}

void Tbitmappanel::convertFormat(int32_t id, const std::vector<std::string>& given,
                                 const std::string& givenTarget) {
  const int32_t st = id / 100, tt = id % 100;
  std::vector<std::string> files = given;
  std::string from;
  if (files.empty() &&
      !pickImages(osText().wd("utility", "Choose images to convert"), st, files, from)) {
    highlight(-1);
    return;
  }
  if (files.size() == 1) {
    const std::string& source = files[0];
    if (tt != file_ecw && !recognisedImage(source)) {
      highlight(-1);
      return;
    }
    setStatus(source);
    std::string target = givenTarget;
    if (target.empty()) {
      Tpick s;
      s.defaultPrefix = osFiles().ExtractFilePrefix(source);
      if (!s.Save(fx, fy, "raster", tt) || s.filename().empty()) {
        highlight(-1);
        return;
      }
      target = s.filename();
    }
    std::string why;
    if (convertImage(source, target, why)) {
      log("converted " + source + " to " + target);
      done();
    } else {
      message(why);
    }
    highlight(-1);
    return;
  }
  std::string folder = givenTarget;
  if (folder.empty()) {
    Tpick d;
    d.caption = osText().wd("files", "Choose target directory for new") + " " +
                osFileTypes().getEXT(tt) + " " + osText().wd("files", "files");
    if (!d.chooseDir(fx, fy, "raster", tt) || d.path().empty()) {
      highlight(-1);
      return;
    }
    folder = d.path();
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::vector<std::string> failed;
  for (const std::string& source : files) {
    const size_t slash = source.find_last_of('/');
    const std::string stem =
        imageStem(slash == std::string::npos ? source : source.substr(slash + 1));
    std::string why;
    if (!convertImage(source, folder + stem + "." + osFileTypes().getEXT(tt), why))
      failed.push_back(source);
  }
  log("converted " + std::to_string(files.size() - failed.size()) + " of " +
      std::to_string(files.size()) + " images");
  if (failed.empty()) {
    done();
  } else {
    std::string text = osText().wd("utility", "These images could not be converted:");
    for (const std::string& f : failed) text += "\n" + f;
    message(text);
  }
  highlight(-1);
}

void Tbitmappanel::invert(const std::string& given, const std::string& givenTarget) {
  std::string source = given;
  if (source.empty()) {
    bSet types;
    types.set(file_bmp);
    types.set(file_tif);
    Tpick p;
    p.wantedBitDepth = 1;
    p.caption = osText().wd("utility", "Choose monochrome image");
    if (!p.Open(fx, fy, "raster", types) || p.filename().empty()) {
      highlight(-1);
      return;
    }
    source = p.filename();
  }
  setStatus(source);
  std::string target = givenTarget;
  if (target.empty()) {
    Tpick s;
    s.defaultPrefix = osFiles().ExtractFilePrefix(source);
    if (!s.Save(fx, fy, "raster", osFileTypes().getFileType(source)) || s.filename().empty()) {
      highlight(-1);
      return;
    }
    target = s.filename();
  }
  std::string why;
  if (invertMonochrome(source, target, why)) {
    log("inverted " + source + " to " + target);
    done();
  } else {
    message(why);
  }
  highlight(-1);
}

void Tbitmappanel::worldFile(const std::string& given) {
  std::string image = given;
  bSet types;
  types.set(file_bmp);
  types.set(file_tif);
  types.set(file_jpeg);
  if (image.empty() && !pickOne(osText().wd("utility", "Choose calibrated image"), types, image)) {
    highlight(-1);
    return;
  }
  std::string why;
  if (makeWorldFileFor(image, why)) {
    log("world file written for " + image);
    done();
  } else {
    message(why);
  }
  highlight(-1);
}

void Tbitmappanel::resizeImages(const std::string& given, const std::vector<std::string>& names) {
  std::string folder = given;
  std::vector<std::string> list = names;
  if (list.empty()) {
    if (!pickImages(osText().wd("utility", "Choose images to resize"), 0, list, folder)) {
      highlight(-1);
      return;
    }
    for (std::string& f : list) f = f.substr(f.find_last_of('/') + 1);
  }
  if (!sizeOptions)
    sizeOptions = new TsizeOptions(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
  sizeOptions->onMessage = onMessage;
  sizeOptions->setSource(folder, list);
  sizeOptions->onFinish = [this](void* s) {
    if (s && s == static_cast<void*>(sizeOptions)) doFinish(sizeOptions);
  };
  showInPopOut(sizeOptions, "Resize images");
  highlight(ubit_size);
  log("resize panel for " + std::to_string(list.size()) + " images of " + folder);
  for (Tcontrol* c : {static_cast<Tcontrol*>(sizeOptions->multedit),
                      static_cast<Tcontrol*>(sizeOptions->saveBut)}) {
    const TPoint p = c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2});
    log(std::string("resize ") + (c == sizeOptions->multedit ? "factor field" : "save button") +
        " at screen " + std::to_string(p.x) + " " + std::to_string(p.y));
  }
}

bool Tbitmappanel::tileSet(int32_t id, const std::string& given, const std::string& givenTarget) {
  const bool fromFolder = id > 100;
  const int32_t type = id % 100;
  std::string source = given, target = givenTarget;
  if (source.empty()) {
    Tpick p;
    p.supressPreview = true;
    if (fromFolder) {
      p.caption = "Choose directory of calibrated tiles";
      if (!p.chooseDir(fx, fy, "raster", type) || p.path().empty()) {
        highlight(-1);
        return false;
      }
      source = p.path();
    } else {
      p.caption = "Choose a calibrated file";
      if (!p.Open(fx, fy, "raster", type) || p.filename().empty()) {
        highlight(-1);
        return false;
      }
      source = p.filename();
    }
  }
  if (target.empty()) {
    Tpick s;
    s.caption = "Name new ZQtiles file";
    if (!s.Save(fx, fy, "raster", file_zqtiles) || s.filename().empty()) {
      highlight(-1);
      return false;
    }
    target = s.filename();
  }
  TtileMaker maker;
  const bool ok =
      fromFolder ? maker.makeFile(source, target, type) : maker.makeFile(source, target);
  if (ok) {
    log("tile set " + target + " made from " + source);
    done();
  } else {
    message(osText().wd("utility", "The tile set could not be made") + ": " + target +
            (maker.lastError().empty() ? std::string() : " (" + maker.lastError() + ")"));
  }
  highlight(-1);
  return ok;
}

} // namespace korvane
