// The paragraph and character formatting of the RTF builder beyond fonts, colours, alignment and
// indents: line spacing, tab stops and shading of blocks; capitals, raised text and underline
// styles of runs. Private to the builder (rtfdocument.cpp).
#pragma once

#include "rtfreader.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <vector>

class QColor;
class QString;
class QTextCursor;

namespace rtfqt {

// RTF lengths are twips, 1440 to the inch; Qt's text layout counts pixels at 96 to the inch.
inline constexpr qreal TWIPS_PER_PIXEL = 15.0;

// The colour a table index stands for in `colors`; nullptr for indexes out of range and for
// "auto" entries.
const rtf::Color *colorAt(const std::vector<rtf::Color> &colors, int index);
QColor toQColor(const rtf::Color &color);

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
