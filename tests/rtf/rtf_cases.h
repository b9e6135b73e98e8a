// What the reader's tests share: small helpers and the tables of small documents per feature, with
// what each must read as. The reader's tests run them, and the text scan and reading in parts are
// checked against them all.
#pragma once

#include "recording_handler.h"
#include "rtfplaintext.h"
#include "rtfreader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Returns the whole file as bytes. A file that cannot be opened gives an empty string and no
// error, because iterating a closed stream's buffer ends at once; a caller that needs to tell the
// two apart has to check for itself.
inline std::string readFile(const std::string &path)
{
    // Binary mode matters on platforms whose text mode translates CR LF or stops at a control
    // byte: \bin data must arrive byte for byte, and the reader's offsets count bytes of the file
    // as stored.
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator takes characters straight from the buffer, so blanks and line ends are
    // kept, where istream_iterator would skip them. The second, default-constructed iterator is
    // the end marker.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins the given number of copies of a piece, with nothing between them; zero copies give an
// empty string. The cases on nesting bounds build their input and expectation with it, such as 40
// nested brackets in and 24 out.
inline std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    // The product is the exact final length, so the appends below never reallocate: repeat("|R1:",
    // 32) reserves 4 * 32 = 128 bytes. It has to fit in std::size_t.
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Reads a document in a single call and returns what the handler was told, as one string in the
// notation that EventCase::events uses. It checks nothing itself: the caller compares the string,
// and passes a result pointer if the outcome matters too.
inline std::string record(std::string_view rtfText, rtf::Result *result = nullptr)
{
    // A new handler for each call, so the events of one document never run into those of the next.
    RecordingHandler handler;
    // The outcome comes back as a value also when the document is cut short, so the events
    // recorded up to that point are still there to be returned.
    const rtf::Result outcome = rtf::read(rtfText, handler);
    // Null means that the caller does not want the outcome. It is written only after the read has
    // finished, so the caller never sees it half done.
    if (result)
        *result = outcome;
    // The handler dies with this call, so the string is handed out by value and not by reference.
    return handler.events;
}

// Names each parameterised test after its row instead of its index. It works for any row type with
// a name member. GoogleTest requires the names within one instantiation to be unique, not empty,
// and made of ASCII letters, digits and underscores, which is why the rows are named in
// run-together words.
template <typename Case>
std::string rowName(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

// Plain text, one table of small documents per feature

struct TextCase {
    // Ends up in the test's name through rowName, so it must be unique among the rows run together
    // and hold no blanks or punctuation.
    std::string name;
    // The document's bytes. In the C++ literals a doubled backslash followed by 'e9 is RTF's own
    // hex escape, which the reader decodes, while \xe9 puts the raw byte 0xE9 into the document.
    // Cases differ in just this, so one cannot be swapped for the other.
    std::string rtf;
    // UTF-8, with a line end after the last line even where the document has no final \par. U+FFFD
    // is spelled \xef\xbf\xbd, and the literal is split before a following letter from a to f,
    // since a C++ hex escape takes as many hex digits as it finds: "\xbd" "b" is two characters,
    // "\xbdb" would be one escape.
    std::string text;   // the plain text expected
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TextCase. Without it a failing test would dump the bytes of the struct; the name is enough to
// find the row.
inline void PrintTo(const TextCase &row, std::ostream *out)
{
    *out << row.name;
}

// A case's document reads to its end as the plain text expected.
inline void expectPlainText(const TextCase &row)
{
    // Filled by toPlainText through the pointer, so text and outcome come from the same run.
    rtf::Result result;
    // EXPECT rather than ASSERT lets the check of the outcome run as well when the text differs,
    // so a failure reports both.
    EXPECT_EQ(rtf::toPlainText(row.rtf, &result), row.text);
    // The text alone cannot show that the reader got to the end: a cut document such as {\rtf1 abc
    // gives "abc\n", the same as the complete one. The description is added to the message only
    // when the check fails.
    EXPECT_TRUE(result.ok()) << rtf::describe(result);
}

inline const TextCase CODE_PAGE_CASES[] = {
    {"Ansi1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80\\'93x\\'94}", "café €“x”\n"},
    {"Cp1250", "{\\rtf1\\ansi\\ansicpg1250 \\'e8\\'9a\\'b9}", "čšą\n"},
    {"Cp1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "При\n"},
    {"Cp1253", "{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2\\'c3}", "αβΓ\n"},
    {"Cp1254", "{\\rtf1\\ansi\\ansicpg1254 \\'f0\\'fe\\'dd}", "ğşİ\n"},
    {"Cp1255", "{\\rtf1\\ansi\\ansicpg1255 \\'f9\\'e5\\'ec}", "שול\n"},
    {"Cp1256", "{\\rtf1\\ansi\\ansicpg1256 \\'c7\\'e1}", "ال\n"},
    {"Cp1257", "{\\rtf1\\ansi\\ansicpg1257 \\'e0\\'eb}", "ąė\n"},
    {"Cp1258", "{\\rtf1\\ansi\\ansicpg1258 \\'f5\\'dd}", "ơƯ\n"},
    {"Cp874", "{\\rtf1\\ansi\\ansicpg874 \\'a1\\'d2}", "กา\n"},
    {"Cp437ByPc", "{\\rtf1\\pc \\'82\\'a4}", "éñ\n"},
    {"Cp850ByPca", "{\\rtf1\\pca \\'a4\\'d0}", "ñð\n"},
    {"MacRoman", "{\\rtf1\\mac \\'8e\\'96\\'d2}", "éñ“\n"},
    {"FontCharsetBeforeAnsiCodePage",
     "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f1\\'cf\\f0\\'cf}", "ПÏ\n"},
    {"FontCodePageBeatsCharset", "{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg1253\\fcharset0 A;}}\\f0\\'e1}", "α\n"},
    {"DefaultFontCharsetBeforeAnyF", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 A;}{\\f1\\fcharset161 G;}}\\'e1}", "α\n"},
    {"PlainReturnsToDefaultFont",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 A;}{\\f1\\fcharset161 G;}}\\f1\\'e1\\plain\\'e1}", "αá\n"},
    {"DefaultCharsetUsesDocumentPage", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset1 A;}}\\f0\\'cf}", "П\n"},
    {"SymbolFont", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1 a\\'b3 p}", "α≥ π\n"},
    {"SymbolFontPrivateUseCharacters", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1\\u-3999?\\u61623?}", "α•\n"},
    {"RawEightBitBytes", "{\\rtf1\\ansi\\ansicpg1252 caf\xe9 ni\xf1o}", "café niño\n"},
    {"RawUtf8", "{\\rtf1\\ansi\\ansicpg65001 caf\xc3\xa9 \\'e2\\'82\\'ac \xf0\x9f\x98\x80}", "café € 😀\n"},
    {"BrokenRawUtf8", "{\\rtf1\\ansi\\ansicpg65001 a\xff b\xc3 c\xe2\x82}", "a\xef\xbf\xbd b\xef\xbf\xbd c\xef\xbf\xbd\n"},
    {"DoubleBytePage", "{\\rtf1\\ansi\\ansicpg932 a\\'82\\'a0}", "aあ\n"},
};

// Text in the double-byte pages, reached through \ansicpg, \fcharset and \cpg, with its bytes
// written every way writers write them, and lead bytes left without their trail.
inline const std::string JAPANESE_FONT = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset128 MS Gothic;}}\\f1 ";

inline const TextCase DOUBLE_BYTE_CASES[] = {
    {"JapaneseByFontCharset", JAPANESE_FONT + "\\'93\\'fa\\'96\\'7b}", "日本\n"},
    {"SimplifiedChineseByFontCharset", "{\\rtf1{\\fonttbl{\\f1\\fcharset134 SimSun;}}\\f1\\'d6\\'d0}", "中\n"},
    {"KoreanByFontCharset", "{\\rtf1{\\fonttbl{\\f1\\fcharset129 Gulim;}}\\f1\\'c7\\'d1}", "한\n"},
    {"TraditionalChineseByFontCharset", "{\\rtf1{\\fonttbl{\\f1\\fcharset136 MingLiU;}}\\f1\\'a4\\'a4}", "中\n"},
    {"ByFontCodePage", "{\\rtf1{\\fonttbl{\\f1\\cpg949 Gulim;}}\\f1\\'c7\\'d1}", "한\n"},
    {"OtherFontsKeepTheirPage", JAPANESE_FONT + "\\'93\\'fa\\f0\\'e9}", "日é\n"},
    {"SingleBytesBetweenPairs", JAPANESE_FONT + "a\\'93\\'fa \\'b1\\'80!}", "a日 ｱ\xef\xbf\xbd!\n"},
    {"EuroSignAloneInChinese", "{\\rtf1\\ansicpg936 \\'80}", "€\n"},
    {"RawBytes", "{\\rtf1\\ansi\\ansicpg932 \x93\xfa\x8c\xea}", "日語\n"},
    {"EscapedLeadRawTrail", "{\\rtf1\\ansi\\ansicpg932 \\'93\xfa}", "日\n"},
    {"RawLeadEscapedTrail", "{\\rtf1\\ansi\\ansicpg932 \x93\\'fa}", "日\n"},
    // Raw text whose trail bytes are braces and backslashes, unescaped, as doxygen writes it: ボ is
    // 0x83 0x7B, マ 0x83 0x7D, ソ 0x83 0x5C. An escape after a raw lead may still be its trail.
    {"RawTrailsThatAreBracesAndBackslashes", "{\\rtf1\\ansi\\ansicpg932 \x83{\x83}\x83\\\x83t \x95\\a{\\b \x83}}\x95\\\\\\par x}",
     "ボマソフ 表aマ表\nx\n"},
    // Not where a handler that wants links reads what another passes over: a field's instruction.
    {"RawLeadInAFieldInstructionTakesNoBrace", "{\\rtf1{\\field{\\fldinst{{{}}{\\fonttbl{\\f\\fcharset134\xde}}}}{\\fldrslt x}}}", "x\n"},
    // Nor do fonts or a page set there hold for the text after it, where a raw lead would take the
    // brace after it as its trail for one handler and not for another.
    {"FontTableInAFieldInstructionSetsNoPage", "{\\rtf1{\\field{\\fldinst{{\\fonttbl{\\f2\\fcharset134}}}}\\f2 {\xfa}}x}", "\xc3\xbax\n"},
    {"PageInAFieldInstructionSetsNone", "{\\rtf1{\\field{\\*\\fldinst {\\ansicpg936}}{\\fldrslt y}}{\xfa}x}", "y\xc3\xbax\n"},
    {"DefaultFontInAFieldInstructionSetsNone",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f2\\fcharset134 SimSun;}}{\\field{\\*\\fldinst {\\deff2}}{\\fldrslt y}}{\xfa}x}", "y\xc3\xbax\n"},
    {"RawLeadBeforeABraceItCannotPairWith", "{\\rtf1\\ansi\\ansicpg932 a{\xfc}b}", "a\xef\xbf\xbd" "b\n"},
    // Word writes a trail byte in the ASCII range as the character: テスト is \'83e\'83X\'83g.
    {"TrailAsAPlainCharacter", JAPANESE_FONT + "\\'83e\\'83X\\'83g}", "テスト\n"},
    {"TrailAsAnEscapedBackslash", JAPANESE_FONT + "\\'95\\\\}", "表\n"},
    {"TrailAsAnEscapedBrace", JAPANESE_FONT + "\\'96\\{}", "本\n"},
    {"TrailAcrossALineEnd", JAPANESE_FONT + "\\'93\r\n\\'fa}", "日\n"},
    {"LeadAtAGroupEnd", JAPANESE_FONT + "{\\'93}a}", "\xef\xbf\xbd" "a\n"},
    {"LeadBeforeAGroup", JAPANESE_FONT + "\\'93{\\'fa}}", "\xef\xbf\xbd\xef\xbf\xbd\n"},
    {"LeadBeforeAControlWord", JAPANESE_FONT + "\\'93\\b\\'82\\'a0}", "\xef\xbf\xbdあ\n"},
    {"LeadBeforeAParagraphEnd", JAPANESE_FONT + "\\'93\\par a}", "\xef\xbf\xbd\na\n"},
    {"LeadBeforeAUnicodeEscape", JAPANESE_FONT + "\\'93\\u26412?}", "\xef\xbf\xbd本\n"},
    {"LeadAtTheDocumentEnd", JAPANESE_FONT + "a\\'93}", "a\xef\xbf\xbd\n"},
    {"LeadBeforeAnAsciiByteThatIsNoTrail", JAPANESE_FONT + "\\'93 a}", "\xef\xbf\xbd a\n"},
    {"LeadBeforeAnHighByteThatIsNoTrail", JAPANESE_FONT + "\\'93\\'ffa}", "\xef\xbf\xbd" "a\n"},
    {"LeadAtTheEndOfAFontName", "{\\rtf1{\\fonttbl{\\f1\\fcharset128 X\\'93;}}\\f1\\'93\\'fa}", "日\n"},
    // \ucN counts bytes: a double-byte fallback written as two escapes is skipped whole by \uc2.
    {"Uc2SkipsAFallbackOfTwoEscapes", JAPANESE_FONT + "\\uc2\\u26085\\'93\\'fa\\u26412\\'96\\'7b}", "日本\n"},
    {"Uc2SkipsAFallbackOfTwoRawBytes", JAPANESE_FONT + "\\uc2\\u26085 \x93\xfa\\u35486 \x8c\xea}", "日語\n"},
    {"Uc2SkipsAFallbackWithAPlainTrail", JAPANESE_FONT + "\\uc2\\u12486\\'83e\\uc1 x}", "テx\n"},
    {"Uc1LeavesTheTrailOfATwoByteFallback", JAPANESE_FONT + "\\u26085\\'93\\'fa}", "日\xef\xbf\xbd\n"},
};

// Symbol fonts, found by their names: each through its own table, whatever the charset says.
inline const std::string SYMBOL_FONTS = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}"
                                        "{\\f2\\fnil\\fcharset2 Wingdings;}{\\f3\\fcharset2 Wingdings 2;}"
                                        "{\\f4\\fcharset0 Wingdings 3;}{\\f5 Webdings;}{\\f6\\fcharset0 OpenSymbol;}"
                                        "{\\f7\\fcharset0 Symbol;}{\\f8\\fcharset2 Marlett;}{\\f9\\fcharset2  wingdings ;}}";

inline const TextCase SYMBOL_FONT_CASES[] = {
    {"SymbolBullet", SYMBOL_FONTS + "\\f1\\'b7 a}", "• α\n"},
    {"SymbolWithoutSymbolCharset", SYMBOL_FONTS + "\\f7\\'b7 a}", "• α\n"},
    {"WingdingsSquareBulletIsNoClub", SYMBOL_FONTS + "\\f2\\'a7\\'d8\\'fc}", "▪➢✓\n"},
    {"WingdingsPlainCharacter", SYMBOL_FONTS + "\\f2 J}", "☺\n"},
    {"WingdingsPrivateUseIsNoTheta", SYMBOL_FONTS + "\\f2\\u61514?\\u-3929?}", "☺▪\n"},
    {"WingdingsNameInOtherCase", SYMBOL_FONTS + "\\f9\\'a7}", "▪\n"},
    {"Wingdings2CheckMark", SYMBOL_FONTS + "\\f3\\'50\\u-4016?}", "✓✓\n"},
    {"Wingdings3Triangle", SYMBOL_FONTS + "\\f4 u}", "▶\n"},
    {"WebdingsCheckMark", SYMBOL_FONTS + "\\f5 a}", "✔\n"},
    {"OpenSymbolPrivateUse", SYMBOL_FONTS + "\\f6\\u57865?\\u57352?}", "✓●\n"},
    {"OpenSymbolBytesAreWindows1252", SYMBOL_FONTS + "\\f6\\'95a}", "•a\n"},
    {"OtherSymbolCharsetFontsUseSymbolsTable", SYMBOL_FONTS + "\\f8 a\\u61623?}", "α•\n"},
    {"PrivateUseStaysOutsideSymbolFonts", SYMBOL_FONTS + "\\f0\\u61623?}", "\xef\x82\xb7\n"},
    {"PlainTextAroundIsUntouched", SYMBOL_FONTS + "\\f0 a{\\f2 J}a\\u8226?}", "a☺a•\n"},
};

inline const TextCase UNICODE_CASES[] = {
    {"DefaultSkipsOneFallback", "{\\rtf1 caf\\u233?}", "café\n"},
    {"Uc0SkipsNothing", "{\\rtf1\\uc0\\u233 x}", "éx\n"},
    {"Uc1SkipsAHexEscape", "{\\rtf1\\uc1\\u233\\'e9x}", "éx\n"},
    {"Uc2SkipsTwoHexEscapes", "{\\rtf1\\uc2\\u26085\\'93\\'fax}", "日x\n"},
    {"Uc2SkipsTwoTextBytes", "{\\rtf1\\uc2\\u233 abx}", "éx\n"},
    {"NegativeValue", "{\\rtf1\\u-255?}", "！\n"},
    {"ValueAbove32767", "{\\rtf1\\u65281?}", "！\n"},
    {"SurrogatePairNegative", "{\\rtf1\\u-10179?\\u-8704?}", "😀\n"},
    {"SurrogatePairPositive", "{\\rtf1\\u55357?\\u56832?}", "😀\n"},
    {"SurrogatePairWithUc0Between", "{\\rtf1\\u55357?\\uc0\\u56832 x}", "😀x\n"},
    {"LoneHighHalf", "{\\rtf1\\u55357?x}", "\xef\xbf\xbdx\n"},
    {"LoneLowHalf", "{\\rtf1\\u56832?x}", "\xef\xbf\xbdx\n"},
    {"OutOfRange", "{\\rtf1\\u2000000?x}", "\xef\xbf\xbdx\n"},
    {"UcIsScopedToTheGroup", "{\\rtf1{\\uc2 a}\\u233 bc}", "aéc\n"},
    {"SkipNeverCrossesClosingBrace", "{\\rtf1{\\uc3\\u233 a}bc}", "ébc\n"},
    {"SkipCountsAControlWordAsOne", "{\\rtf1\\u233\\par x}", "éx\n"},
    {"SkipCountsAWholeGroupAsOne", "{\\rtf1\\u233{\\i ignored {deeper}}x}", "éx\n"},
    {"SkipCountsBinaryDataWithItsWord", "{\\rtf1\\u233\\bin3 {}}x}", "éx\n"},
};

// Passing over a group depends on finding its own closing brace. In {\pict\bin3 {{{} the three
// opening braces are data, so the first } after them ends the picture; counting them would swallow
// the rest of the document. \bin without a count, or with a negative one, takes no bytes. A
// destination word or \* that does not follow an opening brace starts no skipping, otherwise \info
// at document level would hide all the text. Footnote text is put after the body, with an empty
// line between, and a list marker is set in by four blanks with one blank after it.
inline const TextCase DESTINATION_CASES[] = {
    {"Stylesheet", "{\\rtf1 a{\\stylesheet{\\s1 Heading;}}b}", "ab\n"},
    {"Info", "{\\rtf1 a{\\info{\\title T}{\\author A}}b}", "ab\n"},
    {"Pict", "{\\rtf1 a{\\pict\\pngblip 89504e47}b}", "ab\n"},
    {"Object", "{\\rtf1 a{\\object{\\*\\objdata 01}{\\result{\\pict 00}}}b}", "ab\n"},
    {"HeaderAndFooter", "{\\rtf1 a{\\header h}{\\footer f}{\\headerl h}b}", "ab\n"},
    {"Footnote", "{\\rtf1 a{\\footnote\\pard note\\par}b}", "ab\n\nnote\n"},
    {"Themedata", "{\\rtf1 a{\\*\\themedata 504b}b}", "ab\n"},
    {"UnknownIgnorable", "{\\rtf1 a{\\*\\unknownthing x{y}}b}", "ab\n"},
    {"IgnorableWithoutWord", "{\\rtf1 a{\\*{x}y}b}", "ab\n"},
    {"IgnorableAfterLineEndInsideTheBrace", "{\\rtf1 a{\r\n\\*\\cs24 Teletype;}b}", "ab\n"},
    {"StarNotAfterBraceIsIgnored", "{\\rtf1 a\\*b}", "ab\n"},
    {"DestinationWordAtDocumentLevel", "{\\rtf1 \\info a}", "a\n"},
    {"BinaryDataInsideSkippedDestination", "{\\rtf1 a{\\*\\blipuid\\bin2 }}}b}", "ab\n"},
    {"BinaryDataWithBracesInPict", "{\\rtf1 a{\\pict\\bin3 {{{}b}", "ab\n"},
    {"BinaryDataInText", "{\\rtf1 a\\bin4 }}{{b}", "ab\n"},
    {"BinaryWithoutCount", "{\\rtf1 a\\bin b\\bin-3 c}", "abc\n"},
    // Skipping a group counts only its own braces: escaped ones, those in hex escapes, after
    // other words and symbols, and in \bin data do not count, nor does a word that only starts
    // with "bin".
    {"SkippedGroupWithEscapedBraces", "{\\rtf1 a{\\*\\x \\{\\}\\\\\\'7d}b}", "ab\n"},
    {"SkippedGroupWithBracesAfterWordsAndSymbols", "{\\rtf1 a{\\*\\x\\y{\\z}\\~{}\\'{}}b}", "ab\n"},
    {"SkippedGroupWithBinaryAtItsEnd", "{\\rtf1 a{\\*\\x \\bin1 }}b}", "ab\n"},
    {"SkippedGroupWithAWordStartingWithBin", "{\\rtf1 a{\\*\\x \\binary3 }b}", "ab\n"},
    {"SkippedGroupWithBinaryOfMinusCount", "{\\rtf1 a{\\pict\\bin-5 }b}", "ab\n"},
    {"FieldShowsItsResult", "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} now}", "see link now\n"},
    {"FieldInstructionWithoutStar", "{\\rtf1 p.{\\field{\\fldinst PAGE}{\\fldrslt 7}}}", "p.7\n"},
    {"ListTextLeadsItsParagraph", "{\\rtf1{\\listtext \\'95\\tab}item}", "    • item\n"},
    {"HiddenText", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", "abd\n"},
    {"UnknownWordsAreIgnored", "{\\rtf1 a\\foo b\\bar12 c\\" + std::string(40, 'z') + " d}", "abcd\n"},
};

// Cells are separated by tabs and a row ends its line, so a\cell b\cell\row gives "a\tb\n" with no
// tab at the end. Paragraphs inside a cell are joined by a blank to keep the row on one line, and
// a \par just before \cell adds nothing. A cell merged to its left (\clmrg) loses its column, but
// one merged upwards (\clvmrg) keeps it empty, so that the columns below still line up: "\td".
// Optional hyphens vanish from plain text, though handlers are told of them, as
// SoftHyphenIsReported among the formatting cases shows.
inline const TextCase BREAK_CASES[] = {
    {"ParLineTabPageSect", "{\\rtf1 a\\par b\\line c\\tab d\\page e\\sect f}", "a\nb\nc\td\ne\nf\n"},
    {"Punctuation", "{\\rtf1\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}", "—–‘’“”•\n"},
    {"ControlSymbols", "{\\rtf1 a\\~b\\-c\\_d\\\\\\{\\}}", "a\xc2\xa0" "bc‑d\\{}\n"},
    // Optional hyphens go wherever they fall in a long run, also beside other characters whose
    // UTF-8 begins or ends as a soft hyphen's does (¿ is C2 BF, í is C3 AD).
    {"OptionalHyphensInALongRun",
     "{\\rtf1 " + std::string(15, 'a') + "\\-" + std::string(16, 'b') + "\\'bf\\-\\'ed\\-c" + std::string(30, 'd') + "\\-}",
     std::string(15, 'a') + std::string(16, 'b') + "\xc2\xbf\xc3\xad" "c" + std::string(30, 'd') + "\n"},
    {"BackslashBeforeLineEndIsPar", "{\\rtf1 a\\\r\nb}", "a\nb\n"},
    {"BareLineEndsAreIgnored", "{\\rtf1 a\r\nb\rc\nd}", "abcd\n"},
    {"FinalParLeavesNoEmptyLine", "{\\rtf1 a\\par}", "a\n"},
    {"EmptyParagraphsStay", "{\\rtf1 a\\par\\par b\\par}", "a\n\nb\n"},
    {"TextAfterLastBraceIsAccepted", "{\\rtf1 a}\r\n\r\n", "a\n"},
    {"DelimiterIsNotAlwaysASpace", "{\\rtf1 a\\b.c}", "a.c\n"},
    {"OnlyOneSpaceIsEaten", "{\\rtf1 a\\b  c}", "a c\n"},
    {"UpperCaseIsAnotherWord", "{\\rtf1 a\\PAR b}", "ab\n"},
    {"RawControlBytesAreDropped", std::string("{\\rtf1 a\x01\x7f" "b\tc}"), "ab\tc\n"},
    {"TableAsTabsAndLines", "{\\rtf1\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row\\pard after\\par}", "a\tb\nafter\n"},
    {"TableCellWithParagraphs", "{\\rtf1\\trowd\\cellx1\\cellx2\\intbl a\\par b\\cell c\\par\\cell\\row}", "a b\tc\n"},
    {"TableEmptyCells", "{\\rtf1\\trowd\\cellx1\\cellx2\\cellx3\\intbl\\cell\\cell x\\cell\\row}", "\t\tx\n"},
    {"TableTwoRows", "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\row\\trowd\\cellx1\\intbl b\\cell\\row}", "a\nb\n"},
    {"TableRowWithoutRowMark", "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\pard b\\par}", "a\nb\n"},
    {"NestedTableRowsOnLinesOfTheirOwn", "{\\rtf1\\trowd\\cellx1\\intbl\\itap2 x\\nestcell y\\nestcell{\\nestrow}a\\cell\\row}", "x\ty\na\n"},
    {"NestedTableAfterCellText", "{\\rtf1\\trowd\\cellx1\\cellx2\\intbl a\\cell b\\par\\itap2 x\\nestcell{\\*\\nesttableprops\\trowd\\cellx1\\nestrow}\\itap1\\cell\\row after\\par}", "a\tb\nx\nafter\n"},
    {"MergedCellAddsNoColumn", "{\\rtf1\\trowd\\clmgf\\cellx1\\clmrg\\cellx2\\cellx3\\intbl a\\cell\\cell c\\cell\\row}", "a\tc\n"},
    {"VerticallyMergedCellKeepsItsColumn", "{\\rtf1\\trowd\\clvmgf\\cellx1\\cellx2\\intbl a\\cell b\\cell\\row\\trowd\\clvmrg\\cellx1\\cellx2\\intbl\\cell d\\cell\\row}", "a\tb\n\td\n"},
};

// Formatting: the character properties of each run and the paragraph properties of each end

struct EventCase {
    // Used as the test's name through rowName, under the same limits as TextCase::name.
    std::string name;
    // Read as it stands. Some rows leave groups open on purpose, as NoteLeftOpenIsClosedAtTheEnd
    // does, to show that what was opened is still closed in the events.
    std::string rtf;
    std::string events;
};

// The same service as for TextCase: a failure shows the row's name. The overload is chosen by the
// row type, so a new kind of row needs its own.
inline void PrintTo(const EventCase &row, std::ostream *out)
{
    *out << row.name;
}

inline const EventCase FORMATTING_CASES[] = {
    // Paragraph borders, told with the paragraph they frame; \pard takes them away, a group's end
    // does not (they are paragraph state, as tab stops are).
    {"ParagraphBox", "{\\rtf1\\pard\\box\\brdrs\\brdrw10\\brsp80 boxed\\par\\pard plain\\par}",
     "[]boxed|B(t:s10sp80 l:s10sp80 b:s10sp80 r:s10sp80)|P[]plain|P|E"},
    {"ParagraphRuledAboveAndBelow", "{\\rtf1\\pard\\brdrt\\brdrdb\\brdrw15\\brdrcf2\\brdrb\\brdrth\\brdrw30 title\\par}",
     "[]title|B(t:db15c2 b:th30)|P|E"},
    {"ParagraphBorderStylesLikeACells", "{\\rtf1\\pard\\brdrl\\brdrdot\\brdrr\\brdrtriple text\\par}", "[]text|B(l:dot r:db)|P|E"},
    {"ParagraphBordersOutliveTheirGroup", "{\\rtf1\\pard{\\brdrb\\brdrs a}b\\par}", "[]ab|B(b:s)|P|E"},
    {"BoldPushedAndPoppedWithGroups", "{\\rtf1 a{\\b b{\\i c}d}e}", "[]a[b]b[b i]c[b]d[]e|E"},
    {"ZeroParameterTurnsOff", "{\\rtf1\\b a\\b0 b\\i1 c\\i0 d}", "[b]a[]b[i]c[]d|E"},
    {"DelimiterKeepsFollowingText", "{\\rtf1 a\\b.c}", "[]a[b].c|E"},
    {"UnderlineAndUlnone", "{\\rtf1\\ul a\\ulnone b\\uldb c\\ul0 d}", "[ul]a[]b[uldb]c[]d|E"},
    {"UnderlineStylesAndColour",
     "{\\rtf1\\uld a\\ulwave\\ulc6 b\\ulw c\\ulth0 d\\ulhwave e\\ululdbwave f\\uldashdd g\\ulthldash h{\\ulnone i}j\\plain k}",
     "[uld]a[ulwave ulc6]b[ulw ulc6]c[ulc6]d[ulhwave ulc6]e[ululdbwave ulc6]f[uldashdd ulc6]g[ulthldash ulc6]h[ulc6]i"
     "[ulthldash ulc6]j[]k|E"},
    {"CapsAndSmallCaps", "{\\rtf1\\caps a{\\scaps b}\\caps0 c\\scaps1 d}", "[caps]a[caps scaps]b[]c[scaps]d|E"},
    {"RaisedAndLowered", "{\\rtf1\\up8 a\\dn4 b\\up c\\dn0 d{\\up-3 e}\\up99999 f}",
     "[up8]a[dn4]b[up6]c[]d[dn3]e[up32767]f|E"},
    {"Strike", "{\\rtf1\\strike a\\strike0 b}", "[strike]a[]b|E"},
    {"SuperSubNoSuperSub", "{\\rtf1\\super a\\sub b\\nosupersub c{\\super d}e}", "[super]a[sub]b[]c[super]d[]e|E"},
    {"FontAndSize", "{\\rtf1\\f1\\fs17 a{\\f2\\fs40 b}c\\fs d}", "[f1 fs17]a[f2 fs40]b[f1 fs17]c[f1]d|E"},
    {"DefaultFontApplies", "{\\rtf1\\deff3 a}", "[f3]a|E"},
    {"ColoursAndHighlight", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\cb1 a\\cf0\\highlight0 b\\highlight1 c\\chcbpat1 d}",
     "[cf1]a[cf0]b[cf0 cb1]cd|E"},
    {"PlainResetsCharacterProperties", "{\\rtf1\\b\\i\\ul\\strike\\f1\\fs30\\cf2\\super a\\plain b}",
     "[b i ul strike f1 fs30 cf2 super]a[]b|E"},
    {"PlainKeepsParagraphProperties", "{\\rtf1\\qc\\b a\\plain b\\par}", "[b]a[]b|P(qc)|E"},
    {"SoftHyphenIsReported", "{\\rtf1 a\\-b}", "[]a\xc2\xad" "b|E"},
    {"Alignments", "{\\rtf1\\qc a\\par\\qr b\\par\\qj c\\par\\ql d\\par}",
     "[]a|P(qc)[]b|P(qr)[]c|P(qj)[]d|P|E"},
    {"IndentsAndSpacing", "{\\rtf1\\li720\\ri360\\fi-180\\sb120\\sa240 a\\par}",
     "[]a|P(li720 ri360 fi-180 sb120 sa240)|E"},
    {"PardResetsParagraphProperties", "{\\rtf1\\qc\\li720 a\\par\\pard b\\par}", "[]a|P(qc li720)[]b|P|E"},
    {"ParagraphPropertiesPoppedWithGroup", "{\\rtf1{\\qc a\\par}b\\par}", "[]a|P(qc)[]b|P|E"},
    {"LineSpacing", "{\\rtf1\\sl-360\\slmult0 a\\par\\sl480 b\\par\\pard\\sl360\\slmult1 c\\par\\pard\\sl0 d\\par}",
     "[]a|P(sl-360)[]b|P(sl480)[]c|P(sl360 slmult)[]d|P|E"},
    {"ParagraphShading", "{\\rtf1\\cbpat17 a\\par\\cfpat2\\shading2500 b\\par\\shading20000 c\\par\\pard d\\par}",
     "[]a|P(cbpat17)[]b|P(cbpat17 cfpat2 shading2500)[]c|P(cbpat17 cfpat2 shading10000)[]d|P|E"},
    {"TabStopsBeforeTheirParagraphEnd",
     "{\\rtf1\\tqc\\tx4320\\tldot\\tqr\\tx8640\\tb720 a\\tab b\\par c\\par\\pard d\\par\\tqdec\\tlhyph\\tx100 e}",
     "[]a\tb|T(tqc tx4320 tqr tldot tx8640 tb720)|P[]c|T(tqc tx4320 tqr tldot tx8640 tb720)|P[]d|P[]e|T(tqdec tlhyph tx100)|E"},
    {"TabStopsOfCellsAndKindWithoutPosition",
     "{\\rtf1\\trowd\\cellx100\\cellx200\\intbl\\tlul\\tx50 a\\cell\\pard\\intbl\\tqr b\\cell\\row\\pard\\tx9 c\\par}",
     "|D1[100 200]|R2:[]a|T(tlul tx50)|C[]b|C|D1[100 200]|/R[]c|T(tx9)|P|E"},
    {"LineBreakInsideParagraph", "{\\rtf1 a\\line b\\par}", "[]a|L[]b|P|E"},
    {"TableRowsAndCells", "{\\rtf1\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row}",
     "|D1[100 200]|R2:[]a|C[]b|C|D1[100 200]|/R|E"},
    {"TableCellOutsideIntblGroup", "{\\rtf1\\trowd\\cellx1{\\intbl a\\par}\\cell\\row}", "|D1[1]|R1:[]a|P(intbl)|C|D1[1]|/R|E"},
    {"RowDefinitionWrittenAgainAtTheEndWins", "{\\rtf1\\trowd\\cellx100\\intbl a\\cell{\\trowd\\cellx300\\row}}",
     "|D1[100]|R1:[]a|C|D1[300]|/R|E"},
    {"RowWithoutDefinitionHasNone", "{\\rtf1\\intbl a\\cell\\row}", "|R1:[]a|C|/R|E"},
    {"NestedRowDefinedAtItsEnd",
     "{\\rtf1\\trowd\\cellx500\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops\\trowd\\cellx200\\nestrow}{\\nonesttables\\par}\\itap1\\cell\\row}",
     "|D1[500]|R1:|R1:[]x|C|D2[200]|/R|C|D1[500]|/R|E"},
    {"NestedRowLeftOpenEndsWithTheOuterCell", "{\\rtf1\\trowd\\cellx500\\intbl\\itap2 x\\nestcell\\itap1\\cell\\row}",
     "|D1[500]|R1:|R1:[]x|C|/R|C|D1[500]|/R|E"},
    {"NestedRowsClosedByTextOutsideTheTable", "{\\rtf1\\trowd\\cellx500\\intbl\\itap2 x\\nestcell\\pard y}",
     "|D1[500]|R1:|R1:[]x|C|/R|D1[500]|/R[]y|E"},
    {"NestedRowWithoutCell", "{\\rtf1\\pard\\intbl{\\*\\nesttableprops\\nestrow}\\pard a}", "|R1:|R1:|/R|/R[]a|E"},
    {"NestingIsBounded", "{\\rtf1\\intbl\\itap200\\nestcell}", repeat("|R1:", 32) + "|C" + repeat("|/R", 32) + "|E"},
    // LibreOffice writes a nested table's \\nestrow after the outer cell's \\cell, which closed it.
    {"NestedRowEndedAfterItsOuterCell",
     "{\\rtf1\\pard\\intbl\\itap2 A\\nestcell\\pard\\intbl\\itap2 B\\nestcell\\cell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
     "{\\nonesttables\\par}\\pard\\intbl C\\cell\\trowd\\cellx3000\\cellx6000\\row}",
     "|R1:|R1:[]A|C[]B|C|/R|C[]C|C|D1[3000 6000]|/R|E"},
    {"NestTablePropsTextIsNotShown", "{\\rtf1\\intbl a{\\*\\nesttableprops hidden\\nestrow}}", "|R1:[]a|R1:|/R|/R|E"},
};

// Pictures: what each \\pict group tells, where it comes among the text, and which of the copies of a
// picture written for different readers is taken.
inline const EventCase PICTURE_CASES[] = {
    {"PngInHexPieces", "{\\rtf1 a{\\pict\\pngblip\\picw120\\pich80\\picwgoal1800\\pichgoal1200 8950\r\n4e 4\n7}b}",
     "[]a|Ipng:89504e47 w120 h80 gw1800 gh1200[]b|E"},
    {"KindsAndTheirWords", "{\\rtf1{\\pict\\jpegblip ff}{\\pict\\dibitmap0 01}{\\pict\\wmetafile 02}{\\pict\\wmetafile1 03}"
                           "{\\pict\\emfblip 04}{\\pict\\wbitmap0\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes36 05}{\\pict 06}}",
     "|Ijpeg:ff|Idib:01|Iwmf:02|Iwmf:03 mm1|Iemf:04|Iddb:05 bpp24 wb36|I?:06|E"},
    {"ScaleAndNegativeGoal", "{\\rtf1{\\pict\\pngblip\\picscalex120\\picscaley80\\picwgoal-5\\pichgoal99999999 00}}",
     "|Ipng:00 gw-5 gh99999999 sx120 sy80|E"},
    {"BinaryDataWithBracesAndBackslashes", "{\\rtf1 a{\\pict\\pngblip\\bin4 }{\\\\}b}", "[]a|Ipng:7d7b5c5c[]b|E"},
    {"HexThenBinary", "{\\rtf1{\\pict\\pngblip 0102\\bin2 ab}}", "|Ipng:01026162|E"},
    {"OddDigitAndOtherBytesDropped", "{\\rtf1{\\pict\\pngblip 0x1 z2 3}}", "|Ipng:0123|E"},
    {"HexEscapeIsNoData", "{\\rtf1{\\pict\\pngblip 01\\'ff02}}", "|Ipng:0102|E"},
    {"InnerGroupsPassedOver", "{\\rtf1{\\pict{\\*\\picprop{\\sp{\\sn a}{\\sv 77}}}\\pngblip{\\*\\blipuid 0123}ab{\\pict\\jpegblip cd}ef}x}",
     "|Ipng:abef[]x|E"},
    {"StarredPicture", "{\\rtf1{\\*\\pict\\pngblip 01}}", "|Ipng:01|E"},
    {"ShapePictureWinsOverItsCopy", "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip 01}}{\\nonshppict{\\pict\\wmetafile8 02}}b}",
     "[]a|Ipng:01[]b|E"},
    {"CopyAfterLineEndsAndStar", "{\\rtf1{\\*\\shppict{\\pict\\pngblip 01}}\r\n{\\*\\nonshppict{\\pict\\wmetafile8 02}}b}",
     "|Ipng:01[]b|E"},
    {"CopyNotRightAfterIsRead", "{\\rtf1{\\*\\shppict{\\pict\\pngblip 01}}x{\\nonshppict{\\pict\\wmetafile8 02}}}",
     "|Ipng:01[]x|Iwmf:02|E"},
    {"LoneNonShapePictureIsRead", "{\\rtf1 a{\\nonshppict{\\pict\\wmetafile8 02}}b}", "[]a|Iwmf:02[]b|E"},
    {"TextBesideShapePicturesHidden", "{\\rtf1{\\*\\shppict x\\par{\\pict\\pngblip 01}y}{\\nonshppict z}b}", "|Ipng:01[]b|E"},
    {"ShapeBlipTakenNotItsResult", "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 01}}}}"
                                   "{\\shprslt\\par{\\pict\\wmetafile8 02}}}b}",
     "[]a|Ipng:01[]b|E"},
    // A picture frame's text box holds its picture again, for readers without pictures.
    {"PictureFrameShowsItsPictureNotItsTextBox", "{\\rtf1{\\shp{\\*\\shpinst{\\sp {\\sn  pib }{\\sv{\\pict\\pngblip 01}}}{\\shptxt x}}}b}",
     "|Ipng:01[]b|E"},
    // An object in a shape's text box is part of the shape: its result is shown once, and the
    // shape's result, standing for the same, is passed over.
    {"ObjectInATextBoxIsPartOfItsShape",
     "{\\rtf1{\\shp{\\*\\shpinst{\\shptxt \\pard {\\object{\\*\\objdata 01}{\\result {\\pict\\pngblip 01}}}\\par}}{\\shprslt {\\pict\\pngblip 02}}}b}",
     "|Ipng:01|P[]b|E"},
    {"ShapeWithoutBlipShowsItsResult", "{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn fillBlip}{\\sv{\\pict\\pngblip 01}}}}"
                                       "{\\shprslt{\\*\\shppict{\\pict\\pngblip 02}}{\\nonshppict{\\pict\\wmetafile8 03}}}}b}",
     "|Ipng:02[]b|E"},
    {"EachShapeTakesItsOwnPicture", "{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv{\\pict\\pngblip 01}}}}}"
                                    "{\\shp{\\*\\shpinst}{\\shprslt{\\pict\\pngblip 02}}}}",
     "|Ipng:01|Ipng:02|E"},
    {"ShapeWordsOutsideAShapeShowNothing", "{\\rtf1 a{\\*\\shpinst{\\sp{\\sn pib}{\\sv{\\pict\\pngblip 01}}}}{\\sv x}{\\shprslt y}b}",
     "[]ab|E"},
    {"HiddenPictureNotTold", "{\\rtf1 a{\\v{\\pict\\pngblip 01}}b}", "[]ab|E"},
    {"PictureOpensTheRow", "{\\rtf1\\trowd\\cellx100\\intbl{\\pict\\pngblip 01}\\cell\\row}", "|D1[100]|R1:|Ipng:01|C|D1[100]|/R|E"},
    {"PictureInDocumentGroupIsNoGroup", "{\\rtf1\\pict 41}", "[]41|E"},
};

// Lists: the markers and numbers that lead items, in both of RTF's forms, and lists with bad
// references, which read as well as they can and never stop the reader.

inline const std::string LIST_TABLE = "{\\*\\listtable{\\list\\listtemplateid1"
                                      "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
                                      "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}{\\levelnumbers\\'01;}\\fi-360\\li1440}"
                                      "\\listid7}}"
                                      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";

// A level's text starts with its length, then text in which a byte up to 8 means the number of
// that level. So \'02\'00. is two characters, the level's number and a full stop: "1.". A wrong
// length is bounded both ways: .xyz after length 2 still gives "1.", and length 9 over two
// characters gives "1)". A marker with text in it beats the count, while one of only a tab leaves
// it to the list. Each level is set in by four more blanks. \ilvl99 falls to the deepest level
// LIST_TABLE has, its second, hence "a)" after eight blanks.
inline const TextCase LIST_CASES[] = {
    {"NumbersComeFromTheListWhenTheMarkerIsBlank",
     "{\\rtf1" + LIST_TABLE + "{\\listtext\\tab}\\ls1 uno\\par{\\listtext\\tab}\\ls1\\ilvl1 sub\\par{\\listtext\\tab}\\pard\\ls1 dos\\par}",
     "    1. uno\n        a) sub\n    2. dos\n"},
    {"TheWritersMarkerWinsOverTheCount", "{\\rtf1" + LIST_TABLE + "{\\listtext 9.\\tab}\\ls1 uno\\par}", "    9. uno\n"},
    {"ListContinuesAfterOtherParagraphs",
     "{\\rtf1" + LIST_TABLE + "\\ls1 uno\\par\\pard medio\\par\\ls1 dos\\par}", "    1. uno\nmedio\n    2. dos\n"},
    {"ParagraphsAfterAnItemStayInItsList", "{\\rtf1" + LIST_TABLE + "\\ls1 uno\\par dos\\par}", "    1. uno\n    2. dos\n"},
    {"StartOverride",
     "{\\rtf1" + LIST_TABLE + "{\\*\\listoverridetable{\\listoverride\\listid7{\\lfolevel\\listoverridestartat\\levelstartat4}\\ls2}}\\ls2 a\\par b\\par}",
     "    4. a\n    5. b\n"},
    {"OldFormNumbers", "{\\rtf1{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4{\\pntxta .}}uno\\par dos\\par\\pard fin\\par}",
     "    IV. uno\n    V. dos\nfin\n"},
    // Word's forms: decimal with a leading zero (\levelnfc22), an override that brings a level of
    // its own, and old-form continuation paragraphs (\pnlvlcont), which carry no number.
    {"DecimalWithALeadingZero",
     "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc22{\\leveltext\\'03\\'00.;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
     "\\pard\\ls1 uno\\par dos\\par}",
     "    01. uno\n    02. dos\n"},
    {"OverrideWithALevelOfItsOwn",
     "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01*;}}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid2"
     "\\listoverridecount1{\\lfolevel\\listoverrideformat{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}}\\ls2}}\\pard\\ls2 tres\\par}",
     "    \xe2\x80\xa2 tres\n"},
    {"OldFormContinuationHasNoNumber",
     "{\\rtf1\\pard{\\pntext I.\\tab}{\\*\\pn\\pnlvlbody\\pnucrm{\\pntxta .}}uno\\par\\pard{\\*\\pn\\pnlvlcont\\ilvl0\\ls0\\pnrnot0\\pndec}sigue\\par"
     "\\pard{\\pntext II.\\tab}{\\*\\pn\\pnlvlbody\\pnucrm{\\pntxta .}}dos\\par}",
     "    I. uno\nsigue\n    II. dos\n"},
    {"OldFormBulletInSymbol", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}uno\\par}", "    • uno\n"},
    {"OldFormTextWins", "{\\rtf1{\\pntext\\f0 b)\\tab}{\\*\\pn\\pnlvlbody\\pnlcltr{\\pntxta )}}uno\\par}", "    b) uno\n"},
    {"WingdingsMarkerThroughItsOwnTable", "{\\rtf1{\\fonttbl{\\f2\\fcharset2 Wingdings;}}{\\listtext\\f2 \\'a7\\tab}uno\\par}", "    ▪ uno\n"},
    {"PrivateUseMarkerFromTheLevelText",
     "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Symbol;}}{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}\\listid3}}"
     "{\\*\\listoverridetable{\\listoverride\\listid3\\ls1}}{\\listtext\\f0 \\u61623 ?\\tab}\\ls1 uno\\par}",
     "    • uno\n"},
    {"MarkerOfOnlyATabIsNoMarker",
     "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc255{\\leveltext\\'00;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
     "{\\listtext\\tab}\\ls1\\li432\\fi-432 Titulo\\par}",
     "Titulo\n"},
    // Bad references
    {"UndefinedOverride", "{\\rtf1" + LIST_TABLE + "{\\listtext 3.\\tab}\\ls9 uno\\par\\ls9 dos\\par}", "    3. uno\ndos\n"},
    {"LevelFarBeyondNine", "{\\rtf1" + LIST_TABLE + "\\ls1\\ilvl99 uno\\par}", "        a) uno\n"},
    {"ListTableWithoutLevels",
     "{\\rtf1{\\*\\listtable{\\list\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}\\ls1 uno\\par}", "uno\n"},
    {"LevelTextLongerThanItsLength",
     "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.xyz;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 uno\\par}",
     "    1. uno\n"},
    {"LevelTextShorterThanItsLength",
     "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'09\\'00);}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 uno\\par}",
     "    1) uno\n"},
    {"LevelNumberOfADeeperLevel",
     "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'03\\'00.\\'08;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 uno\\par}",
     "    1. uno\n"},
    {"OverrideOfAnUnknownList", "{\\rtf1{\\*\\listoverridetable{\\listoverride\\listid404\\ls1}}{\\listtext -\\tab}\\ls1 uno\\par}", "    - uno\n"},
    {"ListWordsOutsideTheirTables", "{\\rtf1 a\\listid3\\levelnfc2\\pnlvlblt\\pndec\\ls0 b\\par}", "ab\n"},
    {"MarkerInTheMiddleOfAParagraph", "{\\rtf1 a{\\listtext x\\tab}b\\par}", "ab\n"},
};

// Fields and notes: links around their results, SYMBOL fields, notes apart from the body

inline const EventCase FIELD_NOTE_CASES[] = {
    // Fields a word processor computes, stored without a result: the page is 1 (the box has no
    // pages); EQ's sub- and superscripts, fractions, brackets and roots in a row.
    {"PageFieldsWithoutResult", "{\\rtf1 p{\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt }}/{\\field{\\*\\fldinst NUMPAGES}}\\chpgn}",
     "[]p1/11|E"},
    {"PageFieldKeepsItsStoredResult", "{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}{\\field{\\*\\fldinst PAGEREF x}{\\fldrslt 9}}}", "[]79|E"},
    {"EquationSubscript", "{\\rtf1 H{\\field{\\*\\fldinst EQ \\\\s\\\\do5(2)}{\\fldrslt }}O}", "[]H[dn10]2[]O|E"},
    {"EquationSuperscriptInRaisedText", "{\\rtf1\\up2 x{\\field{\\*\\fldinst eq \\\\s\\\\up8(2)}}}", "[up2]x[up18]2|E"},
    {"EquationFractionAndBrackets",
     "{\\rtf1{\\field{\\*\\fldinst EQ \\\\f(1,2)}}{\\field{\\*\\fldinst EQ \\\\b \\\\lc\\\\\\{ \\\\rc\\\\\\}(a,b)}}{\\field{\\*\\fldinst EQ \\\\b\\\\bc\\\\[(x\\\\,y)}}}",
     "[]1/2{a,b}[x,y]|E"},
    {"EquationRootWithItsDegree", "{\\rtf1{\\field{\\*\\fldinst EQ \\\\r(3,x)}}}", "[up6]3[]\xe2\x88\x9ax|E"},
    // Past the nesting bound the rest is kept as text.
    {"EquationNestedBeyondItsBound", "{\\rtf1{\\field{\\*\\fldinst EQ " + repeat("\\\\s(", 40) + "z" + repeat(")", 40) + "}}}",
     "[]" + repeat("(", 24) + "z" + repeat(")", 24) + "|E"},
    {"EquationWithResultShowsTheResult", "{\\rtf1{\\field{\\*\\fldinst EQ \\\\f(1,2)}{\\fldrslt \\'bd}}}", "[]\xc2\xbd|E"},
    {"LinkAroundItsResult", "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt{\\ul b}}}c}",
     "[]a|Ahttp://x/:[ul]b|/A[]c|E"},
    {"LinkInstructionInPiecesWithEscapes",
     "{\\rtf1{\\field{\\*\\fldinst{ HYPER}{LINK \"http://x/\\'e9\\u8364?\"}}{\\fldrslt b}}}",
     "|Ahttp://x/\xC3\xA9\xE2\x82\xAC:[]b|/A|E"},
    {"LinkToBookmarkAsWordQuotesIt", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"\\\\l \"_Hlk1\" \"}{\\fldrslt see}}}", "|A#_Hlk1:[]see|/A|E"},
    {"LinkToBookmarkOnly", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"riesgos\"}{\\fldrslt b}}}",
     "|A#riesgos:[]b|/A|E"},
    {"LinkWithBookmarkTooltipAndFrame",
     "{\\rtf1{\\field{\\*\\fldinst hyperlink \"http://x/\" \\\\o \"Ayuda\" \\\\t \"_blank\" \\\\l \"b\"}{\\fldrslt b}}}",
     "|Ahttp://x/#b:[]b|/A|E"},
    {"LinkUnquotedTarget", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK http://x/y }{\\fldrslt b}}}", "|Ahttp://x/y:[]b|/A|E"},
    {"LinkQuotedBackslashesHalved", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"C:\\\\\\\\d\\\\\\\\f.rtf\"}{\\fldrslt b}}}",
     "|AC:\\d\\f.rtf:[]b|/A|E"},
    {"LinkWithUnclosedQuote", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x/}{\\fldrslt b}}}", "|Ahttp://x/:[]b|/A|E"},
    {"LinkWithoutTargetIsPlainText", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK }{\\fldrslt b}}}", "[]b|E"},
    {"LinkWithoutResultShowsNothing", "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}}c}", "[]ac|E"},
    {"FieldInsideLinkResultOpensNoSecondLink",
     "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt x{\\field{\\*\\fldinst HYPERLINK \"b\"}{\\fldrslt y}}z}}}",
     "|Aa:[]xyz|/A|E"},
    {"OtherFieldShowsItsResult", "{\\rtf1 p.{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}", "[]p.7|E"},
    {"SymbolWithEmptyResult", "{\\rtf1 3{\\field{\\*\\fldinst SYMBOL 180 \\\\f \"Symbol\" \\\\s 12}{\\fldrslt}}4}",
     "[]3\xC3\x97" "4|E"},
    {"SymbolWithoutResultInHexAndSize", "{\\rtf1{\\field{\\*\\fldinst SYMBOL 0xFC \\\\f \"Wingdings\" \\\\s 9}}}",
     "[fs18]\xE2\x9C\x93|E"},
    {"SymbolWithResultShowsTheResult", "{\\rtf1{\\field{\\*\\fldinst SYMBOL 97 \\\\f \"Symbol\"}{\\fldrslt b}}}", "[]b|E"},
    {"SymbolInTextFontThroughCodePage", "{\\rtf1\\ansi{\\field{\\*\\fldinst SYMBOL 233 \\\\f \"Arial\"}{\\fldrslt}}}",
     "[]\xC3\xA9|E"},
    {"SymbolUnicodeSwitch", "{\\rtf1{\\field{\\*\\fldinst SYMBOL 8364 \\\\u}{\\fldrslt }}}", "[]\xE2\x82\xAC|E"},
    {"SymbolWithBadNumberShowsNothing", "{\\rtf1{\\field{\\*\\fldinst SYMBOL x1}{\\fldrslt}}a}", "[]a|E"},
    {"FootnoteWithAutomaticMarks",
     "{\\rtf1 a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n\\par}b}",
     "[]a[super]1|Nf1:[super]1[] n|P|/N[]b|E"},
    {"NoteInsideTheMarksGroup", "{\\rtf1 a{\\super\\chftn{\\*\\footnote\\chftn n}}b}", "[]a[super]1|Nf1:[super]1n|/N[]b|E"},
    {"EndnotesNumberedApartInLowerRoman",
     "{\\rtf1\\aftnnrlc{\\chftn}{\\footnote\\ftnalt e}{\\chftn}{\\footnote f}{\\chftn}{\\footnote \\ftnalt g}}",
     "[]i|Nei:[]e|/N[]1|Nf1:[]f|/N[]ii|Neii:[]g|/N|E"},
    {"NumberingStylesAndFirstNumbers",
     "{\\rtf1\\ftnnauc\\ftnstart3\\aftnnruc\\aftnstart4{\\chftn}{\\footnote a}{\\chftn}{\\footnote\\ftnalt b}}",
     "[]C|NfC:[]a|/N[]IV|NeIV:[]b|/N|E"},
    {"CustomMarkIsTheDocumentsText", "{\\rtf1 a{\\super *}{\\footnote{\\super *} n}}", "[]a[super]*|Nf1:[super]*[] n|/N|E"},
    {"FootnoteInsideFootnoteJoinsIt", "{\\rtf1{\\footnote a{\\footnote b}c}d}", "|Nf1:[]abc|/N[]d|E"},
    {"MarkOutsideAnyNoteShowsNothing", "{\\rtf1 a\\chftn b}", "[]ab|E"},
    {"NoteInTableCellKeepsTheRow",
     "{\\rtf1\\trowd\\cellx1\\intbl a{\\footnote\\pard n\\par}b\\cell\\row}", "|D1[1]|R1:[]a|Nf1:[]n|P|/N[]b|C|D1[1]|/R|E"},
    {"NoteInsideLink", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt a{\\footnote n}b}}}", "|Ax:[]a|Nf1:[]n|/N[]b|/A|E"},
    {"NoteLeftOpenIsClosedAtTheEnd", "{\\rtf1 a{\\footnote n", "[]a|Nf1:[]n|/N|E"},
};

// Errors: a value with the offset, and what came before is still delivered

struct ErrorCase {
    // Used as the test's name through rowName, so it needs to be unique in the table and free of
    // blanks and punctuation.
    std::string name;
    // Broken on purpose and to the byte: adding or removing one character, even a blank, moves the
    // expected offset.
    std::string rtf;
    // The rows use two values. NotRtf is for input that does not open with {\rtf and its number,
    // and Truncated for input that ends while a group, an escape or binary data is still open.
    rtf::Status status;
    std::size_t offset;
    // Empty for NotRtf. After a cut it holds everything read before it and the usual line end, so
    // open groups cost no text: {\rtf1 a{\b b{\i c still gives "abc\n".
    std::string text;   // the plain text delivered anyway
};

// Prints the name alone, which also keeps the broken bytes of the document out of the test log.
inline void PrintTo(const ErrorCase &row, std::ostream *out)
{
    *out << row.name;
}

inline const ErrorCase ERROR_CASES[] = {
    {"EmptyInput", "", rtf::Status::NotRtf, 0, ""},
    {"PlainTextFile", "hola\n", rtf::Status::NotRtf, 0, ""},
    {"LeadingBlank", " {\\rtf1 a}", rtf::Status::NotRtf, 0, ""},
    {"OtherFirstWord", "{\\rtfx a}", rtf::Status::NotRtf, 0, ""},
    {"MissingClosingBrace", "{\\rtf1 abc", rtf::Status::Truncated, 10, "abc\n"},
    {"MissingNestedBraces", "{\\rtf1 a{\\b b{\\i c", rtf::Status::Truncated, 18, "abc\n"},
    {"CutAfterBackslash", "{\\rtf1 a\\", rtf::Status::Truncated, 8, "a\n"},
    {"CutInHexEscape", "{\\rtf1 a\\'4", rtf::Status::Truncated, 8, "a\n"},
    {"BinaryDataCut", "{\\rtf1 a\\bin100 xyz", rtf::Status::Truncated, 19, "a\n"},
    {"CutInSkippedDestination", "{\\rtf1 a{\\*\\x {y}", rtf::Status::Truncated, 17, "a\n"},
    {"CutInUnicodeFallbackGroup", "{\\rtf1 a\\u233{x", rtf::Status::Truncated, 15, "aé\n"},
    {"CutInPictureData", "{\\rtf1 a{\\pict\\pngblip 8950", rtf::Status::Truncated, 27, "a\n"},
    {"CutInShapeResult", "{\\rtf1 a{\\shp{\\shprslt x\\", rtf::Status::Truncated, 24, "a\n"},
    // A cut escape is reported at its backslash in a group passed over as well.
    {"CutEscapeInSkippedDestination", "{\\rtf1 a{\\*\\x {y}\\", rtf::Status::Truncated, 17, "a\n"},
    {"CutHexEscapeInSkippedDestination", "{\\rtf1 a{\\*\\x \\'4", rtf::Status::Truncated, 14, "a\n"},
    {"CutEscapeInPictureData", "{\\rtf1 a{\\pict\\pngblip 8950\\'", rtf::Status::Truncated, 27, "a\n"},
    {"CutInShapeResultAfterItsPicture", "{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv{\\pict\\pngblip 89}}}}{\\shprslt x\\",
     rtf::Status::Truncated, 73, "a\n"},
    {"PictureBinaryPastTheEnd", "{\\rtf1 a{\\pict\\pngblip\\bin100 xyz}", rtf::Status::Truncated, 34, "a\n"},
    // A cut escape where a \\u's fallback is being skipped is reported at its backslash too.
    {"CutEscapeInAUnicodeFallback", "{\\rtf1 a\\u233\\", rtf::Status::Truncated, 13, "a\xc3\xa9\n"},
    {"CutEscapeInAUnicodeFallbackGroup", "{\\rtf1 a\\u233{\\", rtf::Status::Truncated, 14, "a\xc3\xa9\n"},
    {"CutAfterADoubleByteLead", "{\\rtf1\\ansicpg932 a\\'93", rtf::Status::Truncated, 23, "a\xef\xbf\xbd\n"},
};
// Forms that Word, WordPad and converters write, each once read wrong.
inline const TextCase WRITER_FORM_CASES[] = {
    // Tracked changes: the final view, without what was deleted (a deleted paragraph mark joins).
    {"DeletedRevisionIsLeftOut", "{\\rtf1 a {\\deleted old}{\\revised new} b\\par}", "a new b\n"},
    {"DeletedParagraphMarkJoinsTheParagraphs", "{\\rtf1 one{\\deleted\\par}two\\par}", "onetwo\n"},
    {"DeletedAndHiddenAreClearedEachOnItsOwn", "{\\rtf1 a\\v\\deleted b\\deleted0 c\\v0 d\\deleted e\\plain f}", "adf\n"},
    // Text boxes: Word 6's drawing objects, and a shape's text once, not again from its result.
    {"DrawingObjectTextBox",
     "{\\rtf1 before{\\*\\do\\dobxcolumn\\dobypara\\dodhgt8192\\dptxbx{\\dptxbxtext textbox without border\\par}\\dpx0\\dpy0}after\\par}",
     "beforetextbox without border\nafter\n"},
    {"ShapeTextIsShownOnce",
     "{\\rtf1 x{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt box\\par}}{\\shprslt{\\*\\do\\dobxcolumn{\\dptxbxtext box\\par}}}}y\\par}",
     "xbox\ny\n"},
    {"TextBoxOutsideAShapeIsNotText", "{\\rtf1 a{\\dptxbxtext b}c{\\shptxt d}e\\par}", "ace\n"},
    // An embedded object shows its result; its data is passed over.
    {"ObjectShowsItsResult", "{\\rtf1 x{\\object\\objautlink{\\*\\objclass Word.Document}{\\*\\objdata 0102}{\\result linked text}}y\\par}",
     "xlinked texty\n"},
    {"ResultOutsideAnObjectIsNotText", "{\\rtf1 a{\\result b}c\\par}", "ac\n"},
    // The document ends with its group, whatever a writer put after it.
    {"TextAfterTheDocumentsGroupIsIgnored", "{\\rtf1 a\\par} \\par }", "a\n"},
    {"BracesAfterTheDocumentsGroupAreIgnored", "{\\rtf1 a}}}{b}\\par", "a\n"},
    // A SYMBOL field whose result holds only formatting shows the character it names.
    {"SymbolFieldWithQuotedFontAndFormattedEmptyResult",
     "{\\rtf1{\\fonttbl{\\f14\\fnil\\fcharset2 Wingdings;}}({\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\" \\\\s 12}{\\fldrslt\\f14\\fs24}})\\par}",
     "(\xe2\x98\xba)\n"},
    {"SymbolFieldWithTextInItsResultShowsTheResult",
     "{\\rtf1({\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\"}{\\fldrslt\\f14 J}})\\par}", "(J)\n"},
    // Private-use bullets whose font the font table lacks: Symbol's bullet, else Wingdings'.
    {"PrivateUseBulletsWithoutTheirFont",
     "{\\rtf1{\\listtext\\pard\\plain \\u61623\\'3f\\tab}uno\\par{\\listtext\\pard\\plain \\u61607\\'3f\\tab}dos\\par"
     "{\\listtext\\pard\\plain \\u61656\\'3f\\tab}tres\\par}",
     "    \xe2\x80\xa2 uno\n    \xe2\x96\xaa dos\n    \xe2\x9e\xa2 tres\n"},
};

// The guide's document and the documents of every case table here.
inline std::vector<std::string> everyCaseDocument()
{
    // RTF_GUIDE_DOCUMENT has to be known, as a path, wherever this header is included, because the
    // body of an inline function is compiled there whether or not it is called. The guide always
    // takes index 0, as an empty string if it cannot be read.
    std::vector<std::string> inputs = {readFile(RTF_GUIDE_DOCUMENT)};
    // A generic lambda, because the tables hold three row types and all it needs from them is the
    // rtf member. It holds inputs by reference, so it must not outlive this call.
    const auto add = [&inputs](const auto &table) {
        // The table arrives as a reference to an array, which keeps its length; passed as a
        // pointer it could not be walked with a range-based for. The documents are copied, so the
        // caller may change or cut them without touching the tables.
        for (const auto &row : table)
            inputs.push_back(row.rtf);
    };
    // Each table has to be named here by hand. A new one left out still compiles, but its
    // documents would be absent from every check that runs over this list.
    add(CODE_PAGE_CASES);
    add(DOUBLE_BYTE_CASES);
    add(SYMBOL_FONT_CASES);
    add(UNICODE_CASES);
    add(DESTINATION_CASES);
    add(BREAK_CASES);
    // Documents are not compared with those already there, so one may come twice: {\rtf1 a\b.c} is
    // in both the break cases and the formatting cases. The order and the indexes follow the
    // tables.
    add(FORMATTING_CASES);
    add(PICTURE_CASES);
    // These make the list more than well-formed documents: it also holds an empty string, input
    // that is not RTF and documents cut in mid-escape. Code that uses the list must not expect
    // each of them to read with an ok outcome.
    add(ERROR_CASES);
    add(LIST_CASES);
    add(FIELD_NOTE_CASES);
    add(WRITER_FORM_CASES);
    // Only the documents are returned, not what they should read as. That suits checks that read
    // the same input in two ways and compare the results with each other.
    return inputs;
}

