// The corpus of RTF documents that other programs wrote (tests/data/rtf/corpus/), each read by the
// Qt builder and compared with LibreOffice's reading of it (ref/NAME.json): per character the kind
// of face, bold, italic and underline; per paragraph the alignment and whether it is a list item;
// the tables with their sizes, the pictures, the links, and the text word for word.
//
// The builder does not yet agree everywhere, so disagreements are counted and printed as a summary
// (agreement per attribute over all files, then the worst files per attribute), and the test fails
// only when a document cannot be read at all or its reference is missing.
#include "rtfdocument.h"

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
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x2028 || c == 0x2029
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

void collectTables(QTextFrame *frame, Reading *out)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (QTextTable *table = qobject_cast<QTextTable *>(child))
            out->tables.emplace_back(table->rows(), table->columns());
        collectTables(child, out);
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
            for (char32_t ch : fragment.text().toStdU32String()) {
                if (ch == QChar::ObjectReplacementCharacter)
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
// mostly agree, so that a paragraph differing by a mark or a word is still compared.
std::vector<std::pair<std::size_t, std::size_t>> pairParagraphs(const Reading &ref, const Reading &ours)
{
    std::vector<QString> a;
    std::vector<QString> b;
    for (const Paragraph &p : ref.paragraphs)
        a.push_back(p.key);
    for (const Paragraph &p : ours.paragraphs)
        b.push_back(p.key);
    const auto anchors = lcs(a, b, [](const QString &x, const QString &y) { return x == y; });
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::size_t i0 = 0;
    std::size_t j0 = 0;
    auto fillGap = [&](std::size_t i1, std::size_t j1) {
        std::size_t j = j0;
        for (std::size_t i = i0; i < i1 && j < j1; ++i) {
            const std::u32string x = a[i].toStdU32String();
            for (std::size_t k = j; k < j1 && k < j + 20; ++k) {
                const std::u32string y = b[k].toStdU32String();
                const std::vector<char32_t> xs(x.begin(), x.end());
                const std::vector<char32_t> ys(y.begin(), y.end());
                const std::size_t common = lcs(xs, ys, [](char32_t p, char32_t q) { return p == q; }).size();
                if (2 * common > std::max(xs.size(), ys.size())) {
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
    double percent() const { return total ? 100.0 * static_cast<double>(agree) / static_cast<double>(total) : 100.0; }
};

const char *const ATTRIBUTES[] = {"face", "bold", "italic", "underline", "align", "list",
                                  "paragraphs", "words", "tables", "pictures", "links"};

struct FileResult {
    std::string name;
    std::map<std::string, Tally> tallies;
    std::vector<std::string> notes;
    std::map<std::string, std::vector<std::string>> examples; // a few disagreements per attribute
};

constexpr std::size_t EXAMPLES_PER_ATTRIBUTE = 3;

void example(FileResult &result, const char *attribute, const Paragraph &ref, std::size_t at,
             const QString &theirs, const QString &ours)
{
    std::vector<std::string> &list = result.examples[attribute];
    if (list.size() >= EXAMPLES_PER_ATTRIBUTE)
        return;
    const QString context = ref.key.mid(static_cast<qsizetype>(at) > 20 ? static_cast<qsizetype>(at) - 20 : 0, 50);
    list.push_back("\"" + context.toStdString() + "\": LibreOffice " + theirs.toStdString() + ", ours " + ours.toStdString());
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

FileResult compare(const std::string &name, const Reading &ref, const Reading &ours)
{
    FileResult result;
    result.name = name;
    auto &t = result.tallies;
    const auto pairs = pairParagraphs(ref, ours);
    std::vector<bool> paired(ref.paragraphs.size(), false);
    for (const auto &[i, j] : pairs) {
        paired[i] = true;
        const Paragraph &r = ref.paragraphs[i];
        const Paragraph &o = ours.paragraphs[j];
        t["align"].add(r.align == o.align);
        if (r.align != o.align)
            example(result, "align", r, 0, r.align, o.align);
        t["list"].add(r.list == o.list);
        if (r.list != o.list)
            example(result, "list", r, 0, yesNo(r.list), yesNo(o.list));
        std::vector<std::pair<std::size_t, std::size_t>> chars;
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
                example(result, "face", r, k, x.face + " (" + x.font + ")", y.face + " (" + y.font + ")");
            if (x.bold != y.bold)
                example(result, "bold", r, k, yesNo(x.bold), yesNo(y.bold));
            if (x.italic != y.italic)
                example(result, "italic", r, k, yesNo(x.italic), yesNo(y.italic));
            if (x.underline != y.underline)
                example(result, "underline", r, k, yesNo(x.underline), yesNo(y.underline));
        }
    }
    for (std::size_t i = 0; i < paired.size(); ++i) {
        t["paragraphs"].add(paired[i]);
        if (!paired[i])
            example(result, "paragraphs", ref.paragraphs[i], 0, QStringLiteral("has it"), QStringLiteral("has no such paragraph"));
    }

    // Words: the ones in order in both, over LibreOffice's count (or ours, when we have more).
    const std::vector<QString> refWords = words(ref);
    const std::vector<QString> ourWords = words(ours);
    std::size_t common = 0;
    {
        // Word by word per paired paragraph keeps each run of the quadratic search small.
        for (const auto &[i, j] : pairs) {
            const QStringList x = ref.paragraphs[i].key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QStringList y = ours.paragraphs[j].key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const std::vector<QString> a(x.begin(), x.end());
            const std::vector<QString> b(y.begin(), y.end());
            common += lcs(a, b, [](const QString &p, const QString &q) { return p == q; }).size();
        }
    }
    Tally &w = t["words"];
    w.agree = static_cast<long>(common);
    w.total = static_cast<long>(std::max(refWords.size(), ourWords.size()));

    auto sameSizes = [](const std::pair<int, int> &x, const std::pair<int, int> &y) { return x == y; };
    Tally &tables = t["tables"];
    tables.agree = static_cast<long>(lcs(ref.tables, ours.tables, sameSizes).size());
    tables.total = static_cast<long>(std::max(ref.tables.size(), ours.tables.size()));
    Tally &pictures = t["pictures"];
    pictures.agree = std::min(ref.pictures, ours.pictures);
    pictures.total = std::max(ref.pictures, ours.pictures);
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
    Tally &linkTally = t["links"];
    linkTally.agree = static_cast<long>(lcs(refLinks, ourLinks, [](const QString &x, const QString &y) { return x == y; }).size());
    linkTally.total = static_cast<long>(std::max(refLinks.size(), ourLinks.size()));
    for (std::size_t k = 0, shown = 0; k < std::max(refLinks.size(), ourLinks.size()) && shown < EXAMPLES_PER_ATTRIBUTE; ++k) {
        const QString x = k < refLinks.size() ? refLinks[k] : QStringLiteral("(none)");
        const QString y = k < ourLinks.size() ? ourLinks[k] : QStringLiteral("(none)");
        if (x != y) {
            result.examples["links"].push_back("link " + std::to_string(k + 1) + ": LibreOffice " + x.toStdString()
                                               + ", ours " + y.toStdString());
            ++shown;
        }
    }

    if (ref.tables != ours.tables)
        result.notes.push_back("tables: LibreOffice " + std::to_string(ref.tables.size()) + ", ours "
                               + std::to_string(ours.tables.size()));
    if (ref.pictures != ours.pictures)
        result.notes.push_back("pictures: LibreOffice " + std::to_string(ref.pictures) + ", ours "
                               + std::to_string(ours.pictures));
    return result;
}

void printSummary(const std::vector<FileResult> &results)
{
    std::printf("\nAgreement with LibreOffice over %zu documents:\n", results.size());
    const std::map<std::string, const char *> unit = {
        {"face", "chars"}, {"bold", "chars"}, {"italic", "chars"}, {"underline", "chars"},
        {"align", "paragraphs"}, {"list", "paragraphs"}, {"paragraphs", "paired"}, {"words", "words"},
        {"tables", "tables"}, {"pictures", "pictures"}, {"links", "links"}};
    for (const char *attribute : ATTRIBUTES) {
        Tally all;
        for (const FileResult &r : results) {
            const auto found = r.tallies.find(attribute);
            if (found != r.tallies.end()) {
                all.agree += found->second.agree;
                all.total += found->second.total;
            }
        }
        std::printf("  %-10s %6.1f%% (%ld/%ld %s)\n", attribute, all.percent(), all.agree, all.total, unit.at(attribute));
    }
    std::printf("\nWorst documents per attribute:\n");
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
    // RTF_CORPUS_DETAIL=NAME (or "all") shows where a document disagrees.
    const QString detail = qEnvironmentVariable("RTF_CORPUS_DETAIL");
    for (const FileResult &r : results) {
        if (detail != QLatin1String("all") && detail != QString::fromStdString(r.name))
            continue;
        for (const auto &[attribute, list] : r.examples)
            for (const std::string &line : list)
                std::printf("  %s %s: %s\n", r.name.c_str(), attribute.c_str(), line.c_str());
    }
    std::fflush(stdout);
}

TEST(RtfCorpus, EveryDocumentIsReadAndComparedWithLibreOffice)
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
        QTextDocument document;
        QString error;
        const bool complete = rtfqt::readRtfInto(&document, rtf.readAll(), &error);
        EXPECT_TRUE(complete || !document.isEmpty()) << "nothing read: " << error.toStdString();
        FileResult result = compare(name.toStdString(), ref, readOurs(document));
        if (!complete)
            result.notes.push_back("read stopped: " + error.toStdString());
        results.push_back(std::move(result));
    }
    printSummary(results);
}

} // namespace
