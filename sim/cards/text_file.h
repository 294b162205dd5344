// The virtual unit's files (card files, the EEPROM image): read whole, refused clearly when they
// are not a regular file, and written so that each is either the new content or the old one, never
// a part of either, whatever happens during the save (a full disk, a stop).
#pragma once

#include <cstddef>
#include <string>

namespace vemo::sim {

// The largest file read: far more than any card holds.
inline constexpr std::size_t kMaxTextFile = 16 * 1024 * 1024;

// The whole content of the regular file `path`; false with `error` naming the file and the
// system's reason (a folder, a device, a file too large) otherwise.
bool read_text_file(const std::string& path, std::string& content, std::string& error);

// Writes `content` to a temporary file in the folder of `path`, flushes it to the disk and renames
// it over `path`.  On any failure the file at `path` is as it was, the temporary file is gone and
// `error` says which file and the system's reason.  A symbolic link is followed, so the file it
// points to is replaced; anything but a regular file at `path` is refused.
bool write_file_atomically(const std::string& path, const std::string& content, std::string& error);

}  // namespace vemo::sim
