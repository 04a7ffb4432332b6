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
// Whether text is valid UTF-8 holding at least one non-ASCII character.
bool IsUtf8WithNonAscii(std::string_view text);
// Converts valid UTF-8 text to CP437 bytes ('?' for characters without a form).
std::string Utf8ToCp437(std::string_view text);
