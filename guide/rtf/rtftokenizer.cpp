// The tokenizer's less frequent paths: control words with their parameters, control symbols and
// hex escapes. One pass over the bytes, no allocation, no look-back.
#include "rtftokenizer.h"

namespace rtf {

// `offset` is the backslash; a letter follows it.
Token Tokenizer::word(std::size_t offset)
{
    const auto *data = reinterpret_cast<const unsigned char *>(m_input.data());
    const std::size_t size = m_input.size();
    Token token;
    token.offset = offset;
    token.kind = TokenKind::ControlWord;

    const std::size_t start = offset + 1;
    m_pos = start;
    std::uint32_t hash = 2166136261u;
    while (m_pos < size && (BYTE_CLASSES.kind[data[m_pos]] & ByteClasses::Letter)) {
        hash = (hash ^ data[m_pos]) * 16777619u;
        ++m_pos;
    }
    const std::size_t length = m_pos - start;
    token.overlong = length > MAX_WORD_LENGTH;
    token.hash = hash;
    token.text = std::string_view(m_input.data() + start, token.overlong ? MAX_WORD_LENGTH : length);

    bool negative = false;
    if (m_pos + 1 < size && data[m_pos] == '-' && (BYTE_CLASSES.kind[data[m_pos + 1]] & ByteClasses::Digit)) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < size && (BYTE_CLASSES.kind[data[m_pos]] & ByteClasses::Digit)) {
        // Accumulate as a negative number so that the most negative value fits too; digits past
        // the 32-bit range are still consumed, the value saturates.
        std::int64_t value = 0;
        bool saturated = false;
        while (m_pos < size && (BYTE_CLASSES.kind[data[m_pos]] & ByteClasses::Digit)) {
            if (!saturated) {
                value = value * 10 - (data[m_pos] - '0');
                if (value < MIN_PARAMETER)
                    saturated = true;
            }
            ++m_pos;
        }
        if (negative)
            token.parameter = saturated ? MIN_PARAMETER : static_cast<std::int32_t>(value);
        else
            token.parameter = saturated || -value > MAX_PARAMETER ? MAX_PARAMETER : static_cast<std::int32_t>(-value);
        token.hasParameter = true;
    }
    // One space is the word's delimiter and belongs to it; any other byte stays for the next token.
    if (m_pos < size && data[m_pos] == ' ')
        ++m_pos;
    return token;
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
