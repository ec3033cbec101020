// Finding the Sound Blaster, resetting its DSP and talking to it.
#pragma once
#include <cstdint>

namespace player {

// Port base+0Ch of the first card that answers its reset, or 0. On success it has switched
// the speaker on and set DspPort, the DSP version and BlasterPro.
uint16_t DetectBlaster();

// One byte to the DSP at DspPort; dropped when the DSP stays busy for 60000 polls.
void WriteDsp(uint8_t value);

// The steps of the detection, for tests.
bool ProbeDsp(uint16_t base);
// A byte from the DSP, or -1 after 512 polls without one.
int ReadDspData(uint16_t base);
bool WaitDspWrite(uint16_t port);
// False when the DSP does not answer E1h; the version is then left as it was.
bool ReadDspVersion(uint16_t port);

}  // namespace player
