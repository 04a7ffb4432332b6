// Following links with Enter and going back with Escape along the
// LinkHistory, and the light blue landing text on the page reached.
#pragma once
#include <cstdint>

#include "reading/reading_screen.h"
#include "reading/maker_state.h"

constexpr int kHistoryCapacity = 1000;
constexpr int kHistoryEntryBytes = 5;
constexpr int kHistoryBlockBytes = kHistoryCapacity * kHistoryEntryBytes;  // 5000

// Entry k (from 1) lies at byte (k - 1) * 5 of the block: the topRecord of
// the page that was left (32-bit signed, little-endian), then the link
// index of the link followed from it. The launcher saves entries 1..count
// to its history file across a program run, as they lie in the block.
struct LinkHistory {
  uint8_t* block = nullptr;  // heap block of 5000 bytes, taken by the set-up
  uint16_t count = 0;        // 0..1000
};
LinkHistory& History();

void PushHistory(int32_t pageTop, uint8_t linkIndex);
// Entry k (from 1).
int32_t HistoryPageTop(int k);
uint8_t HistoryLinkIndex(int k);

void FollowLink(MakerState& state, PageFlags& flags);
void GoBack(MakerState& state, PageFlags& flags);
