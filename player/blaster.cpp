/*
 * Resets the DSP at each candidate base until one answers, then starts it and sends it bytes
 * through polled ports. DetectBlaster sets the order: probe, second reset, speaker on, version,
 * and only then DspPort, which WriteDsp relies on. The polls count reads rather than time, so they
 * give up after a fixed number when the status bit does not change.
 */
#include "player/blaster.h"

#include "pc/cpu.h"
#include "pc/port_names.h"
#include "pc/ports.h"
#include "player/state.h"

namespace player {

using namespace pc::ports;

namespace {

constexpr uint16_t kCandidateBases[] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr uint8_t kResetAnswer = 0xAA;
constexpr uint8_t kSpeakerOn = 0xD1;
constexpr uint8_t kGetVersion = 0xE1;

// Clears the register's digit: port 22Ch gives base 220h.
uint16_t Base(uint16_t port) {
  return port & 0x0FF0;
}

}  // namespace

int ReadDspData(uint16_t base) {
  for (int poll = 0; poll < 512; ++poll) {
    if (pc::inp(static_cast<uint16_t>(base + kDspReadStatus)) & kDspDataReady) {
      return pc::inp(static_cast<uint16_t>(base + kDspReadData));
    }
  }
  return -1;
}

// Gives up after 10 x 255 = 2550 busy reads.
bool WaitDspWrite(uint16_t port) {
  for (int round = 0; round < 10; ++round) {
    for (int poll = 0; poll < 255; ++poll) {
      if (!(pc::inp(port) & kDspBusy)) return true;
    }
  }
  return false;
}

bool ProbeDsp(uint16_t base) {
  const uint16_t reset = static_cast<uint16_t>(base + kDspReset);
  pc::outp(reset, 0x01);
  for (int i = 0; i < 4; ++i) pc::inp(reset);  // the reads are the pulse's length
  pc::outp(reset, 0x00);
  // A byte other than AAh also uses up an attempt, so up to five stale bytes may come before the
  // answer.
  for (int attempt = 0; attempt < 6; ++attempt) {
    if (ReadDspData(base) == kResetAnswer) return true;
  }
  return false;
}

bool ReadDspVersion(uint16_t port) {
  const uint16_t base = Base(port);
  // Written without a busy check: the caller must have had true from WaitDspWrite just before.
  pc::outp(port, kGetVersion);
  // Answers to the resets may still wait in the read buffer.
  int major;
  do {
    major = ReadDspData(base);
    if (major < 0) return false;
  } while (major == kResetAnswer);
  int minor = ReadDspData(base);
  if (minor < 0) return false;

  DspVersionMajor = static_cast<uint8_t>(major);
  DspVersionMinor = static_cast<uint8_t>(minor);
  BlasterPro = DspVersionMajor == 3 ? 1 : 0;
  // The switches override the version; with both at 1, ForcePro wins.
  if (ForcePro == 1) {
    BlasterPro = 1;
  } else if (ForceNoPro == 1) {
    BlasterPro = 0;
  }
  return true;
}

uint16_t DetectBlaster() {
  uint16_t base = 0;
  for (uint16_t candidate : kCandidateBases) {
    if (ProbeDsp(candidate)) {
      base = candidate;
      break;
    }
  }
  if (base == 0) return 0;

  // Second reset, held for the DSP's minimum of 3 us whatever the processor's speed; its AAh
  // answer is skipped by the version read.
  pc::outp(static_cast<uint16_t>(base + kDspReset), 0x01);
  pc::Spin(pc::Microseconds(3));
  pc::outp(static_cast<uint16_t>(base + kDspReset), 0x00);

  const uint16_t port = static_cast<uint16_t>(base + kDspWrite);
  if (!WaitDspWrite(port)) return 0;
  pc::outp(port, kSpeakerOn);
  if (!WaitDspWrite(port)) return 0;
  if (!ReadDspVersion(port)) return 0;
  // Set last: a detection that fails at an earlier step leaves DspPort as it was.
  DspPort = port;
  return port;
}

void WriteDsp(uint8_t value) {
  for (uint32_t poll = 0; poll < 60000; ++poll) {
    if (!(pc::inp(DspPort) & kDspBusy)) {
      pc::outp(DspPort, value);
      return;
    }
  }
}

}  // namespace player
