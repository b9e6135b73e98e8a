// The text scan: most of a document is plain text with escapes between braces and formatting words,
// and this is where reading it costs little. It works in two stages: the first marks, 64 bytes at a
// time, the bytes that need a look (blocks:: in bytes.h, with AVX2 where the processor has it);
// the second walks from one marked byte to the next, copying the plain text between them whole and
// reading escapes, braces and the common words on the spot.
#include "reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace rtf::detail {

namespace {

// What a step of the walk may read beyond where it begins: a block of the first stage, a run of
// text copied 64 bytes at a time, a word with its parameter, its space and a fallback. Steps begin
// at least this far from the input's end; the tokens read the rest.
constexpr std::size_t SCAN_ROOM = 64;

// The first stage the way every processor has it.
struct PortableBlocks {
    RTF_ALWAYS_INLINE std::uint64_t look(const unsigned char *at) const { return blocks::lookPortable(at); }
};

// A constant the compiler is told nothing about, so that it keeps it in a register all through a
// walk instead of making it again at each use, which costs three instructions for a vector of bytes.
#ifdef RTF_HAVE_AVX2
// The first stage with AVX2, inlined into a walk compiled for AVX2 (walkAvx2()).
struct Avx2Blocks {
    __attribute__((target("avx2,bmi,bmi2"))) std::uint64_t look(const unsigned char *at) const { return blocks::lookAvx2(at); }
};
#endif

// The first `n` (0 to 8) bytes of a word.
constexpr std::uint64_t LOW_BYTES[9] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF,
                                        ~std::uint64_t{0}};

// The token of a control word the scan read itself, as the tokenizer makes it, for the steps that
// look at it.
RTF_NEVER_INLINE Token wordToken(std::size_t offset, const Word &word, bool hasParameter, std::int32_t parameter, std::uint64_t key,
                                 std::uint32_t hash)
{
    Token token;
    token.kind = TokenKind::ControlWord;
    token.offset = offset;
    token.text = word.name;
    token.parameter = parameter;
    token.hasParameter = hasParameter;
    token.key = key;
    token.hash = hash;
    return token;
}

// The page's UTF-8 table, where content is settled and the page has one byte per character.
RTF_ALWAYS_INLINE const std::uint32_t *tableIf(bool settled, int page, const std::uint32_t *utf8)
{
    return settled && std::endian::native == std::endian::little && page != CODE_PAGE_UTF8 ? utf8 : nullptr;
}

// Skips a \uN fallback of one \'hh or one plain byte at `p`, where four bytes can be read; false
// when the fallback of `skip` characters is left to the tokens.
RTF_ALWAYS_INLINE bool skipFallback(int skip, const unsigned char *&p)
{
    if (skip == 0)
        return true;
    if (skip != 1)
        return false;
    // Writers nearly always give \'3f, a question mark: one comparison.
    constexpr std::uint32_t QUESTION_MARK = '\\' | '\'' << 8 | '3' << 16 | std::uint32_t{'f'} << 24;
    std::uint32_t next4;
    std::memcpy(&next4, p, 4);
    if ((std::endian::native == std::endian::little && next4 == QUESTION_MARK)
        || (p[0] == '\\' && p[1] == '\'' && BYTE_CLASSES.hex[p[2]] >= 0 && BYTE_CLASSES.hex[p[3]] >= 0)) {
        p += 4;
        return true;
    }
    if (BYTE_CLASSES.kind[*p] != ByteClasses::EndsText) {
        ++p;
        return true;
    }
    return false;
}

} // namespace

// What walk() stopped for; m_walk holds what it read for the step.
enum class Reader::WalkStop : std::uint8_t {
    Tokens,       // the tokens go on from here
    Flush,        // the run is full
    SlowText,     // text where the content is not settled
    Byte,         // a byte of text, m_walk.byte, decoded the careful way
    Escape,       // \\ \{ \}: m_walk.byte, read the careful way
    StartRun,     // the run is to start anew
    Unicode,      // \uN, m_walk.parameter, the careful way
    Word,         // a control word at m_walk.word left to the tokenizer
    Formatted,    // a formatting word that left a page the scan does not read, or hid the text
    Star,         // \* right after '{'
    Left,         // a step taken in the walk left a state the scan does not read
    Failed,       // a step taken in the walk ended reading
};

// The code page and the run are brought up to date whenever a group or word may have changed
// them; bytes of a single-byte page are then decoded in walk(), copied from the page's ready-made
// UTF-8 table in one store whatever their length (entries are laid out for a little-endian store;
// elsewhere textByte() does the work). Always right after the page was looked up: body text's page
// is the cached one. Content goes straight into the run while it is settled (contentSettled());
// otherwise the careful way, one piece at a time, until it is.
RTF_ALWAYS_INLINE void Reader::settleScan()
{
    m_walk.settled = contentSettled();
    m_walk.bytes = tableIf(m_walk.settled, m_cachedPage, m_cachedUtf8);
}

RTF_ALWAYS_INLINE void Reader::prepareScanRun()
{
    m_state.charsChanged = false;
    if (m_run.size == 0 || m_wantsCharProps)
        startRun();
}

RTF_ALWAYS_INLINE void Reader::followScan()
{
    settleScan();
    if (m_state.charsChanged)
        prepareScanRun();
}

// After a word or a group's end that may have changed what the scan reads.
RTF_ALWAYS_INLINE bool Reader::scanGoesOn()
{
    if (!scanApplies() || m_state.lists.itemPending)
        return false;
    followScan();
    return true;
}

// Whether the last token before `at` opened a group: a '{' the walk opened, or the tokens' when
// the scan began there, with only bare line ends after it.
bool Reader::justOpenedAt(const unsigned char *at) const
{
    const unsigned char *from = m_walk.opened ? m_walk.opened : m_walk.began;
    if (!m_walk.opened && !m_walk.openedBefore)
        return false;
    for (; from < at; ++from) {
        if (*from != '\r' && *from != '\n')
            return false;
    }
    return from == at;
}

// The text scan's inner loop, its second stage: reads plain text, \'hh, \uN with a one-character
// fallback, braces and the formatting words straight from the bytes into the run and the state,
// exactly as the token-by-token path would. The steps that call out (a word's action, the end of a
// group it did not open) are taken here too, and it stops only at what the outer loop must decide.
// It takes the little it keeps from the members into locals, which stay in registers, and hands it
// back around a call and when it stops. One long function on purpose: split into steps, that state
// would go through memory at every byte.
template <typename Blocks>
RTF_ALWAYS_INLINE Reader::WalkStop Reader::walk()
{
    const auto *const data = reinterpret_cast<const unsigned char *>(m_tokenizer.input().data());
    const Blocks blocks;
#if defined(__SSE2__)
    const wide::WordBytes classes = wide::WordBytes::kept();
#endif
    const unsigned char *p = data + m_tokenizer.position();
    const unsigned char *base = m_walk.base;
    std::uint64_t mask = m_walk.mask;
    const std::uint32_t *bytes = m_walk.bytes;
    bool settled = m_walk.settled;
    char *dst = m_run.data() + m_run.size;
    // Locals, not members: the stores into the run could otherwise change them for the compiler.
    const unsigned char *const stop = m_walk.stop;
    char *const runLimit = m_run.data() + RUN_LIMIT;
    // prepareRun(), of which only a handler that wants the properties, or an empty run, needs more
    // than the flag; startRun() is left to the caller (true) only where it hands on the run.
    const auto runNeedsStart = [&]() RTF_ALWAYS_INLINE_LAMBDA {
        m_state.charsChanged = false;
        if (dst != m_run.data() && !m_wantsCharProps)
            return false;
        CharProps props = m_state.group.chars;
        if (props.font < 0)
            props.font = m_state.defaultFont;
        if (dst != m_run.data() && !(props == m_runProps))
            return true;   // the run so far is handed on first
        m_runProps = props;
        return false;
    };
    WalkStop why = WalkStop::Tokens;
    // A step that calls out (a group's end, a word's action) is taken here, with what the walk
    // keeps in registers handed over and taken back after it: it may move on in the input, hand on
    // the run, or change anything in the state. False when the walk is to stop, for `why`.
    const auto takeStep = [&](auto step) RTF_ALWAYS_INLINE_LAMBDA {
        m_tokenizer.setPosition(static_cast<std::size_t>(p - data));
        m_run.size = static_cast<std::size_t>(dst - m_run.data());
        forgetOwnGroups();
        const bool going = step();
        const bool scanning = going && scanGoesOn();
        p = data + m_tokenizer.position();
        dst = m_run.data() + m_run.size;
        if (!scanning) {
            why = going ? WalkStop::Left : WalkStop::Failed;
            return false;
        }
        settled = m_walk.settled;
        bytes = m_walk.bytes;
        return true;
    };
    // The run's limit is asked about once per block and before each backslash: what is written
    // between two of those fits in the slack.
    if (dst > runLimit)
        why = WalkStop::Flush;

    while (why == WalkStop::Tokens) {
        if (p >= stop)
            break;
        const unsigned char c = *p;
        if (c == '\\') {
            // Backslashes first: they need nothing of the first stage. What they write is bounded
            // here, since they may follow one another without a block's end between them.
            if (dst > runLimit) {
                why = WalkStop::Flush;
                break;
            }
            const unsigned char next = p[1];
            if (next == '\'') {
                const int high = BYTE_CLASSES.hex[p[2]];
                const int low = BYTE_CLASSES.hex[p[3]];
                if ((high | low) < 0)
                    break;   // no escape: the tokens' to read
                p += 4;
                const auto b = static_cast<unsigned char>(high * 16 + low);
                if (!bytes) {
                    m_walk.byte = b;
                    why = WalkStop::Byte;
                    break;
                }
                const std::uint32_t entry = bytes[b];
                std::memcpy(dst, &entry, 4);   // within the slack
                dst += entry >> 24;
                if (entry >> 24)
                    m_state.paragraphOpen = true;
                continue;
            }
            if (BYTE_CLASSES.kind[next] & ByteClasses::Letter) {
                m_walk.word = p;
#if defined(__SSE2__)
                if constexpr (std::endian::native == std::endian::little) {
                    // \uN and names of up to eight letters with up to eight digits, nearly all that
                    // documents write, are read here in a fixed number of steps, exactly as the
                    // tokenizer reads them.
                    if (next == 'u' && settled) {
                        // \uN, which most text in other scripts is written as: the word "u" and its
                        // digits (one more letter would make it another word). A character that
                        // needs none of unicode()'s care (no surrogate, no control character; the
                        // scan never runs in the Symbol font) goes straight in.
                        const unsigned char *at = p + 2;
                        const bool negative = *at == '-';
                        at += negative;
                        const auto count = static_cast<unsigned>(
                            std::countr_zero(~classes.digits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)))));
                        if (count - 1 < 8) {
                            // Eight digits stay below 10^8, far inside 32 bits: nothing to saturate.
                            const auto digits = static_cast<std::int32_t>(wide::digitsValue(wide::load8(at), count));
                            const std::int32_t value = negative ? -digits : digits;
                            at += count;
                            p = at + (*at == ' ');   // one space is the word's delimiter and belongs to it
                            const std::int32_t point = value < 0 ? value + 65536 : value;
                            // Letters of other scripts, nearly every \u, are one test: from U+0080 up to the surrogates.
                            const bool plain = static_cast<std::uint32_t>(point - 0x80) < 0xD800 - 0x80;
                            if (!plain && (point < 0x20 || point == 0x7F || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)) {
                                m_walk.parameter = value;
                                why = WalkStop::Unicode;
                                break;
                            }
                            dst += writeUtf8(dst, static_cast<char32_t>(point));
                            m_state.paragraphOpen = true;
                            const int skip = m_state.group.unicodeSkip;
                            if (!skipFallback(skip, p)) {
                                m_state.pendingSkip = skip;   // a fallback the tokens skip
                                break;
                            }
                            continue;
                        }
                    }
                    const unsigned char *name = p + 1;
                    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name));
                    const auto length = static_cast<unsigned>(std::countr_zero(~classes.letters(chunk)));   // at least one
                    // Fifteen letters at most, and up to eight digits, which Word's \charrsid12345678
                    // needs: they are classified sixteen at a time where they begin.
                    const bool negative = name[length] == '-' && (BYTE_CLASSES.kind[name[length + 1]] & ByteClasses::Digit);
                    const unsigned first = length + negative;
                    const auto count = static_cast<unsigned>(
                        std::countr_zero(~classes.digits(_mm_loadu_si128(reinterpret_cast<const __m128i *>(name + first)))));
                    if (length > 15 || count > 8) {
                        why = WalkStop::Word;
                        break;
                    }
                    // A name of up to eight letters is its own key; a longer one (Word writes many:
                    // \wrapdefault, \nowidctlpar) is found by its hash and its letters.
                    std::uint64_t key = wide::load8(name);
                    const Word *found;
                    std::uint32_t hash;
                    if (length <= 8) {
                        key &= LOW_BYTES[length];
                        hash = wordHashOf(key, 0, length, {});
                        found = WORD_INDEX.findKey(key, hash);
                    } else {
                        const std::uint64_t high = wide::load8(name + 8) & LOW_BYTES[length - 8];
                        hash = wordHashOf(key, high, length, {});
                        found = WORD_INDEX.find(std::string_view(reinterpret_cast<const char *>(name), length), hash);
                        key = 0;   // as the tokenizer gives it for a longer name
                    }
                    p = name + first + count;
                    p += *p == ' ';   // one space is the word's delimiter and belongs to it
                    if (!found) {
                        // Unknown words leave the scan's state as it was: only the run may need
                        // preparing again. Their parameter is never read.
                        if (m_state.charsChanged && runNeedsStart()) {
                            why = WalkStop::StartRun;
                            break;
                        }
                        continue;
                    }
                    if (found->action == Action::Character && settled) {
                        // A character by name (\tab, \endash, \rquote) in settled text, as its
                        // step would write it: no control character, nothing half read.
                        dst += writeUtf8(dst, static_cast<char32_t>(found->value));
                        m_state.paragraphOpen = true;
                        continue;
                    }
                    // One digit (\f1, \b0) is the most common parameter; eight digits stay below
                    // 10^8, far inside 32 bits: nothing to saturate.
                    std::int32_t value = 0;
                    if (count == 1)
                        value = name[first] - '0';
                    else if (count > 1)
                        value = static_cast<std::int32_t>(wide::digitsValue(wide::load8(name + first), count));
                    value = negative ? -value : value;
                    if (setFormatting(found->action, count > 0, value)) {
                        // Those that change only how characters look leave the rest as it was. The
                        // others may have changed the page, the visibility or the rows: what
                        // scanApplies() asks after them, with the page the cached one.
                        if (found->kind != WordKind::Look) {
                            if (!pageCached())
                                codePage();
                            if (!m_cachedPageScans || m_state.group.hidden) {
                                why = WalkStop::Formatted;
                                break;
                            }
                            settled = contentSettled();
                            bytes = tableIf(settled, m_cachedPage, m_cachedUtf8);
                            if (m_state.charsChanged && runNeedsStart()) {
                                why = WalkStop::StartRun;
                                break;
                            }
                            continue;
                        }
                        if (runNeedsStart()) {
                            why = WalkStop::StartRun;
                            break;
                        }
                        continue;
                    }
                    const Token token = wordToken(static_cast<std::size_t>(m_walk.word - data), *found, count > 0, value, key, hash);
                    if (!takeStep([&]() RTF_ALWAYS_INLINE_LAMBDA { return handleAction(*found, token); }))
                        break;
                    continue;
                }
#endif
                why = WalkStop::Word;
                break;
            }
            if (next == '*') {
                why = WalkStop::Star;
                break;
            }
            if (next == '\\' || next == '{' || next == '}') {
                p += 2;
                m_walk.byte = next;
                why = WalkStop::Escape;
                break;
            }
            break;   // other control symbols
        }
        if (static_cast<std::size_t>(p - base) >= 64) {
            if (dst > runLimit) {
                why = WalkStop::Flush;
                break;
            }
            base = p;   // the first stage, as the walk needs it
            mask = blocks.look(p);
        }
        const std::uint64_t ahead = mask >> (p - base);
        if (!(ahead & 1)) {
            // Plain printable ASCII up to the next byte that needs a look, or the block's end; a run
            // that goes on is taken up again at the top.
            if (!settled) {
                why = WalkStop::SlowText;
                break;
            }
            // Stored 32 bytes at a time: the run has the slack for them.
            // Text ends at the limit, wherever the walk began: readers that meet there from
            // different places stop at the same byte.
            const unsigned char *q = std::min(ahead != 0 ? p + std::countr_zero(ahead) : base + 64, stop);
            std::memcpy(dst, p, 32);
            if (q - p > 32)
                std::memcpy(dst + 32, p + 32, 32);
            dst += q - p;
            p = q;
            m_state.paragraphOpen = true;
            continue;
        }
        if (c == '{') {
            if (m_state.stack.size() >= MAX_GROUP_DEPTH)
                break;   // the tokens report it
            m_state.stack.push_back(m_state.group);
            ++m_walk.ownGroups;
            m_walk.opened = ++p;
            continue;
        }
        if (c == '}') {
            if (m_state.stack.size() < 2)
                break;   // the document's own group ends by the tokens
            ++p;
            if (m_walk.ownGroups == 0) {
                // A group the walk did not open: its end may close a field, a note or a table.
                if (!takeStep([&]() RTF_ALWAYS_INLINE_LAMBDA { return closeGroup(); }))
                    break;
                continue;
            }
            // Opened here as a copy of body text, and marked by no word since.
            --m_walk.ownGroups;
            closePlainGroup();
            if (!pageCached())
                codePage();
            settled = contentSettled();
            bytes = tableIf(settled, m_cachedPage, m_cachedUtf8);
            if (runNeedsStart()) {   // its properties went with it
                why = WalkStop::StartRun;
                break;
            }
            continue;
        }
        ++p;
        if (c == '\r' || c == '\n')
            continue;
        if (!bytes) {   // 8-bit text and control bytes
            m_walk.byte = c;
            why = WalkStop::Byte;
            break;
        }
        const std::uint32_t entry = bytes[c];
        std::memcpy(dst, &entry, 4);   // within the slack
        dst += entry >> 24;
        if (entry >> 24)
            m_state.paragraphOpen = true;
    }
    m_tokenizer.setPosition(static_cast<std::size_t>(p - data));
    m_walk.base = base;
    m_walk.mask = mask;
    m_walk.bytes = bytes;
    m_walk.settled = settled;
    m_run.size = static_cast<std::size_t>(dst - m_run.data());
    return why;
}

Reader::WalkStop Reader::walkPortable()
{
    return walk<PortableBlocks>();
}

#ifdef RTF_HAVE_AVX2
// The same walk compiled for AVX2, so that the first stage's AVX2 steps are inlined into it, and for
// the bit instructions every AVX2 processor has, which shift and count without moving registers.
__attribute__((target("avx2,bmi,bmi2"))) Reader::WalkStop Reader::walkAvx2()
{
    return walk<Avx2Blocks>();
}
#else
Reader::WalkStop Reader::walkAvx2()
{
    return walk<PortableBlocks>();
}
#endif

// The text scan: reads plain text, \'hh, \uN with a one-character fallback, and the escaped \\ \{ \}
// straight from the bytes into the run, exactly as the token-by-token path would. Braces, control
// words and \* destinations met on the way are handed to the same group and word handling as their
// tokens would be, and the scan goes on while the state still allows it; it stops at anything else
// (other control symbols, the document's own closing brace, a state that is not plain visible text)
// and leaves it to the tokens. Returns false when reading must stop. This is the outer loop, the
// rarer steps the inner one (walk()) stops for: each calls what it needs and goes back into walk().
bool Reader::scanText()
{
    const std::string_view input = m_tokenizer.input();
    const auto *const data = reinterpret_cast<const unsigned char *>(input.data());
    const unsigned char *const end = data + input.size();
    Walk &walk = m_walk;
    const auto position = [&]() RTF_ALWAYS_INLINE_LAMBDA { return data + m_tokenizer.position(); };

    // Before content that is not settled: the rows it belongs to are opened or closed.
    const auto enterRows = [&]() RTF_ALWAYS_INLINE_LAMBDA {
        return m_state.inNote || m_state.openRows == tableDepth(m_state.group.para) || reachDepth(tableDepth(m_state.group.para));
    };
    // Leaves the scan for the tokens at the position the tokenizer has.
    const auto leave = [&]() RTF_ALWAYS_INLINE_LAMBDA {
        m_state.justOpened = justOpenedAt(position());
        return true;
    };
    // Groups this scan opened since it last handed a word to handleAction(), still open. Each is
    // body text that marks nothing (only such a word makes a group a field's or a note's) and saved
    // a state the scan reads in, and only such a word (or the end of a field's or a note's group)
    // could have changed the code pages since: when one closes, it closes as a plain group, and the
    // state it gives back needs no second look but for its code page.
    walk.ownGroups = 0;
    // Bare CR and LF are no tokens: "{\r\n\*" still opens with \*.
    walk.opened = nullptr;
    walk.began = position();
    walk.openedBefore = m_state.justOpened;
    // Steps begin before the limit, and may end past it, as a token there would; near the input's
    // end they leave room for what they read ahead, and the tokens read the rest.
    walk.stop = data + std::min(m_limit, input.size() > SCAN_ROOM ? input.size() - SCAN_ROOM : 0);
    walk.base = position();
    if (walk.base < walk.stop) {
#ifdef RTF_HAVE_AVX2
        walk.mask = m_wideScan ? blocks::lookAvx2(walk.base) : blocks::lookPortable(walk.base);
#else
        walk.mask = blocks::lookPortable(walk.base);
#endif
    }
    followScan();

    for (;;) {
        const WalkStop stop = m_wideScan ? walkAvx2() : walkPortable();
        switch (stop) {
        case WalkStop::Tokens:
            return leave();
        case WalkStop::Flush:
            if (!flushText())
                return false;
            continue;
        case WalkStop::SlowText:
            if (!enterRows())
                return false;
            if (unfinishedCharacter()) {
                // Settles what is pending exactly as one byte at a time would.
                const unsigned char b = *position();
                m_tokenizer.setPosition(m_tokenizer.position() + 1);
                textByte(b);
                settleScan();
                continue;
            }
            walk.settled = true;
            walk.bytes = tableIf(true, m_cachedPage, m_cachedUtf8);
            continue;
        case WalkStop::Byte:
            if (!walk.bytes) {
                if (!enterRows())
                    return false;
                textByte(walk.byte);
                settleScan();
                continue;
            }
            if (m_run.size > RUN_LIMIT && !flushText())
                return false;
            {
                const std::uint32_t entry = walk.bytes[walk.byte];
                std::memcpy(m_run.data() + m_run.size, &entry, 4);   // within the slack
                m_run.size += entry >> 24;
                m_state.paragraphOpen |= (entry >> 24) != 0;
            }
            continue;
        case WalkStop::Escape:
            if (!enterRows())
                return false;
            textByte(walk.byte);
            settleScan();
            continue;
        case WalkStop::StartRun:
            startRun();
            continue;
        case WalkStop::Unicode: {
            if (m_run.size > RUN_LIMIT && !flushText())
                return false;
            unicode(walk.parameter);
            settleScan();
            const unsigned char *p = position();
            const int skip = m_state.group.unicodeSkip;
            const bool skipped = skipFallback(skip, p);
            m_tokenizer.setPosition(static_cast<std::size_t>(p - data));
            if (!skipped) {
                m_state.pendingSkip = skip;
                return leave();
            }
            continue;
        }
        case WalkStop::Word: {
            // Any other control word, exactly as its token would be handled (no \* is pending here).
            const Token token = m_tokenizer.wordAt(static_cast<std::size_t>(walk.word - data));
            const Word *known = WORD_INDEX.find(token);
            if (!known) {
                if (m_state.charsChanged)
                    prepareScanRun();
                continue;
            }
            if (setFormatting(known->action, token.hasParameter, token.parameter)) {
                if (known->kind == WordKind::Look) {
                    prepareScanRun();
                    continue;
                }
            } else {
                forgetOwnGroups();
                if (!handleAction(*known, token)) {
                    m_state.justOpened = false;
                    return false;
                }
            }
            if (!scanGoesOn())
                return leave();
            continue;
        }
        case WalkStop::Formatted:
            if (!scanGoesOn())
                return leave();
            continue;
        case WalkStop::Left:
            return leave();
        case WalkStop::Failed:
            m_state.justOpened = false;
            return false;
        case WalkStop::Star: {
            // \* right after '{': the group is read only when its first word is one this reader
            // knows as a destination, and skipped whole otherwise. Anything but a word after it is
            // the tokens' to decide, and elsewhere it is the tokens' too.
            const unsigned char *at = position();
            if (!justOpenedAt(at)) {
                m_state.justOpened = false;
                return true;
            }
            at += 2;
            while (at < end && (*at == '\r' || *at == '\n'))
                ++at;
            if (end - at < 2 || at[0] != '\\' || !(BYTE_CLASSES.kind[at[1]] & ByteClasses::Letter)) {
                m_state.ignorable = true;
                m_state.justOpened = false;
                m_tokenizer.setPosition(m_tokenizer.position() + 2);
                return true;
            }
            forgetOwnGroups();
            const Token token = m_tokenizer.wordAt(static_cast<std::size_t>(at - data));
            const Word *destination = WORD_INDEX.find(token);
            if (!(destination && destination->kind == WordKind::Group ? handleAction(*destination, token) : skipGroup(0))) {
                m_state.justOpened = false;
                return false;
            }
            if (!scanGoesOn())
                return leave();
            continue;
        }
        }
    }
}

} // namespace rtf::detail
