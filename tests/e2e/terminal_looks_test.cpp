// The terminal as people use it today, through the real maker in a
// pseudo-terminal: mouse reporting off when the mouse is not wanted, the
// wheel, the mouse block only once the mouse is used, the looks without
// colour, keys while the terminal is too small, and a printer that stalls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <vterm.h>

#include "pty_harness.h"

#ifndef DOVRANE_BIN
#define DOVRANE_BIN ""
#endif

namespace {

namespace fs = std::filesystem;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string WheelSgr(int row, int col, bool down) {
  return "\e[<" + std::to_string(down ? 65 : 64) + ";" + std::to_string(col) + ";" +
         std::to_string(row) + "M";
}
std::string WheelX10(int row, int col, bool down) {
  return std::string("\e[M") + static_cast<char>(32 + (down ? 65 : 64)) +
         static_cast<char>(32 + col) + static_cast<char>(32 + row);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class TerminalLooksTest : public ::testing::Test {
 protected:
  // A document of `lines` lines "line n" in a fresh folder with the help
  // file (which wants the mouse), opened on the link screen.
  void Start(PtyProgram::Options o, int lines = 100, const std::string& first = {},
             const std::string& suffix = {}) {
    fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp",
                  fs::copy_options::overwrite_existing);
    std::string doc = first;
    for (int n = first.empty() ? 1 : 2; n <= lines; ++n)
      doc += Record("line " + std::to_string(n) + suffix);
    WriteFile(dir.path() + "/doc.qdv", doc);
    o.workDir = dir.path();
    p = std::make_unique<PtyProgram>(o);
    ASSERT_TRUE(p->Started());
    ASSERT_TRUE(p->WaitForText("QUENDAL")) << p->ScreenText();
    ASSERT_TRUE(OpenLinkFile(*p, "doc.qdv"));
    ASSERT_TRUE(p->WaitForText("line 2")) << p->ScreenText();
  }
  void Start(int lines = 100) { Start(ProgramOptions(QUENDAL_BIN), lines); }
  void TearDown() override {
    if (p && !p->Exited()) p->Kill(SIGTERM);
  }

  // The text of row 3 (the page's first line) once the screen has settled.
  std::string TopLine() {
    p->Settle(300, 5000);
    std::string row = p->RowText(3);
    row.erase(row.find_last_not_of(' ') + 1);
    row.erase(0, row.find_first_not_of(' '));
    return row;
  }

  void Quit() {
    p->Send(xterm::Alt('8'));  // F8, also where the description has no F8
    ASSERT_TRUE(p->WaitForText("QUENDAL")) << p->ScreenText();
    p->Send("5");
    EXPECT_EQ(p->WaitExit(), 0);
    EXPECT_TRUE(p->TerminalRestored());
  }

  Folder dir;
  std::unique_ptr<PtyProgram> p;
};

bool AnyBlock(const PtyProgram& p) { return p.ScreenText().find("█") != std::string::npos; }

// "nomouse" stored: the terminal is never asked for mouse reports, so its
// own selection and wheel go on working; the mouse wanted: they are asked for.
TEST_F(TerminalLooksTest, NoMouseLeavesReportingOff) {
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  for (const char* word : {"nomouse", "mouse"}) {
    SCOPED_TRACE(word);
    PtyProgram q(ProgramOptions(QUENDAL_BIN, dir.path(), {word}));
    ASSERT_TRUE(q.Started());
    ASSERT_TRUE(q.WaitForText("QUENDAL")) << q.ScreenText();
    q.Settle();
    const bool wanted = std::string(word) == "mouse";
    for (const char* on : {"\e[?1000h", "\e[?1003h", "\e[?1006h"})
      EXPECT_EQ(q.Output().find(on) != std::string::npos, wanted) << ::testing::PrintToString(on);
    EXPECT_EQ(q.MouseMode() != VTERM_PROP_MOUSE_NONE, wanted);
    q.Send("5");
    EXPECT_EQ(q.WaitExit(), 0);
    EXPECT_TRUE(q.TerminalRestored());
  }
}

// Three lines a notch, whichever form the terminal sends, one notch or a
// burst in one write; the cursor keeps its place on the screen.
TEST_F(TerminalLooksTest, WheelNotchesMoveThePageThreeLines) {
  Start();
  p->Send(xterm::Down);
  p->Send(xterm::Down);
  p->Settle();
  const int row = p->CursorRow(), col = p->CursorColumn();
  p->Send(WheelSgr(10, 20, true));
  EXPECT_EQ(TopLine(), "line 4");
  p->Send(WheelSgr(10, 20, true) + WheelX10(10, 20, true) + WheelSgr(10, 20, true));
  EXPECT_EQ(TopLine(), "line 13");
  EXPECT_EQ(p->CursorRow(), row);
  EXPECT_EQ(p->CursorColumn(), col);
  p->Send(WheelX10(12, 30, false));
  EXPECT_EQ(TopLine(), "line 10");
  // Up past the first line stops there.
  p->Send(WheelSgr(10, 20, false) + WheelSgr(10, 20, false) + WheelSgr(10, 20, false) +
          WheelSgr(10, 20, false));
  EXPECT_EQ(TopLine(), "line 1");
  // The editor's page moves the same way, and back on the link screen the
  // document is as it was.
  p->Send("e");
  ASSERT_TRUE(p->WaitForText("EDITOR IS ON")) << p->ScreenText();
  p->Send(WheelSgr(10, 20, true) + WheelSgr(10, 20, true));
  EXPECT_EQ(TopLine(), "line 7");
  p->Send(xterm::F2);
  ASSERT_TRUE(p->WaitForText("Tab/Enter=activate", 5000, 25)) << p->ScreenText();
  EXPECT_EQ(TopLine(), "line 7");
  Quit();
}

// The reader's page moves the same way.
TEST_F(TerminalLooksTest, WheelMovesTheReadersPage) {
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  std::string doc;
  for (int n = 1; n <= 60; ++n) doc += Record("line " + std::to_string(n));
  WriteFile(dir.path() + "/doc.qdv", doc);
  p = std::make_unique<PtyProgram>(ProgramOptions(DOVRANE_BIN, dir.path(), {"doc.qdv"}));
  ASSERT_TRUE(p->WaitForText("line 1", 5000, 3)) << p->ScreenText();
  p->Send(WheelSgr(8, 8, true) + WheelX10(8, 8, true));
  EXPECT_EQ(TopLine(), "line 7");
  p->Send(WheelSgr(8, 8, false));
  EXPECT_EQ(TopLine(), "line 4");
  p->Send(xterm::F8);
  EXPECT_EQ(p->WaitExit(), 0);
  EXPECT_TRUE(p->TerminalRestored());
}

// In help a notch turns a page: down to the next topic, up to the last.
TEST_F(TerminalLooksTest, WheelPagesTheHelp) {
  Start(30);
  p->Send(xterm::Alt('1'));
  ASSERT_TRUE(p->WaitForText("Main commands", 5000, 2)) << p->ScreenText();
  p->Send(WheelSgr(10, 10, true));
  EXPECT_TRUE(p->WaitForText("Cursor commands", 5000, 2)) << p->ScreenText();
  p->Send(WheelX10(10, 10, false));
  EXPECT_TRUE(p->WaitForText("Main commands", 5000, 2)) << p->ScreenText();
  p->Send("e");
  ASSERT_TRUE(p->WaitForText("line 2")) << p->ScreenText();
  Quit();
}

// The end of the document stops the wheel as it stops Down.
TEST_F(TerminalLooksTest, WheelStopsAtTheLastLine) {
  Start(25);
  p->Send(WheelSgr(10, 20, true) + WheelSgr(10, 20, true));
  EXPECT_EQ(TopLine(), "line 4");
  EXPECT_NE(p->ScreenText().find("line 25"), std::string::npos);
  Quit();
}

// In the file menu's list the wheel moves the highlight, as the arrows do.
TEST_F(TerminalLooksTest, WheelMovesTheMenuHighlight) {
  fs::copy_file(QUENDAL_HELP_FILE, dir.path() + "/dorvask.hlp");
  p = std::make_unique<PtyProgram>(ProgramOptions(QUENDAL_BIN, dir.path()));
  ASSERT_TRUE(p->WaitForText("QUENDAL")) << p->ScreenText();
  p->Settle();
  auto highlighted = [&](int row) { return p->CellAt(row, 31).DosBackground() == 7; };
  ASSERT_TRUE(highlighted(16)) << p->ScreenText();
  p->Send(WheelSgr(17, 35, true) + WheelSgr(17, 35, true));
  p->Settle();
  EXPECT_TRUE(highlighted(18));
  EXPECT_FALSE(highlighted(16));
  p->Send(WheelX10(17, 35, false));
  p->Settle();
  EXPECT_TRUE(highlighted(17));
  p->Send("5");
  EXPECT_EQ(p->WaitExit(), 0);
}

// Before the mouse is touched no block hides a letter; the first report
// shows it.
TEST_F(TerminalLooksTest, TheMouseBlockComesWithTheFirstMouseReport) {
  Start();
  p->Send("p");
  ASSERT_TRUE(p->WaitForText("Print the Document?")) << p->ScreenText();
  EXPECT_FALSE(AnyBlock(*p)) << p->ScreenText();
  p->Send("n");
  p->Settle();
  EXPECT_FALSE(AnyBlock(*p));
  p->Send(xterm::MouseMove(11, 42));
  EXPECT_TRUE(p->WaitUntil([&] { return AnyBlock(*p); })) << p->ScreenText();
  Quit();
}

// Without colours (a vt100, or NO_COLOR on a colour terminal) the selected
// link, the other links, a program button and the text each have their own
// cell attributes; with colours the cells keep their colours.
class MonochromeTest : public TerminalLooksTest,
                       public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(MonochromeTest, TheSelectedLinkIsToldApart) {
  auto o = ProgramOptions(QUENDAL_BIN);
  o.term = GetParam().first;
  if (GetParam().second) o.env.push_back({"NO_COLOR", std::string(GetParam().second)});
  // Links at columns 1-4 and 10-13, a program button at 20-23.
  const std::string first = Record("link one link two prog text text",
                                   {{5, 1, 4}, {6, 10, 4}, {-1, 20, 4}});
  Start(o, 30, first);
  p->Settle();
  auto look = [&](int col) {
    const PtyProgram::Cell c = p->CellAt(3, col);
    return std::make_tuple(c.bold, c.underline, c.reverse);
  };
  const auto selected = look(2), link = look(11), button = look(21), text = look(30);
  EXPECT_NE(selected, link);
  EXPECT_NE(selected, button);
  EXPECT_NE(link, button);
  EXPECT_NE(link, text);
  EXPECT_NE(button, text);
  // Tab: the selection moves, and the looks with it.
  p->Send(xterm::Tab);
  p->Settle();
  EXPECT_EQ(look(11), selected);
  EXPECT_EQ(look(2), link);
  // A marked cell differs from the text and from the links.
  p->Send(xterm::Down);
  p->Send(xterm::CtrlRight);
  p->Settle();
  const auto marked = std::make_tuple(p->CellAt(4, 2).bold, p->CellAt(4, 2).underline,
                                      p->CellAt(4, 2).reverse);
  EXPECT_NE(marked, text);
  EXPECT_NE(marked, link);
  EXPECT_NE(marked, selected);
  EXPECT_NE(marked, button);
  Quit();
}

INSTANTIATE_TEST_SUITE_P(Terminals, MonochromeTest,
                         ::testing::Values(std::make_pair("vt100", nullptr),
                                           std::make_pair("vt220", nullptr),
                                           std::make_pair("xterm-256color", "1")),
                         [](const auto& info) {
                           return std::string(info.param.second ? "NoColor" : info.param.first);
                         });

TEST_F(TerminalLooksTest, ColoursStayWithoutNoColor) {
  auto o = ProgramOptions(QUENDAL_BIN);
  o.env.push_back({"NO_COLOR", std::string()});  // set but empty: colours
  Start(o, 30, Record("link one link two", {{5, 1, 4}, {6, 10, 4}}));
  p->Settle();
  EXPECT_EQ(p->CellAt(3, 2).DosBackground(), 7);   // selected: light grey
  EXPECT_EQ(p->CellAt(3, 11).DosBackground(), 3);  // link: cyan
  EXPECT_FALSE(p->CellAt(3, 11).underline);
  Quit();
}

// While the terminal is too small, keys wait: nothing is done where the
// user cannot see it. Once it is large enough they act, in order.
TEST_F(TerminalLooksTest, KeysWaitWhileTheTerminalIsTooSmall) {
  Start(60);
  const std::string before = ReadAll(dir.path() + "/doc.qdv");
  for (const auto& [rows, cols] : {std::pair{10, 40}, {3, 10}, {1, 80}}) {
    SCOPED_TRACE(::testing::Message() << cols << "x" << rows);
    p->Resize(rows, cols);
    p->Settle();
    // The notice, whole, on the rows there are.
    const std::string screen = p->ScreenText();
    EXPECT_TRUE(screen.find("80") != std::string::npos) << screen;
    EXPECT_EQ(p->CursorVisible(), false);
  }
  // Into the editor, a letter typed, out again: all of it would change the
  // file at once if the keys acted now.
  p->Send("e");
  p->Send("Z");
  p->Send(xterm::F2);
  p->Send(xterm::PgDn);
  Sleep(500);
  p->Settle();
  EXPECT_EQ(ReadAll(dir.path() + "/doc.qdv"), before) << "a key acted while it could not be seen";
  p->Resize(25, 80);
  EXPECT_TRUE(p->WaitUntil([&] { return ReadAll(dir.path() + "/doc.qdv") != before; }))
      << p->ScreenText();
  EXPECT_EQ(TopLine(), "line 23");
  Quit();
}

// A printer that takes nothing for a while: a key stops the job ("Print
// job stopped", not "Printer error"); what was sent stays sent, and once the
// printer takes bytes again the rest of its line and the last form feed
// follow, while the program goes on.
TEST_F(TerminalLooksTest, AKeyStopsAStalledPrinterAndTheFormFeedFollows) {
  const std::string fifo = dir.path() + "/lpt1";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  auto o = ProgramOptions(QUENDAL_BIN);
  o.env.push_back({"QUENDAL_PRINTER", fifo});
  const std::string pad(60, '.');
  Start(o, 300, {}, pad);
  p->Send("p");
  ASSERT_TRUE(p->WaitForText("Print the Document?")) << p->ScreenText();
  p->Send("y");
  Sleep(400);  // the pipe is full; the printer takes nothing
  p->Send("x");
  ASSERT_TRUE(p->WaitForText("Print job stopped")) << p->ScreenText();
  EXPECT_EQ(p->ScreenText().find("Printer error"), std::string::npos);
  p->Send(xterm::Enter);
  ASSERT_TRUE(p->WaitUntil([&] { return p->ScreenText().find("Print job") == std::string::npos; }));
  // The program goes on while the printer still takes nothing.
  p->Send(xterm::PgDn);
  EXPECT_EQ(TopLine(), "line 23" + pad);
  // The printer takes bytes again.
  std::string printed;
  char buf[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end &&
         (printed.size() < 3 || printed.substr(printed.size() - 3) != "\f\r\n")) {
    const ssize_t n = read(reader, buf, sizeof buf);
    if (n > 0) printed.append(buf, static_cast<size_t>(n));
    else Sleep(20);
    p->Pump(5);
  }
  close(reader);
  ASSERT_GE(printed.size(), 3u);
  ASSERT_EQ(printed.substr(printed.size() - 3), "\f\r\n") << "no closing form feed";
  // Whole lines, from the first on, and fewer than all of them.
  const std::string lines = printed.substr(0, printed.size() - 3);
  std::string want;
  int n = 0;
  while (want.size() < lines.size())
    want += std::string(1, '\0') + "line " + std::to_string(++n) + pad + "\r\n";
  EXPECT_EQ(lines, want);
  EXPECT_GT(n, 10);
  EXPECT_LT(n, 300);
  p->Settle();
  EXPECT_EQ(p->ScreenText().find("Printer error"), std::string::npos);
  Quit();
}

}  // namespace
