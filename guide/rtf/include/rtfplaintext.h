// The plain-text handler of the RTF reader: the document's text in UTF-8, one line per paragraph,
// table cells separated by tabs and rows by line ends (a nested table's rows on lines of their own),
// list items led by their markers, footnotes and then endnotes after the body behind an empty line.
// Used by rtf2text, the tests and the benchmark.
#pragma once

#include "rtflists.h"
#include "rtfreader.h"

#include <string>
#include <string_view>

namespace rtf {

class PlainTextHandler : public Handler {
public:
    // Receives the text in pieces, in order; `user` is passed back unchanged.
    using Sink = void (*)(void *user, std::string_view text);

    // Collects the whole text in memory; text() returns it.
    PlainTextHandler() = default;
    // Streams the text to `sink` in pieces of about `chunk` bytes, so memory stays small.
    PlainTextHandler(Sink sink, void *user, std::size_t chunk = 64 * 1024);

    // The text collected so far (the part not yet given to a sink).
    const std::string &text() const { return m_out; }
    // Gives what is buffered to the sink; called by end() too.
    void flush();

    bool wantsCharProps() const override { return false; }
    bool wantsLinks() const override { return false; }
    bool wantsPictures() const override { return false; }
    int text(std::string_view utf8, const CharProps &props) override;
    int lineBreak(const CharProps &props) override;
    int paragraphEnd(const ParaProps &props) override;
    int cellEnd(const ParaProps &props) override;
    int rowEnd() override;
    int rowStart(int cells) override;
    int rowDefinition(const RowDefinition &row) override;
    int end(const ParaProps &props) override;
    int list(const ListDefinition &definition) override;
    int listItem(const ListItem &item) override;
    int noteStart(NoteKind kind, std::string_view mark) override;
    int noteEnd() override;

private:
    void write(std::string_view text);
    void newline();
    // Whether a write has more to do than append: a note open, a cell's tab or space to come.
    bool somethingPending() const { return m_note || m_afterNested || m_cellPending || m_cellParagraphPending; }

    std::string m_out;
    Sink m_sink = nullptr;
    void *m_user = nullptr;
    std::size_t m_chunk = 0;
    bool m_cellPending = false;   // a cell ended; its tab is written once more content follows
    bool m_cellParagraphPending = false;   // a paragraph in a cell ended; a space if more follows
    bool m_lineOpen = false;      // text since the last line end
    int m_rowDepth = 0;           // rows open, one per table depth
    bool m_afterNested = false;   // a nested table just ended its line; its outer cell adds none
    int m_cell = 0;               // the outer row's cells ended so far
    std::string m_mergedCells;    // the outer row's cells, 'm' for each one merged into the cell before
    ListCounter m_lists;
    // The notes' text, kept until the body's end; m_note is where the open note goes, if any.
    std::string m_footnotes;
    std::string m_endnotes;
    std::string *m_note = nullptr;
    bool m_bodyLineOpen = false;  // m_lineOpen of the body while a note is open
    std::string m_noteMark;       // the open note's number, and where its text begins
    std::size_t m_noteFrom = 0;
};

// Reads `rtf` and returns its plain text; `result` (when given) receives the reader's result.
std::string toPlainText(std::string_view rtf, Result *result = nullptr);

} // namespace rtf
