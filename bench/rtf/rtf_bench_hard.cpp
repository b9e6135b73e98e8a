// Writes RTF documents that are hard to read in parts: the state where a part starts is set far
// from it, or the text sits inside one group that spans the document, or paragraphs and table cells
// are so short that their events outweigh their bytes, or there is so little but plain text that
// handing on what a helper read costs about as much as reading it, or all of it is on one line, as
// some writers put a paragraph or a whole document. The benchmark reads them with threads and with
// one, to show what reading in parts costs where it does not pay.
// usage: rtf_bench_hard KIND MEGABYTES OUT.rtf
//   KIND: wrapped, bold-from-middle, skip-count-toggles, one-skipped-group, tiny-table-cells, deep-groups,
//         plain-prose, one-line; pieces-in-order, pieces-shuffled (the same pieces of text, escapes,
//         groups and words in a fixed order and in one drawn at random, with a fixed seed)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char HEADER[] = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                      "{\\f1\\fswiss\\fcharset204 Arial Cyr;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n";

// Appends `piece` to `out` until `out` is `size` bytes long or more.
void fill(std::string &out, const std::string &piece, std::size_t size)
{
    while (out.size() < size)
        out += piece;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: rtf_bench_hard KIND MEGABYTES OUT.rtf\n");
        return 1;
    }
    const std::string kind = argv[1];
    const std::size_t size = static_cast<std::size_t>(std::atof(argv[2]) * 1024 * 1024);
    std::string doc = HEADER;
    if (kind == "wrapped") {
        doc += "{";
        fill(doc, "\\pard\\plain\\f0\\fs22 caf\\'e9 {\\b negrita} \\u1074\\'3f\\par\r\n", size);
        doc += "}";
    } else if (kind == "bold-from-middle") {
        fill(doc, "normal\\par ", size / 2);
        doc += "\\b ";
        fill(doc, "negrita\\par ", size);
    } else if (kind == "skip-count-toggles") {
        fill(doc, "\\uc2 \\u233\\'e9\\'e9 x\\uc0 \\u233 y\\uc1 \\u233?z ", size);
    } else if (kind == "one-skipped-group") {
        doc += "antes{\\*\\cosa ";
        fill(doc, "{x}\\par y\\'e9 ", size);
        doc += "}despues";
    } else if (kind == "tiny-table-cells") {
        doc += "\\trowd\\cellx1000\\cellx2000 ";
        fill(doc, "\\intbl uno\\cell {\\b dos}\\par tres\\cell\\row ", size);
        doc += "\\pard fin";
    } else if (kind == "deep-groups") {
        fill(doc, std::string(40, '{') + "\\i hondo" + std::string(40, '}') + " ", size);
    } else if (kind == "plain-prose") {
        fill(doc, "La dosis habitual se toma con agua, lejos de las comidas, y nunca junto con alcohol ni con "
                  "otros medicamentos que el prospecto desaconseje.\\par\r\n", size);
    } else if (kind == "pieces-in-order" || kind == "pieces-shuffled") {
        static const char *const PIECES[] = {"texto ", "\\'e9", "m\\'e1s ", "{\\b dosis} ", "\\u1074\\'3f", "\\f1 ", "\\f0 ",
                                             "{\\i y} ", "agua\\par\r\n"};
        std::vector<const char *> order;
        for (std::size_t k = 0, bytes = doc.size(); bytes < size; ++k) {
            order.push_back(PIECES[k % std::size(PIECES)]);
            bytes += std::strlen(order.back());
        }
        if (kind == "pieces-shuffled") {
            std::mt19937 random(15);
            std::shuffle(order.begin(), order.end(), random);
        }
        for (const char *piece : order)
            doc += piece;
    } else if (kind == "one-line") {
        fill(doc, "La dosis habitual se toma con agua, lejos de las comidas, y nunca con alcohol. ", size);
    } else {
        std::fprintf(stderr, "rtf_bench_hard: unknown kind '%s'\n", argv[1]);
        return 1;
    }
    doc += "}";
    std::FILE *out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(doc.data(), 1, doc.size(), out) != doc.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "rtf_bench_hard: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
