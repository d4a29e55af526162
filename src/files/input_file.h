#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "envelope/byte_source.h"

namespace morvelin::files {

// Opens `path` for reading, front to back, in binary mode; errors name it as
// the user gave it. A regular file is read in place: its size is taken as it
// is opened and bytes it gains later are not read, so a growing file gives a
// consistent prefix. Any other source (a pipe, a FIFO, a device) is read to
// its end first, the first few megabytes in memory and the rest in an
// unnamed temporary file, so memory stays small whatever it holds; like other
// tools, opening a FIFO waits for a writer. A source of more than `max_bytes`
// is refused: a regular file from its size, any other once it has passed the
// limit.
std::unique_ptr<envelope::ByteSource> OpenInput(const std::filesystem::path& path,
                                                std::int64_t max_bytes);

// The same for the process's standard input, named "standard input". A
// regular file there is read from where the process was given it, as `cat`
// reads it: `(head -c 44 >/dev/null; morvelin-convert -) < sound.wav`
// converts what follows the first 44 bytes.
std::unique_ptr<envelope::ByteSource> OpenStandardInput(std::int64_t max_bytes);

// Every byte of the regular file at `path`, at most `max_bytes` of them;
// anything else (a folder, a FIFO, a device, a socket) is refused at once,
// without waiting for it.
std::vector<std::uint8_t> LoadWholeFile(const std::filesystem::path& path, std::int64_t max_bytes);

}  // namespace morvelin::files
