// The symbol fonts word processors draw bullets and signs with (Symbol, Wingdings, Wingdings 2 and 3,
// Webdings, OpenSymbol) and the Unicode characters their codes stand for, each font through its own
// table, so that a reader can show such text in any font that has the characters.
#pragma once

#include "codepages.h"

#include <string_view>

namespace rtf {

enum class SymbolFont {
    None,
    Symbol,
    Wingdings,
    Wingdings2,
    Wingdings3,
    Webdings,
    OpenSymbol,
};

// The symbol font a font table entry names, matched without regard to case or surrounding spaces
// ("StarSymbol" is OpenSymbol's former name); None for every other font.
SymbolFont symbolFontForName(std::string_view fontName);

// The character `code` draws in `font`. For the 8-bit fonts a code is either a byte 0x20-0xFF or the
// private-use form U+F020-U+F0FF that Word writes for byte (code - 0xF000); codes the font draws no
// known character for give U+FFFD. OpenSymbol's own private-use codes (U+E000 up) are mapped the same
// way. Every other code is already Unicode and is returned unchanged, as it is for SymbolFont::None.
char32_t symbolFontToUnicode(SymbolFont font, char32_t code);

// A bullet in the private-use form U+F020-U+F0FF whose font is not known (a list level whose font
// the font table lacks): Symbol's bullet for U+F0B7, the character Wingdings draws for any other
// code, as Word's bullets are nearly always one of those two. U+FFFD where Wingdings draws nothing;
// every other code is returned unchanged.
char32_t privateUseBullet(char32_t code);

// The reader reads a symbol font's text in a code page of its own, so that one number says how a
// font's bytes are read: CODE_PAGE_SYMBOL for Symbol and the numbers right after it for the others,
// which no real code page has. symbolFontCodePage() is 0 for SymbolFont::None;
// symbolFontOfCodePage() is None for every other page.
inline constexpr int SYMBOL_FONT_COUNT = 6;

constexpr bool isSymbolFontCodePage(int codePage)
{
    return static_cast<unsigned>(codePage) - static_cast<unsigned>(CODE_PAGE_SYMBOL) < SYMBOL_FONT_COUNT;
}

constexpr int symbolFontCodePage(SymbolFont font)
{
    return font == SymbolFont::None ? 0 : CODE_PAGE_SYMBOL + static_cast<int>(font) - static_cast<int>(SymbolFont::Symbol);
}

constexpr SymbolFont symbolFontOfCodePage(int codePage)
{
    return isSymbolFontCodePage(codePage)
               ? static_cast<SymbolFont>(codePage - CODE_PAGE_SYMBOL + static_cast<int>(SymbolFont::Symbol))
               : SymbolFont::None;
}
static_assert(symbolFontCodePage(SymbolFont::OpenSymbol) == CODE_PAGE_SYMBOL + SYMBOL_FONT_COUNT - 1,
              "every symbol font has a page of its own");

// The character a byte of a symbol font's text draws: control bytes stay themselves, the others go
// through the font's table. OpenSymbol has no 8-bit layout of its own (it is a Unicode font whose
// own glyphs sit in the private-use area), so its bytes are read as Windows-1252.
char32_t symbolFontByte(SymbolFont font, unsigned char byte);

} // namespace rtf
