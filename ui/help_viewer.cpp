// The help viewer: one page of dorvask.hlp full screen, paged through the
// topic ring. The screen is saved into a block of the viewer's own (the one
// ScreenSaveBuffer may be in use by the caller) and put back together with
// the window, colours and cursor.
#include "ui/help_viewer.h"

#include <cstring>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/scan_codes.h"
#include "platform/video.h"
#include "ui/input_routines.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {
constexpr int kFieldsShown = 20;

// The ring of titled topics: title, next (N) and last (L).
struct TopicRow {
  uint8_t topic;
  const char* title;
  uint8_t next, last;
};
constexpr TopicRow kRing[] = {
    {1, "Opening screen    ", 2, 17},  {2, "Text File         ", 3, 1},
    {3, "Link File         ", 15, 2},  {15, "Blank file", 18, 3},
    {18, "Delete", 4, 15},             {4, "Main commands     ", 5, 18},
    {5, "Cursor commands   ", 6, 4},   {6, "Make Link Commands", 7, 5},
    {7, "View Link Commands", 8, 6},   {8, "Searching", 16, 7},
    {16, "Edit Mode", 17, 8},          {17, "Mouse", 1, 16},
};

const TopicRow* RingRow(uint8_t topic) {
  for (const TopicRow& r : kRing)
    if (r.topic == topic) return &r;
  return nullptr;
}

struct ViewerSave {
  HeapMark mark = 0;
  uint8_t* screen = nullptr;
  int col = 1, row = 1;
  ConsoleWindow window;
  uint8_t attribute = 0;
};

// Puts back what the viewer found. The mouse cursor is taken off first so
// that its saved cell is the restored screen's, not the help page's.
void Restore(const ViewerSave& s, DosFile& f) {
  EraseMouseCursor();
  std::memcpy(Video().bytes, s.screen, kScreenBytes);
  SetWindow(s.window);
  SetCurrentAttribute(s.attribute);
  GotoXY(s.col, s.row);
  ReleaseHeap(s.mark);
  if (f.fd >= 0) (void)FileClose(f);  // only read; the help is over either way
}
}  // namespace

const char* HelpTopicTitle(uint8_t topic) {
  const TopicRow* r = RingRow(topic);
  return r ? r->title : nullptr;
}

uint8_t NextHelpTopic(uint8_t topic) {
  if (const TopicRow* r = RingRow(topic)) return r->next;
  return topic >= 8 ? 1 : static_cast<uint8_t>(topic + 1);
}

uint8_t LastHelpTopic(uint8_t topic) {
  if (const TopicRow* r = RingRow(topic)) return r->last;
  return topic <= 1 ? 17 : static_cast<uint8_t>(topic - 1);
}

namespace {

// Takes what the viewer covers: the screen, the cursor, the window and the
// colours, for Restore.
ViewerSave SaveWhatIsShown() {
  ViewerSave s;
  s.mark = MarkHeap();
  s.screen = static_cast<uint8_t*>(HeapTake(kScreenBytes));
  EraseMouseCursor();
  std::memcpy(s.screen, Video().bytes, kScreenBytes);
  s.col = WhereX();
  s.row = WhereY();
  SetTextCursorVisible(false);
  s.window = GetWindow();
  s.attribute = CurrentAttribute();
  return s;
}

// Reads the page of topic; false when it cannot be read.
bool ReadHelpPage(DosFile& f, uint8_t topic, uint8_t* page) {
  int64_t got = 0;
  return topic != 0 && FileSeek(f, topic - 1) == 0 && FileRead(f, page, 1, got) == 0 && got == 1;
}

// The page inside the box: the title line, the fields of the topic's
// record, and the key line.
void DrawHelpPage(uint8_t topic, const uint8_t* page) {
  GotoXY(20, 2);
  TextColor(15);
  Write("QuenDal Help System:   ");
  if (const char* title = HelpTopicTitle(topic)) Write(title);
  Write("                ");
  WriteLn();

  Window(2, 1, 80, 25);
  GotoXY(1, 4);
  TextColor(14);
  TextBackground(1);
  for (int i = 0; i < kFieldsShown; ++i) {
    const uint8_t* field = page + i * 80;
    // A length byte above 79 would run into the next field.
    const int len = field[0] > 79 ? 79 : field[0];
    Write(std::string_view(reinterpret_cast<const char*>(field + 1), len));
    WriteLn();
  }

  Window(1, 1, 80, 25);
  GotoXY(20, 25);
  TextColor(15);
  Write("N = Next    L = Last     E = Exit");
}

// The topic a key leads to; 0 for E and Escape, which leave.
uint8_t TopicAfterKey(uint8_t k, uint8_t topic) {
  switch (k) {
    case 'E':
    case 'e':
    case key::Esc:
      return 0;
    case 'N':
    case 'n':
      return NextHelpTopic(topic);
    case 'L':
    case 'l':
      return LastHelpTopic(topic);
    default:
      return topic;
  }
}

}  // namespace

void HelpViewer(uint8_t topic) {
  ViewerSave s = SaveWhatIsShown();
  TextColor(14);
  TextBackground(MonochromeVideo() ? 0 : 1);
  Window(1, 1, 80, 25);

  DosFile f;
  if (OpenHelpFile(f) != 0) {
    f = DosFile{};
    MessageBox("Cannot access help file");
    Restore(s, f);
    DrawMouseCursor();
    return;
  }

  EraseMouseCursor();
  ClrScr();
  DrawBox(13, 1, 1, 3, 80, 24);
  DrawMouseCursor();

  for (;;) {
    EraseMouseCursor();
    Window(2, 4, 79, 23);
    ClrScr();
    Window(1, 1, 80, 25);

    uint8_t page[kHelpRecordSize];
    if (!ReadHelpPage(f, topic, page)) {
      MessageBox("Cannot access help file");
      break;
    }
    DrawHelpPage(topic, page);
    DrawMouseCursor();
    GotoXY(1, 1);

    const uint8_t k = HelpInput();
    if (k == 0) {
      NextScanCode(Mouse().KeyFromMouse);
      continue;
    }
    topic = TopicAfterKey(k, topic);
    if (topic == 0) break;
  }
  Restore(s, f);
  DrawMouseCursor();
}
