// Checking a link file for the faults that make a document misbehave: a
// size that is not whole records, length bytes past the line, links whose
// columns leave the line or overlap, targets that lead nowhere, program
// buttons without a command. Reads only; needs no screen.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "document/link_record.h"

// One problem, where an editor should jump to: record number (from 1) and
// the link's first column, or 1.
struct CheckProblem {
  int64_t record = 0;
  int column = 1;
  std::string text;
};

using ProblemReport = std::function<void(const CheckProblem&)>;
// Bytes done of the total, now and then, for a progress display.
using ByteProgress = std::function<void(int64_t done, int64_t total)>;

// The problems of record n of a document of recordCount records, in the
// order kind, length, then slot by slot (columns, target, command), then
// overlaps. Returns how many it reported.
int CheckLinkRecord(const LineRecord& r, int64_t n, int64_t recordCount, const ProblemReport& report);

// Reads the link file name from start to end in fixed blocks, reporting
// every problem in record order (a partial record at the end last, and
// never read). Returns an empty text when the file was read whole, or why
// it could not be. problems counts the reports.
std::string CheckLinkFile(const std::string& name, const ProblemReport& report,
                          const ByteProgress& progress, int64_t& problems);
