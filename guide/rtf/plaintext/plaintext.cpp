// The plain-text handler: everything the reader reports becomes text, line ends or tabs.
#include "rtfplaintext.h"

namespace rtf {

namespace {

// A soft hyphen only marks where a word may be broken; plain text has no line breaking, so it goes.
constexpr std::string_view SOFT_HYPHEN = "\xC2\xAD";

} // namespace

PlainTextHandler::PlainTextHandler(Sink sink, void *user, std::size_t chunk)
    : m_sink(sink), m_user(user), m_chunk(chunk)
{
    m_out.reserve(chunk + 1024);
}

void PlainTextHandler::flush()
{
    if (m_sink && !m_out.empty()) {
        m_sink(m_user, m_out);
        m_out.clear();
    }
}

void PlainTextHandler::write(std::string_view text)
{
    // Most writes come with nothing pending: one test for all of it.
    if (somethingPending()) [[unlikely]] {
        if (m_note) {
            m_note->append(text);
            return;
        }
        m_afterNested = false;
        if (m_cellPending) {
            m_cellPending = false;
            m_out.push_back('\t');
        }
        if (m_cellParagraphPending) {
            m_cellParagraphPending = false;
            m_out.push_back(' ');
        }
    }
    m_out.append(text);
    if (m_out.size() >= m_chunk && m_sink)
        flush();
}

void PlainTextHandler::newline()
{
    if (somethingPending()) [[unlikely]] {
        write("\n");
    } else {
        m_out.push_back('\n');   // one byte: cheaper than the general append
        if (m_out.size() >= m_chunk && m_sink)
            flush();
    }
    m_lineOpen = false;
}

int PlainTextHandler::text(std::string_view utf8, const CharProps &)
{
    for (;;) {
        const auto hyphen = utf8.find(SOFT_HYPHEN);
        if (hyphen == std::string_view::npos)
            break;
        write(utf8.substr(0, hyphen));
        utf8.remove_prefix(hyphen + SOFT_HYPHEN.size());
    }
    if (!utf8.empty())
        write(utf8);
    m_lineOpen = true;
    return 0;
}

int PlainTextHandler::lineBreak(const CharProps &)
{
    newline();
    return 0;
}

int PlainTextHandler::paragraphEnd(const ParaProps &props)
{
    // A row stays on one line: paragraphs inside a cell are joined by a space, and the last one's
    // end is dropped by the \cell that follows it.
    if (props.inTable && !m_note) {
        m_cellParagraphPending = true;
        return 0;
    }
    newline();
    return 0;
}

int PlainTextHandler::cellEnd(const ParaProps &)
{
    m_cellParagraphPending = false;
    if (m_rowDepth <= 1) {
        // A cell merged into the one before it (\clmrg) adds no column of its own.
        const std::size_t cell = static_cast<std::size_t>(m_cell++);
        if (cell < m_mergedCells.size() && m_mergedCells[cell] == 'm')
            return 0;
    }
    if (m_afterNested)
        return 0;
    if (m_cellPending)
        write({});
    m_cellPending = true;
    m_lineOpen = true;
    return 0;
}

// A nested table starts on a line of its own, and each of its rows ends one.
int PlainTextHandler::rowStart(int)
{
    if (++m_rowDepth == 1) {
        m_cell = 0;
    } else if (m_lineOpen && !m_afterNested) {
        m_cellPending = false;
        m_cellParagraphPending = false;
        newline();
    }
    return 0;
}

int PlainTextHandler::rowDefinition(const RowDefinition &row)
{
    // Told before an outer row starts; nested rows and row ends change nothing here.
    if (m_rowDepth != 0)
        return 0;
    m_mergedCells.clear();
    for (const CellDefinition &cell : row.cells)
        m_mergedCells.push_back(cell.horizontal == CellMerge::Continue ? 'm' : '-');
    return 0;
}

int PlainTextHandler::rowEnd()
{
    if (m_rowDepth > 0)
        --m_rowDepth;
    m_cellPending = false;
    m_cellParagraphPending = false;
    if (m_afterNested && m_rowDepth == 0) {
        m_afterNested = false;
        return 0;
    }
    if (!m_afterNested)
        newline();
    if (m_rowDepth > 0)
        m_afterNested = true;
    return 0;
}

int PlainTextHandler::end(const ParaProps &)
{
    m_cellPending = false;
    m_cellParagraphPending = false;
    if (m_lineOpen)
        newline();
    if (!m_footnotes.empty() || !m_endnotes.empty()) {
        write("\n");
        write(m_footnotes);
        write(m_endnotes);
        m_footnotes.clear();
        m_endnotes.clear();
    }
    flush();
    return 0;
}

int PlainTextHandler::list(const ListDefinition &definition)
{
    m_lists.define(definition);
    return 0;
}

// An item is indented by four spaces a level and led by its marker and a space, as LibreOffice's
// text export writes it: the writer's own marker when it wrote one, else the number its list counts.
// An item whose marker is empty (a heading numbered by nothing) is written as it stands.
int PlainTextHandler::listItem(const ListItem &item)
{
    const std::string marker = m_lists.countItem(item);
    if (marker.empty())
        return 0;
    const ListDefinition *definition = m_lists.find(item.list);
    const int level = definition ? ListCounter::levelOf(*definition, item.level) : item.level;
    write(std::string(static_cast<std::size_t>(level + 1) * 4, ' '));
    write(marker);
    write(" ");
    m_lineOpen = true;
    return 0;
}

// A note's text goes to its list, each note on lines of its own; the body goes on as it was after it.
// Notes are few and short: each is looked at again as a whole when it ends.
int PlainTextHandler::noteStart(NoteKind kind, std::string_view mark)
{
    if (m_note)
        return 0;
    m_bodyLineOpen = m_lineOpen;
    m_lineOpen = false;
    m_note = kind == NoteKind::Endnote ? &m_endnotes : &m_footnotes;
    m_noteMark.assign(mark);
    m_noteFrom = m_note->size();
    return 0;
}

int PlainTextHandler::noteEnd()
{
    if (!m_note)
        return 0;
    if (m_lineOpen)
        newline();
    // A note that begins with its number, the text right after it, gets a space between the two.
    if (noteMarkNeedsSpace(std::string_view(*m_note).substr(m_noteFrom), m_noteMark))
        m_note->insert(m_noteFrom + m_noteMark.size(), 1, ' ');
    m_note = nullptr;
    m_lineOpen = m_bodyLineOpen;
    return 0;
}

std::string toPlainText(std::string_view rtf, Result *result)
{
    PlainTextHandler handler;
    const Result outcome = read(rtf, handler);
    if (result)
        *result = outcome;
    return handler.text();
}

} // namespace rtf
