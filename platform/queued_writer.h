// QueuedFileWriter: writes an open file's records on a thread of its own,
// one buffer behind its caller, so that the next buffer is made while the
// last one is copied into the file. At most one buffer is in flight; each
// reaches the file in one FileWrite (with its failure switch), in the order
// they were handed over, and the disk is set to work every few buffers
// (FileStartFlush). Buffers are best some hundreds of kilobytes long: each
// hand-over may cost a thread switch, and the system takes large writes
// into its page cache far faster than small ones. Where no thread can be
// had the writes are made at once, in the caller's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/files.h"

class QueuedFileWriter {
 public:
  // flushStartEvery: buffers written between two FileStartFlush calls.
  QueuedFileWriter(DosFile& file, int64_t flushStartEvery);
  ~QueuedFileWriter();
  QueuedFileWriter(const QueuedFileWriter&) = delete;
  QueuedFileWriter& operator=(const QueuedFileWriter&) = delete;

  // Waits for the buffer handed over before, then hands this one over:
  // the caller leaves it alone until the next Write or Wait returns. False
  // when a write has failed; nothing more is written then.
  bool Write(const void* records, int64_t count);
  // Waits until every buffer handed over is in the file. False when any
  // write failed.
  bool Wait();

 private:
  void Run();
  void WriteNow(const void* records, int64_t count);

  DosFile& file_;
  const int64_t flushStartEvery_;
  int64_t writes_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  const void* pending_ = nullptr;  // the buffer handed over, until it is written
  int64_t pendingCount_ = 0;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
