// The PC's port numbers and the register bits that both the program and the model test,
// named once. The Sound Blaster's ports are offsets from the card's base port.
#pragma once
#include <cstdint>

namespace pc::ports {

// 8237 DMA controller, first chip (8-bit channels 0-3), and its page registers.
constexpr uint16_t kDmaFirst = 0x00;
constexpr uint16_t kDmaLast = 0x0F;
constexpr uint16_t kDmaPageFirst = 0x80;
constexpr uint16_t kDmaPageLast = 0x8F;
constexpr uint16_t kDmaAddress1 = 0x02;  // channel 1's address, low byte then high
constexpr uint16_t kDmaCount1 = 0x03;    // channel 1's count minus one, low byte then high
constexpr uint16_t kDmaStatus = 0x08;    // read; the command register on write
constexpr uint16_t kDmaCommand = 0x08;
constexpr uint16_t kDmaRequest = 0x09;
constexpr uint16_t kDmaSingleMask = 0x0A;
constexpr uint16_t kDmaMode = 0x0B;
constexpr uint16_t kDmaClearFlipFlop = 0x0C;
constexpr uint16_t kDmaMasterClear = 0x0D;  // write; the temporary register on read
constexpr uint16_t kDmaTemporary = 0x0D;
constexpr uint16_t kDmaClearMask = 0x0E;
constexpr uint16_t kDmaAllMask = 0x0F;
constexpr uint16_t kDmaPage1 = 0x83;  // channel 1's address bits 16-23

// 8259 interrupt controller, first chip.
constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;  // non-specific, to kPicCommand

// Keyboard controller and system control port B.
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint16_t kKeyboardControl = 0x61;  // bit 7 acknowledges the scan code
constexpr uint16_t kKeyboardStatus = 0x64;

// VGA (colour I/O addresses).
constexpr uint16_t kVgaFirst = 0x3C0;
constexpr uint16_t kAttributeIndex = 0x3C0;  // index and data, by the flip-flop
constexpr uint16_t kAttributeRead = 0x3C1;
constexpr uint16_t kMiscWrite = 0x3C2;
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kPelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;  // write; the DAC state on read
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kFeatureRead = 0x3CA;
constexpr uint16_t kMiscRead = 0x3CC;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;  // read; also resets the attribute flip-flop
constexpr uint16_t kVgaLast = 0x3DF;
constexpr uint8_t kVerticalRetrace = 0x08;  // bit of kInputStatus1

// VGA register indexes the program writes.
constexpr uint8_t kSeqMapMask = 0x02;
constexpr uint8_t kGcReadMapSelect = 0x04;
constexpr uint8_t kGcBitMask = 0x08;

// Sound Blaster, from the base port.
constexpr uint16_t kMixerIndex = 0x04;
constexpr uint16_t kMixerData = 0x05;
constexpr uint16_t kDspReset = 0x06;
constexpr uint16_t kDspReadData = 0x0A;
constexpr uint16_t kDspWrite = 0x0C;       // data and commands; bit 7 of a read: busy
constexpr uint16_t kDspReadStatus = 0x0E;  // bit 7: data waits; a read acknowledges the IRQ
constexpr uint16_t kBlasterPorts = 0x10;   // ports the card decodes from its base
constexpr uint8_t kDspBusy = 0x80;
constexpr uint8_t kDspDataReady = 0x80;

}  // namespace pc::ports
