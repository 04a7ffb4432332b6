// A link file as UTF-8 text or as one self-contained HTML page. Streams the
// document through fixed buffers; needs no screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/link_record.h"
#include "maker/link_check.h"
#include "platform/files.h"

enum class ExportFormat { Text, Html };

// Room one record's output can take, at most.
constexpr size_t kMaxTextLine = 4 * kLineWidth + 8;
constexpr size_t kMaxHtmlLine = 8192;

// The record's line as UTF-8 without its line end: a page-break line is a
// form feed, the lead cell's NUL is left out, any other NUL is a blank and
// the other characters are their code page 437 glyphs. out has room for
// kMaxTextLine bytes; returns the bytes written.
size_t TextLine(const LineRecord& r, char* out);
// The record's line as one HTML element with id L<n>, its links as anchors
// to L<target>, its program buttons as buttons with their command in the
// title, a target outside 1..recordCount marked as leading nowhere. out has
// room for kMaxHtmlLine bytes; returns the bytes written.
size_t HtmlLine(const LineRecord& r, int64_t n, int64_t recordCount, char* out);
// What comes before the first line and after the last; title is shown as is
// (any bytes: escaped, and made valid UTF-8).
std::string HtmlHead(const std::string& title);
std::string HtmlTail();

// Where an export failed: on the input or on the output.
struct ExportFailure {
  std::string why;  // empty: no failure
  bool onOutput = false;
};

// Writes the link file name to out (open for writing, 1-byte records) in
// format; the records are separated by line ends, so a text converted and
// exported comes back whole. title: the HTML page's title.
ExportFailure ExportLinkFile(const std::string& name, ExportFormat format, const std::string& title,
                             DosFile& out, const ByteProgress& progress);
