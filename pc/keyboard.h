// The keyboard controller: scan codes (set 1) on port 60h with IRQ 1, port 61h with the
// acknowledge pulse on bit 7, status on port 64h. The host feeds make and break codes.
#pragma once
#include <cstdint>
#include <deque>

#include "pc/port_device.h"

namespace pc {

class Machine;

class Keyboard : public PortDevice {
 public:
  explicit Keyboard(Machine& machine) : machine_(machine) {}
  void Push(uint8_t scan_code);
  void Press(uint8_t make_code) { Push(make_code); }
  void Release(uint8_t make_code) { Push(static_cast<uint8_t>(make_code | 0x80)); }
  int acknowledge_pulses() const { return pulses_; }
  bool HasPending() const { return full_ || !queue_.empty(); }

  uint8_t In(uint16_t port, Time now, Time* stable_until) override;
  void Out(uint16_t port, uint8_t value, Time now) override;

 private:
  void LoadNext();
  Machine& machine_;
  std::deque<uint8_t> queue_;
  uint8_t data_ = 0;
  bool full_ = false;
  bool load_scheduled_ = false;
  uint8_t port61_ = 0;
  int pulses_ = 0;
};

}  // namespace pc
