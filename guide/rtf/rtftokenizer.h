// First layer of the RTF reader: cuts a byte string into tokens (group braces, control words and
// symbols, hex escapes, text runs), each with the byte offset where it starts. It knows nothing of
// what the words mean; the reader (rtfreader.h) gives them meaning.
#pragma once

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
    bool hasParameter = false;
    bool overlong = false;     // ControlWord longer than MAX_WORD_LENGTH
    bool truncated = false;    // the input ended inside this token (a lone "\" or "\'h")
    unsigned char byte = 0;    // ControlSymbol: the symbol; HexByte: the decoded byte
};

class Tokenizer {
public:
    explicit Tokenizer(std::string_view input) : m_input(input) {}

    // Returns the next token; after the last one, End tokens forever. Bare CR and LF are dropped.
    Token next();

    // Skips up to `count` raw bytes (the data of \binN) and returns how many were really there.
    std::size_t skip(std::size_t count);

    std::size_t position() const { return m_pos; }
    std::size_t size() const { return m_input.size(); }

private:
    std::string_view m_input;
    std::size_t m_pos = 0;
};

} // namespace rtf
