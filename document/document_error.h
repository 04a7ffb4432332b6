// How the document layer reports a failure: it shows nothing itself and
// hands its caller the message the user is to see, and whether the program
// must end after it (a file failure while a page is loaded is fatal). The
// screens above show it (reading/document_errors.h).
#pragma once

struct [[nodiscard]] DocumentError {
  const char* message = nullptr;  // null: no failure
  bool fatal = false;
  // Nothing was written because another program changed the document since
  // it was read: the screen above asks whether to write over that change.
  bool changedOnDisk = false;

  explicit operator bool() const { return message != nullptr; }
};

inline DocumentError Fatal(const char* message) { return {message, true}; }
inline DocumentError Failure(const char* message) { return {message, false}; }
inline DocumentError ChangedOnDisk() { return {"Changed on disk", false, true}; }
