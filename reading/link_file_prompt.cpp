// The name prompts and the Link command's check of a link file.
#include "reading/link_file_prompt.h"

#include "document/link_record.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "ui/line_input.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr int kNameLength = 50;
constexpr int32_t kLinkBlockSize = 60000;
constexpr int32_t kLinkBytesRead = 15000;
constexpr int kLinkKindBytes = 99;

// The kind bytes of the first records read must all be 1.
const char* CheckLinkFile(const std::string& name, uint8_t* block) {
  DosFile f;
  if (FileOpen(f, name, FileMode::Read, 1) != 0) return "Could not open file";
  ClosingFile closing(f);
  int64_t got = 0;
  if (FileRead(f, block, kLinkBytesRead, got) != 0) return "Could not access file";
  if (closing.Close() != 0) return "Could not access file";
  for (int i = 0; i < kLinkKindBytes && i * kRecordSize < got; ++i)
    if (block[i * kRecordSize] != 1) return "Not a .qdv file";
  return nullptr;
}

}  // namespace

void ClearRows(int top, int bottom) {
  Window(1, top, 80, bottom);
  ClrScr();
  Window(1, 1, 80, 25);
}

void PutTextAt(int column, int row, const std::string& text) {
  GotoXY(column, row);
  Write(text);
}

std::string PromptForName(const PromptLayout& p) {
  WhiteOnBackground();
  EraseMouseCursor();
  ClearRows(3, 25);
  PutTextAt(71, 2, "F1 = Help");
  PutTextAt(30, 14, "--Enter--    Escape ");
  if (p.extensionHint) PutTextAt(10, 8, "Must have .qdv extension");
  if (p.fileList) PutTextAt(30, 16, "DnArrow: File Menu");
  TextColor(15);
  PutTextAt(10, 10, p.text);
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

