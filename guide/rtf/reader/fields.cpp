// Fields and notes: a HYPERLINK field's result reported as a link to its target, a SYMBOL field with
// no result shown as the character it names, and footnotes and endnotes reported apart from the body
// with their numbers. Their groups are marked (GroupState::marker) so that closing one finishes it.
#include "rtflists.h"
#include "reader.h"
#include "symbolfonts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace rtf::detail {

namespace {

// ---- field instructions

// One piece of an instruction: a switch ("\l") or an argument, quoted or not.
struct InstructionPart {
    std::string text;
    bool isSwitch = false;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits an instruction as Word reads one: blanks separate the parts, a switch is a backslash and
// what follows it, and in quotes "\\" stands for one backslash and "\"" for a quote. A quote that
// is never closed runs to the end.
std::vector<InstructionPart> splitInstruction(std::string_view text)
{
    std::vector<InstructionPart> parts;
    std::size_t p = 0;
    while (p < text.size()) {
        if (isBlank(text[p])) {
            ++p;
            continue;
        }
        InstructionPart part;
        if (text[p] == '"') {
            for (++p; p < text.size() && text[p] != '"'; ++p) {
                if (text[p] == '\\' && p + 1 < text.size() && (text[p + 1] == '\\' || text[p + 1] == '"'))
                    ++p;
                part.text.push_back(text[p]);
            }
            ++p;   // the closing quote
        } else {
            part.isSwitch = text[p] == '\\';
            const std::size_t from = p;
            while (p < text.size() && !isBlank(text[p]) && !(p > from && text[p] == '"'))
                ++p;
            part.text.assign(text.substr(from, p - from));
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// A SYMBOL field's number: decimal, or hexadecimal after 0x; 0 when it is neither.
char32_t symbolCode(std::string_view text)
{
    std::uint32_t value = 0;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 8)
        return 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return value <= 0x10FFFF ? value : 0;
}

// ---- EQ fields

// What an EQ field's instruction shows, as a line of text: Word lays out \s (raised or lowered
// text), \f (fractions), \b (brackets), \r (roots) and the rest in two dimensions; here each
// becomes its text in a row, raised or lowered where it says, a fraction as "a/b".
class Equation {
public:
    explicit Equation(std::string_view text) : m_text(text) {}

    std::vector<ShownPiece> pieces()
    {
        sequence(0, false);
        return std::move(m_out);
    }

private:
    // Nesting and length bounds: Word's own equations nest a few levels and are a line long.
    static constexpr int MAX_DEPTH = 16;
    static constexpr std::size_t MAX_SHOWN = 1024;

    std::string_view m_text;
    std::size_t m_p = 0;
    int m_depth = 0;
    std::size_t m_shown = 0;
    std::vector<ShownPiece> m_out;

    bool more() const { return m_p < m_text.size(); }
    char peek() const { return m_text[m_p]; }
    static bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void emit(std::string_view text, int raise)
    {
        if (text.empty() || m_shown >= MAX_SHOWN)
            return;
        m_shown += text.size();
        const auto level = static_cast<std::int16_t>(std::clamp(raise, -MAX_HALF_POINTS, MAX_HALF_POINTS));
        if (m_out.empty() || m_out.back().raise != level)
            m_out.push_back(ShownPiece{std::string(), level});
        m_out.back().text.append(text);
    }

    // Text and switches up to the end, or inside an argument list up to its ',', ';' or ')'.
    void sequence(int raise, bool inArguments)
    {
        while (more()) {
            const char c = peek();
            if (inArguments && (c == ',' || c == ';' || c == ')'))
                return;
            if (c == '\\') {
                ++m_p;
                if (!more())
                    return;
                if (letter(peek()))
                    command(raise);
                else
                    emit(m_text.substr(m_p++, 1), raise);   // \( \) \, \\ stand for themselves
                continue;
            }
            if (c == '(' && inArguments) {
                // A parenthesis of the text, with its contents.
                ++m_p;
                emit("(", raise);
                sequence(raise, true);
                if (more() && peek() == ')') {
                    emit(")", raise);
                    ++m_p;
                }
                continue;
            }
            if (!(c == ' ' && m_out.empty()))
                emit(m_text.substr(m_p, 1), raise);
            ++m_p;
        }
    }

    std::string word()
    {
        const std::size_t from = m_p;
        while (more() && letter(peek()))
            ++m_p;
        std::string out(m_text.substr(from, m_p - from));
        for (char &c : out)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return out;
    }

    int number()
    {
        int value = 0;
        while (more() && peek() >= '0' && peek() <= '9' && value < 10000)
            value = value * 10 + (m_text[m_p++] - '0');
        return value;
    }

    void blanks()
    {
        while (more() && peek() == ' ')
            ++m_p;
    }

    void append(const std::vector<ShownPiece> &pieces)
    {
        for (const ShownPiece &piece : pieces)
            emit(piece.text, piece.raise);
    }

    // The arguments in parentheses at m_p, each read into pieces of its own, at `raise`.
    std::vector<std::vector<ShownPiece>> arguments(int raise)
    {
        std::vector<std::vector<ShownPiece>> out;
        blanks();
        if (!more() || peek() != '(' || m_depth >= MAX_DEPTH)
            return out;
        ++m_p;
        ++m_depth;
        std::vector<ShownPiece> outer;
        std::swap(outer, m_out);
        for (;;) {
            sequence(raise, true);
            out.push_back(std::move(m_out));
            m_out.clear();
            if (!more() || peek() == ')')
                break;
            ++m_p;   // ',' or ';'
        }
        std::swap(outer, m_out);
        if (more())
            ++m_p;
        --m_depth;
        return out;
    }

    // A switch at m_p (after its backslash): its options, then its arguments in parentheses.
    void command(int raise)
    {
        const std::string name = word();
        int up = 0;
        std::string open = "(";
        std::string close = ")";
        bool sum = false;
        for (blanks(); more() && peek() == '\\' && m_p + 1 < m_text.size() && letter(m_text[m_p + 1]); blanks()) {
            const std::size_t at = m_p++;
            const std::string option = word();
            if (option == "lc" || option == "rc" || option == "bc" || option == "fc" || option == "vc") {
                if (more() && peek() == '\\')
                    ++m_p;
                const std::string bracket = more() ? std::string(1, m_text[m_p++]) : std::string();
                if (option == "lc" || option == "bc")
                    open = bracket;
                if (option == "rc")
                    close = bracket;
                if (option == "bc")
                    close = bracket == "(" ? ")" : bracket == "[" ? "]" : bracket == "{" ? "}" : bracket == "<" ? ">" : bracket;
            } else if (option == "up" || option == "ai") {
                up += number();
            } else if (option == "do" || option == "di") {
                up -= number();
            } else if (option.size() == 1 || (option != "al" && option != "ac" && option != "ar" && option != "co" && option != "vs"
                                               && option != "hs" && option != "fo" && option != "ba" && option != "li" && option != "to"
                                               && option != "bo" && option != "le" && option != "ri" && option != "su" && option != "pr"
                                               && option != "in")) {
                m_p = at;   // not an option but the next switch
                break;
            } else {
                sum = sum || option == "su";
                number();
            }
        }
        const std::vector<std::vector<ShownPiece>> args = arguments(name == "s" ? raise + 2 * up : raise);
        const auto all = [&](std::string_view between) {
            for (std::size_t k = 0; k < args.size(); ++k) {
                if (k > 0)
                    emit(between, raise);
                append(args[k]);
            }
        };
        if (name == "f") {
            all("/");
        } else if (name == "b") {
            emit(open, raise);
            all(",");
            emit(close, raise);
        } else if (name == "r") {
            if (args.size() > 1) {   // the degree, raised before the sign
                for (const ShownPiece &piece : args[0])
                    emit(piece.text, piece.raise + 6);
            }
            emit("\xe2\x88\x9a", raise);   // √
            if (!args.empty())
                append(args.back());
        } else if (name == "i") {
            emit(sum ? "\xe2\x88\x91" : "\xe2\x88\xab", raise);   // ∑ or ∫
            all(" ");
        } else if (name == "s" || name == "o") {
            all("");   // stacked or overstruck: one after the other here
        } else {
            all(name == "l" ? "," : " ");   // \a, \l, \x, \d and the rest
        }
    }
};

// What an instruction asks of its field. `codePage` decodes a SYMBOL field's code when no symbol
// font names it.
void readInstruction(std::string_view text, int codePage, MarkedGroup &field)
{
    std::vector<InstructionPart> parts = splitInstruction(text);
    field.kind = MarkedGroup::Kind::Other;
    if (parts.empty() || parts[0].isSwitch)
        return;
    // The field's first argument; a switch named `name` at `i`, with the argument after it if any.
    std::string argument;
    const auto switchArgument = [&](std::size_t &i, std::string_view name, std::string *value) {
        if (!equalsIgnoringCase(parts[i].text, name))
            return false;
        if (i + 1 < parts.size() && !parts[i + 1].isSwitch) {
            ++i;
            if (value)
                *value = parts[i].text;
        }
        return true;
    };
    // Walks the parts after the field's name: the first argument is kept, each switch goes to `read`,
    // which may take the argument after it (moving `i`).
    const auto walk = [&](const auto &read) {
        bool hasArgument = false;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (!parts[i].isSwitch) {
                if (!hasArgument)
                    argument = parts[i].text;
                hasArgument = true;
                continue;
            }
            read(i);
        }
    };
    if (equalsIgnoringCase(parts[0].text, "HYPERLINK")) {
        std::string bookmark;
        // Word quotes a link to a bookmark of its own as HYPERLINK "\\l "_Hlk1" ": the switch ends
        // up inside the first quotes and the bookmark after them.
        const auto quotedSwitch = [&](std::size_t i) {
            const std::string_view text = parts[i].text;
            const auto first = text.find_first_not_of(' ');
            return first != std::string_view::npos && equalsIgnoringCase(text.substr(first, text.find_last_not_of(' ') - first + 1), "\\l");
        };
        if (parts.size() > 2 && quotedSwitch(1) && !parts[2].isSwitch) {
            bookmark = parts[2].text;
            parts.erase(parts.begin() + 1, parts.begin() + 3);
        }
        walk([&](std::size_t &i) {
            // \o is the tooltip and \t the target frame: neither changes where the link leads.
            if (!switchArgument(i, "\\l", &bookmark) && !switchArgument(i, "\\o", nullptr))
                switchArgument(i, "\\t", nullptr);
        });
        // An address has no blanks around it (Word's misquoted form leaves a quoted blank).
        const auto first = argument.find_first_not_of(' ');
        argument = first == std::string::npos ? std::string() : argument.substr(first, argument.find_last_not_of(' ') - first + 1);
        field.target = bookmark.empty() ? argument : argument + "#" + bookmark;
        if (!field.target.empty())
            field.kind = MarkedGroup::Kind::Link;
        return;
    }
    if (equalsIgnoringCase(parts[0].text, "SYMBOL")) {
        std::string fontName;
        std::string size;
        bool unicode = false;
        walk([&](std::size_t &i) {
            if (!switchArgument(i, "\\f", &fontName) && !switchArgument(i, "\\s", &size))
                unicode = unicode || equalsIgnoringCase(parts[i].text, "\\u");
        });
        const char32_t code = symbolCode(argument);
        if (code == 0)
            return;
        const SymbolFont font = symbolFontForName(fontName);
        char32_t shown = code;   // with \u the code is Unicode already
        if (!unicode && font != SymbolFont::None)
            shown = symbolFontToUnicode(font, code);
        else if (!unicode && code < 0x100 && codePage != CODE_PAGE_UTF8)
            shown = decodeByte(codePage, static_cast<unsigned char>(code));
        if (shown == 0 || shown == 0xFFFD)
            return;
        field.kind = MarkedGroup::Kind::Symbol;
        field.symbol = shown;
        const char32_t points = symbolCode(size);
        field.symbolSize = points > 0 && points <= MAX_HALF_POINTS / 2 ? static_cast<int>(points) : 0;
        return;
    }
    // Fields of the page: the box shows one page, page 1 of 1.
    if (equalsIgnoringCase(parts[0].text, "PAGE") || equalsIgnoringCase(parts[0].text, "NUMPAGES")
        || equalsIgnoringCase(parts[0].text, "SECTIONPAGES")) {
        field.kind = MarkedGroup::Kind::Computed;
        field.shown = {ShownPiece{"1", 0}};
        return;
    }
    if (equalsIgnoringCase(parts[0].text, "EQ")) {
        const std::size_t at = text.find_first_not_of(" \t\r\n") + 2;
        field.shown = Equation(text.substr(std::min(at, text.size()))).pieces();
        if (!field.shown.empty())
            field.kind = MarkedGroup::Kind::Computed;
    }
}

MarkedGroup marked(MarkedGroup::Role role)
{
    MarkedGroup entry;
    entry.role = role;
    return entry;
}

// ---- looking ahead

// How far a mark or a result is looked past: real documents put a note right after its mark.
constexpr std::size_t LOOK_AHEAD = 64;

bool wordAt(std::string_view input, std::size_t p, std::string_view word)
{
    if (input.substr(p, word.size()) != word)
        return false;
    const std::size_t after = p + word.size();
    return after >= input.size() || !((input[after] >= 'a' && input[after] <= 'z') || (input[after] >= 'A' && input[after] <= 'Z'));
}

std::size_t skipBlanks(std::string_view input, std::size_t p)
{
    while (p < input.size() && isBlank(input[p]))
        ++p;
    return p;
}

// Whether the group going on at `p` ends with nothing but formatting in it ({\fldrslt\f14\fs24}),
// as far as LOOK_AHEAD reaches.
bool holdsNoText(std::string_view input, std::size_t p)
{
    const std::size_t end = std::min(input.size(), p + LOOK_AHEAD);
    for (;;) {
        p = skipBlanks(input, p);
        if (p >= end)
            return false;
        if (input[p] == '}')
            return true;
        if (input[p] != '\\')
            return false;
        std::size_t q = p + 1;
        while (q < end && ((input[q] >= 'a' && input[q] <= 'z') || (input[q] >= 'A' && input[q] <= 'Z')))
            ++q;
        const std::string_view name = input.substr(p + 1, q - p - 1);
        const Word *word = name.empty() ? nullptr : WORD_INDEX.find(name, wordHash(name));
        if (!word || (word->kind != WordKind::Look && word->kind != WordKind::Format))
            return false;
        if (q < end && input[q] == '-')
            ++q;
        while (q < end && input[q] >= '0' && input[q] <= '9')
            ++q;
        p = q;
    }
}

// Whether the note whose \footnote ends before `p` is an endnote (\ftnalt right after it).
bool endnoteAt(std::string_view input, std::size_t p)
{
    return wordAt(input, skipBlanks(input, p), "\\ftnalt");
}

// Whether a note follows a mark that ends before `p`, across the braces and \* between them, and
// what kind it is. A mark with no note after it has nothing to number.
bool noteAfter(std::string_view input, std::size_t p, NoteKind &kind)
{
    const std::size_t limit = std::min(input.size(), p + LOOK_AHEAD);
    while (p < limit) {
        if (isBlank(input[p]) || input[p] == '{' || input[p] == '}')
            ++p;
        else if (input.substr(p, 2) == "\\*")
            p += 2;
        else
            break;
    }
    if (!wordAt(input, p, "\\footnote"))
        return false;
    kind = endnoteAt(input, p + 9) ? NoteKind::Endnote : NoteKind::Footnote;
    return true;
}

// Whether the instruction that begins at `p` is one of a field that shows something of its own
// when it has no result (SYMBOL, PAGE, EQ and their kin): the word comes first, after blanks,
// braces and formatting words.
bool symbolAhead(std::string_view input, std::size_t p)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const std::size_t limit = std::min(input.size(), p + LOOK_AHEAD);
    while (p < limit) {
        if (isBlank(input[p]) || input[p] == '{') {
            ++p;
        } else if (input[p] == '\\' && p + 1 < limit && letter(input[p + 1])) {
            for (++p; p < limit && (letter(input[p]) || (input[p] >= '0' && input[p] <= '9') || input[p] == '-');)
                ++p;
        } else {
            break;
        }
    }
    for (const std::string_view name : {"SYMBOL", "PAGE", "NUMPAGES", "SECTIONPAGES", "EQ"}) {
        const std::size_t after = p + name.size();
        if (equalsIgnoringCase(input.substr(p, name.size()), name) && (after >= input.size() || !letter(input[after])))
            return true;
    }
    return false;
}

// Whether the field whose \field word ends before `p` has a SYMBOL instruction next. Called, not
// inlined, so that fieldWord() needs no frame of its own for it.
RTF_NEVER_INLINE bool symbolFieldAhead(std::string_view input, std::size_t p)
{
    // Nearly every writer puts the instruction's group right after the word. (An equality test
    // of a known length, which the compiler makes without a call.)
    static constexpr std::string_view USUAL = "{\\*\\fldinst";
    if (input.size() - std::min(p, input.size()) >= USUAL.size() && std::memcmp(input.data() + p, USUAL.data(), USUAL.size()) == 0) {
        const std::size_t q = skipBlanks(input, p + USUAL.size());
        const char first = q < input.size() ? input[q] : '\0';
        const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
        return (upper == 'S' || upper == 'P' || upper == 'N' || upper == 'E' || first == '{' || first == '\\') && symbolAhead(input, q);
    }
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const std::size_t limit = std::min(input.size(), p + LOOK_AHEAD);
    // \flddirty, \fldlock and their kin may come first.
    for (p = skipBlanks(input, p); p + 1 < limit && input[p] == '\\' && letter(input[p + 1]); p = skipBlanks(input, p)) {
        for (++p; p < limit && (letter(input[p]) || (input[p] >= '0' && input[p] <= '9') || input[p] == '-');)
            ++p;
    }
    if (p >= limit || input[p] != '{')
        return false;
    p = skipBlanks(input, p + 1);
    if (input.substr(p, 2) == "\\*")
        p = skipBlanks(input, p + 2);
    return wordAt(input, p, "\\fldinst") && symbolAhead(input, p + 8);
}

// Whether the instruction group whose first word ends before `p` is read as it would be skipped:
// it closes within a bound, nests less than `room` groups deep and holds no \bin data. Otherwise it
// is skipped, so that a document ends in the same way whether its instructions are read or not,
// and one far too long for an instruction costs no more than skipping it.
bool instructionFits(std::string_view input, std::size_t p, std::size_t room)
{
    const auto *data = reinterpret_cast<const unsigned char *>(input.data());
    const std::size_t limit = std::min(input.size(), p + 4 * MAX_FIELD_INSTRUCTION);
    std::size_t depth = 0;
    for (;;) {
        p = nextMark(data, p, limit);
        if (p >= limit)
            return false;
        if (data[p] == '{') {
            if (++depth >= room)
                return false;
        } else if (data[p] == '}') {
            if (depth == 0)
                return true;
            --depth;
        } else if (input.substr(p + 1, 3) == "bin") {
            return false;
        } else {
            ++p;   // the escaped byte, whatever it is
        }
        ++p;
    }
}

// Numbers beyond these are written in digits: letters and signs repeat once per round, and a
// hostile \ftnstart must not ask for a mark of millions of letters.
constexpr int MAX_REPEATED_MARK = 26 * 8;
constexpr int MAX_ROMAN = 3999;

} // namespace

// ---- the words

bool Reader::noteWord(const Word &word, const Token &token)
{
    const auto kindOf = [&word] { return static_cast<std::size_t>(word.value / 16); };
    switch (word.action) {
    case Action::NoteNumbering:
        m_state.noteStyle[kindOf()] = static_cast<std::uint8_t>(word.value % 16);
        return true;
    case Action::NoteFirstNumber:
        if (token.hasParameter)
            m_state.noteFirst[kindOf()] = std::clamp<std::int32_t>(token.parameter, 0, 1 << 20);
        return true;
    case Action::NoteMark:
        return noteMark();
    default:   // Action::Footnote
        // A destination in the document's own group would take the whole document with it.
        if (m_state.stack.size() < 2)
            return true;
        if (m_state.group.destination != Destination::Text || m_state.group.hidden)
            return skipGroup(0);
        // A note inside a note has no place of its own: its text stays in the note it is in.
        if (m_state.inNote)
            return true;
        return startNote();
    }
}

// The words every field has, decided here with next to nothing to save and restore: a field
// read without links costs little more than the skipped group it used to be. What more a field
// needs is done by the steps below.
bool Reader::fieldWord(Action action)
{
    // A destination in the document's own group would take the whole document with it.
    if (m_state.stack.size() < 2)
        return true;
    switch (action) {
    case Action::Field:
        // Without links, only a SYMBOL field does anything at its end: the others are left as
        // they were, their instruction skipped and their result shown.
        if (!m_wantsLinks && !symbolFieldAhead(m_tokenizer.input(), m_tokenizer.position()))
            return true;
        return markField();
    case Action::FieldInstruction:
        // An instruction outside a field, or in a group that is already a part of one, is skipped;
        // so is one that cannot be a SYMBOL field's when links are of no use.
        if (m_state.marked.empty() || m_state.marked.back().role != MarkedGroup::Role::Field
            || (!m_wantsLinks && !symbolAhead(m_tokenizer.input(), m_tokenizer.position())))
            return skipGroup(0);
        return startInstruction();
    default:   // Action::FieldResult
        m_state.group.destination = Destination::Text;
        if (m_state.marked.empty() || m_state.marked.back().role != MarkedGroup::Role::Field || m_state.marked.back().resultSeen)
            return true;
        return startResult();
    }
}

bool Reader::markField()
{
    markGroup(MarkedGroup{});
    return true;
}

// The instruction of the field just marked, unless it is to be skipped after all.
bool Reader::startInstruction()
{
    if (!instructionFits(m_tokenizer.input(), m_tokenizer.position(), MAX_GROUP_DEPTH - m_state.stack.size())
        || !markGroup(marked(MarkedGroup::Role::Instruction)))
        return skipGroup(0);
    m_state.group.destination = Destination::FieldInstruction;
    m_state.instruction.clear();
    m_state.instructionCut = false;
    return true;
}

// The result of the innermost field, the first it has.
bool Reader::startResult()
{
    MarkedGroup &field = m_state.marked.back();
    field.resultSeen = true;
    if (field.kind == MarkedGroup::Kind::Other)
        return true;   // its end does nothing
    MarkedGroup result = marked(MarkedGroup::Role::Result);
    if (field.kind == MarkedGroup::Kind::Symbol || field.kind == MarkedGroup::Kind::Computed)
        result.showValue = holdsNoText(m_tokenizer.input(), m_tokenizer.position());
    const std::string target = field.kind == MarkedGroup::Kind::Link && !m_state.linkOpen && m_wantsLinks ? field.target : std::string();
    result.linked = !target.empty();
    if (!markGroup(result) || !result.linked)
        return true;
    replaceUnfinishedCharacter();
    if (!flushText())
        return false;
    m_state.linkOpen = true;
    return goOnAfter(m_handler->linkStart(target));
}

// Marks the current group as `entry`'s; false (and nothing marked) when it already is a marked
// group, whose first word decided what it is.
bool Reader::markGroup(const MarkedGroup &entry)
{
    const std::uint8_t outer = m_state.stack.back().marker;
    if (m_state.group.marker != outer)
        return false;
    m_state.group.marker = static_cast<std::uint8_t>(outer + 1);
    m_state.marked.push_back(entry);
    return true;
}

// ---- notes

bool Reader::startNote()
{
    const NoteKind kind = endnoteAt(m_tokenizer.input(), m_tokenizer.position()) ? NoteKind::Endnote : NoteKind::Footnote;
    const auto k = static_cast<std::size_t>(kind);
    MarkedGroup note = marked(MarkedGroup::Role::Note);
    note.note = kind;
    if (!markGroup(note))
        return true;
    replaceUnfinishedCharacter();
    if (!flushText())
        return false;
    ++m_state.noteCount[k];
    m_state.inNote = true;
    m_state.group.destination = Destination::Text;
    const std::string mark = noteNumber(kind, m_state.noteFirst[k] + m_state.noteCount[k] - 1);
    return goOnAfter(m_handler->noteStart(kind, mark));
}

// \chftn: in a note, the note's own number; in the body, the number of the note that follows it.
bool Reader::noteMark()
{
    if (m_state.group.destination != Destination::Text || m_state.group.hidden)
        return true;
    std::string mark;
    if (m_state.inNote) {
        const auto found = std::find_if(m_state.marked.rbegin(), m_state.marked.rend(),
                                        [](const MarkedGroup &entry) { return entry.role == MarkedGroup::Role::Note; });
        if (found == m_state.marked.rend())
            return true;
        const auto k = static_cast<std::size_t>(found->note);
        mark = noteNumber(found->note, m_state.noteFirst[k] + m_state.noteCount[k] - 1);
    } else {
        NoteKind kind = NoteKind::Footnote;
        if (!noteAfter(m_tokenizer.input(), m_tokenizer.position(), kind))
            return true;
        const auto k = static_cast<std::size_t>(kind);
        mark = noteNumber(kind, m_state.noteFirst[k] + m_state.noteCount[k]);
    }
    if (!enterContent())
        return false;
    replaceUnfinishedCharacter();
    for (std::size_t i = 0; i < mark.size();) {
        // The marks are ASCII but for the signs of \ftnnchi, two or three bytes long.
        const auto lead = static_cast<unsigned char>(mark[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        char32_t cp = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
        for (std::size_t j = 1; j < length && i + j < mark.size(); ++j)
            cp = (cp << 6) | (static_cast<unsigned char>(mark[i + j]) & 0x3F);
        codePoint(cp);
        i += length;
    }
    return true;
}

std::string Reader::noteNumber(NoteKind kind, int number) const
{
    const auto style = static_cast<NoteNumberStyle>(m_state.noteStyle[static_cast<std::size_t>(kind)]);
    if (number >= 1 && number <= MAX_REPEATED_MARK) {
        if (style == NoteNumberStyle::LowerLetter)
            return listNumber(ListStyle::LowerLetter, number);
        if (style == NoteNumberStyle::UpperLetter)
            return listNumber(ListStyle::UpperLetter, number);
        if (style == NoteNumberStyle::Symbols) {
            static constexpr std::string_view SIGNS[] = {"*", "\xE2\x80\xA0", "\xE2\x80\xA1", "\xC2\xA7"};
            std::string text;
            for (int i = 0; i <= (number - 1) / 4; ++i)
                text += SIGNS[(number - 1) % 4];
            return text;
        }
    }
    if (number >= 1 && number <= MAX_ROMAN && (style == NoteNumberStyle::LowerRoman || style == NoteNumberStyle::UpperRoman))
        return listNumber(style == NoteNumberStyle::UpperRoman ? ListStyle::UpperRoman : ListStyle::LowerRoman, number);
    return std::to_string(number);
}

// ---- the ends of marked groups

// The marked group that just closed is the innermost entry; its end may close a link or a note,
// read an instruction, or show a SYMBOL field's character.
bool Reader::closeMarked()
{
    if (m_state.marked.empty())
        return true;
    const MarkedGroup closed = std::move(m_state.marked.back());
    m_state.marked.pop_back();
    switch (closed.role) {
    case MarkedGroup::Role::Instruction:
        return endInstruction();
    case MarkedGroup::Role::Result:
        if (closed.linked) {
            replaceUnfinishedCharacter();
            if (!flushText())
                return false;
            m_state.linkOpen = false;
            if (!goOnAfter(m_handler->linkEnd()))
                return false;
        }
        if (closed.showValue && !m_state.marked.empty() && m_state.marked.back().role == MarkedGroup::Role::Field)
            return showValue(m_state.marked.back());
        return true;
    case MarkedGroup::Role::Field:
        return closed.resultSeen ? true : showValue(closed);
    case MarkedGroup::Role::Note:
        replaceUnfinishedCharacter();
        if (!flushText())
            return false;
        m_state.inNote = false;
        return goOnAfter(m_handler->noteEnd());
    }
    return true;
}

// At the document's end, links and notes still open are closed, so that their calls pair up.
bool Reader::closeAllMarked()
{
    while (!m_state.marked.empty()) {
        const MarkedGroup::Role role = m_state.marked.back().role;
        m_state.marked.pop_back();
        if (role == MarkedGroup::Role::Note && m_state.inNote) {
            m_state.inNote = false;
            if (!goOnAfter(m_handler->noteEnd()))
                return false;
        }
        if (role == MarkedGroup::Role::Result && m_state.linkOpen) {
            m_state.linkOpen = false;
            if (!goOnAfter(m_handler->linkEnd()))
                return false;
        }
    }
    return true;
}

bool Reader::endInstruction()
{
    if (m_state.marked.empty() || m_state.marked.back().role != MarkedGroup::Role::Field)
        return true;
    MarkedGroup &field = m_state.marked.back();
    // A cut instruction would give a wrong address or character: the field shows its result alone.
    if (m_state.instructionCut)
        field.kind = MarkedGroup::Kind::Other;
    else
        readInstruction(m_state.instruction, codePage(), field);
    m_state.instruction.clear();
    m_state.instructionCut = false;
    return true;
}

// A SYMBOL field with no result: its character, in the text's properties at the size it names; a
// computed field: its pieces, each raised or lowered as it says.
bool Reader::showValue(const MarkedGroup &field)
{
    if ((field.kind != MarkedGroup::Kind::Symbol && field.kind != MarkedGroup::Kind::Computed)
        || m_state.group.destination != Destination::Text || m_state.group.hidden)
        return true;
    if (!enterContent())
        return false;
    replaceUnfinishedCharacter();
    const CharProps saved = m_state.group.chars;
    if (field.kind == MarkedGroup::Kind::Symbol) {
        if (field.symbolSize > 0)
            m_state.group.chars.fontSize = field.symbolSize * 2;
        m_state.charsChanged = true;
        codePoint(field.symbol);
    }
    for (const ShownPiece &piece : field.shown) {
        m_state.group.chars.raise = static_cast<std::int16_t>(std::clamp(saved.raise + piece.raise, -MAX_HALF_POINTS, MAX_HALF_POINTS));
        m_state.charsChanged = true;
        for (const char32_t cp : decodeUtf8(piece.text))
            codePoint(cp);
    }
    m_state.group.chars = saved;
    m_state.charsChanged = true;
    return m_result.status == Status::Ok;
}

} // namespace rtf::detail
