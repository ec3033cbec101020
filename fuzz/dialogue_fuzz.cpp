// The start-up dialogue with any typed input, on machines with and without a card and with
// and without the music file: no crash, no hang, and the answers taken as the rules say.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/dialogue.h"
#include "driver/state.h"
#include "fuzz_util.h"
#include "gfx/modex.h"
#include "pc/console.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "player/player.h"

namespace {

// A one-pattern module with one short looping note, beside the program.
const std::string& ProgramWithMusic() {
  static const std::string program = [] {
    std::string dir = fuzz::ScratchDir() + "/music";
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> mod(1084 + 1024 + 200, 0);
    mod[20 + 22] = 0, mod[20 + 23] = 100;  // 100 words
    mod[20 + 25] = 64;
    mod[20 + 29] = 50;  // repeat length 50 words
    mod[950] = 1;
    mod[1080] = 'M', mod[1081] = '.', mod[1082] = 'K', mod[1083] = '.';
    mod[1084] = 0x11, mod[1085] = 0xAC, mod[1086] = 0x10;  // period 428, instrument 1
    for (size_t i = 0; i < 200; ++i) mod[2108 + i] = static_cast<uint8_t>(i * 5);
    fuzz::WriteBytes(dir + "/VB.MOD", mod.data(), mod.size());
    return dir + "/VB.EXE";
  }();
  return program;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const uint8_t kTypes[] = {0, 1, 2, 3, 4, 6};
  const uint8_t type = kTypes[data[0] % 6];
  const bool music_file = (data[0] & 0x80) == 0;
  pc::StringConsole console(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  pc::MachineConfig config;
  config.program_path = music_file ? ProgramWithMusic() : fuzz::ScratchDir() + "/none/VB.EXE";
  if (type == 0) {
    config.card.reset();
  } else {
    config.card = pc::BlasterSettings{0x220, 7, 1, type};
  }
  pc::Machine m(config, {.console = &console});
  driver::ResetProgramState();
  gfx::ResetProgramState();
  player::ResetProgramState();
  player::InitPlayerDefaults();

  bool halted = false;
  try {
    driver::RunDialogue();
  } catch (const pc::ProgramExit&) {
    halted = true;
  }
  // The module beside the program always loads.
  FUZZ_CHECK(!halted);
  if (type == 0) FUZZ_CHECK(!driver::MusicEnabled);
  if (!music_file) FUZZ_CHECK(!driver::MusicEnabled);
  // No echoed answer is longer than a DOS line.
  size_t line = 0;
  for (char c : console.output()) {
    line = c == '\n' ? 0 : line + 1;
    FUZZ_CHECK(line <= 255 + 80);
  }
  if (driver::MusicEnabled) {
    FUZZ_CHECK(player::ModuleLoaded == 1);
    FUZZ_CHECK(player::IrqVector == static_cast<uint8_t>(driver::SoundIrq + 8));
    // A few frames of music, whether or not the card's line reaches the handler.
    player::MixChunk = 40000;
    player::ServiceOutput();
    player::MixChunk = 800;
    for (int f = 0; f < 120; ++f) {
      player::ServiceOutput();
      pc::Spin(pc::Microseconds(16700));
    }
    player::HalfReady = 0;
    player::StopPlayer();
    FUZZ_CHECK(player::ModuleLoaded == 0);
  }
  return 0;
}
