// A handler for the reader tests that writes every event into one readable transcript line, so a
// case states what the reader reported as a short string: "[f2 fs17]descripcion|P". Each event's
// entry starts with a tag of its own; fonts and colour tables are kept aside instead.
#pragma once

#include "rtfreader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RecordingHandler : public rtf::Handler {
public:
    std::string events;                 // the transcript
    std::vector<rtf::FontEntry> fonts;
    std::vector<rtf::Color> colors;
    std::vector<rtf::ParaProps> paragraphs;
    std::vector<rtf::CharProps> runs;
    std::vector<rtf::RowDefinition> definitions;
    int stopAfter = -1;                 // return non-zero from the n-th event (0 first)

    // What an event's entry in the transcript starts with. No tag is another's start, so a
    // transcript reads one way only. The transcript leaves out fonts and colour tables (they are
    // kept in `fonts` and `colors`); their tags are for handlers that write them too.
    static constexpr const char *tag(rtf::Event event)
    {
        switch (event) {
        case rtf::Event::font: return "|F";            // "|F" and the font's name, where written
        case rtf::Event::colorTable: return "|H";      // "|H" and the number of colours, where written
        case rtf::Event::text: return "[";             // "[b f2]" where the properties change, then the text
        case rtf::Event::lineBreak: return "|L";
        case rtf::Event::paragraphEnd: return "|P";    // "|P(qc li720)"
        case rtf::Event::rowStart: return "|R";        // "|R2:", the cells declared
        case rtf::Event::cellEnd: return "|C";
        case rtf::Event::rowEnd: return "|/R";
        case rtf::Event::rowDefinition: return "|D";   // "|D1[100 200]"
        case rtf::Event::tabStops: return "|T";        // "|T(tqr tx8640)"
        case rtf::Event::paragraphBorders: return "|B"; // "|B(t:s10 b:db15c2sp20)", the sides that have one
        case rtf::Event::end: return "|E";
        case rtf::Event::list: return "|#";            // "|#1:9", the list and its number of levels
        case rtf::Event::listItem: return "|*";        // "|*1.0'1.\t'", list, level and marker
        case rtf::Event::linkStart: return "|A";       // "|Ahttp://x:"
        case rtf::Event::linkEnd: return "|/A";
        case rtf::Event::noteStart: return "|N";       // "|Nf1:" a footnote, "|Ne1:" an endnote
        case rtf::Event::noteEnd: return "|/N";
        case rtf::Event::picture: return "|I";         // "|Ipng:89504e47 w120 h80"
        }
        return "";
    }

    int font(const rtf::FontEntry &entry) override
    {
        fonts.push_back(entry);
        return next();
    }
    int colorTable(const std::vector<rtf::Color> &table) override
    {
        colors = table;
        return next();
    }
    int text(std::string_view utf8, const rtf::CharProps &props) override
    {
        // The reader may hand one run on in pieces; pieces of one run read as one here.
        if (!(m_lastText && runs.back() == props)) {
            runs.push_back(props);
            events += tag(rtf::Event::text) + describe(props) + "]";
        }
        events += utf8;
        const int value = next();
        m_lastText = true;
        return value;
    }
    int lineBreak(const rtf::CharProps &) override
    {
        events += tag(rtf::Event::lineBreak);
        return next();
    }
    int paragraphEnd(const rtf::ParaProps &props) override
    {
        paragraphs.push_back(props);
        events += tag(rtf::Event::paragraphEnd) + describe(props);
        return next();
    }
    int tabStops(const std::vector<rtf::TabStop> &stops) override
    {
        events += tag(rtf::Event::tabStops) + describe(stops);
        return next();
    }
    int paragraphBorders(const rtf::ParagraphBorders &borders) override
    {
        events += tag(rtf::Event::paragraphBorders) + describe(borders);
        return next();
    }
    int rowStart(int cells) override
    {
        events += tag(rtf::Event::rowStart) + std::to_string(cells) + ":";
        return next();
    }
    int cellEnd(const rtf::ParaProps &) override
    {
        events += tag(rtf::Event::cellEnd);
        return next();
    }
    int rowEnd() override
    {
        events += tag(rtf::Event::rowEnd);
        return next();
    }
    // The definition's depth and cell boundaries, e.g. "|D1[100 200]".
    int rowDefinition(const rtf::RowDefinition &row) override
    {
        definitions.push_back(row);
        events += tag(rtf::Event::rowDefinition) + std::to_string(row.nesting) + "[";
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            events += (i ? " " : "") + std::to_string(row.cells[i].boundary);
        events += "]";
        return next();
    }
    int end(const rtf::ParaProps &) override
    {
        events += tag(rtf::Event::end);
        return next();
    }
    int list(const rtf::ListDefinition &definition) override
    {
        lists.push_back(definition);
        events += tag(rtf::Event::list) + std::to_string(definition.id) + ":" + std::to_string(definition.levels.size());
        return next();
    }
    int listItem(const rtf::ListItem &item) override
    {
        items.push_back({item.list, item.level, std::string(item.marker), item.markerProps});
        events += tag(rtf::Event::listItem) + std::to_string(item.list) + "." + std::to_string(item.level) + "'"
                  + std::string(item.marker) + "'";
        return next();
    }

    struct Item {
        int list;
        int level;
        std::string marker;
        rtf::CharProps markerProps;
    };
    std::vector<rtf::ListDefinition> lists;
    std::vector<Item> items;
    int linkStart(std::string_view target) override
    {
        events += tag(rtf::Event::linkStart) + std::string(target) + ":";
        return next();
    }
    int linkEnd() override
    {
        events += tag(rtf::Event::linkEnd);
        return next();
    }
    int noteStart(rtf::NoteKind kind, std::string_view mark) override
    {
        events += tag(rtf::Event::noteStart);
        events += kind == rtf::NoteKind::Endnote ? "e" : "f";
        events += std::string(mark) + ":";
        return next();
    }
    int noteEnd() override
    {
        events += tag(rtf::Event::noteEnd);
        return next();
    }
    int picture(const rtf::PictureInfo &info, std::string_view data) override
    {
        events += tag(rtf::Event::picture) + describe(info, data);
        return next();
    }

    // Character properties other than the defaults, e.g. "b i f2 fs17 cf1".
    static std::string describe(const rtf::CharProps &p)
    {
        // Tags come in the fixed order of these tests, not in document order, so \super\b and
        // \b\super both read "b super".
        std::string out;
        auto add = [&out](const std::string &tag) { out += (out.empty() ? "" : " ") + tag; };
        if (p.bold)
            add("b");
        if (p.italic)
            add("i");
        if (p.underline)
            add(underlineWord(p.underlineStyle));
        // Independent of the underline itself: a colour that outlasts its underline still shows,
        // as "[ulc6]".
        if (p.underlineColor >= 0)
            add("ulc" + std::to_string(p.underlineColor));
        if (p.caps)
            add("caps");
        if (p.smallCaps)
            add("scaps");
        if (p.raise > 0)
            add("up" + std::to_string(p.raise));
        // The sign moves into the word, so a raise of -4 reads "dn4"; zero writes neither tag.
        if (p.raise < 0)
            add("dn" + std::to_string(-p.raise));
        if (p.strike)
            add("strike");
        if (p.font >= 0)
            add("f" + std::to_string(p.font));
        // RTF sizes are in half-points, so the unwritten default of 24 is 12 points.
        if (p.fontSize != 24)
            add("fs" + std::to_string(p.fontSize));
        // Zero is a real table index and reads "cf0"; only a negative value counts as no colour.
        if (p.foreground >= 0)
            add("cf" + std::to_string(p.foreground));
        if (p.background >= 0)
            add("cb" + std::to_string(p.background));
        if (p.position == rtf::VerticalPosition::Superscript)
            add("super");
        if (p.position == rtf::VerticalPosition::Subscript)
            add("sub");
        return out;
    }

    // A picture: its kind, its data (in hex up to 8 bytes, else its length and a checksum) and the
    // properties other than the defaults, e.g. "png:89504e47 w120 h80 gw1800 gh1200".
    static std::string describe(const rtf::PictureInfo &info, std::string_view data)
    {
        // Indexed by the value of the kind, so the order here must match the enum's.
        static constexpr const char *KINDS[] = {"?", "png", "jpeg", "dib", "wmf", "emf", "ddb"};
        std::string out = KINDS[static_cast<int>(info.kind)] + std::string(":");
        static constexpr char DIGITS[] = "0123456789abcdef";
        if (data.size() <= 8) {
            // Read as unsigned, since a negative char would index before DIGITS. Byte 0x89 gives 8
            // and 9, hence "89".
            for (unsigned char c : data)
                out += {DIGITS[c >> 4], DIGITS[c & 15]};
        } else {
            // From nine bytes on, a checksum stands for the data. Unsigned arithmetic wraps
            // without undefined behaviour, and multiplying after each byte makes the order of the
            // bytes count.
            std::uint32_t hash = 2166136261u;
            for (unsigned char c : data)
                hash = (hash ^ c) * 16777619u;
            out += std::to_string(data.size()) + "#" + std::to_string(hash);
        }
        // Writes a value only when it differs from the unset one passed with it, so \wmetafile8
        // adds nothing and \wmetafile1 adds " mm1".
        const auto add = [&out](const char *tag, int value, int unset) {
            if (value != unset)
                out += std::string(" ") + tag + std::to_string(value);
        };
        add("mm", info.wmfMapMode, 8);
        add("w", info.picw, 0);
        add("h", info.pich, 0);
        add("gw", info.picwgoal, 0);
        add("gh", info.pichgoal, 0);
        add("sx", info.scalex, 100);
        add("sy", info.scaley, 100);
        add("bpp", info.bitsPerPixel, 1);
        add("planes", info.planes, 1);
        add("wb", info.widthBytes, 0);
        return out;
    }

    // Paragraph properties other than the defaults, e.g. "(qc li720 intbl)".
    static std::string describe(const rtf::ParaProps &p)
    {
        std::string out;
        auto add = [&out](const std::string &tag) { out += (out.empty() ? "" : " ") + tag; };
        if (p.alignment == rtf::Alignment::Center)
            add("qc");
        if (p.alignment == rtf::Alignment::Right)
            add("qr");
        if (p.alignment == rtf::Alignment::Justify)
            add("qj");
        if (p.leftIndent)
            add("li" + std::to_string(p.leftIndent));
        if (p.rightIndent)
            add("ri" + std::to_string(p.rightIndent));
        if (p.firstIndent)
            add("fi" + std::to_string(p.firstIndent));
        if (p.spaceBefore)
            add("sb" + std::to_string(p.spaceBefore));
        if (p.spaceAfter)
            add("sa" + std::to_string(p.spaceAfter));
        if (p.inTable)
            add("intbl");
        // List 0 means no list; the level is written even when it is 0, as in "ls1.0".
        if (p.list)
            add("ls" + std::to_string(p.list) + "." + std::to_string(p.listLevel));
        if (p.lineSpacing)
            add("sl" + std::to_string(p.lineSpacing));
        if (p.lineMultiple)
            add("slmult");
        if (p.shadingBackground >= 0)
            add("cbpat" + std::to_string(p.shadingBackground));
        if (p.shadingPattern >= 0)
            add("cfpat" + std::to_string(p.shadingPattern));
        if (p.shading)
            add("shading" + std::to_string(p.shading));
        // The brackets appear only around something, which keeps default paragraphs at a bare
        // "|P".
        return out.empty() ? out : "(" + out + ")";
    }

    // The RTF word of an underline style: "ul", "uldb", "ulwave" ...
    static std::string underlineWord(rtf::UnderlineStyle style)
    {
        // Indexed by the enum's value, so a style added to the enum needs its word at the same
        // position here.
        static const char *const WORDS[] = {"ulnone", "ul", "uldb", "ulth", "ulw", "uld", "uldash", "ulldash",
                                            "uldashd", "uldashdd", "ulwave", "ulhwave", "ululdbwave", "ulthd",
                                            "ulthdash", "ulthldash", "ulthdashd", "ulthdashdd"};
        return WORDS[static_cast<int>(style)];
    }

    // Tab stops as the words that set them, e.g. "(tqr tldot tx8640 tb720)".
    static std::string describe(const rtf::ParagraphBorders &borders)
    {
        static const char *const STYLES[] = {"none", "s", "db", "th", "dot", "dash"};
        std::string out;
        const auto side = [&](const char *name, const rtf::Border &b) {
            if (b.style == rtf::BorderStyle::None)
                return;
            out += (out.empty() ? "(" : " ") + std::string(name) + ":" + STYLES[static_cast<int>(b.style)]
                   + (b.width ? std::to_string(b.width) : "") + (b.color >= 0 ? "c" + std::to_string(b.color) : "")
                   + (b.space ? "sp" + std::to_string(b.space) : "");
        };
        side("t", borders.top);
        side("l", borders.left);
        side("b", borders.bottom);
        side("r", borders.right);
        return out + ")";
    }

    // Tab stops as the words that set them, e.g. "(tqr tldot tx8640 tb720)".
    static std::string describe(const std::vector<rtf::TabStop> &stops)
    {
        // Entries carry their own trailing blank, so an empty one leaves no gap. The last kind,
        // the bar, has no prefix because its word is "tb" in place of "tx".
        static const char *const KINDS[] = {"", "tqc ", "tqr ", "tqdec ", ""};
        static const char *const LEADERS[] = {"", "tldot ", "tlmdot ", "tlhyph ", "tlul ", "tlth ", "tleq "};
        std::string out;
        for (const rtf::TabStop &stop : stops) {
            // An empty string means the first stop, which opens the bracket; later stops are
            // parted by a blank.
            out += out.empty() ? "(" : " ";
            out += KINDS[static_cast<int>(stop.kind)];
            out += LEADERS[static_cast<int>(stop.leader)];
            out += (stop.kind == rtf::TabKind::Bar ? "tb" : "tx") + std::to_string(stop.position);
        }
        return out + ")";
    }

private:
    int next()
    {
        m_lastText = false;
        // Events are counted only while stopAfter is set. With stopAfter 2 the first two events
        // return 0 and the third returns 7; that third event is already in the transcript, because
        // callers append before calling this.
        return stopAfter >= 0 && m_count++ == stopAfter ? 7 : 0;
    }
    int m_count = 0;
    // True only when the latest event was text().
    bool m_lastText = false;
};

// Every event is written down or kept: a transcript that missed one would hide what the reader did.
static_assert(rtf::declaresEveryEvent<RecordingHandler>);

// Tags that stay apart: every event has one, and none is the start of another's.
constexpr bool tagsApart()
{
    for (std::size_t i = 0; i < rtf::EVENT_COUNT; ++i) {
        const std::string_view tag = RecordingHandler::tag(static_cast<rtf::Event>(i));
        if (tag.empty())
            return false;
        for (std::size_t j = 0; j < rtf::EVENT_COUNT; ++j) {
            if (j != i && std::string_view(RecordingHandler::tag(static_cast<rtf::Event>(j))).starts_with(tag))
                return false;
        }
    }
    return true;
}
static_assert(tagsApart(), "each event has a tag of its own that no other starts with");
