// The SDL calls of the sound path, found when a sound device is first opened rather than
// linked: modplay, which mostly writes files, would otherwise load SDL and the fifty-odd
// libraries behind it (some 6 ms of processor time) at every start. In a program that links
// SDL anyway (the window), the table holds that program's own functions.
#pragma once
#include <SDL.h>

#include <string>

namespace host {

struct SdlAudio {
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_QueueAudio) QueueAudio;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize;
  decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio;
  decltype(&SDL_LockAudioDevice) LockAudioDevice;
  decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice;
  decltype(&SDL_NewAudioStream) NewAudioStream;
  decltype(&SDL_FreeAudioStream) FreeAudioStream;
  decltype(&SDL_AudioStreamPut) AudioStreamPut;
  decltype(&SDL_AudioStreamGet) AudioStreamGet;
  decltype(&SDL_AudioStreamAvailable) AudioStreamAvailable;
  decltype(&SDL_Delay) Delay;
};

// The calls, found once; nullptr, with *error saying why, where SDL cannot be loaded.
const SdlAudio* FindSdlAudio(std::string* error);

}  // namespace host
