// The Qt builder of the RTF reader: a handler that writes what the reader reports into a
// QTextDocument through one QTextCursor, opening blocks lazily so that a final \par leaves no empty
// block behind.
#include "rtfdocument.h"
#include "format.h"

#include "height.h"
#include "lists.h"
#include "picture.h"
#include "tables.h"
#include "rtflists.h"
#include "rtfreader.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextTableFormat>
#include <QUrl>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rtfqt {

namespace {

QFont::StyleHint styleHint(rtf::FontFamily family)
{
    switch (family) {
    case rtf::FontFamily::Roman:
        return QFont::Serif;
    case rtf::FontFamily::Swiss:
        return QFont::SansSerif;
    case rtf::FontFamily::Modern:
        return QFont::TypeWriter;
    case rtf::FontFamily::Script:
        return QFont::Cursive;
    case rtf::FontFamily::Decor:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

// Whether a run in this font is drawn in the font's own face. Text of a symbol font reaches the
// builder already mapped to Unicode (a Wingdings square bullet as U+25AA), which the symbol font
// itself draws as something else or not at all: such runs name no family, so that the document's
// default font draws them, and Qt's fallback finds a face for the characters that one lacks.
bool drawsInItsOwnFace(const rtf::FontEntry &font)
{
    return !font.symbolMapped;
}

// The faces a run of `font` is drawn in, first found first: the entry's own, the writer's
// alternative, and for an entry without a name the generic family of its kind (fontconfig's names),
// so that a nameless fixed-pitch font still draws code in a monospaced face.
QStringList fontFamilies(const rtf::FontEntry &font, QFont::StyleHint hint)
{
    QStringList families;
    if (!font.name.empty()) {
        const QString name = QString::fromStdString(font.name);
        families.append(name);
        // Word for Windows 3.1 named a face once per script ("Times New Roman CE", "Arial Cyr");
        // Windows draws those names in the face itself, and so does a system without them.
        for (const char *script : {" CE", " Cyr", " Greek", " Tur", " Baltic", " (Hebrew)", " (Arabic)", " (Vietnamese)"}) {
            if (name.endsWith(QLatin1String(script)) && name.size() > static_cast<qsizetype>(std::strlen(script)))
                families.append(name.chopped(static_cast<qsizetype>(std::strlen(script))));
        }
    }
    if (!font.alternative.empty())
        families.append(QString::fromStdString(font.alternative));
    if (families.isEmpty()) {
        if (hint == QFont::TypeWriter)
            families.append(QStringLiteral("monospace"));
        else if (hint == QFont::Serif)
            families.append(QStringLiteral("serif"));
        else if (hint == QFont::SansSerif)
            families.append(QStringLiteral("sans-serif"));
    }
    return families;
}

class DocumentBuilder : public rtf::Handler {
public:
    explicit DocumentBuilder(QTextDocument *document) : m_cursor(document), m_tables(m_cursor, m_colors), m_document(document) {}

    int font(const rtf::FontEntry &entry) override
    {
        m_fonts[entry.index] = entry;
        return 0;
    }

    int colorTable(const std::vector<rtf::Color> &colors) override
    {
        m_colors = colors;
        return 0;
    }

    int text(std::string_view utf8, const rtf::CharProps &props) override
    {
        prepare();
        insertRun(m_cursor, QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), charFormat(props), props);
        m_blockHasContent = true;
        return 0;
    }

    int lineBreak(const rtf::CharProps &props) override
    {
        prepare();
        m_cursor.insertText(QString(QChar::LineSeparator), charFormat(props));
        m_blockHasContent = true;
        return 0;
    }

    int paragraphEnd(const rtf::ParaProps &props) override
    {
        prepare();
        m_cursor.setBlockFormat(blockFormat(props));
        m_lists.endItem(m_cursor, props.leftIndent, props.firstIndent);
        m_needBlock = true;
        return 0;
    }

    int rowDefinition(const rtf::RowDefinition &row) override
    {
        m_tables.rowDefinition(row);
        return 0;
    }

    int rowStart(int cells) override
    {
        const TableBuilder::Move move = m_tables.rowStart(cells);
        if (move == TableBuilder::Move::Stay)
            return 0;
        m_needBlock = move == TableBuilder::Move::Append;
        m_joined = m_needBlock;
        m_blockHasContent = false;
        return 0;
    }

    int cellEnd(const rtf::ParaProps &props) override
    {
        prepare(false);
        if (m_joined) {
            // An empty cell merged into another: it adds no paragraph there.
            m_joined = false;
            m_needBlock = false;
        } else {
            m_cursor.setBlockFormat(blockFormat(props));
            m_lists.endItem(m_cursor, props.leftIndent, props.firstIndent);
        }
        m_tables.cellEnd();
        return 0;
    }

    int rowEnd() override
    {
        m_tables.rowEnd();
        return 0;
    }

    int tabStops(const std::vector<rtf::TabStop> &stops) override
    {
        m_tabStops = stops;
        return 0;
    }

    // Each picture becomes a resource of the document, "rtfimage:N", shown at its display size;
    // one that gives no image is left out.
    int picture(const rtf::PictureInfo &info, std::string_view data) override
    {
        const QImage image = pictureImage(info, data);
        if (image.isNull())
            return 0;
        prepare();
        const QUrl name(QStringLiteral("rtfimage:%1").arg(++m_pictures));
        // Into the document itself, also for a picture of a note, which is written apart first.
        m_document->addResource(QTextDocument::ImageResource, name, image);
        const QSizeF size = pictureDisplayPixels(info, image);
        QTextImageFormat format;
        format.setName(name.toString());
        format.setWidth(size.width());
        format.setHeight(size.height());
        m_cursor.insertImage(format);
        m_blockHasContent = true;
        return 0;
    }

    int end(const rtf::ParaProps &props) override
    {
        if (!m_needBlock && m_blockHasContent && !m_tables.active()) {
            m_cursor.setBlockFormat(blockFormat(props));
            m_lists.endItem(m_cursor, props.leftIndent, props.firstIndent);
        }
        appendNotes();
        return 0;
    }

    int list(const rtf::ListDefinition &definition) override
    {
        m_lists.define(definition);
        return 0;
    }

    int listItem(const rtf::ListItem &item) override
    {
        prepare();
        if (m_lists.beginItem(m_cursor, item, charFormat(item.markerProps)))
            m_blockHasContent = true;
        return 0;
    }

    int linkStart(std::string_view target) override
    {
        m_linkTarget = QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
        return 0;
    }

    int linkEnd() override
    {
        m_linkTarget.clear();
        return 0;
    }

    int noteStart(rtf::NoteKind kind, std::string_view mark) override;
    int noteEnd() override;

private:
    // Puts the cursor where the next content goes: the next cell of a row, after a finished table,
    // or into a new block after a finished paragraph. A cell merged into another gets its new block
    // only once it has `content`.
    void prepare(bool content = true)
    {
        switch (m_tables.prepare()) {
        case TableBuilder::Move::Stay:
            break;
        case TableBuilder::Move::Fresh:
            m_needBlock = false;
            m_blockHasContent = false;
            break;
        case TableBuilder::Move::Append:
            // A merged cell's content goes after what the cell it was merged into holds.
            m_needBlock = true;
            m_joined = true;
            break;
        }
        if (m_joined && !content)
            return;
        m_joined = false;
        if (m_needBlock) {
            m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            m_needBlock = false;
            m_blockHasContent = false;
        }
    }

    QTextCharFormat charFormat(const rtf::CharProps &props) const
    {
        QTextCharFormat format;
        const auto found = m_fonts.find(props.font);
        if (found != m_fonts.end() && drawsInItsOwnFace(found->second)) {
            QFont::StyleHint hint = styleHint(found->second.family);
            if (hint == QFont::AnyStyle && found->second.fixedPitch)
                hint = QFont::TypeWriter;
            const QStringList families = fontFamilies(found->second, hint);
            if (!families.isEmpty())
                format.setFontFamilies(families);
            if (hint != QFont::AnyStyle)
                format.setFontStyleHint(hint);
        }
        format.setFontPointSize(props.fontSize / 2.0);
        if (props.bold)
            format.setFontWeight(QFont::Bold);
        if (props.italic)
            format.setFontItalic(true);
        if (props.underline)
            format.setFontUnderline(true);
        if (props.strike)
            format.setFontStrikeOut(true);
        if (const QColor color = colorAt(m_colors, props.foreground); color.isValid())
            format.setForeground(color);
        if (const QColor color = colorAt(m_colors, props.background); color.isValid())
            format.setBackground(color);
        if (props.position == rtf::VerticalPosition::Superscript)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (props.position == rtf::VerticalPosition::Subscript)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        applyCharacter(format, props, m_colors);
        if (!m_linkTarget.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(m_linkTarget);
        }
        return format;
    }

    // The format of the block that ends now; it takes the tab stops told for it.
    QTextBlockFormat blockFormat(const rtf::ParaProps &props)
    {
        QTextBlockFormat format;
        if (const Qt::Alignment alignment = qtAlignment(props.alignment); alignment != Qt::Alignment())
            format.setAlignment(alignment);
        if (props.leftIndent)
            format.setLeftMargin(pixels(props.leftIndent));
        if (props.rightIndent)
            format.setRightMargin(pixels(props.rightIndent));
        if (props.firstIndent)
            format.setTextIndent(pixels(props.firstIndent));
        if (props.spaceBefore)
            format.setTopMargin(pixels(props.spaceBefore));
        if (props.spaceAfter)
            format.setBottomMargin(pixels(props.spaceAfter));
        applyParagraph(format, props, m_tabStops, m_colors);
        m_tabStops.clear();
        return format;
    }

    QTextCursor m_cursor;
    std::map<int, rtf::FontEntry> m_fonts;
    std::vector<rtf::Color> m_colors;
    std::vector<rtf::TabStop> m_tabStops;   // told for the paragraph that ends next
    bool m_needBlock = false;        // a paragraph ended; a new block opens with the next content
    bool m_blockHasContent = false;
    TableBuilder m_tables;           // after m_cursor and m_colors, which it uses
    bool m_joined = false;           // the cursor is in a merged cell that has had no content of its own
    ListBuilder m_lists;
    QTextDocument *m_document;       // the document being built, which holds the pictures
    int m_pictures = 0;              // the pictures added as resources so far

    // links and notes
    void appendNotes();
    QString m_linkTarget;            // the open link's target; empty outside links
    // Each kind of note is written into a document of its own while the body is read, and
    // appended after the body at its end; m_body holds where the body was while a note is open.
    struct Place {
        QTextCursor cursor;
        bool needBlock = false;
        bool blockHasContent = false;
        TableBuilder::Saved tables;
        ListBuilder::Saved lists;
        bool joined = false;
        QString linkTarget;
    };
    Place swapPlace(Place place);
    std::unique_ptr<QTextDocument> m_notes[2];
    ListBuilder::Saved m_noteLists[2];   // the lists of each kind's notes, between notes
    Place m_body;
    bool m_inNote = false;
    int m_noteKind = 0;              // the open note's: 0 footnote, 1 endnote
    std::string m_noteMark;          // the open note's number (UTF-8), and the block where it begins
    int m_noteBlock = 0;
};

// ---- links and notes

DocumentBuilder::Place DocumentBuilder::swapPlace(Place place)
{
    Place old{m_cursor, m_needBlock, m_blockHasContent, m_tables.setAside(), m_lists.setAside(), m_joined, m_linkTarget};
    m_cursor = place.cursor;
    m_needBlock = place.needBlock;
    m_blockHasContent = place.blockHasContent;
    m_tables.takeBack(std::move(place.tables));
    m_lists.takeBack(std::move(place.lists));
    m_joined = place.joined;
    m_linkTarget = place.linkTarget;
    return old;
}

// The note's content goes to the end of its kind's notes, in a paragraph of its own.
int DocumentBuilder::noteStart(rtf::NoteKind kind, std::string_view mark)
{
    if (m_inNote)
        return 0;
    m_noteKind = kind == rtf::NoteKind::Endnote ? 1 : 0;
    std::unique_ptr<QTextDocument> &notes = m_notes[m_noteKind];
    const bool first = !notes;
    if (first)
        notes = std::make_unique<QTextDocument>();
    Place place;
    place.cursor = QTextCursor(notes.get());
    place.cursor.movePosition(QTextCursor::End);
    place.needBlock = !first;
    place.lists = std::move(m_noteLists[m_noteKind]);
    m_body = swapPlace(place);
    m_inNote = true;
    m_noteMark.assign(mark);
    m_noteBlock = first ? 0 : notes->blockCount();
    return 0;
}

int DocumentBuilder::noteEnd()
{
    if (!m_inNote)
        return 0;
    // A note that begins with its number, the text right after it, gets a space between the two.
    const QTextBlock block = m_cursor.document()->findBlockByNumber(m_noteBlock);
    const QByteArray text = block.text().toUtf8();
    if (rtf::noteMarkNeedsSpace(std::string_view(text.data(), static_cast<std::size_t>(text.size())), m_noteMark)) {
        QTextCursor cursor(block);
        const auto markLength = QString::fromUtf8(m_noteMark.data(), static_cast<qsizetype>(m_noteMark.size())).size();
        cursor.setPosition(block.position() + static_cast<int>(markLength));
        QTextCursor after(block);
        after.setPosition(cursor.position() + 1);
        cursor.insertText(QStringLiteral(" "), after.charFormat());
    }
    // The note's lists go on in its kind's next note; an item it left unended ends with it.
    Place note = swapPlace(m_body);
    m_noteLists[m_noteKind] = {std::move(note.lists.lists), {}};
    m_body = Place();
    m_inNote = false;
    return 0;
}

// After the body: a rule, then the footnotes and the endnotes, each note's paragraphs as it wrote them.
void DocumentBuilder::appendNotes()
{
    if (m_inNote)
        noteEnd();
    if (!m_notes[0] && !m_notes[1])
        return;
    QTextCursor cursor(m_cursor.document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 30));
    rule.setTopMargin(12);
    cursor.insertBlock(rule, QTextCharFormat());
    for (const std::unique_ptr<QTextDocument> &notes : m_notes) {
        if (!notes)
            continue;
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertFragment(QTextDocumentFragment(notes.get()));
    }
}

} // namespace

bool readRtfInto(QTextDocument *document, QByteArrayView rtfBytes, QString *error)
{
    document->clear();
    DocumentBuilder builder(document);
    const rtf::Result result = rtf::read(std::string_view(rtfBytes.data(), static_cast<std::size_t>(rtfBytes.size())), builder);
    boundHeight(document);
    if (error)
        *error = result.ok() ? QString() : QString::fromStdString(rtf::describe(result));
    return result.ok();
}

} // namespace rtfqt
