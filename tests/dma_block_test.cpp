// A device taking a run of bytes in one call must see exactly what as many single cycles
// show: the same bytes, and the channel left in the same state.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/dma.h"
#include "pc/machine.h"

namespace {

using pc::outp;

struct Setup {
  uint8_t mode;
  uint8_t page;
  uint16_t address;
  uint16_t count;
  uint32_t want;  // bytes asked for
};

struct Seen {
  std::vector<uint8_t> bytes;
  pc::Dma::Channel channel;
  uint8_t status = 0;
  pc::Time now = 0;
  std::vector<uint32_t> reads;
};

Seen Run(const Setup& s, bool block, bool watch_reads) {
  pc::Machine m;
  for (uint32_t i = 0; i < (1u << 20); i += 7) m.ram()[i] = static_cast<uint8_t>(i >> 3);
  outp(0x0A, 0x05);
  outp(0x0C, 0x00);
  outp(0x0B, s.mode);
  outp(0x02, static_cast<uint8_t>(s.address));
  outp(0x02, static_cast<uint8_t>(s.address >> 8));
  outp(0x83, s.page);
  outp(0x03, static_cast<uint8_t>(s.count));
  outp(0x03, static_cast<uint8_t>(s.count >> 8));
  outp(0x0A, 0x01);
  Seen seen;
  if (watch_reads) m.probes.on_read = [&seen](uint32_t linear) { seen.reads.push_back(linear); };
  if (block) {
    seen.bytes.resize(s.want);
    seen.bytes.resize(m.dma().ReadBlockForDevice(1, seen.bytes.data(), s.want));
  } else {
    for (uint32_t i = 0; i < s.want; ++i) {
      pc::DmaByte b = m.dma().ReadForDevice(1);
      if (!b.ready) break;
      seen.bytes.push_back(b.value);
    }
  }
  m.probes.on_read = nullptr;
  seen.channel = m.dma().channel(1);
  seen.status = m.dma().status();
  seen.now = m.Now();
  return seen;
}

void ExpectSame(const Setup& s, bool watch_reads = false) {
  Seen a = Run(s, true, watch_reads);
  Seen b = Run(s, false, watch_reads);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.channel.address, b.channel.address);
  EXPECT_EQ(a.channel.count, b.channel.count);
  EXPECT_EQ(a.channel.masked, b.channel.masked);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.now, b.now);
  EXPECT_EQ(a.reads, b.reads);
}

TEST(DmaBlock, StopsAtTheTerminalCountOfASingleTransfer) {
  ExpectSame({0x49, 0x05, 0x1230, 40, 100});
  ExpectSame({0x49, 0x05, 0x1230, 40, 41});
  ExpectSame({0x49, 0x05, 0x1230, 40, 12});
}

TEST(DmaBlock, AutoInitStartsOverAndGoesOn) {
  ExpectSame({0x59, 0x05, 0x1230, 9, 100});
}

TEST(DmaBlock, DecrementAndTheWrapInsideThePage) {
  ExpectSame({0x69, 0x03, 0x0004, 30, 100});
  ExpectSame({0x49, 0x03, 0xFFF0, 60, 100});
}

TEST(DmaBlock, BytesFromTheVideoWindowCostAnAccessEach) {
  ExpectSame({0x49, 0x0A, 0xFFF8, 30, 100});
  ExpectSame({0x69, 0x1A, 0x0004, 30, 100});  // page 1Ah wraps to A0000h in 20 bits
  ExpectSame({0x49, 0x0B, 0x0004, 30, 100});  // above the window: plain memory
}

TEST(DmaBlock, AChunkShortOfTheCountAndThePageEnd) {
  ExpectSame({0x49, 0x05, 0x1230, 400, 40});  // the card's usual chunk
  ExpectSame({0x49, 0x05, 0xFFF0, 400, 40});  // wraps inside its page
  ExpectSame({0x69, 0x05, 0x1230, 400, 40});  // downwards
  ExpectSame({0x49, 0x0A, 0x1230, 400, 40});  // in the video window
  ExpectSame({0x49, 0x1A, 0x1230, 400, 40});  // page 1Ah: the window again in 20 bits
  ExpectSame({0x49, 0x05, 0x1230, 40, 40});   // ends one byte short of the terminal count
}

TEST(DmaBlock, WatchedReadsAreAllSeen) {
  ExpectSame({0x49, 0x05, 0x1230, 40, 100}, true);
}

TEST(DmaBlock, AMaskedOrWrongChannelGivesNothing) {
  ExpectSame({0x45, 0x05, 0x1230, 40, 100});  // device-to-memory
  ExpectSame({0x41, 0x05, 0x1230, 40, 100});  // verify
}

}  // namespace
