// The file menu: the maker's opening screen with its five commands, the
// four name prompts, and the Link, Blank and Delete commands. The Text File
// command's work after its prompt is convert.cpp's; the list itself is the
// menu list's. The menu returns only with a link file to open; Quit ends
// the program through the exit procedure.
#include "maker/file_menu.h"

#include <string>

#include "document/link_record.h"
#include "maker/convert.h"
#include "platform/console.h"
#include "platform/exit_chain.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "ui/line_input.h"
#include "ui/menu_list.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

const MenuItems kItems = {"Text  File            ", "Link            .qdv  ",
                          "Blank           .qdv  ", "Delete          .qdv  ",
                          "Quit                  "};
enum Item { TextFile = 1, Link = 2, Blank = 3, Delete = 4, Quit = 5 };

constexpr uint8_t kMenuHelp = 1;
constexpr int kNameLength = 50;
constexpr int32_t kLinkBlockSize = 60000;
constexpr int32_t kLinkBytesRead = 15000;
constexpr int kLinkKindBytes = 99;

struct PromptLayout {
  const char* text;
  bool extensionHint;  // "Must have .qdv extension" on row 8
  bool fileList;       // "DnArrow: File Menu" on row 16
  uint8_t helpTopic;
};
constexpr PromptLayout kTextPrompt{"Text file to format: ", false, true, 2};
constexpr PromptLayout kLinkPrompt{"Link File to load: ", true, true, 3};
constexpr PromptLayout kBlankPrompt{"Blank Link File: ", true, false, 15};
constexpr PromptLayout kDeletePrompt{".QDV FILE TO DELETE: ", true, true, 18};

void WhiteOnScheme() {
  Window(1, 1, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
}

void ClearRows(int top, int bottom) {
  Window(1, top, 80, bottom);
  ClrScr();
  Window(1, 1, 80, 25);
}

void PutText(int column, int row, const std::string& text) {
  GotoXY(column, row);
  Write(text);
}

void DrawTitle() {
  EraseMouseCursor();
  WhiteOnScheme();
  ClearRows(1, 2);
  Window(2, 1, 80, 1);
  TextBackground(1);
  ClrScr();
  Window(1, 1, 80, 25);
  PutText(2, 1, "Quendal V 2   hypertext from plain text   by the Quendal developers");
  DrawMouseCursor();
}

void DrawMenu() {
  EraseMouseCursor();
  WhiteOnScheme();
  ClearRows(2, 25);
  DrawBox(15, Colours().BackgroundColour, 9, 8, 77, 24);
  TextBackground(1);
  Window(10, 9, 76, 23);
  ClrScr();
  Window(1, 1, 80, 25);
  TextColor(14);
  PutText(60, 10, "F1 = Help");
  PutText(35, 10, "  QUENDAL  ");
  DrawBox(14, Colours().BackgroundColour, 29, 15, 52, 21);
  SetTextCursorVisible(false);
}

// The prompt screen; returns the name typed (or picked), trimmed and in
// lower case, empty when the user backed out.
std::string PromptForName(const PromptLayout& p) {
  WhiteOnScheme();
  EraseMouseCursor();
  ClearRows(3, 25);
  PutText(71, 2, "F1 = Help");
  PutText(30, 14, "--Enter--    Escape ");
  if (p.extensionHint) PutText(10, 8, "Must have .qdv extension");
  if (p.fileList) PutText(30, 16, "DnArrow: File Menu");
  TextColor(15);
  PutText(10, 10, p.text);
  const int field = WhereX();
  TextColor(0);
  TextBackground(15);
  Write(std::string(kNameLength, ' '));
  GotoXY(field, 10);
  std::string name;
  DrawMouseCursor();
  uint8_t exitCode = 0;
  int cursor = 1;
  LineInput(name, 0, kNameLength, InsertMode(), exitCode, p.helpTopic, 0, cursor);
  const std::string given = name;
  TrimLowerCase(name);
  // Names are found without regard to case, so the lower-case form leads to
  // the file meant, except beside a twin whose name differs only in case
  // (Notes.qdv and notes.qdv): then a name picked from the list, or typed
  // exactly, is the file the command must work on, not its twin.
  const auto first = given.find_first_not_of(' ');
  if (first != std::string::npos) {
    const std::string exact = given.substr(first, given.find_last_not_of(' ') - first + 1);
    if (exact != name && FileExists(exact) && ResolveDosName(exact) != ResolveDosName(name))
      name = exact;
  }
  return name;
}

bool HasQdvExtension(const std::string& name) {
  return name.size() >= 5 && name.compare(name.size() - 4, 4, ".qdv") == 0;
}

// An existing name, also one that cannot be opened for reading.
bool Exists(const std::string& name, int recordSize) {
  DosFile f;
  if (FileOpen(f, name, FileMode::Read, recordSize) == 0) {
    FileClose(f);
    return true;
  }
  return FileExists(name);
}

void TextFileCommand(bool& done, std::string& fileName) {
  const std::string name = PromptForName(kTextPrompt);
  if (name.empty()) return;
  std::string outputName;
  CheckTextFile(name, outputName, done);
  if (done) fileName = outputName;
}

// The kind bytes of the first records read must all be 1.
const char* CheckLinkFile(const std::string& name, uint8_t* block) {
  DosFile f;
  if (FileOpen(f, name, FileMode::Read, 1) != 0) return "Could not open file";
  int64_t got = 0;
  if (FileRead(f, block, kLinkBytesRead, got) != 0) {
    FileClose(f);
    return "Could not access file";
  }
  if (FileClose(f) != 0) return "Could not access file";
  for (int i = 0; i < kLinkKindBytes && i * kRecordSize < got; ++i)
    if (block[i * kRecordSize] != 1) return "Not a .qdv file";
  return nullptr;
}

void LinkCommand(bool& done, std::string& fileName) { done = AskForLinkFile(fileName); }

void BlankCommand(bool& done, std::string& fileName) {
  const std::string name = PromptForName(kBlankPrompt);
  if (name.empty()) return;
  if (!HasQdvExtension(name)) {
    MessageBox("must have .qdv extension");
    return;
  }
  if (ExistsAsNonRegular(name)) {
    MessageBox("Could not create file");
    return;
  }
  if (Exists(name, kRecordSize) && !YesNoPrompt(".qdv Exists. Overwrite?", 15)) return;
  SetTextCursorVisible(false);
  DosFile f;
  if (FileCreate(f, name, kRecordSize) != 0) {
    MessageBox("Could not create file");
    return;
  }
  const LineRecord empty = BlankRecord();  // kind 1, length 0, three empty slots
  if (FileWrite(f, &empty, 1) != 0) {
    // A file without its record is no link file: it does not stay.
    FileClose(f);
    FileDelete(name);
    MessageBox("error writing file");
    return;
  }
  if (FileClose(f) != 0) {
    MessageBox("Could not create file");
    return;
  }
  fileName = name;
  done = true;
}

void DeleteCommand() {
  const std::string name = PromptForName(kDeletePrompt);
  if (name.empty()) return;
  if (!HasQdvExtension(name)) {
    MessageBox("must have .qdv extension");
    return;
  }
  if (!YesNoPrompt("Delete this file", 18)) return;
  if (FileDelete(name) != 0) MessageBox("could not delete file");
}

}  // namespace

const char* LinkFileProblem(const std::string& name) {
  if (LowerCaseCopy(name).find(".qdv") == std::string::npos) return "Not a.qdv file";
  const HeapMark mark = MarkHeap();
  const char* message = CheckLinkFile(name, static_cast<uint8_t*>(HeapTake(kLinkBlockSize)));
  ReleaseHeap(mark);
  return message;
}

bool AskForLinkFile(std::string& fileName, bool* backedOut) {
  const std::string name = PromptForName(kLinkPrompt);
  if (backedOut) *backedOut = name.empty();
  if (name.empty()) return false;
  if (const char* message = LinkFileProblem(name)) {
    MessageBox(message);
    return false;
  }
  fileName = name;
  return true;
}

int& FileMenuLastChoice() {
  static int lastChoice = TextFile;  // kept for the whole run
  return lastChoice;
}

void FileMenu(std::string& fileName) {
  DrawTitle();
  bool done = false;
  while (!done) {
    DrawMenu();
    int selection = FileMenuLastChoice();
    MenuList(15, 30, 16, 5, kItems, selection, kMenuHelp);
    FileMenuLastChoice() = selection;
    done = false;
    switch (selection) {
      case TextFile:
        TextFileCommand(done, fileName);
        break;
      case Link:
        LinkCommand(done, fileName);
        break;
      case Blank:
        BlankCommand(done, fileName);
        break;
      case Delete:
        DeleteCommand();
        break;
      case Quit:
        Halt(0);
    }
  }
}
