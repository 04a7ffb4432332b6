// Printing a document: P on the link screen (and in the viewer) sends the
// text of every line of the link file to the printer stream, a page-break
// line as a bare form feed, and ejects the last page.
#pragma once
#include <string>

// Asks "Print the Document?" and prints the link file from disk, one
// record at a time. A key stops the job after the current line; every
// failure ends it with its message. The caller's cursor is put back.
void PrintDocument(const std::string& fileName);
