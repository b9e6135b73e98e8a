// The formatting rules the RTF builder's parts share (lengths in pixels, colours from the document's
// table, shading), and the paragraph and character formatting beyond fonts, alignment and indents:
// line spacing, tab stops and shading of blocks; capitals, raised text and underline styles of runs.
// Private to the builder.
#pragma once

#include "rtfreader.h"
#include "rtfunits.h"

#include <QColor>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <vector>

class QString;
class QTextCursor;

namespace rtfqt {

// Twips to the pixels of Qt's text layout, as a fraction: lengths in the builder are not whole pixels.
inline constexpr qreal TWIPS_PER_PIXEL = rtf::TWIPS_PER_PIXEL;

// A length in twips as pixels of Qt's text layout.
constexpr qreal pixels(int twips)
{
    return twips / TWIPS_PER_PIXEL;
}

// The colour a table index stands for in `colors` (the document's colour table); `fallback`, an
// invalid colour unless given, for indexes out of range and for "auto" entries.
QColor colorAt(const std::vector<rtf::Color> &colors, int index, const QColor &fallback = QColor());

// Where RTF's alignment puts a paragraph or a table in Qt's terms; none for left, which Qt takes
// when none is set, so that the format leaves it unset.
Qt::Alignment qtAlignment(rtf::Alignment alignment);

// A paragraph's or a cell's shading as one colour: the `pattern` colour (black when not set) at
// `shading`'s share, in hundredths of a percent, over the `background` colour (white when not set).
// Without shading, the background colour alone; invalid when neither is set.
QColor shadingColor(const std::vector<rtf::Color> &colors, int shading, int pattern, int background);

// Adds to `format` the line spacing, shading and tab stops of `props` and `tabs`, colours taken
// from `colors` (the document's colour table). Leaders of tab stops and bar tabs have no Qt form
// and are left out; paragraph borders, which QTextBlockFormat cannot draw, are not read at all.
void applyParagraph(QTextBlockFormat &format, const rtf::ParaProps &props, const std::vector<rtf::TabStop> &tabs,
                    const std::vector<rtf::Color> &colors);

// Adds to `format` the capitals, the raise and the underline style and colour of `props`. Qt draws
// one underline of one thickness: double and thick lines become single ones of their pattern.
void applyCharacter(QTextCharFormat &format, const rtf::CharProps &props, const std::vector<rtf::Color> &colors);

// Inserts `text` at `cursor` in `format`; for the words-only underline, the spaces between the
// words are inserted without it.
void insertRun(QTextCursor &cursor, const QString &text, const QTextCharFormat &format, const rtf::CharProps &props);

} // namespace rtfqt
