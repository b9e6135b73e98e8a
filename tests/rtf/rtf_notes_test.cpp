// Links, SYMBOL fields and notes in documents from real writers: what the built QTextDocument holds
// (anchors and their targets, raised marks, the notes after the rule) and the plain text, whose body
// is LibreOffice's text export word for word. Runs on the offscreen platform.
#include "rtfdocument.h"
#include "rtfplaintext.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string writerFile(const std::string &name)
{
    return readFile(std::string(RTF_WRITERS) + "/" + name);
}

struct Anchor {
    QString text;
    QString target;
    bool operator==(const Anchor &) const = default;
};

void PrintTo(const Anchor &anchor, std::ostream *out)
{
    *out << anchor.text.toStdString() << " -> " << anchor.target.toStdString();
}

// The anchors of the document, runs with one target joined.
std::vector<Anchor> anchors(const QTextDocument &document)
{
    std::vector<Anchor> out;
    bool joined = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor()) {
                joined = false;
                continue;
            }
            if (joined && out.back().target == format.anchorHref())
                out.back().text += it.fragment().text();
            else
                out.push_back({it.fragment().text(), format.anchorHref()});
            joined = true;
        }
    }
    return out;
}

// The raised runs of the blocks before the rule, and the text of the blocks after it.
struct Notes {
    QStringList marks;
    QStringList texts;
    bool rule = false;
};

Notes notes(const QTextDocument &document)
{
    Notes out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            out.rule = true;
            continue;
        }
        if (out.rule) {
            if (!block.text().isEmpty())
                out.texts << block.text();
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript)
                out.marks << it.fragment().text();
        }
    }
    return out;
}

struct WriterCase {
    std::string name;        // the file in tests/data/rtf/writers, without .rtf
    std::vector<Anchor> anchors;
    QStringList marks;       // raised in the body, in order
    QStringList notes;       // the notes' paragraphs after the rule, footnotes first
    // The plain text's body where it differs from LibreOffice's text export by design; empty
    // where it is the same.
    std::string body;
};

void PrintTo(const WriterCase &row, std::ostream *out)
{
    *out << row.name;
}

const QString AYUDA = QStringLiteral("https://example.org/morva/ayuda?tema=1");
const QString CORREO = QStringLiteral("mailto:guia@example.org");

const WriterCase WRITER_CASES[] = {
    {"lo-hyperlink", {{"ayuda en línea", AYUDA}, {"guia@example.org", CORREO}}, {}, {}, ""},
    {"hand-hyperlink", {{"ayuda en línea", AYUDA}, {"guia@example.org", CORREO}, {"Riesgos", "#riesgos"}}, {}, {}, ""},
    {"abw-hyperlink", {{"ayuda en línea", AYUDA}}, {}, {}, ""},
    {"pandoc-link-note", {{"ayuda en línea", AYUDA}}, {"1", "2"}, {"1\u00A0A nivel del mar.", "2\u00A0Agua pura, sin sales."}, ""},
    {"lo-footnotes", {}, {"1", "2"}, {"1 A nivel del mar.", "2 Agua pura, sin sales."}, ""},
    {"lo-endnotes", {}, {"i", "ii"}, {"i Su fórmula es CH3COOH.", "ii También está en la naranja."}, ""},
    {"abw-footnotes", {}, {"1", "1"}, {"1 A nivel del mar.", "1 Contiene ácido acético."}, ""},
    {"hand-endnotes", {}, {"i", "ii"}, {"i Contiene ácido acético.", "ii Contiene ácido cítrico."}, ""},
    // LibreOffice numbers the note with the custom mark as well ("*3"); the mark stands alone here.
    {"hand-footnotes", {}, {"1", "2", "*"}, {"1 A nivel del mar.", "2 Agua pura, sin sales.", "* Nota con marca propia."},
     "El agua hierve a cien grados1 y se congela a cero2; su densidad es uno*.\n"},
    // LibreOffice's text export gives the fields' codes as Latin-1 ("×", "´"); these are the characters.
    {"hand-symbol-field", {}, {}, {},
     "Producto: 3 \u22C5 4.\nPor: 3 \u00D7 4.\nAlfa: \u03B1.\nHecho: \u2713.\nCon resultado: \u03B1.\n"},
};

class WriterDocument : public testing::TestWithParam<WriterCase> {};

TEST_P(WriterDocument, HoldsItsLinksAndNotes)
{
    const WriterCase &row = GetParam();
    const std::string rtf = writerFile(row.name + ".rtf");
    QTextDocument document;
    QString error;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size())), &error))
        << error.toStdString();
    EXPECT_EQ(anchors(document), row.anchors);
    const Notes found = notes(document);
    EXPECT_EQ(found.marks, row.marks);
    EXPECT_EQ(found.texts, row.notes);
    EXPECT_EQ(found.rule, !row.notes.empty()) << "the rule is there exactly when notes follow it";
}

TEST_P(WriterDocument, PlainTextIsTheBodyThenTheNotes)
{
    const WriterCase &row = GetParam();
    std::string expected = row.body.empty() ? writerFile("ref/" + row.name + ".txt") : row.body;
    if (expected.starts_with("\xEF\xBB\xBF"))
        expected.erase(0, 3);
    std::string text = rtf::toPlainText(writerFile(row.name + ".rtf"));
    std::string notes;
    const std::size_t rule = text.find("\n\n");
    if (!row.notes.empty() && rule != std::string::npos) {
        notes = text.substr(rule + 2);
        text.erase(rule + 1);
    }
    // Empty paragraphs at the end (AbiWord writes some after its section) are left out of both.
    const auto trimmed = [](std::string s) {
        while (s.ends_with("\n"))
            s.pop_back();
        return s;
    };
    EXPECT_EQ(trimmed(text), trimmed(expected));
    std::string expectedNotes;
    for (const QString &note : row.notes)
        expectedNotes += note.toStdString() + "\n";
    EXPECT_EQ(notes, expectedNotes);
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterDocument, testing::ValuesIn(WRITER_CASES),
                         [](const testing::TestParamInfo<WriterCase> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(Links, TextOutsideTheResultIsNoAnchor)
{
    QTextDocument document;
    const std::string rtf = "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt b}}c}";
    ASSERT_TRUE(rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size()))));
    EXPECT_EQ(anchors(document), (std::vector<Anchor>{{"b", "http://x/"}}));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("abc"));
}

// A note's mark gets a space after it only where the note's text runs straight on from it, alike
// in the built document and in the plain text.
TEST(NoteMarks, AreSpacedAlikeInTheDocumentAndThePlainText)
{
    const struct {
        const char *body;      // of a footnote that starts with its mark
        const char *shown;     // the note as both show it
    } cases[] = {
        {"texto", "1 texto"},
        {" texto", "1 texto"},
        {"\\~texto", "1\u00A0texto"},
        {"\\enspace texto", "1\u2002texto"},
        {"\\tab texto", "1\ttexto"},
    };
    for (const auto &note : cases) {
        SCOPED_TRACE(note.body);
        const std::string rtf = std::string("{\\rtf1 a{\\super\\chftn{\\footnote\\chftn ") + note.body + "}}}";
        QTextDocument document;
        ASSERT_TRUE(rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size()))));
        EXPECT_EQ(notes(document).texts, QStringList{QString::fromUtf8(note.shown)});
        EXPECT_EQ(rtf::toPlainText(rtf), std::string("a1\n\n") + note.shown + "\n");
    }
}

// Broken fields and notes: each ends cleanly with the text that could be shown.
struct BrokenCase {
    std::string name;
    std::string rtf;
    QString text;   // the blocks with text, joined by '|'
};

void PrintTo(const BrokenCase &row, std::ostream *out)
{
    *out << row.name;
}

const BrokenCase BROKEN_CASES[] = {
    {"FieldWithoutResult", "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"x\"}}b}", "ab"},
    {"UnclosedQuote", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x}{\\fldrslt b}}}", "b"},
    {"HugeInstruction", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + std::string(1 << 20, 'x') + "\"}{\\fldrslt b}}}", "b"},
    {"FootnoteInFootnote", "{\\rtf1 a{\\footnote b{\\footnote c}}d}", "ad|bc"},
    {"MarkOutsideNote", "{\\rtf1 a\\chftn b}", "ab"},
    {"FieldInLinkResult", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt a{\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}}}}", "a2"},
    {"NoteCutShort", "{\\rtf1 a{\\footnote b", "a|b"},
};

class BrokenFields : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFields, EndCleanly)
{
    QTextDocument document;
    const std::string &rtf = GetParam().rtf;
    rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size())));
    // Blocks with text, joined by '|': the rule before the notes has none.
    EXPECT_EQ(document.toPlainText().split(QChar('\n'), Qt::SkipEmptyParts).join(QChar('|')), GetParam().text);
    for (const Anchor &anchor : anchors(document))
        EXPECT_LE(anchor.target.size(), 16 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenFields, testing::ValuesIn(BROKEN_CASES),
                         [](const testing::TestParamInfo<BrokenCase> &info) { return info.param.name; });

// A handler that wants links reads field instructions that the plain-text handler skips: where
// reading stops, and why, is the same for both.
class LinkHandler : public rtf::Handler {
public:
    int text(std::string_view, const rtf::CharProps &) override { return 0; }
    int paragraphEnd(const rtf::ParaProps &) override { return 0; }
};

TEST(BrokenInstructions, EndReadingAsWhenSkipped)
{
    const std::string inputs[] = {
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\\'4",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK " + std::string(2000, '{') + std::string(2000, '}') + "}{\\fldrslt b}}}",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\bin3 }}}{\\fldrslt b}}}",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + std::string(100000, 'x') + "\"}{\\fldrslt b}}",
    };
    for (const std::string &input : inputs) {
        SCOPED_TRACE(input.substr(0, 60));
        LinkHandler links;
        const rtf::Result withLinks = rtf::read(input, links);
        rtf::Result plain;
        rtf::toPlainText(input, &plain);
        EXPECT_EQ(withLinks.status, plain.status) << rtf::describe(withLinks) << " / " << rtf::describe(plain);
        EXPECT_EQ(withLinks.offset, plain.offset);
    }
}

} // namespace
