// The real terminal: the ncursesw renderer of the page and the decoder of
// keys and mouse reports, installed as the input backend.
#pragma once

// Takes the terminal, installs the backend and puts the terminal's restore
// at the bottom of the exit chain. Returns false, with a message on
// standard error, when standard input or output is not a terminal.
bool StartTerminal();
