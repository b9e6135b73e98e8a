// The corpus of RTF documents that other programs wrote (tests/data/rtf/corpus/), each read by the
// Qt builder and compared with LibreOffice's reading of it (ref/NAME.json): per character the kind
// of face, bold, italic and underline; per paragraph the alignment and whether it is a list item;
// the tables with their sizes, the pictures, the links, and the text word for word. The plain-text
// handler's reading is compared word for word with LibreOffice's text export (ref/NAME.txt).
//
// Every disagreement has a reason recorded in known.tsv with the number of units it accounts for;
// a document that disagrees in more units than recorded fails. The summary prints the agreement per
// attribute over all files, the worst files per attribute and the rows that could be lowered;
// RTF_CORPUS_RECORD=1 prints known.tsv as today's reading needs it.
#include "rtfdocument.h"
#include "rtfplaintext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The builder marks the list markers it writes into an item's text with this character property
// (qt/lists.h); they are labels, which the reference leaves out of the text.
constexpr int LIST_MARKER_PROPERTY = QTextFormat::UserProperty + 0x4C01;

// A character and the formatting the comparison looks at.
struct Char {
    char32_t ch = 0;
    QString face;
    QString font; // the name the face was classified from, for the examples
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct Paragraph {
    std::vector<Char> chars; // whitespace runs folded to one space, none at the ends
    QString key;             // the folded text, for pairing paragraphs
    QString align;
    bool list = false;
};

struct Reading {
    std::vector<Paragraph> paragraphs;
    std::vector<std::pair<int, int>> tables; // rows, columns
    std::vector<int> tableDepths;            // ours only, for RTF_CORPUS_DUMP: 0 for a table in no other
    int pictures = 0;
    QStringList links;
};

// --- the kind of face, one rule for both sides ----------------------------------------------------

// Well-known names first, since a writer's family in the font table (and LibreOffice's declaration
// of it) is not always right; otherwise the generic family and the pitch.
QString faceKind(const QString &name, const QString &generic, bool fixedPitch)
{
    static const std::map<QString, QString> known = {
        {"times new roman", "serif"}, {"times", "serif"}, {"georgia", "serif"}, {"cambria", "serif"},
        {"liberation serif", "serif"},
        {"arial", "sans"}, {"helvetica", "sans"}, {"calibri", "sans"}, {"verdana", "sans"},
        {"tahoma", "sans"}, {"ms sans serif", "sans"}, {"liberation sans", "sans"}, {"dejavu sans", "sans"},
        {"courier new", "mono"}, {"courier", "mono"}, {"consolas", "mono"}, {"lucida console", "mono"},
        {"liberation mono", "mono"}, {"dejavu sans mono", "mono"},
        {"symbol", "symbol"}, {"wingdings", "symbol"}, {"webdings", "symbol"},
        // fontconfig's generic families, which the builder names for a font table entry without a name
        {"serif", "serif"}, {"sans-serif", "sans"}, {"monospace", "mono"},
    };
    const auto found = known.find(name.trimmed().toLower());
    if (found != known.end())
        return found->second;
    if (generic == QLatin1String("roman"))
        return QStringLiteral("serif");
    if (generic == QLatin1String("swiss"))
        return QStringLiteral("sans");
    if (generic == QLatin1String("modern") || fixedPitch)
        return QStringLiteral("mono");
    return QStringLiteral("unknown");
}

QString genericOfHint(QFont::StyleHint hint)
{
    switch (hint) {
    case QFont::Serif:
        return QStringLiteral("roman");
    case QFont::SansSerif:
        return QStringLiteral("swiss");
    case QFont::TypeWriter:
        return QStringLiteral("modern");
    case QFont::Cursive:
        return QStringLiteral("script");
    case QFont::Decorative:
        return QStringLiteral("decorative");
    default:
        return QString();
    }
}

// --- folding text ---------------------------------------------------------------------------------

bool isSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 || c == 0x2028 || c == 0x2029
        || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 || c == 0x202F;
}

// Whitespace runs become one space, which takes the first one's format; none at the ends.
Paragraph fold(const std::vector<Char> &chars, const QString &align, bool list)
{
    Paragraph p;
    p.align = align;
    p.list = list;
    for (const Char &c : chars) {
        if (isSpace(c.ch)) {
            if (!p.chars.empty() && p.chars.back().ch != ' ') {
                p.chars.push_back(c);
                p.chars.back().ch = ' ';
            }
        } else {
            p.chars.push_back(c);
        }
    }
    if (!p.chars.empty() && p.chars.back().ch == ' ')
        p.chars.pop_back();
    std::u32string text;
    for (const Char &c : p.chars)
        text.push_back(c.ch);
    p.key = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
    return p;
}

// --- LibreOffice's reading --------------------------------------------------------------------------

// corrections.tsv: for a document, where (a font as LibreOffice names it, or "*" for every font of
// the document not named in another row; for a link, its number in the reference's list, from 1)
// -> what (font, generic, pitch, link) -> the value the RTF gives.
using FontCorrections = std::map<QString, std::map<QString, QString>>;

std::map<QString, FontCorrections> readCorrections(const QString &path)
{
    std::map<QString, FontCorrections> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    file.readLine(); // the header
    while (!file.atEnd()) {
        const QStringList cells = QString::fromUtf8(file.readLine()).chopped(1).split(QLatin1Char('\t'));
        if (cells.size() >= 4)
            out[cells[0].chopped(4)][cells[2]][cells[1]] = cells[3];
    }
    return out;
}

// A run's font, generic family and pitch, with the document's corrections applied.
void correctFont(const FontCorrections &corrections, QString *font, QString *generic, QString *pitch)
{
    auto found = corrections.find(*font);
    if (found == corrections.end())
        found = corrections.find(QStringLiteral("*"));
    if (found == corrections.end())
        return;
    for (const auto &[what, value] : found->second) {
        if (what == QLatin1String("generic"))
            *generic = value;
        else if (what == QLatin1String("pitch"))
            *pitch = value;
        else if (what == QLatin1String("font"))
            *font = value;
    }
}

bool readReference(const QString &path, const FontCorrections &corrections, Reading *out, QString *problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("no reference ") + path;
        return false;
    }
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &error);
    if (!json.isObject()) {
        *problem = path + QStringLiteral(": ") + error.errorString();
        return false;
    }
    const QJsonObject root = json.object();
    for (const QJsonValue &value : root.value("paragraphs").toArray()) {
        const QJsonObject para = value.toObject();
        const std::u32string text = para.value("text").toString().toStdU32String();
        std::vector<Char> chars;
        std::size_t at = 0;
        for (const QJsonValue &runValue : para.value("runs").toArray()) {
            const QJsonObject run = runValue.toObject();
            Char format;
            format.font = run.value("font").toString();
            QString generic = run.value("generic").toString();
            QString pitch = run.value("pitch").toString();
            correctFont(corrections, &format.font, &generic, &pitch);
            format.face = faceKind(format.font, generic, pitch == QLatin1String("fixed"));
            format.bold = run.value("bold").toBool();
            format.italic = run.value("italic").toBool();
            format.underline = run.value("underline").toBool();
            for (int i = 0; i < run.value("n").toInt() && at < text.size(); ++i, ++at) {
                format.ch = text[at];
                chars.push_back(format);
            }
        }
        for (; at < text.size(); ++at) {
            Char plain;
            plain.ch = text[at];
            plain.face = QStringLiteral("unknown");
            chars.push_back(plain);
        }
        out->paragraphs.push_back(fold(chars, para.value("align").toString(), para.value("list").toBool()));
    }
    for (const QJsonValue &value : root.value("tables").toArray())
        out->tables.emplace_back(value.toObject().value("rows").toInt(), value.toObject().value("cols").toInt());
    out->pictures = root.value("pictures").toInt();
    for (const QJsonValue &value : root.value("links").toArray()) {
        const auto fixed = corrections.find(QString::number(out->links.size() + 1));
        const bool corrected = fixed != corrections.end() && fixed->second.count(QStringLiteral("link"));
        out->links << (corrected ? fixed->second.at(QStringLiteral("link")) : value.toString());
    }
    return true;
}

// --- the builder's reading ----------------------------------------------------------------------------

QString alignmentName(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignJustify)
        return QStringLiteral("justify");
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

void collectTables(QTextFrame *frame, Reading *out, int depth = 0)
{
    for (QTextFrame *child : frame->childFrames()) {
        QTextTable *table = qobject_cast<QTextTable *>(child);
        if (table) {
            out->tables.emplace_back(table->rows(), table->columns());
            out->tableDepths.push_back(depth);
        }
        collectTables(child, out, depth + (table ? 1 : 0));
    }
}

Reading readOurs(QTextDocument &document)
{
    Reading out;
    QString lastHref;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The rule before the notes is drawn by the block format and holds no text.
        if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && block.text().isEmpty())
            continue;
        std::vector<Char> chars;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                ++out.pictures;
                continue;
            }
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            if (!href.isEmpty() && href != lastHref)
                out.links << href;
            lastHref = href;
            if (format.property(LIST_MARKER_PROPERTY).toBool())
                continue;
            const QStringList families = format.fontFamilies().toStringList();
            Char c;
            c.font = families.isEmpty() ? QString() : families.first();
            // An unset hint reads as QFont::SansSerif, which is 0; only a hint the builder set counts.
            const QString generic = format.hasProperty(QTextFormat::FontStyleHint) ? genericOfHint(format.fontStyleHint()) : QString();
            c.face = faceKind(c.font, generic, false);
            // The builder's fallbacks say what the first name stands for where that name says nothing.
            for (qsizetype k = 1; k < families.size() && c.face == QLatin1String("unknown"); ++k)
                c.face = faceKind(families[k], generic, false);
            c.bold = format.fontWeight() >= QFont::DemiBold;
            c.italic = format.fontItalic();
            c.underline = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
            // An object's place holds U+FFFC; one that the document itself writes (TextEdit's
            // attachment mark) is text, as it is in LibreOffice's reading.
            for (char32_t ch : fragment.text().toStdU32String()) {
                if (ch == QChar::ObjectReplacementCharacter && format.objectType() != QTextFormat::NoObject)
                    continue;
                c.ch = ch;
                chars.push_back(c);
            }
        }
        out.paragraphs.push_back(fold(chars, alignmentName(block.blockFormat().alignment()), block.textList() != nullptr));
    }
    collectTables(document.rootFrame(), &out);
    return out;
}

// --- alignment ------------------------------------------------------------------------------------------

// Longest common subsequence of a and b: the index pairs, in order. Quadratic, so the callers keep
// the sequences short (paragraphs of one document, characters of one paragraph, a gap's words).
template <typename T, typename Equal>
std::vector<std::pair<std::size_t, std::size_t>> lcs(const std::vector<T> &a, const std::vector<T> &b, Equal equal)
{
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    if (n == 0 || m == 0 || n * m > 16'000'000)
        return pairs;
    std::vector<unsigned> table((n + 1) * (m + 1), 0);
    auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            table[at(i, j)] = equal(a[i], b[j]) ? table[at(i + 1, j + 1)] + 1
                                                : std::max(table[at(i + 1, j)], table[at(i, j + 1)]);
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (equal(a[i], b[j])) {
            pairs.emplace_back(i, j);
            ++i;
            ++j;
        } else if (table[at(i + 1, j)] >= table[at(i, j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// Pairs LibreOffice's paragraphs with ours: first those of equal text (a subsequence, so that one
// paragraph missing does not shift all later ones), then, between two such, those whose characters
// mostly agree, so that a paragraph differing by a mark or a word is still compared. Empty
// paragraphs are too alike to anchor the others: they pair only between anchors.
std::vector<std::pair<std::size_t, std::size_t>> pairParagraphs(const Reading &ref, const Reading &ours)
{
    std::vector<QString> a;
    std::vector<QString> b;
    for (const Paragraph &p : ref.paragraphs)
        a.push_back(p.key);
    for (const Paragraph &p : ours.paragraphs)
        b.push_back(p.key);
    const auto anchors = lcs(a, b, [](const QString &x, const QString &y) { return x == y && !x.isEmpty(); });
    auto alike = [](const QString &x, const QString &y) {
        if (x.isEmpty() || y.isEmpty())
            return x.isEmpty() && y.isEmpty();
        const std::u32string xu = x.toStdU32String();
        const std::u32string yu = y.toStdU32String();
        const std::vector<char32_t> xs(xu.begin(), xu.end());
        const std::vector<char32_t> ys(yu.begin(), yu.end());
        const std::size_t common = lcs(xs, ys, [](char32_t p, char32_t q) { return p == q; }).size();
        return 2 * common > std::max(xs.size(), ys.size());
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::size_t i0 = 0;
    std::size_t j0 = 0;
    // A short gap is searched whole for its best pairing; a long one, where that would cost a
    // comparison of every paragraph with every other, pairs each with the next alike within 20.
    constexpr std::size_t WHOLE_GAP = 2500;
    auto fillGap = [&](std::size_t i1, std::size_t j1) {
        if ((i1 - i0) * (j1 - j0) <= WHOLE_GAP) {
            const std::vector<QString> x(a.begin() + static_cast<std::ptrdiff_t>(i0), a.begin() + static_cast<std::ptrdiff_t>(i1));
            const std::vector<QString> y(b.begin() + static_cast<std::ptrdiff_t>(j0), b.begin() + static_cast<std::ptrdiff_t>(j1));
            for (const auto &[p, q] : lcs(x, y, alike))
                pairs.emplace_back(i0 + p, j0 + q);
            return;
        }
        std::size_t j = j0;
        for (std::size_t i = i0; i < i1 && j < j1; ++i) {
            for (std::size_t k = j; k < j1 && k < j + 20; ++k) {
                if (alike(a[i], b[k])) {
                    pairs.emplace_back(i, k);
                    j = k + 1;
                    break;
                }
            }
        }
    };
    for (const auto &[i, j] : anchors) {
        fillGap(i, j);
        pairs.emplace_back(i, j);
        i0 = i + 1;
        j0 = j + 1;
    }
    fillGap(a.size(), b.size());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<QString> words(const Reading &reading)
{
    std::vector<QString> out;
    for (const Paragraph &p : reading.paragraphs)
        for (const QString &word : p.key.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out.push_back(word);
    return out;
}

// --- counting ---------------------------------------------------------------------------------------------

struct Tally {
    long agree = 0;
    long total = 0;
    void add(bool same)
    {
        agree += same;
        ++total;
    }
    long disagree() const { return total - agree; }
    double percent() const { return total ? 100.0 * static_cast<double>(agree) / static_cast<double>(total) : 100.0; }
};

const char *const ATTRIBUTES[] = {"face", "bold", "italic", "underline", "align", "list",
                                  "paragraphs", "words", "plain words", "tables", "pictures", "links"};

const std::map<std::string, const char *> UNITS = {
    {"face", "chars"}, {"bold", "chars"}, {"italic", "chars"}, {"underline", "chars"},
    {"align", "paragraphs"}, {"list", "paragraphs"}, {"paragraphs", "paragraphs"}, {"words", "words"},
    {"plain words", "words"}, {"tables", "tables"}, {"pictures", "pictures"}, {"links", "links"}};

// A kind of disagreement (what LibreOffice has there and what we have), how many units show it and
// where it is first seen.
struct Example {
    std::string kind;
    std::string where;
    long count = 0;
};

struct FileResult {
    std::string name;
    std::map<std::string, Tally> tallies;
    std::vector<std::string> notes;
    std::map<std::string, std::vector<Example>> examples; // per attribute, in the order first seen
};

// Kinds kept per attribute; enough to tell the causes of a document's disagreements apart.
constexpr std::size_t EXAMPLE_KINDS = 12;

void example(FileResult &result, const char *attribute, const std::string &kind, const std::string &where, long count = 1)
{
    std::vector<Example> &list = result.examples[attribute];
    for (Example &e : list) {
        if (e.kind == kind) {
            e.count += count;
            return;
        }
    }
    if (list.size() < EXAMPLE_KINDS)
        list.push_back({kind, where, count});
}

// The most frequent kinds first; of equal counts, the first seen.
std::vector<Example> rankedExamples(const FileResult &result, const std::string &attribute)
{
    const auto found = result.examples.find(attribute);
    if (found == result.examples.end())
        return {};
    std::vector<Example> list = found->second;
    std::stable_sort(list.begin(), list.end(), [](const Example &x, const Example &y) { return x.count > y.count; });
    return list;
}

std::string quoted(const QString &text, qsizetype max = 60)
{
    const QString shown = text.size() > max ? text.left(max) + QStringLiteral("…") : text;
    return "\"" + shown.toStdString() + "\"";
}

std::string around(const Paragraph &ref, std::size_t at)
{
    const qsizetype from = static_cast<qsizetype>(at) > 20 ? static_cast<qsizetype>(at) - 20 : 0;
    return "at " + quoted(ref.key.mid(from, 50));
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

std::string joined(const std::vector<QString> &items, std::size_t from, std::size_t to)
{
    constexpr std::size_t SHOWN = 8;
    QStringList out;
    for (std::size_t k = from; k < to && k < from + SHOWN; ++k)
        out << items[k];
    if (to > from + SHOWN)
        out << QStringLiteral("…");
    return "\"" + out.join(QLatin1Char(' ')).toStdString() + "\"";
}

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The stretches where two sequences (words, links) part, given their common subsequence: for each,
// what only LibreOffice has there and what only we have, after the last items both have (`before`
// gives those for a stretch at the start).
void stretchExamples(FileResult &result, const char *attribute, const std::vector<QString> &theirs,
                     const std::vector<QString> &ours, const Pairs &common, const std::vector<QString> &before = {})
{
    std::size_t i = 0;
    std::size_t j = 0;
    auto stretch = [&](std::size_t i1, std::size_t j1) {
        if (i1 == i && j1 == j)
            return;
        const std::string where = i > 0 ? "after " + joined(theirs, i >= 4 ? i - 4 : 0, i)
            : before.empty()            ? std::string("at the start")
                                        : "after " + joined(before, before.size() >= 4 ? before.size() - 4 : 0, before.size());
        example(result, attribute, "LibreOffice " + joined(theirs, i, i1) + ", ours " + joined(ours, j, j1), where,
                static_cast<long>(std::max(i1 - i, j1 - j)));
    };
    for (const auto &[x, y] : common) {
        stretch(x, y);
        i = x + 1;
        j = y + 1;
    }
    stretch(theirs.size(), ours.size());
}

// --- the plain text -------------------------------------------------------------------------------------

// A text's words, line by line, whitespace folded; lines without words are left out, since the two
// sides set empty lines apart differently (before a table, after the notes' rule).
using Lines = std::vector<std::vector<QString>>;

Lines plainLines(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    Lines out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        std::vector<QString> lineWords;
        std::u32string word;
        auto take = [&] {
            if (!word.empty())
                lineWords.push_back(QString::fromUcs4(word.data(), static_cast<qsizetype>(word.size())));
            word.clear();
        };
        for (char32_t c : line.toStdU32String()) {
            if (isSpace(c))
                take();
            else
                word.push_back(c);
        }
        take();
        if (!lineWords.empty())
            out.push_back(std::move(lineWords));
    }
    return out;
}

// The two texts are compared word for word where that is cheap enough; a longer stretch is first cut
// at the lines that both texts have once in it (the lines of equal words pair there, in order), and
// where no line is that rare, at the longest subsequence of equal lines. Words are compared across
// the lines between two such pairs, so that a table LibreOffice writes a cell to a line and we a row
// to a line still agrees word for word, and a line repeated ("}") cannot pair with the wrong copy.
class PlainComparison {
public:
    PlainComparison(FileResult &result, const Lines &theirs, const Lines &ours)
        : m_result(result), m_theirs(theirs), m_ours(ours), m_theirKeys(keys(theirs)), m_ourKeys(keys(ours))
    {
    }

    std::size_t commonWords()
    {
        compare(0, m_theirs.size(), 0, m_ours.size(), Cut::RareLines);
        return m_common;
    }

private:
    enum class Cut { RareLines, EqualLines, None };

    // The word search's table grows with the product of the two stretches' lengths.
    static constexpr std::size_t WORD_SEARCH_LIMIT = 4'000'000;

    static std::vector<QString> keys(const Lines &lines)
    {
        std::vector<QString> out;
        for (const auto &line : lines)
            out.push_back(QStringList(line.begin(), line.end()).join(QLatin1Char(' ')));
        return out;
    }

    static std::size_t wordCount(const Lines &lines, std::size_t from, std::size_t to)
    {
        std::size_t n = 0;
        for (std::size_t k = from; k < to; ++k)
            n += lines[k].size();
        return n;
    }

    void compare(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1, Cut cut)
    {
        if (i0 == i1 && j0 == j1)
            return;
        if (cut == Cut::None || i0 == i1 || j0 == j1
            || wordCount(m_theirs, i0, i1) * wordCount(m_ours, j0, j1) <= WORD_SEARCH_LIMIT) {
            compareWords(i0, i1, j0, j1);
            return;
        }
        const Pairs anchors = cut == Cut::RareLines ? rareLinePairs(i0, i1, j0, j1) : equalLinePairs(i0, i1, j0, j1);
        if (anchors.empty()) {
            compare(i0, i1, j0, j1, cut == Cut::RareLines ? Cut::EqualLines : Cut::None);
            return;
        }
        for (const auto &[i, j] : anchors) {
            compare(i0, i, j0, j, Cut::RareLines);
            m_common += m_theirs[i].size();
            i0 = i + 1;
            j0 = j + 1;
        }
        compare(i0, i1, j0, j1, Cut::RareLines);
    }

    // Pairs of lines, as indexes into the whole texts, that occur once in each stretch, in order.
    Pairs rareLinePairs(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) const
    {
        std::map<QString, std::pair<int, int>> seen; // key -> occurrences in theirs, in ours
        for (std::size_t i = i0; i < i1; ++i)
            ++seen[m_theirKeys[i]].first;
        for (std::size_t j = j0; j < j1; ++j)
            ++seen[m_ourKeys[j]].second;
        std::vector<std::size_t> x;
        std::vector<std::size_t> y;
        for (std::size_t i = i0; i < i1; ++i)
            if (seen[m_theirKeys[i]] == std::pair(1, 1))
                x.push_back(i);
        for (std::size_t j = j0; j < j1; ++j)
            if (seen[m_ourKeys[j]] == std::pair(1, 1))
                y.push_back(j);
        Pairs out;
        for (const auto &[a, b] : lcs(x, y, [this](std::size_t i, std::size_t j) { return m_theirKeys[i] == m_ourKeys[j]; }))
            out.emplace_back(x[a], y[b]);
        return out;
    }

    Pairs equalLinePairs(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) const
    {
        const std::vector<QString> x(m_theirKeys.begin() + static_cast<std::ptrdiff_t>(i0), m_theirKeys.begin() + static_cast<std::ptrdiff_t>(i1));
        const std::vector<QString> y(m_ourKeys.begin() + static_cast<std::ptrdiff_t>(j0), m_ourKeys.begin() + static_cast<std::ptrdiff_t>(j1));
        Pairs out;
        for (const auto &[a, b] : lcs(x, y, [](const QString &p, const QString &q) { return p == q; }))
            out.emplace_back(i0 + a, j0 + b);
        return out;
    }

    void compareWords(std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1)
    {
        std::vector<QString> x;
        std::vector<QString> y;
        for (std::size_t i = i0; i < i1; ++i)
            x.insert(x.end(), m_theirs[i].begin(), m_theirs[i].end());
        for (std::size_t j = j0; j < j1; ++j)
            y.insert(y.end(), m_ours[j].begin(), m_ours[j].end());
        if (x.empty() && y.empty())
            return;
        const Pairs pairs = lcs(x, y, [](const QString &p, const QString &q) { return p == q; });
        m_common += pairs.size();
        stretchExamples(m_result, "plain words", x, y, pairs, i0 > 0 ? m_theirs[i0 - 1] : std::vector<QString>());
    }

    FileResult &m_result;
    const Lines &m_theirs;
    const Lines &m_ours;
    const std::vector<QString> m_theirKeys;
    const std::vector<QString> m_ourKeys;
    std::size_t m_common = 0;
};

void comparePlain(FileResult &result, const Lines &theirs, const Lines &ours)
{
    PlainComparison comparison(result, theirs, ours);
    const std::size_t common = comparison.commonWords();
    Tally &tally = result.tallies["plain words"];
    tally.agree = static_cast<long>(common);
    auto count = [](const Lines &lines) {
        std::size_t n = 0;
        for (const auto &line : lines)
            n += line.size();
        return n;
    };
    tally.total = static_cast<long>(std::max(count(theirs), count(ours)));
}

// --- the builder's reading compared -----------------------------------------------------------------------

std::string tableSize(const std::pair<int, int> &table)
{
    return std::to_string(table.first) + "x" + std::to_string(table.second);
}

FileResult compare(const std::string &name, const Reading &ref, const Reading &ours)
{
    FileResult result;
    result.name = name;
    auto &t = result.tallies;
    const auto pairs = pairParagraphs(ref, ours);
    std::vector<bool> paired(ref.paragraphs.size(), false);
    std::size_t commonWords = 0;
    for (const auto &[i, j] : pairs) {
        paired[i] = true;
        const Paragraph &r = ref.paragraphs[i];
        const Paragraph &o = ours.paragraphs[j];
        t["align"].add(r.align == o.align);
        if (r.align != o.align)
            example(result, "align", "LibreOffice " + r.align.toStdString() + ", ours " + o.align.toStdString(), around(r, 0));
        t["list"].add(r.list == o.list);
        if (r.list != o.list)
            example(result, "list", "LibreOffice " + yesNo(r.list).toStdString() + ", ours " + yesNo(o.list).toStdString(),
                    around(r, 0));
        Pairs chars;
        if (r.key == o.key) {
            for (std::size_t k = 0; k < r.chars.size(); ++k)
                chars.emplace_back(k, k);
        } else {
            chars = lcs(r.chars, o.chars, [](const Char &x, const Char &y) { return x.ch == y.ch; });
        }
        for (const auto &[k, l] : chars) {
            const Char &x = r.chars[k];
            const Char &y = o.chars[l];
            t["face"].add(x.face == y.face);
            t["bold"].add(x.bold == y.bold);
            t["italic"].add(x.italic == y.italic);
            t["underline"].add(x.underline == y.underline);
            if (x.face != y.face)
                example(result, "face",
                        "LibreOffice " + (x.face + " (" + x.font + ")").toStdString() + ", ours "
                            + (y.face + " (" + y.font + ")").toStdString(),
                        around(r, k));
            if (x.bold != y.bold)
                example(result, "bold", "LibreOffice " + yesNo(x.bold).toStdString() + ", ours " + yesNo(y.bold).toStdString(),
                        around(r, k));
            if (x.italic != y.italic)
                example(result, "italic",
                        "LibreOffice " + yesNo(x.italic).toStdString() + ", ours " + yesNo(y.italic).toStdString(), around(r, k));
            if (x.underline != y.underline)
                example(result, "underline",
                        "LibreOffice " + yesNo(x.underline).toStdString() + ", ours " + yesNo(y.underline).toStdString(),
                        around(r, k));
        }
        // Word by word per paired paragraph keeps each run of the quadratic search small.
        if (r.key != o.key) {
            const QStringList x = r.key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QStringList y = o.key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const std::vector<QString> a(x.begin(), x.end());
            const std::vector<QString> b(y.begin(), y.end());
            const Pairs common = lcs(a, b, [](const QString &p, const QString &q) { return p == q; });
            commonWords += common.size();
            stretchExamples(result, "words", a, b, common);
        } else {
            commonWords += static_cast<std::size_t>(r.key.count(QLatin1Char(' ')) + (r.key.isEmpty() ? 0 : 1));
        }
    }
    for (std::size_t i = 0; i < paired.size(); ++i) {
        t["paragraphs"].add(paired[i]);
        if (!paired[i]) {
            example(result, "paragraphs", "LibreOffice has " + quoted(ref.paragraphs[i].key) + ", ours has no such paragraph",
                    "paragraph " + std::to_string(i + 1));
            const long lost = static_cast<long>(ref.paragraphs[i].key.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
            if (lost > 0)
                example(result, "words", "LibreOffice's paragraph " + quoted(ref.paragraphs[i].key) + ", ours has none paired with it",
                        "paragraph " + std::to_string(i + 1), lost);
        }
    }

    // Words: the ones in order in both, over LibreOffice's count (or ours, when we have more).
    Tally &w = t["words"];
    w.agree = static_cast<long>(commonWords);
    w.total = static_cast<long>(std::max(words(ref).size(), words(ours).size()));

    auto sameSizes = [](const std::pair<int, int> &x, const std::pair<int, int> &y) { return x == y; };
    const Pairs tablePairs = lcs(ref.tables, ours.tables, sameSizes);
    Tally &tables = t["tables"];
    tables.agree = static_cast<long>(tablePairs.size());
    tables.total = static_cast<long>(std::max(ref.tables.size(), ours.tables.size()));
    {
        std::vector<QString> x;
        std::vector<QString> y;
        for (const auto &table : ref.tables)
            x.push_back(QString::fromStdString(tableSize(table)));
        for (const auto &table : ours.tables)
            y.push_back(QString::fromStdString(tableSize(table)));
        stretchExamples(result, "tables", x, y, tablePairs);
    }
    Tally &pictures = t["pictures"];
    pictures.agree = std::min(ref.pictures, ours.pictures);
    pictures.total = std::max(ref.pictures, ours.pictures);
    if (ref.pictures != ours.pictures)
        example(result, "pictures",
                "LibreOffice " + std::to_string(ref.pictures) + ", ours " + std::to_string(ours.pictures),
                "in the whole document", pictures.disagree());
    // A link whose text changes format midway may come as two links to the same target in a row
    // (LibreOffice writes one text:a per format); such a pair counts once on either side.
    auto links = [](const QStringList &list) {
        std::vector<QString> out;
        for (const QString &link : list)
            if (out.empty() || out.back() != link)
                out.push_back(link);
        return out;
    };
    const std::vector<QString> refLinks = links(ref.links);
    const std::vector<QString> ourLinks = links(ours.links);
    const Pairs linkPairs = lcs(refLinks, ourLinks, [](const QString &x, const QString &y) { return x == y; });
    Tally &linkTally = t["links"];
    linkTally.agree = static_cast<long>(linkPairs.size());
    linkTally.total = static_cast<long>(std::max(refLinks.size(), ourLinks.size()));
    stretchExamples(result, "links", refLinks, ourLinks, linkPairs);

    if (ref.tables != ours.tables)
        result.notes.push_back("tables: LibreOffice " + std::to_string(ref.tables.size()) + ", ours "
                               + std::to_string(ours.tables.size()));
    if (ref.pictures != ours.pictures)
        result.notes.push_back("pictures: LibreOffice " + std::to_string(ref.pictures) + ", ours "
                               + std::to_string(ours.pictures));
    return result;
}

// --- the recorded reasons -------------------------------------------------------------------------------

// known.tsv: file, attribute, how many units of it may disagree in that file, and why. A file and
// attribute may have several rows, one per cause; their units add up.
struct KnownRow {
    std::string file;
    std::string attribute;
    long units = 0;
    std::string reason;
};

// What a reason starts with: LibreOffice misreads the RTF, our reading differs on purpose, or we are wrong.
const char *const REASON_KINDS[] = {"LibreOffice is wrong: ", "departure: ", "fault: "};

struct Known {
    std::vector<KnownRow> rows;
    std::vector<std::string> problems; // lines that cannot be used, each a failure

    long allowed(const std::string &file, const std::string &attribute) const
    {
        long units = 0;
        for (const KnownRow &row : rows)
            if (row.file == file && row.attribute == attribute)
                units += row.units;
        return units;
    }
};

Known readKnown(const QString &path, const QStringList &files)
{
    Known known;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        known.problems.push_back("cannot open " + path.toStdString());
        return known;
    }
    const std::set<std::string> attributes(std::begin(ATTRIBUTES), std::end(ATTRIBUTES));
    file.readLine(); // the header
    for (int line = 2; !file.atEnd(); ++line) {
        QString text = QString::fromUtf8(file.readLine());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (text.isEmpty())
            continue;
        const QStringList cells = text.split(QLatin1Char('\t'));
        const std::string at = "line " + std::to_string(line) + ": ";
        bool number = false;
        const long units = cells.size() == 4 ? cells[2].toLong(&number) : 0;
        const std::string reason = cells.size() == 4 ? cells[3].toStdString() : std::string();
        const bool reasoned = std::any_of(std::begin(REASON_KINDS), std::end(REASON_KINDS), [&](const char *kind) {
            return reason.rfind(kind, 0) == 0 && reason.size() > std::string(kind).size();
        });
        if (cells.size() != 4)
            known.problems.push_back(at + "4 cells separated by tabs expected, " + std::to_string(cells.size()) + " found");
        else if (!files.contains(cells[0]))
            known.problems.push_back(at + "no document " + cells[0].toStdString() + " in the corpus");
        else if (!attributes.count(cells[1].toStdString()))
            known.problems.push_back(at + "no attribute \"" + cells[1].toStdString() + "\"");
        else if (!number || units <= 0)
            known.problems.push_back(at + "units must be a positive number, not \"" + cells[2].toStdString() + "\"");
        else if (!reasoned)
            known.problems.push_back(at + "the reason must start with \"LibreOffice is wrong: \", \"departure: \" or \"fault: \"");
        else
            known.rows.push_back({cells[0].toStdString(), cells[1].toStdString(), units, reason});
    }
    return known;
}

std::string fileOf(const FileResult &result)
{
    return result.name + ".rtf";
}

// A document may not disagree in more units of an attribute than its rows allow; a row allowing
// more than today's disagreement is shown, so that it is lowered once a fault is mended.
void checkKnown(const std::vector<FileResult> &results, const Known &known)
{
    for (const std::string &problem : known.problems)
        ADD_FAILURE() << "known.tsv " << problem;
    for (const FileResult &r : results) {
        for (const char *attribute : ATTRIBUTES) {
            const auto found = r.tallies.find(attribute);
            const long now = found != r.tallies.end() ? found->second.disagree() : 0;
            const long allowed = known.allowed(fileOf(r), attribute);
            std::string examples;
            const std::vector<Example> ranked = rankedExamples(r, attribute);
            for (std::size_t k = 0; k < ranked.size() && k < 2; ++k)
                examples += "\n    " + ranked[k].kind + " (" + std::to_string(ranked[k].count) + ", first " + ranked[k].where + ")";
            EXPECT_LE(now, allowed) << fileOf(r) << " " << attribute << ": " << now << " " << UNITS.at(attribute)
                                    << " disagree, known.tsv records "
                                    << (allowed ? std::to_string(allowed) : std::string("none (no row)")) << examples;
            if (allowed > now)
                std::printf("  could be lowered: %s %s: known.tsv records %ld, %ld disagree now\n", fileOf(r).c_str(), attribute,
                            allowed, now);
        }
    }
}

// known.tsv as today's reading needs it: the rows kept, their reasons too; where fewer units
// disagree now, the rows shrink, faults first (mending those is what lowers a count); where more,
// a row with the rest and "REASON?" for someone to look into.
void printRecord(const std::vector<FileResult> &results, const Known &known)
{
    std::printf("\nknown.tsv for today's reading:\nfile\tattribute\tunits\treason\n");
    for (const FileResult &r : results) {
        for (const char *attribute : ATTRIBUTES) {
            const auto found = r.tallies.find(attribute);
            const long now = found != r.tallies.end() ? found->second.disagree() : 0;
            std::vector<KnownRow> rows;
            for (const KnownRow &row : known.rows)
                if (row.file == fileOf(r) && row.attribute == attribute)
                    rows.push_back(row);
            long excess = -now;
            for (const KnownRow &row : rows)
                excess += row.units;
            for (int faults = 1; faults >= 0; --faults) {
                for (auto row = rows.rbegin(); row != rows.rend() && excess > 0; ++row) {
                    if ((row->reason.rfind("fault: ", 0) == 0) != (faults == 1))
                        continue;
                    const long cut = std::min(excess, row->units);
                    row->units -= cut;
                    excess -= cut;
                }
            }
            for (const KnownRow &row : rows)
                if (row.units > 0)
                    std::printf("%s\t%s\t%ld\t%s\n", row.file.c_str(), attribute, row.units, row.reason.c_str());
            if (excess < 0)
                std::printf("%s\t%s\t%ld\tREASON?\n", fileOf(r).c_str(), attribute, -excess);
        }
    }
    std::fflush(stdout);
}

// --- the summary ------------------------------------------------------------------------------------------

void printSummary(const std::vector<FileResult> &results, const Known &known)
{
    std::printf("\nAgreement with LibreOffice over %zu documents:\n", results.size());
    for (const char *attribute : ATTRIBUTES) {
        Tally all;
        for (const FileResult &r : results) {
            const auto found = r.tallies.find(attribute);
            if (found != r.tallies.end()) {
                all.agree += found->second.agree;
                all.total += found->second.total;
            }
        }
        std::printf("  %-11s %6.1f%% (%ld/%ld %s)\n", attribute, all.percent(), all.agree, all.total, UNITS.at(attribute));
    }
    std::map<std::string, std::pair<std::size_t, long>> reasons; // kind -> rows, units
    for (const KnownRow &row : known.rows) {
        const std::string kind = row.reason.substr(0, row.reason.find(':'));
        ++reasons[kind].first;
        reasons[kind].second += row.units;
    }
    std::printf("Recorded reasons (known.tsv):");
    for (const auto &[kind, count] : reasons)
        std::printf(" %s %zu rows (%ld units);", kind.c_str(), count.first, count.second);
    std::printf("\n\nWorst documents per attribute:\n");
    for (const char *attribute : ATTRIBUTES) {
        std::vector<std::pair<double, const FileResult *>> ranked;
        for (const FileResult &r : results) {
            const auto found = r.tallies.find(attribute);
            if (found != r.tallies.end() && found->second.total > 0 && found->second.agree < found->second.total)
                ranked.emplace_back(found->second.percent(), &r);
        }
        std::sort(ranked.begin(), ranked.end(), [](const auto &x, const auto &y) {
            return x.first != y.first ? x.first < y.first : x.second->name < y.second->name;
        });
        std::printf("  %s:", attribute);
        if (ranked.empty())
            std::printf(" all agree");
        for (std::size_t k = 0; k < ranked.size() && k < 5; ++k) {
            const Tally &tally = ranked[k].second->tallies.at(attribute);
            std::printf("%s %s %.1f%% (%ld/%ld)", k ? "," : "", ranked[k].second->name.c_str(), ranked[k].first,
                        tally.agree, tally.total);
        }
        std::printf("\n");
    }
    for (const FileResult &r : results)
        for (const std::string &note : r.notes)
            std::printf("  %s: %s\n", r.name.c_str(), note.c_str());
    // RTF_CORPUS_DETAIL=NAME (or "all") shows the kinds of disagreement of a document.
    const QString detail = qEnvironmentVariable("RTF_CORPUS_DETAIL");
    for (const FileResult &r : results) {
        if (detail != QLatin1String("all") && detail != QString::fromStdString(r.name))
            continue;
        for (const char *attribute : ATTRIBUTES)
            for (const Example &e : rankedExamples(r, attribute))
                std::printf("  %s %s: %s (%ld, first %s)\n", r.name.c_str(), attribute, e.kind.c_str(), e.count, e.where.c_str());
    }
    std::fflush(stdout);
}

// RTF_CORPUS_DUMP=NAME prints our reading of a document, a line a paragraph with its runs of equal
// format, to see what the box shows where it disagrees.
void dump(const Reading &reading)
{
    for (std::size_t i = 0; i < reading.paragraphs.size(); ++i) {
        const Paragraph &p = reading.paragraphs[i];
        std::string line = std::to_string(i + 1) + " " + p.align.toStdString() + (p.list ? " list" : "") + ":";
        std::u32string run;
        for (std::size_t k = 0; k <= p.chars.size(); ++k) {
            const bool same = k > 0 && k < p.chars.size() && p.chars[k].face == p.chars[k - 1].face
                && p.chars[k].font == p.chars[k - 1].font && p.chars[k].bold == p.chars[k - 1].bold
                && p.chars[k].italic == p.chars[k - 1].italic && p.chars[k].underline == p.chars[k - 1].underline;
            if (k > 0 && !same) {
                const Char &c = p.chars[k - 1];
                line += " [" + (c.face + " " + c.font).toStdString() + (c.bold ? " b" : "") + (c.italic ? " i" : "")
                    + (c.underline ? " u" : "") + "] "
                    + QString::fromUcs4(run.data(), static_cast<qsizetype>(run.size())).toStdString();
                run.clear();
            }
            if (k < p.chars.size())
                run.push_back(p.chars[k].ch);
        }
        std::printf("%s\n", line.c_str());
    }
    std::string tables;
    for (std::size_t k = 0; k < reading.tables.size(); ++k)
        tables += " " + std::string(static_cast<std::size_t>(reading.tableDepths[k]), '>') + tableSize(reading.tables[k]);
    std::printf("tables (> per enclosing table):%s\npictures: %d\nlinks: %s\n", tables.c_str(), reading.pictures,
                reading.links.join(QLatin1Char(' ')).toStdString().c_str());
    std::fflush(stdout);
}

TEST(RtfCorpus, EveryDisagreementWithLibreOfficeHasARecordedReason)
{
    const QDir corpus(QStringLiteral(RTF_TEST_DATA "/corpus"));
    const QStringList files = corpus.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no documents in " << corpus.path().toStdString();
    const auto corrections = readCorrections(corpus.filePath(QStringLiteral("corrections.tsv")));
    std::vector<FileResult> results;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString name = file.chopped(4);
        Reading ref;
        QString problem;
        const auto own = corrections.find(name);
        EXPECT_TRUE(readReference(corpus.filePath(QStringLiteral("ref/") + name + QStringLiteral(".json")),
                                  own != corrections.end() ? own->second : FontCorrections(), &ref, &problem))
            << problem.toStdString();
        QFile rtf(corpus.filePath(file));
        ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
        const QByteArray bytes = rtf.readAll();
        QTextDocument document;
        QString error;
        const bool complete = rtfqt::readRtfInto(&document, bytes, &error);
        EXPECT_TRUE(complete || !document.isEmpty()) << "nothing read: " << error.toStdString();
        const Reading ours = readOurs(document);
        if (qEnvironmentVariable("RTF_CORPUS_DUMP") == name)
            dump(ours);
        FileResult result = compare(name.toStdString(), ref, ours);
        if (!complete)
            result.notes.push_back("read stopped: " + error.toStdString());

        QFile text(corpus.filePath(QStringLiteral("ref/") + name + QStringLiteral(".txt")));
        EXPECT_TRUE(text.open(QIODevice::ReadOnly)) << "no text export " << text.fileName().toStdString();
        rtf::Result read;
        const std::string plain = rtf::toPlainText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &read);
        comparePlain(result, plainLines(QString::fromUtf8(text.readAll())), plainLines(QString::fromStdString(plain)));
        if (!read.ok())
            result.notes.push_back("plain text stopped: " + rtf::describe(read));
        results.push_back(std::move(result));
    }
    const Known known = readKnown(corpus.filePath(QStringLiteral("known.tsv")), files);
    printSummary(results, known);
    checkKnown(results, known);
    if (qEnvironmentVariableIntValue("RTF_CORPUS_RECORD") == 1)
        printRecord(results, known);
}

} // namespace
