// Export: each input byte goes out through a table of its output form
// (UTF-8, and in HTML escaped), eight bytes stored at a time and the output
// pointer moved by the form's length, into a buffer written a megabyte at a
// time. The input is read ten thousand records at a time.
#include "maker/link_export.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "maker/file_words.h"
#include "platform/cp437.h"

namespace {

constexpr int kBlockRecords = 10000;
constexpr size_t kOutputBuffer = 1 << 20;

// A byte's output form, stored whole (8 bytes) and counted by len.
struct Form {
  char bytes[8];
  uint8_t len;
};
using FormTable = std::array<Form, 256>;

void Utf8Of(char32_t u, Form& f) {
  if (u < 0x80) {
    f.bytes[0] = static_cast<char>(u);
    f.len = 1;
  } else if (u < 0x800) {
    f.bytes[0] = static_cast<char>(0xC0 | (u >> 6));
    f.bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
    f.len = 2;
  } else {
    f.bytes[0] = static_cast<char>(0xE0 | (u >> 12));
    f.bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    f.bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
    f.len = 3;
  }
}

const FormTable& TextForms() {
  static const FormTable table = [] {
    FormTable t{};
    for (int b = 0; b < 256; ++b) Utf8Of(Cp437ToUnicode(static_cast<uint8_t>(b)), t[b]);
    return t;
  }();
  return table;
}

// Glyphs as in text; the characters that HTML gives a meaning to as
// references, quotes included so that the forms serve attributes too.
const FormTable& HtmlForms() {
  static const FormTable table = [] {
    FormTable t = TextForms();
    auto set = [&](char c, const char* ref) {
      Form& f = t[static_cast<uint8_t>(c)];
      f.len = static_cast<uint8_t>(std::strlen(ref));
      std::memcpy(f.bytes, ref, f.len);
    };
    set('&', "&amp;");
    set('<', "&lt;");
    set('>', "&gt;");
    set('"', "&quot;");
    set('\'', "&#39;");
    return t;
  }();
  return table;
}

inline char* Put(char* out, const Form& f) {
  std::memcpy(out, f.bytes, sizeof f.bytes);
  return out + f.len;
}

inline char* PutText(char* out, const char* s) {
  const size_t n = std::strlen(s);
  std::memcpy(out, s, n);
  return out + n;
}

inline char* PutNumber(char* out, int64_t v) {
  char digits[24];
  int n = 0;
  const bool negative = v < 0;
  uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (negative) *out++ = '-';
  while (n) *out++ = digits[--n];
  return out;
}

// Characters of the line at columns from..to; columns past its text are
// blanks, as on the screen.
char* PutColumns(char* out, const LineRecord& r, int from, int to, const FormTable& forms) {
  const int len = r.Length();
  for (int c = from; c <= to; ++c) out = Put(out, forms[c <= len ? r.At(c) : ' ']);
  return out;
}

// A program button's command as the launcher forms it: the characters it
// covers, a first one that is not printable ASCII taken as a blank, blanks
// around trimmed.
char* PutCommand(char* out, const LineRecord& r, int from, int to) {
  uint8_t raw[kLineWidth];
  int n = 0;
  for (int c = from; c <= to; ++c) raw[n++] = c <= r.Length() ? r.At(c) : ' ';
  if (n && (raw[0] < 0x20 || raw[0] > 0x7E)) raw[0] = ' ';
  int a = 0, b = n;
  while (a < b && raw[a] == ' ') ++a;
  while (b > a && raw[b - 1] == ' ') --b;
  const FormTable& forms = HtmlForms();
  for (int i = a; i < b; ++i) out = Put(out, forms[raw[i]]);
  return out;
}

// The title: valid UTF-8 kept, other bytes and control characters shown as
// the replacement character, then escaped.
std::string EscapedTitle(const std::string& name) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) out += kReplacement;
      else if (b == '&') out += "&amp;";
      else if (b == '<') out += "&lt;";
      else if (b == '>') out += "&gt;";
      else if (b == '"') out += "&quot;";
      else out += static_cast<char>(b);
      ++i;
      continue;
    }
    int need = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
    uint32_t cp = need == 1 ? b & 0x1F : need == 2 ? b & 0x0F : b & 0x07;
    bool ok = need > 0;
    for (int k = 1; ok && k <= need; ++k) {
      if (i + k >= name.size() || (static_cast<uint8_t>(name[i + k]) & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (static_cast<uint8_t>(name[i + k]) & 0x3F);
    }
    if (ok && ((need == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
               (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0x80 && cp < 0xA0)))
      ok = false;
    if (ok) {
      out.append(name, i, static_cast<size_t>(need) + 1);
      i += static_cast<size_t>(need) + 1;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

}  // namespace

size_t TextLine(const LineRecord& r, char* out) {
  if (r.IsPageBreak()) {
    out[0] = '\f';
    return 1;
  }
  const FormTable& forms = TextForms();
  const int len = r.Length();
  char* p = out;
  for (int c = len > 0 && r.At(1) == 0 ? 2 : 1; c <= len; ++c) p = Put(p, forms[r.At(c)]);
  return static_cast<size_t>(p - out);
}

size_t HtmlLine(const LineRecord& r, int64_t n, int64_t recordCount, char* out) {
  char* p = PutText(out, "<div id=\"L");
  p = PutNumber(p, n);
  if (r.IsPageBreak()) {
    p = PutText(p, "\" class=\"pb\"><hr></div>\n");
    return static_cast<size_t>(p - out);
  }
  *p++ = '"';
  *p++ = '>';
  const FormTable& forms = HtmlForms();
  // The links on the line in column order; one that leaves the line, covers
  // nothing or overlaps one before it is left out, as the screen cannot
  // show it either.
  const LinkSlot* links[3];
  int count = 0;
  for (int s = 1; s <= 3; ++s) {
    const LinkSlot& l = r.Slot(s);
    if (!l.Empty() && l.linkLength > 0 && l.startColumn >= 1 &&
        l.startColumn + l.linkLength - 1 <= kLineWidth)
      links[count++] = &l;
  }
  for (int i = 1; i < count; ++i)  // at most three: an insertion sort
    for (int j = i; j > 0 && links[j]->startColumn < links[j - 1]->startColumn; --j)
      std::swap(links[j], links[j - 1]);
  int column = 1;
  for (int i = 0; i < count; ++i) {
    const LinkSlot& l = *links[i];
    const int first = l.startColumn, last = l.startColumn + l.linkLength - 1;
    if (first < column) continue;
    p = PutColumns(p, r, column, first - 1, forms);
    const int32_t t = l.Target();
    const char* close;
    if (t == kProgramTarget) {
      p = PutText(p, "<button type=\"button\" title=\"");
      p = PutCommand(p, r, first, last);
      p = PutText(p, "\">");
      close = "</button>";
    } else if (t >= 1 && t <= recordCount) {
      p = PutText(p, "<a href=\"#L");
      p = PutNumber(p, t);
      p = PutText(p, "\">");
      close = "</a>";
    } else {
      p = PutText(p, "<span class=\"bad\" title=\"leads to record ");
      p = PutNumber(p, t);
      p = PutText(p, ", which the document does not have\">");
      close = "</span>";
    }
    p = PutColumns(p, r, first, last, forms);
    p = PutText(p, close);
    column = last + 1;
  }
  p = PutColumns(p, r, column, r.Length(), forms);
  p = PutText(p, "</div>\n");
  return static_cast<size_t>(p - out);
}

std::string HtmlHead(const std::string& title) {
  const std::string t = EscapedTitle(title);
  // The link screen's colours: white on black text, links black on cyan,
  // program buttons white on green, the selected link black on light grey,
  // the line a link leads to light blue.
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"generator\" content=\"quendal export\">\n"
         "<title>" + t + "</title>\n"
         "<style>\n"
         "html,body{margin:0;background:#000;color:#fff}\n"
         "body{padding:1em 0;font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;font-size:16px}\n"
         "header,main{width:80ch;margin:0 auto}\n"
         "header{background:#0aa;color:#000;white-space:pre;overflow:hidden;margin-bottom:.5em}\n"
         "main div{white-space:pre;height:1.25em;line-height:1.25em;overflow:hidden}\n"
         "main div:target{color:#55f}\n"
         "a{color:#000;background:#0aa;text-decoration:none}\n"
         "a:hover,a:focus{background:#aaa;outline:none}\n"
         "button{font:inherit;line-height:inherit;color:#fff;background:#0a0;border:0;margin:0;"
         "padding:0;white-space:pre;cursor:help;vertical-align:baseline}\n"
         "button:hover,button:focus{color:#00a;background:#aaa;outline:none}\n"
         ".bad{color:#fff;background:#a00}\n"
         "main div.pb{height:auto}\n"
         ".pb hr{border:0;border-top:1px solid #aaa;margin:.6em 0}\n"
         "</style>\n</head>\n<body>\n<header>" + t + "</header>\n<main>\n";
}

std::string HtmlTail() { return "</main>\n</body>\n</html>\n"; }

ExportFailure ExportLinkFile(const std::string& name, ExportFormat format, const std::string& title,
                             DosFile& out, const ByteProgress& progress) {
  DosFile in;
  int64_t size = 0;
  if (std::string why = OpenForReading(in, name, size); !why.empty()) return {why, false};
  const int64_t records = size / kRecordSize;
  auto block = std::make_unique<LineRecord[]>(kBlockRecords);
  const size_t room = format == ExportFormat::Html ? kMaxHtmlLine : kMaxTextLine;
  auto buffer = std::make_unique<char[]>(kOutputBuffer + room + 16);
  char* const start = buffer.get();
  char* p = start;
  ExportFailure failure;
  auto flush = [&] {
    if (p > start && failure.why.empty() && FileWrite(out, start, p - start) != 0)
      failure = {"cannot be written (disk full, or the reader went away)", true};
    p = start;
  };
  if (format == ExportFormat::Html) {
    const std::string head = HtmlHead(title);
    if (FileWrite(out, head.data(), static_cast<int64_t>(head.size())) != 0)
      failure = {"cannot be written (disk full, or the reader went away)", true};
  }
  int64_t n = 0;
  while (n < records && failure.why.empty()) {
    int64_t got = 0;
    const int64_t want = std::min<int64_t>(kBlockRecords, records - n);
    if (FileRead(in, block.get(), want * kRecordSize, got) != 0) {
      failure = {"cannot be read", false};
      break;
    }
    got /= kRecordSize;
    for (int64_t i = 0; i < got; ++i) {
      if (format == ExportFormat::Text) {
        // Line ends between records: the last record is the text's last
        // line, empty when the text ended with a line end.
        if (n + i > 0) *p++ = '\n';
        p += TextLine(block[i], p);
      } else {
        p += HtmlLine(block[i], n + i + 1, records, p);
      }
      if (p - start >= static_cast<ptrdiff_t>(kOutputBuffer)) flush();
    }
    n += got;
    if (got < want && failure.why.empty()) failure = {"became shorter while it was read", false};
    if (progress) progress(n * kRecordSize, size);
  }
  (void)FileClose(in);  // only read: what it held has been read or the failure told
  if (failure.why.empty() && format == ExportFormat::Html) {
    const std::string tail = HtmlTail();
    std::memcpy(p, tail.data(), tail.size());
    p += tail.size();
  }
  flush();
  return failure;
}
