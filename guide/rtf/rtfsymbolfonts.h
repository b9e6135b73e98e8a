// The symbol fonts word processors draw bullets and signs with (Symbol, Wingdings, Wingdings 2 and 3,
// Webdings, OpenSymbol) and the Unicode characters their codes stand for, each font through its own
// table, so that a reader can show such text in any font that has the characters.
#pragma once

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

} // namespace rtf
