// The output buffer, the DMA transfers and the card's interrupt, and the player's lifecycle.
#pragma once
#include <cstdint>
#include <string>

namespace player {

// Loads the module and installs the card's handler; on a load error prints the error and
// ends the program with the loader's code.
void StartPlayer(const std::string& name, uint16_t rate, uint16_t port, uint16_t irq);
// Once per frame: mixes up to MixChunk samples and keeps the transfers going.
void ServiceOutput();
// The first service, before the frames start: one big chunk fills the first half and
// starts the music; then each frame mixes `chunk`.
void PrimeOutput(uint16_t chunk);
// After a frame's service: once the position has passed the song length, the song starts
// again from position 0 at its next row. True when it did.
bool RestartSongIfEnded();
// Puts the old handler back, frees the module and restores the Pro's mixer chip.
void StopPlayer();

// The 64 KB buffer on a 64 KB boundary, the first transfer's parameters, the time constant,
// the mixer and the interrupt lines. False when the heap cannot supply the buffer.
bool SetUpOutput(uint16_t rate);
// Starts one single-cycle transfer of DmaLength bytes from DmaPage:DmaAddress.
void StartBlock();
void BlasterIsr();

// "An error occured : " and the text for a loader error code.
const char* LoadErrorText(uint8_t code);

}  // namespace player
