// File failures in plain words, for the reports of the command line.
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

// What a DOS error number means, in a few words ("no such file").
std::string FileErrorWords(int dosError);
// Why name is no regular file, or an empty text when it is one or does not exist.
std::string NotRegularWords(const std::string& name);
// Opens name for reading as a file of bytes and tells its size. Returns an
// empty text, or why it cannot be read (a folder, a FIFO, missing, ...).
std::string OpenForReading(DosFile& f, const std::string& name, int64_t& size);
