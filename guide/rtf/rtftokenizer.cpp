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
    std::size_t length = 0;
    bool lettersDone = false;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        if (size - start >= 16) {
            length = wide::leadingInRange16(data + start, 'a', 'z', true);
            if (length < 16) {
                const std::uint64_t low = wide::firstBytes(wide::load8(data + start), length);
                const std::uint64_t high = length > 8 ? wide::firstBytes(wide::load8(data + start + 8), length - 8) : 0;
                token.hash = wordHashOf(low, high, length, {});
                lettersDone = true;
            }
        }
    }
#endif
    if (!lettersDone) {
        length = 0;
        while (start + length < size && (BYTE_CLASSES.kind[data[start + length]] & ByteClasses::Letter))
            ++length;
        token.hash = wordHash(std::string_view(m_input.data() + start, length));
    }
    m_pos = start + length;
    token.overlong = length > MAX_WORD_LENGTH;
    token.text = std::string_view(m_input.data() + start, token.overlong ? MAX_WORD_LENGTH : length);

    bool negative = false;
    if (m_pos + 1 < size && data[m_pos] == '-' && (BYTE_CLASSES.kind[data[m_pos + 1]] & ByteClasses::Digit)) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < size && (BYTE_CLASSES.kind[data[m_pos]] & ByteClasses::Digit)) {
        bool parsed = false;
#if defined(__SSE2__)
        if constexpr (std::endian::native == std::endian::little) {
            if (size - m_pos >= 16) {
                const std::size_t count = wide::leadingInRange16(data + m_pos, '0', '9');
                if (count <= 8) {
                    // Eight digits stay below 10^8, far inside 32 bits: nothing to saturate.
                    const auto value = static_cast<std::int32_t>(wide::digitsValue(wide::load8(data + m_pos), count));
                    token.parameter = negative ? -value : value;
                    m_pos += count;
                    parsed = true;
                }
            }
        }
#endif
        if (!parsed) {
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
        }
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
