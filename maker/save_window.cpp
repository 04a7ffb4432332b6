// WriteBackCache: the window written back with the notice and the message
// the author sees, and at the program's end without either.
#include "maker/save_window.h"

#include <cstring>

#include "document/page_state.h"
#include "document/write_back.h"
#include "platform/exit_chain.h"
#include "platform/input.h"
#include "platform/video.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr const char* kNotice = "  Please Wait  ";
constexpr const char* kOverwriteQuestion = "Changed on disk. Overwrite?";
constexpr uint8_t kEditHelpTopic = 16;

// Set while the program ends: nobody is left to answer a message.
bool gEnding = false;

// "  Please Wait  " over row 1 while the write runs; the page goes back
// exactly as it was.
class Notice {
 public:
  Notice() {
    EraseMouseCursor();
    std::memcpy(saved_, Video().bytes, kScreenBytes);
    for (int i = 0; kNotice[i]; ++i)
      SetCell(1, i + 1, static_cast<uint8_t>(kNotice[i]), NoticeAttribute);
    // The work below waits for nothing, so the terminal is brought up to
    // date here; at the program's end the terminal may be gone.
    if (!gEnding) Backend().Present();
  }
  ~Notice() {
    std::memcpy(Video().bytes, saved_, kScreenBytes);
    DrawMouseCursor();
  }
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;

 private:
  uint8_t saved_[kScreenBytes];
};

// What the write-back at the program's end works on.
struct ExitWindow {
  DocumentWindow* window = nullptr;
  ExitProc previous = nullptr;
};
ExitWindow gExit;

// An editor window still dirty when the program ends (SIGTERM, SIGHUP, a
// fatal error) reaches the file before the end; nothing waits for a key.
void WriteBackOnExit() {
  SetExitProc(gExit.previous);
  const PageState& page = Page();
  if (!gExit.window || !page.editorOn || !page.cacheDirty || !page.PageCache) return;
  gEnding = true;
  // Nothing is left to tell of a failure: the file stays as it was.
  (void)WriteBackCache(*gExit.window);
  gEnding = false;
}

}  // namespace

bool WriteBackCache(DocumentWindow& window) {
  // The window goes where it was loaded from, whatever cacheFirst says now.
  DocumentError error;
  {
    Notice notice;
    error = WriteWindowBack(window.fileName, window.cacheCount);
  }
  // Another program changed the document since the window was read: the
  // window is written over that change only when the author says so. At
  // the program's end nobody can be asked, and the other program's change
  // stays.
  if (error.changedOnDisk) {
    if (gEnding || !YesNoPrompt(kOverwriteQuestion, kEditHelpTopic)) return false;
    Notice notice;
    error = WriteWindowBack(window.fileName, window.cacheCount, true);
  }
  if (error && !gEnding) MessageBox(error.message);
  return !error;
}

void SetWriteBackOnExit(DocumentWindow* window) {
  gExit.window = window;
  if (CurrentExitProc() != WriteBackOnExit) {
    gExit.previous = CurrentExitProc();
    SetExitProc(WriteBackOnExit);
  }
}
