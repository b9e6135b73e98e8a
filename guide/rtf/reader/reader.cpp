// The sequential reader's token loop and its text: where a reading starts, steps and ends, how the
// bytes of text become UTF-8 in the run handed to the handler, and how the handler's answers stop it.
#include "reader.h"

#include "dbcs.h"
#include "symbolfonts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace rtf::detail {

// ---- the token loop

Result Reader::run()
{
    if (!begin())
        return m_result;
    if (m_options.passed) {
        while (readUntil(position() + PASSED_STEP))
            m_options.passed(position());
    } else {
        readUntil(SIZE_MAX);
    }
    return finish();
}

bool Reader::begin()
{
    static constexpr std::string_view MAGIC = "{\\rtf";
    const Token first = m_tokenizer.next();
    const Token second = first.kind == TokenKind::GroupOpen ? m_tokenizer.next() : Token{};
    if (first.kind != TokenKind::GroupOpen || first.offset != 0 || second.kind != TokenKind::ControlWord
        || second.text != MAGIC.substr(2) || second.offset != 1) {
        m_result.status = Status::NotRtf;
        m_result.offset = 0;
        m_handler->end(m_state.group.para);
        return false;
    }
    m_state.stack.push_back(m_state.group);   // the state outside the document's group
    return true;
}

// The bytes of a text token: text, or in the tables, entries that end at each ';'.
RTF_ALWAYS_INLINE void Reader::textBytes(std::string_view bytes)
{
    // A field's instruction is mostly ASCII, taken as it is while nothing is pending.
    if (m_state.group.destination == Destination::FieldInstruction && !unfinishedCharacter() && codePage() != CODE_PAGE_SYMBOL) {
        std::size_t ascii = 0;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80 && bytes[ascii] >= 0x20)
            ++ascii;
        const std::size_t room = MAX_FIELD_INSTRUCTION - std::min(MAX_FIELD_INSTRUCTION, m_state.instruction.size() + 4);
        m_state.instructionCut = m_state.instructionCut || ascii > room;
        m_state.instruction.append(bytes.substr(0, std::min(ascii, room)));
        bytes.remove_prefix(ascii);
    }
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (m_state.group.destination == Destination::FontTable && b == ';') {
            if (!finishFont())
                return;   // the handler asked to stop at this entry
            continue;
        }
        if (m_state.group.destination == Destination::ColorTable) {
            if (b == ';')
                finishColor();
            continue;
        }
        textByte(b);
    }
}

// A control word: looked up in the table, and a group that opened with \* and a word not known
// here skipped whole.
RTF_ALWAYS_INLINE bool Reader::handleWord(const Token &token)
{
    const Word *word = WORD_INDEX.find(token);
    if (m_state.ignorable) {
        m_state.ignorable = false;
        const bool known = word && word->kind == WordKind::Group;
        if (!known)
            return skipGroup(0);
    }
    if (!word)
        return true;   // unknown words are ignored
    return handleAction(*word, token);
}

// Inlined, with the two above, into the loop that calls them for every token outside the scan.
RTF_ALWAYS_INLINE bool Reader::handleToken(const Token &token)
{
    if (m_state.leadByte && token.kind != TokenKind::Text && token.kind != TokenKind::HexByte) [[unlikely]]
        endLeadByte(token);
    const bool justOpened = m_state.justOpened;
    m_state.justOpened = false;
    if (m_state.ignorable && token.kind != TokenKind::ControlWord) {
        m_state.ignorable = false;
        if (token.kind == TokenKind::GroupClose)
            return closeGroup();
        if (token.kind != TokenKind::End)
            return skipGroup(token.kind == TokenKind::GroupOpen ? 1 : 0);
    }
    switch (token.kind) {
    case TokenKind::GroupOpen:
        return openGroup(token);
    case TokenKind::GroupClose:
        if (m_state.stack.empty())
            return fail(Status::Unbalanced, token.offset);
        return closeGroup();
    case TokenKind::ControlWord:
        return handleWord(token);
    case TokenKind::ControlSymbol:
        if (token.byte == '*') {
            if (justOpened)
                m_state.ignorable = true;
            return true;
        }
        return handleSymbol(token);
    case TokenKind::HexByte:
        if (m_state.group.destination == Destination::Text && !reachContentDepth())
            return false;
        if (m_state.group.destination == Destination::ColorTable)
            return true;
        textByte(token.byte);
        return true;
    case TokenKind::Text:
        if (m_state.group.destination == Destination::Text && !reachContentDepth())
            return false;
        textBytes(token.text);
        // Only in the body's text, and where every handler reads it.
        if (m_state.leadByte && m_state.group.destination == Destination::Text && everyHandlerReadsHere()) [[unlikely]]
            takeRawTrail();
        return m_result.status == Status::Ok;
    case TokenKind::End:
        return fail(Status::Truncated, token.offset);
    }
    return true;
}

bool Reader::readUntil(std::size_t limit)
{
    m_limit = limit;
    for (;;) {
        if (m_tokenizer.position() >= limit)
            return true;
        if (m_options.textScan && !m_state.lists.itemPending && scanApplies()) {
            if (!scanText() || m_state.stack.empty())
                return false;
            // The scan stops at the limit; a token read here could run far past it.
            if (m_tokenizer.position() >= limit)
                return true;
        }
        if (m_run.size >= RUN_LIMIT && !flushText())
            return false;
        Token token = m_tokenizer.next();
        if (m_state.pendingSkip > 0) {
            bool consumed = false;
            if (!skipForUnicode(token, consumed))
                return false;
            if (consumed)
                continue;
        }
        if (!handleToken(token) || m_state.stack.empty())
            return false;   // an error, the handler's wish, or the document's group is closed
    }
}

bool Reader::endPart()
{
    // The text after this point may come from another reader, which starts with no run of its own;
    // the next text here sets up its run afresh, as after any other handed-on run.
    m_state.charsChanged = true;
    return flushText();
}

Result Reader::finish()
{
    if (m_result.status == Status::Stopped)
        return m_result;

    // The document ends with its group. Word and LibreOffice ignore whatever comes after it: blank
    // lines and NULs are common there, and so is more text and a '}' where a writer closed the
    // document's group one brace early.
    if (m_result.status == Status::Ok)
        m_result.offset = m_tokenizer.size();

    const Result outcome = m_result;
    m_result.status = Status::Ok;
    replaceUnfinishedCharacter();
    if (m_state.group.destination == Destination::FontTable && !finishFont())
        return m_result;
    const ParaProps &last = m_state.stack.empty() ? m_state.documentPara : m_state.group.para;
    if (flushText() && closeAllMarked() && endRowIfOutside() && (!m_state.paragraphOpen || deliverTabStops()) && goOnAfter(m_handler->end(last)))
        return outcome;
    return m_result;
}

void Reader::resume(const ReaderPlace &place)
{
    resume(ReaderPlace(place));
}

void Reader::resume(ReaderPlace &&place)
{
    m_tokenizer.setPosition(place.position);
    m_state = std::move(place.state);
    m_run.size = 0;
    m_result = Result{};
    m_cachedFont = m_otherFont = -2;   // the code page is looked up again for the new state
}

bool Reader::goOnAfter(int value)
{
    if (value == 0)
        return true;
    m_result.status = Status::Stopped;
    m_result.handlerValue = value;
    m_result.offset = m_tokenizer.position();
    return false;
}

bool Reader::fail(Status status, std::size_t offset)
{
    m_result.status = status;
    m_result.offset = offset;
    return false;
}

bool Reader::flushText()
{
    if (m_run.size == 0)
        return true;
    const std::string_view run(m_run.data(), m_run.size);
    m_run.size = 0;
    if (m_result.status == Status::Stopped)
        return false;   // the handler asked for nothing more
    return goOnAfter(m_handler->text(run, m_runProps));
}

// ---- text

void Reader::textByte(unsigned char b)
{
    if (m_state.group.destination >= Destination::ListText && listByte(b))
        return;
    const int page = codePage();
    if (page == CODE_PAGE_UTF8) {
        if (m_state.highSurrogate) {
            m_state.highSurrogate = 0;
            codePoint(0xFFFD);
        }
        if (m_state.utf8Needed) {
            if ((b & 0xC0) == 0x80) {
                m_state.utf8Point = (m_state.utf8Point << 6) | (b & 0x3F);
                if (--m_state.utf8Needed == 0) {
                    const char32_t cp = m_state.utf8Point;
                    const bool overlong = (m_state.utf8Length == 2 && cp < 0x80) || (m_state.utf8Length == 3 && cp < 0x800)
                                          || (m_state.utf8Length == 4 && cp < 0x10000);
                    const bool invalid = overlong || !isScalarValue(cp);
                    codePoint(invalid ? 0xFFFD : cp);
                }
                return;
            }
            m_state.utf8Needed = 0;
            codePoint(0xFFFD);
        }
        if (b < 0x80) {
            codePoint(b);
        } else if (b >= 0xC2 && b <= 0xDF) {
            m_state.utf8Point = b & 0x1F;
            m_state.utf8Needed = 1;
            m_state.utf8Length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_state.utf8Point = b & 0x0F;
            m_state.utf8Needed = 2;
            m_state.utf8Length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_state.utf8Point = b & 0x07;
            m_state.utf8Needed = 3;
            m_state.utf8Length = 4;
        } else {
            codePoint(0xFFFD);
        }
        return;
    }
    if (unfinishedCharacter() || m_state.leadByte) {
        if (m_state.leadByte) {
            trailByte(page, b);
            return;
        }
        replaceUnfinishedCharacter();
    }
    if (b < 0x80 && !isSymbolFontCodePage(page))
        codePoint(b);
    else if (page == m_cachedPage && m_cachedUpperHalf)
        codePoint(m_cachedUpperHalf[b - 0x80]);
    else
        otherPageByte(page, b);
}

void Reader::unicode(std::int32_t value)
{
    std::int64_t cp = value;
    if (cp < 0)
        cp += 65536;
    if (cp < 0 || cp > 0x10FFFF) {
        replaceUnfinishedCharacter();
        codePoint(0xFFFD);
        return;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        replaceUnfinishedCharacter();
        m_state.highSurrogate = static_cast<char32_t>(cp);
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (m_state.highSurrogate) {
            const char32_t full = 0x10000 + ((m_state.highSurrogate - 0xD800) << 10) + (static_cast<char32_t>(cp) - 0xDC00);
            m_state.highSurrogate = 0;
            codePoint(full);
        } else {
            replaceUnfinishedCharacter();
            codePoint(0xFFFD);
        }
        return;
    }
    replaceUnfinishedCharacter();
    if (cp >= 0xE000 && cp <= 0xF8FF) {
        codePoint(privateUseCharacter(static_cast<char32_t>(cp)));
        return;
    }
    codePoint(static_cast<char32_t>(cp));
}

void Reader::replaceUnfinishedCharacter()
{
    if (m_state.highSurrogate) {
        m_state.highSurrogate = 0;
        codePoint(0xFFFD);
    }
    if (m_state.utf8Needed) {
        m_state.utf8Needed = 0;
        codePoint(0xFFFD);
    }
    if (m_state.leadByte) {
        m_state.leadByte = 0;
        codePoint(0xFFFD);
    }
}

void Reader::codePoint(char32_t cp)
{
    if (isDroppedControl(cp))
        return;
    switch (m_state.group.destination) {
    case Destination::Text:
        if (m_state.group.hidden)
            return;
        if (m_state.charsChanged) {
            startListItem();
            prepareRun();
        }
        appendPoint(cp);
        m_state.paragraphOpen = true;
        return;
    case Destination::FontTable:
        if (m_state.fontOpen && m_state.font.name.size() < MAX_FONT_NAME)
            appendUtf8(m_state.font.name, cp);
        return;
    case Destination::FontAlternative:
        if (m_state.font.alternative.size() < MAX_FONT_NAME)
            appendUtf8(m_state.font.alternative, cp);
        return;
    case Destination::ColorTable:
    case Destination::NestTableProps:
    case Destination::Shape:
    case Destination::ShapePicture:
    case Destination::ShapeInstructions:
    case Destination::ShapeBlip:
        return;
    case Destination::FieldInstruction:
        if (m_state.instruction.size() + 4 > MAX_FIELD_INSTRUCTION) {
            m_state.instructionCut = true;
            return;
        }
        appendUtf8(m_state.instruction, cp);
        return;
    default:
        listCodePoint(cp);
        return;
    }
}

// Text with other character properties than the run so far starts a run of its own.
// The character properties text and breaks are told with: the group's, in the document's default
// font where the group names none.
CharProps Reader::runProperties() const
{
    CharProps props = m_state.group.chars;
    if (props.font < 0)
        props.font = m_state.defaultFont;
    return props;
}

void Reader::startRun()
{
    const CharProps props = runProperties();
    if (m_run.size && !(props == m_runProps))
        flushText();
    m_runProps = props;
}

int Reader::lookUpCodePage()
{
    // A font's name is written in its own code page, except that a symbol font's name is not
    // drawn with its own glyphs.
    if ((m_state.group.destination == Destination::FontTable || m_state.group.destination == Destination::FontAlternative) && m_state.fontOpen)
        return m_state.font.codePage && !isSymbolFontCodePage(m_state.font.codePage) ? m_state.font.codePage : m_state.documentCodePage;
    const int font = m_state.group.chars.font >= 0 ? m_state.group.chars.font : m_state.defaultFont;
    if (font != m_cachedFont || m_state.documentCodePage != m_cachedDocumentPage) {
        int page;
        if (font == m_otherFont && m_state.documentCodePage == m_otherDocumentPage) {
            page = m_otherPage;
        } else {
            const auto found = m_state.fontCodePages.find(font);
            page = found != m_state.fontCodePages.end() && found->second ? found->second : m_state.documentCodePage;
        }
        m_otherFont = m_cachedFont;
        m_otherDocumentPage = m_cachedDocumentPage;
        m_otherPage = m_cachedPage;
        m_cachedFont = font;
        m_cachedDocumentPage = m_state.documentCodePage;
        // Text that changes between two fonts changes the page back and forth, but only a change
        // of page needs its table looked up.
        if (page != m_cachedPage) {
            // Documents switch between a few fonts all the time: the pages met last are kept, so
            // the tables are searched for only once per page.
            PageTables *known = std::find_if(m_pageTables.begin(), m_pageTables.end(),
                                             [page](const PageTables &entry) { return entry.page == page; });
            if (known == m_pageTables.end()) {
                known = &m_pageTables[m_nextPageTable];
                m_nextPageTable = (m_nextPageTable + 1) % m_pageTables.size();
                *known = PageTables{page, codePageUpperHalf(page), codePageUtf8(page),
                                    !isSymbolFontCodePage(page) && !isDoubleByteCodePage(page)};
            }
            m_cachedUpperHalf = known->upperHalf;
            m_cachedUtf8 = known->utf8;
            m_cachedPageScans = known->scans;
        }
        m_cachedPage = page;
    }
    return m_cachedPage;
}

} // namespace rtf::detail
