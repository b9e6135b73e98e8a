// The control words the reader knows: one table of {name, action, kind, value} sorted by name, and
// the index that finds a word by the hash the tokenizer computes while reading it (built when the
// program is compiled). The table is the one list of words: what a word does is its action, how
// the reader's loops treat it is its kind.
//
// Adding a word:
//   1. a row in WORDS below, in its sorted place (a static_assert keeps the order), with an action,
//      new or shared, and the kind that says how the loops treat it;
//   2. a new action goes in Action, and in the switch of Reader::handleAction() (control.cpp), which
//      has no default: the build names an action nobody routes. A Look or Format word is applied by
//      Reader::setFormatting() (reader.h); any other by the step handleAction() sends it to;
//   3. what the word sets goes into the handler's properties (include/rtfreader.h) and from there to
//      the handlers that show it (plain text, the Qt builder);
//   4. a row in the tests' case tables (tests/rtf/rtf_cases.h) or the feature's own test. The fuzz
//      dictionary is made from this table.
#pragma once

#include "liststate.h"
#include "rtfreader.h"
#include "tokenizer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

namespace rtf::detail {

// What the group being read is.
// NestTableProps: {\*\nesttableprops ...}, where a nested row is defined and ended; no text.
// The groups of pictures and shapes show no text, only pictures: a Shape (\shp, its \shprslt, a
// \nonshppict) the pictures in it; a ShapePicture (\shppict) its picture, whose copy for other
// readers after it is passed over; ShapeInstructions (\shpinst) nothing but the ShapeBlip, the
// picture property of the shape ({\sp{\sn pib}{\sv ...}}).
enum class Destination : std::uint8_t {
    Text, FontTable, FontAlternative, ColorTable, FieldInstruction, NestTableProps, Shape, ShapePicture, ShapeInstructions, ShapeBlip,
    // lists (lists.cpp), all after ListText: a marker, the tables, the old form's groups
    ListText, ListTable, List, ListLevel, LevelText, OverrideTable, Override, OverrideLevel, Pn, PnBefore, PnAfter,
};

enum class Action : std::uint8_t {
    // destinations (value of ListDestination: the Destination its group becomes)
    SkipDestination, FontTable, FontAlternative, ColorTable, TextDestination,
    Field, FieldInstruction, FieldResult, Footnote, ListDestination,
    // document and font table settings
    Rtf, Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, FontCharset, FontCodePage, FontFamilyWord, FontPitch,
    Red, Green, Blue,
    NoteNumbering, NoteFirstNumber,
    // character formatting
    Plain, Font, FontSize, Bold, Italic, Underline, UnderlineNone, Strike, Foreground, Background,
    Highlight, Super, Sub, NoSuperSub, Hidden, Deleted,
    UnderlineStyled, UnderlineColor, Caps, SmallCaps, Raise, Lower,
    // paragraph formatting
    Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, RightIndent, FirstIndent,
    SpaceBefore, SpaceAfter, InTable,
    LineSpacing, LineMultiple, TabPosition, BarTab, TabKindWord, TabLeaderWord,
    ShadingBackground, ShadingPattern, Shading,
    // breaks, and the rows of tables: their ends, their definition's words (value of RowProperty:
    // a RowProperty; of BorderSide: the BorderTarget; of BorderProperty: a BorderWord; of RowPadding
    // and CellPadding: the side, top-left-bottom-right)
    Par, Line, RowDefinition, CellBoundary, Cell, Row, NestedCell, NestedRow, NestTableProps,
    RowProperty, BorderSide, BorderProperty, RowPadding, CellPadding,
    // special characters and Unicode
    Character, Unicode, UnicodeSkip, Binary,
    // lists: the words that set a value (value: a ListWordKind)
    ListWord,
    NoteMark,
    // pictures (value of PictureProperty: a PictureWord) and the shapes around them
    Picture, PictureProperty, ShapePicture, NonShapePicture, Shape, ShapeInstructions, ShapeProperty, ShapeValue, ShapeResult,
    ShapeText, ObjectResult, ShapeLayout,
};

// How the reader's loops treat a word.
enum class WordKind : std::uint8_t {
    Look,     // character formatting that touches neither the code page nor what is visible: the
              // text scan applies it and goes on with its run
    Format,   // other formatting setFormatting() applies; the scan looks at the state again after it
    Group,    // opens a group the reader reads, or skips in a way of its own: after \* any other
              // word has the group skipped whole
    Step,     // everything else, through handleAction()
};

// How a kind of note is numbered: \ftnnar, \aftnnrlc and their kin.
enum class NoteNumberStyle : std::uint8_t { Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman, Symbols };

constexpr int noteWordValue(NoteKind kind, NoteNumberStyle style)
{
    return static_cast<int>(kind) * 16 + static_cast<int>(style);
}

struct Word {
    std::string_view name;
    Action action;
    WordKind kind;
    int value = 0;   // FontFamilyWord: the family; Character: the code point (\chpgn's page number
                     // is 1: the box has no pages); UnderlineStyled,
                     // TabKindWord, TabLeaderWord: the style, kind or leader; NoteNumbering and
                     // NoteFirstNumber: noteWordValue() of the kind of note and the style; the others
                     // as Action says
};

// What a RowProperty word sets: the row definition's words, the cell's (before its \cellx), the
// border words that follow a side (BorderSide), and the paragraph's table depth (\itap).
enum class RowProperty : std::uint8_t {
    RowLeft, RowGap, RowAlignLeft, RowAlignCenter, RowAlignRight, RowHeight,
    CellBackground, CellPattern, CellShading, CellMergeFirst, CellMerged, CellVMergeFirst, CellVMerged,
    CellTop, CellCenter, CellBottom, Nesting,
};

// The side that \brdrs, \brdrw, \brdrcf and the like describe: the one named last. ParagraphBox
// (\box) is all four sides of the paragraph.
enum class BorderTarget : std::uint8_t {
    None, CellTop, CellLeft, CellBottom, CellRight,
    RowTop, RowLeft, RowBottom, RowRight, RowInner, RowInnerVertical,
    ParagraphTop, ParagraphLeft, ParagraphBottom, ParagraphRight, ParagraphBox,
};

// What a BorderProperty word says of the side named last: its style, width, colour or spacing.
enum class BorderWord : std::uint8_t { Single, Double, Thick, Dotted, Dashed, None, Width, Color, Space };

// What a PictureProperty word says about the picture of its \pict group.
enum class PictureWord : std::uint8_t {
    Png, Jpeg, Dib, Wmf, Emf, Ddb, Width, Height, GoalWidth, GoalHeight, ScaleX, ScaleY,
    BitsPerPixel, Planes, WidthBytes,
};

// Sorted by name, byte by byte (capitals before small letters), for the reader's sake and so that a
// word is found at once in the source; the lookup hashes them. The assertion below keeps it so.
inline constexpr Word WORDS[] = {
    {"aftnnalc", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Endnote, NoteNumberStyle::LowerLetter)},
    {"aftnnar", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Endnote, NoteNumberStyle::Decimal)},
    {"aftnnauc", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Endnote, NoteNumberStyle::UpperLetter)},
    {"aftnnchi", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Endnote, NoteNumberStyle::Symbols)},
    {"aftnnrlc", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Endnote, NoteNumberStyle::LowerRoman)},
    {"aftnnruc", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Endnote, NoteNumberStyle::UpperRoman)},
    {"aftnstart", Action::NoteFirstNumber, WordKind::Step, noteWordValue(NoteKind::Endnote, NoteNumberStyle::Decimal)},
    {"annotation", Action::SkipDestination, WordKind::Group},
    {"ansi", Action::Ansi, WordKind::Step},
    {"ansicpg", Action::AnsiCodePage, WordKind::Step},
    {"atnauthor", Action::SkipDestination, WordKind::Group},
    {"atndate", Action::SkipDestination, WordKind::Group},
    {"atnicn", Action::SkipDestination, WordKind::Group},
    {"atnid", Action::SkipDestination, WordKind::Group},
    {"atnparent", Action::SkipDestination, WordKind::Group},
    {"atnref", Action::SkipDestination, WordKind::Group},
    {"atntime", Action::SkipDestination, WordKind::Group},
    {"atrfend", Action::SkipDestination, WordKind::Group},
    {"atrfstart", Action::SkipDestination, WordKind::Group},
    {"b", Action::Bold, WordKind::Look},
    {"bin", Action::Binary, WordKind::Step},
    {"bkmkend", Action::SkipDestination, WordKind::Group},
    {"bkmkstart", Action::SkipDestination, WordKind::Group},
    {"blue", Action::Blue, WordKind::Step},
    {"box", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::ParagraphBox)},
    {"brdrb", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::ParagraphBottom)},
    {"brdrcf", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Color)},
    {"brdrdash", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Dashed)},
    {"brdrdashd", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Dashed)},
    {"brdrdashsm", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Dashed)},
    {"brdrdb", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Double)},
    {"brdrdot", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Dotted)},
    {"brdremboss", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Single)},
    {"brdrengrave", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Single)},
    {"brdrhair", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Single)},
    {"brdrl", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::ParagraphLeft)},
    {"brdrnone", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::None)},
    {"brdrr", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::ParagraphRight)},
    {"brdrs", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Single)},
    {"brdrsh", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Single)},
    {"brdrt", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::ParagraphTop)},
    {"brdrth", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Thick)},
    {"brdrthtnsg", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Double)},
    {"brdrtnthsg", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Double)},
    {"brdrtriple", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Double)},
    {"brdrw", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Width)},
    {"brdrwavy", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Single)},
    {"brsp", Action::BorderProperty, WordKind::Step, static_cast<int>(BorderWord::Space)},
    {"bullet", Action::Character, WordKind::Step, 0x2022},
    {"buptim", Action::SkipDestination, WordKind::Group},
    {"caps", Action::Caps, WordKind::Step},
    {"category", Action::SkipDestination, WordKind::Group},
    {"cbpat", Action::ShadingBackground, WordKind::Step},
    {"cell", Action::Cell, WordKind::Step},
    {"cellx", Action::CellBoundary, WordKind::Step},
    {"cf", Action::Foreground, WordKind::Look},
    {"cfpat", Action::ShadingPattern, WordKind::Step},
    {"chcbpat", Action::Background, WordKind::Look},
    {"chftn", Action::NoteMark, WordKind::Step},
    {"chpgn", Action::Character, WordKind::Step, '1'},
    {"clbrdrb", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::CellBottom)},
    {"clbrdrl", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::CellLeft)},
    {"clbrdrr", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::CellRight)},
    {"clbrdrt", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::CellTop)},
    {"clcbpat", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellBackground)},
    {"clcfpat", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellPattern)},
    {"clmgf", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellMergeFirst)},
    {"clmrg", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellMerged)},
    {"clpadb", Action::CellPadding, WordKind::Step, 2},
    {"clpadl", Action::CellPadding, WordKind::Step, 0},
    {"clpadr", Action::CellPadding, WordKind::Step, 3},
    {"clpadt", Action::CellPadding, WordKind::Step, 1},
    {"clshdng", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellShading)},
    {"clvertalb", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellBottom)},
    {"clvertalc", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellCenter)},
    {"clvertalt", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellTop)},
    {"clvmgf", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellVMergeFirst)},
    {"clvmrg", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::CellVMerged)},
    {"colorschememapping", Action::SkipDestination, WordKind::Group},
    {"colortbl", Action::ColorTable, WordKind::Group},
    {"comment", Action::SkipDestination, WordKind::Group},
    {"company", Action::SkipDestination, WordKind::Group},
    {"cpg", Action::FontCodePage, WordKind::Step},
    {"creatim", Action::SkipDestination, WordKind::Group},
    {"datafield", Action::SkipDestination, WordKind::Group},
    {"datastore", Action::SkipDestination, WordKind::Group},
    {"defchp", Action::SkipDestination, WordKind::Group},
    {"deff", Action::DefaultFont, WordKind::Step},
    {"defpap", Action::SkipDestination, WordKind::Group},
    {"deleted", Action::Deleted, WordKind::Format},
    {"dibitmap", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Dib)},
    {"dn", Action::Lower, WordKind::Step},
    {"do", Action::Shape, WordKind::Group},
    {"doccomm", Action::SkipDestination, WordKind::Group},
    {"docvar", Action::SkipDestination, WordKind::Group},
    {"dptxbxtext", Action::ShapeText, WordKind::Group},
    {"emdash", Action::Character, WordKind::Step, 0x2014},
    {"emfblip", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Emf)},
    {"emspace", Action::Character, WordKind::Step, 0x2003},
    {"endash", Action::Character, WordKind::Step, 0x2013},
    {"enspace", Action::Character, WordKind::Step, 0x2002},
    {"f", Action::Font, WordKind::Format},
    {"falt", Action::FontAlternative, WordKind::Group},
    {"fbidi", Action::FontFamilyWord, WordKind::Step, static_cast<int>(FontFamily::Bidi)},
    {"fchars", Action::SkipDestination, WordKind::Group},
    {"fcharset", Action::FontCharset, WordKind::Step},
    {"fdecor", Action::FontFamilyWord, WordKind::Step, static_cast<int>(FontFamily::Decor)},
    {"ffdeftext", Action::SkipDestination, WordKind::Group},
    {"ffentrymcr", Action::SkipDestination, WordKind::Group},
    {"ffexitmcr", Action::SkipDestination, WordKind::Group},
    {"ffformat", Action::SkipDestination, WordKind::Group},
    {"ffhelptext", Action::SkipDestination, WordKind::Group},
    {"ffl", Action::SkipDestination, WordKind::Group},
    {"ffname", Action::SkipDestination, WordKind::Group},
    {"ffstattext", Action::SkipDestination, WordKind::Group},
    {"fi", Action::FirstIndent, WordKind::Format},
    {"field", Action::Field, WordKind::Group},
    {"filetbl", Action::SkipDestination, WordKind::Group},
    {"fldinst", Action::FieldInstruction, WordKind::Group},
    {"fldrslt", Action::FieldResult, WordKind::Group},
    {"fmodern", Action::FontFamilyWord, WordKind::Step, static_cast<int>(FontFamily::Modern)},
    {"fnil", Action::FontFamilyWord, WordKind::Step, static_cast<int>(FontFamily::Nil)},
    {"fonttbl", Action::FontTable, WordKind::Group},
    {"footer", Action::SkipDestination, WordKind::Group},
    {"footerf", Action::SkipDestination, WordKind::Group},
    {"footerl", Action::SkipDestination, WordKind::Group},
    {"footerr", Action::SkipDestination, WordKind::Group},
    {"footnote", Action::Footnote, WordKind::Group},
    {"formfield", Action::SkipDestination, WordKind::Group},
    {"fprq", Action::FontPitch, WordKind::Step},
    {"froman", Action::FontFamilyWord, WordKind::Step, static_cast<int>(FontFamily::Roman)},
    {"fs", Action::FontSize, WordKind::Look},
    {"fscript", Action::FontFamilyWord, WordKind::Step, static_cast<int>(FontFamily::Script)},
    {"fswiss", Action::FontFamilyWord, WordKind::Step, static_cast<int>(FontFamily::Swiss)},
    {"ftech", Action::FontFamilyWord, WordKind::Step, static_cast<int>(FontFamily::Tech)},
    {"ftncn", Action::SkipDestination, WordKind::Group},
    {"ftnnalc", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Footnote, NoteNumberStyle::LowerLetter)},
    {"ftnnar", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Footnote, NoteNumberStyle::Decimal)},
    {"ftnnauc", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Footnote, NoteNumberStyle::UpperLetter)},
    {"ftnnchi", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Footnote, NoteNumberStyle::Symbols)},
    {"ftnnrlc", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Footnote, NoteNumberStyle::LowerRoman)},
    {"ftnnruc", Action::NoteNumbering, WordKind::Step, noteWordValue(NoteKind::Footnote, NoteNumberStyle::UpperRoman)},
    {"ftnsep", Action::SkipDestination, WordKind::Group},
    {"ftnsepc", Action::SkipDestination, WordKind::Group},
    {"ftnstart", Action::NoteFirstNumber, WordKind::Step, noteWordValue(NoteKind::Footnote, NoteNumberStyle::Decimal)},
    {"generator", Action::SkipDestination, WordKind::Group},
    {"green", Action::Green, WordKind::Step},
    {"header", Action::SkipDestination, WordKind::Group},
    {"headerf", Action::SkipDestination, WordKind::Group},
    {"headerl", Action::SkipDestination, WordKind::Group},
    {"headerr", Action::SkipDestination, WordKind::Group},
    {"highlight", Action::Highlight, WordKind::Look},
    {"hlinkbase", Action::SkipDestination, WordKind::Group},
    {"i", Action::Italic, WordKind::Look},
    {"ilvl", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::Level)},
    {"info", Action::SkipDestination, WordKind::Group},
    {"intbl", Action::InTable, WordKind::Format},
    {"itap", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::Nesting)},
    {"jpegblip", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Jpeg)},
    {"keycode", Action::SkipDestination, WordKind::Group},
    {"keywords", Action::SkipDestination, WordKind::Group},
    {"latentstyles", Action::SkipDestination, WordKind::Group},
    {"lchars", Action::SkipDestination, WordKind::Group},
    {"ldblquote", Action::Character, WordKind::Step, 0x201C},
    {"levelnfc", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::LevelFormat)},
    {"levelnfcn", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::LevelFormat)},
    {"levelnumbers", Action::SkipDestination, WordKind::Group},
    {"levelstartat", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::LevelStart)},
    {"leveltext", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::LevelText)},
    {"lfolevel", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::OverrideLevel)},
    {"li", Action::LeftIndent, WordKind::Format},
    {"lin", Action::LeftIndent, WordKind::Format},
    {"line", Action::Line, WordKind::Step},
    {"linkval", Action::SkipDestination, WordKind::Group},
    {"list", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::List)},
    {"listid", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::ListId)},
    {"listlevel", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::ListLevel)},
    {"listname", Action::SkipDestination, WordKind::Group},
    {"listoverride", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::Override)},
    {"listoverridestartat", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::OverrideStartAt)},
    {"listoverridetable", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::OverrideTable)},
    {"listpicture", Action::SkipDestination, WordKind::Group},
    {"liststylename", Action::SkipDestination, WordKind::Group},
    {"listtable", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::ListTable)},
    {"listtext", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::ListText)},
    {"lquote", Action::Character, WordKind::Step, 0x2018},
    {"ls", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::ListOverride)},
    {"ltrmark", Action::Character, WordKind::Step, 0x200E},
    {"mac", Action::Mac, WordKind::Step},
    {"manager", Action::SkipDestination, WordKind::Group},
    {"mhtmltag", Action::SkipDestination, WordKind::Group},
    {"mmathPr", Action::SkipDestination, WordKind::Group},
    {"nestcell", Action::NestedCell, WordKind::Step},
    {"nestrow", Action::NestedRow, WordKind::Step},
    {"nesttableprops", Action::NestTableProps, WordKind::Group},
    {"nextfile", Action::SkipDestination, WordKind::Group},
    {"nonesttables", Action::SkipDestination, WordKind::Group},
    {"nonshppict", Action::NonShapePicture, WordKind::Group},
    {"nosupersub", Action::NoSuperSub, WordKind::Look},
    {"objalias", Action::SkipDestination, WordKind::Group},
    {"objclass", Action::SkipDestination, WordKind::Group},
    {"objdata", Action::SkipDestination, WordKind::Group},
    {"object", Action::Shape, WordKind::Group},
    {"objname", Action::SkipDestination, WordKind::Group},
    {"objsect", Action::SkipDestination, WordKind::Group},
    {"objtime", Action::SkipDestination, WordKind::Group},
    {"oldcprops", Action::SkipDestination, WordKind::Group},
    {"oldpprops", Action::SkipDestination, WordKind::Group},
    {"oldsprops", Action::SkipDestination, WordKind::Group},
    {"oldtprops", Action::SkipDestination, WordKind::Group},
    {"operator", Action::SkipDestination, WordKind::Group},
    {"page", Action::Par, WordKind::Step},
    {"panose", Action::SkipDestination, WordKind::Group},
    {"par", Action::Par, WordKind::Step},
    {"pard", Action::Pard, WordKind::Format},
    {"password", Action::SkipDestination, WordKind::Group},
    {"passwordhash", Action::SkipDestination, WordKind::Group},
    {"pc", Action::Pc, WordKind::Step},
    {"pca", Action::Pca, WordKind::Step},
    {"pgdsctbl", Action::SkipDestination, WordKind::Group},
    {"pich", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Height)},
    {"pichgoal", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::GoalHeight)},
    {"picprop", Action::SkipDestination, WordKind::Group},
    {"picscalex", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::ScaleX)},
    {"picscaley", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::ScaleY)},
    {"pict", Action::Picture, WordKind::Group},
    {"picw", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Width)},
    {"picwgoal", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::GoalWidth)},
    {"plain", Action::Plain, WordKind::Format},
    {"pn", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::Pn)},
    {"pndec", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnDecimal)},
    {"pnf", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnFont)},
    {"pngblip", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Png)},
    {"pnlcltr", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnLowerLetter)},
    {"pnlcrm", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnLowerRoman)},
    {"pnlvl", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnLevel)},
    {"pnlvlblt", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnBullet)},
    {"pnlvlbody", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnBody)},
    {"pnlvlcont", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnContinue)},
    {"pnseclvl", Action::SkipDestination, WordKind::Group},
    {"pnstart", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnStart)},
    {"pntext", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::ListText)},
    {"pntxta", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::PnAfter)},
    {"pntxtb", Action::ListDestination, WordKind::Group, static_cast<int>(Destination::PnBefore)},
    {"pnucltr", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnUpperLetter)},
    {"pnucrm", Action::ListWord, WordKind::Step, static_cast<int>(ListWordKind::PnUpperRoman)},
    {"printim", Action::SkipDestination, WordKind::Group},
    {"private", Action::SkipDestination, WordKind::Group},
    {"propname", Action::SkipDestination, WordKind::Group},
    {"protusertbl", Action::SkipDestination, WordKind::Group},
    {"pxe", Action::SkipDestination, WordKind::Group},
    {"qc", Action::AlignCenter, WordKind::Format},
    {"qd", Action::AlignJustify, WordKind::Format},
    {"qj", Action::AlignJustify, WordKind::Format},
    {"ql", Action::AlignLeft, WordKind::Format},
    {"qmspace", Action::Character, WordKind::Step, 0x2005},
    {"qr", Action::AlignRight, WordKind::Format},
    {"rdblquote", Action::Character, WordKind::Step, 0x201D},
    {"red", Action::Red, WordKind::Step},
    {"result", Action::ObjectResult, WordKind::Group},
    {"revtbl", Action::SkipDestination, WordKind::Group},
    {"ri", Action::RightIndent, WordKind::Format},
    {"rin", Action::RightIndent, WordKind::Format},
    {"row", Action::Row, WordKind::Step},
    {"rquote", Action::Character, WordKind::Step, 0x2019},
    {"rsidtbl", Action::SkipDestination, WordKind::Group},
    {"rtf", Action::Rtf, WordKind::Step},
    {"rtlmark", Action::Character, WordKind::Step, 0x200F},
    {"rxe", Action::SkipDestination, WordKind::Group},
    {"sa", Action::SpaceAfter, WordKind::Format},
    {"sb", Action::SpaceBefore, WordKind::Format},
    {"scaps", Action::SmallCaps, WordKind::Step},
    {"sect", Action::Par, WordKind::Step},
    {"shading", Action::Shading, WordKind::Step},
    {"shp", Action::Shape, WordKind::Group},
    {"shpgrp", Action::SkipDestination, WordKind::Group},
    {"shpinst", Action::ShapeInstructions, WordKind::Group},
    {"shppict", Action::ShapePicture, WordKind::Group},
    {"shprslt", Action::ShapeResult, WordKind::Group},
    {"shptxt", Action::ShapeText, WordKind::Group},
    {"shpwr", Action::ShapeLayout, WordKind::Step, 0},
    {"shpwrk", Action::ShapeLayout, WordKind::Step, 1},
    {"sl", Action::LineSpacing, WordKind::Step},
    {"slmult", Action::LineMultiple, WordKind::Step},
    {"sn", Action::SkipDestination, WordKind::Group},
    {"sp", Action::ShapeProperty, WordKind::Group},
    {"staticval", Action::SkipDestination, WordKind::Group},
    {"strike", Action::Strike, WordKind::Look},
    {"striked", Action::Strike, WordKind::Look},
    {"stylesheet", Action::SkipDestination, WordKind::Group},
    {"sub", Action::Sub, WordKind::Look},
    {"subject", Action::SkipDestination, WordKind::Group},
    {"super", Action::Super, WordKind::Look},
    {"sv", Action::ShapeValue, WordKind::Group},
    {"tab", Action::Character, WordKind::Step, '\t'},
    {"tb", Action::BarTab, WordKind::Step},
    {"tc", Action::SkipDestination, WordKind::Group},
    {"template", Action::SkipDestination, WordKind::Group},
    {"themedata", Action::SkipDestination, WordKind::Group},
    {"title", Action::SkipDestination, WordKind::Group},
    {"tldot", Action::TabLeaderWord, WordKind::Step, static_cast<int>(TabLeader::Dots)},
    {"tleq", Action::TabLeaderWord, WordKind::Step, static_cast<int>(TabLeader::Equals)},
    {"tlhyph", Action::TabLeaderWord, WordKind::Step, static_cast<int>(TabLeader::Hyphens)},
    {"tlmdot", Action::TabLeaderWord, WordKind::Step, static_cast<int>(TabLeader::MiddleDots)},
    {"tlth", Action::TabLeaderWord, WordKind::Step, static_cast<int>(TabLeader::ThickLine)},
    {"tlul", Action::TabLeaderWord, WordKind::Step, static_cast<int>(TabLeader::Underline)},
    {"tqc", Action::TabKindWord, WordKind::Step, static_cast<int>(TabKind::Center)},
    {"tqdec", Action::TabKindWord, WordKind::Step, static_cast<int>(TabKind::Decimal)},
    {"tqr", Action::TabKindWord, WordKind::Step, static_cast<int>(TabKind::Right)},
    {"trbrdrb", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::RowBottom)},
    {"trbrdrh", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::RowInner)},
    {"trbrdrl", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::RowLeft)},
    {"trbrdrr", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::RowRight)},
    {"trbrdrt", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::RowTop)},
    {"trbrdrv", Action::BorderSide, WordKind::Step, static_cast<int>(BorderTarget::RowInnerVertical)},
    {"trgaph", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::RowGap)},
    {"trleft", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::RowLeft)},
    {"trowd", Action::RowDefinition, WordKind::Step},
    {"trpaddb", Action::RowPadding, WordKind::Step, 2},
    {"trpaddl", Action::RowPadding, WordKind::Step, 1},
    {"trpaddr", Action::RowPadding, WordKind::Step, 3},
    {"trpaddt", Action::RowPadding, WordKind::Step, 0},
    {"trqc", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::RowAlignCenter)},
    {"trql", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::RowAlignLeft)},
    {"trqr", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::RowAlignRight)},
    {"trrh", Action::RowProperty, WordKind::Step, static_cast<int>(RowProperty::RowHeight)},
    {"tx", Action::TabPosition, WordKind::Step},
    {"txe", Action::SkipDestination, WordKind::Group},
    {"u", Action::Unicode, WordKind::Step},
    {"uc", Action::UnicodeSkip, WordKind::Format},
    {"ul", Action::Underline, WordKind::Look},
    {"ulc", Action::UnderlineColor, WordKind::Step},
    {"uld", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::Dotted)},
    {"uldash", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::Dash)},
    {"uldashd", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::DashDot)},
    {"uldashdd", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::DashDotDot)},
    {"uldb", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::Double)},
    {"ulhwave", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::HeavyWave)},
    {"ulldash", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::LongDash)},
    {"ulnone", Action::UnderlineNone, WordKind::Look},
    {"ulth", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::Thick)},
    {"ulthd", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::ThickDotted)},
    {"ulthdash", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::ThickDash)},
    {"ulthdashd", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::ThickDashDot)},
    {"ulthdashdd", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::ThickDashDotDot)},
    {"ulthldash", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::ThickLongDash)},
    {"ululdbwave", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::DoubleWave)},
    {"ulw", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::Words)},
    {"ulwave", Action::UnderlineStyled, WordKind::Step, static_cast<int>(UnderlineStyle::Wave)},
    {"up", Action::Raise, WordKind::Step},
    {"userprops", Action::SkipDestination, WordKind::Group},
    {"v", Action::Hidden, WordKind::Format},
    {"wbitmap", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Ddb)},
    {"wbmbitspixel", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::BitsPerPixel)},
    {"wbmplanes", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Planes)},
    {"wbmwidthbytes", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::WidthBytes)},
    {"wgrffmtfilter", Action::SkipDestination, WordKind::Group},
    {"windowcaption", Action::SkipDestination, WordKind::Group},
    {"wmetafile", Action::PictureProperty, WordKind::Step, static_cast<int>(PictureWord::Wmf)},
    {"writereservation", Action::SkipDestination, WordKind::Group},
    {"writereservhash", Action::SkipDestination, WordKind::Group},
    {"xe", Action::SkipDestination, WordKind::Group},
    {"xform", Action::SkipDestination, WordKind::Group},
    {"xmlattrname", Action::SkipDestination, WordKind::Group},
    {"xmlattrvalue", Action::SkipDestination, WordKind::Group},
    {"xmlclose", Action::SkipDestination, WordKind::Group},
    {"xmlname", Action::SkipDestination, WordKind::Group},
    {"xmlnstbl", Action::SkipDestination, WordKind::Group},
    {"xmlopen", Action::SkipDestination, WordKind::Group},
    {"zwbo", Action::Character, WordKind::Step, 0x200B},
    {"zwj", Action::Character, WordKind::Step, 0x200D},
    {"zwnj", Action::Character, WordKind::Step, 0x200C},
};

// The table as an open-addressing hash: a lookup hashes the name once and compares it with one
// entry, or a few when names collide. Names of up to eight letters, nearly all that documents use,
// are compared as one number, their wordKey().
struct WordIndex {
    static constexpr std::size_t SLOTS = 2048;   // a power of two, four to eight times the words
    std::array<std::int16_t, SLOTS> slots{};
    std::array<std::uint32_t, SLOTS> hashes{};   // the full hash of the word in each slot
    std::array<std::uint64_t, SLOTS> keys{};     // its wordKey(); 0 for longer names and free slots

    constexpr WordIndex()
    {
        slots.fill(-1);
        hashes.fill(0);
        keys.fill(0);
        for (std::size_t i = 0; i < std::size(WORDS); ++i) {
            const std::uint32_t hash = wordHash(WORDS[i].name);
            std::size_t slot = hash & (SLOTS - 1);
            while (slots[slot] >= 0)
                slot = (slot + 1) & (SLOTS - 1);
            slots[slot] = static_cast<std::int16_t>(i);
            hashes[slot] = hash;
            keys[slot] = wordKey(WORDS[i].name);
        }
    }

    // The word a control word token names, or nullptr.
    RTF_ALWAYS_INLINE const Word *find(const Token &token) const
    {
        if (token.overlong)
            return nullptr;
        if (token.key == 0)
            return find(token.text, token.hash);
        return findKey(token.key, token.hash);
    }

    // The word of up to eight letters whose wordKey() is `key` and wordHash() `hash`, or nullptr.
    RTF_ALWAYS_INLINE const Word *findKey(std::uint64_t key, std::uint32_t hash) const
    {
        for (std::size_t slot = hash & (SLOTS - 1);; slot = (slot + 1) & (SLOTS - 1)) {
            if (keys[slot] == key)
                return &WORDS[slots[slot]];
            if (slots[slot] < 0)
                return nullptr;
        }
    }

    // `hash` is wordHash(name). The stored hash rules out nearly every other name before a byte
    // of it is compared.
    const Word *find(std::string_view name, std::uint32_t hash) const
    {
        for (std::size_t slot = hash & (SLOTS - 1);; slot = (slot + 1) & (SLOTS - 1)) {
            const int index = slots[slot];
            if (index < 0)
                return nullptr;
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
        if (n != b.size())
            return false;
        if (n == 0)
            return true;
        if (n < 4)
            return ((a[0] ^ b[0]) | (a[n / 2] ^ b[n / 2]) | (a[n - 1] ^ b[n - 1])) == 0;
        if (n <= 8) {
            const auto word = [](std::string_view s, std::size_t at) {
                std::uint32_t w;
                std::memcpy(&w, s.data() + at, 4);
                return w;
            };
            return ((word(a, 0) ^ word(b, 0)) | (word(a, n - 4) ^ word(b, n - 4))) == 0;
        }
        return std::memcmp(a.data(), b.data(), n) == 0;
    }
};

static_assert(std::size(WORDS) < WordIndex::SLOTS / 2, "the hash needs free slots to stay fast");

constexpr bool sortedByName(std::span<const Word> words)
{
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!(words[i - 1].name < words[i].name))
            return false;
    }
    return true;
}
static_assert(sortedByName(WORDS), "WORDS is sorted by name, each name once");

// A word's kind belongs to its action: the loops decide by the kind, the steps by the action. Each
// word is compared with the first of its action (a linear walk, within every compiler's budget
// for evaluating constants).
constexpr bool kindsAgree(std::span<const Word> words)
{
    std::array<int, 256> kindOfAction{};
    kindOfAction.fill(-1);
    for (const Word &word : words) {
        int &kind = kindOfAction[static_cast<std::size_t>(word.action)];
        if (kind < 0)
            kind = static_cast<int>(word.kind);
        else if (kind != static_cast<int>(word.kind))
            return false;
    }
    return true;
}
static_assert(kindsAgree(WORDS), "every word of an action has the action's kind");

// Built when the program is compiled, so that no process pays for it at start.
inline constexpr WordIndex WORD_INDEX;

} // namespace rtf::detail
