#include "pc/dma.h"

#include <algorithm>
#include <cstring>

#include "pc/machine.h"
#include "pc/port_names.h"

namespace pc {

namespace {
// Page register port (offset from 80h) of each channel.
constexpr std::array<uint8_t, 4> kPagePort = {0x07, 0x03, 0x01, 0x02};

uint16_t SetByte(uint16_t word, bool high, uint8_t value) {
  return high ? static_cast<uint16_t>((word & 0x00FF) | value << 8)
              : static_cast<uint16_t>((word & 0xFF00) | value);
}
}  // namespace

Dma::Dma(Machine& machine) : machine_(machine) {}

uint8_t Dma::page(int channel) const {
  return pages_[kPagePort[channel & 3]];
}

uint32_t Dma::NextAddress(int channel) const {
  return static_cast<uint32_t>(page(channel)) << 16 | channels_[channel & 3].address;
}

bool Dma::FlipFlop() {
  bool high = high_byte_;
  high_byte_ = !high_byte_;
  return high;
}

void Dma::MasterClear() {
  command_ = 0;
  status_ = 0;
  high_byte_ = false;
  for (Channel& c : channels_) c.masked = true;
}

inline bool Dma::Cycle(int channel, uint8_t* value, bool* terminal_count) {
  int n = channel & 3;
  Channel& c = channels_[n];
  if (!ReadyForDevice(c)) return false;
  *value = machine_.ReadByte(NextAddress(n));
  // The address runs within its 64 KB page: the page register is never carried into.
  c.address = static_cast<uint16_t>(c.mode & kDecrement ? c.address - 1 : c.address + 1);
  *terminal_count = false;
  if (c.count-- == 0) {
    *terminal_count = true;
    ReachTerminalCount(n);
  }
  return true;
}

bool Dma::ReadyForDevice(const Channel& c) const {
  // Bit 2 of the command register disables the whole controller.
  return !c.masked && !(command_ & 0x04) && (c.mode & kTransferMask) == kTransferRead;
}

void Dma::ReachTerminalCount(int n) {
  Channel& c = channels_[n];
  status_ |= static_cast<uint8_t>(1u << n);
  if (c.mode & kAutoInit) {
    c.address = c.base_address;
    c.count = c.base_count;
  } else {
    c.masked = true;
  }
}

DmaByte Dma::ReadForDevice(int channel) {
  DmaByte result;
  uint8_t value = 0;
  bool terminal_count = false;
  result.ready = Cycle(channel, &value, &terminal_count);
  if (result.ready) {
    result.value = value;
    result.terminal_count = terminal_count;
  }
  return result;
}

const uint8_t* Dma::InPlace(int n, uint32_t count) const {
  const Channel& c = channels_[n];
  // Upwards, short of the terminal count and of the page's end, in RAM that nobody watches
  // (the video window lies on a 64 KB page of its own).
  if (count > c.count || uint32_t{c.address} + count > 0x10000u || !ReadyForDevice(c) ||
      (c.mode & kDecrement) || machine_.probes.on_read)
    return nullptr;
  const uint32_t linear = ((uint32_t{page(n)} << 16) | c.address) & (kMemorySize - 1);
  if (linear - kVideoWindow < kVideoWindowSize) return nullptr;
  return machine_.ram() + linear;
}

uint32_t Dma::RoomInPlace(int channel, const uint8_t** at) const {
  const int n = channel & 3;
  const Channel& c = channels_[n];
  // What InPlace allows: short of the terminal count and of the page's end.
  const uint32_t room = std::min(uint32_t{c.count}, 0x10000u - c.address);
  *at = InPlace(n, room);
  return *at ? room : 0;
}

const uint8_t* Dma::ReadBlockInPlace(int channel, uint8_t* out, uint32_t count, uint32_t* given) {
  const int n = channel & 3;
  if (const uint8_t* bytes = InPlace(n, count)) {
    Channel& c = channels_[n];
    c.address = static_cast<uint16_t>(c.address + count);
    c.count = static_cast<uint16_t>(c.count - count);
    *given = count;
    return bytes;
  }
  *given = ReadBlockForDevice(channel, out, count);
  return out;
}

uint32_t Dma::ReadBlockForDevice(int channel, uint8_t* out, uint32_t count) {
  const int n = channel & 3;
  Channel& c = channels_[n];
  // The card's usual chunk in one copy.
  if (const uint8_t* bytes = InPlace(n, count)) {
    std::memcpy(out, bytes, count);
    c.address = static_cast<uint16_t>(c.address + count);
    c.count = static_cast<uint16_t>(c.count - count);
    return count;
  }
  uint32_t given = 0;
  bool terminal_count = false;
  while (given < count) {
    if (!ReadyForDevice(c)) break;
    if (machine_.probes.on_read) {
      if (!Cycle(n, &out[given], &terminal_count)) break;
      ++given;
      continue;
    }
    // Reads of RAM that nobody watches cannot run anything between two cycles: the bytes up
    // to the terminal count, the end of the page or the video window go in one copy.
    const uint32_t page = uint32_t{this->page(n)} << 16;
    const bool down = c.mode & kDecrement;
    const uint8_t* ram = machine_.ram();
    uint16_t address = c.address;
    uint16_t left = c.count;
    bool reached_end = false;
    while (given < count) {
      const uint32_t linear = (page | address) & (kMemorySize - 1);
      if (linear - kVideoWindow < kVideoWindowSize) break;
      // The bytes before the address wraps within its page (a 64 KB page is the video
      // window as a whole or not at all), up to the terminal count.
      uint32_t run = down ? uint32_t{address} + 1 : 0x10000u - address;
      run = std::min(run, count - given);
      run = std::min(run, uint32_t{left} + 1);
      if (down) {
        for (uint32_t i = 0; i < run; ++i) out[given + i] = ram[linear - i];
      } else {
        std::memcpy(out + given, ram + linear, run);
      }
      given += run;
      address = static_cast<uint16_t>(down ? address - run : address + run);
      const bool last = run == uint32_t{left} + 1;
      left = static_cast<uint16_t>(left - run);
      if (last) {
        reached_end = true;
        break;
      }
    }
    c.address = address;
    c.count = left;
    if (reached_end) {
      ReachTerminalCount(n);
    } else if (given < count) {
      // The next byte lies in the video window: the single-cycle way.
      if (!Cycle(n, &out[given], &terminal_count)) break;
      ++given;
    }
  }
  return given;
}

uint8_t Dma::In(uint16_t port, Time, Time*) {
  if (port >= 0x80) return pages_[port & 0x0F];
  if (port < 0x08) {
    const Channel& c = channels_[port >> 1];
    uint16_t word = (port & 1) ? c.count : c.address;
    return static_cast<uint8_t>(FlipFlop() ? word >> 8 : word);
  }
  if (port == ports::kDmaStatus) {
    // Terminal count bits clear on read; the request bits are not modelled.
    uint8_t value = status_;
    status_ &= 0xF0;
    return value;
  }
  if (port == ports::kDmaTemporary) return 0;  // temporary register: memory-to-memory only
  return 0xFF;
}

void Dma::Out(uint16_t port, uint8_t value, Time) {
  if (port >= 0x80) {
    pages_[port & 0x0F] = value;
    return;
  }
  if (port < 0x08) {
    Channel& c = channels_[port >> 1];
    bool high = FlipFlop();
    // The byte goes to the base and the current register alike.
    if (port & 1) {
      c.base_count = SetByte(c.base_count, high, value);
      c.count = SetByte(c.count, high, value);
    } else {
      c.base_address = SetByte(c.base_address, high, value);
      c.address = SetByte(c.address, high, value);
    }
    return;
  }
  switch (port) {
    case ports::kDmaCommand:
      command_ = value;
      break;
    case ports::kDmaSingleMask:
      channels_[value & 3].masked = (value & 0x04) != 0;
      break;
    case ports::kDmaMode:
      channels_[value & 3].mode = value;
      break;
    case ports::kDmaClearFlipFlop:
      high_byte_ = false;
      break;
    case ports::kDmaMasterClear:
      MasterClear();
      break;
    case ports::kDmaClearMask:
      for (Channel& c : channels_) c.masked = false;
      break;
    case ports::kDmaAllMask:
      for (int n = 0; n < 4; ++n) channels_[n].masked = (value >> n & 1) != 0;
      break;
    default:  // 09h, software requests: no memory-to-memory transfers here
      break;
  }
}

}  // namespace pc
