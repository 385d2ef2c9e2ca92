// Tmask: requiresmask, the mask file (setName, setPolys, UpdateFromFile) and
// the settings keys (LoadFromIni, savetoIni) of a layer's group.
#include "layers/r_layerMask.h"

#include <cmath>

#include "foundation/r_checked.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

// Booleans are true only for the exact text "yes".
bool maskReadYes(const TZQini& ini, const std::string& group, const std::string& key,
                 const char* def) {
  return ini.readString(group, key, def) == "yes";
}

// intensity x blend / 100 of the oldest settings form, to the nearest whole
// number with halves going to the even one.
int32_t maskBlendedOpacity(const TZQini& ini, const std::string& group) {
  const double p =
      double(ini.readInteger(group, "intensity", 100)) * ini.readInteger(group, "blend", 100);
  return roundToInt32Or(p / 100.0, 100);
}

} // namespace

Tmask::Tmask() {
  TmaskBase::clear(m);
}

Tmask::~Tmask() = default;

bool Tmask::requiresmask() const {
  const bool raster = layerFileClass && layerFileClass() == file_class_bitmap;
  if (m.opacity < 100 || m.intensity < 100 || m.grey || m.monoColour != 0 ||
      (m.whiteIsTransparent && raster))
    return true;
  if (fpolys)
    return m.outerOpacity < 100 || m.outergrey || m.outerIntensity < 100 || m.outMonoColour > 0;
  return false;
}

void Tmask::setPolys(std::unique_ptr<TgobArray> polys) {
  fpolys = std::move(polys);
  fname.clear();
}

void Tmask::setName(const std::string& name) {
  if (!name.empty() && osFiles().FileExists(name)) {
    auto g = std::make_unique<TgobArray>();
    TreadDra2 reader;
    reader.Read(*g, name); // a file it cannot read leaves what it could
    datewhenloaded = osFiles().FileLastModified(name);
    setPolys(std::move(g));
    fname = name;
  } else {
    setPolys(nullptr);
  }
}

void Tmask::UpdateFromFile() {
  if (fname.empty()) return;
  if (osFiles().FileLastModified(fname) > datewhenloaded) setName(fname);
}

void Tmask::LoadFromIni(const std::string& group, const TZQini& ini) {
  setName(ini.readFilename(group, "mask file", ""));
  const bool hasFile = !fname.empty();
  if (hasFile) {
    switch (projectVersion) {
    case 3: {
      m.opacity = maskBlendedOpacity(ini, group);
      m.grey = maskReadYes(ini, group, "grayscale", "no");
      m.outerOpacity = ini.readInteger(group, "mask intensity", 100);
      m.outergrey = false;
      switch (ini.readInteger(group, "mask", 1)) {
      case 2:
        m.outerOpacity = m.opacity;
        m.outergrey = m.grey;
        m.opacity = 0;
        break;
      case 4:
        m.outergrey = true;
        break;
      default:
        m.outerOpacity = 0;
        break;
      }
      break;
    }
    case 4:
      m.opacity = ini.readInteger(group, "opacity", 100);
      if (ini.valueExists(group, "mask outside")) {
        m.grey = maskReadYes(ini, group, "mask inside grey", "no");
        m.outerOpacity = ini.readInteger(group, "mask outside", 100);
        m.outergrey = maskReadYes(ini, group, "mask outside grey", "no");
      } else {
        m.grey = maskReadYes(ini, group, "grey scale", "no");
        m.outerOpacity = 100;
        m.outergrey = false;
      }
      break;
    case 5:
      m.opacity = ini.readInteger(group, "mask inside", 100);
      m.intensity = ini.readInteger(group, "mask intensity", 100);
      m.grey = maskReadYes(ini, group, "mask inside grey", "no");
      if (ini.valueExists(group, "opacity")) {
        m.outerOpacity = ini.readInteger(group, "opacity", 100);
        m.outerIntensity = ini.readInteger(group, "intensity", 100);
        m.outergrey = maskReadYes(ini, group, "grey", "no");
      } else {
        m.outerOpacity = ini.readInteger(group, "mask outside", 100);
        m.outerIntensity = ini.readInteger(group, "mask outside intensity", 100);
        m.outergrey = maskReadYes(ini, group, "mask outside grey", "no");
      }
      m.whiteIsTransparent = maskReadYes(ini, group, "transparent", "no");
      break;
    default:
      break;
    }
  } else {
    switch (projectVersion) {
    case 3:
      m.opacity = maskBlendedOpacity(ini, group);
      m.grey = maskReadYes(ini, group, "grayscale", "no");
      m.whiteIsTransparent = ini.readString(group, "colours", "normal") == "normal" &&
                             ini.readString(group, "opaque", "no") == "no";
      break;
    case 4:
      m.opacity = ini.readInteger(group, "opacity", 100);
      m.grey = maskReadYes(ini, group, "grey scale", "no");
      m.whiteIsTransparent = maskReadYes(ini, group, "transparent", "no");
      break;
    default:
      m.opacity = ini.readInteger(group, "opacity", 100);
      m.intensity = ini.readInteger(group, "intensity", 100);
      m.grey = maskReadYes(ini, group, "grey", "no");
      m.whiteIsTransparent = maskReadYes(ini, group, "transparent", "no");
      break;
    }
  }
  m.monoColour = ini.readInteger(group, "mono colour", 0);
  m.outMonoColour = ini.readInteger(group, "outside mono colour", 0);
}

void Tmask::savetoIni(const std::string& group, TZQini& ini) const {
  if (!fname.empty()) {
    ini.writeFilename(group, "mask file", fname);
    if (m.opacity < 100) ini.writeInteger(group, "mask inside", m.opacity);
    if (m.intensity < 100) ini.writeInteger(group, "mask intensity", m.intensity);
    if (m.grey) ini.writestring(group, "mask inside grey", "yes");
    if (m.outerOpacity < 100) ini.writeInteger(group, "mask outside", m.outerOpacity);
    if (m.outerIntensity < 100) ini.writeInteger(group, "mask outside intensity", m.outerIntensity);
    if (m.outergrey) ini.writestring(group, "mask outside grey", "yes");
    if (m.outMonoColour != 0) ini.writeInteger(group, "outside mono colour", m.outMonoColour);
  } else {
    if (m.opacity < 100) ini.writeInteger(group, "opacity", m.opacity);
    if (m.intensity < 100) ini.writeInteger(group, "intensity", m.intensity);
    if (m.grey) ini.writestring(group, "grey", "yes");
  }
  if (m.monoColour != 0) ini.writeInteger(group, "mono colour", m.monoColour);
  if (m.whiteIsTransparent) ini.writestring(group, "transparent", "yes");
}

} // namespace korvane
