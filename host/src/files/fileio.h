// Low-level file operations shared by the scratch, work and system-file code: unique temporary
// files and positioned reads and writes that finish or say why not.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace host::fileio {

// Creates a new, empty file in `dir` whose name begins with `stem` and is unique; returns its
// descriptor (opened for reading and writing) and sets `path`, or -1 with errno set.
int createUniqueFile(const std::string& dir, const std::string& stem, std::string& path);
// As createUniqueFile, but the file gets the mode a new file of the user would (0666 less the
// umask), since it becomes the user's file when renamed over its target. Created exclusively,
// so neither a file nor a link already there under that name is ever opened.
int createSharedUniqueFile(const std::string& dir, const std::string& stem, std::string& path);
// The system's temporary folder.
std::string temporaryFolder();
// Writes all n bytes at offset; false on any failure (disk full included), errno set.
bool writeAt(int fd, const void* data, size_t n, off_t offset);
// Reads up to n bytes at offset; returns the count read (short only at the end of the file),
// or -1 on failure.
ssize_t readAt(int fd, void* data, size_t n, off_t offset);
// Removes a file if it exists; harmless when it does not.
void removeFile(const std::string& path);

}  // namespace host::fileio
