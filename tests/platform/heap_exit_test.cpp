// Heap marks and the exit procedure chain.
#include "platform/exit_chain.h"
#include "platform/heap.h"
#include "support/test_support.h"

namespace {

// Releasing to mark 0 first clears whatever earlier tests took, so the closing count of zero
// blocks in use reflects only this test's takes.
TEST(HeapTest, ReleasingToAMarkGivesBackEverythingTakenAfterIt) {
  ReleaseHeap(0);
  void* first = HeapTake(4000);
  HeapMark mark = MarkHeap();
  void* a = HeapTake(40000);
  void* b = HeapTake(2200);
  EXPECT_TRUE(HeapHolds(a));
  EXPECT_EQ(static_cast<unsigned char*>(b)[2199], 0);  // blocks come zeroed
  ReleaseHeap(mark);
  EXPECT_FALSE(HeapHolds(a));
  EXPECT_FALSE(HeapHolds(b));
  EXPECT_TRUE(HeapHolds(first));
  ReleaseHeap(0);
  EXPECT_EQ(HeapBlocksInUse(), 0u);
}

std::string gTrace;
ExitProc gPrevA = nullptr, gPrevB = nullptr;
// Each procedure puts back the one it displaced before recording itself, so the chain goes on to
// the older procedure and ends with none set.
void ProcA() {
  SetExitProc(gPrevA);
  gTrace += "A";
}
void ProcB() {
  SetExitProc(gPrevB);
  gTrace += "B";
}
// Throwing instead of ending the process lets the test catch the halt code and check the trace
// afterwards.
void ThrowHalt(int code) { throw HaltCalled{code}; }

TEST(ExitChainTest, HaltRunsTheChainNewestFirstThenEnds) {
  gTrace.clear();
  SetExitProc(nullptr);
  gPrevA = CurrentExitProc();
  SetExitProc(ProcA);
  gPrevB = CurrentExitProc();
  SetExitProc(ProcB);
  SetHaltHandler(ThrowHalt);
  try {
    Halt(7);
    FAIL() << "Halt returned";
  } catch (const HaltCalled& h) {
    EXPECT_EQ(h.code, 7);
  }
  EXPECT_EQ(gTrace, "BA");
  EXPECT_EQ(CurrentExitProc(), nullptr);
}

}  // namespace
