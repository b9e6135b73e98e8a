// Fuzz target: any bytes through the RTF reader, with a handler that checks what every event promises
// (valid UTF-8 text, runs never empty, offsets within the input), and with the plain-text handler
// with the text scan (both ways it finds the bytes it looks at), token by token and in parts read by
// several threads, which must all agree.
#include "rtfplaintext.h"
#include "rtfreader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

class CheckingHandler : public rtf::Handler {
public:
    explicit CheckingHandler(std::size_t inputSize) : m_inputSize(inputSize) {}

    int text(std::string_view utf8, const rtf::CharProps &) override
    {
        if (utf8.empty() || !validUtf8(utf8) || utf8.find_first_of("\r\n") != std::string_view::npos)
            std::abort();
        return 0;
    }
    int paragraphEnd(const rtf::ParaProps &) override { return 0; }
    int tabStops(const std::vector<rtf::TabStop> &stops) override
    {
        if (stops.empty() || stops.size() > rtf::MAX_TAB_STOPS)
            std::abort();
        for (const rtf::TabStop &stop : stops) {
            if (stop.kind > rtf::TabKind::Bar || stop.leader > rtf::TabLeader::Equals)
                std::abort();
        }
        return 0;
    }
    int rowStart(int cells) override
    {
        if (cells < 1 || ++m_rows > 32)
            std::abort();
        return 0;
    }
    // Rows nest and close in order, a cell ends only in an open row, and a definition stays bounded.
    int cellEnd(const rtf::ParaProps &) override
    {
        if (m_rows < 1)
            std::abort();
        return 0;
    }
    int rowEnd() override
    {
        if (--m_rows < 0)
            std::abort();
        return 0;
    }
    int rowDefinition(const rtf::RowDefinition &row) override
    {
        if (row.cells.size() > 1000 || row.nesting < 1 || row.nesting > 32)
            std::abort();
        return 0;
    }
    int end(const rtf::ParaProps &) override
    {
        if (m_ended)
            std::abort();
        m_ended = true;
        return 0;
    }
    // A picture's data is never longer than the input it came from.
    int picture(const rtf::PictureInfo &, std::string_view data) override
    {
        if (data.size() > m_inputSize || m_ended)
            std::abort();
        return 0;
    }

private:
    std::size_t m_inputSize;
    bool m_ended = false;
    int m_rows = 0;
};

// The pictures alone, as one checksum of their properties and data in order.
class PictureTally : public rtf::Handler {
public:
    std::uint64_t sum = 0;
    int text(std::string_view, const rtf::CharProps &) override { return 0; }
    int paragraphEnd(const rtf::ParaProps &) override { return 0; }
    int picture(const rtf::PictureInfo &info, std::string_view data) override
    {
        const int fields[] = {static_cast<int>(info.kind), info.wmfMapMode, info.picw, info.pich, info.picwgoal, info.pichgoal,
                              info.scalex, info.scaley, info.bitsPerPixel, info.planes, info.widthBytes, static_cast<int>(data.size())};
        for (int field : fields)
            add(static_cast<std::uint32_t>(field));
        for (unsigned char c : data)
            add(c);
        return 0;
    }

private:
    void add(std::uint64_t value) { sum = (sum ^ value) * 1099511628211u + 1; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    CheckingHandler checker(size);
    const rtf::Result checked = rtf::read(input, checker);
    if (checked.offset > size)
        std::abort();

    // The same document read token by token, and with the portable text scan, must give the same
    // text and the same result.
    rtf::PlainTextHandler scanned;
    const rtf::Result scanResult = rtf::read(input, scanned);
    rtf::PlainTextHandler tokens;
    const rtf::Result tokenResult = rtf::read(input, tokens, rtf::ReadOptions{.textScan = false});
    if (scanResult.status != checked.status || scanResult.offset != checked.offset || !validUtf8(scanned.text()))
        std::abort();
    if (tokenResult.status != scanResult.status || tokenResult.offset != scanResult.offset
        || tokens.text() != scanned.text())
        std::abort();
    rtf::PlainTextHandler portable;
    const rtf::Result portableResult = rtf::read(input, portable, rtf::ReadOptions{.wideScan = false});
    if (portableResult.status != scanResult.status || portableResult.offset != scanResult.offset || portable.text() != scanned.text())
        std::abort();

    // The scan leaves the last bytes before the input's end to the tokens: with line ends after
    // the input, the scan reads all of it, both ways, and the tokens must agree with it there too.
    const std::string roomy = std::string(input) + std::string(80, '\n');
    rtf::PlainTextHandler roomyTokens;
    const rtf::Result roomyTokenResult = rtf::read(roomy, roomyTokens, rtf::ReadOptions{.textScan = false});
    for (const bool wide : {true, false}) {
        rtf::PlainTextHandler roomyScanned;
        const rtf::Result roomyResult = rtf::read(roomy, roomyScanned, rtf::ReadOptions{.wideScan = wide});
        if (roomyResult.status != roomyTokenResult.status || roomyResult.offset != roomyTokenResult.offset
            || roomyScanned.text() != roomyTokens.text())
            std::abort();
    }

    // And read in parts of a few bytes each, most of them begun from a guessed state, saying how
    // far it has got only forwards and within the input.
    rtf::PlainTextHandler parts;
    std::size_t passed = 0;
    const auto pass = [&passed, size](std::size_t offset) {
        if (offset < passed || offset > size)
            std::abort();
        passed = offset;
    };
    const rtf::Result partsResult = rtf::read(input, parts, rtf::ReadOptions{.threads = 3, .minPartSize = 5, .passed = pass});
    if (partsResult.status != scanResult.status || partsResult.offset != scanResult.offset
        || parts.text() != scanned.text())
        std::abort();

    // Pictures are told alike in one piece and in parts.
    PictureTally whole;
    const rtf::Result wholeResult = rtf::read(input, whole);
    PictureTally inParts;
    const rtf::Result inPartsResult = rtf::read(input, inParts, rtf::ReadOptions{.threads = 3, .minPartSize = 5});
    if (wholeResult.status != checked.status || wholeResult.offset != checked.offset || inPartsResult.status != wholeResult.status
        || inPartsResult.offset != wholeResult.offset || inParts.sum != whole.sum)
        std::abort();
    return 0;
}
