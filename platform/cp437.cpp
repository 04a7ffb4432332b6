// Code page 437 and Unicode: the glyph table the renderer shows, its
// reverse for text that arrives as UTF-8, and the UTF-8 reader both use.
// Bytes 01h-1Fh and 7Fh are the PC's glyphs (smileys, suits, arrows, the
// house), not control characters; a control character read from UTF-8
// text stays the control byte, so that line ends and tabs survive.
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr char32_t kGlyphs[256] = {
    // 00h-1Fh: byte 0 shows as a blank; the rest are the PC's glyphs.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 20h-7Eh: ASCII; 7Fh the house.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    // 80h-AFh: accented letters, currency, punctuation.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // B0h-DFh: shades, box drawing, blocks.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // E0h-FFh: Greek and mathematics.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Characters that are commonly written for a CP437 glyph they resemble.
constexpr std::pair<char32_t, uint8_t> kAlternates[] = {
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign
    {0x2211, 0xE4},  // n-ary summation
    {0x2208, 0xEE},  // element of
    {0x03D5, 0xED},  // phi symbol
    {0x00F8, 0xED},  // o with stroke, long written with the phi
    {0x2205, 0xED},  // empty set
};

struct Reverse {
  std::array<std::pair<char32_t, uint8_t>, 256 - 0x20 + 1 + std::size(kAlternates)> entries{};
  std::size_t count = 0;
};

// Sorted (code point, byte) pairs for every glyph above ASCII.
const Reverse& ReverseTable() {
  static const Reverse table = [] {
    Reverse t;
    for (int b = 1; b < 256; ++b) {
      if (b >= 0x20 && b < 0x7F) continue;
      t.entries[t.count++] = {kGlyphs[b], static_cast<uint8_t>(b)};
    }
    for (const auto& a : kAlternates) t.entries[t.count++] = a;
    std::sort(t.entries.begin(), t.entries.begin() + static_cast<std::ptrdiff_t>(t.count));
    return t;
  }();
  return table;
}

// Decodes one UTF-8 character at text[i]; returns its length, or 0 for a
// malformed, overlong, surrogate or out-of-range sequence.
std::size_t DecodeOne(std::string_view text, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

std::string Cp437ToUtf8(uint8_t byte) {
  const char32_t cp = kGlyphs[byte];
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

namespace {
// The reverse table as a lookup: the code point's high byte chooses one of
// the few 256-entry pages that hold glyphs (page 0 of the list is empty),
// its low byte the entry; 0 means no form. Where two bytes show one code
// point the lower byte is taken, as the sorted table gives it first.
struct ReverseLookup {
  static constexpr int kPages = 16;
  std::array<uint8_t, 256> pageOf{};
  std::array<std::array<uint8_t, 256>, kPages> pages{};
};

const ReverseLookup& Lookup() {
  static const ReverseLookup lookup = [] {
    ReverseLookup l;
    int used = 1;
    const Reverse& t = ReverseTable();
    for (std::size_t i = 0; i < t.count; ++i) {
      const auto [cp, byte] = t.entries[i];
      if (cp > 0xFFFF) continue;
      uint8_t& page = l.pageOf[cp >> 8];
      if (page == 0) {
        if (used == ReverseLookup::kPages) continue;  // (the glyphs fill far fewer)
        page = static_cast<uint8_t>(used++);
      }
      uint8_t& entry = l.pages[page][cp & 0xFF];
      if (entry == 0) entry = byte;
    }
    return l;
  }();
  return lookup;
}
}  // namespace

uint8_t UnicodeToCp437(char32_t cp) {
  // ASCII, control characters included, keeps its byte.
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  if (cp > 0xFFFF) return '?';
  const ReverseLookup& l = Lookup();
  const uint8_t b = l.pages[l.pageOf[cp >> 8]][cp & 0xFF];
  return b ? b : '?';
}

int TypedCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  const uint8_t b = UnicodeToCp437(cp);
  return b >= 0x80 ? b : -1;
}

std::string Cp437TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) out += c;
    else out += Cp437ToUtf8(b);
  }
  return out;
}

bool IsUtf8WithNonAscii(std::string_view text) {
  bool nonAscii = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t len = DecodeOne(text, i, cp);
    if (len == 0) return false;
    if (cp >= 0x80) nonAscii = true;
    i += len;
  }
  return nonAscii;
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeOne(text, i, cp);
    if (len == 0) {
      // Not UTF-8 here: the byte has no character to stand for.
      out += '?';
      ++i;
      continue;
    }
    // A byte order mark opening the text is not part of it.
    if (!(i == 0 && cp == 0xFEFF)) out += static_cast<char>(UnicodeToCp437(cp));
    i += len;
  }
  return out;
}
