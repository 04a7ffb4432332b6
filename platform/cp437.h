// Code page 437 and Unicode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point shown for a CP437 byte (byte 0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// UTF-8 of that code point.
std::string Cp437ToUtf8(uint8_t byte);
// The CP437 byte for a code point, or '?' when it has none.
uint8_t UnicodeToCp437(char32_t cp);
// The key byte for a character typed in the terminal: ASCII as it is, a
// character that code page 437 shows at 80h-FFh as that byte, -1 for one
// it has no typed form for. The glyphs of 01h-1Fh and 7Fh are refused too:
// as keys those bytes are Ctrl + letter and Backspace.
int TypedCp437(char32_t cp);
// Text in CP437 bytes as UTF-8 (each byte its glyph; ASCII as it is).
std::string Cp437TextToUtf8(std::string_view text);
// Whether text is valid UTF-8 holding at least one non-ASCII character.
bool IsUtf8WithNonAscii(std::string_view text);
// Converts valid UTF-8 text to CP437 bytes ('?' for characters without a form).
std::string Utf8ToCp437(std::string_view text);
