#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "pc/device_event.h"
#include "pc/machine.h"

namespace {

// Device events that arm and disarm themselves and each other as they run, at moments that
// often coincide: each must run at its own moment, first among those armed, and events of
// the same moment in the order they were armed. The machine remembers which one comes next
// between runs; a stale memory shows up here as an event out of order or one run late.
struct Probes {
  static constexpr int kCount = 4;
  struct Probe {
    pc::DeviceEvent event;
    Probes* all = nullptr;
    int id = 0;
    uint64_t order = 0;  // when it was armed, by this test's own count
  };
  pc::Machine& m;
  std::array<Probe, kCount> probe;
  std::mt19937 rng{11};
  uint64_t armings = 0;
  int runs = 0;
  std::vector<std::string> faults;

  explicit Probes(pc::Machine& machine) : m(machine) {
    for (int i = 0; i < kCount; ++i) {
      probe[i].all = this;
      probe[i].id = i;
      probe[i].event.device = &probe[i];
      probe[i].event.run = [](void* p) {
        auto* self = static_cast<Probe*>(p);
        self->all->Ran(*self);
      };
      m.AddDeviceEvent(&probe[i].event);
    }
  }
  void Arm(Probe& p, pc::Time at) {
    p.order = ++armings;
    m.Arm(p.event, at);
  }
  void Ran(Probe& p) {
    ++runs;
    const pc::Time now = m.Now();
    if (p.event.armed()) faults.push_back("ran while still armed");
    // It was due now, and no other armed one was due before it.
    for (const Probe& q : probe) {
      if (&q == &p || !q.event.armed()) continue;
      if (q.event.at < now || (q.event.at == now && q.order < p.order)) {
        faults.push_back("probe " + std::to_string(p.id) + " ran before probe " +
                         std::to_string(q.id));
      }
    }
    p.order = 0;
    // What it does next: often the same moment, sometimes another probe moved or dropped.
    std::uniform_int_distribution<int> pick(0, kCount - 1), step(0, 3), what(0, 5);
    Probe& other = probe[pick(rng)];
    switch (what(rng)) {
      case 0:
        m.Disarm(other.event);
        break;
      case 1:
        Arm(other, now + step(rng) * 1000);
        break;
      default:
        break;
    }
    if (!p.event.armed()) Arm(p, now + step(rng) * 1000);
  }
  // Between the device events, as a port write would: a probe moved earlier or later, or
  // dropped, while the machine knows which one comes next.
  void Meddle() {
    std::uniform_int_distribution<int> pick(0, kCount - 1), step(0, 4);
    Probe& p = probe[pick(rng)];
    if (step(rng) == 0) {
      m.Disarm(p.event);
    } else {
      Arm(p, m.Now() + step(rng) * 500);
    }
    m.Schedule(m.Now() + 700, [this] { Meddle(); });
  }
};

TEST(DeviceEvents, RunAtTheirMomentsInArmingOrderWhileTheyMoveEachOther) {
  pc::Machine m(pc::MachineConfig{});
  Probes probes(m);
  const pc::Time start = m.Now();
  for (Probes::Probe& p : probes.probe) probes.Arm(p, start + 1000);
  // Moved before it runs, each time after the machine has looked: the first one armed again
  // later, then earlier again.
  m.NextEventTime();
  probes.Arm(probes.probe[0], start + 5000);
  m.NextEventTime();
  probes.Arm(probes.probe[0], start + 1000);
  m.NextEventTime();
  m.Schedule(start + 350, [&probes] { probes.Meddle(); });
  m.AdvanceTo(start + pc::Milliseconds(50));
  EXPECT_GT(probes.runs, 10000);
  ASSERT_TRUE(probes.faults.empty())
      << probes.faults.size() << " faults, first: " << probes.faults.front();
  // None left armed in the past.
  for (const Probes::Probe& p : probes.probe) {
    if (p.event.armed()) {
      EXPECT_GT(p.event.at, m.Now());
    }
  }
  for (Probes::Probe& p : probes.probe) m.Disarm(p.event);
}

}  // namespace
