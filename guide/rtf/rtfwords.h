// The control words the reader knows: one table of {name, action, value} sorted by name, the index
// that finds a word by the hash the tokenizer computes while reading it (built when the program is
// compiled), and which actions change only how characters look.
#pragma once

#include "rtflistread.h"
#include "rtfreader.h"
#include "rtftokenizer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

namespace rtf::detail {

// Turns the name of an RTF control word into an action and an int whose meaning depends on that
// action. A lookup starts from the hash in the token, probes the compile-time index from the slot
// this hash selects, and returns a pointer to the matching entry of the word table, or nullptr for
// an unknown word. The index holds positions in the table rather than copies, so the pointer stays
// valid for the whole run. Families of related words share one action and differ in the value,
// which is an enumerator of another type cast to int. Two predicates at the end sort actions by
// what they can affect. Everything here is constant after compilation, so no call has to come
// before another.
enum class Action : std::uint8_t {
    // destinations
    SkipDestination, FontTable, ColorTable, TextDestination,
    Field, FieldInstruction, FieldResult, Footnote,
    // document and font table settings
    Rtf, Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, FontCharset, FontCodePage, FontFamilyWord,
    Red, Green, Blue,
    // Both carry a noteWordValue(). For NoteFirstNumber just the kind of note tells entries apart:
    // "ftnstart" and "aftnstart" both pass Decimal to fill the style.
    NoteNumbering, NoteFirstNumber,
    // character formatting
    Plain, Font, FontSize, Bold, Italic, Underline, UnderlineNone, Strike, Foreground, Background,
    Highlight, Super, Sub, NoSuperSub, Hidden,
    // UnderlineStyled serves every underline word whose style is in the entry's value, such as
    // "uldb" or "ulwave"; plain "ul" and "ulnone" have actions of their own and no value.
    UnderlineStyled, UnderlineColor, Caps, SmallCaps, Raise, Lower,
    // paragraph formatting
    Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, RightIndent, FirstIndent,
    SpaceBefore, SpaceAfter, InTable,
    LineSpacing, LineMultiple, TabPosition, BarTab, TabKindWord, TabLeaderWord,
    // Shading of a paragraph, from "cbpat", "cfpat" and "shading". The cell words "clcbpat",
    // "clcfpat" and "clshdng" do not come here: they are TableProperty words.
    ShadingBackground, ShadingPattern, Shading,
    // breaks and tables
    Par, Line, Tab, RowDefinition, CellBoundary, Cell, Row, NestedCell, NestedRow, NestTableProps,
    // One action for the row, cell, border and nesting words; the value must be cast back to
    // TableWord to tell them apart.
    TableProperty,
    // special characters and Unicode
    Character, Unicode, UnicodeSkip, Binary,
    // lists: a destination of theirs (value: the Destination), and the words that set a value
    // (value: a ListWordKind)
    ListDestination, ListWord,
    // From "chftn", the mark of a note inside running text; the note's own group is opened by
    // Footnote.
    NoteMark,
    // pictures and the shapes around them
    Picture, ShapePicture, NonShapePicture, Shape, ShapeInstructions, ShapeProperty, ShapeValue, ShapeResult,
};

// How a kind of note is numbered: \ftnnar, \aftnnrlc and their kin.
enum class NoteNumberStyle : std::uint8_t { Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman, Symbols };

// Packs two enumerators into the single int a Word can hold. The kind is the value divided by 16
// and the style is the remainder: a kind numbered 1 with LowerRoman (3) gives 19, and 19 / 16 = 1,
// 19 % 16 = 3.
constexpr int noteWordValue(NoteKind kind, NoteNumberStyle style)
{
    // The factor leaves room for styles 0 to 15, of which 0 to 5 are taken. A style numbered 16 or
    // more would spill into the kind, and code that unpacks the value has to use the same factor.
    return static_cast<int>(kind) * 16 + static_cast<int>(style);
}

// One row of the table. The name is a view of a string literal, so it owns nothing and never
// dangles. The value is meaningless without the action: 0 is both the default for words that need
// none and a real enumerator, such as TableWord::RowLeft or NoteNumberStyle::Decimal.
struct Word {
    std::string_view name;
    Action action;
    // ListDestination entries store a ListGroup here and ListWord entries a ListWordKind, so the
    // action must be checked before the number is cast back.
    int value = 0;   // FontFamilyWord: the family; Character: the code point; UnderlineStyled,
                     // TabKindWord, TabLeaderWord: the style, kind or leader; NoteNumbering and
                     // NoteFirstNumber: noteWordValue() of the kind of note and the style;
                     // TableProperty: a TableWord
};

// What a TableProperty word sets: the row definition's words, the cell's (before its \cellx), the
// border words that follow a \clbrdr or \trbrdr, and the paragraph's table depth (\itap).
enum class TableWord : std::uint8_t {
    // RowLeft is 0, the same as the default of Word::value, so a TableProperty entry written
    // without a value would compile and act as RowLeft.
    RowLeft, RowGap, RowAlignLeft, RowAlignCenter, RowAlignRight,
    // The inner borders are the lines between the cells of a row definition: "trbrdrh" gives
    // RowBorderInner, the horizontal one, and "trbrdrv" gives RowBorderInnerVertical.
    RowBorderTop, RowBorderLeft, RowBorderBottom, RowBorderRight, RowBorderInner, RowBorderInnerVertical,
    RowPadTop, RowPadLeft, RowPadBottom, RowPadRight,
    CellBorderTop, CellBorderLeft, CellBorderBottom, CellBorderRight,
    // Several words can share a kind of line: "brdrs" and "brdrhair" both give BorderSingle,
    // "brdrdash" and "brdrdashsm" both give BorderDashed. These words do not say which border they
    // describe; that comes from the side word before them, so the order in the input matters.
    BorderSingle, BorderDouble, BorderThick, BorderDotted, BorderDashed, BorderNone, BorderWidth, BorderColor,
    // Merging takes a pair of words in each direction: "clmgf" marks the first cell of a
    // horizontal merge and "clmrg" a cell merged into it, while "clvmgf" and "clvmrg" do the same
    // down a column.
    CellBackground, CellPattern, CellShading, CellMergeFirst, CellMerged, CellVMergeFirst, CellVMerged,
    CellTop, CellCenter, CellBottom, Nesting,
};

// Sorted by name, byte by byte (capitals before small letters), for the reader's sake and so that a
// word is found at once in the source; the lookup hashes them. The assertion below keeps it so.
inline constexpr Word WORDS[] = {
    {"aftnnalc", Action::NoteNumbering, noteWordValue(NoteKind::Endnote, NoteNumberStyle::LowerLetter)},
    {"aftnnar", Action::NoteNumbering, noteWordValue(NoteKind::Endnote, NoteNumberStyle::Decimal)},
    {"aftnnauc", Action::NoteNumbering, noteWordValue(NoteKind::Endnote, NoteNumberStyle::UpperLetter)},
    {"aftnnchi", Action::NoteNumbering, noteWordValue(NoteKind::Endnote, NoteNumberStyle::Symbols)},
    {"aftnnrlc", Action::NoteNumbering, noteWordValue(NoteKind::Endnote, NoteNumberStyle::LowerRoman)},
    {"aftnnruc", Action::NoteNumbering, noteWordValue(NoteKind::Endnote, NoteNumberStyle::UpperRoman)},
    {"aftnstart", Action::NoteFirstNumber, noteWordValue(NoteKind::Endnote, NoteNumberStyle::Decimal)},
    {"annotation", Action::SkipDestination},
    {"ansi", Action::Ansi},
    {"ansicpg", Action::AnsiCodePage},
    {"atnauthor", Action::SkipDestination},
    {"atndate", Action::SkipDestination},
    {"atnicn", Action::SkipDestination},
    {"atnid", Action::SkipDestination},
    {"atnparent", Action::SkipDestination},
    {"atnref", Action::SkipDestination},
    {"atntime", Action::SkipDestination},
    {"atrfend", Action::SkipDestination},
    {"atrfstart", Action::SkipDestination},
    {"b", Action::Bold},
    {"bin", Action::Binary},
    {"bkmkend", Action::SkipDestination},
    {"bkmkstart", Action::SkipDestination},
    {"blue", Action::Blue},
    {"brdrcf", Action::TableProperty, static_cast<int>(TableWord::BorderColor)},
    {"brdrdash", Action::TableProperty, static_cast<int>(TableWord::BorderDashed)},
    {"brdrdashsm", Action::TableProperty, static_cast<int>(TableWord::BorderDashed)},
    {"brdrdb", Action::TableProperty, static_cast<int>(TableWord::BorderDouble)},
    {"brdrdot", Action::TableProperty, static_cast<int>(TableWord::BorderDotted)},
    {"brdrhair", Action::TableProperty, static_cast<int>(TableWord::BorderSingle)},
    {"brdrnone", Action::TableProperty, static_cast<int>(TableWord::BorderNone)},
    {"brdrs", Action::TableProperty, static_cast<int>(TableWord::BorderSingle)},
    {"brdrth", Action::TableProperty, static_cast<int>(TableWord::BorderThick)},
    {"brdrw", Action::TableProperty, static_cast<int>(TableWord::BorderWidth)},
    {"bullet", Action::Character, 0x2022},
    {"buptim", Action::SkipDestination},
    {"caps", Action::Caps},
    {"category", Action::SkipDestination},
    {"cbpat", Action::ShadingBackground},
    {"cell", Action::Cell},
    {"cellx", Action::CellBoundary},
    {"cf", Action::Foreground},
    {"cfpat", Action::ShadingPattern},
    {"chcbpat", Action::Background},
    {"chftn", Action::NoteMark},
    {"clbrdrb", Action::TableProperty, static_cast<int>(TableWord::CellBorderBottom)},
    {"clbrdrl", Action::TableProperty, static_cast<int>(TableWord::CellBorderLeft)},
    {"clbrdrr", Action::TableProperty, static_cast<int>(TableWord::CellBorderRight)},
    {"clbrdrt", Action::TableProperty, static_cast<int>(TableWord::CellBorderTop)},
    {"clcbpat", Action::TableProperty, static_cast<int>(TableWord::CellBackground)},
    {"clcfpat", Action::TableProperty, static_cast<int>(TableWord::CellPattern)},
    {"clmgf", Action::TableProperty, static_cast<int>(TableWord::CellMergeFirst)},
    {"clmrg", Action::TableProperty, static_cast<int>(TableWord::CellMerged)},
    {"clshdng", Action::TableProperty, static_cast<int>(TableWord::CellShading)},
    {"clvertalb", Action::TableProperty, static_cast<int>(TableWord::CellBottom)},
    {"clvertalc", Action::TableProperty, static_cast<int>(TableWord::CellCenter)},
    {"clvertalt", Action::TableProperty, static_cast<int>(TableWord::CellTop)},
    {"clvmgf", Action::TableProperty, static_cast<int>(TableWord::CellVMergeFirst)},
    {"clvmrg", Action::TableProperty, static_cast<int>(TableWord::CellVMerged)},
    {"colorschememapping", Action::SkipDestination},
    {"colortbl", Action::ColorTable},
    {"comment", Action::SkipDestination},
    {"company", Action::SkipDestination},
    {"cpg", Action::FontCodePage},
    {"creatim", Action::SkipDestination},
    {"datafield", Action::SkipDestination},
    {"datastore", Action::SkipDestination},
    {"defchp", Action::SkipDestination},
    {"deff", Action::DefaultFont},
    {"defpap", Action::SkipDestination},
    {"dn", Action::Lower},
    {"do", Action::SkipDestination},
    {"doccomm", Action::SkipDestination},
    {"docvar", Action::SkipDestination},
    {"dptxbxtext", Action::SkipDestination},
    {"emdash", Action::Character, 0x2014},
    {"emspace", Action::Character, 0x2003},
    {"endash", Action::Character, 0x2013},
    {"enspace", Action::Character, 0x2002},
    {"f", Action::Font},
    {"falt", Action::SkipDestination},
    {"fbidi", Action::FontFamilyWord, static_cast<int>(FontFamily::Bidi)},
    {"fchars", Action::SkipDestination},
    {"fcharset", Action::FontCharset},
    {"fdecor", Action::FontFamilyWord, static_cast<int>(FontFamily::Decor)},
    {"ffdeftext", Action::SkipDestination},
    {"ffentrymcr", Action::SkipDestination},
    {"ffexitmcr", Action::SkipDestination},
    {"ffformat", Action::SkipDestination},
    {"ffhelptext", Action::SkipDestination},
    {"ffl", Action::SkipDestination},
    {"ffname", Action::SkipDestination},
    {"ffstattext", Action::SkipDestination},
    {"fi", Action::FirstIndent},
    {"field", Action::Field},
    {"filetbl", Action::SkipDestination},
    {"fldinst", Action::FieldInstruction},
    {"fldrslt", Action::FieldResult},
    {"fmodern", Action::FontFamilyWord, static_cast<int>(FontFamily::Modern)},
    {"fnil", Action::FontFamilyWord, static_cast<int>(FontFamily::Nil)},
    {"fonttbl", Action::FontTable},
    {"footer", Action::SkipDestination},
    {"footerf", Action::SkipDestination},
    {"footerl", Action::SkipDestination},
    {"footerr", Action::SkipDestination},
    {"footnote", Action::Footnote},
    {"formfield", Action::SkipDestination},
    {"froman", Action::FontFamilyWord, static_cast<int>(FontFamily::Roman)},
    {"fs", Action::FontSize},
    {"fscript", Action::FontFamilyWord, static_cast<int>(FontFamily::Script)},
    {"fswiss", Action::FontFamilyWord, static_cast<int>(FontFamily::Swiss)},
    {"ftech", Action::FontFamilyWord, static_cast<int>(FontFamily::Tech)},
    {"ftncn", Action::SkipDestination},
    {"ftnnalc", Action::NoteNumbering, noteWordValue(NoteKind::Footnote, NoteNumberStyle::LowerLetter)},
    {"ftnnar", Action::NoteNumbering, noteWordValue(NoteKind::Footnote, NoteNumberStyle::Decimal)},
    {"ftnnauc", Action::NoteNumbering, noteWordValue(NoteKind::Footnote, NoteNumberStyle::UpperLetter)},
    {"ftnnchi", Action::NoteNumbering, noteWordValue(NoteKind::Footnote, NoteNumberStyle::Symbols)},
    {"ftnnrlc", Action::NoteNumbering, noteWordValue(NoteKind::Footnote, NoteNumberStyle::LowerRoman)},
    {"ftnnruc", Action::NoteNumbering, noteWordValue(NoteKind::Footnote, NoteNumberStyle::UpperRoman)},
    {"ftnsep", Action::SkipDestination},
    {"ftnsepc", Action::SkipDestination},
    {"ftnstart", Action::NoteFirstNumber, noteWordValue(NoteKind::Footnote, NoteNumberStyle::Decimal)},
    {"generator", Action::SkipDestination},
    {"green", Action::Green},
    {"header", Action::SkipDestination},
    {"headerf", Action::SkipDestination},
    {"headerl", Action::SkipDestination},
    {"headerr", Action::SkipDestination},
    {"highlight", Action::Highlight},
    {"hlinkbase", Action::SkipDestination},
    {"i", Action::Italic},
    {"ilvl", Action::ListWord, static_cast<int>(ListWordKind::Level)},
    {"info", Action::SkipDestination},
    {"intbl", Action::InTable},
    {"itap", Action::TableProperty, static_cast<int>(TableWord::Nesting)},
    {"keycode", Action::SkipDestination},
    {"keywords", Action::SkipDestination},
    {"latentstyles", Action::SkipDestination},
    {"lchars", Action::SkipDestination},
    {"ldblquote", Action::Character, 0x201C},
    {"levelnfc", Action::ListWord, static_cast<int>(ListWordKind::LevelFormat)},
    {"levelnfcn", Action::ListWord, static_cast<int>(ListWordKind::LevelFormat)},
    {"levelnumbers", Action::SkipDestination},
    {"levelstartat", Action::ListWord, static_cast<int>(ListWordKind::LevelStart)},
    {"leveltext", Action::ListDestination, static_cast<int>(ListGroup::LevelText)},
    {"lfolevel", Action::ListDestination, static_cast<int>(ListGroup::OverrideLevel)},
    {"li", Action::LeftIndent},
    {"lin", Action::LeftIndent},
    {"line", Action::Line},
    {"linkval", Action::SkipDestination},
    {"list", Action::ListDestination, static_cast<int>(ListGroup::List)},
    {"listid", Action::ListWord, static_cast<int>(ListWordKind::ListId)},
    {"listlevel", Action::ListDestination, static_cast<int>(ListGroup::ListLevel)},
    {"listname", Action::SkipDestination},
    {"listoverride", Action::ListDestination, static_cast<int>(ListGroup::Override)},
    {"listoverridestartat", Action::ListWord, static_cast<int>(ListWordKind::OverrideStartAt)},
    {"listoverridetable", Action::ListDestination, static_cast<int>(ListGroup::OverrideTable)},
    {"listpicture", Action::SkipDestination},
    {"liststylename", Action::SkipDestination},
    {"listtable", Action::ListDestination, static_cast<int>(ListGroup::ListTable)},
    {"listtext", Action::ListDestination, static_cast<int>(ListGroup::ListText)},
    {"lquote", Action::Character, 0x2018},
    {"ls", Action::ListWord, static_cast<int>(ListWordKind::ListOverride)},
    {"ltrmark", Action::Character, 0x200E},
    {"mac", Action::Mac},
    {"manager", Action::SkipDestination},
    {"mhtmltag", Action::SkipDestination},
    {"mmathPr", Action::SkipDestination},
    {"nestcell", Action::NestedCell},
    {"nestrow", Action::NestedRow},
    {"nesttableprops", Action::NestTableProps},
    {"nextfile", Action::SkipDestination},
    {"nonesttables", Action::SkipDestination},
    {"nonshppict", Action::NonShapePicture},
    {"nosupersub", Action::NoSuperSub},
    {"objalias", Action::SkipDestination},
    {"objclass", Action::SkipDestination},
    {"objdata", Action::SkipDestination},
    {"object", Action::SkipDestination},
    {"objname", Action::SkipDestination},
    {"objsect", Action::SkipDestination},
    {"objtime", Action::SkipDestination},
    {"oldcprops", Action::SkipDestination},
    {"oldpprops", Action::SkipDestination},
    {"oldsprops", Action::SkipDestination},
    {"oldtprops", Action::SkipDestination},
    {"operator", Action::SkipDestination},
    {"page", Action::Par},
    {"panose", Action::SkipDestination},
    {"par", Action::Par},
    {"pard", Action::Pard},
    {"password", Action::SkipDestination},
    {"passwordhash", Action::SkipDestination},
    {"pc", Action::Pc},
    {"pca", Action::Pca},
    {"pgdsctbl", Action::SkipDestination},
    {"picprop", Action::SkipDestination},
    {"pict", Action::Picture},
    {"plain", Action::Plain},
    {"pn", Action::ListDestination, static_cast<int>(ListGroup::Pn)},
    {"pndec", Action::ListWord, static_cast<int>(ListWordKind::PnDecimal)},
    {"pnf", Action::ListWord, static_cast<int>(ListWordKind::PnFont)},
    {"pnlcltr", Action::ListWord, static_cast<int>(ListWordKind::PnLowerLetter)},
    {"pnlcrm", Action::ListWord, static_cast<int>(ListWordKind::PnLowerRoman)},
    {"pnlvl", Action::ListWord, static_cast<int>(ListWordKind::PnLevel)},
    {"pnlvlblt", Action::ListWord, static_cast<int>(ListWordKind::PnBullet)},
    {"pnlvlbody", Action::ListWord, static_cast<int>(ListWordKind::PnBody)},
    {"pnseclvl", Action::SkipDestination},
    {"pnstart", Action::ListWord, static_cast<int>(ListWordKind::PnStart)},
    {"pntext", Action::ListDestination, static_cast<int>(ListGroup::ListText)},
    {"pntxta", Action::ListDestination, static_cast<int>(ListGroup::PnAfter)},
    {"pntxtb", Action::ListDestination, static_cast<int>(ListGroup::PnBefore)},
    {"pnucltr", Action::ListWord, static_cast<int>(ListWordKind::PnUpperLetter)},
    {"pnucrm", Action::ListWord, static_cast<int>(ListWordKind::PnUpperRoman)},
    {"printim", Action::SkipDestination},
    {"private", Action::SkipDestination},
    {"propname", Action::SkipDestination},
    {"protusertbl", Action::SkipDestination},
    {"pxe", Action::SkipDestination},
    {"qc", Action::AlignCenter},
    {"qd", Action::AlignJustify},
    {"qj", Action::AlignJustify},
    {"ql", Action::AlignLeft},
    {"qmspace", Action::Character, 0x2005},
    {"qr", Action::AlignRight},
    {"rdblquote", Action::Character, 0x201D},
    {"red", Action::Red},
    {"revtbl", Action::SkipDestination},
    {"ri", Action::RightIndent},
    {"rin", Action::RightIndent},
    {"row", Action::Row},
    {"rquote", Action::Character, 0x2019},
    {"rsidtbl", Action::SkipDestination},
    {"rtf", Action::Rtf},
    {"rtlmark", Action::Character, 0x200F},
    {"rxe", Action::SkipDestination},
    {"sa", Action::SpaceAfter},
    {"sb", Action::SpaceBefore},
    {"scaps", Action::SmallCaps},
    {"sect", Action::Par},
    {"shading", Action::Shading},
    {"shp", Action::Shape},
    {"shpgrp", Action::SkipDestination},
    {"shpinst", Action::ShapeInstructions},
    {"shppict", Action::ShapePicture},
    {"shprslt", Action::ShapeResult},
    {"shptxt", Action::SkipDestination},
    {"sl", Action::LineSpacing},
    {"slmult", Action::LineMultiple},
    {"sn", Action::SkipDestination},
    {"sp", Action::ShapeProperty},
    {"staticval", Action::SkipDestination},
    {"strike", Action::Strike},
    {"striked", Action::Strike},
    {"stylesheet", Action::SkipDestination},
    {"sub", Action::Sub},
    {"subject", Action::SkipDestination},
    {"super", Action::Super},
    {"sv", Action::ShapeValue},
    {"tab", Action::Tab},
    {"tb", Action::BarTab},
    {"tc", Action::SkipDestination},
    {"template", Action::SkipDestination},
    {"themedata", Action::SkipDestination},
    {"title", Action::SkipDestination},
    {"tldot", Action::TabLeaderWord, static_cast<int>(TabLeader::Dots)},
    {"tleq", Action::TabLeaderWord, static_cast<int>(TabLeader::Equals)},
    {"tlhyph", Action::TabLeaderWord, static_cast<int>(TabLeader::Hyphens)},
    {"tlmdot", Action::TabLeaderWord, static_cast<int>(TabLeader::MiddleDots)},
    {"tlth", Action::TabLeaderWord, static_cast<int>(TabLeader::ThickLine)},
    {"tlul", Action::TabLeaderWord, static_cast<int>(TabLeader::Underline)},
    {"tqc", Action::TabKindWord, static_cast<int>(TabKind::Center)},
    {"tqdec", Action::TabKindWord, static_cast<int>(TabKind::Decimal)},
    {"tqr", Action::TabKindWord, static_cast<int>(TabKind::Right)},
    {"trbrdrb", Action::TableProperty, static_cast<int>(TableWord::RowBorderBottom)},
    {"trbrdrh", Action::TableProperty, static_cast<int>(TableWord::RowBorderInner)},
    {"trbrdrl", Action::TableProperty, static_cast<int>(TableWord::RowBorderLeft)},
    {"trbrdrr", Action::TableProperty, static_cast<int>(TableWord::RowBorderRight)},
    {"trbrdrt", Action::TableProperty, static_cast<int>(TableWord::RowBorderTop)},
    {"trbrdrv", Action::TableProperty, static_cast<int>(TableWord::RowBorderInnerVertical)},
    {"trgaph", Action::TableProperty, static_cast<int>(TableWord::RowGap)},
    {"trleft", Action::TableProperty, static_cast<int>(TableWord::RowLeft)},
    {"trowd", Action::RowDefinition},
    {"trpaddb", Action::TableProperty, static_cast<int>(TableWord::RowPadBottom)},
    {"trpaddl", Action::TableProperty, static_cast<int>(TableWord::RowPadLeft)},
    {"trpaddr", Action::TableProperty, static_cast<int>(TableWord::RowPadRight)},
    {"trpaddt", Action::TableProperty, static_cast<int>(TableWord::RowPadTop)},
    {"trqc", Action::TableProperty, static_cast<int>(TableWord::RowAlignCenter)},
    {"trql", Action::TableProperty, static_cast<int>(TableWord::RowAlignLeft)},
    {"trqr", Action::TableProperty, static_cast<int>(TableWord::RowAlignRight)},
    {"tx", Action::TabPosition},
    {"txe", Action::SkipDestination},
    {"u", Action::Unicode},
    {"uc", Action::UnicodeSkip},
    {"ul", Action::Underline},
    {"ulc", Action::UnderlineColor},
    {"uld", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::Dotted)},
    {"uldash", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::Dash)},
    {"uldashd", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::DashDot)},
    {"uldashdd", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::DashDotDot)},
    {"uldb", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::Double)},
    {"ulhwave", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::HeavyWave)},
    {"ulldash", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::LongDash)},
    {"ulnone", Action::UnderlineNone},
    {"ulth", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::Thick)},
    {"ulthd", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::ThickDotted)},
    {"ulthdash", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::ThickDash)},
    {"ulthdashd", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::ThickDashDot)},
    {"ulthdashdd", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::ThickDashDotDot)},
    {"ulthldash", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::ThickLongDash)},
    {"ululdbwave", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::DoubleWave)},
    {"ulw", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::Words)},
    {"ulwave", Action::UnderlineStyled, static_cast<int>(UnderlineStyle::Wave)},
    {"up", Action::Raise},
    {"userprops", Action::SkipDestination},
    {"v", Action::Hidden},
    {"wgrffmtfilter", Action::SkipDestination},
    {"windowcaption", Action::SkipDestination},
    {"writereservation", Action::SkipDestination},
    {"writereservhash", Action::SkipDestination},
    {"xe", Action::SkipDestination},
    {"xform", Action::SkipDestination},
    {"xmlattrname", Action::SkipDestination},
    {"xmlattrvalue", Action::SkipDestination},
    {"xmlclose", Action::SkipDestination},
    {"xmlname", Action::SkipDestination},
    {"xmlnstbl", Action::SkipDestination},
    {"xmlopen", Action::SkipDestination},
    {"zwbo", Action::Character, 0x200B},
    {"zwj", Action::Character, 0x200D},
    {"zwnj", Action::Character, 0x200C},
};

// The table as an open-addressing hash: a lookup hashes the name once and compares it with one
// entry, or a few when names collide. Names of up to eight letters, nearly all that documents use,
// are compared as one number, their wordKey().
struct WordIndex {
    // The power of two lets a mask stand in for a division: the low 11 bits of the hash pick the
    // slot, so hash 0x12345 starts at 0x345, which is slot 837. With another size the mask would
    // leave some slots unreachable.
    static constexpr std::size_t SLOTS = 2048;   // a power of two, four to eight times the words
    // Position in WORDS, or -1 for a free slot. This array alone decides whether a slot is free,
    // since a 0 in the other two can also belong to a word. The three arrays run in parallel: one
    // slot number addresses the same word in each.
    std::array<std::int16_t, SLOTS> slots{};
    std::array<std::uint32_t, SLOTS> hashes{};   // the full hash of the word in each slot
    std::array<std::uint64_t, SLOTS> keys{};     // its wordKey(); 0 for longer names and free slots

    // Inserts the words in table order with linear probing. Nothing is ever removed, so there is
    // no free slot between the place where a word's probe starts and the place where it ends up;
    // both lookups rely on this when they stop at the first free slot.
    constexpr WordIndex()
    {
        // Must come before the insertions. The array starts out as zeros, and 0 is the valid
        // position of the first word, so without this every slot would look taken and the search
        // for a free one would never end.
        slots.fill(-1);
        hashes.fill(0);
        keys.fill(0);
        for (std::size_t i = 0; i < std::size(WORDS); ++i) {
            // The hash has to equal the one the tokenizer computes for the same letters, on each
            // of its paths; if the two ever differed, the lookup would start at another slot and
            // miss known words.
            const std::uint32_t hash = wordHash(WORDS[i].name);
            std::size_t slot = hash & (SLOTS - 1);
            // Steps to the next slot until one is free, wrapping from 2047 to 0. It ends because
            // the assertion below keeps more than half of the slots free.
            while (slots[slot] >= 0)
                slot = (slot + 1) & (SLOTS - 1);
            // The narrowing loses nothing: the table has fewer than 1024 entries and the type
            // holds up to 32767.
            slots[slot] = static_cast<std::int16_t>(i);
            // Words in neighbouring or equal slots can share the low bits, so all 32 bits are kept
            // to tell them apart during a lookup.
            hashes[slot] = hash;
            // A name of more than eight letters, such as "colorschememapping", stores 0 here and
            // can be found by name alone.
            keys[slot] = wordKey(WORDS[i].name);
        }
    }

    // The word a control word token names, or nullptr.
    RTF_ALWAYS_INLINE const Word *find(const Token &token) const
    {
        // The text of such a token is cut to MAX_WORD_LENGTH, so it is no longer the word that was
        // read. Rejecting it loses nothing, as the names in the table are all shorter than that
        // limit.
        if (token.overlong)
            return nullptr;
        // Without a key the letters themselves must be compared. This test also protects
        // findKey(), which must not be given 0.
        if (token.key == 0)
            return find(token.text, token.hash);
        // The key stands for all the letters, so the token's text is not read on this path.
        return findKey(token.key, token.hash);
    }

    // The word of up to eight letters whose wordKey() is `key` and wordHash() `hash`, or nullptr.
    RTF_ALWAYS_INLINE const Word *findKey(std::uint64_t key, std::uint32_t hash) const
    {
        // The loop has no bound of its own: it ends at a match or at a free slot, which the load
        // limit guarantees. Start and step must stay the same as in the constructor, or words that
        // were moved on by a collision would not be found.
        for (std::size_t slot = hash & (SLOTS - 1);; slot = (slot + 1) & (SLOTS - 1)) {
            // Testing the key before checking for a free slot works because `key` is not 0. A key
            // of 0 would match a free slot, whose position is -1, and index outside the table.
            if (keys[slot] == key)
                return &WORDS[slots[slot]];
            // Reached when the keys differ. A slot holding a longer name has key 0 but a position
            // of 0 or more, so the probe goes on past it; just a free slot proves the word
            // unknown.
            if (slots[slot] < 0)
                return nullptr;
        }
    }

    // `hash` is wordHash(name). The stored hash rules out nearly every other name before a byte
    // of it is compared.
    const Word *find(std::string_view name, std::uint32_t hash) const
    {
        // Probes in the same order as the constructor, and meets short and long names alike, so a
        // short name is found here too.
        for (std::size_t slot = hash & (SLOTS - 1);; slot = (slot + 1) & (SLOTS - 1)) {
            const int index = slots[slot];
            // Has to come before the hash test: a free slot stores hash 0, and a name that really
            // hashed to 0 would otherwise lead to WORDS[-1].
            if (index < 0)
                return nullptr;
            // Different names can have equal hashes, so a matching hash still needs the comparison
            // of the letters. The order of the two tests keeps that costlier step for likely
            // matches.
            if (hashes[slot] == hash && sameName(WORDS[index].name, name))
                return &WORDS[index];
        }
    }

    // Names are a few letters long, and of every length: a loop over the letters mispredicts its
    // end at nearly every word, so the short ones are compared in a fixed number of steps. Three
    // letters are covered by the first, middle and last; four to eight by two overlapping words.
    static bool sameName(std::string_view a, std::string_view b)
    {
        const std::size_t n = a.size();
        // From here on both names have n letters, which every index and offset below depends on.
        if (n != b.size())
            return false;
        // The branch for short names reads the first and last letters, which an empty name does
        // not have; n - 1 would wrap around to a huge index.
        if (n == 0)
            return true;
        // For n = 1 all three comparisons look at letter 0, for n = 2 at letters 0, 1 and 1, for n
        // = 3 at 0, 1 and 2. XOR gives 0 for equal letters and OR keeps any difference: "tqc" and
        // "tqr" leave 0x63 ^ 0x72 = 0x11, so they are not the same.
        if (n < 4)
            return ((a[0] ^ b[0]) | (a[n / 2] ^ b[n / 2]) | (a[n - 1] ^ b[n - 1])) == 0;
        // The two four-byte loads start at 0 and n - 4. For "plain" they are "plai" and "lain"; at
        // n = 4 they coincide, and at n = 8 they just meet, so no letter is left out and none past
        // the end is read.
        if (n <= 8) {
            const auto word = [](std::string_view s, std::size_t at) {
                std::uint32_t w;
                // Copying the bytes allows any alignment. Byte order does not matter, because both
                // names are loaded the same way and the numbers are tested for nothing but
                // equality.
                std::memcpy(&w, s.data() + at, 4);
                return w;
            };
            return ((word(a, 0) ^ word(b, 0)) | (word(a, n - 4) ^ word(b, n - 4))) == 0;
        }
        // Nine letters or more, for example "listoverride". The copying above and this call keep
        // the function out of constant evaluation, which is no hindrance: the constructor never
        // compares names.
        return std::memcmp(a.data(), b.data(), n) == 0;
    }
};

// More than speed hangs on this: the insertion and both lookups end because free slots exist, and
// positions fit their 16 bits. A table that reaches 1024 words needs SLOTS doubled.
static_assert(std::size(WORDS) < WordIndex::SLOTS / 2, "the hash needs free slots to stay fast");

// Compares each name with the one before it, which is enough for the whole order because "less
// than" carries over from pair to pair. Empty and one-word tables count as sorted.
constexpr bool sortedByName(std::span<const Word> words)
{
    for (std::size_t i = 1; i < words.size(); ++i) {
        // The strict comparison refuses duplicates as well as wrong order. A name sorts before
        // longer names that begin with it, so "par" comes before "pard".
        if (!(words[i - 1].name < words[i].name))
            return false;
    }
    return true;
}
// The lookup would work in any order, but not with duplicates: the probe would meet the earlier
// entry first and the later one could never be returned. A new word in the wrong place stops the
// build here.
static_assert(sortedByName(WORDS), "WORDS is sorted by name, each name once");

// Built when the program is compiled, so that no process pays for it at start.
inline constexpr WordIndex WORD_INDEX;

// The words that make a {\*...} group one the reader reads, or skips in a way of its own; after \*
// any other word has the group skipped whole. A switch, which the compiler makes one look-up.
constexpr bool opensKnownDestination(Action action)
{
    // Looks at the action and not at the word, so a new word with one of these actions is covered
    // without a change here.
    switch (action) {
    // True for words whose content is dropped as well, such as "generator": the word is known, and
    // its own action decides what happens to the group.
    case Action::SkipDestination:
    case Action::FontTable:
    case Action::ColorTable:
    case Action::TextDestination:
    case Action::Field:
    case Action::FieldInstruction:
    case Action::FieldResult:
    case Action::Footnote:
    case Action::NestTableProps:
    // One case covers every list group, from "listtable" to "pntext". ListWord is absent because
    // its words set a value and do not open a destination.
    case Action::ListDestination:
    case Action::Picture:
    case Action::ShapePicture:
    case Action::NonShapePicture:
    case Action::Shape:
    case Action::ShapeInstructions:
    case Action::ShapeProperty:
    case Action::ShapeValue:
    case Action::ShapeResult:
        return true;
    // A new action that opens a destination has to be added above; otherwise its groups written
    // with \* are treated as unknown and skipped.
    default:
        return false;
    }
}

// Character formatting that touches neither the code page nor what is visible.
constexpr bool changesLookOnly(Action action)
{
    // Font and Plain are left out because a change of font can bring another code page with it,
    // and Hidden because it decides whether text is visible.
    switch (action) {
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
        return true;
    // False does not mean that an action leaves the look alone: UnderlineStyled, Caps and Raise
    // end here too. An action added later gets false until it is listed above, so list it only if
    // it meets both conditions.
    default:
        return false;
    }
}

} // namespace rtf::detail
