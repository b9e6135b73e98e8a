// The sequential reader's text in pages that have no table of one character per byte: double-byte
// pages, whose lead byte waits in the reader's state for its trail, and the symbol fonts, whose
// codes go through each font's own table. The token loop brings text here; the scan never does.
#include "reader.h"

#include "dbcs.h"
#include "symbolfonts.h"

namespace rtf::detail {

// A byte of a page that textByte() has no table for. In a double-byte page a lead byte is kept
// until the next byte, which may come as a \'hh, a raw byte or a plain character alike.
void Reader::otherPageByte(int page, unsigned char b)
{
    if (isDoubleByteCodePage(page)) {
        if (isLeadByte(page, b)) {
            m_state.leadByte = b;
            return;
        }
        codePoint(decodeSingleByte(page, b));
        return;
    }
    if (isSymbolFontCodePage(page)) {
        codePoint(symbolFontByte(symbolFontOfCodePage(page), b));
        return;
    }
    codePoint(decodeByte(page, b));
}

// The byte after a lead byte. A pair the page does not define is one U+FFFD; an ASCII byte after
// the lead is then read on its own as well, so that the text after a stray lead byte survives.
void Reader::trailByte(int page, unsigned char b)
{
    const unsigned char lead = m_state.leadByte;
    m_state.leadByte = 0;
    const char32_t c = decodeDoubleByte(page, lead, b);
    codePoint(c);
    if (c == 0xFFFD && b < 0x80)
        codePoint(b);
}

// A lead byte that ended raw text. Writers that write a double-byte page's text as raw bytes
// (doxygen does) do not escape a trail byte that is a brace or a backslash (ボ is 0x83 0x7B, マ
// 0x83 0x7D, ソ 0x83 0x5C), and Windows reads it as the trail, as LibreOffice does: the byte after the
// lead is taken as its trail whatever it is, unless it starts an escape that may itself be the trail
// (\\, \{, \}, \'hh).
void Reader::takeRawTrail()
{
    const std::string_view input = m_tokenizer.input();
    const std::size_t p = m_tokenizer.position();
    if (p >= input.size())
        return;
    const char next = input[p];
    if (next == '\\') {
        const char after = p + 1 < input.size() ? input[p + 1] : '\0';
        if (p + 1 >= input.size() || after == '\\' || after == '{' || after == '}' || after == '\'')
            return;
    } else if (next != '{' && next != '}') {
        return;
    }
    const int page = codePage();
    if (!isDoubleByteCodePage(page) || decodeDoubleByte(page, m_state.leadByte, static_cast<unsigned char>(next)) == 0xFFFD)
        return;
    trailByte(page, static_cast<unsigned char>(next));
    m_tokenizer.setPosition(p + 1);
}

// A token other than text or a \'hh after a lead byte: the lead's character is cut off and becomes
// U+FFFD, before the token changes anything (a closing brace, a font). The escaped \\, \{ and \}
// are text bytes and may still be the trail.
void Reader::endLeadByte(const Token &token)
{
    if (token.kind == TokenKind::ControlSymbol && (token.byte == '\\' || token.byte == '{' || token.byte == '}'))
        return;
    replaceUnfinishedCharacter();
}

// A private-use \uN: in a symbol font, the character the font draws for it (Word writes a symbol
// font's byte b as U+F000 + b, OpenSymbol has glyphs of its own from U+E000); anywhere else the
// code stays as it is, for a font that may have a glyph there.
char32_t Reader::privateUseCharacter(char32_t cp)
{
    const int page = codePage();
    return isSymbolFontCodePage(page) ? symbolFontToUnicode(symbolFontOfCodePage(page), cp) : cp;
}

// A font table entry whose name is a symbol font's is read through that font's table, whatever its
// \fcharset or \cpg says: Wingdings written with \fcharset2, the symbol charset, is no Symbol. An
// entry of the symbol charset with another name is read through Symbol's table, the one most such
// fonts follow.
void Reader::readFontAsSymbolFont(FontEntry &font)
{
    if (const SymbolFont symbol = symbolFontForName(font.name); symbol != SymbolFont::None)
        font.codePage = symbolFontCodePage(symbol);
    font.symbolMapped = isSymbolFontCodePage(font.codePage);
}

} // namespace rtf::detail
