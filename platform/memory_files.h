// Files kept in memory under the file layer, for tests and fuzz targets: a
// tree of folders and files behind the same calls as the real system, so
// that everything above the seam runs as it does on a disk, without the
// cost of one. No symbolic links; one owner (this process's user); a file
// stays readable through handles open on it after it is removed or renamed
// over, as on a disk. A file cannot grow past kMemoryFileLimit bytes (a
// write beyond fails as a full disk would).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr size_t kMemoryFileLimit = size_t{64} << 20;

// Installs the memory files as the file layer's system, empty but for
// folder (an absolute name, made with its parents), which becomes the
// current folder. Every call starts again from nothing.
void UseMemoryFiles(std::string_view folder);
// The real files again.
void UseRealFiles();
bool UsingMemoryFiles();

// For harnesses, outside the file layer (no failure switch, no count of
// changes): puts a file (its folder must exist), reads one ("" when there
// is none), and lists the files under a folder, deepest too, as names
// relative to it with their bytes, sorted by name.
bool MemoryPutFile(std::string_view name, std::string_view bytes);
std::string MemoryFileBytes(std::string_view name);
std::vector<std::pair<std::string, std::string>> MemoryFilesUnder(std::string_view folder);
