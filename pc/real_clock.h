// Which moment of the host's steady clock stands for each moment of the machine's, for the
// real clock. One virtual second a host second unless a front end paces it otherwise: locked
// to a display whose refresh is a little off the machine's retrace rate, it runs the clock
// that much faster or slower so that each retrace meets a refresh. Only when the program's
// moments come changes, never what it computes.
#pragma once
#include <cmath>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

class RealClock {
 public:
  explicit RealClock(int64_t host_now = 0) : host_anchor_(host_now) {}

  // The host's moment at which virtual time `t` is due.
  int64_t HostTime(Time t) const {
    const Time since = t - virtual_anchor_;
    if (scale_ == 1.0) return host_anchor_ + since;
    return host_anchor_ + std::llround(static_cast<double>(since) / scale_);
  }
  // From virtual moment `now` on, `scale` virtual seconds pass in each host second; the
  // host's moment of `now` stays where it was.
  void SetScale(double scale, Time now) {
    host_anchor_ = HostTime(now);
    virtual_anchor_ = now;
    scale_ = scale;
  }
  // Every moment from now on comes `host_ns` later on the host's clock (earlier if negative).
  void Shift(int64_t host_ns) { host_anchor_ += host_ns; }
  double scale() const { return scale_; }

 private:
  int64_t host_anchor_;
  Time virtual_anchor_ = 0;
  double scale_ = 1.0;
};

}  // namespace pc
