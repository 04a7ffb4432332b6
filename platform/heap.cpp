// Heap blocks kept in taking order, so a mark is just a count.
#include "platform/heap.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "platform/exit_chain.h"

namespace {
struct Block {
  std::unique_ptr<unsigned char[]> bytes;
  uint64_t serial;
};
std::vector<Block>& Blocks() {
  static std::vector<Block> blocks;
  return blocks;
}
uint64_t gNextSerial = 1;
}  // namespace

HeapMark MarkHeap() { return Blocks().size(); }

void* HeapTake(std::size_t bytes) {
  unsigned char* p = new (std::nothrow) unsigned char[bytes ? bytes : 1]();
  if (!p) {
    std::fprintf(stderr, "Not enough memory\n");
    Halt(1);
  }
  Blocks().push_back({std::unique_ptr<unsigned char[]>(p), gNextSerial++});
  return p;
}

void ReleaseHeap(HeapMark mark) {
  auto& b = Blocks();
  while (b.size() > mark) b.pop_back();
}

std::size_t HeapBlocksInUse() { return Blocks().size(); }

bool HeapHolds(const void* p) { return HeapSerial(p) != 0; }

uint64_t HeapSerial(const void* p) {
  for (auto& b : Blocks())
    if (b.bytes.get() == p) return b.serial;
  return 0;
}
