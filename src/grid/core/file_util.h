#pragma once
// Whole-file reads with a size cap and atomic whole-file writes: the bytes go
// to a temporary sibling, are flushed to disk and renamed over the target, so
// a failed write leaves the old file as it was.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace grid {

bool writeFileAtomic(const std::string &path, std::span<const uint8_t> data, std::string *error = nullptr);
// False when the file cannot be read or is larger than maxBytes.
bool readFileCapped(const std::string &path, size_t maxBytes, std::vector<uint8_t> &out,
                    std::string *error = nullptr);

} // namespace grid
