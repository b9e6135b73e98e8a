// Byte-level helpers shared by the RTF reader's layers: the classes of bytes, the wide (SSE2, AVX2
// and eight-bytes-at-once) tests that find the next byte worth a look, the one UTF-8 encoder and
// decoder, the one case-blind comparison of ASCII names and the one rule for the control characters
// that carry no text.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// AVX2 is chosen at run time, where the processor has it. Not on Windows: GCC there keeps the stack
// aligned to 16 bytes only, and a 32-byte register it spills would be stored misaligned.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define RTF_HAVE_AVX2 1
#include <immintrin.h>
#endif

// For the few functions that are worth inlining into a large caller where the compiler would not.
#if defined(__GNUC__)
#define RTF_ALWAYS_INLINE [[gnu::always_inline]] inline
#define RTF_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#define RTF_NEVER_INLINE [[gnu::noinline]]
#else
#define RTF_ALWAYS_INLINE inline
#define RTF_ALWAYS_INLINE_LAMBDA
#define RTF_NEVER_INLINE
#endif

namespace rtf {

// Byte classes for the scans of the tokenizer and the reader.
struct ByteClasses {
    enum : std::uint8_t { Plain = 0, EndsText = 1, Letter = 2, Digit = 4 };
    std::uint8_t kind[256] = {};
    bool printable[256] = {};   // printable ASCII that is plain text: no \\ { } and no control byte
    std::int8_t hex[256] = {};

    constexpr ByteClasses()
    {
        for (int c = 0; c < 256; ++c) {
            hex[c] = -1;
            printable[c] = c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}';
            if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
                kind[c] = EndsText;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                kind[c] = Letter;
            if (c >= '0' && c <= '9') {
                kind[c] = Digit;
                hex[c] = static_cast<std::int8_t>(c - '0');
            }
            if (c >= 'a' && c <= 'f')
                hex[c] = static_cast<std::int8_t>(c - 'a' + 10);
            if (c >= 'A' && c <= 'F')
                hex[c] = static_cast<std::int8_t>(c - 'A' + 10);
        }
    }
};

inline constexpr ByteClasses BYTE_CLASSES;

// Runs of letters and digits are a few bytes long and of every length, so a loop over them
// mispredicts its end at nearly every word: where sixteen bytes can be read, they are classified at
// once, and up to eight digits are turned into their value in a fixed number of steps.
namespace wide {

// The first `count` bytes (0 to 8) of a little-endian word.
inline std::uint64_t firstBytes(std::uint64_t word, std::size_t count)
{
    return count >= 8 ? word : word & ((std::uint64_t{1} << (8 * count)) - 1);
}

inline std::uint64_t load8(const unsigned char *at)
{
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// The value of the `count` (1 to 8) ASCII digits at the start of `word`, read little-endian.
inline std::uint32_t digitsValue(std::uint64_t word, std::size_t count)
{
    // Bytes past the digits borrow only from bytes further on, which the shift drops; the digits
    // end up in the high bytes with zeros, as leading zeros, before them.
    std::uint64_t v = (word - 0x3030303030303030ULL) << (8 * (8 - count));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)))
         + (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))))
        >> 32;
    return static_cast<std::uint32_t>(v);
}

#ifdef __SSE2__
// A vector the compiler is told nothing about, so that it keeps it in a register all through a loop
// instead of making it again at each use (three instructions for a vector of one byte, where AVX2
// is in use).
inline __m128i inRegister(__m128i v)
{
#if defined(__GNUC__)
    __asm__("" : "+x"(v));
#endif
    return v;
}

// Which of sixteen bytes are ASCII letters, of either case, and which ASCII digits: bit i for
// byte i. Each class is moved to the bottom of the signed range, where one comparison takes it.
struct WordBytes {
    __m128i caseBit = _mm_set1_epi8(0x20);
    __m128i lettersDown = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
    __m128i lettersBelow = _mm_set1_epi8(static_cast<char>(-128 + 26));
    __m128i digitsDown = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    __m128i digitsBelow = _mm_set1_epi8(static_cast<char>(-128 + 10));

    // Its constants in registers, for a loop that classifies words at every step.
    static WordBytes kept()
    {
        WordBytes b;
        b.caseBit = inRegister(b.caseBit);
        b.lettersDown = inRegister(b.lettersDown);
        b.lettersBelow = inRegister(b.lettersBelow);
        b.digitsDown = inRegister(b.digitsDown);
        b.digitsBelow = inRegister(b.digitsBelow);
        return b;
    }
    RTF_ALWAYS_INLINE unsigned letters(__m128i bytes) const
    {
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(bytes, caseBit), lettersDown), lettersBelow)));
    }
    RTF_ALWAYS_INLINE unsigned digits(__m128i bytes) const
    {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(bytes, digitsDown), digitsBelow)));
    }
};
#endif

} // namespace wide

// Marks the bytes of eight (read little-endian) that are not printable plain ASCII: control bytes,
// DEL, 8-bit bytes, and \\ { }. Each test sets a byte's high bit where it matches, and may also
// set it in bytes after a match, never before: the lowest mark is exact, the rest are not.
inline std::uint64_t needsLook(std::uint64_t x)
{
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t v) { return (v - ONES) & ~v & HIGH; };
    const std::uint64_t below = (x - ONES * 0x20) & ~x & HIGH;
    return ((x & HIGH) | below | zeroByte(x ^ (ONES * '\\')) | zeroByte(x ^ (ONES * '{')) | zeroByte(x ^ (ONES * '}'))
            | zeroByte(x ^ (ONES * 0x7F)));
}

#ifdef __SSE2__
// The same test for sixteen bytes at once, exact for every byte: bit i is set when byte i is not
// printable plain ASCII. Bytes from 0x80 up are negative as signed bytes, so one comparison
// rules out both the control bytes and the 8-bit ones.
inline unsigned needsLook16(__m128i x)
{
    const __m128i printable = _mm_cmpgt_epi8(x, _mm_set1_epi8(0x1F));
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(x, _mm_set1_epi8('{'))),
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('}')), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F))));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, printable))) & 0xFFFFu;
}
#endif

// ---- the first stage of the text scan: 64 bytes at a time

// Bit i of a block's mask is set when byte i of the 64 is not printable plain text (neither
// BYTE_CLASSES.printable): a backslash, a brace, a line end or other control byte, DEL, or an 8-bit
// byte. The scan walks from one such byte to the next and copies the bytes between them whole.
// Every way of working it out gives the same mask; the tests compare them.
namespace blocks {

inline std::uint64_t lookScalar(const unsigned char *at)
{
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; ++i)
        mask |= std::uint64_t{!BYTE_CLASSES.printable[at[i]]} << i;
    return mask;
}

#ifdef __SSE2__
RTF_ALWAYS_INLINE std::uint64_t lookSse2(const unsigned char *at)
{
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 4; ++i)
        mask |= std::uint64_t{needsLook16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * i)))} << (16 * i);
    return mask;
}
#endif

// The portable way: SSE2 on every x86-64 processor, a byte at a time elsewhere.
RTF_ALWAYS_INLINE std::uint64_t lookPortable(const unsigned char *at)
{
#ifdef __SSE2__
    return lookSse2(at);
#else
    return lookScalar(at);
#endif
}

#ifdef RTF_HAVE_AVX2
RTF_ALWAYS_INLINE __attribute__((target("avx2"))) std::uint32_t needsLook32(__m256i x)
{
    const __m256i printable = _mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x1F));
    const __m256i special = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\\')), _mm256_cmpeq_epi8(x, _mm256_set1_epi8('{'))),
        _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('}')), _mm256_cmpeq_epi8(x, _mm256_set1_epi8(0x7F))));
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(special, printable)));
}

// Inlined only into callers compiled for AVX2 themselves.
inline __attribute__((target("avx2"))) std::uint64_t lookAvx2(const unsigned char *at)
{
    const std::uint64_t low = needsLook32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)));
    const std::uint64_t high = needsLook32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 32)));
    return low | high << 32;
}

// Whether the processor runs AVX2, asked once; with it the bit instructions that came with it
// (BMI1 and BMI2), which the wide scan is compiled for too.
inline bool processorHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return has;
}
#else
inline bool processorHasAvx2()
{
    return false;
}
#endif

} // namespace blocks

// The first brace or backslash at or after `from` and before `until`; `until` when there is none.
// Nothing else opens or closes a group or starts a token that could: skipping a group, or counting
// depths, needs to look at no other byte.
inline std::size_t nextMark(const unsigned char *data, std::size_t from, std::size_t until)
{
    std::size_t p = from;
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; p < until && until - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + p));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, open), _mm_cmpeq_epi8(chunk, close)),
                                           _mm_cmpeq_epi8(chunk, backslash));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(marks));
        if (mask != 0)
            return p + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    while (p < until && data[p] != '{' && data[p] != '}' && data[p] != '\\')
        ++p;
    return p;
}

// Whether the control symbol at `p` (a backslash with no letter after it) is cut short by the end
// of the input: a lone backslash, or \' with fewer than two bytes after it. The tokens report such
// an escape at its backslash, and a skip over the group it is in must report it there too, or a
// reading would end at another offset depending on which groups its handler wants.
inline bool cutSymbol(const unsigned char *data, std::size_t p, std::size_t size)
{
    return size - p < 2 || (data[p + 1] == '\'' && size - p < 4);
}

// Control characters other than the tab carry no text in RTF (line ends are \par and \line).
constexpr bool isDroppedControl(char32_t cp)
{
    return (cp < 0x20 && cp != '\t') || cp == 0x7F;
}

// A character's UTF-8 bytes, first byte lowest, in one word: stored little-endian it writes them in
// order, and its length says how many of the four bytes count.
struct Utf8Bytes {
    std::uint32_t bytes;
    std::uint32_t length;
};

// The one UTF-8 encoder: every form is worked out in a word, only its length is chosen by branches.
// `cp` is a Unicode scalar value (no surrogate, at most U+10FFFF).
RTF_ALWAYS_INLINE constexpr Utf8Bytes utf8Bytes(char32_t cp)
{
    const std::uint32_t c = cp;
    if (c < 0x80)
        return {c, 1};
    if (c < 0x800)
        return {(0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8, 2};
    if (c < 0x10000)
        return {(0xE0 | c >> 12) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16, 3};
    return {(0xF0 | c >> 18) | (0x80 | ((c >> 12) & 0x3F)) << 8 | (0x80 | ((c >> 6) & 0x3F)) << 16
                | (0x80 | (c & 0x3F)) << 24,
            4};
}

// Writes `cp` in UTF-8 at `out`, which has room for four bytes whatever the length, and returns the
// number of bytes that count.
RTF_ALWAYS_INLINE std::size_t writeUtf8(char *out, char32_t cp)
{
    const Utf8Bytes utf8 = utf8Bytes(cp);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &utf8.bytes, 4);
    } else {
        for (std::uint32_t i = 0; i < utf8.length; ++i)
            out[i] = static_cast<char>(utf8.bytes >> (8 * i));
    }
    return utf8.length;
}

inline void appendUtf8(std::string &out, char32_t cp)
{
    char bytes[4];
    out.append(bytes, writeUtf8(bytes, cp));
}

// Whether `cp` is a Unicode scalar value, one that UTF-8 can carry: at most U+10FFFF, no surrogate.
constexpr bool isScalarValue(char32_t cp)
{
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// A character read from UTF-8: its code point and how many bytes it took.
struct Utf8Char {
    char32_t cp;
    std::uint32_t length;
};

// The one UTF-8 decoder, the inverse of utf8Bytes(): the character that begins at `at`, which is
// inside `text`. A byte that begins no well-formed character (a continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF, a sequence cut short) is taken alone as U+FFFD, so a
// loop over any bytes goes on and ends.
constexpr Utf8Char decodeUtf8(std::string_view text, std::size_t at)
{
    constexpr Utf8Char BAD{0xFFFD, 1};
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};
    std::uint32_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;   // the smallest code point that needs `length` bytes
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return BAD;
    }
    if (text.size() - at < length)
        return BAD;
    for (std::uint32_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80)
            return BAD;
        cp = cp << 6 | (next & 0x3F);
    }
    if (cp < least || !isScalarValue(cp))
        return BAD;
    return {cp, length};
}

// The code points of a whole UTF-8 text.
inline std::u32string decodeUtf8(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = decodeUtf8(utf8, i);
        out.push_back(c.cp);
        i += c.length;
    }
    return out;
}

// Whether two names are the same but for the case of their ASCII letters. Names in RTF (fonts,
// field instructions) are ASCII words; other bytes must match as they are.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace rtf
