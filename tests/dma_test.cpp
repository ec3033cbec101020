/*
 * Programs the DMA controller through its I/O ports and then takes bytes from it as a device
 * would, comparing data, ready flags, terminal count, masks and status. Each test constructs its
 * own Machine before the first outp, since the port calls name no machine. Most cases run on
 * channel 1: ProgramChannel1 sets it up, Drain pulls the bytes, and the channel state is read back
 * afterwards. The address and count ports take their values in two halves through one shared
 * flip-flop, so the order and number of port writes matter throughout.
 */
#include "pc/dma.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"

namespace {

using pc::outp;

// Channel 1 programmed the way the player starts a transfer.
void ProgramChannel1(uint8_t mode, uint8_t page, uint16_t address, uint16_t count) {
  // Bit 2 set masks the channel named in bits 0 and 1, so nothing can be transferred from a
  // half-written address or count.
  outp(0x0A, 0x05);
  // Clearing the flip-flop makes the next write to port 02h the low byte, whatever was written
  // before.
  outp(0x0C, 0x00);
  outp(0x0B, mode);
  outp(0x02, static_cast<uint8_t>(address));
  outp(0x02, static_cast<uint8_t>(address >> 8));
  outp(0x83, page);
  // The controller moves one byte more than the count, so a value of 4 here means five bytes.
  outp(0x03, static_cast<uint8_t>(count));
  outp(0x03, static_cast<uint8_t>(count >> 8));
  // Unmasking comes last, once mode, address, page and count are all in place.
  outp(0x0A, 0x01);
}

// Does not stop when the channel is not ready: the result has exactly n entries, so tests can look
// at the one after the terminal count.
std::vector<pc::DmaByte> Drain(pc::Dma& dma, int channel, int n) {
  std::vector<pc::DmaByte> out;
  for (int i = 0; i < n; ++i) out.push_back(dma.ReadForDevice(channel));
  return out;
}

TEST(Dma, SingleCycleTransferReadsCountPlusOneBytesThenMasks) {
  pc::Machine m;
  // Page 05h and address 1230h make linear 51230h. Eight bytes are filled but only five belong to
  // the transfer.
  for (uint32_t i = 0; i < 8; ++i) m.WriteByte(0x51230 + i, static_cast<uint8_t>(0xA0 + i));
  ProgramChannel1(0x49, 0x05, 0x1230, 4);

  const pc::Dma::Channel& c = m.dma().channel(1);
  EXPECT_EQ(c.address, 0x1230);
  EXPECT_EQ(c.count, 4);
  EXPECT_EQ(m.dma().page(1), 0x05);
  EXPECT_FALSE(c.masked);

  auto bytes = Drain(m.dma(), 1, 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(bytes[i].ready);
    EXPECT_EQ(bytes[i].value, 0xA0 + i);
    EXPECT_EQ(bytes[i].terminal_count, i == 4);
  }
  EXPECT_FALSE(bytes[5].ready);  // masked itself at terminal count
  EXPECT_TRUE(m.dma().channel(1).masked);

  // Terminal count shows in the status register once.
  EXPECT_EQ(pc::inp(0x08) & 0x0F, 0x02);
  // Channel 1 owns bit 1, hence 02h above; that read cleared it.
  EXPECT_EQ(pc::inp(0x08) & 0x0F, 0x00);
}

// Only two bytes of the eleven programmed are taken here, so the terminal count never masks the
// channel and each refusal comes from the mask or the mode alone.
TEST(Dma, NotReadyUnlessUnmaskedAndProgrammedForMemoryToDevice) {
  pc::Machine m;
  ProgramChannel1(0x49, 0, 0, 10);
  outp(0x0A, 0x05);
  EXPECT_FALSE(m.dma().ReadForDevice(1).ready);
  outp(0x0A, 0x01);
  EXPECT_TRUE(m.dma().ReadForDevice(1).ready);
  outp(0x0B, 0x45);  // device to memory
  EXPECT_FALSE(m.dma().ReadForDevice(1).ready);
  outp(0x0B, 0x41);  // verify
  EXPECT_FALSE(m.dma().ReadForDevice(1).ready);
  // Rewriting the mode leaves mask, address and count alone, so the channel is ready again without
  // being reprogrammed.
  outp(0x0B, 0x49);
  EXPECT_TRUE(m.dma().ReadForDevice(1).ready);
  // A channel nobody programmed.
  EXPECT_FALSE(m.dma().ReadForDevice(3).ready);
}

TEST(Dma, FlipFlopOrdersLowAndHighBytes) {
  pc::Machine m;
  outp(0x02, 0x34);  // a stray write leaves the flip-flop on the high byte
  outp(0x0C, 0x00);
  outp(0x02, 0x78);
  outp(0x02, 0x56);
  EXPECT_EQ(m.dma().channel(1).address, 0x5678);
  // Without the clear the next pair lands the other way round.
  outp(0x02, 0x11);
  // The 11h went to the low byte and this clear sends 22h there too, giving 3322h. Without it 22h
  // would have gone high and 33h low.
  outp(0x0C, 0x00);
  outp(0x02, 0x22);
  outp(0x02, 0x33);
  EXPECT_EQ(m.dma().channel(1).address, 0x3322);

  // Reading goes through the same flip-flop.
  outp(0x0C, 0x00);
  EXPECT_EQ(pc::inp(0x02), 0x22);
  EXPECT_EQ(pc::inp(0x02), 0x33);
  // The two reads above brought the flip-flop back to the low byte, so this pair needs no clear
  // although it goes to another port.
  outp(0x03, 0x01);  // count, low byte only
  outp(0x03, 0x02);
  outp(0x0C, 0x00);
  EXPECT_EQ(pc::inp(0x03), 0x01);
  EXPECT_EQ(pc::inp(0x03), 0x02);
}

TEST(Dma, PageRegistersBelongToTheirChannels) {
  struct Case {
    int channel;
    uint16_t page_port, address_port;
    uint8_t mode, single_unmask;
  };
  const Case cases[] = {
      {0, 0x87, 0x00, 0x48, 0x00},
      {1, 0x83, 0x02, 0x49, 0x01},
      {2, 0x81, 0x04, 0x4A, 0x02},
      {3, 0x82, 0x06, 0x4B, 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    pc::Machine m;
    // Each channel gets a different page, so a page port wired to the wrong channel would read
    // from another 64K and miss the 5Ah.
    uint8_t page = static_cast<uint8_t>(0x02 + c.channel);
    m.WriteByte(static_cast<uint32_t>(page) << 16 | 0x0100, 0x5A);
    outp(0x0C, 0);
    outp(c.address_port, 0x00);
    outp(c.address_port, 0x01);
    // A count of zero is a transfer of one byte, which is why the first read already reports the
    // terminal count.
    outp(static_cast<uint16_t>(c.address_port + 1), 0);
    outp(static_cast<uint16_t>(c.address_port + 1), 0);
    outp(c.page_port, page);
    outp(0x0B, c.mode);
    outp(0x0A, c.single_unmask);
    EXPECT_EQ(pc::inp(c.page_port), page);
    EXPECT_EQ(m.dma().NextAddress(c.channel), static_cast<uint32_t>(page) << 16 | 0x0100);
    pc::DmaByte b = m.dma().ReadForDevice(c.channel);
    EXPECT_TRUE(b.ready);
    EXPECT_EQ(b.value, 0x5A);
    EXPECT_TRUE(b.terminal_count);
  }
}

TEST(Dma, AddressStaysWithinItsPage) {
  pc::Machine m;
  m.WriteByte(0x3FFFF, 0x11);
  m.WriteByte(0x30000, 0x22);
  m.WriteByte(0x40000, 0x33);
  // Two bytes starting at the last address of page 3: the second comes from 30000h, and the 33h at
  // 40000h would show a carry into the page.
  ProgramChannel1(0x49, 0x03, 0xFFFF, 1);
  auto up = Drain(m.dma(), 1, 2);
  EXPECT_EQ(up[0].value, 0x11);
  EXPECT_EQ(up[1].value, 0x22);  // not the next page's first byte

  m.WriteByte(0x30001, 0x44);
  // Three bytes downwards: 30001h, 30000h, then a wrap to 3FFFFh at the top of the same page.
  ProgramChannel1(0x69, 0x03, 0x0001, 2);  // address decrement
  auto down = Drain(m.dma(), 1, 3);
  EXPECT_EQ(down[0].value, 0x44);
  EXPECT_EQ(down[1].value, 0x22);
  EXPECT_EQ(down[2].value, 0x11);
  EXPECT_TRUE(down[2].terminal_count);
}

TEST(Dma, AutoInitReloadsAndStaysUnmasked) {
  pc::Machine m;
  for (uint32_t i = 0; i < 3; ++i) m.WriteByte(0x20000 + i, static_cast<uint8_t>(i + 1));
  // Bit 4 of the mode (59h against 49h) selects auto-init. Count 2 gives rounds of three bytes, so
  // the terminal count falls on the third and sixth.
  ProgramChannel1(0x59, 0x02, 0x0000, 2);
  auto bytes = Drain(m.dma(), 1, 7);
  const uint8_t expected[] = {1, 2, 3, 1, 2, 3, 1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(bytes[i].ready);
    EXPECT_EQ(bytes[i].value, expected[i]);
    EXPECT_EQ(bytes[i].terminal_count, i == 2 || i == 5);
  }
  EXPECT_FALSE(m.dma().channel(1).masked);
}

TEST(Dma, MaskRegistersAndMasterClear) {
  pc::Machine m;
  outp(0x0E, 0x00);  // unmask all
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(m.dma().channel(n).masked);
  outp(0x0F, 0x05);  // mask 0 and 2
  EXPECT_TRUE(m.dma().channel(0).masked);
  EXPECT_FALSE(m.dma().channel(1).masked);
  EXPECT_TRUE(m.dma().channel(2).masked);
  EXPECT_FALSE(m.dma().channel(3).masked);
  outp(0x02, 0x12);  // flip-flop now on the high byte
  outp(0x0D, 0x00);
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(m.dma().channel(n).masked);
  outp(0x02, 0x34);  // master clear also reset the flip-flop
  // Had the flip-flop stayed on the high byte, the low byte would still be the 12h written before
  // the master clear.
  EXPECT_EQ(m.dma().channel(1).address & 0xFF, 0x34);
}

}  // namespace
