#pragma once
// Character helpers of the component text format: the Windows Cyrillic code
// page (1251) that 8-bit strings are written in, and UTF-8, which is what
// every text inside the program is. Both come from the charset library that
// the engine uses as well.

#include "charset/utf8.h"
#include "charset/windows1251.h"

namespace streaming {

using charset::appendUtf8;
using charset::decodeWindows1251;
using charset::encodeWindows1251;
using charset::isValidUtf8;
using charset::nextUtf8;
using charset::windows1251ToUnicode;

} // namespace streaming
