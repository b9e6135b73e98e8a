// The tokenizer's less frequent paths: control symbols and hex escapes. One pass over the bytes, no
// allocation, no look-back.
#include "tokenizer.h"

namespace rtf {

// The token path's copy of wordAt(), out of line: next() stays small.
Token Tokenizer::word(std::size_t offset)
{
    return wordAt(offset);
}

// `offset` is the backslash; no letter follows it.
Token Tokenizer::symbol(std::size_t offset)
{
    const auto *data = reinterpret_cast<const unsigned char *>(m_input.data());
    const std::size_t size = m_input.size();
    Token token;
    token.offset = offset;
    token.kind = TokenKind::ControlSymbol;
    m_pos = offset + 1;
    if (m_pos >= size) {
        token.truncated = true;
        return token;
    }

    const unsigned char first = data[m_pos];
    if (first == '\'') {
        ++m_pos;
        const int high = m_pos < size ? BYTE_CLASSES.hex[data[m_pos]] : -1;
        const int low = m_pos + 1 < size ? BYTE_CLASSES.hex[data[m_pos + 1]] : -1;
        if (high >= 0 && low >= 0) {
            token.kind = TokenKind::HexByte;
            token.byte = static_cast<unsigned char>(high * 16 + low);
            m_pos += 2;
            return token;
        }
        // Not two hex digits: an unknown symbol, and what follows is read again as ordinary input.
        token.byte = '\'';
        token.truncated = m_pos + 2 > size;
        return token;
    }

    // A backslash before a line end is an old spelling of \par; CR LF counts as one line end.
    if (first == '\r' || first == '\n') {
        token.byte = '\n';
        ++m_pos;
        if (first == '\r' && m_pos < size && data[m_pos] == '\n')
            ++m_pos;
        return token;
    }
    token.byte = first;
    ++m_pos;
    return token;
}

} // namespace rtf
