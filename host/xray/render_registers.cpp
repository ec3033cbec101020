// The VGA's registers as a programmer of the time looked them up: each device with its
// ports, each register with its index, its byte and what it means now.
#include "host/xray/label_font.h"
#include "host/xray/render.h"
#include "host/xray/render_parts.h"
#include "pc/port_names.h"

namespace host::xray {

namespace {

namespace ports = pc::ports;

// Equal ports mean that index and data share one address, and the line then reads "AND DATA" with
// no second number.
RegisterLine Device(const char* name, uint16_t index_port, uint16_t data_port) {
  std::string text = std::string(name) + "  " + Hex(index_port, 3) + " INDEX";
  text += data_port != index_port ? ", " + Hex(data_port, 3) + " DATA" : " AND DATA";
  return {text, true};
}

// Pads the first three columns to 7, 17 and 6 characters so that the meanings line up. Two indexes
// such as "0Ch 0Dh" fill the first column exactly, and "MAXIMUM SCAN LINE" fills the second; a
// longer text would push the rest to the right.
RegisterLine Register(const std::string& index, const char* name, const std::string& value,
                      const std::string& meaning) {
  return {Format(" %-7s %-17s %-6s%s", index.c_str(), name, value.c_str(), meaning.c_str()), false};
}

// Mask 05h gives "PLANES 0 2" and 04h gives "PLANE 2". A list one character long holds a single
// plane, which decides the singular.
std::string Planes(uint8_t mask) {
  std::string planes;
  for (int p = 0; p < 4; ++p) {
    if (mask & (1 << p)) planes += planes.empty() ? Format("%d", p) : Format(" %d", p);
  }
  return planes.empty() ? "NO PLANE" : (planes.size() == 1 ? "PLANE " : "PLANES ") + planes;
}

constexpr const char* kOperations[4] = {"REPLACE", "AND LATCHES", "OR LATCHES", "XOR LATCHES"};

}  // namespace

std::vector<RegisterLine> RegisterLines(const Snapshot& s) {
  const pc::VgaRegisters& r = s.registers;
  std::vector<RegisterLine> lines;
  lines.push_back(Device("CRT CONTROLLER", ports::kCrtcIndex, ports::kCrtcData));
  // The address in the registers stands beside the latched one, since a VGA takes up a new start
  // address only at a retrace and the two can differ until then.
  lines.push_back(Register(Hex(0x0C) + " " + Hex(0x0D), "START ADDRESS", Hex(r.start_address, 4),
                           "SHOWN " + Hex(r.latched_start, 4)));
  lines.push_back(Register(Hex(0x07), "OVERFLOW", Hex(r.overflow), "BIT 8 OF LINES"));
  // The register byte holds just the low eight bits of the line; the higher ones lie in other CRT
  // controller registers, so the whole line number is printed from its own field.
  lines.push_back(Register(Hex(0x18), "LINE COMPARE", Hex(r.line_compare),
                           Format("SPLIT AT LINE %d", r.line_compare_line)));
  lines.push_back(
      Register(Hex(0x13), "OFFSET", Hex(r.offset), Format("%d BYTES A ROW", r.bytes_a_row)));
  lines.push_back(Register(Hex(0x09), "MAXIMUM SCAN LINE", Hex(r.max_scan_line),
                           Format("%d SCAN LINES A ROW", r.scan_lines_a_row)));
  lines.push_back(Register(Hex(0x10), "V RETRACE START", Hex(r.retrace_start),
                           Format("LINE %d", r.retrace_start_line)));
  // The register gives only the low four bits of the line where the retrace ends, so the length is
  // their distance from the start line, modulo 16. A start ending in Ch and an end of Eh give (14
  // - 12 + 15) % 16 + 1 = 2 lines; equal bits give 16, not 0.
  lines.push_back(
      Register(Hex(0x11), "V RETRACE END", Hex(r.retrace_end),
               Format("%d LINES LATER",
                      ((r.retrace_end & 0x0F) - (r.retrace_start_line & 0x0F) + 15) % 16 + 1)));
  // The register names the last line shown, counted from 0, so 399 means 400 lines.
  lines.push_back(Register(Hex(0x12), "V DISPLAY END", Hex(r.display_end),
                           Format("%d LINES SHOWN", r.display_end_line + 1)));
  lines.push_back(Device("SEQUENCER", ports::kSequencerIndex, ports::kSequencerData));
  lines.push_back(Register(Hex(ports::kSeqMapMask), "MAP MASK", Hex(r.map_mask),
                           "TO " + Planes(r.map_mask & 0x0F)));
  lines.push_back(Register(Hex(0x04), "MEMORY MODE", Hex(r.memory_mode),
                           r.memory_mode & 0x08 ? "CHAIN 4" : "UNCHAINED"));
  lines.push_back(Device("GRAPHICS CONTROLLER", ports::kGraphicsIndex, ports::kGraphicsData));
  lines.push_back(Register(Hex(0x05), "MODE", Hex(r.mode), Format("WRITE MODE %d", r.mode & 0x03)));
  // This register holds a plane's number, not a mask; shifting makes the mask that Planes expects,
  // so 2 becomes 04h.
  lines.push_back(Register(Hex(ports::kGcReadMapSelect), "READ MAP SELECT", Hex(r.read_map),
                           "FROM " + Planes(static_cast<uint8_t>(1 << (r.read_map & 0x03)))));
  lines.push_back(Register(Hex(ports::kGcBitMask), "BIT MASK", Hex(r.bit_mask),
                           r.bit_mask == 0xFF   ? "ALL FROM THE CPU"
                           : r.bit_mask == 0x00 ? "ALL FROM LATCHES"
                                                : "SOME FROM LATCHES"));
  // Bits 3 and 4 choose the operation: 18h gives entry 3, XOR.
  lines.push_back(
      Register(Hex(0x03), "DATA ROTATE", Hex(r.rotate), kOperations[(r.rotate >> 3) & 0x03]));
  lines.push_back(Device("ATTRIBUTE CONTROLLER", ports::kAttributeIndex, ports::kAttributeIndex));
  lines.push_back(Register(Hex(0x13), "PEL PANNING", Hex(r.pel_panning),
                           Format("%d PIXELS LEFT", r.pel_panning & 0x0F)));
  lines.push_back(Device("DAC", ports::kDacWriteIndex, ports::kDacData));
  const pc::Vga::DacWrites& d = r.dac_writes;
  // With no entries written there is no first or last to name, so the range is left out.
  lines.push_back(
      Register("", "LAST FRAME WROTE", Format("%u", d.entries),
               d.entries == 0 ? "ENTRIES" : "ENTRIES " + Hex(d.first) + "-" + Hex(d.last)));
  return lines;
}

void DrawRegisters(Picture& p, const Snapshot& s, const ViewLayout& l) {
  const int x0 = l.panels[kRegistersPanel].x;
  int y = l.content_y[kRegistersPanel];
  for (const RegisterLine& line : RegisterLines(s)) {
    p.Text(x0, y, line.text, line.heading ? kHeading : kText);
    y += LineHeight();
  }
}

}  // namespace host::xray
