#include "platform/shell/sh_sound.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/pl_error.h"

namespace korvane::platform {

namespace {

std::mutex audioMutex;

// Starts the audio subsystem once; false when there is no audio at all.
bool audioReady() {
  static bool tried = false, ok = false;
  if (!tried) {
    tried = true;
    ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  return ok;
}

// Queues samples on a fresh device and plays them; the device is closed once
// they have been played (by this thread with wait, else by a helper thread).
bool play(const SDL_AudioSpec& audioFormat, std::vector<uint8_t> data, bool wait) {
  SDL_AudioDeviceID dev = 0;
  {
    std::lock_guard<std::mutex> lock(audioMutex);
    if (!audioReady()) return true;
    dev = SDL_OpenAudioDevice(nullptr, 0, &audioFormat, nullptr, 0);
    if (dev == 0) return true; // no device: silent
    SDL_QueueAudio(dev, data.data(), Uint32(data.size()));
    SDL_PauseAudioDevice(dev, 0);
  }
  const int bytesPerSecond =
      audioFormat.freq * audioFormat.channels * int(SDL_AUDIO_BITSIZE(audioFormat.format) / 8);
  const auto longest =
      std::chrono::milliseconds(1000 + int64_t(data.size()) * 1000 / std::max(bytesPerSecond, 1));
  auto drain = [dev, longest] {
    const auto until = std::chrono::steady_clock::now() + longest;
    while (SDL_GetQueuedAudioSize(dev) > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> lock(audioMutex);
    SDL_CloseAudioDevice(dev);
  };
  if (wait)
    drain();
  else
    std::thread(drain).detach();
  return true;
}

} // namespace

bool playWave(const std::string& path, bool wait) {
  SDL_AudioSpec audioFormat{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &audioFormat, &buf, &len))
    return fail("cannot read the sound " + path + ": " + SDL_GetError());
  std::vector<uint8_t> data(buf, buf + len);
  SDL_FreeWAV(buf);
  audioFormat.callback = nullptr;
  audioFormat.userdata = nullptr;
  return play(audioFormat, std::move(data), wait);
}

bool beep() {
  SDL_AudioSpec audioFormat{};
  audioFormat.freq = 22050;
  audioFormat.format = AUDIO_S16SYS;
  audioFormat.channels = 1;
  audioFormat.samples = 1024;
  const int n = audioFormat.freq / 10;
  std::vector<uint8_t> data(size_t(n) * 2);
  for (int i = 0; i < n; ++i) {
    const double fade = std::min(1.0, std::min(i, n - i) / 200.0);
    const auto s = int16_t(8000 * fade * std::sin(2 * M_PI * 880 * i / audioFormat.freq));
    std::memcpy(&data[size_t(i) * 2], &s, 2);
  }
  return play(audioFormat, std::move(data), false);
}

} // namespace korvane::platform
