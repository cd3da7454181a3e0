#pragma once
// Record numbers and constants of the BIFF8 format shared by the reader and
// the writer (the reader also reads BIFF5 and BIFF7, whose records have the
// same numbers).

#include <cstddef>
#include <cstdint>

namespace grid::office {

namespace rec {
inline constexpr uint16_t Formula = 0x0006;
inline constexpr uint16_t Name = 0x0018;
inline constexpr uint16_t ShrFmla = 0x04BC;
inline constexpr uint16_t Array = 0x0221;
inline constexpr uint16_t Table = 0x0236;
inline constexpr uint16_t Eof = 0x000A;
inline constexpr uint16_t ExternSheet = 0x0017;
inline constexpr uint16_t ExternName = 0x0023;
inline constexpr uint16_t DateMode = 0x0022;
inline constexpr uint16_t FilePass = 0x002F;
inline constexpr uint16_t Font = 0x0031;
inline constexpr uint16_t Continue = 0x003C;
inline constexpr uint16_t Window1 = 0x003D;
inline constexpr uint16_t Pane = 0x0041;
inline constexpr uint16_t CodePage = 0x0042;
inline constexpr uint16_t DefColWidth = 0x0055;
inline constexpr uint16_t ColInfo = 0x007D;
inline constexpr uint16_t BoundSheet = 0x0085;
inline constexpr uint16_t Palette = 0x0092;
inline constexpr uint16_t MulRk = 0x00BD;
inline constexpr uint16_t MulBlank = 0x00BE;
inline constexpr uint16_t Xf = 0x00E0;
inline constexpr uint16_t MergeCells = 0x00E5;
inline constexpr uint16_t Sst = 0x00FC;
inline constexpr uint16_t LabelSst = 0x00FD;
inline constexpr uint16_t ExtSst = 0x00FF;
inline constexpr uint16_t SupBook = 0x01AE;
inline constexpr uint16_t Dimensions = 0x0200;
inline constexpr uint16_t Blank = 0x0201;
inline constexpr uint16_t Number = 0x0203;
inline constexpr uint16_t Label = 0x0204;
inline constexpr uint16_t BoolErr = 0x0205;
inline constexpr uint16_t String = 0x0207;
inline constexpr uint16_t Row = 0x0208;
inline constexpr uint16_t RString = 0x00D6;
inline constexpr uint16_t Bof = 0x0809;
inline constexpr uint16_t Window2 = 0x023E;
inline constexpr uint16_t DefaultRowHeight = 0x0225;
inline constexpr uint16_t Rk = 0x027E;
inline constexpr uint16_t Style = 0x0293;
inline constexpr uint16_t Format = 0x041E;
} // namespace rec

// Largest payload of one record.
inline constexpr size_t kMaxRecord = 8224;
// Column widths in the file include the cell padding (5 pixels of a 7-pixel
// digit); the grid counts characters without it.
inline constexpr double kColumnPadding = 5.0 / 7.0;

// The standard palette of colour indexes 8..63 as 0x00BBGGRR.
inline constexpr uint32_t kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
    0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,
    0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC,
    0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080, 0x808000, 0xFF0000,
    0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696,
    0x663300, 0x669933, 0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333,
};

} // namespace grid::office
