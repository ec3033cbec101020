// The VGA's register files on the port bus: sequencer, graphics controller, CRT controller,
// attribute controller, miscellaneous output, input status and the DAC.
#include "pc/vga.h"

#include "pc/machine.h"
#include "pc/port_names.h"

namespace pc {

Vga::Vga(Machine& machine) : machine_(machine) {
  retrace_event_.run = [](void* vga) { static_cast<Vga*>(vga)->OnRetraceStart(); };
  retrace_event_.device = this;
  // In a text mode a retrace only latches the start address: the sound card's chunks may
  // go on past it.
  retrace_event_.passable = [](const void* vga) {
    return !static_cast<const Vga*>(vga)->GraphicsMode();
  };
  machine_.AddDeviceEvent(&retrace_event_);
  SetBiosMode(0x03);
}

Vga::~Vga() = default;

uint8_t Vga::In(uint16_t port, Time now, Time* stable_until) {
  switch (port) {
    case ports::kAttributeIndex:
      return attr_index_;
    case ports::kAttributeRead:
      return attr_[attr_index_ & 0x1F];
    case ports::kMiscWrite:
      return 0x00;  // input status 0: no vertical interrupt pending
    case ports::kSequencerIndex:
      return seq_index_;
    case ports::kSequencerData:
      return seq_[seq_index_];
    case ports::kPelMask:
      return pel_mask_;
    case ports::kDacReadIndex:
      return dac_reading_ ? 0x03 : 0x00;
    case ports::kDacWriteIndex:
      return dac_write_index_;
    case ports::kDacData:
      return ReadDacData();
    case ports::kFeatureRead:
      return feature_;
    case ports::kMiscRead:
      return misc_;
    case ports::kGraphicsIndex:
      return gc_index_;
    case ports::kGraphicsData:
      return gc_[gc_index_];
    case ports::kCrtcIndex:
      return crtc_index_;
    case ports::kCrtcData:
      return crtc_index_ <= 0x18 ? crtc_[crtc_index_] : 0xFF;
    case ports::kInputStatus1:
      return ReadInputStatus1(now, stable_until);
    default:
      return 0xFF;
  }
}

void Vga::OutSlow(uint16_t port, uint8_t value, Time now) {
  WakeRetrace(now);
  switch (port) {
    case ports::kAttributeIndex:
      WriteAttribute(value);
      break;
    case ports::kMiscWrite:
      misc_ = value;
      Retime(now);
      break;
    case ports::kSequencerIndex:
      seq_index_ = value & 0x07;
      break;
    case ports::kSequencerData:
      WriteSequencer(seq_index_, value, now);
      break;
    case ports::kPelMask:
      pel_mask_ = value;
      break;
    case ports::kDacReadIndex:
      dac_read_index_ = value;
      dac_read_step_ = 0;
      dac_reading_ = true;
      break;
    case ports::kDacWriteIndex:
      dac_write_index_ = value;
      dac_write_step_ = 0;
      dac_reading_ = false;
      break;
    case ports::kDacData:
      WriteDacData(value);
      break;
    case ports::kGraphicsIndex:
      gc_index_ = value & 0x0F;
      break;
    case ports::kGraphicsData:
      WriteGraphics(gc_index_, value);
      break;
    case ports::kCrtcIndex:
      crtc_index_ = value & 0x1F;
      break;
    case ports::kCrtcData:
      WriteCrtc(crtc_index_, value, now);
      break;
    case ports::kInputStatus1:
      feature_ = value;
      break;
    default:
      break;
  }
}

void Vga::WriteSequencer(uint8_t index, uint8_t value, Time now) {
  switch (index) {
    case 0x02:
      // The Map Mask alone: the fast-path choice does not depend on it.
      seq_[2] = value & 0x0F;
      map_mask32_ = vga_detail::kPlaneMask[seq_[2]];
      FoldWriteMasks();
      break;
    case 0x01:
      seq_[1] = value;
      Retime(now);  // the dot width and the dot clock divider
      break;
    case 0x00:
    case 0x03:
      seq_[index] = value;
      break;
    case 0x04:
      seq_[4] = value;
      UpdateMemoryPath();
      break;
    default:
      break;
  }
}

void Vga::WriteGraphics(uint8_t index, uint8_t value) {
  if (index > 0x08) return;
  gc_[index] = index == 0x04 ? (value & 0x03) : value;
  if (index == 0x08) {
    // The Bit Mask alone, as for the Map Mask.
    bit_mask32_ = vga_detail::kReplicate[value];
    FoldWriteMasks();
    return;
  }
  UpdateMemoryPath();
}

void Vga::WriteCrtc(uint8_t index, uint8_t value, Time now) {
  if (index > 0x18) return;
  if (index <= 0x07 && (crtc_[0x11] & 0x80)) {
    // Protected, but the line compare's bit 8 in the overflow register stays writable.
    if (index == 0x07) crtc_[7] = static_cast<uint8_t>((crtc_[7] & ~0x10) | (value & 0x10));
    return;
  }
  crtc_[index] = value;
  if (index == 0x0C) ++flips_since_retrace_;
  switch (index) {
    case 0x00:
    case 0x06:
    case 0x07:
    case 0x10:
    case 0x11:
      Retime(now);
      break;
    default:
      break;
  }
}

void Vga::WriteAttribute(uint8_t value) {
  // One port for index and data, told apart by a flip-flop that reading 3DAh resets.
  if (!attr_data_next_) {
    attr_index_ = value & 0x3F;
  } else if ((attr_index_ & 0x1F) <= 0x14) {
    attr_[attr_index_ & 0x1F] = value;
  }
  attr_data_next_ = !attr_data_next_;
}

void Vga::WriteDacData(uint8_t value) {
  // The DAC keeps six bits per component; the entry changes when its blue arrives.
  dac_pending_[dac_write_step_] = value & 0x3F;
  if (++dac_write_step_ == 3) {
    dac_[dac_write_index_] = Rgb{dac_pending_[0], dac_pending_[1], dac_pending_[2]};
    dac_writes_.Note(dac_write_index_);
    ++dac_write_index_;
    dac_write_step_ = 0;
    DacChanged();
  }
}

void Vga::WriteDacBytes(const uint8_t* bytes, uint32_t count) {
  uint32_t i = 0;
  while (i < count && dac_write_step_ != 0) WriteDacData(bytes[i++]);
  // Whole entries, each as its three writes leave it.
  if (count - i >= 3) {
    const uint32_t entries = (count - i) / 3;
    dac_writes_.Note(dac_write_index_);
    dac_writes_.entries += entries - 1;
    dac_writes_.last = static_cast<uint8_t>(dac_write_index_ + entries - 1);
    uint8_t index = dac_write_index_;
    for (uint32_t e = 0; e < entries; ++e, i += 3) {
      dac_[index++] =
          Rgb{static_cast<uint8_t>(bytes[i] & 0x3F), static_cast<uint8_t>(bytes[i + 1] & 0x3F),
              static_cast<uint8_t>(bytes[i + 2] & 0x3F)};
    }
    dac_write_index_ = index;
    // What the last entry's writes leave pending.
    const Rgb& last = dac_[static_cast<uint8_t>(index - 1)];
    dac_pending_ = {last.red, last.green, last.blue};
    DacChanged();
  }
  while (i < count) WriteDacData(bytes[i++]);
}

uint8_t Vga::ReadDacData() {
  const Rgb& e = dac_[dac_read_index_];
  uint8_t v = dac_read_step_ == 0 ? e.red : dac_read_step_ == 1 ? e.green : e.blue;
  if (++dac_read_step_ == 3) {
    ++dac_read_index_;
    dac_read_step_ = 0;
  }
  return v;
}

void Vga::SetDacEntry(uint8_t index, Rgb rgb) {
  WakeRetrace(machine_.Now());
  dac_[index] = Rgb{static_cast<uint8_t>(rgb.red & 0x3F), static_cast<uint8_t>(rgb.green & 0x3F),
                    static_cast<uint8_t>(rgb.blue & 0x3F)};
  DacChanged();
}

uint8_t Vga::ReadInputStatus1(Time now, Time* stable_until) {
  attr_data_next_ = false;
  bool retrace = RetraceActive(now);
  *stable_until = NextRetraceChange(now);
  // Bit 0 (display disabled) is reported for the retrace only, so that nothing but bit 3
  // changes between the moments reported above.
  return retrace ? 0x09 : 0x00;
}

uint16_t Vga::LineCompare() const {
  return static_cast<uint16_t>(crtc_[0x18] | (crtc_[7] & 0x10) << 4 | (crtc_[9] & 0x40) << 3);
}

bool Vga::ScreenOn() const {
  return !(seq_[1] & 0x20);
}

}  // namespace pc
