// Pictures in the reader: a \pict group read in one step, its properties and its data (hex digits
// or \bin bytes) collected straight from the input, and the second copy of a picture that Word and
// LibreOffice write for readers without pictures passed over.
#include "reader.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace rtf::detail {

namespace {

// A picture in a description is a few hundred kilobytes at most; a document is mapped, not read,
// so a group claiming far more is damaged or hostile. Its data is dropped past this bound rather
// than held in memory, and the picture is not told.
constexpr std::size_t MAX_PICTURE_BYTES = 64 * 1024 * 1024;
// Hex digits are decoded this many at a time, so that the bound is checked before the data grows
// much past it even when a megabyte of digits comes without a line end.
constexpr std::size_t HEX_SLICE = 1024 * 1024;

void setProperty(PictureInfo &info, PictureWord word, const Token &token)
{
    const int value = token.hasParameter ? token.parameter : 0;
    switch (word) {
    case PictureWord::Png:
        info.kind = PictureKind::Png;
        break;
    case PictureWord::Jpeg:
        info.kind = PictureKind::Jpeg;
        break;
    case PictureWord::Dib:
        info.kind = PictureKind::Dib;
        break;
    case PictureWord::Wmf:
        info.kind = PictureKind::Wmf;
        info.wmfMapMode = token.hasParameter ? value : 8;
        break;
    case PictureWord::Emf:
        info.kind = PictureKind::Emf;
        break;
    case PictureWord::Ddb:
        info.kind = PictureKind::Ddb;
        break;
    case PictureWord::Width:
        info.picw = value;
        break;
    case PictureWord::Height:
        info.pich = value;
        break;
    case PictureWord::GoalWidth:
        info.picwgoal = value;
        break;
    case PictureWord::GoalHeight:
        info.pichgoal = value;
        break;
    case PictureWord::ScaleX:
        info.scalex = token.hasParameter ? value : 100;
        break;
    case PictureWord::ScaleY:
        info.scaley = token.hasParameter ? value : 100;
        break;
    case PictureWord::BitsPerPixel:
        info.bitsPerPixel = token.hasParameter ? value : 1;
        break;
    case PictureWord::Planes:
        info.planes = token.hasParameter ? value : 1;
        break;
    case PictureWord::WidthBytes:
        info.widthBytes = value;
        break;
    }
}

// Past the control symbol at `p`, which the input holds whole: a \'hh with its hex digits, any other
// with its one byte. A control symbol carries no picture data: the digits of a \'hh are no part of it.
std::size_t afterSymbol(const unsigned char *bytes, std::size_t p, std::size_t size)
{
    const bool escape = bytes[p + 1] == '\'';
    p += 2;
    for (int digit = 0; escape && digit < 2 && p < size && BYTE_CLASSES.hex[bytes[p]] >= 0; ++digit)
        ++p;
    return p;
}

} // namespace

// The data of the picture being read: hex digits decoded as they come, \bin bytes after the digits
// decoded before them, and nothing at all once the whole would pass MAX_PICTURE_BYTES.
class PictureData {
public:
    void hexDigits(std::string_view digits)
    {
        for (std::size_t from = 0; from < digits.size() && keep(std::min(digits.size() - from, HEX_SLICE) / 2);) {
            const std::size_t n = std::min(digits.size() - from, HEX_SLICE);
            m_hex.feed(digits.substr(from, n));
            from += n;
        }
    }
    void binary(std::string_view bytes)
    {
        if (keep(bytes.size())) {
            m_data += m_hex.take();
            m_data.append(bytes);
        }
    }
    bool tooLarge() const { return m_tooLarge; }
    std::string take()
    {
        if (m_data.empty())
            return m_hex.take();
        m_data += m_hex.take();
        return std::move(m_data);
    }

private:
    // Whether `more` bytes may still be added; once they may not, what there is goes too.
    bool keep(std::size_t more)
    {
        if (!m_tooLarge && m_data.size() + m_hex.bytes().size() + more > MAX_PICTURE_BYTES) {
            m_tooLarge = true;
            m_data = std::string();
            m_hex.take();
        }
        return !m_tooLarge;
    }

    PictureHexDecoder m_hex;
    std::string m_data;   // \bin bytes, after the hex data decoded before them
    bool m_tooLarge = false;
};

// Called at \pict, with the picture's group open: reads the group to its closing brace in this one
// step, so that reading in parts never starts or stops inside a picture and no data is held in the
// reader's state. Hex digits are handed to the decoder as the stretches between control words
// come, without passing through the text scan, so a picture costs one look at each byte. Groups
// inside the picture's own ({\*\blipuid}, {\*\picprop}, a \pict inside a \pict) are passed over.
bool Reader::readPicture()
{
    const Destination destination = m_state.group.destination;
    const bool shown = !m_state.group.hidden
                       && (destination == Destination::Text || destination == Destination::Shape
                           || destination == Destination::ShapePicture || destination == Destination::ShapeBlip);
    if (!shown || !m_wantsPictures)
        return skipGroup(0);
    PictureInfo info;
    PictureData data;
    if (!readPictureGroup(info, data))
        return false;
    if (!closeGroup() || data.tooLarge())
        return m_result.status == Status::Ok;
    return tellPicture(destination, info, data.take());
}

// The picture's group from the tokenizer's position to its closing brace, which is left to close:
// false when the input ends first.
bool Reader::readPictureGroup(PictureInfo &info, PictureData &data)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_tokenizer.input().data());
    const std::size_t size = m_tokenizer.size();
    std::size_t p = m_tokenizer.position();
    std::size_t depth = 0;   // groups open inside the picture's own
    for (;;) {
        const std::size_t mark = nextMark(bytes, p, size);
        if (depth == 0)
            data.hexDigits(std::string_view(reinterpret_cast<const char *>(bytes + p), mark - p));
        p = mark;
        if (p >= size) {
            m_tokenizer.setPosition(size);
            return fail(Status::Truncated, size);
        }
        if (bytes[p] == '{') {
            ++depth;
            ++p;
            continue;
        }
        if (bytes[p] == '}') {
            ++p;
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        if (size - p < 2 || !(BYTE_CLASSES.kind[bytes[p + 1]] & ByteClasses::Letter)) {
            if (cutSymbol(bytes, p, size)) {
                m_tokenizer.setPosition(size);
                return fail(Status::Truncated, p);
            }
            p = afterSymbol(bytes, p, size);
            continue;
        }
        if (!pictureWordAt(p, depth == 0, info, data))
            return false;
    }
    m_tokenizer.setPosition(p);
    return true;
}

// The control word at `p` in a picture, `p` moved past it and past the bytes of a \bin. Only the
// picture's `own` group sets its properties and data. False when a \bin's bytes pass the end.
bool Reader::pictureWordAt(std::size_t &p, bool own, PictureInfo &info, PictureData &data)
{
    const Token token = m_tokenizer.wordAt(p);
    p = m_tokenizer.position();
    // The picture's words are rows of the word table; any other word says nothing of it.
    const Word *word = token.overlong ? nullptr : WORD_INDEX.find(token.text, token.hash);
    if (!word || word->action != Action::Binary) {
        if (own && word && word->action == Action::PictureProperty)
            setProperty(info, static_cast<PictureWord>(word->value), token);
        return true;
    }
    if (!token.hasParameter || token.parameter <= 0)
        return true;
    const auto count = static_cast<std::size_t>(token.parameter);
    if (m_tokenizer.size() - p < count) {
        m_tokenizer.setPosition(m_tokenizer.size());
        return fail(Status::Truncated, m_tokenizer.size());
    }
    if (own)
        data.binary(m_tokenizer.input().substr(p, count));
    p += count;
    return true;
}

// The picture is body content: it goes after the text before it, into the row it belongs to.
bool Reader::tellPicture(Destination destination, PictureInfo &info, std::string_view data)
{
    if (destination == Destination::ShapeBlip) {
        m_state.shapeBlipTold = true;
        const std::uint8_t wrap = m_state.shapeWrap;
        info.floats = wrap == 2 || wrap == 4 || wrap == 5;
        info.floatsRight = info.floats && (m_state.shapeWrapSide == 1 || m_state.shapePosition == 3);
    }
    replaceUnfinishedCharacter();
    if (!flushText() || !reachContentDepth())
        return false;
    m_state.paragraphOpen = true;
    return goOnAfter(m_handler->picture(info, data));
}

// Called when a {\*\shppict} group has closed: a {\nonshppict} group right after it (line ends
// between them are no text) holds the same picture for readers that know no \shppict, and is
// passed over. A \nonshppict anywhere else is read.
bool Reader::skipPictureAlternative()
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_tokenizer.input().data());
    const std::size_t size = m_tokenizer.size();
    std::size_t p = m_tokenizer.position();
    while (p < size && (bytes[p] == '\r' || bytes[p] == '\n'))
        ++p;
    if (p >= size || bytes[p] != '{')
        return true;
    std::size_t q = p + 1;
    while (q < size && (bytes[q] == '\r' || bytes[q] == '\n'))
        ++q;
    if (size - q >= 2 && bytes[q] == '\\' && bytes[q + 1] == '*')
        q += 2;
    while (q < size && (bytes[q] == '\r' || bytes[q] == '\n'))
        ++q;
    static constexpr std::string_view WORD = "\\nonshppict";
    const std::string_view rest(reinterpret_cast<const char *>(bytes + q), size - q);
    if (!rest.starts_with(WORD) || (rest.size() > WORD.size() && (BYTE_CLASSES.kind[bytes[q + WORD.size()]] & ByteClasses::Letter)))
        return true;
    if (m_state.stack.size() >= MAX_GROUP_DEPTH)
        return true;   // the tokens report it
    m_tokenizer.wordAt(q);
    m_state.stack.push_back(m_state.group);
    return skipGroup(0);
}

// The words of a shape ({\shp{\*\shpinst ...{\sp{\sn pib}{\sv {\pict ...}}}}{\shprslt ...}}): its picture
// is taken once. LibreOffice writes a floating picture only as the picture property (pib) of the
// shape's instructions; Word writes it there too, and again in the result for readers without
// shapes. So the pib picture is taken when there is one, and the result is then passed over; a
// shape without one shows the pictures of its result. Everything else of a shape is passed over.
bool Reader::shapeWord(Action action)
{
    Destination &destination = m_state.group.destination;
    switch (action) {
    case Action::Shape:
        // \shp, \object or \do; one inside another (an object in a shape's text box) is part of
        // the outer one, whose picture or text stands for the whole.
        destination = Destination::Shape;
        if (m_state.shapeDepth == 0) {
            m_state.shapeDepth = static_cast<std::uint16_t>(m_state.stack.size());
            m_state.shapeBlipTold = m_state.shapeTextTold = false;
            m_state.shapeWrap = m_state.shapeWrapSide = m_state.shapePosition = 0;
        }
        return true;
    case Action::NonShapePicture:
        destination = Destination::Shape;
        return true;
    case Action::ShapeInstructions:
        if (destination != Destination::Shape)
            return skipGroup(0);
        destination = Destination::ShapeInstructions;
        return true;
    case Action::ShapeResult:
        if (destination != Destination::Shape || m_state.shapeBlipTold || m_state.shapeTextTold)
            return skipGroup(0);
        return true;
    case Action::ObjectResult:
        // What an object ({\object ...{\result ...}}) shows, text and pictures.
        if (destination != Destination::Shape)
            return skipGroup(0);
        destination = Destination::Text;
        return true;
    case Action::ShapeText:
        // A text box: {\shptxt} in a shape's instructions, {\dptxbxtext} in a drawing object. A
        // picture frame's text box holds its picture again, for readers without pictures.
        if ((destination != Destination::Shape && destination != Destination::ShapeInstructions) || m_state.shapeBlipTold)
            return skipGroup(0);
        destination = Destination::Text;
        m_state.shapeTextTold = true;
        return true;
    case Action::ShapeValue:
        // Only the value of the picture property is read, as a group of its own.
        return destination == Destination::ShapeBlip ? true : skipGroup(0);
    default:
        break;
    }
    // \sp: a property of the instructions, read only when its name, in the {\sn ...} group that
    // opens it, is pib.
    if (destination != Destination::ShapeInstructions)
        return skipGroup(0);
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_tokenizer.input().data());
    const std::size_t size = m_tokenizer.size();
    std::size_t p = m_tokenizer.position();
    const auto blanks = [&] {
        while (p < size && (bytes[p] == ' ' || bytes[p] == '\r' || bytes[p] == '\n'))
            ++p;
    };
    blanks();
    static constexpr std::string_view NAME = "{\\sn";
    const std::string_view rest(reinterpret_cast<const char *>(bytes + p), size - p);
    if (!rest.starts_with(NAME) || (rest.size() > NAME.size() && (BYTE_CLASSES.kind[bytes[p + NAME.size()]] & ByteClasses::Letter)))
        return skipGroup(0);
    p += NAME.size();
    blanks();
    const std::size_t from = p;
    while (p < size && bytes[p] != '}' && bytes[p] != '{' && bytes[p] != '\\' && p - from < 8)
        ++p;
    std::string_view name(reinterpret_cast<const char *>(bytes + from), p - from);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (p < size && bytes[p] == '}' && name == "posh") {
        // The shape's horizontal position, {\sv N} after the name; the property is passed over.
        std::size_t q = p + 1;
        while (q < size && (bytes[q] == ' ' || bytes[q] == '\r' || bytes[q] == '\n'))
            ++q;
        static constexpr std::string_view VALUE = "{\\sv";
        const std::string_view after(reinterpret_cast<const char *>(bytes + q), size - q);
        if (after.starts_with(VALUE)) {
            q += VALUE.size();
            while (q < size && bytes[q] == ' ')
                ++q;
            if (q < size && bytes[q] >= '0' && bytes[q] <= '9')
                m_state.shapePosition = static_cast<std::uint8_t>(bytes[q] - '0');
        }
        return skipGroup(0);
    }
    if (p >= size || bytes[p] != '}' || name != "pib")
        return skipGroup(0);
    destination = Destination::ShapeBlip;
    return true;
}

// \shpwr and \shpwrk of a shape's instructions: how the text goes around it, and on which side.
bool Reader::shapeLayout(const Word &word, const Token &token)
{
    if (m_state.group.destination != Destination::ShapeInstructions)
        return true;
    const auto value = static_cast<std::uint8_t>(std::clamp<std::int32_t>(token.hasParameter ? token.parameter : 0, 0, 9));
    (word.value == 0 ? m_state.shapeWrap : m_state.shapeWrapSide) = value;
    return true;
}

} // namespace rtf::detail
