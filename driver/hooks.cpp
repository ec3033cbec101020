#include "driver/hooks.h"

#include "pc/port_names.h"
#include "pc/ports.h"

namespace driver {

uint32_t TickCount = 0;
uint8_t PaletteTicks = 0;
uint8_t LastScanCode = 0;
pc::Isr SavedTimerVector = nullptr;
pc::Isr SavedKeyboardVector = nullptr;
pc::ExitProcType SavedExitProc = nullptr;

namespace {
constexpr uint8_t kTimerVector = 0x08;
constexpr uint8_t kKeyboardVector = 0x09;
}  // namespace

// Not chained to the BIOS: its time-of-day count stands still while the show runs.
void TimerHook() {
  ++TickCount;
  ++PaletteTicks;
  pc::outp(pc::ports::kPicCommand, pc::ports::kEndOfInterrupt);
}

// Not chained either, so no key reaches the BIOS buffer during the show.
void KeyboardHook() {
  uint8_t code = pc::inp(pc::ports::kKeyboardData);
  if (!(code & 0x80)) {
    LastScanCode = code;
    // Pulse bit 7 of the control port: the keyboard interface then accepts the next code.
    uint8_t control = pc::inp(pc::ports::kKeyboardControl);
    pc::outp(pc::ports::kKeyboardControl, static_cast<uint8_t>(control | 0x80));
    pc::outp(pc::ports::kKeyboardControl, control);
  }
  pc::outp(pc::ports::kPicCommand, pc::ports::kEndOfInterrupt);
}

void InstallHooks() {
  // The handlers reach these variables directly, whatever the interrupted code was doing.
  SavedTimerVector = pc::GetIntVec(kTimerVector);
  pc::SetIntVec(kTimerVector, TimerHook);
  SavedKeyboardVector = pc::GetIntVec(kKeyboardVector);
  pc::SetIntVec(kKeyboardVector, KeyboardHook);
  SavedExitProc = pc::ExitProc();
  pc::ExitProc() = RemoveHooks;
  TickCount = 0;
}

void RemoveHooks() {
  if (SavedTimerVector == nullptr) return;
  pc::ExitProc() = SavedExitProc;
  pc::SetIntVec(kTimerVector, SavedTimerVector);
  pc::SetIntVec(kKeyboardVector, SavedKeyboardVector);
}

uint32_t ReadTickCount() {
  bool enabled = pc::InterruptsEnabled();
  pc::DisableInterrupts();
  uint32_t ticks = TickCount;
  if (enabled) pc::EnableInterrupts();
  return ticks;
}

void ResetHookState() {
  TickCount = 0;
  PaletteTicks = 0;
  LastScanCode = 0;
  SavedTimerVector = nullptr;
  SavedKeyboardVector = nullptr;
  SavedExitProc = nullptr;
}

}  // namespace driver
