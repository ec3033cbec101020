/*
 * These tests check the emulated PC's memory, heap, interrupts, timer, keyboard, DOS files and
 * random numbers through the calls a program would make. The pc:: functions take no machine
 * argument, so each check first builds a pc::Machine and the calls that follow act on it. Raising
 * an interrupt only records a request. A later port read or stretch of spinning delivers it, which
 * is why counts are checked after such a call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace {

TEST(Memory, SegmentOffsetWrapsAtOneMegabyte) {
  pc::Machine m;
  pc::pokeb(0xFFFF, 0x0010, 0x5A);  // FFFF:0010 is linear 100000h, which wraps to 0
  EXPECT_EQ(pc::peekb(0x0000, 0x0000), 0x5A);
  pc::pokew(0x2000, 0xFFFF, 0x1234);  // the high byte wraps inside the segment
  EXPECT_EQ(pc::peekb(0x2000, 0xFFFF), 0x34);
  // Carried on linearly, the high byte would have landed at 30000h, outside the segment.
  EXPECT_EQ(pc::peekb(0x2000, 0x0000), 0x12);
  pc::pokeb(0xF000, 0x0000, 0x77);  // ROM stays as it is
  EXPECT_EQ(pc::peekb(0xF000, 0x0000), 0x00);
}

TEST(Heap, AllocatesReleasesAndCoalesces) {
  pc::Machine m;
  const uint32_t all = pc::MaxAvail();
  // That is 35232 paragraphs of 16 bytes, the unit the sizes below are rounded up to.
  EXPECT_EQ(all, 563712u);
  pc::FarPtr a = pc::GetMem(1000);
  pc::FarPtr b = pc::GetMem(16384);
  pc::FarPtr c = pc::GetMem(10);
  EXPECT_EQ(a.off, 0);
  EXPECT_EQ(b.seg, a.seg + 63);  // 1000 bytes round up to 63 paragraphs
  EXPECT_EQ(pc::MaxAvail(), all - 1008 - 16384 - 16);
  pc::FreeMem(b, 16384);
  EXPECT_EQ(pc::MaxAvail(), all - 1008 - 16384 - 16) << "the hole is smaller than the rest";
  EXPECT_EQ(pc::MemAvail(), all - 1008 - 16);
  // Accepting this release would count the block's 16384 bytes twice in MemAvail.
  pc::FreeMem(b, 16384);  // a second release is ignored
  EXPECT_EQ(pc::MemAvail(), all - 1008 - 16);
  // Block c lies between the hole left by b and the untouched rest, so MaxAvail can only get back
  // to the full size if neighbouring free blocks are merged.
  pc::FreeMem(c, 10);
  pc::FreeMem(a, 1000);
  EXPECT_EQ(pc::MaxAvail(), all);
  EXPECT_TRUE(pc::GetMem(all + 1).IsNil());
  EXPECT_FALSE(pc::GetMem(all).IsNil());
  EXPECT_TRUE(pc::GetMem(16).IsNil());
}

void CountingIsr();
// Handlers take no arguments, so they report through this global, and a test must zero it before
// counting.
int g_count = 0;
void CountingIsr() {
  ++g_count;
}
void CountingIsrWithEoi() {
  ++g_count;
  // Writing 20h to port 20h is the end of interrupt: it takes the line out of service so that it
  // and lower ones can be delivered again.
  pc::outp(0x20, 0x20);
}

TEST(Interrupts, AHandlerWithoutEndOfInterruptBlocksItsLineAndLowerOnes) {
  pc::Machine m;
  g_count = 0;
  pc::outp(0x21, 0x00);
  pc::SetIntVec(0x0D, CountingIsr);  // IRQ 5, never acknowledged
  m.RaiseIrq(5);
  pc::inp(0x21);
  EXPECT_EQ(g_count, 1);
  m.RaiseIrq(5);
  m.RaiseIrq(7);
  pc::inp(0x21);
  EXPECT_EQ(g_count, 1) << "in service: line 5 and the lower line 7 wait";
  pc::SetIntVec(0x0B, CountingIsrWithEoi);  // IRQ 3 has priority over 5
  m.RaiseIrq(3);
  pc::inp(0x21);
  EXPECT_EQ(g_count, 2);
}

TEST(Interrupts, MaskedOrDisabledRequestsWaitForDeliveryPoints) {
  pc::Machine m;
  g_count = 0;
  pc::SetIntVec(0x0F, CountingIsrWithEoi);
  // Raised once for the whole test: the same request has to survive the mask and then the cleared
  // flag before it is delivered.
  m.RaiseIrq(7);
  pc::inp(0x60);
  EXPECT_EQ(g_count, 0) << "line 7 is masked after boot";
  pc::DisableInterrupts();
  pc::outp(0x21, 0x00);
  pc::inp(0x60);
  EXPECT_EQ(g_count, 0) << "the interrupt flag is clear";
  pc::EnableInterrupts();
  pc::inp(0x60);
  EXPECT_EQ(g_count, 1);
}

struct Stop {};
void ThrowingIsr() {
  throw Stop{};
}

// A host stop unwinds through the event or the handler it was thrown from; the program's
// exit procedures run after it, and interrupts must still reach their handlers there.
TEST(Interrupts, DeliveryGoesOnAfterAStopUnwindsThroughAnEventOrAHandler) {
  for (const bool from_handler : {false, true}) {
    SCOPED_TRACE(from_handler ? "thrown by a handler" : "thrown by an event");
    pc::Machine m;
    g_count = 0;
    pc::outp(0x21, 0x00);
    if (from_handler) {
      pc::SetIntVec(0x0D, ThrowingIsr);  // IRQ 5
      m.RaiseIrq(5);
    } else {
      m.Schedule(m.Now() + pc::Microseconds(10), [] { throw Stop{}; });
    }
    // The event is due after 10 microseconds, well inside the millisecond spun, and Stop must come
    // out of Spin to the caller.
    EXPECT_THROW(pc::Spin(pc::Milliseconds(1)), Stop);
    // Entering a handler clears the flag and its normal return restores it. A throw skips that
    // return, so the unwinding has to restore it.
    EXPECT_TRUE(m.interrupt_flag());
    pc::SetIntVec(0x0B, CountingIsrWithEoi);  // IRQ 3, above the line left in service
    m.RaiseIrq(3);
    pc::inp(0x21);
    EXPECT_EQ(g_count, 1);
  }
}

TEST(Timer, TicksAtTheStandardRateAndTheBiosCounts) {
  pc::Machine m;
  pc::Spin(pc::Seconds(10));
  EXPECT_EQ(m.timer().ticks(), 182u);  // 10 s x 18.2065 Hz
  EXPECT_EQ(pc::peekd(pc::kBiosDataSegment, pc::kTickCountOffset), 182u);
  // A tick lasts 65536/1193182 s, so 1193182 ticks are exactly 65536 s. Adding up a rounded period
  // would miss that.
  EXPECT_EQ(pc::Pit::TickTime(1193182), pc::Seconds(65536)) << "no drift over a long run";
}

TEST(Polling, AReadOfBiosTicksJumpsToTheNextEvent) {
  pc::Machine m;
  uint32_t start = pc::PollDword(pc::kBiosDataSegment, pc::kTickCountOffset);
  // The body is empty, so the poll itself has to move time on, or the loop would never end.
  while (pc::PollDword(pc::kBiosDataSegment, pc::kTickCountOffset) < start + 54) {
  }
  EXPECT_NEAR(pc::ToSeconds(m.Now()), 54 / 18.2065, 0.001);
}

TEST(Keyboard, BytesQueueOneAtATime) {
  pc::Machine m;
  m.keyboard().Press(0x1E);
  m.keyboard().Release(0x1E);
  pc::Spin(pc::Milliseconds(5));
  // Two bytes arrive, but the release adds no key to the buffer.
  EXPECT_EQ(pc::bios::BufferedKeys(), 1);
  EXPECT_EQ(pc::peekw(pc::kBiosDataSegment, pc::kKeyboardBufferOffset), 0x1E61);  // 'a'
}

TEST(Dos, LineInputEchoesWhenNotATerminalAndEndsEmpty) {
  pc::StringConsole console(std::string("yes\r\n") + std::string(300, 'x') + "\n");
  pc::MachineConfig config;
  pc::Machine m(config, {.console = &console});
  EXPECT_EQ(pc::ReadLn(), "yes");
  // Of the 300 characters 255 are kept, and the other 45 are dropped with their line rather than
  // left for the next call.
  EXPECT_EQ(pc::ReadLn(), std::string(255, 'x'));
  EXPECT_EQ(pc::ReadLn(), "") << "end of input";
  EXPECT_EQ(console.output(), "yes\n" + std::string(255, 'x') + "\n\n");
}

TEST(Dos, FilesMatchCaseInsensitivelyAndReadIntoMemory) {
  auto dir =
      std::filesystem::temp_directory_path() / ("vecballs_dos_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "Demo.mod", std::ios::binary) << "ABCDEF"; }
  pc::Machine m;
  pc::DosFile f;
  ASSERT_EQ(pc::OpenFile((dir / "DEMO.MOD").string(), f), 0);
  EXPECT_EQ(pc::FileSize(f), 6u);
  pc::FarPtr block = pc::GetMem(16);
  pc::SeekFile(f, 2);
  // From offset 2 of six bytes only CDEF remains, so a request for 10 returns 4.
  EXPECT_EQ(pc::ReadFile(f, block, 10), 4u);
  EXPECT_EQ(pc::peekb(block.seg, 0), 'C');
  EXPECT_EQ(pc::peekb(block.seg, 3), 'F');
  pc::CloseFile(f);
  EXPECT_EQ(pc::FileSize(f), 0u);
  EXPECT_EQ(pc::OpenFile((dir / "MISSING.MOD").string(), f), 2);
  // A missing directory gives the same code as a missing file.
  EXPECT_EQ(pc::OpenFile((dir / "nodir" / "x.mod").string(), f), 2);
  std::filesystem::remove_all(dir);
}

TEST(Runtime, SeededDrawsRepeatAndStayInRange) {
  pc::MachineConfig config;
  config.seed = 7;
  std::vector<uint32_t> first;
  {
    pc::Machine m(config);
    pc::Randomize();
    for (int i = 0; i < 100; ++i) first.push_back(pc::Random(250));
  }
  // The first machine is gone by now, so equal draws can only come from the equal seed.
  pc::Machine m(config);
  pc::Randomize();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(pc::Random(250), first[static_cast<size_t>(i)]);
  for (int i = 0; i < 1000; ++i) EXPECT_LT(pc::Random(3), 3u);
  EXPECT_EQ(pc::Random(0), 0u);
}

}  // namespace
