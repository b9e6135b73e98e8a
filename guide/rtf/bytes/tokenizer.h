// First layer of the RTF reader: cuts a byte string into tokens (group braces, control words and
// symbols, hex escapes, text runs), each with the byte offset where it starts. It knows nothing of
// what the words mean; the reader (rtfreader.h) gives them meaning.
#pragma once

#include "bytes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtf {

enum class TokenKind : std::uint8_t {
    GroupOpen,     // {
    GroupClose,    // }
    ControlWord,   // \name or \nameN, e.g. \b0, \u-3913
    ControlSymbol, // \ and one non-letter, e.g. \~ \{ \*; a backslash before CR or LF gives '\n'
    HexByte,       // \'hh
    Text,          // a run of plain bytes, without CR and LF
    End,           // end of input
};

// A control word name holds at most this many letters; longer runs of letters are still consumed
// whole but come out flagged `overlong`, so the reader can ignore them as the unknown words they are.
inline constexpr std::size_t MAX_WORD_LENGTH = 32;

// Parameters are kept within 32 bits: digits beyond that saturate instead of overflowing, so
// "\fs99999999999" reads as the largest value rather than wrapping into a negative one.
inline constexpr std::int32_t MAX_PARAMETER = 2147483647;
inline constexpr std::int32_t MIN_PARAMETER = -2147483647 - 1;

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t offset = 0;    // byte offset of the token's first byte in the input
    std::string_view text;     // ControlWord: the name; Text: the bytes
    std::int32_t parameter = 0;
    std::uint32_t hash = 0;    // ControlWord: wordHash() of the name, computed while reading it
    std::uint64_t key = 0;     // ControlWord: wordKey() of the name
    bool hasParameter = false;
    bool overlong = false;     // ControlWord longer than MAX_WORD_LENGTH
    bool truncated = false;    // the input ended inside this token (a lone "\" or "\'h")
    unsigned char byte = 0;    // ControlSymbol: the symbol; HexByte: the decoded byte
};

// wordHash() from the name's first sixteen letters as two little-endian words (zero beyond the
// name), its length, and the letters after the sixteenth.
constexpr std::uint32_t wordHashOf(std::uint64_t low, std::uint64_t high, std::size_t length, std::string_view rest)
{
    std::uint64_t h = (low ^ length) * 0x9E3779B97F4A7C15ULL + high * 0xC2B2AE3D27D4EB4FULL;
    for (char c : rest)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return static_cast<std::uint32_t>(h >> 32);
}

// The hash of a control word's name, which the tokenizer computes from the letters it has read and
// the reader's word table is keyed by. The first sixteen letters count as two little-endian words,
// so that the tokenizer gets the hash of a name of any usual length from two loads and a mask,
// without a loop over its letters; letters beyond them, rare in real words, are mixed in one by one.
constexpr std::uint32_t wordHash(std::string_view name)
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::size_t i = 0; i < name.size() && i < 16; ++i) {
        const std::uint64_t letter = static_cast<unsigned char>(name[i]);
        if (i < 8)
            low |= letter << (8 * i);
        else
            high |= letter << (8 * (i - 8));
    }
    return wordHashOf(low, high, name.size(), name.size() > 16 ? name.substr(16) : std::string_view());
}

// A name of one to eight letters as one number, its first letter lowest and zeros after it, which
// tells it from every other such name; 0 for longer names, which are told apart by their letters.
constexpr std::uint64_t wordKey(std::string_view name)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < name.size() && name.size() <= 8; ++i)
        key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    return key;
}

// The tokenizer is defined here, inline, because the reader calls it once per token: letting the
// compiler see both sides of that call is worth a large share of the reading time.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view input) : m_input(input) {}

    // Returns the next token; after the last one, End tokens forever. Bare CR and LF are dropped.
    Token next();

    // Skips up to `count` raw bytes (the data of \binN) and returns how many were really there.
    std::size_t skip(std::size_t count)
    {
        const std::size_t available = m_input.size() - m_pos;
        const std::size_t skipped = count < available ? count : available;
        m_pos += skipped;
        return skipped;
    }

    // The control word whose backslash is at `offset` (a letter must follow it), read as next()
    // would read it there; reading goes on after it. Always inlined: the reader's text scan reads
    // most words through it, and the token then never leaves the registers.
    RTF_ALWAYS_INLINE Token wordAt(std::size_t offset);

    std::size_t position() const { return m_pos; }
    // Continues from `offset` (at most the input's size): the reader's text scan hands back here.
    void setPosition(std::size_t offset) { m_pos = offset < m_input.size() ? offset : m_input.size(); }
    std::string_view input() const { return m_input; }
    std::size_t size() const { return m_input.size(); }

private:
    Token word(std::size_t offset);
    Token symbol(std::size_t offset);

    std::string_view m_input;
    std::size_t m_pos = 0;
};

inline Token Tokenizer::next()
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
    if (c == '\\') {
        if (m_pos + 1 < size && (BYTE_CLASSES.kind[data[m_pos + 1]] & ByteClasses::Letter))
            return word(m_pos);
        return symbol(m_pos);
    }

    std::size_t end = m_pos + 1;
    while (end < size && BYTE_CLASSES.kind[data[end]] != ByteClasses::EndsText)
        ++end;
    token.kind = TokenKind::Text;
    token.text = std::string_view(m_input.data() + m_pos, end - m_pos);
    m_pos = end;
    return token;
}

// `offset` is the backslash; a letter follows it.
RTF_ALWAYS_INLINE Token Tokenizer::wordAt(std::size_t offset)
{
    const auto *data = reinterpret_cast<const unsigned char *>(m_input.data());
    const std::size_t size = m_input.size();
    Token token;
    token.offset = offset;
    token.kind = TokenKind::ControlWord;
    const std::size_t start = offset + 1;

#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Nearly every word, its parameter and its space fit in sixteen bytes: where 32 can be read,
        // one load tells where its letters and digits end, and the parameter's digits are turned
        // into their value at once.
        if (size - start >= 32) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + start));
            const wide::WordBytes classes;
            const unsigned letters = classes.letters(bytes);
            const auto length = static_cast<std::size_t>(std::countr_zero(~letters | 0x10000u));
            if (length < 16) {
                const std::uint64_t low = wide::firstBytes(wide::load8(data + start), length);
                const std::uint64_t high = length > 8 ? wide::firstBytes(wide::load8(data + start + 8), length - 8) : 0;
                token.hash = wordHashOf(low, high, length, {});
                token.key = length <= 8 ? low : 0;
                token.text = std::string_view(m_input.data() + start, length);
                const unsigned digits = classes.digits(bytes);
                // The digit after a '-' may be the seventeenth byte: asked of the byte itself.
                const bool negative = data[start + length] == '-' && (BYTE_CLASSES.kind[data[start + length + 1]] & ByteClasses::Digit);
                const std::size_t first = length + negative;
                const auto count = static_cast<std::size_t>(std::countr_zero(~digits >> first));
                if (first + count < 16 && count <= 8) {
                    // Eight digits stay below 10^8, far inside 32 bits: nothing to saturate.
                    if (count > 0) {
                        const auto value = static_cast<std::int32_t>(wide::digitsValue(wide::load8(data + start + first), count));
                        token.parameter = negative ? -value : value;
                        token.hasParameter = true;
                    }
                    m_pos = start + first + count;
                    // One space is the word's delimiter and belongs to it.
                    m_pos += data[m_pos] == ' ';
                    return token;
                }
            }
        }
    }
#endif
    std::size_t length = 0;
    while (start + length < size && (BYTE_CLASSES.kind[data[start + length]] & ByteClasses::Letter))
        ++length;
    token.hash = wordHash(std::string_view(m_input.data() + start, length));
    m_pos = start + length;
    token.overlong = length > MAX_WORD_LENGTH;
    token.text = std::string_view(m_input.data() + start, token.overlong ? MAX_WORD_LENGTH : length);
    token.key = wordKey(token.text);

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

} // namespace rtf
