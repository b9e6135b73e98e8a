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
    if (m_cellPending) {
        m_cellPending = false;
        m_out.push_back('\t');
    }
    if (m_cellParagraphPending) {
        m_cellParagraphPending = false;
        m_out.push_back(' ');
    }
    m_out.append(text);
    if (m_sink && m_out.size() >= m_chunk)
        flush();
}

void PlainTextHandler::newline()
{
    write("\n");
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
    if (props.inTable) {
        m_cellParagraphPending = true;
        return 0;
    }
    newline();
    return 0;
}

int PlainTextHandler::cellEnd(const ParaProps &)
{
    m_cellParagraphPending = false;
    if (m_cellPending)
        write({});
    m_cellPending = true;
    m_lineOpen = true;
    return 0;
}

int PlainTextHandler::rowEnd()
{
    m_cellPending = false;
    m_cellParagraphPending = false;
    newline();
    return 0;
}

int PlainTextHandler::end(const ParaProps &)
{
    m_cellPending = false;
    m_cellParagraphPending = false;
    if (m_lineOpen)
        newline();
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
    const std::string counted = item.list != 0 ? m_lists.count(item.list, item.level) : std::string();
    const std::string_view written = trimMarker(item.marker);
    const std::string_view marker = written.empty() ? std::string_view(counted) : written;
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

std::string toPlainText(std::string_view rtf, Result *result)
{
    PlainTextHandler handler;
    const Result outcome = read(rtf, handler);
    if (result)
        *result = outcome;
    return handler.text();
}

} // namespace rtf
