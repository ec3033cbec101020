// Where the sound card's output goes: the bytes it plays, in the order it plays them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Unsigned 8-bit bytes; with two channels they are left/right pairs (the pairing runs on
  // across calls). bytes_per_second is the card's byte rate (twice the pair rate in stereo).
  // `when` is the moment the first of them played. The bytes may be the modelled memory's
  // own: they hold only during the call.
  virtual void Play(const uint8_t* bytes, size_t count, double bytes_per_second, int channels,
                    Time when) = 0;
  // Whether Play may be given pieces that follow one another in one call (`when` the first
  // one's): a sink that does not care how the bytes are cut, and that neither changes the
  // machine nor ends the run as it plays them.
  virtual bool PlaysPiecesTogether() const { return false; }
};

}  // namespace pc
