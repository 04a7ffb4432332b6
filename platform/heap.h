// The heap with marks: blocks of fixed size are taken in order and released
// together by going back to a mark, as the program's buffers are.
#pragma once
#include <cstddef>

using HeapMark = std::size_t;

HeapMark MarkHeap();
// A zeroed block; running out of memory ends the program with a message.
void* HeapTake(std::size_t bytes);
void ReleaseHeap(HeapMark mark);
std::size_t HeapBlocksInUse();
// Whether p is a block still held (not released by going back to a mark).
bool HeapHolds(const void* p);
