// The show's own timer and keyboard interrupt handlers, installed in place of the BIOS's.
#pragma once
#include <cstdint>

#include "pc/cpu.h"
#include "pc/dos.h"

namespace driver {

extern uint32_t TickCount;    // timer interrupts since InstallHooks
extern uint8_t PaletteTicks;  // timer interrupts since the last palette step
extern uint8_t LastScanCode;  // last make code; the ending's delay counter after Esc

extern pc::Isr SavedTimerVector;  // nil until InstallHooks
extern pc::Isr SavedKeyboardVector;
extern pc::ExitProcType SavedExitProc;

void TimerHook();
void KeyboardHook();
void InstallHooks();
void RemoveHooks();

// TickCount with both halves from the same tick.
uint32_t ReadTickCount();

void ResetHookState();

}  // namespace driver
