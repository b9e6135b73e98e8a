// Real documents from independent writers, their text compared word by word with what an independent
// reader makes of them at test time, and rtf2text run as a program.
//
// The readers packaged in Debian each misread some of these files, so every document names the one
// that reads it right:
// - unrtf: its text output drops every \u character, so we take its HTML output, where each
//   character comes as a numeric reference or as a named entity of unrtf's html.conf, and decode it
//   with the table read from that same html.conf. unrtf drops raw 8-bit bytes, and after a \uN
//   whose fallback is a plain character it loses the rest of the word.
// - pandoc's RTF reader: reads raw 8-bit text, but breaks characters beyond U+FFFF and also loses
//   the character after a \uN? fallback.
// - the source: for pandoc's own RTF, which both readers above misread, the Markdown it was written
//   from, rendered as plain text by pandoc.
#include "process.h"
#include "rtfplaintext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CommandRun {
    int status = -1; // the exit status, or -1 when the program was killed or did not end in time
    std::string out;
    std::string err;
};

// Runs a program with `input` on its stdin and its stdout and stderr captured apart.
CommandRun runCommand(const std::vector<std::string> &argv, const std::string &input = {})
{
    const SeparateRunResult raw = runProcessWithInput(argv, {}, input, std::chrono::seconds(60));
    CommandRun run;
    run.status = raw.status && WIFEXITED(*raw.status) ? WEXITSTATUS(*raw.status) : -1;
    run.out = raw.out;
    run.err = raw.err;
    return run;
}

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Entity name -> code point, from unrtf's html.conf: a line holding a character number (or one of
// its named "chars." keys) is followed by the indented line unrtf writes for that character.
std::map<std::string, char32_t> unrtfEntities()
{
    const fs::path conf = fs::path(UNRTF_PROGRAM).parent_path().parent_path() / "share/unrtf/html.conf";
    const std::map<std::string, char32_t> named = {
        {"chars.right_quote", 0x2019}, {"chars.left_quote", 0x2018}, {"chars.right_dbl_quote", 0x201D},
        {"chars.left_dbl_quote", 0x201C}, {"chars.endash", 0x2013}, {"chars.emdash", 0x2014},
        {"chars.bullet", 0x2022}, {"chars.lessthan", '<'}, {"chars.greaterthan", '>'}, {"chars.amp", '&'},
        {"chars.copyright", 0xA9}, {"chars.trademark", 0x2122}, {"chars.nonbreaking_space", 0xA0},
    };
    std::map<std::string, char32_t> entities;
    std::istringstream lines(readFile(conf));
    std::string line;
    char32_t key = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != '\t' && line[0] != ' ') {
            key = 0;
            if (line.find_first_not_of("0123456789") == std::string::npos)
                key = static_cast<char32_t>(std::stoul(line));
            else if (const auto it = named.find(line); it != named.end())
                key = it->second;
            continue;
        }
        const auto amp = line.find('&');
        const auto semi = line.find(';', amp);
        if (key && amp != std::string::npos && semi != std::string::npos && line[amp + 1] != '#')
            entities.emplace(line.substr(amp + 1, semi - amp - 1), key);
    }
    return entities;
}

// The text of unrtf's HTML: tags become blanks, references become the characters they stand for.
std::string htmlText(const std::string &html, const std::map<std::string, char32_t> &entities)
{
    std::string body = html;
    if (const auto start = body.find("<body"); start != std::string::npos)
        body = body.substr(start);
    std::string out;
    char32_t high = 0;
    for (std::size_t i = 0; i < body.size();) {
        if (body.compare(i, 4, "<!--") == 0) {
            const auto end = body.find("-->", i);
            i = end == std::string::npos ? body.size() : end + 3;
            out += ' ';
        } else if (body[i] == '<') {
            // Inline tags (<b>, <font>, <span>) sit inside words; only block tags separate them.
            const auto end = body.find('>', i);
            std::string tag = body.substr(i + 1, (end == std::string::npos ? body.size() : end) - i - 1);
            if (!tag.empty() && tag[0] == '/')
                tag.erase(0, 1);
            tag = tag.substr(0, tag.find_first_of(" \t\n/"));
            static const std::vector<std::string> blocks = {"br", "p", "div", "td", "th", "tr", "table", "li",
                                                            "ul", "ol", "hr", "body", "center", "h1", "h2", "h3"};
            if (std::find(blocks.begin(), blocks.end(), tag) != blocks.end())
                out += ' ';
            i = end == std::string::npos ? body.size() : end + 1;
        } else if (body[i] == '&') {
            const auto semi = body.find(';', i);
            const std::string name = body.substr(i + 1, semi - i - 1);
            char32_t cp = 0xFFFD;
            if (!name.empty() && name[0] == '#')
                cp = static_cast<char32_t>(std::stoul(name.substr(1)));
            else if (const auto it = entities.find(name); it != entities.end())
                cp = it->second;
            i = semi + 1;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                high = cp;
                continue;
            }
            if (cp >= 0xDC00 && cp <= 0xDFFF && high)
                cp = 0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00);
            high = 0;
            appendUtf8(out, cp);
        } else {
            out += body[i++];
        }
    }
    return out;
}

// Words: runs of characters between ASCII blanks and no-break spaces.
std::vector<std::string> words(std::string text)
{
    for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;)
        text.replace(at, 2, " ");
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        out.push_back(word);
    return out;
}

std::string joined(const std::vector<std::string> &list)
{
    std::string out;
    for (const auto &w : list)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// ---------------------------------------------------------------------------------------------

enum class Reference { Unrtf, PandocRtf, PandocSource };

struct Fixture {
    std::string name;
    std::string file;
    Reference reference;
    std::string source;                     // Reference::PandocSource: the Markdown file
    std::vector<std::string> mustContain;   // characters the document was written to carry
};

void PrintTo(const Fixture &row, std::ostream *out)
{
    *out << row.name;
}

// The words of the reference reading; table rules ("-----") of pandoc's plain output are layout.
std::vector<std::string> referenceWords(const Fixture &fixture, const fs::path &path)
{
    CommandRun run;
    std::string text;
    switch (fixture.reference) {
    case Reference::Unrtf:
        run = runCommand({UNRTF_PROGRAM, "--html", path.string()});
        text = htmlText(run.out, unrtfEntities());
        break;
    case Reference::PandocRtf:
        run = runCommand({PANDOC_PROGRAM, "-f", "rtf", "-t", "plain", "--wrap=none", path.string()});
        text = run.out;
        break;
    case Reference::PandocSource:
        run = runCommand({PANDOC_PROGRAM, "-f", "markdown", "-t", "plain", "--wrap=none",
                          (fs::path(RTF_TEST_DATA) / fixture.source).string()});
        text = run.out;
        break;
    }
    EXPECT_EQ(run.status, 0) << "the reference reader failed (Debian packages unrtf and pandoc): " << run.err;
    std::vector<std::string> list = words(text);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::string &w) { return w.find_first_not_of('-') == std::string::npos; }),
               list.end());
    return list;
}

class RealDocument : public testing::TestWithParam<Fixture> {};

TEST_P(RealDocument, ReadsLikeAnIndependentReader)
{
    const char *reference = GetParam().reference == Reference::Unrtf ? UNRTF_PROGRAM : PANDOC_PROGRAM;
    if (access(reference, X_OK) != 0)
        GTEST_SKIP() << reference << " is not installed (Debian packages unrtf and pandoc)";
    const fs::path path = fs::path(RTF_TEST_DATA) / GetParam().file;
    const std::string rtfBytes = readFile(path);
    ASSERT_FALSE(rtfBytes.empty()) << path;

    rtf::Result result;
    const std::string ours = rtf::toPlainText(rtfBytes, &result);
    EXPECT_TRUE(result.ok()) << rtf::describe(result);
    for (const std::string &piece : GetParam().mustContain)
        EXPECT_NE(ours.find(piece), std::string::npos) << piece;

    EXPECT_EQ(joined(words(ours)), joined(referenceWords(GetParam(), path)));
}

const Fixture FIXTURES[] = {
    {"LibreOfficeAgainstUnrtf", "libreoffice-muestra.rtf", Reference::Unrtf, "",
     {"pingüino", "«¿Dónde", "“Comillas curvas”", "‘simples’", "—", "–", "…", "Καλημέρα", "Привет", "日本語", "한국어",
      "😀", "🇪🇸", "Café\tEstimulante\t1,50 €\n", "un enlace"}},
    {"PandocAgainstItsSource", "pandoc-muestra.rtf", Reference::PandocSource, "muestra.md",
     {"pingüino", "«¿Dónde", "“Comillas curvas”", "‘simples’", "—", "–", "…", "Καλημέρα", "Привет", "日本語", "한국어",
      "😀", "🇪🇸", "Café\tEstimulante\t1,50 €\n", "un enlace"}},
    {"EnscriptAgainstPandoc", "enscript-poema.rtf", Reference::PandocRtf, "", {"Con diez cañones por banda,\n", "¿Qué es la vida?", "¡señor!", "Pingüino"}},
};

INSTANTIATE_TEST_SUITE_P(Writers, RealDocument, testing::ValuesIn(FIXTURES),
                         [](const testing::TestParamInfo<Fixture> &info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// rtf2text as a program

TEST(Rtf2text, PrintsTheGuideDocument)
{
    const CommandRun run = runCommand({RTF2TEXT_PROGRAM, RTF_GUIDE_DOCUMENT});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "descripcion\n");
    EXPECT_EQ(run.err, "");
}

TEST(Rtf2text, ReadsStandardInput)
{
    const CommandRun run = runCommand({RTF2TEXT_PROGRAM}, "{\\rtf1 caf\\u233?}");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "café\n");
}

TEST(Rtf2text, BadDocumentGivesStatusOneAndTheTextBeforeTheFault)
{
    const CommandRun run = runCommand({RTF2TEXT_PROGRAM, "-"}, "{\\rtf1 abc\\par de");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "abc\nde\n");
    EXPECT_EQ(run.err, "rtf2text: standard input: the document ends too early: unclosed group or cut escape at byte 17\n");
}

TEST(Rtf2text, NotRtfAndMissingFileGiveStatusOne)
{
    const CommandRun notRtf = runCommand({RTF2TEXT_PROGRAM}, "hola");
    EXPECT_EQ(notRtf.status, 1);
    EXPECT_EQ(notRtf.out, "");
    EXPECT_NE(notRtf.err.find("not an RTF document"), std::string::npos) << notRtf.err;

    const CommandRun missing = runCommand({RTF2TEXT_PROGRAM, "/nonexistent/file.rtf"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "rtf2text: /nonexistent/file.rtf: No such file or directory\n");
}

// A document of a few megabytes is read in parts by several threads unless -j 1 says otherwise;
// the text is the same either way. The LibreOffice document many times over, each copy in a group
// of its own, makes one.
TEST(Rtf2text, ReadsALongDocumentTheSameWithAnyNumberOfThreads)
{
    const std::string sample = readFile(fs::path(RTF_TEST_DATA) / "libreoffice-muestra.rtf");
    const auto end = sample.rfind('}');
    ASSERT_EQ(sample.rfind("{\\rtf1", 0), 0u);
    ASSERT_NE(end, std::string::npos);
    std::string document = "{\\rtf1\\ansi\\ansicpg1252";
    while (document.size() < 3 * 1024 * 1024)
        document += "{" + sample.substr(6, end - 6) + "}\r\n";
    document += "}";

    const fs::path path = fs::temp_directory_path() / ("rtf2text_long_" + std::to_string(::getpid()) + ".rtf");
    std::ofstream(path, std::ios::binary) << document;
    const CommandRun one = runCommand({RTF2TEXT_PROGRAM, "-j", "1", path.string()});
    const CommandRun every = runCommand({RTF2TEXT_PROGRAM, path.string()});
    const CommandRun three = runCommand({RTF2TEXT_PROGRAM, "-j3", path.string()});
    fs::remove(path);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_GT(one.out.size(), 100u * 1024u);
    EXPECT_EQ(one.out, rtf::toPlainText(document));
    EXPECT_TRUE(every.status == 0 && every.out == one.out) << every.err;
    EXPECT_TRUE(three.status == 0 && three.out == one.out) << three.err;
}

struct ThreadOption {
    const char *name;
    const char *arguments;
    const char *error;   // the start of the message, or empty when the option is right
};

class Rtf2textThreads : public testing::TestWithParam<ThreadOption> {};

TEST_P(Rtf2textThreads, AreCheckedBeforeReading)
{
    std::vector<std::string> argv = {RTF2TEXT_PROGRAM};
    std::istringstream arguments(GetParam().arguments);
    for (std::string argument; arguments >> argument;)
        argv.push_back(argument);
    argv.push_back(RTF_GUIDE_DOCUMENT);
    const CommandRun run = runCommand(argv);
    if (*GetParam().error == '\0') {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "descripcion\n");
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(GetParam().error, 0), 0u) << run.err;
    }
}

const ThreadOption THREAD_OPTIONS[] = {
    {"Separate", "-j 2", ""},
    {"Joined", "-j16", ""},
    {"Zero", "-j 0", "rtf2text: -j wants a number of threads from 1 to 1024, not '0'"},
    {"NotANumber", "-j x", "rtf2text: -j wants a number of threads from 1 to 1024, not 'x'"},
    {"Negative", "-j -2", "rtf2text: -j wants a number of threads from 1 to 1024, not '-2'"},
    {"TooMany", "-j 99999999999999999999", "rtf2text: -j wants a number of threads from 1 to 1024"},
    {"TrailingLetters", "-j 4x", "rtf2text: -j wants a number of threads from 1 to 1024, not '4x'"},
    {"TwoFiles", "-j 2 a.rtf", "usage: rtf2text"},
};
INSTANTIATE_TEST_SUITE_P(Options, Rtf2textThreads, testing::ValuesIn(THREAD_OPTIONS),
                         [](const testing::TestParamInfo<ThreadOption> &info) { return info.param.name; });

} // namespace
