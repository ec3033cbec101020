// The 8237 DMA controller (the first one, channels 0-3, with the page registers).
#pragma once
#include <array>
#include <cstdint>

#include "pc/port_device.h"

namespace pc {

class Machine;

// What a device gets when it asks its channel for the next byte.
struct DmaByte {
  bool ready = false;           // unmasked and programmed for memory-to-device transfers
  uint8_t value = 0;            // the byte at page:address (when ready)
  bool terminal_count = false;  // this was the channel's last byte
};

class Dma : public PortDevice {
 public:
  // Mode register fields.
  static constexpr uint8_t kTransferMask = 0x0C;
  static constexpr uint8_t kTransferVerify = 0x00;
  static constexpr uint8_t kTransferWrite = 0x04;  // device to memory
  static constexpr uint8_t kTransferRead = 0x08;   // memory to device
  static constexpr uint8_t kAutoInit = 0x10;
  static constexpr uint8_t kDecrement = 0x20;

  explicit Dma(Machine& machine);

  // One memory-to-device cycle on the channel, as a device's request is granted.
  DmaByte ReadForDevice(int channel);
  // Up to count such cycles in a row into out, stopping at the first one the channel is not
  // ready for; returns the number of bytes given.
  uint32_t ReadBlockForDevice(int channel, uint8_t* out, uint32_t count);
  // The same cycles, with the bytes left where they lie when that is one run of plain RAM
  // (the card's usual chunk): returns where the given bytes are, RAM or out, and their
  // number in *given. Valid until the memory next changes.
  const uint8_t* ReadBlockInPlace(int channel, uint8_t* out, uint32_t count, uint32_t* given);
  // For a device that takes several blocks in a row: how many bytes from the channel's
  // address ReadBlockInPlace would leave where they lie (*at: the first), and those taken.
  uint32_t RoomInPlace(int channel, const uint8_t** at) const;
  void TakeInPlace(int channel, uint32_t count) {
    Channel& c = channels_[channel & 3];
    c.address = static_cast<uint16_t>(c.address + count);
    c.count = static_cast<uint16_t>(c.count - count);
  }

  struct Channel {
    uint16_t base_address = 0, base_count = 0;
    uint16_t address = 0, count = 0;
    uint8_t mode = 0;
    bool masked = true;
  };
  const Channel& channel(int n) const { return channels_[n & 3]; }
  uint8_t page(int channel) const;
  // The next byte's physical address: page bits 16-23 over the 16-bit address.
  uint32_t NextAddress(int channel) const;
  uint8_t status() const { return status_; }  // without the read's clearing

  uint8_t In(uint16_t port, Time now, Time* stable_until) override;
  void Out(uint16_t port, uint8_t value, Time now) override;

 private:
  // One cycle: false when the channel is not ready.
  bool Cycle(int channel, uint8_t* value, bool* terminal_count);
  // Unmasked, the controller enabled, programmed for memory-to-device transfers.
  bool ReadyForDevice(const Channel& c) const;
  // Where count bytes from the channel's address lie in one upward run of RAM that nobody
  // watches, short of the terminal count and the page's end; else nullptr.
  const uint8_t* InPlace(int n, uint32_t count) const;
  // The count has run out: the status bit, then auto-initialise or mask the channel.
  void ReachTerminalCount(int n);
  // Which byte of a 16-bit register the next access reaches; flips on each.
  bool FlipFlop();
  void MasterClear();

  Machine& machine_;
  std::array<Channel, 4> channels_{};
  std::array<uint8_t, 16> pages_{};  // ports 80h-8Fh, the unused ones just hold a byte
  uint8_t status_ = 0;
  uint8_t command_ = 0;
  bool high_byte_ = false;
};

}  // namespace pc
