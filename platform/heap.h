// The heap with marks: blocks of fixed size are taken in order and released
// together by going back to a mark, as the program's buffers are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

using HeapMark = std::size_t;

HeapMark MarkHeap();
// A zeroed block; running out of memory ends the program with a message.
void* HeapTake(std::size_t bytes);
void ReleaseHeap(HeapMark mark);
std::size_t HeapBlocksInUse();
// Whether p is a block still held (not released by going back to a mark).
bool HeapHolds(const void* p);
// A number given to each block when it is taken, never given again: a block
// released and a later one at the same address have different serials.
// 0 when p is not held.
uint64_t HeapSerial(const void* p);

// For the swapping executor: every block held, in taking order, and the
// giving back of their memory. After HeapDiscardContents each block keeps
// its address and reads as zeros until its bytes are put back.
struct HeapBlockView {
  void* bytes;
  std::size_t size;
};
std::vector<HeapBlockView> HeapBlockList();
void HeapDiscardContents();
