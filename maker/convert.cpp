// CheckTextFile and ConvertToLinkFile: the Text File command after its
// prompt. Owns the input block buffer for the command's duration, the
// acceptance checks, the "Please Wait" screen and the conversion loop with
// its wrap, tab, Ctrl-Z, page-break and line-end rules. The prompt and the
// menu around it belong to file_menu.cpp.
//
// The input is read in 60000-byte blocks, the file opened again for every
// block and closed before the block is used; records are gathered into a
// fixed output buffer and written a buffer at a time, by a writer thread
// while the next buffer is filled (two buffers take turns). Memory does not
// grow with the input.
#include "maker/convert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/link_record.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/input.h"
#include "platform/queued_writer.h"
#include "ui/message_box.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kTab = 9, kLF = 10, kCR = 13, kCtrlZ = 26;
constexpr int kMaxChars = kLineWidth - 1;       // the lead cell takes position 1
constexpr int kTextTestBytes = 5999;            // bytes walked by the text test
constexpr int kLongestRun = 256;                // longest line the text test lets through
constexpr int kLinkTestRecords = 10;            // kind bytes looked at by the link-file test
// Records per output write (960,000 bytes), handed to the writer whole.
constexpr int kOutputRecords = 9600;
constexpr int64_t kWritesPerFlushStart = 2;  // writes (about 2 MB) per early flush start

// One UTF-8 sequence at a time, with what a byte did to it. Overlong forms,
// surrogates and code points past U+10FFFF are not UTF-8.
struct Utf8Decoder {
  enum Result { More, Done, Bad, BadByteUnused };
  int need = 0;
  uint32_t cp = 0, least = 0;

  Result Take(uint8_t b) {
    if (need == 0) {
      if (b < 0x80) {
        cp = b;
        return Done;
      }
      if (b >= 0xC2 && b <= 0xDF) return Start(1, b & 0x1F, 0x80);
      if (b >= 0xE0 && b <= 0xEF) return Start(2, b & 0x0F, 0x800);
      if (b >= 0xF0 && b <= 0xF4) return Start(3, b & 0x07, 0x10000);
      return Bad;
    }
    if ((b & 0xC0) != 0x80) {
      need = 0;
      return BadByteUnused;  // the sequence was cut; b begins something new
    }
    cp = cp << 6 | (b & 0x3F);
    if (--need) return More;
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return Bad;
    return Done;
  }

 private:
  Result Start(int n, uint32_t bits, uint32_t min) {
    need = n;
    cp = bits;
    least = min;
    return More;
  }
};

// Typographic characters that code page 437 lacks, and its nearest form
// of each: ASCII, a blank, the code page's bullet (F9h: 07h is the bell
// byte), or a few letters. The code page's own forms come first; these
// only fill its gaps, and everything else without a form becomes '?'.
struct NearestForm {
  char32_t cp;
  const char* form;
};
constexpr NearestForm kNearestForms[] = {
    {0x00A0, " "},    {0x2002, " "},    {0x2003, " "},    {0x2007, " "},    {0x2009, " "},
    {0x202F, " "},    {0x201C, "\""},   {0x201D, "\""},   {0x201E, "\""},   {0x201F, "\""},
    {0x2033, "\""},   {0x2018, "'"},    {0x2019, "'"},    {0x201A, "'"},    {0x201B, "'"},
    {0x2032, "'"},    {0x00B4, "'"},    {0x2039, "<"},    {0x203A, ">"},    {0x2010, "-"},
    {0x2011, "-"},    {0x2012, "-"},    {0x2013, "-"},    {0x2014, "-"},    {0x2015, "-"},
    {0x2212, "-"},    {0x2026, "..."},  {0x2022, "\xF9"}, {0x00D7, "x"},    {0x20AC, "EUR"},
    {0x00A9, "(c)"},  {0x00AE, "(R)"},  {0x2122, "TM"},
};

// The form stored for each character of the Basic Multilingual Plane, in
// one byte: 0 none ('?'), 1 to 31 a form of several characters (its index
// in Several), else the CP437 byte. One look-up a character.
struct Forms {
  uint8_t byCp[0x10000];
  const char* several[32] = {};
};

const Forms& CharacterForms() {
  static const Forms forms = [] {
    Forms f{};
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
      // A form that is a control byte would act as one (a form feed would
      // make a page break): none.
      const uint8_t b = UnicodeToCp437(cp);
      f.byCp[cp] = (b < 32 || (b == '?' && cp != '?')) ? 0 : b;
    }
    int n = 0;
    for (const NearestForm& k : kNearestForms) {
      if (k.form[1] == '\0') {
        f.byCp[k.cp] = static_cast<uint8_t>(k.form[0]);
      } else {
        f.several[++n] = k.form;
        f.byCp[k.cp] = static_cast<uint8_t>(n);
      }
    }
    return f;
  }();
  return forms;
}

// Whether bytes are UTF-8, a sequence cut by the end of the bytes allowed.
bool Utf8Prefix(const uint8_t* bytes, int32_t count) {
  Utf8Decoder d;
  for (int32_t i = 0; i < count; ++i) {
    Utf8Decoder::Result r = d.Take(bytes[i]);
    if (r == Utf8Decoder::Bad || r == Utf8Decoder::BadByteUnused) return false;
  }
  return true;
}

// Every kind byte examined (offsets 0, 100, ... 900 below the count) is 1.
bool LooksLikeLinkFile(const TextBlock& block) {
  for (int32_t i = 0; i < kLinkTestRecords && i * kRecordSize < block.count; ++i)
    if (block.bytes[i * kRecordSize] != 1) return false;
  return true;
}

// No line in the first 5999 bytes is longer than 256 characters. CR and LF
// both end a line; in UTF-8 a character's continuation bytes do not count.
bool PassesTextTest(const TextBlock& block) {
  const int32_t n = std::min<int32_t>(block.count, kTextTestBytes);
  const bool utf8 = Utf8Prefix(block.bytes, n);
  int run = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = block.bytes[i];
    if (c == kCR || c == kLF) run = 0;
    else if (utf8 && (c & 0xC0) == 0x80) continue;
    else if (++run > kLongestRun) return false;
  }
  return true;
}

// Reads block number n of the input into block: the file is opened,
// positioned, read and closed again. Returns the message of a failure, or
// nothing.
const char* ReadBlock(const std::string& name, int64_t n, TextBlock& block) {
  DosFile in;
  if (FileOpen(in, name, FileMode::Read, 1) != 0) return "Could not open file";
  ClosingFile closing(in);
  if (FileSeek(in, n * kTextBlockSize) != 0) return "Could not read file";
  int64_t got = 0;
  if (FileRead(in, block.bytes, kTextBlockSize, got) != 0) return "Could not read file";
  if (FileClose(in) != 0) return "Could not access file";
  block.count = static_cast<int32_t>(got);
  block.atEnd = got < kTextBlockSize;
  return nullptr;
}

// The conversion loop over the bytes of the input, block after block, in
// one pass. A text is UTF-8 when everything from its first non-ASCII byte
// to its end is; that is known only at the end, so from that byte on the
// text is converted as UTF-8, with the place marked: a byte that is not
// UTF-8 sends the conversion back to the mark (the records written since
// are cut off the output) to take the rest as plain bytes. Texts that are
// UTF-8 throughout, and texts whose first non-ASCII byte is already not
// UTF-8, are read once.
struct Converter {
  enum class Encoding { Undecided, Bytes, Utf8 };

  Converter(DosFile& out, uint8_t* buffer, uint8_t* spare)
      : output(out), writer(out, kWritesPerFlushStart), outBuffer(buffer), spareBuffer(spare) {}

  DosFile& output;
  // The disk is set to work on the output every 2 MB or so while the
  // conversion goes on, rather than all at the flush that ends it.
  QueuedFileWriter writer;
  uint8_t* outBuffer;    // being filled
  uint8_t* spareBuffer;  // with the writer, or free
  // The record being built goes straight into its place in the output
  // buffer (slot), character by character. A record is made by reusing the
  // one before: its bytes past the new characters are those of the record
  // before (last), copied when it ends. Building it apart and copying it
  // whole would read back bytes just stored, which stalls the processor.
  static constexpr int kTextAt = offsetof(LineRecord, text);
  LineRecord held = BlankRecord();  // the record before, once its place has gone to the writer
  const uint8_t* last = reinterpret_cast<const uint8_t*>(&held);
  uint8_t* slot = outBuffer;  // the record's place in outBuffer
  int fill = 0;               // characters in the record being built
  bool afterCR = false;               // an LF right now belongs to the CR before it
  bool writeFailed = false;
  int outCount = 0;
  int64_t recordsWritten = 0;  // records in the output file
  Encoding encoding = Encoding::Undecided;
  const Forms& forms = CharacterForms();
  int64_t unknown = 0;           // characters stored as '?' for want of a form
  int64_t firstUnknownLine = 0;  // the record that holds the first of them
  Utf8Decoder utf8;
  int64_t sequenceStart = 0;
  // The first non-ASCII byte: its input offset, and the record being built
  // and the output's length in records as they were there.
  struct Mark {
    int64_t at = -1;
    LineRecord record;
    int fill = 0;
    int64_t records = 0;
  } mark;
  int64_t goBackTo = -1;  // set when the input must be taken again from there

  // Hands the full part of the buffer to the writer and goes on in the
  // other; the record being built and the one before go along.
  void Flush() {
    const uint8_t* building = slot;
    if (outCount && !writeFailed) {
      if (!writer.Write(outBuffer, outCount)) {
        writeFailed = true;
      } else {
        recordsWritten += outCount;
        std::swap(outBuffer, spareBuffer);
      }
    }
    outCount = 0;
    if (last != reinterpret_cast<const uint8_t*>(&held)) std::memcpy(&held, last, kRecordSize);
    last = reinterpret_cast<const uint8_t*>(&held);
    if (fill) std::memmove(outBuffer, building, static_cast<size_t>(kTextAt + 1 + fill));
    slot = outBuffer;
  }

  // The record being built as it stands, its bytes past the characters
  // those of the record before.
  LineRecord InProgress() const {
    LineRecord r;
    std::memcpy(&r, last, kRecordSize);
    std::memcpy(r.text + 1, slot + kTextAt + 1, static_cast<size_t>(fill));
    return r;
  }

  // Everything handed over is in the file (or writeFailed says otherwise).
  void WaitForWrites() {
    if (!writer.Wait()) writeFailed = true;
  }

  void EndRecord() {
    slot[0] = last[0];  // the kind
    slot[1] = static_cast<uint8_t>(fill + 1);
    slot[kTextAt] = last[kTextAt];  // the lead cell
    // The bytes past the characters, sixteen at a time: the last sixteen
    // of the record lie past every character (kTextAt + kMaxChars + 1 <=
    // kRecordSize - 16), so they are copied whole, where the copies overlap too.
    static_assert(kTextAt + kMaxChars + 1 <= kRecordSize - 16);
    for (int o = kTextAt + fill + 1; o < kRecordSize - 16; o += 16) std::memcpy(slot + o, last + o, 16);
    std::memcpy(slot + kRecordSize - 16, last + kRecordSize - 16, 16);
    last = slot;
    fill = 0;
    slot += kRecordSize;
    if (++outCount == kOutputRecords) Flush();
  }

  // The wrap after 79 characters, and a form feed that begins a record
  // standing alone in it.
  void Store(uint8_t c) {
    if (fill == kMaxChars || (fill == 1 && slot[kTextAt + 1] == kFormFeed)) EndRecord();
    slot[kTextAt + ++fill] = c;
  }

  static bool Plain(uint8_t c) { return c >= 32 && c < 0x80; }

  // Copies the run of plain bytes from p, stopping at end at the latest, to
  // out; returns where the run stopped. Bytes up to limit (at or past end)
  // may be looked at, and up to 15 bytes past the run's end may be stored
  // at out (the caller's record has room for them: what lies past its
  // characters is written again when it ends). Sixteen bytes are tested
  // and copied at a time: this is most of the conversion's processor time.
  static const uint8_t* CopyPlainRun(const uint8_t* p, const uint8_t* end, const uint8_t* limit,
                                     uint8_t* out) {
#if defined(__SSE2__)
    const __m128i belowSpace = _mm_set1_epi8(31);
    while (p < end && limit - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
      // Signed compare: bytes of 0x80 and above count as negative.
      const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, belowSpace)));
      if (plain != 0xFFFF) return std::min(end, p + __builtin_ctz(~plain));
      p += 16;
      out += 16;
    }
#endif
    while (p < end && Plain(*p)) *out++ = *p++;
    return std::min(p, end);
  }

  // Takes bytes [from, count) of a block that starts at input offset
  // offset; stops early when the input is to be taken again (goBackTo).
  void Block(const uint8_t* bytes, int32_t count, int64_t offset, int32_t from) {
    int32_t i = from;
    while (i < count && goBackTo < 0) {
      const uint8_t c = bytes[i];
      if (afterCR) {
        afterCR = false;
        if (c == kLF) {
          ++i;
          continue;
        }
      }
      if (utf8.need == 0) {
        const int32_t j = Run(bytes, i, count);
        if (j != i) {
          i = j;
          continue;
        }
      }
      if (c >= 0x80 && encoding == Encoding::Utf8 && utf8.need == 0) {
        i += Character(bytes + i, count - i, offset + i);
        continue;
      }
      if (!Plain(c) || utf8.need) {
        Special(c, offset + i);
        ++i;
        continue;
      }
      // A run of printable ASCII goes in with one copy, up to the wrap. The
      // copy ends before the record's last 16 bytes (kTextAt + kMaxChars
      // + 15 < kRecordSize), so what it stores past the run stays inside.
      static_assert(kTextAt + kMaxChars + 15 < kRecordSize);
      Store(c);
      const int32_t end = std::min(count, i + 1 + (kMaxChars - fill));
      const int32_t j = static_cast<int32_t>(
          CopyPlainRun(bytes + i + 1, bytes + end, bytes + count, slot + kTextAt + fill + 1) - bytes);
      fill += j - i - 1;
      i = j;
    }
  }

  // The common case, in one tight loop: runs of printable ASCII, LF and
  // CR LF line ends and, in a text taken as UTF-8, its two- and three-byte
  // characters whose form is one byte or none ('?'), while they fit in the
  // record being built. The record's place and fill are held in locals:
  // stores of bytes may alias any member, so the compiler would read those
  // again after every byte. Sixteen bytes are tested and copied at a time,
  // and a character's two or three bytes are decoded without a branch on
  // its length: in a text with many such characters, the branches that
  // end each short run and tell the lengths apart cost most. Returns where
  // it stopped; everything else (a lone CR, the wrap, forms of several
  // characters, bytes that are not UTF-8) is left to the caller, one byte
  // at a time.
  int32_t Run(const uint8_t* bytes, int32_t i, int32_t count) {
    uint8_t* text = slot + kTextAt;
    int f = fill;
    const uint8_t* const form = forms.byCp;
    const bool utf8Text = encoding == Encoding::Utf8;
    // A form feed that begins the record stands alone: the caller's Store.
    if (f == 1 && text[1] == kFormFeed) return i;
    // The sixteen bytes stored at text + f + 1 stay inside the record
    // (kTextAt + kMaxChars + 15 < kRecordSize); what lies past its
    // characters is written again when it ends.
    static_assert(kTextAt + kMaxChars + 15 < kRecordSize);
    while (i < count && f < kMaxChars) {
      uint8_t c;
#if defined(__SSE2__)
      if (count - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + f + 1), v);
        // Signed compare: bytes of 0x80 and above count as negative.
        const unsigned other =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(31))));
        const int plain = __builtin_ctz(other | 0x10000);  // 16 when all are plain
        const int room = kMaxChars - f;
        if (plain >= room) {  // the wrap: the caller ends the record
          i += room;
          f = kMaxChars;
          break;
        }
        i += plain;
        f += plain;
        if (plain == 16) continue;
        c = bytes[i];
      } else
#endif
      {
        c = bytes[i];
        if (Plain(c)) {
          text[++f] = c;
          ++i;
          continue;
        }
      }
      if (c == kLF || (c == kCR && i + 1 < count && bytes[i + 1] == kLF)) {
        fill = f;
        EndRecord();  // may hand the buffer to the writer: the place moves
        text = slot + kTextAt;
        f = 0;
        i += c == kLF ? 1 : 2;
        continue;
      }
      if (!utf8Text || c < 0xC2 || c > 0xEF || count - i < 3) break;
      // Both readings are made and one is chosen; the third byte is read
      // also for a two-byte character (it lies inside the block).
      const uint32_t c1 = bytes[i + 1], c2 = bytes[i + 2];
      const bool three = c >= 0xE0;
      const uint32_t two = static_cast<uint32_t>(c & 0x1F) << 6 | (c1 & 0x3F);
      const uint32_t cp3 = static_cast<uint32_t>(c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F);
      const uint32_t cp = three ? cp3 : two;
      const bool tail = ((c2 & 0xC0) == 0x80) & (cp >= 0x800) & (cp - 0xD800 > 0x7FF) & (cp != 0xFEFF);
      const bool good = ((c1 & 0xC0) == 0x80) & (tail | (c < 0xE0));
      const uint8_t b = form[cp];
      if (!good || static_cast<uint8_t>(b - 1) < 31) break;  // forms of several characters
      // No form: '?', counted without a branch but for the first.
      const bool none = b == 0;
      if (none & (unknown == 0)) firstUnknownLine = recordsWritten + outCount + 1;
      unknown += none;
      text[++f] = none ? '?' : b;
      i += 2 + three;
    }
    fill = f;
    return i;
  }

  // A whole UTF-8 character that lies inside the block, decoded in one go;
  // anything else goes through the decoder a byte at a time. Returns the
  // bytes taken.
  int32_t Character(const uint8_t* p, int32_t left, int64_t at) {
    const uint8_t b = p[0];
    if (b >= 0xC2 && b <= 0xDF && left >= 2 && (p[1] & 0xC0) == 0x80) {
      StoreForm(forms.byCp[static_cast<uint32_t>(b & 0x1F) << 6 | (p[1] & 0x3F)]);
      return 2;
    }
    if (b >= 0xE0 && b <= 0xEF && left >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      const uint32_t cp = static_cast<uint32_t>(b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
        if (!(cp == 0xFEFF && at == 0)) StoreForm(forms.byCp[cp]);
        return 3;
      }
    }
    NonAscii(b, at);
    return 1;
  }

  void Special(uint8_t c, int64_t at) {
    if (c >= 0x80) {
      NonAscii(c, at);
      return;
    }
    if (utf8.need) {  // a sequence cut short: not UTF-8
      NotUtf8();
      return;
    }
    switch (c) {
      case kCR:
        EndRecord();
        afterCR = true;
        break;
      case kLF:
      case kCtrlZ:
        EndRecord();
        break;
      case kTab:
        for (int k = 0; k < 8; ++k) Store(' ');
        break;
      default:
        Store(c);
    }
  }

  void NonAscii(uint8_t c, int64_t at) {
    if (encoding == Encoding::Undecided) {
      // UTF-8 until a byte says otherwise. The output is written out to
      // here, so that going back cuts the file at a record.
      Flush();
      mark = {at, InProgress(), fill, recordsWritten};
      encoding = Encoding::Utf8;
    }
    if (encoding == Encoding::Bytes) {
      Store(c);
      return;
    }
    if (utf8.need == 0) sequenceStart = at;
    switch (utf8.Take(c)) {
      case Utf8Decoder::More:
        return;
      case Utf8Decoder::Bad:
      case Utf8Decoder::BadByteUnused:
        NotUtf8();
        return;
      case Utf8Decoder::Done:
        break;
    }
    StoreCharacter(utf8.cp, sequenceStart);
  }

  void StoreCharacter(uint32_t cp, int64_t at) {
    if (cp == 0xFEFF && at == 0) return;  // a byte order mark, not text
    StoreForm(cp < 0x10000 ? forms.byCp[cp] : 0);
  }

  // A character's form (CharacterForms): its byte, its several
  // characters, or '?', counted, with the line of the first.
  void StoreForm(uint8_t form) {
    if (form >= 32) {
      Store(form);
    } else if (form == 0) {
      Store('?');
      if (unknown++ == 0) firstUnknownLine = recordsWritten + outCount + 1;
    } else {
      for (const char* c = forms.several[form]; *c; ++c) Store(static_cast<uint8_t>(*c));
    }
  }

  // The text is not UTF-8: back to the mark, to go on as plain bytes.
  void NotUtf8() {
    encoding = Encoding::Bytes;
    utf8 = Utf8Decoder{};
    unknown = 0;  // bytes are stored as they are: nothing becomes '?'
    firstUnknownLine = 0;
    outCount = 0;
    WaitForWrites();
    if (recordsWritten > mark.records && !writeFailed) {
      if (FileSeek(output, mark.records) != 0 || FileTruncate(output) != 0) writeFailed = true;
      recordsWritten = mark.records;
    }
    held = mark.record;
    last = reinterpret_cast<const uint8_t*>(&held);
    fill = mark.fill;
    slot = outBuffer;
    std::memcpy(slot, &held, kRecordSize);
    afterCR = false;
    goBackTo = mark.at;
  }

  // The end of the input: the last record. False when the text turned out
  // not to be UTF-8 there (a sequence cut by the end) and the input is to
  // be taken again from goBackTo.
  bool Finish() {
    if (utf8.need) {
      NotUtf8();
      return false;
    }
    EndRecord();
    Flush();
    WaitForWrites();
    return true;
  }
};

// Characters that became '?': how many, and the line of the first.
std::string UnknownNotice(int64_t count, int64_t line) {
  if (count == 1) return "1 character became ?\non line " + std::to_string(line);
  return std::to_string(count) + " characters became ?\nfirst on line " + std::to_string(line);
}

void ShowPleaseWait(const std::string& outputName) {
  EraseMouseCursor();
  Window(1, 12, 80, 25);
  TextColor(15);
  TextBackground(Colours().BackgroundColour);
  ClrScr();
  Window(1, 1, 80, 25);
  GotoXY(15, 12);
  Write("Please Wait     Creating " + NameOnScreen(outputName) + " in current directory");
  DrawMouseCursor();
  Backend().Present();
}

}  // namespace

std::string LinkFileNameFor(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  std::string base(cut == std::string_view::npos ? name : name.substr(cut + 1));
  const size_t dot = base.find('.');
  if (dot == std::string::npos) return base + ".qdv";
  return base.substr(0, dot + 1) + "qdv";
}

namespace {

// The conversion proper, from the first block on: the output's question,
// its creation beside the old one and the loop over the blocks. Returns the
// failure's message, or nullptr.
const char* ConvertBlocks(const std::string& name, TextBlock& block, const std::string& outputName,
                          const ConversionHooks& hooks, ConversionResult& result) {
  result = ConversionResult::Failed;
  DosFile output;
  if (ExistsAsNonRegular(outputName)) return "Could not create file";  // a directory, FIFO or device is never replaced
  // A name that exists in any form is asked about, also one that cannot be read.
  bool exists = FileOpen(output, outputName, FileMode::Read, kRecordSize) == 0;
  if (exists) (void)FileClose(output);  // only opened to see that it is there
  exists = exists || FileExists(outputName);
  if (exists && !(hooks.replaceExisting && hooks.replaceExisting(outputName))) {
    result = ConversionResult::Declined;
    return nullptr;
  }

  // The new link file is written beside the old one and put in its place
  // only when complete: a failure or a kill on the way keeps the old one.
  if (hooks.creating) hooks.creating();
  std::string tempName;
  if (FileCreateReplacement(output, outputName, kRecordSize, tempName) != 0)
    return "Could not create file";
  if (hooks.started) hooks.started(outputName);

  const HeapMark mark = MarkHeap();
  auto* buffer = static_cast<uint8_t*>(HeapTake(kOutputRecords * kRecordSize));
  Converter cv(output, buffer, static_cast<uint8_t*>(HeapTake(kOutputRecords * kRecordSize)));
  const char* message = nullptr;
  int64_t blockNo = 0;  // the block in the buffer
  int32_t from = 0;     // where to take it up
  for (;;) {
    cv.Block(block.bytes, block.count, blockNo * kTextBlockSize, from);
    from = 0;
    if (cv.writeFailed) break;
    if (hooks.progress) hooks.progress(blockNo * kTextBlockSize + block.count);
    if (cv.goBackTo < 0) {
      if (!block.atEnd && block.count > 0) {
        if ((message = ReadBlock(name, ++blockNo, block)) != nullptr) break;
        if (block.count > 0) continue;
      }
      if (cv.Finish() || cv.writeFailed) break;
    }
    // Back to the first non-ASCII byte, read again only when its block is
    // no longer the one in the buffer.
    const int64_t back = cv.goBackTo;
    cv.goBackTo = -1;
    if (back / kTextBlockSize != blockNo) {
      blockNo = back / kTextBlockSize;
      if ((message = ReadBlock(name, blockNo, block)) != nullptr) break;
    }
    from = static_cast<int32_t>(back - blockNo * kTextBlockSize);
  }
  cv.WaitForWrites();  // before the buffers go back to the heap and the output is closed
  ReleaseHeap(mark);

  if (cv.writeFailed) message = "error writing file";
  if (!message) {
    const int r = FileCommitReplacement(output, tempName, outputName);
    if (r == 0) {
      result = ConversionResult::Done;
      if (cv.unknown > 0 && hooks.unknown) hooks.unknown(cv.unknown, cv.firstUnknownLine);
      return nullptr;
    }
    return r == doserr::WriteFault ? "error writing file" : "Could not create file";
  }
  FileDiscardReplacement(output, tempName);
  return message;
}

}  // namespace

ConversionResult ConvertTextFile(const std::string& name, const std::string& outputName,
                                 const ConversionHooks& hooks, const char*& message) {
  message = nullptr;
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower.find(".qdv") != std::string::npos) {
    message = "Not a DOS text file";
    return ConversionResult::Failed;
  }
  const HeapMark mark = MarkHeap();
  TextBlock block;
  block.bytes = static_cast<uint8_t*>(HeapTake(kTextBlockSize));
  DosFile in;
  int64_t got = 0;
  if (FileOpen(in, name, FileMode::Read, 1) != 0) {
    message = "Could not open file";
  } else if (FileRead(in, block.bytes, kTextBlockSize, got) != 0) {
    (void)FileClose(in);  // the read's failure is the one told
    message = "Could not access file";
  } else if (FileClose(in) != 0) {
    message = "Could not access file";
  } else {
    block.count = static_cast<int32_t>(got);
    block.atEnd = got < kTextBlockSize;
    if (block.count == 0) message = "File is empty";
    else if (LooksLikeLinkFile(block)) message = "This is a link file";
    else if (!PassesTextTest(block)) message = "Not a text file";
  }
  ConversionResult result = ConversionResult::Failed;
  if (!message) message = ConvertBlocks(name, block, outputName, hooks, result);
  ReleaseHeap(mark);
  return result;
}

void CheckTextFile(const std::string& name, std::string& outputName, bool& done) {
  outputName = LinkFileNameFor(name);
  ConversionHooks hooks;
  hooks.replaceExisting = [](const std::string& output) {
    return YesNoPrompt(NameOnScreen(output) + " Exists Overwrite?", 2);
  };
  hooks.creating = [] { SetTextCursorVisible(false); };
  hooks.started = [](const std::string& output) { ShowPleaseWait(output); };
  int64_t unknown = 0, firstUnknownLine = 0;
  hooks.unknown = [&](int64_t count, int64_t line) {
    unknown = count;
    firstUnknownLine = line;
  };
  const char* message = nullptr;
  const ConversionResult r = ConvertTextFile(name, outputName, hooks, message);
  done = r == ConversionResult::Done;
  if (message) MessageBox(message);
  if (done && unknown > 0) MessageBox(UnknownNotice(unknown, firstUnknownLine));
}
