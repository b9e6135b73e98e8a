// Byte-to-Unicode decoding for the 8-bit text of RTF documents: the single-byte code pages that
// \ansicpg, \cpg and \fcharset name, the Symbol font's own encoding, and charset-to-code-page lookup.
#pragma once

#include <cstdint>

namespace rtf {

// Code page numbers with a meaning of their own.
inline constexpr int CODE_PAGE_SYMBOL = 42;   // the Symbol font (\fcharset2)
inline constexpr int CODE_PAGE_UTF8 = 65001;  // raw UTF-8 text
inline constexpr int CODE_PAGE_DEFAULT = 1252;

// Returns the 128 code points of bytes 0x80 to 0xFF for a supported single-byte code page, or nullptr
// when the page is not one of them (double-byte pages, unknown numbers). Undefined bytes map to U+FFFD.
const char16_t *codePageUpperHalf(int codePage);

// The same pages ready for text in UTF-8: for each of the 256 bytes, its character's UTF-8 bytes in
// the entry's low three bytes (first byte lowest) and their count in the top byte. Control bytes
// other than the tab carry no text in RTF and have a count of 0. nullptr where codePageUpperHalf()
// gives nullptr. The tables are worked out when the program is compiled.
const std::uint32_t *codePageUtf8(int codePage);

// Returns the code page a font's \fcharset stands for, or 0 when the charset says "use the document's
// code page" (DEFAULT_CHARSET and unknown values).
int codePageForCharset(int charset);

// Maps a byte of the Symbol font to the Unicode character it draws; bytes without a glyph give U+FFFD.
char32_t symbolToUnicode(unsigned char byte);

// Decodes one byte in `codePage` (any but CODE_PAGE_UTF8): ASCII stays itself, the upper half goes
// through the page's table, and bytes of unsupported pages become U+FFFD.
char32_t decodeByte(int codePage, unsigned char byte);

} // namespace rtf
