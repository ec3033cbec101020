/*
 * Looks up SDL functions by name through the dynamic linker and hands out a pointer to one table
 * of them. The first call of FindSdlAudio runs Find, which has Take fetch one symbol after
 * another. The outcome, table or error text, stays in a function static, so a failure is
 * remembered as well and later calls do not try again.
 */
#include "host/sound/sdl_audio.h"

#include <dlfcn.h>

namespace host {

namespace {

// The library's name as the dynamic linker knows it (SDL 2's for every 2.x release).
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

struct Found {
  SdlAudio calls{};
  std::string error;
  bool ok = false;
};

template <typename F>
bool Take(void* from, const char* name, F* to, std::string* error) {
  void* symbol = dlsym(from, name);
  if (!symbol) {
    *error = std::string("no ") + name + " in " + kLibrary;
    return false;
  }
  *to = reinterpret_cast<F>(symbol);
  return true;
}

Found Find() {
  Found f;
  // The program's own SDL, when it links it; otherwise the library, kept loaded.
  void* from = dlsym(RTLD_DEFAULT, "SDL_OpenAudioDevice") ? RTLD_DEFAULT : nullptr;
  if (!from) from = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!from) {
    // dlerror may have no text to give, and building a string from null is undefined; the
    // library's name stands in then.
    const char* why = dlerror();
    f.error = std::string("cannot load SDL 2: ") + (why ? why : kLibrary);
    return f;
  }
  SdlAudio& c = f.calls;
  std::string& e = f.error;
  // The chain stops at the first missing symbol, so the error names that one; the entries after it
  // stay null from calls{}, and ok stays false.
  f.ok = Take(from, "SDL_InitSubSystem", &c.InitSubSystem, &e) &&
         Take(from, "SDL_QuitSubSystem", &c.QuitSubSystem, &e) &&
         Take(from, "SDL_GetError", &c.GetError, &e) &&
         Take(from, "SDL_OpenAudioDevice", &c.OpenAudioDevice, &e) &&
         Take(from, "SDL_CloseAudioDevice", &c.CloseAudioDevice, &e) &&
         Take(from, "SDL_PauseAudioDevice", &c.PauseAudioDevice, &e) &&
         Take(from, "SDL_QueueAudio", &c.QueueAudio, &e) &&
         Take(from, "SDL_GetQueuedAudioSize", &c.GetQueuedAudioSize, &e) &&
         Take(from, "SDL_ClearQueuedAudio", &c.ClearQueuedAudio, &e) &&
         Take(from, "SDL_LockAudioDevice", &c.LockAudioDevice, &e) &&
         Take(from, "SDL_UnlockAudioDevice", &c.UnlockAudioDevice, &e) &&
         Take(from, "SDL_NewAudioStream", &c.NewAudioStream, &e) &&
         Take(from, "SDL_FreeAudioStream", &c.FreeAudioStream, &e) &&
         Take(from, "SDL_AudioStreamPut", &c.AudioStreamPut, &e) &&
         Take(from, "SDL_AudioStreamGet", &c.AudioStreamGet, &e) &&
         Take(from, "SDL_AudioStreamAvailable", &c.AudioStreamAvailable, &e) &&
         Take(from, "SDL_Delay", &c.Delay, &e);
  return f;
}

}  // namespace

const SdlAudio* FindSdlAudio(std::string* error) {
  // The language runs this initialiser once even when threads arrive together: the others wait for
  // it.
  static const Found found = Find();
  if (!found.ok) {
    *error = found.error;
    return nullptr;
  }
  return &found.calls;
}

}  // namespace host
