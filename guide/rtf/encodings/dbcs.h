// Decoding of the double-byte code pages East Asian documents are written in: 932 (Japanese), 936
// (Simplified Chinese), 949 (Korean) and 950 (Traditional Chinese), in the form Windows converts them.
// A lead byte and the trail byte after it make one character; every other byte stands alone.
#pragma once

namespace rtf {

// True for 932, 936, 949 and 950.
bool isDoubleByteCodePage(int codePage);

// True when `byte` opens a pair in `codePage`: the lead ranges Windows gives each page, including
// leads whose pairs are all undefined. False for every byte of a page that is not double-byte.
bool isLeadByte(int codePage, unsigned char byte);

// The character of the pair `lead` `trail`, or U+FFFD when the page defines none there (also when
// `lead` is no lead byte or `codePage` is not double-byte).
char32_t decodeDoubleByte(int codePage, unsigned char lead, unsigned char trail);

// The character of a byte that stands alone in a double-byte page: ASCII is itself, 932's 0xA1-0xDF
// are the half-width katakana, 936's 0x80 is the euro sign; a lead byte on its own and undefined
// bytes give U+FFFD. For other pages this is decodeByte().
char32_t decodeSingleByte(int codePage, unsigned char byte);

} // namespace rtf
