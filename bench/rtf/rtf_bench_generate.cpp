// Writes a large, realistic RTF document and, beside it, the plain text it must read as: font and
// colour tables, a stylesheet and an information group, paragraphs of Spanish prose with accents as
// \'hh escapes, Greek, Cyrillic (some through a Cyrillic font's \'hh), CJK and emoji as \uN with
// fallbacks, bold and italic groups, hyperlink fields, tabs, line breaks, tables and small pictures.
// With --escapes, most characters are escapes instead: a document in Cyrillic and Greek written as
// \uN with fallbacks and \'hh, Spanish with its accents, more tables and fields; the text scan's
// hardest common case.
// usage: rtf_bench_generate [--escapes] MEGABYTES OUT.rtf OUT.txt
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A small deterministic generator, so every run writes the same document.
struct Random {
    // The seed must not be zero: the shifts and exclusive-ors in next() would then return zero for
    // ever.
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    // Each call advances the one shared state, so adding, dropping or reordering a draw anywhere
    // changes everything written after it.
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 11);
    }
    // Gives 0 to n - 1 by remainder; n must not be zero, so the word lists below may not be empty.
    std::size_t below(std::size_t n) { return next() % n; }
};

const std::vector<std::string_view> SPANISH = {
    "el", "la", "de", "que", "y", "en", "un", "una", "los", "las", "por", "con", "para", "como", "más",
    "también", "información", "sustancia", "categoría", "descripción", "después", "según", "así", "aquí",
    "está", "están", "niño", "año", "señal", "pequeño", "compañía", "corazón", "camión", "útil", "último",
    "pingüino", "vergüenza", "¿qué?", "¡atención!", "«precio»", "efecto", "riesgo", "dosis", "legal",
    "médico", "público", "análisis", "estudio", "cuerpo", "mente", "duración", "síntoma", "tolerancia",
};
const std::vector<std::string_view> GREEK = {"Καλημέρα", "κόσμε", "ουσία", "δόση", "αβγδε"};
// These words keep to U+0410 to U+044F, the range cyrillicRtf can map; a letter outside it, such
// as ё, would come out there as a question mark while the plain text kept the letter.
const std::vector<std::string_view> CYRILLIC = {"Привет", "мир", "вещество", "доза", "риск", "эффект"};
const std::vector<std::string_view> CJK = {"日本語", "中文文本", "한국어", "物質", "情報"};
const std::vector<std::string_view> EMOJI = {"😀", "🎲", "💊", "❤", "🌿"};

// Decodes one UTF-8 character at `i` and moves `i` past it.
char32_t decode(std::string_view s, std::size_t &i)
{
    // The lead byte tells how many continuation bytes follow, each adding six bits: for é, C3 A9,
    // 0xC3 & 0x1F is 3, and 3 << 6 joined with 0x29 gives 0xE9. Nothing checks the input, so it
    // must be complete, valid UTF-8.
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++i;
    while (extra-- > 0)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

void unicodeEscape(std::string &out, char32_t cp)
{
    auto one = [&out](unsigned unit) {
        const int value = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
        out += "\\u" + std::to_string(value) + "\\'3f";
    };
    if (cp >= 0x10000) {
        cp -= 0x10000;
        one(0xD800 + (cp >> 10));
        one(0xDC00 + (cp & 0x3FF));
    } else {
        one(cp);
    }
}

// RTF for a UTF-8 word in a Western font: ASCII as is, Latin-1 as \'hh, the rest as \uN.
std::string westernRtf(std::string_view word)
{
    std::string out;
    for (std::size_t i = 0; i < word.size();) {
        const char32_t cp = decode(word, i);
        // These three are RTF syntax and need a backslash to be read as text.
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp >= 0xA0 && cp <= 0xFF) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", static_cast<unsigned>(cp));
            out += hex;
        } else {
            unicodeEscape(out, cp);
        }
    }
    return out;
}

// RTF for a Cyrillic word in font 1 (\fcharset204): code page 1251 bytes as \'hh.
std::string cyrillicRtf(std::string_view word)
{
    // The space only ends the control word and is not text; the closing brace brings back the font
    // in force before.
    std::string out = "{\\f1 ";
    for (std::size_t i = 0; i < word.size();) {
        const char32_t cp = decode(word, i);
        // Code page 1251 holds А to я in Unicode order from 0xC0 to 0xFF, so an offset is enough:
        // П, U+041F, becomes 0xCF.
        const unsigned byte = cp >= 0x410 && cp <= 0x44F ? cp - 0x410 + 0xC0 : '?';
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\'%02x", byte);
        out += hex;
    }
    return out + "}";
}

// How often each kind of word comes, out of 100 (the rest are emoji), and how often tables and
// fields do.
struct Mix {
    std::size_t spanish;
    std::size_t greek;
    std::size_t cyrillic;
    std::size_t cjk;
    std::size_t styleOutOf;   // of this many Spanish words, one is bold, one italic, one underlined
    std::size_t tableOneIn;   // blocks
    std::size_t fieldOneIn;   // words
};
constexpr Mix PROSE = {80, 5, 7, 5, 20, 15, 40};
constexpr Mix ESCAPES = {60, 10, 25, 4, 6, 2, 5};

struct Writer {
    std::string rtf;
    std::string text;
    Random random;
    Mix mix = PROSE;

    void word(bool first)
    {
        if (!first) {
            rtf += ' ';
            text += ' ';
        }
        const std::size_t kind = random.below(100);
        std::string_view w;
        if (kind < mix.spanish) {
            w = SPANISH[random.below(SPANISH.size())];
            const std::size_t style = random.below(mix.styleOutOf);
            if (style == 0)
                rtf += "{\\b " + westernRtf(w) + "}";
            else if (style == 1)
                rtf += "{\\i " + westernRtf(w) + "}";
            else if (style == 2)
                rtf += "{\\cf2\\ul " + westernRtf(w) + "}";
            else
                rtf += westernRtf(w);
        } else if (kind < mix.spanish + mix.greek) {
            w = GREEK[random.below(GREEK.size())];
            rtf += westernRtf(w);
        } else if (kind < mix.spanish + mix.greek + mix.cyrillic) {
            w = CYRILLIC[random.below(CYRILLIC.size())];
            rtf += random.below(2) ? cyrillicRtf(w) : westernRtf(w);
        } else if (kind < mix.spanish + mix.greek + mix.cyrillic + mix.cjk) {
            w = CJK[random.below(CJK.size())];
            rtf += westernRtf(w);
        } else {
            w = EMOJI[random.below(EMOJI.size())];
            rtf += westernRtf(w);
        }
        text += w;
    }

    void paragraph()
    {
        rtf += "\\pard\\plain\\f0\\fs22\\sa120 ";
        const std::size_t words = 20 + random.below(60);
        for (std::size_t i = 0; i < words; ++i) {
            word(i == 0);
            if (random.below(mix.fieldOneIn) == 0) {
                rtf += " {\\field{\\*\\fldinst HYPERLINK \"https://example.org/ficha\"}{\\fldrslt {\\ul\\cf2 ficha}}}";
                text += " ficha";
            } else if (random.below(60) == 0) {
                rtf += "\\tab";
                text += "\t";
            } else if (random.below(80) == 0) {
                rtf += "\\line";
                text += "\n";
                rtf += '\n';
                word(true);
            }
            if (i % 12 == 11)
                rtf += "\r\n";   // writers wrap long lines; bare line ends are not text
        }
        if (random.below(10) == 0)
            rtf += "{\\*\\shppict{\\pict\\pngblip\\picw16\\pich16 89504e470d0a1a0a0000000d49484452}}";
        rtf += "\\par\r\n";
        text += "\n";
    }

    void table()
    {
        // Two to five rows.
        const std::size_t rows = 2 + random.below(4);
        for (std::size_t r = 0; r < rows; ++r) {
            // The three \cellx edges must match the three cells written by the loop below.
            rtf += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\r\n";
            for (int c = 0; c < 3; ++c) {
                rtf += "\\pard\\intbl\\plain\\f0\\fs20 ";
                word(true);
                word(false);
                rtf += "\\cell";
                // Cells are parted by tabs and a row ends in a line end, so the last \cell adds
                // nothing here: a row reads as "a b", tab, "c d", tab, "e f", newline.
                text += c < 2 ? "\t" : "";
            }
            rtf += "\\row\r\n";
            text += "\n";
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    const bool escapes = argc == 5 && std::string_view(argv[1]) == "--escapes";
    if (argc != 4 && !escapes) {
        std::fprintf(stderr, "usage: rtf_bench_generate [--escapes] MEGABYTES OUT.rtf OUT.txt\n");
        return 1;
    }
    argv += escapes;
    const double megabytes = std::atof(argv[1]);
    const std::size_t target = static_cast<std::size_t>(megabytes * 1024 * 1024);

    Writer w;
    w.mix = escapes ? ESCAPES : PROSE;
    w.rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1034\r\n"
            "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset204 Arial Cyr;}"
            "{\\f2\\froman\\fcharset0 Times New Roman;}{\\f3\\froman\\fcharset2 Symbol;}}\r\n"
            "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue192;\\red255\\green0\\blue0;}\r\n"
            "{\\stylesheet{\\s0\\f0\\fs22 Normal;}{\\s1\\f0\\fs32\\b heading 1;}}\r\n"
            "{\\info{\\title Documento de prueba}{\\author Banco de pruebas}}\r\n";
    while (w.rtf.size() < target) {
        if (w.random.below(w.mix.tableOneIn) == 0)
            w.table();
        else
            w.paragraph();
    }
    w.rtf += "}\r\n";

    std::FILE *rtfFile = std::fopen(argv[2], "wb");
    std::FILE *textFile = std::fopen(argv[3], "wb");
    if (!rtfFile || !textFile) {
        std::fprintf(stderr, "rtf_bench_generate: cannot write the output files\n");
        return 1;
    }
    std::fwrite(w.rtf.data(), 1, w.rtf.size(), rtfFile);
    std::fwrite(w.text.data(), 1, w.text.size(), textFile);
    std::fclose(rtfFile);
    std::fclose(textFile);
    return 0;
}
