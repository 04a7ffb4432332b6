/*
 * Passes record buffers to a worker thread through one pending slot under a mutex and condition
 * variable: Write waits for the slot to empty and fills it, Run writes it unlocked and then
 * empties it, and Wait and the destructor wait for it to empty. After a failed write, Write
 * refuses more.
 */
#include "platform/queued_writer.h"

#include <signal.h>

#include <system_error>

QueuedFileWriter::QueuedFileWriter(DosFile& file, int64_t flushStartEvery)
    : file_(file), flushStartEvery_(flushStartEvery > 0 ? flushStartEvery : 1) {
  // Signals stay with the main thread, whose handlers expect them there.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: Write writes at once.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

QueuedFileWriter::~QueuedFileWriter() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock lock(mutex_);
    // The last buffer is written before stopping_ lets Run return.
    changed_.wait(lock, [this] { return pending_ == nullptr; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void QueuedFileWriter::WriteNow(const void* records, int64_t count) {
  if (FileWrite(file_, records, count) != 0) {
    failed_ = true;
    return;
  }
  // Only successful writes are counted: with 4, flushes start after the 4th, 8th and so on.
  if (++writes_ % flushStartEvery_ == 0) FileStartFlush(file_);
}

bool QueuedFileWriter::Write(const void* records, int64_t count) {
  if (!thread_.joinable()) {
    if (!failed_) WriteNow(records, count);
    return !failed_;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ == nullptr; });
    if (failed_) return false;
    pending_ = records;
    pendingCount_ = count;
  }
  changed_.notify_all();
  return true;
}

bool QueuedFileWriter::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  return !failed_;
}

void QueuedFileWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
    if (pending_ == nullptr) return;
    const void* records = pending_;
    const int64_t count = pendingCount_;
    lock.unlock();
    WriteNow(records, count);  // failed_ is read by the caller only under the lock, after this
    lock.lock();
    pending_ = nullptr;
    changed_.notify_all();
  }
}
