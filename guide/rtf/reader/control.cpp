// What groups, skips and control words do: opening and closing groups (and the font and colour
// tables they hold), skipping what is never shown, and one step per kind of control word.
#include "reader.h"

#include <algorithm>
#include <cstdint>

namespace rtf::detail {

// ---- groups and skips

bool Reader::openGroup(const Token &token)
{
    if (m_state.stack.size() >= MAX_GROUP_DEPTH)
        return fail(Status::TooDeep, token.offset);
    m_state.stack.push_back(m_state.group);
    m_state.justOpened = true;
    return true;
}

// closeGroup() for the groups whose end does more than restore the state around them.
bool Reader::closeOtherGroup()
{
    const Destination closed = m_state.group.destination;
    if (closed >= Destination::ListText)
        return closeListGroup();
    const std::uint8_t marker = m_state.group.marker;
    closePlainGroup();
    if (marker != m_state.group.marker && !closeMarked())
        return false;
    if (closed != Destination::Text)
        return closeDestination(closed);
    return m_result.status == Status::Ok;
}

// The end of a group that held the font or colour table or a part of it, or a shape or its picture.
bool Reader::closeDestination(Destination closed)
{
    if (closed == Destination::ShapePicture && m_state.group.destination != Destination::ShapePicture)
        return skipPictureAlternative();
    if (closed == Destination::Shape && m_state.stack.size() < m_state.shapeDepth) {
        // The shape is over; an object or a drawing inside it was part of it.
        m_state.shapeBlipTold = m_state.shapeTextTold = false;
        m_state.shapeDepth = 0;
    }
    if (closed == Destination::FontTable) {
        // Only the end of the entry's own group ends it: Word writes groups inside an entry
        // ({\*\panose}, {\*\falt}, {\*\fontemb}) before the name.
        if (m_state.stack.size() < m_state.fontDepth && !finishFont())
            return false;
    } else if (closed == Destination::ColorTable && m_state.group.destination != Destination::ColorTable) {
        if (m_state.color.automatic == false)
            finishColor();
        if (!goOnAfter(m_handler->colorTable(m_state.colors)))
            return false;
    }
    return m_result.status == Status::Ok;
}

// Skips the rest of a group, and `depth` more levels opened inside it, with a counter instead of
// state: content that is never shown costs no memory however deep it nests. \bin data is skipped
// by its count, since its bytes may hold braces.
bool Reader::skipGroup(std::size_t depth)
{
    // Only braces and backslashes matter here, and after a backslash only \bin, whose data is
    // skipped by count: an escaped brace, a hex escape or any other word or symbol opens and closes
    // nothing, and what follows it is looked at again as ordinary bytes.
    const auto *data = reinterpret_cast<const unsigned char *>(m_tokenizer.input().data());
    const std::size_t size = m_tokenizer.size();
    std::size_t p = m_tokenizer.position();
    for (;;) {
        p = nextMark(data, p, size);
        if (p >= size) {
            m_tokenizer.setPosition(size);
            return fail(Status::Truncated, size);
        }
        const unsigned char c = data[p];
        if (c == '{') {
            ++depth;
            ++p;
            continue;
        }
        if (c == '}') {
            ++p;
            if (depth == 0) {
                m_tokenizer.setPosition(p);
                return closeGroup();
            }
            --depth;
            continue;
        }
        if (size - p > 3 && data[p + 1] == 'b' && data[p + 2] == 'i' && data[p + 3] == 'n'
            && (size - p == 4 || !(BYTE_CLASSES.kind[data[p + 4]] & ByteClasses::Letter))) {
            const Token token = m_tokenizer.wordAt(p);
            if (!skipBinary(token))
                return false;
            p = m_tokenizer.position();
            continue;
        }
        if (cutSymbol(data, p, size)) {
            m_tokenizer.setPosition(size);
            return fail(Status::Truncated, p);
        }
        p += 2;
    }
}

bool Reader::skipBinary(const Token &token)
{
    if (!token.hasParameter || token.parameter <= 0)
        return true;
    const auto count = static_cast<std::size_t>(token.parameter);
    if (m_tokenizer.skip(count) < count)
        return fail(Status::Truncated, m_tokenizer.size());
    return true;
}

// After \uN the next \ucN characters are the fallback for readers without Unicode. A text byte, a
// \'hh, a control word or symbol, or a whole group each count as one; a closing brace ends the skip.
// Sets `consumed` when the token is used up; otherwise `token` holds what is left to handle.
bool Reader::skipForUnicode(Token &token, bool &consumed)
{
    consumed = true;
    switch (token.kind) {
    case TokenKind::Text: {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(m_state.pendingSkip), token.text.size());
        m_state.pendingSkip -= static_cast<int>(n);
        token.text.remove_prefix(n);
        token.offset += n;
        consumed = token.text.empty();
        return true;
    }
    case TokenKind::HexByte:
    case TokenKind::ControlSymbol:
        // A cut escape is reported at its backslash here as everywhere, fallback or not.
        if (token.truncated)
            return fail(Status::Truncated, token.offset);
        --m_state.pendingSkip;
        return true;
    case TokenKind::ControlWord:
        --m_state.pendingSkip;
        return token.text == "bin" ? skipBinary(token) : true;
    case TokenKind::GroupOpen: {
        --m_state.pendingSkip;
        std::size_t depth = 0;
        for (;;) {
            const Token inner = m_tokenizer.next();
            if (inner.kind == TokenKind::GroupOpen) {
                ++depth;
            } else if (inner.kind == TokenKind::GroupClose) {
                if (depth == 0)
                    return true;
                --depth;
            } else if (inner.kind == TokenKind::ControlWord && inner.text == "bin") {
                if (!skipBinary(inner))
                    return false;
            } else if (inner.kind == TokenKind::End || inner.truncated) {
                return fail(Status::Truncated, inner.offset);   // a cut escape at its backslash
            }
        }
    }
    case TokenKind::GroupClose:
    case TokenKind::End:
        m_state.pendingSkip = 0;
        consumed = false;
        return true;
    }
    return true;
}

// ---- control words

// A destination word in the document's own group would hide the whole document; only groups
// inside it may change their destination.
bool Reader::destinationWord(Action action)
{
    if (m_state.stack.size() < 2)
        return true;
    switch (action) {
    case Action::SkipDestination:
        return skipGroup(0);
    case Action::FontTable:
        // Its fonts' pages would hold for the text after it, for one handler and not another.
        if (!everyHandlerReadsHere())
            return skipGroup(0);
        m_state.group.destination = Destination::FontTable;
        return true;
    case Action::FontAlternative:
        if (m_state.group.destination == Destination::FontTable && m_state.fontOpen)
            m_state.group.destination = Destination::FontAlternative;
        else
            return skipGroup(0);
        return true;
    case Action::ColorTable:
        m_state.group.destination = Destination::ColorTable;
        m_state.colors.clear();
        m_state.color = Color{};
        return true;
    case Action::Picture:
        return readPicture();
    case Action::ShapePicture:
        m_state.group.destination = Destination::ShapePicture;
        return true;
    case Action::TextDestination:
        m_state.group.destination = Destination::Text;
        return true;
    default:
        return shapeWord(action);   // the words of shapes and objects, which handleAction() sends here
    }
}

// The document's code page and default font, and the entries of the font and colour tables.
bool Reader::headerWord(const Word &word, const Token &token)
{
    const std::int32_t param = token.parameter;
    const bool has = token.hasParameter;
    const bool inFont = m_state.group.destination == Destination::FontTable && m_state.fontOpen;
    switch (word.action) {
    case Action::Ansi:
    case Action::Mac:
    case Action::Pc:
    case Action::Pca:
    case Action::AnsiCodePage:
    case Action::DefaultFont:
        // The document's page and default font hold for all the text after them: only where every
        // handler reads them.
        if (!everyHandlerReadsHere())
            return true;
        break;
    default:
        break;
    }
    switch (word.action) {
    case Action::Ansi:
        m_state.documentCodePage = 1252;
        break;
    case Action::Mac:
        m_state.documentCodePage = 10000;
        break;
    case Action::Pc:
        m_state.documentCodePage = 437;
        break;
    case Action::Pca:
        m_state.documentCodePage = 850;
        break;
    case Action::AnsiCodePage:
        if (has && param > 0)
            m_state.documentCodePage = param;
        break;
    case Action::DefaultFont:
        if (has && param >= 0) {
            m_state.defaultFont = param;
            m_state.charsChanged = true;
        }
        break;
    case Action::Font:
        // In the font table (setFormatting() takes it elsewhere): a new entry begins.
        if (!finishFont())
            return false;
        m_state.font = FontEntry{};
        m_state.font.index = has ? param : 0;
        m_state.fontOpen = true;
        m_state.fontHasCodePage = false;
        m_state.fontDepth = static_cast<std::uint16_t>(m_state.stack.size());
        break;
    case Action::FontCharset:
        if (inFont && has) {
            m_state.font.charset = param;
            if (!m_state.fontHasCodePage)
                m_state.font.codePage = codePageForCharset(param);
        }
        break;
    case Action::FontCodePage:
        // \cpg names the code page outright and wins over the charset, whichever comes first.
        if (inFont && has && param > 0) {
            m_state.font.codePage = param;
            m_state.fontHasCodePage = true;
        }
        break;
    case Action::FontFamilyWord:
        if (inFont)
            m_state.font.family = static_cast<FontFamily>(word.value);
        break;
    case Action::FontPitch:
        if (inFont)
            m_state.font.fixedPitch = has && param == 1;
        break;
    case Action::Red:
    case Action::Green:
    case Action::Blue:
        if (m_state.group.destination == Destination::ColorTable) {
            const auto level = static_cast<std::uint8_t>(std::clamp<std::int32_t>(param, 0, 255));
            (word.action == Action::Red ? m_state.color.red : word.action == Action::Green ? m_state.color.green : m_state.color.blue) = level;
            m_state.color.automatic = false;
        }
        break;
    default:
        break;   // \rtf, and words handleAction() sends elsewhere
    }
    return true;
}

// Paragraph and line ends, and tabs.
bool Reader::breakWord(Action action)
{
    const bool shown = m_state.group.destination == Destination::Text && !m_state.group.hidden;
    switch (action) {
    case Action::Par:
        return shown ? breakParagraph() : true;
    case Action::Line:
        if (!shown)
            return true;
        replaceUnfinishedCharacter();
        if (!flushText() || !enterContent() || !startListItem())
            return false;
        m_state.paragraphOpen = true;
        return goOnAfter(m_handler->lineBreak(runProperties()));
    default:
        return true;
    }
}

// A row definition begins (\trowd) or its next cell ends (\cellx).
bool Reader::rowDefinitionWord(Action action, std::int32_t param)
{
    RowDefinition &row = definitionBeingWritten();
    if (action == Action::RowDefinition) {
        // Anew, but in the cells' memory: documents define every row again.
        std::vector<CellDefinition> cells = std::move(row.cells);
        cells.clear();
        row = RowDefinition{};
        row.cells = std::move(cells);
    } else {
        m_state.cell.boundary = clampTwips(param);
        if (row.cells.size() < static_cast<std::size_t>(MAX_ROW_CELLS))
            row.cells.push_back(m_state.cell);
    }
    m_state.cell = CellDefinition{};
    m_state.borderTarget = BorderTarget::None;
    return true;
}

// The ends of cells and rows. A \cell or \row is table content even when \intbl was left out;
// both belong to the outermost table, and end any row nested in it.
bool Reader::cellOrRowEnd(Action action)
{
    if (m_state.group.destination != Destination::Text)
        return true;
    if (m_state.inNote)   // a note has no rows of its own: its cells are paragraphs
        return action == Action::Cell ? breakParagraph() : true;
    return endCellOrRow(action == Action::Cell, 1);
}

// Characters named by a word (\emdash, \bullet) and \uN.
bool Reader::characterWord(const Word &word, const Token &token)
{
    if (word.action == Action::Unicode) {
        if (!token.hasParameter)
            return true;
        if (!enterContent())
            return false;
        if (m_state.group.destination < Destination::ListText || !listUnicode(token.parameter))
            unicode(token.parameter);
        m_state.pendingSkip = m_state.group.unicodeSkip;
        return true;
    }
    if (!enterContent())
        return false;
    replaceUnfinishedCharacter();
    codePoint(static_cast<char32_t>(word.value));
    return true;
}

// One step per kind of word; the steps are inlined here, where the switch has told their words apart.
// Every action is named here and there is no default, so an action nobody routes fails the build.
bool Reader::handleAction(const Word &word, const Token &token)
{
    switch (word.action) {
    case Action::SkipDestination:
    case Action::FontTable:
    case Action::FontAlternative:
    case Action::ColorTable:
    case Action::TextDestination:
    case Action::Picture:
    case Action::ShapePicture:
    case Action::NonShapePicture:
    case Action::Shape:
    case Action::ShapeInstructions:
    case Action::ShapeProperty:
    case Action::ShapeValue:
    case Action::ShapeResult:
    case Action::ShapeText:
    case Action::ObjectResult:
        return destinationWord(word.action);
    case Action::PictureProperty:
        return true;   // outside a \pict, which reads its own words
    case Action::ShapeLayout:
        return shapeLayout(word, token);
    case Action::Par:
    case Action::Line:
        return breakWord(word.action);
    case Action::NestedCell:
    case Action::NestedRow:
    case Action::NestTableProps:
        return nestedTableWord(word.action);
    case Action::RowProperty:
        return rowProperty(word, token);
    case Action::BorderSide:
        return borderSide(word);
    case Action::BorderProperty:
        return borderProperty(word, token);
    case Action::CellPadding:
        return cellPadding(word, token);
    case Action::RowPadding:
        return rowPadding(word, token);
    case Action::RowDefinition:
    case Action::CellBoundary:
        return rowDefinitionWord(word.action, token.parameter);
    case Action::Cell:
    case Action::Row:
        return cellOrRowEnd(word.action);
    case Action::Character:
    case Action::Unicode:
        return characterWord(word, token);
    case Action::Binary:
        return skipBinary(token);
    case Action::ListDestination:
        return listDestination(static_cast<Destination>(word.value));
    case Action::ListWord:
        return listWord(word, token);
    case Action::Field:
    case Action::FieldInstruction:
    case Action::FieldResult:
        return fieldWord(word.action);
    case Action::Footnote:
    case Action::NoteNumbering:
    case Action::NoteFirstNumber:
    case Action::NoteMark:
        return noteWord(word, token);
    case Action::UnderlineStyled:
    case Action::UnderlineColor:
    case Action::Caps:
    case Action::SmallCaps:
    case Action::Raise:
    case Action::Lower:
    case Action::LineSpacing:
    case Action::LineMultiple:
    case Action::TabPosition:
    case Action::BarTab:
    case Action::TabKindWord:
    case Action::TabLeaderWord:
    case Action::ShadingBackground:
    case Action::ShadingPattern:
    case Action::Shading:
        return formatWord(word, token);
    case Action::Font:
        // Formatting outside the font table, an entry in it.
        return setFormatting(word.action, token.hasParameter, token.parameter) || headerWord(word, token);
    case Action::Plain:
    case Action::FontSize:
    case Action::Bold:
    case Action::Italic:
    case Action::Underline:
    case Action::UnderlineNone:
    case Action::Strike:
    case Action::Foreground:
    case Action::Background:
    case Action::Highlight:
    case Action::Super:
    case Action::Sub:
    case Action::NoSuperSub:
    case Action::Hidden:
    case Action::Deleted:
    case Action::Pard:
    case Action::AlignLeft:
    case Action::AlignCenter:
    case Action::AlignRight:
    case Action::AlignJustify:
    case Action::LeftIndent:
    case Action::RightIndent:
    case Action::FirstIndent:
    case Action::SpaceBefore:
    case Action::SpaceAfter:
    case Action::InTable:
    case Action::UnicodeSkip:
        return setFormatting(word.action, token.hasParameter, token.parameter);
    case Action::Rtf:
    case Action::Ansi:
    case Action::Mac:
    case Action::Pc:
    case Action::Pca:
    case Action::AnsiCodePage:
    case Action::DefaultFont:
    case Action::FontCharset:
    case Action::FontCodePage:
    case Action::FontFamilyWord:
    case Action::FontPitch:
    case Action::Red:
    case Action::Green:
    case Action::Blue:
        return headerWord(word, token);
    }
    return true;
}

bool Reader::handleSymbol(const Token &token)
{
    if (token.truncated)
        return fail(Status::Truncated, token.offset);
    char32_t cp = 0;
    switch (token.byte) {
    case '\n':
        if (m_state.group.destination != Destination::Text || m_state.group.hidden)
            return true;
        return breakParagraph();
    case '\\':
    case '{':
    case '}':
        if (!enterContent())
            return false;
        textByte(token.byte);
        return true;
    case '~':
        cp = 0x00A0;
        break;
    case '-':
        cp = 0x00AD;
        break;
    case '_':
        cp = 0x2011;
        break;
    default:
        return true;   // \: \| and unknown symbols carry no text
    }
    if (!enterContent())
        return false;
    replaceUnfinishedCharacter();
    codePoint(cp);
    return true;
}

// ---- paragraphs and tables

// A row left without its \row is closed when a paragraph outside it begins: outside any table, or
// in a table less deep than the row.
bool Reader::endRowIfOutside()
{
    if (m_state.inNote)
        return true;
    const int depth = tableDepth(m_state.group.para);
    return m_state.openRows <= depth || reachDepth(depth);
}

bool Reader::breakParagraph()
{
    replaceUnfinishedCharacter();
    if (!flushText() || !enterContent() || !startListItem())
        return false;
    m_state.paragraphOpen = false;
    // The next paragraph goes on in the same list unless it says otherwise.
    m_state.lists.lastList = m_state.group.para.list;
    m_state.lists.itemPending = m_state.group.para.list != 0;
    m_state.charsChanged |= m_state.lists.itemPending;
    return deliverTabStops() && goOnAfter(m_handler->paragraphEnd(m_state.group.para));
}

// ---- the tables of the header

namespace {

// A face's name without the blanks and the ';' around it.
std::string trimmedName(std::string_view name)
{
    const auto first = name.find_first_not_of("; ");
    if (first == std::string_view::npos)
        return std::string();
    return std::string(name.substr(first, name.find_last_not_of("; ") - first + 1));
}

} // namespace

// Returns false when the handler asks to stop at this entry.
bool Reader::finishFont()
{
    if (!m_state.fontOpen)
        return true;
    replaceUnfinishedCharacter();
    m_state.fontOpen = false;
    m_state.font.name = trimmedName(m_state.font.name);
    m_state.font.alternative = trimmedName(m_state.font.alternative);
    readFontAsSymbolFont(m_state.font);
    m_state.fontCodePages[m_state.font.index] = m_state.font.codePage;
    noteListFont(m_state.font);
    m_cachedFont = m_otherFont = -2;
    return goOnAfter(m_handler->font(m_state.font));
}

void Reader::finishColor()
{
    m_state.colors.push_back(m_state.color);
    m_state.color = Color{};
}

} // namespace rtf::detail
