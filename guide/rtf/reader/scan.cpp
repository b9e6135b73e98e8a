// The text scan: most of a document is plain text with escapes between braces and formatting words,
// and this is where reading it costs little. One long function on purpose: split into steps, the
// state it keeps in registers would go through memory at every byte.
#include "reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rtf::detail {

// \uN at `p`: the word "u" with a parameter, nothing else ("\uc1", "\ul" are other words). Reads
// it and a fallback of one plain byte or one \'hh, moving `p` past them, and sets m_state.pendingSkip
// when the fallback is left to the tokens; returns false, touching nothing, when it is no such \uN.
RTF_ALWAYS_INLINE bool Reader::scanUnicode(std::size_t &p)
{
    const std::string_view input = m_tokenizer.input();
    const auto *data = reinterpret_cast<const unsigned char *>(input.data());
    const std::size_t size = input.size();
    if (p + 2 >= size)
        return false;
    std::size_t q = p + 2;
    const bool negative = data[q] == '-';
    if (negative)
        ++q;
    if (q >= size || !(BYTE_CLASSES.kind[data[q]] & ByteClasses::Digit))
        return false;
    std::int64_t value = 0;

    // The rest, once the digits are read: with `roomy`, twenty bytes follow their start, so that
    // the space after them and a \'hh fallback are read without a check for the input's end.
    const auto rest = [&](auto roomy) {
        constexpr bool ROOMY = decltype(roomy)::value;
        if ((ROOMY || q < size) && data[q] == ' ')
            ++q;
        // The common case, a character that needs none of unicode()'s care (no surrogate, nothing
        // pending, no control character; the scan never runs in the Symbol font), goes straight in.
        std::int64_t point = negative ? -value : value;
        if (point < 0)
            point += 65536;
        if (point >= 0x20 && point != 0x7F && (point < 0xD800 || point > 0xDFFF) && point <= 0x10FFFF
            && !unfinishedCharacter()) {
            appendPoint(static_cast<char32_t>(point));
            m_state.paragraphOpen = true;
        } else {
            unicode(static_cast<std::int32_t>(negative ? -value : value));
        }
        p = q;
        // The fallback: one \'hh or one plain byte is skipped here; anything else by the tokens.
        const int skip = m_state.group.unicodeSkip;
        if (skip == 0)
            return true;
        if (skip == 1) {
            if constexpr (ROOMY && std::endian::native == std::endian::little) {
                // Writers nearly always give \'3f, a question mark, as the fallback: one comparison.
                constexpr std::uint32_t QUESTION_MARK = '\\' | '\'' << 8 | '3' << 16 | std::uint32_t{'f'} << 24;
                std::uint32_t next4;
                std::memcpy(&next4, data + p, 4);
                if (next4 == QUESTION_MARK) {
                    p += 4;
                    return true;
                }
            }
            if ((ROOMY || p + 3 < size) && data[p] == '\\' && data[p + 1] == '\''
                && BYTE_CLASSES.hex[data[p + 2]] >= 0 && BYTE_CLASSES.hex[data[p + 3]] >= 0) {
                p += 4;
                return true;
            }
            if ((ROOMY || p < size) && BYTE_CLASSES.kind[data[p]] != ByteClasses::EndsText) {
                ++p;
                return true;
            }
        }
        m_state.pendingSkip = skip;
        return true;
    };

#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Most of them have three to six digits: read at once where enough bytes are there. Eight
        // digits stay far inside 32 bits.
        if (size - q >= 20) {
            const std::size_t count = wide::leadingInRange16(data + q, '0', '9');
            if (count <= 8) {
                value = wide::digitsValue(wide::load8(data + q), count);
                q += count;
                return rest(std::true_type{});
            }
        }
    }
#endif
    // Ten digits hold every 32-bit value; more of them (leading zeros included) and values out
    // of range are left to the tokens, which saturate.
    const std::size_t digitsEnd = size - q < 10 ? size : q + 10;
    for (; q < digitsEnd; ++q) {
        const unsigned digit = data[q] - unsigned{'0'};
        if (digit > 9)
            break;
        value = value * 10 + digit;
    }
    if (value > MAX_PARAMETER || (q < size && (BYTE_CLASSES.kind[data[q]] & ByteClasses::Digit)))
        return false;
    return rest(std::false_type{});
}

// The text scan: reads plain text, \'hh, \uN with a one-character fallback, and the escaped
// \\ \{ \} straight from the bytes into the run, exactly as the token-by-token path would. Braces
// and control words met on the way are handed to the same group and word handling as their tokens
// would be, and the scan goes on while the state still allows it; it stops at anything else
// (control symbols, the document's own closing brace, a state that is not plain visible text) and
// leaves it to the tokens. Most of a real document is such text, and this is where reading it
// costs little. Returns false when reading must stop.
bool Reader::scanText()
{
    const std::string_view input = m_tokenizer.input();
    const auto *data = reinterpret_cast<const unsigned char *>(input.data());
    const std::size_t size = input.size();
    std::size_t p = m_tokenizer.position();
    // Bare CR and LF are no tokens: "{\r\n\*" still opens with \*.
    bool opened = m_state.justOpened;

    // The code page and the run are brought up to date whenever a group or word may have changed
    // them; bytes of a single-byte page are then decoded right here.
    // The page's bytes are copied from its ready-made UTF-8 table, one store whatever their length
    // (entries are laid out for a little-endian store; elsewhere textByte() does the work). Always
    // right after scanApplies(), which has just looked the page up: body text's page is the cached one.
    const std::uint32_t *utf8 = nullptr;
    const auto followState = [&]() RTF_ALWAYS_INLINE_LAMBDA {
        utf8 = std::endian::native == std::endian::little && m_cachedPage != CODE_PAGE_UTF8 ? m_cachedUtf8 : nullptr;
        if (m_state.charsChanged)
            prepareRun();
    };
    followState();
    const auto decoded = [&](unsigned char b) {
        if (!utf8 || unfinishedCharacter()) {
            textByte(b);
            return;
        }
        if (m_run.size > RUN_LIMIT)
            flushText();
        const std::uint32_t entry = utf8[b];
        std::memcpy(m_run.data() + m_run.size, &entry, 4);   // within the slack
        const std::size_t length = entry >> 24;
        m_run.size += length;
        m_state.paragraphOpen |= length != 0;
    };

    // Groups this scan opened since it last handed a word to handleAction(), still open. Each is
    // body text that marks nothing (only such a word makes a group a field's or a note's) and saved
    // a state the scan reads in, and only such a word (or the end of a field's or a note's group)
    // could have changed the rows or code pages since: when one closes, it closes as a plain group,
    // and the state it gives back needs no second look but for its code page.
    std::size_t ownGroups = 0;

    const std::size_t until = std::min(size, m_limit);
    while (p < until) {
        const unsigned char c = data[p];
        if (BYTE_CLASSES.printable[c]) {
            opened = false;
            if (unfinishedCharacter()) {
                textByte(c);   // settles what is pending exactly as one byte at a time would
                ++p;
                continue;
            }
#ifdef __SSE2__
            // Most runs between escapes are shorter than sixteen bytes: where sixteen can be read and
            // stored, one step copies the run whole, with nothing to work out first.
            if (m_run.size <= RUN_LIMIT - 8 && size - p >= 16) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + p));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(m_run.data() + m_run.size), chunk);   // within the slack
                const unsigned marks = needsLook16(chunk);
                if (marks != 0) {
                    const auto plain = static_cast<std::size_t>(std::countr_zero(marks));
                    m_run.size += plain;
                    p += plain;
                    m_state.paragraphOpen = true;
                    continue;
                }
            }
#endif
            // Printable ASCII is copied as it is, eight bytes at a time while none of them needs a
            // second look, then byte by byte up to the next byte that does.
            if (m_run.size >= RUN_LIMIT)
                flushText();
            char *out = m_run.data();
            std::size_t n = m_run.size;
            const std::size_t room = RUN_LIMIT + 8 - n;
            const std::size_t stop = size - p < room ? size : p + room;
            bool found = false;   // p is at the first byte that needs a look
#ifdef __SSE2__
            while (p + 16 <= stop) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + p));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n), chunk);   // within the room
                const unsigned marks = needsLook16(chunk);
                if (marks == 0) {
                    n += 16;
                    p += 16;
                    continue;
                }
                const auto plain = static_cast<std::size_t>(std::countr_zero(marks));
                n += plain;
                p += plain;
                found = true;
                break;
            }
#endif
            while (!found && p + 8 <= stop) {
                std::uint64_t chunk;
                std::memcpy(&chunk, data + p, 8);
                const std::uint64_t marks = needsLook(chunk);
                std::memcpy(out + n, &chunk, 8);   // the room has the slack for it
                if (marks == 0) {
                    n += 8;
                    p += 8;
                    continue;
                }
                if constexpr (std::endian::native == std::endian::little) {
                    const std::size_t plain = static_cast<std::size_t>(std::countr_zero(marks)) / 8;
                    n += plain;
                    p += plain;
                    found = true;
                }
                break;
            }
            while (!found && p < stop && BYTE_CLASSES.printable[data[p]])
                out[n++] = static_cast<char>(data[p++]);
            m_run.size = n;
            m_state.paragraphOpen = true;
            continue;
        }
        // Escapes are the most common bytes here after plain text: they are told apart first.
        if (c != '\\') {
            if (c == '\r' || c == '\n') {
                ++p;
                continue;
            }
            if (c == '{') {
                if (m_state.stack.size() >= MAX_GROUP_DEPTH)
                    break;   // the tokens report it
                m_state.stack.push_back(m_state.group);
                ++ownGroups;
                opened = true;
                ++p;
                continue;
            }
            if (c == '}') {
                if (m_state.stack.size() < 2)
                    break;   // the document's own group ends by the tokens
                opened = false;
                m_tokenizer.setPosition(++p);
                if (ownGroups > 0) {
                    // Opened here as a copy of body text, and marked by no word since.
                    --ownGroups;
                    if (!closePlainGroup())
                        return false;
                    codePage();
                } else if (!closeGroup()) {
                    return false;
                } else if (!scanApplies()) {
                    break;
                }
                followState();
                continue;
            }
            opened = false;
            decoded(c);   // 8-bit text and control bytes
            ++p;
            continue;
        }
        if (p + 1 >= size)
            break;
        const unsigned char next = data[p + 1];
        if (next == '\'') {
            // Both digits or neither: a cut-off escape is the tokens' to report.
            const bool whole = size - p >= 4;
            const int high = whole ? BYTE_CLASSES.hex[data[p + 2]] : -1;
            const int low = whole ? BYTE_CLASSES.hex[data[p + 3]] : -1;
            if (high < 0 || low < 0)
                break;
            opened = false;
            decoded(static_cast<unsigned char>(high * 16 + low));
            p += 4;
            continue;
        }
        if (next == 'u' && scanUnicode(p)) {
            opened = false;
            if (m_state.pendingSkip)
                break;   // a fallback the tokens skip
            continue;
        }
        if (next == '\\' || next == '{' || next == '}') {
            opened = false;
            textByte(next);
            p += 2;
            continue;
        }
        if (!(BYTE_CLASSES.kind[next] & ByteClasses::Letter))
            break;   // other control symbols
        // Any other control word, exactly as its token would be handled (no \* is pending here).
        // Unknown words and those that change only how characters look leave the scan's state as
        // it was: only the run may need preparing again.
        opened = false;
        const Token token = m_tokenizer.wordAt(p);
        const Word *word = token.overlong ? nullptr : WORD_INDEX.find(token.text, token.hash);
        if (!word) {
            p = m_tokenizer.position();
            if (m_state.charsChanged)
                prepareRun();
            continue;
        }
        if (setFormatting(word->action, token.hasParameter, token.parameter)) {
            p = m_tokenizer.position();
            if (word->kind == WordKind::Look) {
                prepareRun();
                continue;
            }
            if (!scanApplies())
                break;
            followState();
            continue;
        }
        ownGroups = 0;
        if (!handleAction(*word, token)) {
            m_state.justOpened = false;
            return false;
        }
        p = m_tokenizer.position();
        if (!scanApplies() || m_state.lists.itemPending)
            break;
        followState();
    }
    m_state.justOpened = opened;
    m_tokenizer.setPosition(p);
    return true;
}


} // namespace rtf::detail
