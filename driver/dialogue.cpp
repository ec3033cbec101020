/*
 * Asks about the machine and the sound card on the text console, and starts the music player when
 * the answers allow it. RunDialogue takes the questions in order and leaves at the first result
 * that rules music out; the small functions turn answers and player state into values and prompt
 * text. The results go into the shared driver state, which the frame loop reads later.
 */
#include "driver/dialogue.h"

#include <cctype>

#include "driver/state.h"
#include "gfx/modex.h"
#include "pc/dos.h"
#include "player/player.h"

namespace driver {

namespace {

constexpr const char* kBanner1 =
    "VECBALLS - shaded vector balls, a mirrored split screen and module music in 256 colours";
constexpr const char* kBanner2 =
    "Needs a VGA; plays through a SOUNDBLASTER if you have one. ESC ends the show.";

constexpr int kMissingMusicPause = 210;  // retraces, about three seconds in text mode

std::string Ask(std::string_view before, std::string_view middle = {},
                std::string_view after = {}) {
  std::string prompt(before);
  prompt.append(middle).append(after);
  pc::Write(prompt);
  return pc::ReadLn();
}

}  // namespace

bool IsYes(std::string_view answer) {
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

std::string MusicFileNameFor(std::string_view program_path) {
  // Only the last three characters go, so the dot stays: SHOW.EXE gives SHOW.MOD. A path shorter
  // than three characters gives plain MOD.
  std::string name(program_path.substr(0, program_path.size() >= 3 ? program_path.size() - 3 : 0));
  return name + "MOD";
}

std::string CardDescription() {
  if (player::BlasterPro) return "PRO ";
  std::string text = std::to_string(player::DspVersionMajor);
  text.append(".").append(std::to_string(player::DspVersionMinor)).append(" ");
  return text;
}

uint8_t ParseIrqAnswer(std::string_view answer, uint8_t current) {
  size_t i = 0;
  while (i < answer.size() && (answer[i] == ' ' || answer[i] == '\t')) ++i;
  bool negative = false;
  if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) negative = answer[i++] == '-';
  if (i >= answer.size() || !std::isdigit(static_cast<unsigned char>(answer[i]))) return current;
  uint32_t value = 0;
  for (; i < answer.size() && std::isdigit(static_cast<unsigned char>(answer[i])); ++i) {
    // Masking at every digit keeps the value within 16 bits however long the number is: 65543
    // becomes 7.
    value = (value * 10 + static_cast<uint32_t>(answer[i] - '0')) & 0xFFFF;
  }
  // An answer of -1 becomes 65535, whose low byte is 255.
  if (negative) value = (0x10000 - value) & 0xFFFF;
  return static_cast<uint8_t>(value);
}

void RunDialogue() {
  pc::WriteLn(kBanner1);
  pc::WriteLn(kBanner2);
  pc::WriteLn();

  std::string answer = Ask("Do you have an IBM PC 386 with more than 20MHz [Y/N] ? ");
  if (answer.empty()) answer.push_back('n');  // no answer means no
  FastMachine = IsYes(answer);

  if (player::DetectBlaster() == 0) return;

  // Cleared before the question, so that a refusal or a missing file leaves music off; only the
  // path to the end sets it again.
  MusicEnabled = false;
  answer = Ask("Do you want to use your SOUNDBLASTER ", CardDescription(), "for sound [Y/N] ? ");
  if (answer.empty()) answer.push_back('y');  // here no answer means yes
  if (!IsYes(answer)) return;

  MusicFileName = MusicFileNameFor(pc::ParamStr(0));
  pc::DosFile file;
  // Opened only to find out whether the file is there; the player is given the name, not this
  // handle.
  if (pc::OpenFile(MusicFileName, file) != 0) {
    pc::WriteLn();
    pc::WriteLn("I can't find the music-file. Turning music OFF.");
    for (int i = 0; i < kMissingMusicPause; ++i) gfx::WaitRetrace();
    return;
  }
  pc::CloseFile(file);

  answer = Ask("Please specify your SOUNDBLASTER ", CardDescription(), "Interrupt [2,3,5,7] ? ");
  SoundIrq = ParseIrqAnswer(answer, SoundIrq);

  MusicEnabled = true;
  pc::WriteLn();
  pc::WriteLn("Please wait while loading the sound file.");
  uint16_t port = player::DetectBlaster();
  player::StartPlayer(MusicFileName, SampleRate, port, SoundIrq);
}

}  // namespace driver
