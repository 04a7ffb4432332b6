// Option words into the SettingsRecord, and the settings out of it. Every
// failure here is silent: the defaults stay in force.
#include "reading/settings.h"

#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "reading/session.h"
#include "ui/help_viewer.h"
#include "ui/line_input.h"
#include "ui/screen.h"

namespace {

enum Field { MouseField = 0, Sensitivity = 1, Confirmation = 2, ColourField = 3, Swap = 4 };

struct OptionRow {
  const char* word;
  Field field;
  const char* text;
};
// "mouse" also writes the sensitivity, from its second word.
constexpr OptionRow kOptions[] = {
    {"nomouse", MouseField, "don't want mouse"}, {"mouse", MouseField, "want mouse"},
    {"exec", Confirmation, "exec"},              {"noexec", Confirmation, "noexec"},
    {"black", ColourField, "black"},             {"blue", ColourField, "blue"},
    {"magenta", ColourField, "magenta"},         {"disk", Swap, "disk"},
    {"memory", Swap, "memory"},
};

struct ColourRow {
  const char* text;
  uint8_t colour;
};
constexpr ColourRow kColours[] = {{"black", 0}, {"blue", 1}, {"magenta", 5}};

// A command-line word as it is compared: blanks at both ends removed, A-Z
// folded.
std::string Word(const char* arg) {
  std::string w(arg);
  TrimLowerCase(w);
  return w;
}

void PutField(uint8_t* record, Field f, std::string_view text) {
  uint8_t* p = record + f * kSettingsFieldSize;
  p[0] = static_cast<uint8_t>(text.size());
  std::memcpy(p + 1, text.data(), text.size());
}

std::string_view GetField(const uint8_t* record, Field f) {
  const uint8_t* p = record + f * kSettingsFieldSize;
  const int len = p[0] > kSettingsFieldSize - 1 ? kSettingsFieldSize - 1 : p[0];
  return std::string_view(reinterpret_cast<const char*>(p + 1), len);
}

bool ReadRecord(DosFile& f, uint8_t* record) {
  int64_t got = 0;
  return FileSeek(f, kSettingsRecord) == 0 && FileRead(f, record, 1, got) == 0 && got == 1;
}
}  // namespace

bool& SkipRunPrompt() { return Reading().skipRunPrompt; }
uint8_t& SwapMethod() { return Reading().swapMethod; }
uint8_t& StartAttribute() { return Reading().startAttribute; }

bool StoreOptionWord(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return false;
  const std::string word = Word(argv[1]);
  const OptionRow* option = nullptr;
  for (const OptionRow& o : kOptions)
    if (word == o.word) option = &o;
  if (!option) return false;

  DosFile f;
  if (OpenHelpFileForUpdate(f) != 0) return false;
  ClosingFile closing(f);
  uint8_t record[kHelpRecordSize];
  if (!ReadRecord(f, record)) return false;
  PutField(record, option->field, option->text);
  if (word == "mouse") {
    const bool mostSensitive = argc >= 3 && argv[2] && Word(argv[2]) == "/1";
    PutField(record, Sensitivity, mostSensitive ? "sensitive" : "not sensitive");
  }
  // A failed write shows at the next start as the old setting.
  return FileSeek(f, kSettingsRecord) == 0 && FileWrite(f, record, 1) == 0 &&
         closing.Close() == 0;
}

void ReadSettings() {
  Mouse().MouseEnabled = false;
  SkipRunPrompt() = false;
  Colours().BackgroundColour = 0;
  SwapMethod() = 7;

  DosFile f;
  if (OpenHelpFile(f) != 0) return;
  uint8_t record[kHelpRecordSize];
  const bool read = ReadRecord(f, record);
  (void)FileClose(f);  // only read: the record came or the defaults stay
  if (!read) return;

  Mouse().MouseEnabled = GetField(record, MouseField) == "want mouse";
  Mouse().MouseThreshold = GetField(record, Sensitivity) == "sensitive" ? 0 : 1;
  SkipRunPrompt() = GetField(record, Confirmation) == "noexec";
  for (const ColourRow& c : kColours)
    if (GetField(record, ColourField) == c.text) Colours().BackgroundColour = c.colour;
  SwapMethod() = GetField(record, Swap) == "disk" ? 4 : 7;
}
