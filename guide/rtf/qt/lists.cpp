// Lists in the Qt builder: which QTextList an item belongs to, which marker style Qt draws for a
// level, and the markers written as text where Qt has no style for them.
#include "lists.h"

#include "format.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextOption>

#include <algorithm>

namespace rtfqt {

namespace {

// The style Qt draws for a level, or ListStyleUndefined when Qt has none for it. Qt 6.4's lists
// always count from 1, so a level that starts elsewhere is numbered by us.
QTextListFormat::Style qtStyle(const rtf::ListLevel &level, bool &drawable)
{
    drawable = level.start == 1;
    switch (level.style) {
    case rtf::ListStyle::Bullet: {
        drawable = true;
        const QString mark = QString::fromStdString(level.text).trimmed();
        if (mark == QStringLiteral("\u2022") || mark == QStringLiteral("\u25CF"))
            return QTextListFormat::ListDisc;
        if (mark == QStringLiteral("\u25E6") || mark == QStringLiteral("o") || mark == QStringLiteral("\u25CB"))
            return QTextListFormat::ListCircle;
        if (mark == QStringLiteral("\u25AA") || mark == QStringLiteral("\u25A0"))
            return QTextListFormat::ListSquare;
        drawable = false;   // ➢, ✓, – and the like: Qt has no style for them
        return QTextListFormat::ListDisc;
    }
    case rtf::ListStyle::Decimal:
        return QTextListFormat::ListDecimal;
    case rtf::ListStyle::UpperRoman:
        return QTextListFormat::ListUpperRoman;
    case rtf::ListStyle::LowerRoman:
        return QTextListFormat::ListLowerRoman;
    case rtf::ListStyle::UpperLetter:
        return QTextListFormat::ListUpperAlpha;
    case rtf::ListStyle::LowerLetter:
        return QTextListFormat::ListLowerAlpha;
    case rtf::ListStyle::None:
        break;
    }
    drawable = false;
    return QTextListFormat::ListStyleUndefined;
}

} // namespace

ListBuilder::Open &ListBuilder::openList(const rtf::ListDefinition &definition, int level, int id)
{
    const std::pair<bool, int> counting{definition.restarts, definition.restarts ? definition.id : definition.listId};
    // An item closes the lists of the levels below it: their numbering starts again after it.
    for (auto it = m_lists.lower_bound({counting, level + 1}); it != m_lists.end() && it->first.first == counting;)
        it = m_lists.erase(it);
    const Key key{counting, level};
    const auto found = m_lists.find(key);
    if (found != m_lists.end())
        return found->second;
    Open &open = m_lists[key];

    const rtf::ListLevel &written = definition.levels[static_cast<std::size_t>(level)];
    bool drawable = false;
    const QTextListFormat::Style style = qtStyle(written, drawable);
    QTextListFormat format;
    format.setIndent(0);   // the blocks' own margins place the items, as the document sets them
    if (written.style != rtf::ListStyle::Bullet && drawable) {
        // Qt writes prefix, number, suffix: the level's text must have its own number once, and
        // the numbers of the levels above it only before it (they stay as they are in this list).
        const auto own = static_cast<char>(level);
        const std::string &text = written.text;
        const auto at = text.find(own);
        drawable = at != std::string::npos && text.find(own, at + 1) == std::string::npos;
        std::string prefix, suffix;
        for (std::size_t i = 0; drawable && i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (i == at)
                continue;
            if (c > 8) {
                (i < at ? prefix : suffix) += text[i];
            } else if (i < at && c < static_cast<unsigned char>(level)) {
                const rtf::ListLevel &above = definition.levels[c];
                prefix += rtf::listNumber(above.style == rtf::ListStyle::Bullet || above.style == rtf::ListStyle::None
                                              ? rtf::ListStyle::Decimal
                                              : above.style,
                                          m_counter.current(id, c));
            } else {
                drawable = false;
            }
        }
        format.setNumberPrefix(QString::fromStdString(prefix));
        format.setNumberSuffix(QString::fromStdString(suffix));
    }
    if (drawable) {
        format.setStyle(style);
    } else {
        format.setStyle(QTextListFormat::ListStyleUndefined);
        format.setProperty(LIST_STYLE_PROPERTY, static_cast<int>(style));
    }
    open.format = format;
    open.qtDraws = drawable;
    return open;
}

bool ListBuilder::beginItem(QTextCursor &cursor, const rtf::ListItem &item, const QTextCharFormat &markerFormat)
{
    m_item.pending = true;
    m_item.listed = false;
    m_item.qtDraws = false;
    m_item.ownMarker = false;
    const std::string counted = item.list != 0 ? m_counter.count(item.list, item.level) : std::string();
    const rtf::ListDefinition *definition = item.list != 0 ? m_counter.find(item.list) : nullptr;
    int level = 0;
    bool listed = false;
    if (definition && !definition->levels.empty()) {
        level = rtf::ListCounter::levelOf(*definition, item.level);
        listed = definition->levels[static_cast<std::size_t>(level)].style != rtf::ListStyle::None;
    }
    if (listed) {
        m_item.qtDraws = openList(*definition, level, item.list).qtDraws;
        m_item.key = {{definition->restarts, definition->restarts ? definition->id : definition->listId}, level};
        m_item.listed = true;
    }
    if (m_item.qtDraws)
        return false;
    const std::string_view written = rtf::trimMarker(item.marker);
    const std::string_view marker = written.empty() ? std::string_view(counted) : written;
    if (marker.empty())
        return false;
    // A marker in a symbol font comes mapped to Unicode, and its format names no family.
    QTextCharFormat format = markerFormat;
    format.setProperty(LIST_MARKER_PROPERTY, true);
    cursor.insertText(QString::fromUtf8(marker.data(), static_cast<qsizetype>(marker.size())) + QLatin1Char('\t'), format);
    m_item.ownMarker = true;
    return true;
}

void ListBuilder::endItem(QTextCursor &cursor, int leftIndent, int firstIndent)
{
    if (!m_item.pending)
        return;
    m_item.pending = false;
    QTextBlock block = cursor.block();
    QTextBlockFormat format = block.blockFormat();
    if (m_item.qtDraws) {
        // Qt draws the marker in the space before the text: the first line starts where the others do.
        format.setTextIndent(0);
        if (firstIndent > 0) {
            // A first line right of the others puts the marker there and the text at the next default
            // tab stop, a half inch on; Qt draws the marker before the text, so all lines start there.
            constexpr int DEFAULT_TAB = 720;
            const int text = ((leftIndent + firstIndent) / DEFAULT_TAB + 1) * DEFAULT_TAB;
            format.setLeftMargin(text / TWIPS_PER_PIXEL);
        }
    } else if (m_item.ownMarker) {
        // The marker starts the first line where the document puts it, and its tab goes on to the
        // hanging indent, or with a first line right of the others to the next default tab stop
        // (Qt measures tab stops from where the first line starts).
        constexpr int DEFAULT_TAB = 720;
        const int start = leftIndent + firstIndent;
        const int stop = firstIndent < 0 ? leftIndent : (start / DEFAULT_TAB + 1) * DEFAULT_TAB;
        QList<QTextOption::Tab> tabs = format.tabPositions();
        const qreal hanging = (stop - start) / TWIPS_PER_PIXEL;
        tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [&](const QTextOption::Tab &tab) { return tab.position <= hanging; }),
                   tabs.end());
        tabs.prepend(QTextOption::Tab(hanging, QTextOption::LeftTab));
        format.setTabPositions(tabs);
    }
    cursor.setBlockFormat(format);
    // Qt draws a list's marker in the block's character format: that of the item's text. The
    // first block of a table cell holds the cell's own format there (its spans, borders, padding
    // and shading), which stays over the text's: without its spans Qt's grid of the table breaks.
    if (block.begin() != block.end()) {
        QTextCharFormat marker = block.begin().fragment().charFormat();
        if (const QTextCharFormat cell = block.charFormat(); cell.isTableCellFormat())
            marker.merge(cell);
        cursor.setBlockCharFormat(marker);
    }
    if (!m_item.listed)
        return;
    const auto found = m_lists.find(m_item.key);
    if (found == m_lists.end())
        return;
    if (found->second.list)
        found->second.list->add(block);
    else
        found->second.list = cursor.createList(found->second.format);
}

ListBuilder::Saved ListBuilder::setAside()
{
    Saved saved{std::move(m_lists), m_item};
    m_lists.clear();
    m_item = Item();
    return saved;
}

void ListBuilder::takeBack(Saved saved)
{
    m_lists = std::move(saved.lists);
    m_item = saved.item;
}

} // namespace rtfqt
