// The Sound Blaster card: DSP, and on a Pro the mixer chip. 8-bit single-cycle DMA output
// is pulled from the DMA channel as it plays and handed to the machine's audio sink.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/blaster_settings.h"
#include "pc/device_event.h"
#include "pc/port_device.h"

namespace pc {

class Machine;

class SoundBlaster : public PortDevice {
 public:
  // The DSP needs this long after a reset before its AAh is in the read buffer.
  static constexpr Time kResetTime = Microseconds(100);
  // Output reaches the sink in pieces of at most this much sound.
  static constexpr Time kChunkTime = Milliseconds(5);

  SoundBlaster(Machine& machine, const BlasterSettings& settings);
  ~SoundBlaster() override;
  const BlasterSettings& settings() const { return settings_; }

  uint8_t In(uint16_t port, Time now, Time* stable_until) override;
  void Out(uint16_t port, uint8_t value, Time now) override;

  // What the card is, from its type.
  uint8_t version_major() const { return version_major_; }
  uint8_t version_minor() const { return version_minor_; }
  bool has_mixer() const { return has_mixer_; }
  // The first 8259 line the card's interrupt reaches, or -1 (a second-controller line).
  int irq_line() const { return irq_line_; }

  // State for tests and front ends.
  uint8_t time_constant() const { return time_constant_; }
  double bytes_per_second() const { return 1e6 / (256 - time_constant_); }
  uint32_t last_transfer_length() const { return last_length_; }  // in bytes
  bool speaker_on() const { return speaker_; }
  bool transfer_active() const { return remaining_ > 0 || finishing_; }
  bool paused() const { return paused_; }
  bool stereo() const;
  uint8_t mixer_register(uint8_t index) const { return mixer_[index]; }
  uint64_t bytes_played() const { return played_; }
  bool irq_pending() const { return irq_pending_; }

 private:
  void Reset(Time now);
  void FinishReset(Time now);
  bool Resetting(Time now) const;
  void WriteDsp(uint8_t value, Time now);
  void RunCommand(Time now);
  void Reply(uint8_t value);
  void StartTransfer(uint32_t length, Time now);
  void StopTransfer();
  void Step(Time due);
  void Arm(Time at);
  void MixerWrite(uint8_t value);
  void MixerReset();

  Machine& machine_;
  BlasterSettings settings_;
  uint8_t version_major_ = 0, version_minor_ = 0;
  bool has_mixer_ = false, pro_stereo_ = false;
  int irq_line_ = -1;

  // DSP.
  bool reset_high_ = false;
  Time reset_done_ = 0;  // the AAh of the last reset arrives then
  bool reset_answer_due_ = false;
  std::deque<uint8_t> read_buffer_;
  uint8_t last_read_ = 0xAA;
  uint8_t command_ = 0;
  std::vector<uint8_t> args_;
  size_t args_needed_ = 0;
  bool in_command_ = false;
  uint8_t time_constant_ = 0;
  bool speaker_ = false;
  bool irq_pending_ = false;

  // The transfer that plays.
  uint32_t last_length_ = 0;
  uint32_t remaining_ = 0;
  bool finishing_ = false;  // the last byte is playing; the interrupt comes at its end
  bool paused_ = false;
  Time period_ = 0;         // one byte's time, fixed when the transfer starts
  uint32_t per_chunk_ = 1;  // bytes of a chunk at that rate
  double bytes_per_second_ = 0;
  DeviceEvent step_event_;
  Time next_step_ = 0;  // when the armed step runs
  Time paused_at_ = 0;
  uint64_t played_ = 0;
  std::vector<uint8_t> chunk_;

  // Mixer chip.
  uint8_t mixer_index_ = 0;
  std::array<uint8_t, 256> mixer_{};
};

}  // namespace pc
