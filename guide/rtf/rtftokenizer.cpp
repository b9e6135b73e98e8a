// The tokenizer: one pass over the bytes, no allocation, no look-back.
#include "rtftokenizer.h"

#include <cstring>

namespace rtf {

namespace {

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes that end a text run.
bool endsText(unsigned char c)
{
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

} // namespace

Token Tokenizer::next()
{
    const auto *data = reinterpret_cast<const unsigned char *>(m_input.data());
    const std::size_t size = m_input.size();

    while (m_pos < size && (data[m_pos] == '\r' || data[m_pos] == '\n'))
        ++m_pos;

    Token token;
    token.offset = m_pos;
    if (m_pos >= size) {
        token.kind = TokenKind::End;
        return token;
    }

    const unsigned char c = data[m_pos];
    if (c == '{' || c == '}') {
        token.kind = c == '{' ? TokenKind::GroupOpen : TokenKind::GroupClose;
        ++m_pos;
        return token;
    }

    if (c != '\\') {
        std::size_t end = m_pos + 1;
        while (end < size && !endsText(data[end]))
            ++end;
        token.kind = TokenKind::Text;
        token.text = m_input.substr(m_pos, end - m_pos);
        m_pos = end;
        return token;
    }

    // A backslash: control word, control symbol or hex escape.
    ++m_pos;
    if (m_pos >= size) {
        token.kind = TokenKind::ControlSymbol;
        token.truncated = true;
        return token;
    }

    const unsigned char first = data[m_pos];
    if (isLetter(first)) {
        const std::size_t start = m_pos;
        while (m_pos < size && isLetter(data[m_pos]))
            ++m_pos;
        const std::size_t length = m_pos - start;
        token.kind = TokenKind::ControlWord;
        token.overlong = length > MAX_WORD_LENGTH;
        token.text = m_input.substr(start, token.overlong ? MAX_WORD_LENGTH : length);

        bool negative = false;
        if (m_pos + 1 < size && data[m_pos] == '-' && isDigit(data[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        if (m_pos < size && isDigit(data[m_pos])) {
            // Accumulate as a negative number so that the most negative value fits too.
            std::int64_t value = 0;
            bool saturated = false;
            while (m_pos < size && isDigit(data[m_pos])) {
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
                token.parameter = saturated || -value > MAX_PARAMETER ? MAX_PARAMETER
                                                                      : static_cast<std::int32_t>(-value);
            token.hasParameter = true;
        }
        // One space is the word's delimiter and belongs to it; any other byte stays for the next token.
        if (m_pos < size && data[m_pos] == ' ')
            ++m_pos;
        return token;
    }

    if (first == '\'') {
        ++m_pos;
        const int high = m_pos < size ? hexValue(data[m_pos]) : -1;
        const int low = m_pos + 1 < size ? hexValue(data[m_pos + 1]) : -1;
        if (high >= 0 && low >= 0) {
            token.kind = TokenKind::HexByte;
            token.byte = static_cast<unsigned char>(high * 16 + low);
            m_pos += 2;
            return token;
        }
        // Not two hex digits: an unknown symbol, and what follows is read again as ordinary input.
        token.kind = TokenKind::ControlSymbol;
        token.byte = '\'';
        token.truncated = m_pos + 2 > size;
        return token;
    }

    token.kind = TokenKind::ControlSymbol;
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

std::size_t Tokenizer::skip(std::size_t count)
{
    const std::size_t available = m_input.size() - m_pos;
    const std::size_t skipped = count < available ? count : available;
    m_pos += skipped;
    return skipped;
}

} // namespace rtf
