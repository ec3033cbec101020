// Any text as a BLASTER setting: no crash; a setting taken has only values a card can have
// and reads back the same when written out again; a refused one says why in one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_util.h"
#include "pc/blaster_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error = "unset";
  const auto card = pc::ParseBlaster(text, &error);
  if (!card) {
    // "none", or a message of one line that quotes nothing longer than the input with its
    // control bytes shown as ^X, and so holds no control byte itself.
    if (!error.empty()) {
      for (char c : error) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
      FUZZ_CHECK(error.size() <= 2 * text.size() + 80);
    }
    return 0;
  }
  FUZZ_CHECK(error.empty());
  FUZZ_CHECK(card->base >= 0x210 && card->base <= 0x280 && card->base % 0x10 == 0);
  FUZZ_CHECK(card->irq == 2 || card->irq == 3 || card->irq == 5 || card->irq == 7 ||
             card->irq == 9 || card->irq == 10);
  FUZZ_CHECK(card->dma == 0 || card->dma == 1 || card->dma == 3);
  FUZZ_CHECK(card->type >= 1 && card->type <= 6);
  char again[64];
  std::snprintf(again, sizeof again, "A%X I%u D%u T%u", card->base, unsigned{card->irq},
                unsigned{card->dma}, unsigned{card->type});
  const auto back = pc::ParseBlaster(again, &error);
  FUZZ_CHECK(back && back->base == card->base && back->irq == card->irq && back->dma == card->dma &&
             back->type == card->type);
  return 0;
}
