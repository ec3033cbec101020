#include "pc/soundblaster.h"

#include <algorithm>

#include "pc/dma.h"
#include "pc/machine.h"
#include "pc/port_names.h"

namespace pc {

namespace {
constexpr size_t kReadBufferSize = 16;

struct CardModel {
  uint8_t major, minor;
  bool mixer, pro_stereo;
};

CardModel ModelOf(uint8_t type) {
  switch (type) {
    case 2:
    case 4:
    case 5:
      return {3, 2, true, true};  // Sound Blaster Pro
    case 3:
      return {2, 1, false, false};  // Sound Blaster 2.0
    case 6:
      return {4, 5, true, false};  // Sound Blaster 16: Pro-style stereo is not modelled
    default:
      return {1, 5, false, false};  // Sound Blaster 1.x
  }
}

// Argument bytes that follow a command; commands not listed take none.
size_t ArgumentCount(uint8_t command) {
  switch (command) {
    case 0x10:  // direct output
    case 0x40:  // time constant
    case 0xE0:  // identification
      return 1;
    case 0x14:  // 8-bit single-cycle output
    case 0x16:
    case 0x17:
    case 0x24:
    case 0x41:
    case 0x42:
    case 0x48:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x77:
      return 2;
    default:
      return 0;
  }
}
}  // namespace

SoundBlaster::SoundBlaster(Machine& machine, const BlasterSettings& settings)
    : machine_(machine), settings_(settings) {
  CardModel model = ModelOf(settings_.type);
  version_major_ = model.major;
  version_minor_ = model.minor;
  has_mixer_ = model.mixer;
  pro_stereo_ = model.pro_stereo;
  // The AT sends IRQ 2 of the bus to line 9 of the second controller, and the BIOS hands
  // that back to vector 0Ah: both reach line 2 here. Other second-controller lines do not.
  if (settings_.irq == 2 || settings_.irq == 9) {
    irq_line_ = 2;
  } else if (settings_.irq < 8) {
    irq_line_ = settings_.irq;
  }
  MixerReset();
  step_event_.run = [](void* card) {
    auto* self = static_cast<SoundBlaster*>(card);
    self->Step(self->next_step_);
  };
  step_event_.device = this;
  machine_.AddDeviceEvent(&step_event_);
}

SoundBlaster::~SoundBlaster() {
  machine_.Disarm(step_event_);
}

bool SoundBlaster::stereo() const {
  return pro_stereo_ && (mixer_[0x0E] & 0x02) != 0;
}

// --- DSP reset and the read buffer -------------------------------------------------------

void SoundBlaster::Reset(Time) {
  reset_high_ = true;
  reset_answer_due_ = false;
  StopTransfer();
  read_buffer_.clear();
  in_command_ = false;
  speaker_ = false;
  irq_pending_ = false;
}

void SoundBlaster::FinishReset(Time now) {
  if (reset_answer_due_ && now >= reset_done_) {
    reset_answer_due_ = false;
    Reply(0xAA);
  }
}

bool SoundBlaster::Resetting(Time) const {
  return reset_high_ || reset_answer_due_;
}

void SoundBlaster::Reply(uint8_t value) {
  if (read_buffer_.size() < kReadBufferSize) read_buffer_.push_back(value);
}

uint8_t SoundBlaster::In(uint16_t port, Time now, Time* stable_until) {
  FinishReset(now);
  // Nothing changes before the reset's answer but the program's own accesses.
  Time answer = reset_answer_due_ ? reset_done_ : kNever;
  switch (port - settings_.base) {
    case ports::kMixerData:
      return has_mixer_ ? mixer_[mixer_index_] : 0xFF;
    case ports::kDspReadData:
      if (!read_buffer_.empty()) {
        last_read_ = read_buffer_.front();
        read_buffer_.pop_front();
      } else if (stable_until) {
        *stable_until = answer;
      }
      return last_read_;
    case ports::kDspWrite:
      if (stable_until) *stable_until = answer;
      return Resetting(now) ? 0xFF : 0x7F;
    case ports::kDspReadStatus:
      irq_pending_ = false;  // acknowledges the 8-bit DMA interrupt
      if (read_buffer_.empty() && stable_until) *stable_until = answer;
      return read_buffer_.empty() ? 0x7F : 0xFF;
    default:
      return 0xFF;
  }
}

void SoundBlaster::Out(uint16_t port, uint8_t value, Time now) {
  FinishReset(now);
  switch (port - settings_.base) {
    case ports::kMixerIndex:
      mixer_index_ = value;
      break;
    case ports::kMixerData:
      if (has_mixer_) MixerWrite(value);
      break;
    case ports::kDspReset:
      if (value & 1) {
        Reset(now);
      } else if (reset_high_) {
        // The falling edge ends the reset; the DSP answers once it has initialised.
        reset_high_ = false;
        reset_answer_due_ = true;
        reset_done_ = now + kResetTime;
      }
      break;
    case ports::kDspWrite:
      WriteDsp(value, now);
      break;
    default:
      break;
  }
}

// --- DSP commands ------------------------------------------------------------------------

void SoundBlaster::WriteDsp(uint8_t value, Time now) {
  if (Resetting(now)) return;  // a DSP in reset takes nothing
  if (!in_command_) {
    command_ = value;
    args_.clear();
    args_needed_ = ArgumentCount(value);
    in_command_ = true;
  } else {
    args_.push_back(value);
  }
  if (args_.size() == args_needed_) {
    in_command_ = false;
    RunCommand(now);
  }
}

void SoundBlaster::RunCommand(Time now) {
  switch (command_) {
    case 0x14:
      StartTransfer(static_cast<uint32_t>(args_[0] | args_[1] << 8) + 1, now);
      break;
    case 0x40:
      time_constant_ = args_[0];
      break;
    case 0xD0:
      if (transfer_active() && !paused_) {
        paused_ = true;
        paused_at_ = now;
        machine_.Disarm(step_event_);
      }
      break;
    case 0xD4:
      if (transfer_active() && paused_) {
        paused_ = false;
        // The chunk that was playing when paused still has this much to go.
        Arm(now + std::max<Time>(0, next_step_ - paused_at_));
      }
      break;
    case 0xD1:
      speaker_ = true;
      break;
    case 0xD3:
      speaker_ = false;
      break;
    case 0xD8:
      Reply(speaker_ ? 0xFF : 0x00);
      break;
    case 0xE0:
      Reply(static_cast<uint8_t>(~args_[0]));
      break;
    case 0xE1:
      Reply(version_major_);
      Reply(version_minor_);
      break;
    default:
      break;
  }
}

// --- DMA output ----------------------------------------------------------------------------

void SoundBlaster::StartTransfer(uint32_t length, Time now) {
  // A new command replaces the transfer that plays.
  StopTransfer();
  last_length_ = length;
  remaining_ = length;
  period_ = Microseconds(256 - time_constant_);
  // Fixed for the transfer: no division at each chunk.
  per_chunk_ = static_cast<uint32_t>(std::max<Time>(1, kChunkTime / period_));
  bytes_per_second_ = 1e9 / static_cast<double>(period_);
  Arm(now);
}

void SoundBlaster::StopTransfer() {
  machine_.Disarm(step_event_);
  remaining_ = 0;
  finishing_ = false;
  paused_ = false;
}

void SoundBlaster::Arm(Time at) {
  next_step_ = at;
  machine_.Arm(step_event_, at);
}

// Runs when the byte after the last one taken starts to play: takes the next chunk from the
// DMA channel, or raises the interrupt once the last byte has played. Chunks that would
// follow one another with nothing else between (no event, no interrupt, no return to the
// program, so nothing can change the memory or the channel) are taken in one go.
void SoundBlaster::Step(Time due) {
  if (finishing_) {
    finishing_ = false;
    if (!irq_pending_) {
      // An interrupt the program has not acknowledged is not raised again.
      irq_pending_ = true;
      if (irq_line_ >= 0) machine_.RaiseIrq(irq_line_);
    }
    return;
  }
  const uint32_t per_chunk = per_chunk_;
  // DSPs before the 16's mute their output while the speaker is off.
  const bool muted = !speaker_ && version_major_ < 4;
  if (chunk_.size() < per_chunk) chunk_.resize(per_chunk);
  // Nothing but the sink runs between the pieces taken here, and it only plays them: the
  // rate, the channels and the channel's number stay as they are.
  const double rate = bytes_per_second_;
  const int channels = stereo() ? 2 : 1;
  const int dma_channel = settings_.dma;
  const Time chunk_time = static_cast<Time>(per_chunk) * period_;
  Dma& dma = machine_.dma();
  Machine::RunThrough through(machine_, step_event_);
  // The bytes that lie ready where they are, taken chunk by chunk without asking again.
  const uint8_t* ready = nullptr;
  uint32_t room = muted ? 0 : dma.RoomInPlace(dma_channel, &ready);
  for (;;) {
    const uint32_t want = std::min(per_chunk, remaining_);
    // The DSP takes bytes until its channel stops giving them, then waits for it.
    uint32_t taken = 0;
    const uint8_t* bytes = chunk_.data();
    if (want <= room) {
      // Straight from the memory where the bytes lie there in one run: the sink takes them
      // before anything can change them. A sink that takes pieces together gets the whole
      // ones that run through after this one in the same call.
      const AudioSink* sink = machine_.hooks.sound;
      taken = want;
      if (want == per_chunk && sink && sink->PlaysPiecesTogether()) {
        const uint32_t fits = std::min(room, remaining_);
        for (Time at = due + chunk_time; taken + per_chunk <= fits && through.Next(at);
             at += chunk_time)
          taken += per_chunk;
      }
      bytes = ready;
      dma.TakeInPlace(dma_channel, taken);
      ready += taken;
      room -= taken;
    } else if (muted) {
      taken = dma.ReadBlockForDevice(dma_channel, chunk_.data(), want);
      std::fill_n(chunk_.begin(), taken, uint8_t{0x80});
    } else {
      bytes = dma.ReadBlockInPlace(dma_channel, chunk_.data(), want, &taken);
      room = dma.RoomInPlace(dma_channel, &ready);
    }
    if (taken == 0) {
      Arm(due + chunk_time);
      return;
    }
    if (AudioSink* sink = machine_.hooks.sound) sink->Play(bytes, taken, rate, channels, due);
    played_ += taken;
    remaining_ -= taken;
    const Time next = due + static_cast<Time>(taken) * period_;
    if (remaining_ == 0) {
      finishing_ = true;
      Arm(next);
      return;
    }
    if (!through.Next(next)) {
      Arm(next);
      return;
    }
    due = next;
    next_step_ = next;
  }
}

// --- Mixer chip --------------------------------------------------------------------------

void SoundBlaster::MixerReset() {
  mixer_.fill(0);
  // Volumes at their middle setting; output mono with the filter on.
  mixer_[0x04] = 0x99;
  mixer_[0x22] = 0x99;
  mixer_[0x26] = 0x99;
}

void SoundBlaster::MixerWrite(uint8_t value) {
  if (mixer_index_ == 0x00) {
    MixerReset();
    return;
  }
  mixer_[mixer_index_] = value;
}

}  // namespace pc
