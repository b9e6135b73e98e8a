// The Qt builder of the RTF reader: a handler that writes what the reader reports into a
// QTextDocument through one QTextCursor, opening blocks lazily so that a final \par leaves no empty
// block behind.
#include "rtfdocument.h"
#include "rtfdocument_format.h"

#include "rtfdocument_picture.h"
#include "rtfreader.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextTableFormat>
#include <QUrl>

#include <map>
#include <vector>

namespace {

// RTF lengths are twips, 1440 to the inch; Qt's text layout counts pixels at 96 to the inch.
constexpr qreal TWIPS_PER_PIXEL = 15.0;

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

class DocumentBuilder : public rtf::Handler {
public:
    explicit DocumentBuilder(QTextDocument *document) : m_cursor(document) {}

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
        rtfformat::insertRun(m_cursor, QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), charFormat(props), props);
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
        m_needBlock = true;
        return 0;
    }

    int rowStart(int cells) override
    {
        if (m_table) {
            m_table->appendRows(1);
            ++m_row;
            if (cells > m_table->columns())
                m_table->appendColumns(cells - m_table->columns());
        } else {
            // Inserted at the end of the last block, the table follows it; Qt keeps a block before
            // and after every table, so a table at the very start has an empty block before it.
            QTextTableFormat format;
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setCellPadding(2);
            format.setCellSpacing(0);
            m_table = m_cursor.insertTable(1, cells, format);
            m_row = 0;
        }
        m_column = 0;
        m_inRow = true;
        m_cellPending = false;
        m_needBlock = false;
        m_cursor = m_table->cellAt(m_row, 0).firstCursorPosition();
        return 0;
    }

    int cellEnd(const rtf::ParaProps &props) override
    {
        prepare();
        m_cursor.setBlockFormat(blockFormat(props));
        m_cellPending = true;
        return 0;
    }

    int rowEnd() override
    {
        m_inRow = false;
        m_cellPending = false;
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
        m_cursor.document()->addResource(QTextDocument::ImageResource, name, image);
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
        if (!m_needBlock && m_blockHasContent && !m_table)
            m_cursor.setBlockFormat(blockFormat(props));
        return 0;
    }

private:
    // Puts the cursor where the next content goes: the next cell of a row, after a finished table,
    // or into a new block after a finished paragraph.
    void prepare()
    {
        if (m_table && m_inRow && m_cellPending) {
            m_cellPending = false;
            ++m_column;
            if (m_column >= m_table->columns())
                m_table->appendColumns(1);
            m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
            m_needBlock = false;
        } else if (m_table && !m_inRow) {
            // Qt keeps an empty block after every table; the text that follows goes there.
            m_cursor.setPosition(m_table->lastPosition() + 1);
            m_table = nullptr;
            m_needBlock = false;
            m_blockHasContent = false;
        }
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
        if (found != m_fonts.end() && !found->second.name.empty()) {
            format.setFontFamilies(QStringList{QString::fromStdString(found->second.name)});
            const QFont::StyleHint hint = styleHint(found->second.family);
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
        if (const rtf::Color *color = colorAt(props.foreground))
            format.setForeground(QColor(color->red, color->green, color->blue));
        if (const rtf::Color *color = colorAt(props.background))
            format.setBackground(QColor(color->red, color->green, color->blue));
        if (props.position == rtf::VerticalPosition::Superscript)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (props.position == rtf::VerticalPosition::Subscript)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        rtfformat::applyCharacter(format, props, m_colors);
        return format;
    }

    // The format of the block that ends now; it takes the tab stops told for it.
    QTextBlockFormat blockFormat(const rtf::ParaProps &props)
    {
        QTextBlockFormat format;
        switch (props.alignment) {
        case rtf::Alignment::Left:
            break;
        case rtf::Alignment::Center:
            format.setAlignment(Qt::AlignHCenter);
            break;
        case rtf::Alignment::Right:
            format.setAlignment(Qt::AlignRight);
            break;
        case rtf::Alignment::Justify:
            format.setAlignment(Qt::AlignJustify);
            break;
        }
        if (props.leftIndent)
            format.setLeftMargin(props.leftIndent / TWIPS_PER_PIXEL);
        if (props.rightIndent)
            format.setRightMargin(props.rightIndent / TWIPS_PER_PIXEL);
        if (props.firstIndent)
            format.setTextIndent(props.firstIndent / TWIPS_PER_PIXEL);
        if (props.spaceBefore)
            format.setTopMargin(props.spaceBefore / TWIPS_PER_PIXEL);
        if (props.spaceAfter)
            format.setBottomMargin(props.spaceAfter / TWIPS_PER_PIXEL);
        rtfformat::applyParagraph(format, props, m_tabStops, m_colors);
        m_tabStops.clear();
        return format;
    }

    // The colour a table index stands for; none for indexes out of range and for "auto" entries.
    const rtf::Color *colorAt(int index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_colors.size() || m_colors[index].automatic)
            return nullptr;
        return &m_colors[index];
    }

    QTextCursor m_cursor;
    std::map<int, rtf::FontEntry> m_fonts;
    std::vector<rtf::Color> m_colors;
    std::vector<rtf::TabStop> m_tabStops;   // told for the paragraph that ends next
    bool m_needBlock = false;        // a paragraph ended; a new block opens with the next content
    bool m_blockHasContent = false;
    QTextTable *m_table = nullptr;   // the table being filled, owned by the document
    int m_row = 0;
    int m_column = 0;
    bool m_inRow = false;
    bool m_cellPending = false;      // a cell ended; the next content goes to the next cell
    int m_pictures = 0;              // the pictures added as resources so far
};

} // namespace

bool readRtfInto(QTextDocument *document, QByteArrayView rtfBytes, QString *error)
{
    document->clear();
    DocumentBuilder builder(document);
    const rtf::Result result = rtf::read(std::string_view(rtfBytes.data(), static_cast<std::size_t>(rtfBytes.size())), builder);
    if (error)
        *error = result.ok() ? QString() : QString::fromStdString(rtf::describe(result));
    return result.ok();
}
