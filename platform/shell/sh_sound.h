#pragma once
// Sounds: a wave file, or a short beep, through the desktop's audio device.
// Without an audio device both are silent and succeed.
#include <string>

namespace korvane::platform {

// Plays a wave (.wav) file; with wait the call returns when the sound has
// ended, else at once. False only when the file cannot be read as a wave.
bool playWave(const std::string& path, bool wait);
// A short beep (880 Hz, a tenth of a second), played in the background.
bool beep();

} // namespace korvane::platform
