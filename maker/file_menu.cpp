// The file menu: the maker's opening screen with its five commands, its
// name prompts, and the Link, Blank and Delete commands. The Text File
// command's work after its prompt is convert.cpp's; the list itself is the
// menu list's. The menu returns only with a link file to open; Quit ends
// the program through the exit procedure.
#include "maker/file_menu.h"

#include <string>

#include "document/link_record.h"
#include "maker/convert.h"
#include "reading/link_file_prompt.h"
#include "reading/session.h"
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

constexpr PromptLayout kTextPrompt{"Text file to format: ", false, true, 2};
constexpr PromptLayout kBlankPrompt{"Blank Link File: ", true, false, 15};
constexpr PromptLayout kDeletePrompt{".QDV FILE TO DELETE: ", true, true, 18};


void DrawTitle() {
  EraseMouseCursor();
  WhiteOnBackground();
  ClearRows(1, 2);
  Window(2, 1, 80, 1);
  TextBackground(1);
  ClrScr();
  Window(1, 1, 80, 25);
  PutTextAt(2, 1, "Quendal V 2   hypertext from plain text   by the Quendal developers");
  DrawMouseCursor();
}

void DrawMenu() {
  EraseMouseCursor();
  WhiteOnBackground();
  ClearRows(2, 25);
  DrawBox(15, Colours().BackgroundColour, 9, 8, 77, 24);
  TextBackground(1);
  Window(10, 9, 76, 23);
  ClrScr();
  Window(1, 1, 80, 25);
  TextColor(14);
  PutTextAt(60, 10, "F1 = Help");
  PutTextAt(35, 10, "  QUENDAL  ");
  DrawBox(14, Colours().BackgroundColour, 29, 15, 52, 21);
  SetTextCursorVisible(false);
}

bool HasQdvExtension(const std::string& name) {
  return name.size() >= 5 && name.compare(name.size() - 4, 4, ".qdv") == 0;
}

// An existing name, also one that cannot be opened for reading.
bool Exists(const std::string& name, int recordSize) {
  DosFile f;
  if (FileOpen(f, name, FileMode::Read, recordSize) == 0) {
    (void)FileClose(f);  // only opened to see that it is there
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
    // A file without its record is no link file: it does not stay. The
    // write's failure is the one told.
    (void)FileClose(f);
    (void)FileDelete(name);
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

int& FileMenuLastChoice() { return Reading().fileMenuChoice; }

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
