// Heap blocks kept in taking order, so a mark is just a count. Each block is
// its own page-aligned mapping, so that the swapping executor can give its
// memory back to the system while the block keeps its address.
#include "platform/heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/exit_chain.h"

namespace {
struct Block {
  unsigned char* bytes = nullptr;
  std::size_t size = 0;    // as asked for
  std::size_t mapped = 0;  // whole pages
  uint64_t serial = 0;

  Block(unsigned char* b, std::size_t s, std::size_t m, uint64_t n)
      : bytes(b), size(s), mapped(m), serial(n) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&& o) noexcept : bytes(o.bytes), size(o.size), mapped(o.mapped), serial(o.serial) {
    o.bytes = nullptr;
  }
  Block& operator=(Block&&) = delete;
  ~Block() {
    if (bytes) munmap(bytes, mapped);
  }
};
std::vector<Block>& Blocks() {
  static std::vector<Block> blocks;
  return blocks;
}
uint64_t gNextSerial = 1;

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}
}  // namespace

HeapMark MarkHeap() { return Blocks().size(); }

void* HeapTake(std::size_t bytes) {
  const std::size_t page = PageSize();
  const std::size_t mapped = ((bytes ? bytes : 1) + page - 1) / page * page;
  // Anonymous mappings come zeroed.
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    std::fprintf(stderr, "Not enough memory\n");
    Halt(1);
  }
  Blocks().reserve(Blocks().size() + 1);
  Blocks().emplace_back(static_cast<unsigned char*>(p), bytes, mapped, gNextSerial++);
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
    if (b.bytes == p) return b.serial;
  return 0;
}

std::vector<HeapBlockView> HeapBlockList() {
  std::vector<HeapBlockView> list;
  for (auto& b : Blocks()) list.push_back({b.bytes, b.size});
  return list;
}

void HeapDiscardContents() {
  for (auto& b : Blocks()) madvise(b.bytes, b.mapped, MADV_DONTNEED);
}
