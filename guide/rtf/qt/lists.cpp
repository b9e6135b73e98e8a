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

// The default tab stops, every half inch, where a document sets none.
constexpr int DEFAULT_TAB = 720;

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
    case rtf::ListStyle::DecimalLeadingZero:   // Qt has no style for "01."
    case rtf::ListStyle::None:
        break;
    }
    drawable = false;
    return QTextListFormat::ListStyleUndefined;
}

} // namespace

// The list of `key` (the counting of list `id`, whose `definition` it is, and a level of it),
// opened when the document has none of it open.
ListBuilder::Open &ListBuilder::openList(const Key &key, const rtf::ListDefinition &definition, int id)
{
    const auto &[counting, level] = key;
    // An item closes the lists of the levels below it: their numbering starts again after it.
    for (auto it = m_lists.lower_bound({counting, level + 1}); it != m_lists.end() && it->first.first == counting;)
        it = m_lists.erase(it);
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
                prefix += rtf::levelNumber(definition.levels[c], m_counter.current(id, c));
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
    const std::string marker = m_counter.countItem(item);
    const rtf::ListDefinition *definition = item.list != 0 ? m_counter.find(item.list) : nullptr;
    int level = 0;
    bool listed = false;
    if (definition && !definition->levels.empty()) {
        level = rtf::ListCounter::levelOf(*definition, item.level);
        listed = definition->levels[static_cast<std::size_t>(level)].style != rtf::ListStyle::None;
    }
    if (listed) {
        m_item.key = {rtf::ListCounter::key(*definition), level};
        m_item.qtDraws = openList(m_item.key, *definition, item.list).qtDraws;
        m_item.listed = true;
    }
    if (m_item.qtDraws || marker.empty())
        return false;
    // A marker in a symbol font comes mapped to Unicode, and its format names no family.
    QTextCharFormat format = markerFormat;
    format.setProperty(LIST_MARKER_PROPERTY, true);
    cursor.insertText(QString::fromUtf8(marker.data(), static_cast<qsizetype>(marker.size())) + QLatin1Char('\t'), format);
    m_item.ownMarker = true;
    return true;
}

// Indents and tab stops of an item's block for its marker: where a first line right of the others
// puts it, the text goes on at the next default tab stop.
void ListBuilder::makeRoomForMarker(QTextBlockFormat &format, int leftIndent, int firstIndent) const
{
    const int start = leftIndent + firstIndent;
    const int nextDefaultTab = (start / DEFAULT_TAB + 1) * DEFAULT_TAB;
    if (m_item.qtDraws) {
        // Qt draws the marker in the space before the text: the first line starts where the others
        // do, and where the document's first line is right of them, all lines start at that tab.
        format.setTextIndent(0);
        if (firstIndent > 0)
            format.setLeftMargin(pixels(nextDefaultTab));
        return;
    }
    // The marker starts the first line where the document puts it, and its tab goes on to the
    // hanging indent (Qt measures tab stops from where the first line starts).
    const qreal hanging = pixels((firstIndent < 0 ? leftIndent : nextDefaultTab) - start);
    QList<QTextOption::Tab> tabs = format.tabPositions();
    tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [&](const QTextOption::Tab &tab) { return tab.position <= hanging; }),
               tabs.end());
    tabs.prepend(QTextOption::Tab(hanging, QTextOption::LeftTab));
    format.setTabPositions(tabs);
}

void ListBuilder::endItem(QTextCursor &cursor, int leftIndent, int firstIndent)
{
    if (!m_item.pending)
        return;
    m_item.pending = false;
    QTextBlock block = cursor.block();
    QTextBlockFormat format = block.blockFormat();
    if (m_item.qtDraws || m_item.ownMarker)
        makeRoomForMarker(format, leftIndent, firstIndent);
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
