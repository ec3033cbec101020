// The VGA's register files on the port bus: sequencer, graphics controller, CRT controller,
// attribute controller, miscellaneous output, input status and the DAC.
#include "pc/vga.h"

#include "pc/machine.h"

namespace pc {

Vga::Vga(Machine& machine) : machine_(machine) {
  SetBiosMode(0x03);
}

Vga::~Vga() = default;

uint8_t Vga::In(uint16_t port, Time now, Time* stable_until) {
  switch (port) {
    case 0x3C0:
      return attr_index_;
    case 0x3C1:
      return attr_[attr_index_ & 0x1F];
    case 0x3C2:
      return 0x00;  // input status 0: no vertical interrupt pending
    case 0x3C4:
      return seq_index_;
    case 0x3C5:
      return seq_[seq_index_];
    case 0x3C6:
      return pel_mask_;
    case 0x3C7:
      return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8:
      return dac_write_index_;
    case 0x3C9:
      return ReadDacData();
    case 0x3CA:
      return feature_;
    case 0x3CC:
      return misc_;
    case 0x3CE:
      return gc_index_;
    case 0x3CF:
      return gc_[gc_index_];
    case 0x3D4:
      return crtc_index_;
    case 0x3D5:
      return crtc_index_ <= 0x18 ? crtc_[crtc_index_] : 0xFF;
    case 0x3DA:
      return ReadInputStatus1(now, stable_until);
    default:
      return 0xFF;
  }
}

void Vga::OutSlow(uint16_t port, uint8_t value, Time now) {
  switch (port) {
    case 0x3C0:
      WriteAttribute(value);
      break;
    case 0x3C2:
      misc_ = value;
      Retime(now);
      break;
    case 0x3C4:
      seq_index_ = value & 0x07;
      break;
    case 0x3C5:
      WriteSequencer(seq_index_, value, now);
      break;
    case 0x3C6:
      pel_mask_ = value;
      break;
    case 0x3C7:
      dac_read_index_ = value;
      dac_read_step_ = 0;
      dac_reading_ = true;
      break;
    case 0x3C8:
      dac_write_index_ = value;
      dac_write_step_ = 0;
      dac_reading_ = false;
      break;
    case 0x3C9:
      WriteDacData(value);
      break;
    case 0x3CE:
      gc_index_ = value & 0x0F;
      break;
    case 0x3CF:
      WriteGraphics(gc_index_, value);
      break;
    case 0x3D4:
      crtc_index_ = value & 0x1F;
      break;
    case 0x3D5:
      WriteCrtc(crtc_index_, value, now);
      break;
    case 0x3DA:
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
    ++dac_write_index_;
    dac_write_step_ = 0;
    rgb_dirty_ = true;
  }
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
  dac_[index] = Rgb{static_cast<uint8_t>(rgb.red & 0x3F), static_cast<uint8_t>(rgb.green & 0x3F),
                    static_cast<uint8_t>(rgb.blue & 0x3F)};
  rgb_dirty_ = true;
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
