// The X-ray view's register panel against the machine's registers at a retrace: the test
// keeps its own copy of the VGA's registers from every port access the program makes (the
// BIOS's mode sets taken as the card holds them after each), and at a table of moments of
// the show compares what the panel holds and writes with it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "balls/formations.h"
#include "driver/program.h"
#include "host/xray/capture.h"
#include "host/xray/render.h"
#include "pc/blaster_settings.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/port_names.h"

namespace {

namespace ports = pc::ports;

// The registers as the program's port accesses left them.
struct PortRegisters {
  std::array<uint8_t, 32> crtc{};
  std::array<uint8_t, 8> seq{};
  std::array<uint8_t, 16> gc{};
  std::array<uint8_t, 32> attr{};
  uint8_t crtc_index = 0, seq_index = 0, gc_index = 0, attr_index = 0;
  bool attr_data = false;
  uint8_t dac_index = 0;
  int dac_step = 0;
  // Entries written since the last retrace.
  uint32_t dac_entries = 0;
  uint8_t dac_first = 0, dac_last = 0;

  void TakeFromCard(const pc::Vga& vga) {
    for (int i = 0; i < 25; ++i) crtc[i] = vga.CrtcReg(static_cast<uint8_t>(i));
    for (int i = 0; i < 5; ++i) seq[i] = vga.SequencerReg(static_cast<uint8_t>(i));
    for (int i = 0; i < 9; ++i) gc[i] = vga.GraphicsReg(static_cast<uint8_t>(i));
    for (int i = 0; i < 21; ++i) attr[i] = vga.AttributeReg(static_cast<uint8_t>(i));
  }

  void See(const pc::PortAccess& a) {
    if (!a.write) {
      if (a.port == ports::kInputStatus1) attr_data = false;
      return;
    }
    switch (a.port) {
      case ports::kCrtcIndex:
        crtc_index = a.value & 31;
        break;
      case ports::kCrtcData:
        // Registers 0-7 are protected while 11h's top bit is set, but for 07h's bit 4.
        if (crtc_index <= 0x07 && (crtc[0x11] & 0x80)) {
          if (crtc_index == 0x07)
            crtc[7] = static_cast<uint8_t>((crtc[7] & ~0x10) | (a.value & 0x10));
        } else {
          crtc[crtc_index] = a.value;
        }
        break;
      case ports::kSequencerIndex:
        seq_index = a.value & 7;
        break;
      // The map mask has a bit for each of the four planes, the read map a plane's number.
      case ports::kSequencerData:
        seq[seq_index] = seq_index == 2 ? a.value & 0x0F : a.value;
        break;
      case ports::kGraphicsIndex:
        gc_index = a.value & 15;
        break;
      case ports::kGraphicsData:
        gc[gc_index] = gc_index == 4 ? a.value & 0x03 : a.value;
        break;
      case ports::kAttributeIndex:
        if (attr_data)
          attr[attr_index & 31] = a.value;
        else
          attr_index = a.value & 0x1F;
        attr_data = !attr_data;
        break;
      case ports::kDacWriteIndex:
        dac_index = a.value;
        dac_step = 0;
        break;
      case ports::kDacData:
        if (++dac_step == 3) {
          if (dac_entries++ == 0) dac_first = dac_index;
          dac_last = dac_index++;
          dac_step = 0;
        }
        break;
      default:
        break;
    }
  }
};

struct Moment {
  const char* name;
  std::function<bool(pc::Time now)> here;  // at the first retrace where this holds
};

// Whether some line of the panel holds all of the texts.
bool PanelSays(const std::vector<host::xray::RegisterLine>& lines,
               const std::vector<std::string>& texts) {
  for (const host::xray::RegisterLine& line : lines) {
    bool all = true;
    for (const std::string& t : texts) all = all && line.text.find(t) != std::string::npos;
    if (all) return true;
  }
  return false;
}

TEST(XrayRegisters, ThePanelHoldsTheRegistersThePortsLeftAtEachMoment) {
  pc::StringConsole console("n\ny\n7\n");
  pc::MachineConfig config;
  config.seed = 3;
  config.program_path = VECBALLS_BINARY_DIR "/bin/vecballs.EXE";
  std::string error;
  config.card = pc::ParseBlaster("A220 I7 D1 T4", &error);
  pc::Machine m(config, {.console = &console});
  m.probes.trace_ports = true;
  PortRegisters regs;
  m.hooks.video_mode_changed = [&](uint8_t) {
    // Everything before the mode set is the BIOS's to overwrite.
    m.probes.port_trace.clear();
    regs.TakeFromCard(m.vga());
  };
  const pc::Time esc = pc::Seconds(45);
  m.Schedule(esc, [&m] { m.keyboard().Press(0x01); });
  m.Schedule(esc + pc::Milliseconds(50), [&m] { m.keyboard().Release(0x01); });

  void (*formation)() = nullptr;
  bool show_started = false;
  std::vector<Moment> moments = {
      {"the intro", [](pc::Time now) { return now >= pc::Seconds(3); }},
      {"the show", [](pc::Time now) { return now >= pc::Seconds(14); }},
      {"a formation change",
       [&](pc::Time now) {
         const bool changed = show_started && balls::NextFormation != formation;
         if (now >= pc::Seconds(14)) show_started = true;
         formation = balls::NextFormation;
         return changed;
       }},
      {"the ending", [esc](pc::Time now) { return now >= esc + pc::Seconds(1); }},
  };
  size_t next = 0;
  int checked = 0;
  m.hooks.frame_shown = [&](const pc::Frame&) {
    for (const pc::PortAccess& a : m.probes.port_trace) regs.See(a);
    m.probes.port_trace.clear();
    // The moments in turn; the formation's watch starts at its turn.
    while (next < moments.size() && moments[next].here(m.Now())) {
      SCOPED_TRACE(moments[next].name);
      const host::xray::Snapshot s = host::xray::Recorder().Take(m);
      const pc::VgaRegisters& r = s.registers;
      const int start = regs.crtc[0x0C] << 8 | regs.crtc[0x0D];
      EXPECT_EQ(r.start_address, start);
      // The CRTC takes the start address at the retrace, so the one it took is this one.
      EXPECT_EQ(r.latched_start, start);
      EXPECT_EQ(r.overflow, regs.crtc[0x07]);
      EXPECT_EQ(r.line_compare_line,
                regs.crtc[0x18] | (regs.crtc[0x07] & 0x10) << 4 | (regs.crtc[0x09] & 0x40) << 3);
      EXPECT_EQ(r.offset, regs.crtc[0x13]);
      EXPECT_EQ(r.max_scan_line, regs.crtc[0x09]);
      EXPECT_EQ(r.retrace_start_line,
                regs.crtc[0x10] | (regs.crtc[0x07] & 0x04) << 6 | (regs.crtc[0x07] & 0x80) << 2);
      EXPECT_EQ(r.retrace_end, regs.crtc[0x11]);
      EXPECT_EQ(r.display_end_line,
                regs.crtc[0x12] | (regs.crtc[0x07] & 0x02) << 7 | (regs.crtc[0x07] & 0x40) << 3);
      EXPECT_EQ(r.map_mask, regs.seq[0x02]);
      EXPECT_EQ(r.memory_mode, regs.seq[0x04]);
      EXPECT_EQ(r.mode, regs.gc[0x05]);
      EXPECT_EQ(r.read_map, regs.gc[0x04]);
      EXPECT_EQ(r.bit_mask, regs.gc[0x08]);
      EXPECT_EQ(r.rotate, regs.gc[0x03]);
      EXPECT_EQ(r.pel_panning, regs.attr[0x13]);
      EXPECT_EQ(r.dac_writes.entries, regs.dac_entries);
      if (regs.dac_entries > 0) {
        EXPECT_EQ(r.dac_writes.first, regs.dac_first);
        EXPECT_EQ(r.dac_writes.last, regs.dac_last);
      }
      // What the panel writes: each register by its index, with the value the ports left.
      const auto lines = host::xray::RegisterLines(s);
      auto hex = [](unsigned v, int digits = 2) { return host::xray::Hex(v, digits); };
      EXPECT_TRUE(PanelSays(lines, {"0Ch 0Dh", hex(start, 4), "SHOWN " + hex(start, 4)}));
      const int split =
          regs.crtc[0x18] | (regs.crtc[0x07] & 0x10) << 4 | (regs.crtc[0x09] & 0x40) << 3;
      EXPECT_TRUE(PanelSays(lines, {"18h", "LINE COMPARE", hex(regs.crtc[0x18]),
                                    "SPLIT AT LINE " + std::to_string(split)}));
      EXPECT_TRUE(PanelSays(lines, {"13h", "OFFSET", hex(regs.crtc[0x13])}));
      EXPECT_TRUE(PanelSays(lines, {"09h", "MAXIMUM SCAN LINE", hex(regs.crtc[0x09])}));
      EXPECT_TRUE(PanelSays(lines, {"10h", "RETRACE START", hex(regs.crtc[0x10])}));
      EXPECT_TRUE(PanelSays(lines, {"11h", "RETRACE END", hex(regs.crtc[0x11])}));
      EXPECT_TRUE(PanelSays(lines, {"12h", "DISPLAY END", hex(regs.crtc[0x12])}));
      EXPECT_TRUE(PanelSays(lines, {"02h", "MAP MASK", hex(regs.seq[0x02])}));
      EXPECT_TRUE(PanelSays(lines, {"04h", "MEMORY MODE", hex(regs.seq[0x04])}));
      EXPECT_TRUE(PanelSays(lines, {"05h", "MODE", hex(regs.gc[0x05])}));
      EXPECT_TRUE(PanelSays(lines, {"04h", "READ MAP", hex(regs.gc[0x04])}));
      EXPECT_TRUE(PanelSays(lines, {"08h", "BIT MASK", hex(regs.gc[0x08])}));
      EXPECT_TRUE(PanelSays(lines, {"03h", "DATA ROTATE", hex(regs.gc[0x03])}));
      EXPECT_TRUE(PanelSays(lines, {"13h", "PEL PANNING", hex(regs.attr[0x13])}));
      EXPECT_TRUE(PanelSays(
          lines, {"WROTE", std::to_string(regs.dac_entries),
                  regs.dac_entries ? "ENTRIES " + hex(regs.dac_first) + "-" + hex(regs.dac_last)
                                   : "ENTRIES"}));
      EXPECT_TRUE(PanelSays(lines, {"3D4h INDEX", "3D5h DATA"}));
      EXPECT_TRUE(PanelSays(lines, {"3C4h INDEX", "3C5h DATA"}));
      EXPECT_TRUE(PanelSays(lines, {"3CEh INDEX", "3CFh DATA"}));
      EXPECT_TRUE(PanelSays(lines, {"3C0h INDEX AND DATA"}));
      EXPECT_TRUE(PanelSays(lines, {"3C8h INDEX", "3C9h DATA"}));
      ++checked;
      ++next;
    }
    regs.dac_entries = 0;
  };
  int code = -1;
  try {
    driver::ProgramMain();
  } catch (const pc::ProgramExit& e) {
    code = e.code;
  }
  m.hooks = {};
  EXPECT_EQ(code, 0) << console.output();
  EXPECT_EQ(checked, static_cast<int>(moments.size()));
}

}  // namespace
