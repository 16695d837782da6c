#pragma once
// Writes a standard zip archive holding one file, compressed with deflate:
// the form of the rotated log archives.
#include <string>

namespace plat {

// Creates (or replaces) `archivePath` holding `sourcePath` under the entry
// name `entryName`. Throws EInOutError with the library's message.
void ZipSingleFile(const std::string& archivePath, const std::string& sourcePath, const std::string& entryName);

}  // namespace plat
