// FilePicker: the directory pages of the file list, walking into
// directories, the write test of the root for link-file prompts, and the
// prompt labels put back when it closes. The list itself is MenuList's.
//
// There are no drive letters here: a root is "/", and no drives are listed.
// Every item keeps the entry's real name beside the form shown, so names
// with blanks or longer than the column are chosen as they are.
#include "ui/file_picker.h"

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "ui/line_input.h"
#include "ui/menu_list.h"
#include "ui/message_box.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace {

constexpr int kLastEntryItem = 11;  // item 1 is More; entries fill items 2..11
constexpr size_t kNameColumn = 12;  // names are shown in 12 columns, then the mark
constexpr size_t kLongestName = 255;
constexpr uint8_t kTop = 11, kBottom = 25, kLeft = 29, kRight = 50;

struct Page {
  MenuItems shown;
  std::string names[kMenuItems];
  bool marked[kMenuItems] = {};
  int count = 0;
  std::string dir;  // the directory the entries belong to
};

// Name in 12 columns (a longer one cut, its last column '~'), then the mark.
std::string ShownForm(const std::string& name, bool marked) {
  std::string s = NameOnScreen(name);
  if (s.size() > kNameColumn) s = s.substr(0, kNameColumn - 1) + "~";
  s.resize(kNameColumn, ' ');
  return s + (marked ? "   <DIR>" : std::string(8, ' '));
}

void AddItem(Page& page, const std::string& name, bool marked) {
  page.names[page.count] = name;
  page.marked[page.count] = marked;
  page.shown[page.count] = ShownForm(name, marked);
  ++page.count;
}

void AddLabel(Page& page, const char* label) {
  page.names[page.count] = label;
  page.marked[page.count] = false;
  page.shown[page.count] = label;
  ++page.count;
}

// Link-file and delete prompts list directories and .qdv files only.
bool Listed(const SearchRec& entry, uint8_t helpTopic) {
  if (entry.attr & attr::Directory) return true;
  if (helpTopic != 3 && helpTopic != 18) return true;
  return LowerCaseCopy(entry.name).find(".qdv") != std::string::npos;
}

void AddEntry(Page& page, const SearchRec& entry, uint8_t helpTopic) {
  if (Listed(entry, helpTopic)) AddItem(page, entry.name, (entry.attr & attr::Directory) != 0);
}

void ClearRows(int top) {
  Window(1, top, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  ClrScr();
  Window(1, 1, 80, 25);
}

void DrawPage(const Page& page) {
  EraseMouseCursor();
  // Row 11 too: a longer path of the page before must not stay beside this one.
  ClearRows(kTop);
  DrawBox(15, Colours().BackgroundColour, kLeft, kTop, kRight, kBottom);
  // The path stands on the top border; a long one shows its end on that row.
  std::string path = NameOnScreen(page.dir);
  const size_t room = 80 - (kLeft + 1) + 1;
  if (path.size() > room) path = "..." + path.substr(path.size() - (room - 3));
  GotoXY(kLeft + 1, kTop);
  Write(path);
}

// A root entered from a prompt whose file will be written: can it be?
// A test.qqq already there is someone's file and is left alone.
bool RootWritable() {
  if (FileExists("test.qqq")) return true;
  DosFile f;
  if (FileCreateWork(f, "test.qqq", 128) != 0) return false;
  // Made, so the root takes files; the test file goes again either way.
  (void)FileClose(f);
  (void)FileDelete("test.qqq");
  return true;
}

bool WrittenTopic(uint8_t helpTopic) { return helpTopic == 3 || helpTopic == 15 || helpTopic == 18; }

// Enters a directory item; on failure the user stays where the page was.
void EnterDirectory(const Page& page, int item, uint8_t helpTopic) {
  const std::string& dir = page.names[item - 1];
  if (const int e = ChangeDir(dir); e != 0) {
    // A folder removed since the list was made is not a disk to insert.
    if (e == doserr::PathNotFound || e == doserr::FileNotFound) {
      MessageBox("Path not found");
      (void)ChangeDir(page.dir);  // where the user stood; the failure told is the folder's
      return;
    }
    MessageBox("Insert disk in " + page.shown[item - 1].substr(0, 1));
    if (ChangeDir(dir) != 0) {
      (void)ChangeDir(page.dir);  // back where the page was, as far as it goes
      return;
    }
  }
  std::string now;
  if (GetCurrentDir(now) != 0) now.clear();
  if (now == "/" && WrittenTopic(helpTopic) && !RootWritable()) {
    MessageBox("Disk cannot be written to");
    (void)ChangeDir(page.dir);  // back where the page was, as far as it goes
  }
}

void Close(int column, int row) {
  // The folder the prompt was opened in, if it is still there.
  (void)ChangeDir(PickerStartDir());
  EraseMouseCursor();
  ClearRows(kTop);
  GotoXY(30, 14);
  Write("--Enter--    Escape ");
  GotoXY(30, 16);
  Write("DwnArrow: File Menu");
  GotoXY(column, row);
  TextColor(0);
  TextBackground(15);
  SetTextCursorVisible(true);
}
}  // namespace

std::string& PickerStartDir() { return Ui().pickerStartDir; }

void FilePicker(uint8_t helpTopic, std::string& name) {
  SetTextCursorVisible(false);
  const int column = WhereX(), row = WhereY();
  name.clear();
  if (GetCurrentDir(PickerStartDir()) != 0) PickerStartDir() = ".";

  SearchRec search;
  bool searching = false;   // the directory search has more entries
  bool continuing = false;  // More: go on with the search of the last page
  bool reshow = false;      // show the last page again as it was
  bool havePrevious = false;
  Page page, previous;

  for (;;) {
    if (reshow) {
      page = previous;
      reshow = false;
    } else {
      page = Page();
      AddLabel(page, "More");
      if (GetCurrentDir(page.dir) != 0) page.dir = ".";
      if (!continuing) {
        searching = FindFirst("*.*", attr::AnyFile, search) == 0;
        if (searching) AddEntry(page, search, helpTopic);
      }
      while (searching && page.count < kLastEntryItem) {
        if (FindNext(search) != 0) searching = false;
        else AddEntry(page, search, helpTopic);
      }
      AddLabel(page, "Top    ");
      AddLabel(page, "Exit   ");
      if (page.count == 3 && havePrevious) {
        // Nothing more here: the last page again. A directory just entered
        // that lists nothing is left again, so that the entries shown are
        // always those of the current directory.
        if (previous.dir != page.dir) (void)ChangeDir(previous.dir);  // as far as it goes
        page = previous;
      }
    }
    continuing = false;

    DrawPage(page);
    int selection = 1;
    MenuList(15, kLeft + 1, kTop + 1, page.count, page.shown, selection, helpTopic);
    previous = page;
    havePrevious = true;

    if (selection == 1) {
      continuing = true;
    } else if (selection == page.count) {
      break;
    } else if (selection == page.count - 1) {
      continuing = false;
    } else if (page.marked[selection - 1]) {
      EnterDirectory(page, selection, helpTopic);
    } else {
      const std::string full = FullPathName(page.names[selection - 1]);
      if (full.size() > kLongestName) {
        // A name the prompts cannot hold would be cut into another file's.
        MessageBox("Could not open file");
        reshow = true;
        continue;
      }
      name = full;
      break;
    }
  }
  FindClose(search);
  Close(column, row);
}
