#pragma once
// The workbook file (.ss7): our own format.
//
// Layout (little-endian):
//   0  8  magic "SS7WBOOK"
//   8  2  format version (kSs7Version)
//  10  2  flags (0)
//  12  4  CRC-32 of the uncompressed body
//  16  8  size of the uncompressed body
//  24  8  size of the compressed body
//  32  .. the body, zlib-compressed
//
// The body is a sequence of records: a varint kind, a varint length, then
// that many bytes. Unknown kinds are skipped, so a newer file still loads.
// Settings records carry the member id they belong to, and settings of ids
// this version does not know are kept and written back. Everything the
// workbook holds travels: sheets, cells with values, formulas, notes, tags,
// pictures and list choices, styles, column, row and sheet settings, merged
// areas, page breaks, selection, named variables and workbook settings.
//
// A reader never trusts the file: sizes and counts are checked against what
// is left of the input, the decompressed body is capped, and any fault makes
// the load fail with a message while the target workbook stays as it was.

#include "grid/core/workbook.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace grid::io {

// Version 2: a percent cell keeps the fraction (0.125 for 12.5 %). Files of
// version 1 kept the percent number; they are read with the numbers of
// percent cells and the percent limits (368, 369) divided by 100.
inline constexpr uint16_t kSs7Version = 2;
inline constexpr size_t kSs7MaxBody = size_t(1) << 31;       // 2 GiB of records at most
inline constexpr size_t kSs7MaxFile = size_t(1) << 30;       // 1 GiB on disk at most

struct LoadResult {
    bool ok = false;
    std::string message;     // what went wrong (English, for logs and tests)
    size_t offset = 0;       // where in the body (or file) it went wrong
    explicit operator bool() const { return ok; }
};

// The file bytes of a workbook.
std::vector<uint8_t> saveSs7(const Workbook &wb);
// Reads file bytes into `target`, replacing its content only on success.
LoadResult loadSs7(std::span<const uint8_t> bytes, Workbook &target);
bool looksLikeSs7(std::span<const uint8_t> bytes);
// The uncompressed record body alone, without header, compression and
// checksum: lets tests and the fuzz target reach the record reader directly.
std::vector<uint8_t> encodeSs7Body(const Workbook &wb);
LoadResult loadSs7Body(std::span<const uint8_t> body, Workbook &target, uint16_t version = kSs7Version);

// Saves atomically (temporary sibling, flush, rename); the old file stays
// when anything fails.
bool saveSs7File(const Workbook &wb, const std::string &path, std::string *error = nullptr);
// Loads a workbook file or tab-separated text (recognised by content).
LoadResult loadWorkbookFile(const std::string &path, Workbook &target);
LoadResult loadWorkbookBytes(std::span<const uint8_t> bytes, Workbook &target);

} // namespace grid::io
