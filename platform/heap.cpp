// Heap blocks kept in taking order, so a mark is just a count.
#include "platform/heap.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "platform/exit_chain.h"

namespace {
std::vector<std::unique_ptr<unsigned char[]>>& Blocks() {
  static std::vector<std::unique_ptr<unsigned char[]>> blocks;
  return blocks;
}
}  // namespace

HeapMark MarkHeap() { return Blocks().size(); }

void* HeapTake(std::size_t bytes) {
  unsigned char* p = new (std::nothrow) unsigned char[bytes ? bytes : 1]();
  if (!p) {
    std::fprintf(stderr, "Not enough memory\n");
    Halt(1);
  }
  Blocks().emplace_back(p);
  return p;
}

void ReleaseHeap(HeapMark mark) {
  auto& b = Blocks();
  while (b.size() > mark) b.pop_back();
}

std::size_t HeapBlocksInUse() { return Blocks().size(); }

bool HeapHolds(const void* p) {
  for (auto& b : Blocks())
    if (b.get() == p) return true;
  return false;
}
