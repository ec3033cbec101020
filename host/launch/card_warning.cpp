/*
 * Builds warnings for card settings with which the program's music would stop, as plain text for
 * the caller to show; an empty string means there is nothing to warn about. One function judges
 * the card alone, the other compares it with the interrupt answered.
 */
#include "host/launch/card_warning.h"

namespace host {

namespace {
// The player programs only this channel of the 8237, and hooks only lines of the first
// 8259 (the dialogue offers 2, 3, 5 and 7).
constexpr int kDrivenDma = 1;
constexpr int kLastDrivenIrq = 7;
}  // namespace

std::string UndrivableCardWarning(const std::optional<pc::BlasterSettings>& card) {
  if (!card) return {};
  const std::string dma = std::to_string(card->dma);
  const std::string irq = std::to_string(card->irq);
  // DMA comes first: without samples no block ever ends, so a high interrupt line is then only a
  // further remark.
  if (card->dma != kDrivenDma) {
    std::string text = "warning: the card is set to DMA channel " + dma + " (D" + dma +
                       "), but the program sends its sound on channel 1 only";
    if (card->irq > kLastDrivenIrq) {
      text += ", and hooks interrupt lines 2, 3, 5 and 7 only (the card is on I" + irq + ")";
    }
    return text + ": the card never receives a sample and the music stops before it starts";
  }
  if (card->irq > kLastDrivenIrq) {
    return "warning: the card is set to interrupt line " + irq + " (I" + irq +
           "), but the program hooks lines 2, 3, 5 and 7 only: the end of the first block never "
           "reaches the player and the music stops there";
  }
  return {};
}

std::string AnsweredIrqWarning(const std::optional<pc::BlasterSettings>& card, int answered) {
  // A card that already gets the other warning is skipped here. With DMA 1, a card on 7 and the
  // answer 5 give this warning; a card on 10 does not.
  if (!card || card->irq == answered || !UndrivableCardWarning(card).empty()) return {};
  const std::string irq = std::to_string(card->irq);
  return "warning: the interrupt answered is " + std::to_string(answered) +
         ", but the card is on " + irq + " (I" + irq +
         "): the end of the first block never reaches the player and the music stops there";
}

}  // namespace host
