// The balls' rotation and projection, written once for every instruction set (Google
// Highway builds it for each, pc/simd.h chooses), with the plain loop beside it. The
// division is made in double precision, whose quotient of two integers below 2^53 truncates
// to the integer quotient exactly.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "balls/transform_kernel.cpp"
#include "balls/transform_kernel.h"

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace balls::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_HAVE_FLOAT64
// As many 32-bit lanes as doubles fit in a vector: the quotients need no shuffles.
using D64 = hn::ScalableTag<double>;
using D32 = hn::Rebind<int32_t, D64>;
using D16 = hn::Rebind<int16_t, D64>;
using V32 = hn::Vec<D32>;

// The low 16 bits, sign-extended: a 16-bit sum's wrap.
HWY_INLINE V32 Wrap(V32 v) {
  return hn::ShiftRight<16>(hn::ShiftLeft<16>(v));
}
// FixMul: t x d in 32 bits, shifted right arithmetically by 8, to 16 bits.
HWY_INLINE V32 FixMul(V32 t, V32 d) {
  return Wrap(hn::ShiftRight<8>(hn::Mul(t, d)));
}
HWY_INLINE void TurnPair(V32 cos, V32 sin, V32& a, V32& b, V32 ca, V32 cb) {
  const V32 da = Wrap(hn::Sub(a, ca));
  const V32 db = Wrap(hn::Sub(b, cb));
  a = Wrap(hn::Add(hn::Sub(FixMul(cos, da), FixMul(sin, db)), ca));
  b = Wrap(hn::Add(hn::Add(FixMul(cos, db), FixMul(sin, da)), cb));
}
HWY_INLINE V32 Project(V32 distance, V32 v, hn::Vec<D64> divisor, V32 offset) {
  const D64 d64;
  const D32 d32;
  const auto quotient =
      hn::DemoteTo(d32, hn::Div(hn::PromoteTo(d64, hn::Mul(distance, v)), divisor));
  return Wrap(hn::Add(hn::ShiftRight<3>(Wrap(quotient)), offset));
}
#endif

uint32_t TransformBallsWide(const TransformFrame& f, const BallColumns& b, uint32_t count) {
#if HWY_HAVE_FLOAT64
  const D64 d64;
  const D32 d32;
  const D16 d16;
  const auto n = static_cast<uint32_t>(hn::Lanes(d32));
  const V32 cos_x = hn::Set(d32, f.x.cos), sin_x = hn::Set(d32, f.x.sin);
  const V32 cos_y = hn::Set(d32, f.y.cos), sin_y = hn::Set(d32, f.y.sin);
  const V32 cos_z = hn::Set(d32, f.z.cos), sin_z = hn::Set(d32, f.z.sin);
  const V32 cx = hn::Set(d32, f.centre_x), cy = hn::Set(d32, f.centre_y);
  const V32 cz = hn::Set(d32, f.centre_z);
  const V32 distance = hn::Set(d32, f.distance);
  const V32 offset_x = hn::Set(d32, f.offset_x), offset_y = hn::Set(d32, f.offset_y);
  const V32 one = hn::Set(d32, 1);
  uint32_t k = 0;
  for (; k + n <= count; k += n) {
    V32 x = hn::PromoteTo(d32, hn::LoadU(d16, b.x + k));
    V32 y = hn::PromoteTo(d32, hn::LoadU(d16, b.y + k));
    V32 z = hn::PromoteTo(d32, hn::LoadU(d16, b.z + k));
    TurnPair(cos_x, sin_x, y, z, cy, cz);
    TurnPair(cos_y, sin_y, x, z, cx, cz);
    TurnPair(cos_z, sin_z, x, y, cx, cy);
    const auto divisor = hn::PromoteTo(d64, hn::Max(hn::Add(distance, z), one));
    const V32 sx = Project(distance, x, divisor, offset_x);
    const V32 sy = Project(distance, y, divisor, offset_y);
    // sx / 2 towards zero: a negative one is first moved up by one.
    const V32 half = hn::ShiftRight<1>(hn::Sub(sx, hn::ShiftRight<31>(sx)));
    const V32 key = Wrap(hn::Add(hn::Add(z, sy), half));
    hn::StoreU(hn::DemoteTo(d16, sx), d16, b.screen_x + k);
    hn::StoreU(hn::DemoteTo(d16, sy), d16, b.screen_y + k);
    hn::StoreU(hn::DemoteTo(d16, z), d16, b.depth + k);
    hn::StoreU(hn::DemoteTo(d16, key), d16, b.key + k);
  }
  return k;
#else
  (void)f;
  (void)b;
  (void)count;
  return 0;
#endif
}

}  // namespace balls::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "pc/simd_dispatch.h"

namespace balls {

namespace {
// (D x v) / (D + z), truncated towards zero, then down to screen pixels. The divisor is
// formed in 32 bits and kept positive, so that a viewer distance pushed past the 16-bit
// range by a very long ending cannot wrap it to zero or below; in every ordinary state
// this is the 16-bit sum.
int16_t Project(int16_t distance, int16_t v, int32_t divisor, int16_t offset) {
  if (divisor < 1) divisor = 1;
  auto q = static_cast<int16_t>(static_cast<int32_t>(distance) * v / divisor);
  return static_cast<int16_t>((q >> 3) + offset);
}
}  // namespace

void TransformBallRunPlain(const TransformFrame& f, const BallColumns& b, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    int16_t x = b.x[k], y = b.y[k], z = b.z[k];
    TurnPair(f.x, y, z, f.centre_y, f.centre_z);
    TurnPair(f.y, x, z, f.centre_x, f.centre_z);
    TurnPair(f.z, x, y, f.centre_x, f.centre_y);
    const int32_t divisor = int32_t{f.distance} + z;
    const int16_t sx = Project(f.distance, x, divisor, f.offset_x);
    const int16_t sy = Project(f.distance, y, divisor, f.offset_y);
    b.screen_x[k] = sx;
    b.screen_y[k] = sy;
    b.depth[k] = z;
    b.key[k] = static_cast<int16_t>(z + sy + sx / 2);
  }
}

void TransformBallRun(const TransformFrame& frame, const BallColumns& balls, uint32_t count) {
  using Kernel = uint32_t (*)(const TransformFrame&, const BallColumns&, uint32_t);
  uint32_t done = 0;
  if (const Kernel wide = VECBALLS_SIMD_PICK(Kernel, TransformBallsWide, pc::ActiveSimdTarget()))
    done = wide(frame, balls, count);
  // The balls after the last whole vector.
  const BallColumns rest = {balls.x + done,        balls.y + done,        balls.z + done,
                            balls.screen_x + done, balls.screen_y + done, balls.depth + done,
                            balls.key + done};
  TransformBallRunPlain(frame, rest, count - done);
}

}  // namespace balls
#endif
