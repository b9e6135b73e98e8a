// Reading in parts: a long document is cut into parts that threads read at the same time, each
// from a guess at the state where its part starts, and the guesses are checked against the true
// state before their events are handed on. A layer over the sequential reader's steps.
#include "parts.h"

#include "reader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace rtf::detail {

namespace {

// A long document is cut into parts that threads read at the same time. The state where a part
// starts is not known until the part before it is read, so each thread guesses it: it takes the
// state after the document's first stretch (fonts, colours and code pages are set by then), starts
// a little before its part at the same group depth, and reads up to the part's start, by which
// time properties have usually been set again by the document itself. The part's events are kept,
// and handed on only if the part before it really ended in the guessed state, at the same place;
// otherwise the part is read again from the true state. So the events are those of one reading
// from the start whatever the guesses were, except that runs of text may be split where parts meet.

// What a part's events may take, in bytes per byte of the part: text and small events. Tables of
// tiny cells come near it; beyond it the part is read again in turn rather than kept in memory.
constexpr std::size_t RECORDING_BUDGET = 4;

// Text runs, breaks and tables as a handler is told them, with the reading position of each call,
// to be told again in order once they are known to be right.
class Recorder : public Handler {
public:
    // Starts afresh for `reader`, keeping the memory it has: fresh memory costs a page fault per
    // page, more than copying the text into it. A part of `bytes` bytes may take up to `budget`
    // bytes of events: one of many tiny paragraphs or cells would otherwise record several times
    // its own size.
    void start(const Reader &reader, std::size_t bytes, std::size_t budget)
    {
        // Room at once for the text most parts hold, about half their bytes: growing it step by
        // step would touch more memory than it keeps.
        m_text.reserve(std::min(budget, bytes / 2));
        m_budget = budget;
        m_origin = reader.position();
        m_reader = &reader;
        m_wantsCharProps = reader.wantsCharProps();
        m_wantsLinks = reader.wantsLinks();
        m_wantsPictures = reader.wantsPictures();
        m_events.clear();
        m_text.clear();
        m_chars.clear();
        m_paras.clear();
        m_fonts.clear();
        m_colorTables.clear();
        m_rows.clear();
        m_lists.clear();
        m_items.clear();
        m_strings.clear();
        m_tabLists.clear();
        m_pictures.clear();
        m_pictureData.clear();
    }

    // Gives back memory grown past the budget, so that recorders waiting for reuse hold no more
    // than their parts may record.
    void release()
    {
        if (m_text.capacity() + m_events.capacity() * sizeof(Event) > m_budget + 4096) {
            m_text = std::string();
            m_events = std::vector<Event>();
        }
        if (m_pictureData.capacity() > m_budget + 4096)
            m_pictureData = std::string();
    }

    // More than the budget was recorded; reading stopped there, and the part is to be read again.
    bool full() const { return m_text.size() + m_pictureData.size() + m_events.size() * sizeof(Event) > m_budget; }

    bool wantsCharProps() const override { return m_wantsCharProps; }
    bool wantsLinks() const override { return m_wantsLinks; }
    bool wantsPictures() const override { return m_wantsPictures; }

    int font(const FontEntry &entry) override
    {
        add(Kind::font, m_fonts.size());
        m_fonts.push_back(entry);
        return full() ? 1 : 0;
    }
    int colorTable(const std::vector<Color> &colors) override
    {
        add(Kind::colorTable, m_colorTables.size());
        m_colorTables.push_back(colors);
        return full() ? 1 : 0;
    }
    int text(std::string_view utf8, const CharProps &props) override
    {
        add(Kind::text, charsIndex(props), utf8.size());
        m_text.append(utf8);
        return full() ? 1 : 0;
    }
    int lineBreak(const CharProps &props) override
    {
        add(Kind::lineBreak, charsIndex(props));
        return full() ? 1 : 0;
    }
    int paragraphEnd(const ParaProps &props) override
    {
        add(Kind::paragraphEnd, paraIndex(props));
        return full() ? 1 : 0;
    }
    int rowStart(int cells) override
    {
        add(Kind::rowStart, static_cast<std::size_t>(cells));
        return full() ? 1 : 0;
    }
    int cellEnd(const ParaProps &props) override
    {
        add(Kind::cellEnd, paraIndex(props));
        return full() ? 1 : 0;
    }
    int rowEnd() override
    {
        add(Kind::rowEnd, 0);
        return full() ? 1 : 0;
    }
    int rowDefinition(const RowDefinition &row) override
    {
        add(Kind::rowDefinition, m_rows.size());
        m_rows.push_back(row);
        return full() ? 1 : 0;
    }
    int end(const ParaProps &props) override
    {
        add(Kind::end, paraIndex(props));
        return full() ? 1 : 0;
    }
    int list(const ListDefinition &definition) override
    {
        add(Kind::list, m_lists.size());
        m_lists.push_back(definition);
        return full() ? 1 : 0;
    }
    int listItem(const ListItem &item) override
    {
        add(Kind::listItem, m_items.size());
        m_items.push_back({item.list, item.level, std::string(item.marker), item.markerProps});
        return full() ? 1 : 0;
    }
    int linkStart(std::string_view target) override
    {
        add(Kind::linkStart, m_strings.size(), target.size());
        m_strings.emplace_back(target);
        return full() ? 1 : 0;
    }
    int linkEnd() override
    {
        add(Kind::linkEnd, 0);
        return full() ? 1 : 0;
    }
    int noteStart(NoteKind kind, std::string_view mark) override
    {
        add(Kind::noteStart, m_strings.size(), static_cast<std::size_t>(kind));
        m_strings.emplace_back(mark);
        return full() ? 1 : 0;
    }
    int noteEnd() override
    {
        add(Kind::noteEnd, 0);
        return full() ? 1 : 0;
    }
    int tabStops(const std::vector<TabStop> &stops) override
    {
        if (m_tabLists.empty() || m_tabLists.back() != stops)
            m_tabLists.push_back(stops);
        add(Kind::tabStops, m_tabLists.size() - 1);
        return full() ? 1 : 0;
    }
    int paragraphBorders(const ParagraphBorders &borders) override
    {
        if (m_borders.empty() || m_borders.back() != borders)
            m_borders.push_back(borders);
        add(Kind::paragraphBorders, m_borders.size() - 1);
        return full() ? 1 : 0;
    }
    int picture(const PictureInfo &info, std::string_view data) override
    {
        add(Kind::picture, m_pictures.size(), data.size());
        m_pictures.push_back(info);
        m_pictureData.append(data);
        return full() ? 1 : 0;
    }

    // Tells `handler` everything kept, in order. False when it asked to stop: `stopped` then holds
    // the result a single reading would have given.
    bool replay(Handler &handler, Result &stopped) const
    {
        std::size_t text = 0;
        std::size_t pictureData = 0;
        for (const Event &event : m_events) {
            int value = 0;
            switch (event.kind) {
            case Kind::font:
                value = handler.font(m_fonts[event.index]);
                break;
            case Kind::colorTable:
                value = handler.colorTable(m_colorTables[event.index]);
                break;
            case Kind::text:
                value = handler.text(std::string_view(m_text).substr(text, event.size), m_chars[event.index]);
                text += event.size;
                break;
            case Kind::lineBreak:
                value = handler.lineBreak(m_chars[event.index]);
                break;
            case Kind::paragraphEnd:
                value = handler.paragraphEnd(m_paras[event.index]);
                break;
            case Kind::rowStart:
                value = handler.rowStart(static_cast<int>(event.index));
                break;
            case Kind::cellEnd:
                value = handler.cellEnd(m_paras[event.index]);
                break;
            case Kind::rowEnd:
                value = handler.rowEnd();
                break;
            case Kind::end:
                value = handler.end(m_paras[event.index]);
                break;
            case Kind::rowDefinition:
                value = handler.rowDefinition(m_rows[event.index]);
                break;
            case Kind::list:
                value = handler.list(m_lists[event.index]);
                break;
            case Kind::listItem: {
                const KeptItem &kept = m_items[event.index];
                value = handler.listItem({kept.list, kept.level, kept.marker, kept.markerProps});
                break;
            }
            case Kind::linkStart:
                value = handler.linkStart(m_strings[event.index]);
                break;
            case Kind::linkEnd:
                value = handler.linkEnd();
                break;
            case Kind::noteStart:
                value = handler.noteStart(static_cast<NoteKind>(event.size), m_strings[event.index]);
                break;
            case Kind::noteEnd:
                value = handler.noteEnd();
                break;
            case Kind::tabStops:
                value = handler.tabStops(m_tabLists[event.index]);
                break;
            case Kind::paragraphBorders:
                value = handler.paragraphBorders(m_borders[event.index]);
                break;
            case Kind::picture:
                value = handler.picture(m_pictures[event.index], std::string_view(m_pictureData).substr(pictureData, event.size));
                pictureData += event.size;
                break;
            }
            if (value != 0) {
                stopped.status = Status::Stopped;
                stopped.handlerValue = value;
                stopped.offset = m_origin + event.offset;
                return false;
            }
        }
        return true;
    }

private:
    // Each event is kept under its name; replay() switches over every name, with no default.
    using Kind = rtf::Event;
    struct KeptItem {
        int list;
        int level;
        std::string marker;
        CharProps markerProps;
    };
    // A long document has many events, so each is small: properties are kept apart, once for a
    // stretch of events that share them, and text runs follow each other in one string.
    struct Event {
        Kind kind;
        std::uint32_t index;   // into the list of its kind's properties; the cells of a RowStart
        std::uint32_t size;    // the length of a text run, a link's target or a picture's data; a NoteStart's kind
        std::uint32_t offset;  // the reading position at the call, from where recording began
    };

    void add(Kind kind, std::size_t index, std::size_t size = 0)
    {
        const std::size_t offset = m_reader->position() - m_origin;
        if (offset > UINT32_MAX)
            m_budget = 0;   // further than an event can say: the part is read again
        m_events.push_back({kind, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(size),
                            static_cast<std::uint32_t>(offset)});
    }
    std::size_t charsIndex(const CharProps &props)
    {
        if (m_chars.empty() || !(m_chars.back() == props))
            m_chars.push_back(props);
        return m_chars.size() - 1;
    }
    std::size_t paraIndex(const ParaProps &props)
    {
        if (m_paras.empty() || !(m_paras.back() == props))
            m_paras.push_back(props);
        return m_paras.size() - 1;
    }

    const Reader *m_reader = nullptr;
    bool m_wantsCharProps = true;
    bool m_wantsLinks = true;
    bool m_wantsPictures = true;
    std::size_t m_budget = 0;
    std::size_t m_origin = 0;   // the reading position where recording began
    std::vector<Event> m_events;
    std::string m_text;
    std::vector<CharProps> m_chars;
    std::vector<ParaProps> m_paras;
    std::vector<FontEntry> m_fonts;
    std::vector<std::vector<Color>> m_colorTables;
    std::vector<RowDefinition> m_rows;
    std::vector<ListDefinition> m_lists;
    std::vector<KeptItem> m_items;
    std::vector<std::string> m_strings;   // links' targets and notes' marks
    std::vector<std::vector<TabStop>> m_tabLists;   // each list once for a stretch of paragraphs that share it
    std::vector<ParagraphBorders> m_borders;   // each once for a stretch of paragraphs that share them
    std::vector<PictureInfo> m_pictures;
    std::string m_pictureData;   // the data of the pictures, one after another
};
// Every event is kept: one the recorder had no function for would be lost when its part is told.
static_assert(declaresEveryEvent<Recorder>);

// What reading up to the part's start tells: nothing. It wants the properties the true handler
// wants, so that runs are cut as they would be for it.
class Discarder : public Handler {
public:
    Discarder(bool wantsCharProps, bool wantsLinks, bool wantsPictures)
        : m_wantsCharProps(wantsCharProps), m_wantsLinks(wantsLinks), m_wantsPictures(wantsPictures)
    {
    }
    bool wantsCharProps() const override { return m_wantsCharProps; }
    bool wantsLinks() const override { return m_wantsLinks; }
    bool wantsPictures() const override { return m_wantsPictures; }
    int text(std::string_view, const CharProps &) override { return 0; }
    int paragraphEnd(const ParaProps &) override { return 0; }

private:
    bool m_wantsCharProps;
    bool m_wantsLinks;
    bool m_wantsPictures;
};

// Walks bytes keeping the group depth. A brace counts unless a backslash escapes it, and a
// backslash escapes the byte after it unless it is escaped itself. Braces in \bin data are
// miscounted, which may cost a guess its speed, never an event.
class BraceWalk {
public:
    BraceWalk(const unsigned char *data, std::size_t from, long depth)
        : m_data(data), m_position(from), m_depth(depth), m_escaped(from > 0 && data[from - 1] == '\\')
    {
    }

    std::size_t position() const { return m_position; }
    // The depth before the byte at position().
    long depth() const { return m_depth; }
    // Whether a token starts at position(): a brace or a backslash that is not escaped.
    bool atTokenStart() const
    {
        const unsigned char c = m_data[m_position];
        return !m_escaped && (c == '{' || c == '\\');
    }
    void step()
    {
        const unsigned char c = m_data[m_position++];
        if (!m_escaped)
            m_depth += (c == '{') - (c == '}');
        m_escaped = !m_escaped && c == '\\';
    }
    // Steps over the bytes before `until` that are neither a brace nor a backslash: they change
    // no depth, and start no token. Returns whether it moved.
    bool skipPlain(std::size_t until)
    {
        const std::size_t from = m_position;
        m_position = nextMark(m_data, m_position, until);
        if (m_position == from)
            return false;
        m_escaped = false;   // the last byte stepped over was no backslash
        return true;
    }

private:
    const unsigned char *m_data;
    std::size_t m_position;
    long m_depth;
    bool m_escaped;
};

// Where in [from, until) to begin reading from a guess: the first token start at the shallowest
// group depth met in that stretch. Documents keep their body text in the document's own group and
// open groups around words and fields, so that depth is most likely the one the guess is made for;
// SIZE_MAX when there is no token start.
std::size_t findStart(const unsigned char *data, std::size_t from, std::size_t until)
{
    long shallowest = LONG_MAX;
    std::size_t start = SIZE_MAX;
    for (BraceWalk walk(data, from, 0); walk.position() < until; walk.step()) {
        if (walk.skipPlain(until) && walk.position() == until)
            break;
        if (walk.atTokenStart() && walk.depth() < shallowest) {
            shallowest = walk.depth();
            start = walk.position();
        }
    }
    return start;
}

// The group depth body text most likely has: the shallowest met in the second half of the head,
// the first half being where the font and colour tables and the like sit.
long bodyDepth(const unsigned char *data, std::size_t head)
{
    long shallowest = LONG_MAX;
    BraceWalk walk(data, 0, 0);
    while (walk.position() < head / 2) {
        if (!walk.skipPlain(head / 2))
            walk.step();
    }
    while (walk.position() < head) {
        if (!walk.skipPlain(head))
            walk.step();
        shallowest = std::min(shallowest, walk.depth());
    }
    return shallowest;
}

// The first token start after `from` and before `until` at group depth `want`, `depth` being the
// depth at `from`; SIZE_MAX when there is none.
std::size_t findDepth(const unsigned char *data, std::size_t from, std::size_t until, long depth, long want)
{
    for (BraceWalk walk(data, from, depth); walk.position() < until; walk.step()) {
        if (walk.skipPlain(until) && walk.position() == until)
            break;
        if (walk.atTokenStart() && walk.depth() == want && walk.position() > from)
            return walk.position();
    }
    return SIZE_MAX;
}

// Reading up to a part's start from a guess is cheap next to the part; this much is enough for a
// document to have set its properties again.
constexpr std::size_t GUESS_LEAD = 8 * 1024;
// Parts per thread: more parts than threads even out threads that run slower than others, and the
// reading thread takes any part no other thread has begun yet.
constexpr std::size_t PARTS_PER_THREAD = 16;
// Starting a thread costs about as much as reading some tens of kilobytes, and the reading thread
// starts them one by one; a thread is started for no less than this much of the document.
constexpr std::size_t BYTES_PER_THREAD = 320 * 1024;
// After this many wrong guesses in a row, the rest of the document is read without guessing.
constexpr std::size_t GUESSES_MISSED = 4;
// Parts are no shorter than this where the document gives each thread four of them: what the
// reading thread does for each part, whoever read it, costs about as much as reading a few kilobytes.
constexpr std::size_t PART_GOAL = 256 * 1024;
// The reading thread lets the caller know what it has passed every this much, or every sixteenth
// of a shorter document: letting a mapped file's pages go makes every processor that runs a thread
// of the process drop its copy of their addresses, which costs the reading thread tens of
// microseconds each time.
constexpr std::size_t PASSED_PARTS_STEP = 2 * 1024 * 1024;
// How often a thread reading from a guess tells how far it got.
constexpr std::size_t PROGRESS_STEP = 32 * 1024;

// Who reads a part: nobody yet, a thread from a guess, or the reading thread from the true state.
enum class Owner { Free, Guessed, Direct };

// Where threads wait for one another: a waiting thread sleeps until it is woken, and checks what
// it waits for under the lock, so that no wake-up is lost. std::atomic::wait and std::latch spin
// and yield first, which takes processors from the threads that do the work: with as many threads
// as processors, more than the work itself.
class Sleeper {
public:
    template <typename Ready>
    void waitUntil(Ready ready)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_waiting;
        m_changed.wait(lock, ready);
        --m_waiting;
    }
    // After what a waiting thread waits for has changed.
    void wake()
    {
        if (m_waiting.load() == 0)
            return;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::atomic<int> m_waiting{0};
};

struct Part {
    std::size_t from = 0;      // where the part starts (its first step starts here or later)
    std::size_t to = 0;        // where the next part starts; SIZE_MAX for the last
    std::size_t leadFrom = 0;  // where reading from the guess looks for a place to begin
    std::optional<ReaderPlace> guess;   // the guessed state at the part's start
    std::optional<ReaderPlace> after;   // the state after the part
    std::unique_ptr<Recorder> events;
    bool read = false;         // the part was read from a guess
    bool finished = false;     // the document ended in the part, with `outcome`
    Result outcome;
    std::atomic<Owner> owner{Owner::Free};
    std::atomic<std::size_t> progress{0};   // how far reading from the guess has got
    std::atomic<bool> done{false};
    // Where a helper waits for the reading thread to come near enough for it to begin the part:
    // each part has its own, so that a part done wakes only the helper that can go on.
    Sleeper startable;
};

// Recorders whose events have been handed on, for later parts to use again.
class RecorderPool {
public:
    std::unique_ptr<Recorder> take()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_free.empty())
            return std::make_unique<Recorder>();
        std::unique_ptr<Recorder> recorder = std::move(m_free.back());
        m_free.pop_back();
        return recorder;
    }
    void give(std::unique_ptr<Recorder> recorder)
    {
        if (!recorder)
            return;
        recorder->release();
        const std::lock_guard<std::mutex> lock(m_lock);
        m_free.push_back(std::move(recorder));
    }

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<Recorder>> m_free;
};

// What the threads share while a document is read in parts.
struct Parts {
    std::string_view input;
    // The options of the readers that read from guesses: the caller's, without the callback, which
    // only the reading thread may call.
    ReadOptions guessOptions;
    bool wantsCharProps = true;     // what the true handler wants
    bool wantsLinks = true;
    bool wantsPictures = true;
    const ReaderPlace *base = nullptr;   // the state after the head, set before `ready` opens
    std::span<Part> parts;
    std::atomic<std::size_t> nextPart{1};
    std::atomic<std::size_t> finishedParts{0};   // how many parts the reading thread is done with
    std::size_t ahead = 0;              // how many parts beyond those may be read from guesses
    std::size_t budget = 0;             // what one part's events may take at most
    std::atomic<std::size_t> overspent{0};   // parts that recorded more than that
    // Set when no more parts are to be begun: there is no base, or the reading thread is done.
    std::atomic<bool> abandoned{false};
    std::atomic<bool> ready{false};     // the base is there, or will never be
    Sleeper helpersWait;                // for the base
    Sleeper readerWaits;                // the reading thread, for a part to be done
    RecorderPool recorders;
};

// A guess at the state at `position`: the base's groups and properties, nothing pending.
ReaderPlace guessAt(const ReaderPlace &base, std::size_t position)
{
    ReaderPlace guess{position, base.state};
    ReaderState &state = guess.state;
    state.justOpened = state.ignorable = false;
    state.pendingSkip = 0;
    state.highSurrogate = 0;
    state.utf8Needed = state.utf8Length = 0;
    state.utf8Point = 0;
    state.charsChanged = true;
    return guess;
}

void readFromGuess(Parts &shared, std::size_t k)
{
    Part &part = shared.parts[k];
    const auto *data = reinterpret_cast<const unsigned char *>(shared.input.data());
    const std::size_t start = findStart(data, part.leadFrom, part.from);
    if (start == SIZE_MAX)
        return;
    Discarder discarder(shared.wantsCharProps, shared.wantsLinks, shared.wantsPictures);
    Reader reader(shared.input, discarder, shared.guessOptions);
    reader.resume(guessAt(*shared.base, start));
    if (!reader.readUntil(part.from) || !reader.endPart())
        return;   // the document ended before the part: the guess was wrong
    part.guess.emplace(reader.place());
    part.events = shared.recorders.take();
    const std::size_t bytes = std::min(part.to, shared.input.size()) - part.from;
    part.events->start(reader, bytes, std::min(shared.budget, RECORDING_BUDGET * bytes));
    reader.setHandler(*part.events);
    part.read = true;
    // In steps, telling how far it got, so that the reading thread knows whether to wait for it.
    // Once guessing is given up, or the reading thread has read the part itself, the part is left
    // half read: nobody will use it.
    bool going = true;
    for (std::size_t until = part.from; going && until < part.to;) {
        if (shared.abandoned || shared.finishedParts.load(std::memory_order_relaxed) > k) {
            part.read = false;
            return;
        }
        until = part.to - until > PROGRESS_STEP ? until + PROGRESS_STEP : part.to;
        going = reader.readUntil(until);
        part.progress.store(reader.position(), std::memory_order_relaxed);
    }
    if (going) {
        reader.endPart();
        part.after.emplace(reader.place());
    } else {
        part.outcome = reader.finish();
        part.finished = true;
    }
    part.read = !part.events->full();
    if (!part.read)
        ++shared.overspent;
}

// Reads the next part nobody has begun from a guess; false when there is none left. Parts read far
// ahead would only hold their text in memory for longer: a helper waits until the next one is near
// enough, the reading thread (which cannot wait for itself) leaves it to be read in turn.
bool guessNext(Parts &shared, bool helper)
{
    for (;;) {
        if (shared.abandoned)
            return false;
        // The reading thread takes a part only when it may read it now: a part it took and left
        // would be left to nobody, and read in turn without help.
        std::size_t k = shared.nextPart;
        if (k >= shared.parts.size() || (!helper && k >= shared.finishedParts + shared.ahead))
            return false;
        if (!shared.nextPart.compare_exchange_weak(k, k + 1))
            continue;
        if (k >= shared.finishedParts + shared.ahead)
            shared.parts[k].startable.waitUntil([&] { return k < shared.finishedParts + shared.ahead || shared.abandoned; });
        Part &part = shared.parts[k];
        Owner expected = Owner::Free;
        if (!part.owner.compare_exchange_strong(expected, Owner::Guessed))
            continue;   // the reading thread got there first
        try {
            readFromGuess(shared, k);
            // A document whose parts keep recording more than they may is read on without guesses.
            if (shared.overspent >= GUESSES_MISSED)
                shared.abandoned = true;
        } catch (...) {
            part.read = false;   // out of memory: the part is read again from the true state
        }
        part.done = true;
        shared.readerWaits.wake();
        return true;
    }
}

void guessParts(Parts &shared)
{
    shared.helpersWait.waitUntil([&] { return shared.ready.load(); });
    while (guessNext(shared, true)) {
    }
}

} // namespace

Result readInParts(std::string_view input, Handler &handler, const ReadOptions &options, std::size_t threads)
{
    // The first stretch, the head, is read before any guess is made, so that guesses know the
    // document's fonts, colours and code pages. It is kept short, since the helpers wait for it:
    // the tables are groups, and the base is taken only once they are closed.
    const std::size_t size = input.size();
    const std::size_t partSize = std::max<std::size_t>(options.minPartSize, 1);
    threads = std::clamp<std::size_t>(size / BYTES_PER_THREAD, 2, threads);
    const std::size_t head = std::clamp<std::size_t>(size / (32 * threads), std::min<std::size_t>(partSize, 16 * 1024), 256 * 1024);
    const std::size_t goal = std::max(partSize, std::min(PART_GOAL, size / (4 * threads)));
    const std::size_t count = std::clamp<std::size_t>((size - std::min(size, head)) / goal, 2, threads * PARTS_PER_THREAD);
    std::unique_ptr<Part[]> storage(new Part[count]);
    const std::span<Part> parts(storage.get(), count);
    for (std::size_t k = 0; k < count; ++k) {
        Part &part = parts[k];
        part.from = head + (size - head) / count * k;
        part.to = k + 1 < count ? head + (size - head) / count * (k + 1) : SIZE_MAX;
        const std::size_t previous = k == 0 ? head : parts[k - 1].from;
        part.leadFrom = part.from - std::min(GUESS_LEAD, (part.from - previous) / 2);
    }
    parts[0].owner = Owner::Direct;

    const std::size_t helpers = threads - 1;
    Parts shared;
    shared.input = input;
    shared.guessOptions = options;
    shared.guessOptions.passed = nullptr;
    shared.wantsCharProps = handler.wantsCharProps();
    shared.wantsLinks = handler.wantsLinks();
    shared.wantsPictures = handler.wantsPictures();
    shared.parts = parts;
    // One part in hand per thread: more would hold more text, and more of the input, in memory.
    shared.ahead = threads;
    // The parts read ahead hold at most a quarter of the document's size between them.
    shared.budget = std::max<std::size_t>(size / (4 * shared.ahead), 4096);
    std::optional<ReaderPlace> base;
    // Joined before the parts and the base go, whatever happens here; on any way out the helpers
    // take no more parts first.
    std::jthread starter;
    struct StopHelpers {
        Parts &shared;
        bool arrived = false;
        // The helpers wait for the base before they guess; without one they only stop.
        void publish(const ReaderPlace *base)
        {
            shared.base = base;
            shared.abandoned = shared.abandoned || !base;
            arrived = true;
            shared.ready = true;
            shared.helpersWait.wake();
        }
        // The reading thread is done with the parts before `count`: the part that comes within
        // reach of the helpers may be begun.
        void finishParts(std::size_t count)
        {
            shared.finishedParts = count;
            if (count + shared.ahead - 1 < shared.parts.size())
                shared.parts[count + shared.ahead - 1].startable.wake();
        }
        ~StopHelpers()
        {
            shared.abandoned = true;
            shared.finishedParts = SIZE_MAX / 2;
            for (Part &part : shared.parts)
                part.startable.wake();
            if (!arrived)
                publish(nullptr);
        }
    } stopHelpers{shared};
    // The helpers start while the head is read, to wait for the base: the first starts the others,
    // so that this thread spends no time on them, and joins them before it ends.
    try {
        starter = std::jthread([&shared, helpers] {
            std::vector<std::jthread> others;
            others.reserve(helpers - 1);
            try {
                for (std::size_t t = 1; t < helpers; ++t)
                    others.emplace_back(guessParts, std::ref(shared));
            } catch (const std::system_error &) {
                // No more threads: those started do the work, the reading thread the rest.
            }
            guessParts(shared);
        });
    } catch (const std::system_error &) {
        // No thread at all: the reading thread reads every part.
    }
    // The base is taken at the depth of body text, since that is where guesses begin.
    Reader reader(input, handler, options);
    bool begun = reader.begin() && reader.readUntil(head);
    const auto *data = reinterpret_cast<const unsigned char *>(input.data());
    const long body = std::max(1L, bodyDepth(data, head));
    for (int tries = 0; begun && static_cast<long>(reader.depth()) > body && tries < 16; ++tries) {
        const std::size_t next = findDepth(data, reader.position(), parts[0].to, static_cast<long>(reader.depth()), body);
        if (next == SIZE_MAX || next <= reader.position())
            break;
        begun = reader.readUntil(next);
    }
    stopHelpers.publish(begun ? &base.emplace(reader.place()) : nullptr);
    if (!begun)
        return reader.result().status == Status::NotRtf ? reader.result() : reader.finish();

    std::size_t running = 1;  // no part before this one is still being read by another thread
    std::size_t lastPassed = 0;   // what options.passed() was told last
    const std::size_t passedStep = std::min(PASSED_PARTS_STEP, size / 16);
    std::size_t missed = 0;   // wrong guesses in a row
    std::size_t kept = 0;     // right guesses
    for (std::size_t k = 0; k < count; ++k) {
        Part &part = parts[k];
        if (k > 0) {
            stopHelpers.finishParts(k);
            if (!reader.endPart())
                return reader.finish();
            // What threads may still read starts at the lead of this part or of an earlier one
            // that a thread went on reading after this thread had read it itself (and the byte
            // before a lead says whether its first byte is escaped).
            while (running < k && (parts[running].owner == Owner::Direct || parts[running].done)) {
                // A part this thread read itself while a helper was still on it: what the helper
                // kept is of no use, and goes back now rather than with the rest at the end.
                Part &left = parts[running++];
                shared.recorders.give(std::move(left.events));
                left.guess.reset();
                left.after.reset();
            }
            const std::size_t passed = std::min(reader.position(), parts[running].leadFrom - 1);
            if (options.passed && passed >= lastPassed + passedStep) {
                options.passed(passed);
                lastPassed = passed;
            }
        }
        // A part that nobody has begun is read here. One that a thread is reading is waited for
        // once the thread is halfway through; before that, the time is better spent reading a later
        // part from a guess, or when there is none left, reading this one here after all: threads
        // may run slowly, and the reading thread would rather read a part twice than wait long.
        const std::size_t middle = part.from + (std::min(part.to, size) - part.from) / 2;
        for (;;) {
            Owner expected = Owner::Free;
            if (part.owner.compare_exchange_strong(expected, Owner::Direct) || part.owner == Owner::Direct || part.done)
                break;
            if (part.progress.load(std::memory_order_relaxed) >= middle) {
                shared.readerWaits.waitUntil([&] { return part.done.load(); });
                break;
            }
            // Guessing here too pays only while guesses turn out right.
            if (kept == 0 || missed > 0 || !guessNext(shared, false))
                break;
        }
        if (part.owner == Owner::Direct || !part.done) {
            if (!reader.readUntil(part.to))
                return reader.finish();
            continue;
        }
        const bool right = part.read && reader.isAt(*part.guess);
        // A document whose state the guesses keep missing is read on in this thread alone.
        missed = right ? 0 : missed + 1;
        kept += right;
        if (missed >= GUESSES_MISSED)
            shared.abandoned = true;
        if (right) {
            Result stopped;
            if (!part.events->replay(handler, stopped))
                return stopped;
            if (part.finished)
                return part.outcome;
            reader.resume(std::move(*part.after));
        } else if (!reader.readUntil(part.to)) {
            return reader.finish();
        }
        shared.recorders.give(std::move(part.events));
        part.guess.reset();
        part.after.reset();
    }
    reader.readUntil(SIZE_MAX);
    return reader.finish();
}

} // namespace rtf::detail
