// Rows of latched copies taken at once (gfx::LatchCopies::CopyRows, the bus's RepMovsbRows
// and its wide loop) must leave the planes, latches and clock as a rep movsb for each row
// does, and an event must see what it sees between the same two accesses: narrow and wide
// rows, steps up and down, rows that read what earlier rows wrote, a row whose two stretches
// overlap, offsets that wrap in their segment, at every level of wide loops.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gfx/latch.h"
#include "gfx/modex.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/simd.h"
#include "pc/vga.h"

namespace {

struct RowsCase {
  const char* name;
  uint16_t source, dest, count;
  uint32_t rows;
  int32_t source_step, dest_step;
};

void PrintTo(const RowsCase& c, std::ostream* os) {
  *os << c.name;
}

struct Outcome {
  std::vector<uint32_t> planes;
  uint32_t latches = 0;
  pc::Time now = 0;
  pc::Time event_seen = -1;
  uint32_t seen_by_event = 0;  // a plane word the copies write, as the event saw it
};

enum class Way { kRows, kEachRow, kSingleAccesses };

Outcome Copy(const RowsCase& c, Way way, pc::Time event_after) {
  pc::Machine m;
  gfx::ResetProgramState();
  gfx::SetModeX();
  pc::Vga& vga = m.vga();
  for (uint32_t i = 0; i < 65536; ++i)
    for (int p = 0; p < 4; ++p)
      vga.SetPlaneByte(p, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7 + p * 61 + 3));
  Outcome out;
  const auto watched = static_cast<uint16_t>(c.dest + (c.rows / 2) * c.dest_step + c.count / 2);
  if (event_after >= 0) {
    m.Schedule(m.Now() + event_after, [&out, &m, &vga, watched] {
      out.event_seen = m.Now();
      for (int p = 0; p < 4; ++p) out.seen_by_event |= uint32_t{vga.PlaneByte(p, watched)} << 8 * p;
    });
  }
  if (way == Way::kSingleAccesses) m.probes.on_read = [](uint32_t) {};
  gfx::LatchBegin();
  {
    gfx::LatchCopies copies(c.count * c.rows);
    if (way == Way::kRows) {
      copies.CopyRows(c.source, c.dest, c.count, c.rows, c.source_step, c.dest_step);
    } else {
      for (uint32_t r = 0; r < c.rows; ++r) {
        copies.Copy(static_cast<uint16_t>(c.source + static_cast<int32_t>(r) * c.source_step),
                    static_cast<uint16_t>(c.dest + static_cast<int32_t>(r) * c.dest_step), c.count);
      }
    }
    copies.Flush();
  }
  gfx::LatchEnd();
  m.probes.on_read = nullptr;
  out.now = m.Now();
  out.latches = vga.Latches();
  for (uint32_t i = 0; i < 65536; ++i) {
    uint32_t w = 0;
    for (int p = 0; p < 4; ++p) w |= uint32_t{vga.PlaneByte(p, static_cast<uint16_t>(i))} << 8 * p;
    out.planes.push_back(w);
  }
  return out;
}

class RowCopies : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RowCopies, SameAsACopyForEachRow) {
  const RowsCase& c = GetParam();
  // No event; one in the first row; one half-way; one after them all.
  const pc::Time whole = pc::Time{c.count} * c.rows * 2 * pc::Nanoseconds(100);
  for (pc::Time after : {pc::Time{-1}, pc::Nanoseconds(150), whole / 2, whole + 5000}) {
    SCOPED_TRACE(testing::Message() << "event after " << after << " ns");
    const Outcome single = Copy(c, Way::kSingleAccesses, after);
    for (pc::SimdLevel level : pc::AvailableSimdLevels()) {
      SCOPED_TRACE(pc::SimdLevelName(level));
      pc::ScopedSimdLevel at(level);
      for (Way way : {Way::kRows, Way::kEachRow}) {
        const Outcome o = Copy(c, way, after);
        EXPECT_TRUE(o.planes == single.planes);
        EXPECT_EQ(o.latches, single.latches);
        EXPECT_EQ(o.now, single.now);
        EXPECT_EQ(o.event_seen, single.event_seen);
        EXPECT_EQ(o.seen_by_event, single.seen_by_event);
      }
    }
  }
}

constexpr RowsCase kCases[] = {
    {"restore_rows", 41600 + 163, 3200 + 163, 37, 90, 80, 80},
    {"whole_lines", 41600, 22400, 80, 200, 80, 80},
    {"narrow", 40000, 1000, 1, 30, 80, 80},
    {"three_wide", 40003, 1003, 3, 30, 80, 80},
    {"five_wide", 40003, 1003, 5, 30, 80, 80},
    {"nine_wide", 40003, 1003, 9, 30, 80, 80},
    {"reflection", 3200 + 143 * 80 + 6, 38 * 80 + 6, 70, 20, 240, -80},
    {"reads_rows_written", 10000, 10080, 60, 40, 160, 160},
    {"overlapping_row", 20000, 20010, 40, 12, 80, 80},
    {"overlap_backwards", 20010, 20000, 40, 12, 80, 80},
    {"wraps_in_segment", 65000, 30000, 50, 20, 80, 80},
    {"stretches_meet", 30000, 30020, 20, 10, 90, 100},
};

std::string CaseName(const ::testing::TestParamInfo<RowsCase>& c) {
  return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, RowCopies, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
