// The paragraph and character formatting of the RTF builder beyond fonts, colours, alignment and
// indents, as near as QTextDocument shows what a word processor draws.
#include "format.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextCursor>
#include <QTextOption>

#include <algorithm>
#include <cstdlib>

namespace rtfqt {

QColor colorAt(const std::vector<rtf::Color> &colors, int index, const QColor &fallback)
{
    if (index < 0 || static_cast<std::size_t>(index) >= colors.size() || colors[index].automatic)
        return fallback;
    const rtf::Color &color = colors[index];
    return QColor(color.red, color.green, color.blue);
}

Qt::Alignment qtAlignment(rtf::Alignment alignment)
{
    switch (alignment) {
    case rtf::Alignment::Left:
        break;
    case rtf::Alignment::Center:
        return Qt::AlignHCenter;
    case rtf::Alignment::Right:
        return Qt::AlignRight;
    case rtf::Alignment::Justify:
        return Qt::AlignJustify;
    }
    return {};
}

QColor shadingColor(const std::vector<rtf::Color> &colors, int shading, int pattern, int background)
{
    if (shading <= 0)
        return colorAt(colors, background);
    const QColor under = colorAt(colors, background, Qt::white);
    const QColor over = colorAt(colors, pattern, Qt::black);
    // In whole numbers and rounded down, as LibreOffice blends it: the same shading shows the same
    // colour there and here.
    constexpr int WHOLE = 10000;
    const auto mix = [shading](int a, int b) { return (b * shading + a * (WHOLE - shading)) / WHOLE; };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

namespace {

// \slmult1 counts the spacing in 240ths of a single line.
constexpr qreal TWIPS_PER_SINGLE_LINE = 240.0;

QTextCharFormat::UnderlineStyle qtUnderline(rtf::UnderlineStyle style)
{
    using S = rtf::UnderlineStyle;
    switch (style) {
    case S::None:
        return QTextCharFormat::NoUnderline;
    case S::Dotted:
    case S::ThickDotted:
        return QTextCharFormat::DotLine;
    case S::Dash:
    case S::LongDash:
    case S::ThickDash:
    case S::ThickLongDash:
        return QTextCharFormat::DashUnderline;
    case S::DashDot:
    case S::ThickDashDot:
        return QTextCharFormat::DashDotLine;
    case S::DashDotDot:
    case S::ThickDashDotDot:
        return QTextCharFormat::DashDotDotLine;
    case S::Wave:
    case S::HeavyWave:
    case S::DoubleWave:
        return QTextCharFormat::WaveUnderline;
    default:   // single, double, thick, words
        return QTextCharFormat::SingleUnderline;
    }
}

} // namespace

void applyParagraph(QTextBlockFormat &format, const rtf::ParaProps &props, const std::vector<rtf::TabStop> &tabs,
                    const std::vector<rtf::Color> &colors)
{
    if (props.lineSpacing != 0) {
        if (props.lineMultiple) {
            // Writers put \sl-240\slmult1 for single spacing too: the sign means nothing here.
            format.setLineHeight(std::abs(props.lineSpacing) * 100.0 / TWIPS_PER_SINGLE_LINE,
                                 QTextBlockFormat::ProportionalHeight);
        } else if (props.lineSpacing > 0) {
            format.setLineHeight(pixels(props.lineSpacing), QTextBlockFormat::MinimumHeight);
        } else {
            format.setLineHeight(pixels(-props.lineSpacing), QTextBlockFormat::FixedHeight);
        }
    }

    const QColor shading = shadingColor(colors, props.shading, props.shadingPattern, props.shadingBackground);
    if (shading.isValid())
        format.setBackground(shading);

    // RTF measures tab stops from the left margin, Qt from where each line starts: from the first
    // line's indent here, where nearly every tab of a paragraph is. Stops before it are never reached.
    const int lineStart = props.leftIndent + props.firstIndent;
    QList<QTextOption::Tab> stops;
    for (const rtf::TabStop &stop : tabs) {
        if (stop.position <= lineStart)
            continue;
        const qreal position = pixels(stop.position - lineStart);
        switch (stop.kind) {
        case rtf::TabKind::Left:
            stops.append(QTextOption::Tab(position, QTextOption::LeftTab));
            break;
        case rtf::TabKind::Center:
            stops.append(QTextOption::Tab(position, QTextOption::CenterTab));
            break;
        case rtf::TabKind::Right:
            stops.append(QTextOption::Tab(position, QTextOption::RightTab));
            break;
        case rtf::TabKind::Decimal:
            stops.append(QTextOption::Tab(position, QTextOption::DelimiterTab, QLatin1Char('.')));
            break;
        case rtf::TabKind::Bar:
            break;   // a line drawn down the paragraph, no stop for the text
        }
    }
    if (!stops.isEmpty()) {
        // Qt takes the stops in order of position; documents may give them in any order.
        std::sort(stops.begin(), stops.end(), [](const QTextOption::Tab &a, const QTextOption::Tab &b) {
            return a.position < b.position;
        });
        format.setTabPositions(stops);
    }
}

void applyCharacter(QTextCharFormat &format, const rtf::CharProps &props, const std::vector<rtf::Color> &colors)
{
    if (props.caps)
        format.setFontCapitalization(QFont::AllUppercase);
    else if (props.smallCaps)
        format.setFontCapitalization(QFont::SmallCaps);
    if (props.raise != 0 && props.position == rtf::VerticalPosition::Baseline) {
        // Qt moves the baseline by a percentage of the font's size; both are half-points here.
        format.setBaselineOffset(props.raise * 100.0 / props.fontSize);
    }
    if (props.underline)
        format.setUnderlineStyle(qtUnderline(props.underlineStyle));
    if (const QColor color = colorAt(colors, props.underlineColor); color.isValid() && props.underline)
        format.setUnderlineColor(color);
}

void insertRun(QTextCursor &cursor, const QString &text, const QTextCharFormat &format, const rtf::CharProps &props)
{
    if (props.underlineStyle != rtf::UnderlineStyle::Words) {
        cursor.insertText(text, format);
        return;
    }
    QTextCharFormat spaces = format;
    spaces.setUnderlineStyle(QTextCharFormat::NoUnderline);
    qsizetype start = 0;
    while (start < text.size()) {
        const bool space = text.at(start).isSpace();
        qsizetype end = start + 1;
        while (end < text.size() && text.at(end).isSpace() == space)
            ++end;
        cursor.insertText(text.mid(start, end - start), space ? spaces : format);
        start = end;
    }
}

} // namespace rtfqt
