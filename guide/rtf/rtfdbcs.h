// Decoding of the double-byte code pages East Asian documents are written in: 932 (Japanese), 936
// (Simplified Chinese), 949 (Korean) and 950 (Traditional Chinese), in the form Windows converts them.
// A lead byte and the trail byte after it make one character; every other byte stands alone.
#pragma once

namespace rtf {

struct DoubleBytePage;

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

// What one byte given to a DoubleByteDecoder completes: none, one character, or two (U+FFFD for a
// lead byte whose pair failed, then the ASCII byte that followed it).
struct DecodedBytes {
    int count = 0;
    char32_t chars[2] = {};
};

// Decodes bytes that arrive one at a time, as a reader meets them in \'hh escapes and text, holding
// a lead byte until its trail comes. A lead followed by a byte that makes no pair gives U+FFFD; that
// byte is read again on its own when it is ASCII (so text and markup after a stray lead survive) and
// is taken as the failed pair's trail otherwise. Works for any code page: bytes of single-byte pages
// go through decodeByte().
class DoubleByteDecoder {
public:
    explicit DoubleByteDecoder(int codePage = 0);

    // Starts again in another code page, dropping a lead byte left waiting.
    void reset(int codePage);

    DecodedBytes push(unsigned char byte);

    // True while a lead byte waits for its trail.
    bool waiting() const { return m_lead != 0; }

    // Ends the byte run (the text turns to Unicode or markup, the group closes): a lead byte still
    // waiting gives U+FFFD, which is returned; 0 when none waits.
    char32_t finish();

private:
    int m_codePage;
    const DoubleBytePage *m_page; // null for pages that are not double-byte
    unsigned char m_lead = 0;
};

} // namespace rtf
