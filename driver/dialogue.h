// The console dialogue before the show: the machine question and the sound questions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace driver {

// An answer means yes exactly when its first character is a Y or a y.
bool IsYes(std::string_view answer);

// The module beside the program: its own path with the last three characters, whatever they
// are, replaced by "MOD".
std::string MusicFileNameFor(std::string_view program_path);

// "PRO " for a Sound Blaster Pro, else the DSP version such as "2.1 ".
std::string CardDescription();

// The interrupt answer: one decimal integer at the start of the line (after blanks), the rest
// ignored; its low 8 bits. An answer without a number keeps the current value.
uint8_t ParseIrqAnswer(std::string_view answer, uint8_t current);

// Dialogue steps 1 to 10: sets FastMachine, MusicEnabled, SoundIrq and MusicFileName and
// starts the player when music was chosen.
void RunDialogue();

}  // namespace driver
