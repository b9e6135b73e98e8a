// Plays the records of an enhanced metafile onto a QPainter: the device context's state (mapping,
// world transform, selected pen, brush and font, colours, modes, clipping, the path being built)
// kept as the records change it, and each drawing record made into Qt geometry. Every length and
// count is checked against its record and every record against the file before use.
#include "emfplayer.h"

#include "rtfpicture.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>
#include <QRegion>
#include <QSize>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rtfqt {

namespace {

// ---- Limits

// A metafile's own size can be anything its header says; pictures in a description are far smaller.
constexpr int MAX_SIDE = 4096;
// Records played at most. Real drawings, charts included, have some thousands; the cap bounds the
// time a file of millions of tiny records takes, each costing a little state work at least.
constexpr std::size_t MAX_RECORDS = std::size_t{1} << 20;
// What drawing may cost in all, counted in pixels covered (each shape's box on the image) plus its
// points: 64 times the largest image. Every record of a real picture together covers its area a few
// times; a damaged one that fills the whole image a million times would otherwise take hours.
constexpr double MAX_WORK = 64.0 * MAX_SIDE * MAX_SIDE;
// Points a path may gather between BEGINPATH and its use: each is kept until the path is filled.
constexpr int MAX_PATH_ELEMENTS = 1 << 20;
// Saved device contexts, objects in the table and rectangles in a clipping region: each costs memory
// or, for regions, time on every change; real files use a handful of each.
constexpr std::size_t MAX_SAVED_STATES = 1024;
constexpr std::uint32_t MAX_OBJECTS = 1 << 16;
constexpr int MAX_CLIP_RECTS = 4096;
// A bitmap's pixels: enough for a scan at 4096 pixels a side.
constexpr std::int64_t MAX_BITMAP_PIXELS = std::int64_t{1} << 24;
// Text larger than this on the image, in pixels, is left out: one glyph would cover more than the
// largest image.
constexpr double MAX_TEXT_PIXELS = 2.0 * MAX_SIDE;
// How far beyond the image a clipping region is kept, in pixels. Qt makes a region of a polygon row
// by row, so a clipping path is cut to the image first; an offset region then brings no more of it
// into view than this margin, which real files, whose clipping lies on the page, never need.
constexpr double REGION_LIMIT = 2;
// Dash entries of a user-styled pen that are used; Qt wants an even number of them.
constexpr std::uint32_t MAX_DASHES = 16;
// The most dashes one outline is drawn with; a longer one is drawn solid (see draw()).
constexpr double MAX_DASHES_DRAWN = 20000;
// A dashed pen wider than this on the image, in pixels, is drawn solid: Qt's dasher takes seconds
// over each dash of a pen hundreds of pixels wide on a tight curve, and at such widths the gaps of
// a real drawing's dashes have closed up anyway.
constexpr double MAX_DASHED_PEN_PIXELS = 64;

// ---- Record types and constants of the format

enum : std::uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
    EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19,
    EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46,
    EMR_PIE = 47, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_POLYDRAW = 56, EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118,
};

constexpr std::uint32_t EMF_SIGNATURE = 0x464D4520;      // " EMF"
constexpr std::uint32_t EMF_PLUS_COMMENT = 0x2B464D45;   // "EMF+"
constexpr std::uint16_t EMF_PLUS_HEADER = 0x4001;
constexpr std::uint16_t EMF_PLUS_DUAL = 0x0001;
constexpr std::uint32_t STOCK_OBJECT = 0x80000000;

enum MapMode : std::uint32_t {
    MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
    MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
};

enum : std::uint32_t {
    PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
    PS_USERSTYLE = 7, PS_STYLE_MASK = 0xF,
    PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
    PS_GEOMETRIC = 0x10000,
};

enum : std::uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };
enum : std::uint32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum : std::uint32_t { ALTERNATE = 1, WINDING = 2 };
enum : std::uint32_t { HALFTONE = 4 };
enum : std::uint32_t { AD_CLOCKWISE = 2 };
enum : std::uint32_t { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum : std::uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_NO_RECT = 0x100, ETO_PDY = 0x2000 };
enum : std::uint32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : std::uint32_t { RDH_RECTANGLES = 1 };
constexpr std::uint32_t REGION_HEADER_SIZE = 32;
enum : std::uint32_t { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1, GRADIENT_FILL_TRIANGLE = 2 };
enum : std::uint8_t { PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6 };
enum : std::uint32_t { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };
enum : std::uint32_t {
    SRCCOPY = 0x00CC0020, PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
};
constexpr std::uint32_t DIB_RGB_COLORS = 0;

// ---- Bounds-checked reads of one record

class Record {
public:
    explicit Record(std::string_view bytes) : m_bytes(bytes) {}

    std::uint32_t type() const { return u32(0); }
    std::size_t size() const { return m_bytes.size(); }
    bool has(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    // The reads give 0 past the end; callers check has() first, this is only the last defence.
    std::uint8_t u8(std::size_t offset) const
    {
        return offset < m_bytes.size() ? static_cast<std::uint8_t>(m_bytes[offset]) : 0;
    }
    std::uint16_t u16(std::size_t offset) const
    {
        return static_cast<std::uint16_t>(u8(offset) | u8(offset + 1) << 8);
    }
    std::int16_t i16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::size_t offset) const
    {
        return u16(offset) | static_cast<std::uint32_t>(u16(offset + 2)) << 16;
    }
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    float f32(std::size_t offset) const
    {
        const std::uint32_t bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QPointF point(std::size_t offset) const { return QPointF(i32(offset), i32(offset + 4)); }
    QPointF point16(std::size_t offset) const { return QPointF(i16(offset), i16(offset + 2)); }
    QSizeF sizeAt(std::size_t offset) const { return QSizeF(i32(offset), i32(offset + 4)); }
    // A RECTL as GDI draws it: from its first corner to its second, which may lie either way.
    QRectF rect(std::size_t offset) const
    {
        return QRectF(point(offset), point(offset + 8)).normalized();
    }
    QColor colour(std::size_t offset) const { return QColor(u8(offset), u8(offset + 1), u8(offset + 2)); }
    std::string_view bytes(std::size_t offset, std::size_t length) const { return m_bytes.substr(offset, length); }

private:
    std::string_view m_bytes;
};

// ---- The header

struct Header {
    std::uint32_t handles = 0;
    double pixelsPerMmX = 96 / 25.4;   // of the reference device the drawing was made for
    double pixelsPerMmY = 96 / 25.4;
    QRectF frame;                      // the picture on the reference device, in its pixels
    QSizeF millimetres;                // the picture's own size
};

bool plausible(double value)
{
    return std::isfinite(value) && value > 0;
}

std::optional<Header> readHeader(std::string_view data)
{
    const Record record(data.substr(0, std::min<std::size_t>(data.size(), 4096)));
    if (!record.has(0, 88) || record.type() != EMR_HEADER || record.u32(40) != EMF_SIGNATURE)
        return std::nullopt;
    const std::uint32_t size = record.u32(4);
    if (size < 88 || size > data.size())
        return std::nullopt;
    Header header;
    header.handles = record.u16(56);
    const QSizeF device = record.sizeAt(72);
    QSizeF millimetres = record.sizeAt(80);
    if (size >= 108 && record.has(100, 8)) {
        const QSizeF micrometres = record.sizeAt(100);
        if (micrometres.width() > 0 && micrometres.height() > 0)
            millimetres = micrometres / 1000;
    }
    if (device.width() > 0 && device.height() > 0 && millimetres.width() > 0 && millimetres.height() > 0) {
        header.pixelsPerMmX = device.width() / millimetres.width();
        header.pixelsPerMmY = device.height() / millimetres.height();
    }
    // The frame, in hundredths of a millimetre, places the picture; the bounds, in device pixels,
    // say where its ink lies and stand in when the frame is empty.
    const QRectF frame = QRectF(record.point(24), record.point(32));
    const QRectF bounds = QRectF(record.point(8), record.point(16));
    if (frame.width() > 0 && frame.height() > 0) {
        header.frame = QRectF(frame.left() / 100 * header.pixelsPerMmX, frame.top() / 100 * header.pixelsPerMmY,
                              frame.width() / 100 * header.pixelsPerMmX, frame.height() / 100 * header.pixelsPerMmY);
        header.millimetres = frame.size() / 100;
    } else if (bounds.width() > 0 && bounds.height() > 0) {
        header.frame = bounds;
        header.millimetres = QSizeF(bounds.width() / header.pixelsPerMmX, bounds.height() / header.pixelsPerMmY);
    } else {
        return std::nullopt;
    }
    if (!plausible(header.frame.width()) || !plausible(header.frame.height()))
        return std::nullopt;
    return header;
}

// ---- Objects and the device context

struct Pen {
    std::uint32_t style = PS_SOLID;
    double width = 0;            // logical units; 0 is one pixel
    bool cosmetic = true;
    QColor colour = Qt::black;
    QList<qreal> dashes;         // a user style, in logical units
};

struct Brush {
    std::uint32_t style = BS_SOLID;
    std::uint32_t hatch = 0;
    QColor colour = Qt::white;
    QImage pattern;              // a bitmap brush, when not null
};

struct Font {
    QString family;
    int height = 0;              // logical units; below 0 the em size, above 0 the cell's height
    int width = 0;
    int escapement = 0;          // tenths of a degree, counter-clockwise
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

using Object = std::variant<std::monostate, Pen, Brush, Font>;

struct State {
    std::uint32_t mapMode = MM_TEXT;
    QPointF windowOrigin;
    QSizeF windowExtent{1, 1};
    QPointF viewportOrigin;
    QSizeF viewportExtent{1, 1};
    QTransform world;
    Pen pen;
    Brush brush;
    Font font;
    QColor textColour = Qt::black;
    QColor backgroundColour = Qt::white;
    std::uint32_t backgroundMode = OPAQUE;
    std::uint32_t fillMode = ALTERNATE;
    std::uint32_t textAlign = 0;
    std::uint32_t stretchMode = 0;
    std::uint32_t arcDirection = 1;
    double miterLimit = 10;
    std::optional<QRegion> clip;   // on the image, in its pixels; none when nothing is clipped
    QPointF position;              // the current position, logical
};

// The stock objects a SELECTOBJECT may name by index instead of a handle.
std::optional<Object> stockObject(std::uint32_t index)
{
    auto brush = [](QColor colour, std::uint32_t style = BS_SOLID) {
        Brush b;
        b.style = style;
        b.colour = colour;
        return Object(b);
    };
    auto pen = [](QColor colour, std::uint32_t style = PS_SOLID) {
        Pen p;
        p.style = style;
        p.colour = colour;
        return Object(p);
    };
    switch (index) {
    case 0: return brush(Qt::white);
    case 1: return brush(QColor(0xC0, 0xC0, 0xC0));
    case 2: return brush(QColor(0x80, 0x80, 0x80));
    case 3: return brush(QColor(0x40, 0x40, 0x40));
    case 4: return brush(Qt::black);
    case 5: return brush(Qt::black, BS_NULL);
    case 6: return pen(Qt::white);
    case 7: return pen(Qt::black);
    case 8: return pen(Qt::black, PS_NULL);
    case 10: case 11: case 12: case 13: case 14: case 16: case 17:
        return Object(Font());
    case 18: return brush(Qt::white);
    case 19: return pen(Qt::black);
    default: return std::nullopt;
    }
}

// ---- Bitmaps

struct Bitmap {
    QImage image;
    bool bottomUp = true;
};

// The DIB whose info header and pixels an EMF record points to, through the picture unit's reader,
// which checks every length of it. Nothing when the parts are missing, damaged or too large.
std::optional<Bitmap> recordBitmap(const Record &record, std::uint32_t infoOffset, std::uint32_t infoSize,
                                   std::uint32_t bitsOffset, std::uint32_t bitsSize, std::uint32_t usage)
{
    if (usage != DIB_RGB_COLORS || infoSize < 12 || !record.has(infoOffset, infoSize) || !record.has(bitsOffset, bitsSize))
        return std::nullopt;
    const Record info(record.bytes(infoOffset, infoSize));
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (info.u32(0) == 12) {
        width = info.u16(4);
        height = info.u16(6);
    } else if (info.has(0, 16)) {
        width = info.i32(4);
        height = info.i32(8);
    }
    if (width <= 0 || height == 0 || width * std::abs(height) > MAX_BITMAP_PIXELS)
        return std::nullopt;
    std::string packed(record.bytes(infoOffset, infoSize));
    packed += record.bytes(bitsOffset, bitsSize);
    rtf::PictureInfo picture;
    picture.kind = rtf::PictureKind::Dib;
    const std::optional<rtf::PictureImage> file = rtf::decodePicture(picture, packed);
    if (!file)
        return std::nullopt;
    QImage image = QImage::fromData(QByteArray::fromRawData(file->bytes.data(), static_cast<qsizetype>(file->bytes.size())));
    if (image.isNull())
        return std::nullopt;
    return Bitmap{image.copy(), height > 0};
}

// ---- The player

class Player {
public:
    Player(std::string_view data, const Header &header, QPainter &painter, const QSize &size)
        : m_data(data), m_painter(painter), m_image(QRectF(QPointF(0, 0), QSizeF(size)))
    {
        m_objects.resize(std::clamp<std::uint32_t>(header.handles, 1, MAX_OBJECTS));
        m_pixelsPerMmX = header.pixelsPerMmX;
        m_pixelsPerMmY = header.pixelsPerMmY;
        m_device = QTransform::fromTranslate(-header.frame.left(), -header.frame.top())
            * QTransform::fromScale(size.width() / header.frame.width(), size.height() / header.frame.height());
        m_hairline = std::max(1.0, std::min(m_device.m11(), m_device.m22()));
    }

    enum class Result { Drawn, Damaged, EmfPlusOnly };

    Result play()
    {
        std::size_t position = 0;
        std::size_t played = 0;
        while (position + 8 <= m_data.size()) {
            const Record head(m_data.substr(position, 8));
            const std::uint32_t size = head.u32(4);
            if (size < 8 || size > m_data.size() - position)
                return Result::Damaged;
            const Record record(m_data.substr(position, size));
            position += size;
            if (record.type() == EMR_EOF)
                return Result::Drawn;
            if (played++ >= MAX_RECORDS || m_work > MAX_WORK)
                return Result::Drawn;
            if (!playRecord(record))
                return Result::Damaged;
            if (m_emfPlusOnly)
                return Result::EmfPlusOnly;
        }
        return Result::Damaged;   // no EOF record: the file was cut
    }

private:
    bool playRecord(const Record &r);

    // -- Mapping
    QTransform pageTransform() const;
    QTransform transform() const { return m_state.world * pageTransform() * m_device; }
    bool usable(const QTransform &t) const;

    // -- Objects
    bool createPen(const Record &r);
    bool createExtPen(const Record &r);
    bool createBrush(const Record &r);
    bool createPatternBrush(const Record &r);
    bool createFont(const Record &r);
    void store(std::uint32_t index, Object object);
    std::optional<Object> object(std::uint32_t index) const;
    void select(std::uint32_t index);
    QPen qtPen(const QTransform &t) const;
    QBrush qtBrush() const;

    // -- Drawing
    bool charge(const QRectF &deviceRect, double elements);
    // A path past MAX_PATH_ELEMENTS ends the drawing as a spent budget does.
    void stopDrawing() { m_work = MAX_WORK + 1; }
    void draw(QPainterPath path, bool fill, bool stroke);
    void addOrDraw(const QPainterPath &path, bool fill, bool stroke);
    bool appendToPath(const QPainterPath &logical);
    bool polyRecord(const Record &r, bool small);
    bool polyToPath(const Record &r, bool small, std::uint32_t count, bool continues, bool bezier, bool closed);
    bool polyPolyRecord(const Record &r, bool small);
    bool arcRecord(const Record &r);
    bool lineTo(const Record &r);
    bool angleArc(const Record &r);
    bool text(const Record &r, bool wide);
    bool bitmapRecord(const Record &r);
    void drawBitmap(const Bitmap &bitmap, const QRectF &destination, QRectF source, double opacity,
                    std::optional<QColor> transparent);
    bool fillPattern(const QRectF &destination, std::uint32_t rop);
    bool polyDraw(const Record &r, bool small);
    bool gradientFill(const Record &r);
    void gradientTriangle(const QPointF (&corners)[3], const double (&colours)[3][3]);
    bool regionRecord(const Record &r);
    void fillRegion(const QRegion &region, const Brush &brush);
    void invertRegion(const QRegion &region);

    // -- Paths and clipping
    bool usePath(std::uint32_t type);
    bool selectClipPath(const Record &r);
    bool extSelectClipRegion(const Record &r);
    void combineClip(const QRegion &region, std::uint32_t mode);
    bool readRegion(const Record &r, std::uint64_t at, std::uint64_t size, const QTransform &mapping, double margin,
                    std::optional<QRegion> &region);
    QRect regionRect(const QRectF &rect, double margin = REGION_LIMIT) const;
    QPointF regionPoint(const QPointF &point) const;
    void applyClip();

    // -- Device context
    bool restore(std::int32_t which);
    bool setWorldTransform(const Record &r, std::uint32_t mode);
    bool comment(const Record &r);

    std::string_view m_data;
    QPainter &m_painter;
    QRectF m_image;
    QTransform m_device;           // reference device pixels to the image's
    double m_pixelsPerMmX = 0;
    double m_pixelsPerMmY = 0;
    double m_hairline = 1;         // a one-pixel pen, in the image's pixels
    State m_state;
    std::vector<State> m_saved;
    std::vector<Object> m_objects;
    bool m_inPath = false;
    bool m_pathOpen = false;       // the path's current figure has a start point
    QPainterPath m_path;           // in the image's pixels, as GDI keeps it in device units
    double m_work = 0;
    bool m_emfPlusOnly = false;
};

// The page space to device space mapping of the mapping mode: window and viewport, or a fixed unit
// with y growing upwards.
QTransform Player::pageTransform() const
{
    double sx = 1;
    double sy = 1;
    auto metric = [&](double millimetresPerUnit) {
        sx = millimetresPerUnit * m_pixelsPerMmX;
        sy = -millimetresPerUnit * m_pixelsPerMmY;
    };
    switch (m_state.mapMode) {
    case MM_LOMETRIC: metric(0.1); break;
    case MM_HIMETRIC: metric(0.01); break;
    case MM_LOENGLISH: metric(0.254); break;
    case MM_HIENGLISH: metric(0.0254); break;
    case MM_TWIPS: metric(25.4 / 1440); break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        sx = m_state.viewportExtent.width() / m_state.windowExtent.width();
        sy = m_state.viewportExtent.height() / m_state.windowExtent.height();
        if (m_state.mapMode == MM_ISOTROPIC) {
            const double scale = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(scale, sx);
            sy = std::copysign(scale, sy);
        }
        break;
    default:
        break;
    }
    return QTransform(sx, 0, 0, sy, m_state.viewportOrigin.x() - m_state.windowOrigin.x() * sx,
                      m_state.viewportOrigin.y() - m_state.windowOrigin.y() * sy);
}

// Whether drawing through `t` can put anything on the image: finite, and neither collapsing the
// drawing to nothing nor blowing a logical unit up past the largest image many times over.
bool Player::usable(const QTransform &t) const
{
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (const double v : values) {
        if (!std::isfinite(v) || std::abs(v) > 1e12)
            return false;
    }
    const double determinant = std::abs(t.determinant());
    return determinant > 1e-18 && determinant < 1e12;
}

// ---- Objects

void Player::store(std::uint32_t index, Object object)
{
    // Index 0 stands for the metafile itself; an index past the table is not a handle.
    if (index == 0 || index >= m_objects.size())
        return;
    m_objects[index] = std::move(object);
}

// The object a record names: a stock object by its number with the high bit set, else a handle.
std::optional<Object> Player::object(std::uint32_t index) const
{
    if (index & STOCK_OBJECT)
        return stockObject(index & ~STOCK_OBJECT);
    if (index < m_objects.size())
        return m_objects[index];
    return std::nullopt;
}

void Player::select(std::uint32_t index)
{
    const std::optional<Object> found = object(index);
    if (!found)
        return;
    if (const Pen *pen = std::get_if<Pen>(&*found))
        m_state.pen = *pen;
    else if (const Brush *brush = std::get_if<Brush>(&*found))
        m_state.brush = *brush;
    else if (const Font *font = std::get_if<Font>(&*found))
        m_state.font = *font;
}

bool Player::createPen(const Record &r)
{
    if (!r.has(8, 20))
        return false;
    Pen pen;
    pen.style = r.u32(12);
    pen.width = r.i32(16);
    pen.cosmetic = pen.width <= 1;
    pen.colour = r.colour(24);
    store(r.u32(8), pen);
    return true;
}

bool Player::createExtPen(const Record &r)
{
    if (!r.has(8, 44))
        return false;
    Pen pen;
    pen.style = r.u32(28);
    pen.cosmetic = !(pen.style & PS_GEOMETRIC);
    pen.width = pen.cosmetic ? 0 : r.u32(32);
    const std::uint32_t brushStyle = r.u32(36);
    pen.colour = r.colour(40);
    if (brushStyle == BS_NULL)
        pen.style = (pen.style & ~PS_STYLE_MASK) | PS_NULL;
    const std::uint32_t entries = r.u32(48);
    if ((pen.style & PS_STYLE_MASK) == PS_USERSTYLE) {
        if (!r.has(52, std::uint64_t{entries} * 4))
            return false;
        for (std::uint32_t i = 0; i < std::min(entries, MAX_DASHES); ++i)
            pen.dashes.append(std::max<qreal>(r.u32(52 + 4 * i), 0));
        if (pen.dashes.size() % 2)
            pen.dashes.append(pen.dashes.size() == 1 ? pen.dashes.first() : 0);
    }
    store(r.u32(8), pen);
    return true;
}

bool Player::createBrush(const Record &r)
{
    if (!r.has(8, 16))
        return false;
    Brush brush;
    brush.style = r.u32(12);
    brush.colour = r.colour(16);
    brush.hatch = r.u32(20);
    store(r.u32(8), brush);
    return true;
}

bool Player::createPatternBrush(const Record &r)
{
    if (!r.has(8, 24))
        return false;
    Brush brush;
    // A pattern this player cannot read still fills, in grey, as a stand-in for its pattern.
    brush.colour = Qt::gray;
    if (const std::optional<Bitmap> bitmap = recordBitmap(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28), r.u32(12)))
        brush.pattern = bitmap->image;
    store(r.u32(8), brush);
    return true;
}

bool Player::createFont(const Record &r)
{
    // The record's LOGFONTW, ending with its 32-character face name.
    if (!r.has(8, 96))
        return false;
    Font font;
    font.height = r.i32(12);
    font.width = r.i32(16);
    font.escapement = r.i32(20);
    font.weight = r.i32(28);
    font.italic = r.u8(32) != 0;
    font.underline = r.u8(33) != 0;
    font.strikeOut = r.u8(34) != 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const char16_t c = r.u16(40 + 2 * i);
        if (c == 0)
            break;
        font.family += QChar(c);
    }
    store(r.u32(8), font);
    return true;
}

QPen Player::qtPen(const QTransform &t) const
{
    const Pen &pen = m_state.pen;
    const std::uint32_t style = pen.style & PS_STYLE_MASK;
    if (style == PS_NULL)
        return Qt::NoPen;
    QPen qpen(pen.colour);
    // A pen thinner than a pixel on the image still draws one, as on a screen.
    const double scale = std::sqrt(std::abs(t.determinant()));
    if (pen.cosmetic || pen.width * scale < m_hairline) {
        qpen.setCosmetic(true);
        qpen.setWidthF(m_hairline);
    } else {
        qpen.setWidthF(pen.width);
    }
    // The pen's width on the image along the direction the mapping stretches most.
    const double stretch = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    const bool dashes = qpen.isCosmetic() || pen.width * stretch <= MAX_DASHED_PEN_PIXELS;
    switch (dashes ? style : PS_SOLID) {
    case PS_DASH: qpen.setStyle(Qt::DashLine); break;
    case PS_DOT: qpen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: qpen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: qpen.setStyle(Qt::DashDotDotLine); break;
    case PS_USERSTYLE:
        if (!pen.dashes.isEmpty() && qpen.widthF() > 0) {
            QList<qreal> pattern;
            bool any = false;
            for (const qreal d : pen.dashes) {
                // Qt counts dashes in pen widths, GDI in logical units.
                pattern.append(std::clamp<qreal>(d / (pen.cosmetic ? 1 : pen.width), 0.1, 1000));
                any = any || d > 0;
            }
            if (any)
                qpen.setDashPattern(pattern);
        }
        break;
    default:
        break;
    }
    if (!pen.cosmetic) {
        switch (pen.style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: qpen.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: qpen.setCapStyle(Qt::FlatCap); break;
        default: qpen.setCapStyle(Qt::RoundCap); break;
        }
        switch (pen.style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: qpen.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER: qpen.setJoinStyle(Qt::MiterJoin); break;
        default: qpen.setJoinStyle(Qt::RoundJoin); break;
        }
        qpen.setMiterLimit(m_state.miterLimit);
    } else {
        qpen.setCapStyle(Qt::FlatCap);
    }
    return qpen;
}

QBrush Player::qtBrush() const
{
    const Brush &brush = m_state.brush;
    if (!brush.pattern.isNull())
        return QBrush(brush.pattern);
    switch (brush.style) {
    case BS_NULL:
        return Qt::NoBrush;
    case BS_HATCHED: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(brush.colour, brush.hatch < 6 ? hatches[brush.hatch] : Qt::SolidPattern);
    }
    default:
        return QBrush(brush.colour);
    }
}

// ---- Drawing

// Counts a drawing's cost against MAX_WORK; false when the budget is spent, and nothing more is
// drawn then.
bool Player::charge(const QRectF &deviceRect, double elements)
{
    const QRectF covered = deviceRect.intersected(m_image);
    m_work += elements + (covered.isValid() ? covered.width() * covered.height() : 0);
    return m_work <= MAX_WORK;
}

// Fills and outlines a path in logical units with the selected brush and pen.
void Player::draw(QPainterPath path, bool fill, bool stroke)
{
    const QTransform t = transform();
    if (!usable(t) || path.isEmpty())
        return;
    QPen pen = stroke ? qtPen(t) : QPen(Qt::NoPen);
    QBrush brush = fill ? qtBrush() : QBrush(Qt::NoBrush);
    // Qt's dasher walks every dash of the whole path, on the image or not: a long path in short
    // dashes (a damaged mapping makes either) would take minutes, so it is drawn solid past a bound.
    if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen) {
        const qreal scale = std::sqrt(std::abs(t.determinant()));
        const qreal unit = std::max<qreal>(pen.isCosmetic() ? pen.widthF() : pen.widthF() * scale, 0.01);
        qreal period = 0;
        for (const qreal d : pen.dashPattern())
            period += d;
        const qreal stretch = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
        // Written so that a length or stretch that is not a number counts as too many dashes.
        const qreal dashes = path.controlPointRect().width() + path.controlPointRect().height() + path.length();
        if (!(period > 0) || !(dashes * stretch / (period * unit) <= MAX_DASHES_DRAWN))
            pen.setStyle(Qt::SolidLine);
    }
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
        return;
    const double margin = pen.style() == Qt::NoPen ? 0 : (pen.isCosmetic() ? pen.widthF() : pen.widthF() * std::sqrt(std::abs(t.determinant())));
    if (!charge(t.mapRect(path.controlPointRect()).adjusted(-margin, -margin, margin, margin), path.elementCount()))
        return;
    path.setFillRule(m_state.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    m_painter.setTransform(t);
    // A hatch shows the background colour between its lines unless the background is transparent.
    if (brush.style() >= Qt::HorPattern && brush.style() <= Qt::DiagCrossPattern && m_state.backgroundMode == OPAQUE)
        m_painter.fillPath(path, m_state.backgroundColour);
    m_painter.setPen(pen);
    m_painter.setBrush(brush);
    m_painter.drawPath(path);
}

// GDI keeps a path in device units, so that a change of mapping while it is built moves only what
// comes after; so does this player, in the image's pixels.
bool Player::appendToPath(const QPainterPath &logical)
{
    const QTransform t = transform();
    if (!usable(t))
        return true;
    if (m_path.elementCount() + logical.elementCount() > MAX_PATH_ELEMENTS)
        return false;
    m_path.addPath(t.map(logical));
    return true;
}

void Player::addOrDraw(const QPainterPath &path, bool fill, bool stroke)
{
    if (m_inPath) {
        if (!appendToPath(path))
            stopDrawing();
        m_pathOpen = false;
        return;
    }
    draw(path, fill, stroke);
}

// POLYLINE, POLYGON, POLYBEZIER and their -TO forms: bounds, a count and the points, each two
// 32-bit or two 16-bit coordinates.
bool Player::polyRecord(const Record &r, bool small)
{
    if (!r.has(24, 4))
        return false;
    const std::uint32_t count = r.u32(24);
    const std::size_t pointSize = small ? 4 : 8;
    if (!r.has(28, std::uint64_t{count} * pointSize))
        return false;
    auto at = [&](std::uint32_t i) { return small ? r.point16(28 + 4 * i) : r.point(28 + 8 * i); };
    std::uint32_t type = r.type();
    if (small)
        type = type == EMR_POLYBEZIER16 ? EMR_POLYBEZIER : type == EMR_POLYGON16 ? EMR_POLYGON
            : type == EMR_POLYLINE16 ? EMR_POLYLINE : type == EMR_POLYBEZIERTO16 ? EMR_POLYBEZIERTO : EMR_POLYLINETO;
    if (count == 0)
        return true;
    const bool continues = type == EMR_POLYLINETO || type == EMR_POLYBEZIERTO;
    const bool bezier = type == EMR_POLYBEZIER || type == EMR_POLYBEZIERTO;
    if (m_inPath)
        return polyToPath(r, small, count, continues, bezier, type == EMR_POLYGON);
    QPainterPath path;
    std::uint32_t i = 0;
    if (continues) {
        path.moveTo(m_state.position);
    } else {
        path.moveTo(at(0));
        i = 1;
    }
    if (bezier) {
        for (; i + 3 <= count; i += 3)
            path.cubicTo(at(i), at(i + 1), at(i + 2));
    } else {
        for (; i < count; ++i)
            path.lineTo(at(i));
    }
    if (type == EMR_POLYGON)
        path.closeSubpath();
    if (continues)
        m_state.position = path.currentPosition();
    draw(path, type == EMR_POLYGON, true);
    return true;
}

// The same figures added to the path being built, point by point in the image's pixels: a figure
// that goes on from the current position continues the path's current figure.
bool Player::polyToPath(const Record &r, bool small, std::uint32_t count, bool continues, bool bezier, bool closed)
{
    const QTransform t = transform();
    auto at = [&](std::uint32_t i) { return t.map(small ? r.point16(28 + 4 * i) : r.point(28 + 8 * i)); };
    if (!usable(t))
        return true;
    if (m_path.elementCount() + static_cast<std::int64_t>(count) + 1 > MAX_PATH_ELEMENTS) {
        stopDrawing();
        return true;
    }
    std::uint32_t i = 0;
    if (!continues) {
        m_path.moveTo(at(0));
        i = 1;
    } else if (!m_pathOpen) {
        m_path.moveTo(t.map(m_state.position));
    }
    if (bezier) {
        for (; i + 3 <= count; i += 3)
            m_path.cubicTo(at(i), at(i + 1), at(i + 2));
    } else {
        for (; i < count; ++i)
            m_path.lineTo(at(i));
    }
    if (closed)
        m_path.closeSubpath();
    if (continues) {
        const std::uint32_t last = bezier ? count / 3 * 3 : count;
        if (last > 0)
            m_state.position = small ? r.point16(28 + 4 * (last - 1)) : r.point(28 + 8 * (last - 1));
    }
    m_pathOpen = !closed;
    return true;
}

// POLYPOLYLINE and POLYPOLYGON: bounds, the number of figures, the number of points in all, each
// figure's count, then the points.
bool Player::polyPolyRecord(const Record &r, bool small)
{
    if (!r.has(24, 8))
        return false;
    const std::uint32_t figures = r.u32(24);
    const std::uint32_t total = r.u32(28);
    const std::size_t pointSize = small ? 4 : 8;
    const std::uint64_t pointsAt = 32 + std::uint64_t{figures} * 4;
    if (!r.has(32, std::uint64_t{figures} * 4) || !r.has(pointsAt, std::uint64_t{total} * pointSize))
        return false;
    const bool polygon = r.type() == EMR_POLYPOLYGON || r.type() == EMR_POLYPOLYGON16;
    QPainterPath path;
    std::uint64_t next = 0;
    for (std::uint32_t f = 0; f < figures; ++f) {
        const std::uint32_t count = r.u32(32 + 4 * f);
        if (count > total - next)
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = static_cast<std::size_t>(pointsAt + (next + i) * pointSize);
            const QPointF p = small ? r.point16(at) : r.point(at);
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        if (polygon && count > 0)
            path.closeSubpath();
        next += count;
    }
    addOrDraw(path, polygon, true);
    return true;
}

// The point where the radial line from the centre of `box` through `p` meets its ellipse, as the
// angle Qt's arcs take: degrees, counter-clockwise on a y-down page.
double ellipseAngle(const QRectF &box, const QPointF &p)
{
    const QPointF d = p - box.center();
    if (d.isNull())
        return 0;
    return std::atan2(-d.y() * box.width(), d.x() * box.height()) * 180 / std::numbers::pi;
}

// ELLIPSE, RECTANGLE, ROUNDRECT, ARC, ARCTO, CHORD and PIE: a box, then the corner's size or the
// arc's start and end points.
bool Player::arcRecord(const Record &r)
{
    const std::uint32_t type = r.type();
    const bool radials = type == EMR_ARC || type == EMR_ARCTO || type == EMR_CHORD || type == EMR_PIE;
    if (!r.has(8, radials ? 32 : type == EMR_ROUNDRECT ? 24 : 16))
        return false;
    const QRectF box = r.rect(8);
    QPainterPath path;
    switch (type) {
    case EMR_ELLIPSE:
        path.addEllipse(box);
        addOrDraw(path, true, true);
        return true;
    case EMR_RECTANGLE:
        path.addRect(box);
        addOrDraw(path, true, true);
        return true;
    case EMR_ROUNDRECT: {
        const QSizeF corner = r.sizeAt(24);
        path.addRoundedRect(box, std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
        addOrDraw(path, true, true);
        return true;
    }
    default:
        break;
    }
    const double start = ellipseAngle(box, r.point(24));
    const double end = ellipseAngle(box, r.point(32));
    double sweep = end - start;
    if (m_state.arcDirection == AD_CLOCKWISE) {
        if (sweep >= 0)
            sweep -= 360;
    } else if (sweep <= 0) {
        sweep += 360;
    }
    if (type == EMR_PIE) {
        path.moveTo(box.center());
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        if (type == EMR_ARCTO) {
            path.moveTo(m_state.position);
            path.arcTo(box, start, sweep);
            m_state.position = path.currentPosition();
        } else {
            path.arcMoveTo(box, start);
            path.arcTo(box, start, sweep);
        }
        if (type == EMR_CHORD)
            path.closeSubpath();
    }
    addOrDraw(path, type == EMR_CHORD || type == EMR_PIE, true);
    return true;
}

bool Player::lineTo(const Record &r)
{
    if (!r.has(8, 8))
        return false;
    const QPointF to = r.point(8);
    if (m_inPath) {
        const QTransform t = transform();
        if (usable(t)) {
            if (!m_pathOpen)
                m_path.moveTo(t.map(m_state.position));
            if (m_path.elementCount() >= MAX_PATH_ELEMENTS)
                stopDrawing();
            else
                m_path.lineTo(t.map(to));
            m_pathOpen = true;
        }
    } else {
        QPainterPath path(m_state.position);
        path.lineTo(to);
        draw(path, false, true);
    }
    m_state.position = to;
    return true;
}

// ANGLEARC: a line from the current position to the arc's start, then the arc of a circle.
bool Player::angleArc(const Record &r)
{
    if (!r.has(8, 20))
        return false;
    const QPointF centre = r.point(8);
    const double radius = r.u32(16);
    const double start = r.f32(20);
    const double sweep = r.f32(24);
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return true;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(m_state.position);
    path.arcTo(box, std::fmod(start, 360), std::clamp(sweep, -360.0, 360.0));
    m_state.position = path.currentPosition();
    addOrDraw(path, false, true);
    return true;
}

// EXTTEXTOUTW and EXTTEXTOUTA: the reference point, the string, its options and rectangle, and the
// advance of each character.
bool Player::text(const Record &r, bool wide)
{
    // Up to the options; the rectangle after them is left out when they say so.
    if (!r.has(8, 48))
        return false;
    const QPointF reference = r.point(36);
    const std::uint32_t chars = r.u32(44);
    const std::uint32_t stringAt = r.u32(48);
    const std::uint32_t options = r.u32(52);
    const bool hasRect = !(options & ETO_NO_RECT);
    const std::size_t dxField = hasRect ? 72 : 56;
    if (!r.has(dxField, 4))
        return false;
    const QRectF rect = hasRect ? r.rect(56) : QRectF();
    const std::uint32_t dxAt = r.u32(dxField);
    const std::uint64_t unit = wide ? 2 : 1;
    const std::uint64_t dxStride = options & ETO_PDY ? 8 : 4;
    if (!r.has(stringAt, chars * unit) || (dxAt != 0 && !r.has(dxAt, chars * dxStride)))
        return false;

    const QTransform t = transform();
    if (!usable(t))
        return true;
    if ((options & ETO_OPAQUE) && hasRect && !rect.isEmpty() && !m_inPath && charge(t.mapRect(rect), 4)) {
        m_painter.setTransform(t);
        m_painter.fillRect(rect, m_state.backgroundColour);
    }
    if (chars == 0)
        return true;

    // Text space: the logical units at the reference point, upright even where the page's y axis
    // points up, turned by the font's escapement.
    const QPointF origin = (m_state.textAlign & TA_UPDATECP) ? m_state.position : reference;
    const QPointF at = t.map(origin);
    QPointF ux = t.map(origin + QPointF(1, 0)) - at;
    QPointF uy = t.map(origin + QPointF(0, 1)) - at;
    if (ux.x() * uy.y() - ux.y() * uy.x() < 0)
        uy = -uy;
    QTransform space(ux.x(), ux.y(), uy.x(), uy.y(), at.x(), at.y());
    space.rotate(-m_state.font.escapement / 10.0);

    const Font &f = m_state.font;
    QFont font;
    if (!f.family.isEmpty())
        font.setFamily(f.family);
    const double size = f.height == 0 ? 12 : std::abs(static_cast<double>(f.height));
    if (size > 1e6)
        return true;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    if (f.height > 0) {
        // A positive height is the whole cell's, the em somewhat less.
        const double cell = QFontMetricsF(font).height();
        if (cell > 0)
            font.setPixelSize(static_cast<int>(std::clamp(std::round(size * size / cell), 1.0, 1e6)));
    }
    if (f.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    if (f.width > 0) {
        const double average = QFontMetricsF(font).averageCharWidth();
        if (average > 0)
            font.setStretch(static_cast<int>(std::clamp(std::round(100.0 * f.width / average), 10.0, 1000.0)));
    }
    // The glyphs' size on the image along the direction text space stretches most, widened by the
    // font's own stretch: FreeType fails on glyphs tens of thousands of pixels across, and Qt then
    // copies from the bitmap it did not get.
    const double largest = std::max(std::hypot(space.m11(), space.m12()), std::hypot(space.m21(), space.m22()));
    const double smallest = std::min(std::hypot(space.m11(), space.m12()), std::hypot(space.m21(), space.m22()));
    const double widening = std::max(1.0, font.stretch() / 100.0);
    if (size * largest * widening > MAX_TEXT_PIXELS || size * smallest < 0.5)
        return true;
    const QFontMetricsF metrics(font);

    QString string;
    string.reserve(static_cast<qsizetype>(chars));
    for (std::uint32_t i = 0; i < chars; ++i)
        string += wide ? QChar(r.u16(stringAt + 2 * i)) : QChar(r.u8(stringAt + i));
    // Each character's offset along the baseline, from the record's advances or the font's own.
    std::vector<double> offsets(chars + 1, 0);
    for (std::uint32_t i = 0; i < chars; ++i) {
        const double advance = dxAt != 0 ? r.i32(dxAt + static_cast<std::size_t>(i * dxStride))
                                         : metrics.horizontalAdvance(string.at(i));
        offsets[i + 1] = offsets[i] + advance;
    }
    const bool glyphs = options & ETO_GLYPH_INDEX;
    const double width = dxAt != 0 || glyphs ? offsets[chars] : metrics.horizontalAdvance(string);
    double x = 0;
    if ((m_state.textAlign & TA_CENTER) == TA_CENTER)
        x = -width / 2;
    else if (m_state.textAlign & TA_RIGHT)
        x = -width;
    double y = 0;
    if ((m_state.textAlign & TA_BASELINE) == TA_BASELINE)
        y = 0;
    else if (m_state.textAlign & TA_BOTTOM)
        y = -metrics.descent();
    else
        y = metrics.ascent();
    if (m_state.textAlign & TA_UPDATECP)
        m_state.position = origin + QPointF(width, 0);

    const QRectF box(x, y - metrics.ascent(), std::max(width, 1.0), metrics.height());
    if (!charge(space.mapRect(box), 64.0 * chars))
        return true;

    // Qt draws glyphs from FreeType bitmaps when it takes them for small, judging by the mapping's
    // area; a mapping that shears or stretches text far, or a wide font, fools it into asking for
    // bitmaps FreeType cannot make. Such text, and text for the path, goes as outlines instead.
    const bool upright = std::abs(space.m11() * space.m21() + space.m12() * space.m22()) <= 0.1 * largest * largest
        && smallest >= 0.5 * largest;
    const bool outlines = m_inPath || !upright || size * largest * widening > 48;
    QPainterPath outline;
    if (outlines) {
        const QRawFont raw = glyphs ? QRawFont::fromFont(font) : QRawFont();
        for (std::uint32_t i = 0; i < chars; ++i) {
            const QChar c = string.at(i);
            if (glyphs) {
                if (raw.isValid())
                    outline.addPath(raw.pathForGlyph(c.unicode()).translated(x + offsets[i], y));
                continue;
            }
            if (c.isLowSurrogate())
                continue;
            const qsizetype length = c.isHighSurrogate() && i + 1 < chars ? 2 : 1;
            if (dxAt == 0 && i == 0) {
                outline.addText(QPointF(x, y), font, string);
                break;
            }
            outline.addText(QPointF(x + offsets[i], y), font, string.mid(i, length));
        }
        if (outline.elementCount() > MAX_PATH_ELEMENTS - m_path.elementCount()) {
            stopDrawing();
            return true;
        }
    }
    if (m_inPath) {
        m_path.addPath(space.map(outline));
        m_pathOpen = false;
        return true;
    }

    m_painter.save();
    if ((options & ETO_CLIPPED) && hasRect) {
        m_painter.setTransform(t);
        m_painter.setClipRect(rect, Qt::IntersectClip);
    }
    m_painter.setTransform(space);
    if (m_state.backgroundMode == OPAQUE && !(options & ETO_OPAQUE))
        m_painter.fillRect(box, m_state.backgroundColour);
    m_painter.setFont(font);
    m_painter.setPen(m_state.textColour);
    if (outlines) {
        m_painter.fillPath(outline, m_state.textColour);
    } else if (glyphs) {
        // Glyph numbers of the writer's font; right when the same font is here.
        const QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid()) {
            QList<quint32> indexes;
            QList<QPointF> positions;
            for (std::uint32_t i = 0; i < chars; ++i) {
                indexes.append(string.at(i).unicode());
                positions.append(QPointF(offsets[i], 0));
            }
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            m_painter.drawGlyphRun(QPointF(x, y), run);
        }
    } else if (dxAt == 0) {
        m_painter.drawText(QPointF(x, y), string);
    } else {
        for (std::uint32_t i = 0; i < chars; ++i) {
            const QChar c = string.at(i);
            if (c.isLowSurrogate())
                continue;
            const qsizetype length = c.isHighSurrogate() && i + 1 < chars ? 2 : 1;
            m_painter.drawText(QPointF(x + offsets[i], y), string.mid(i, length));
        }
    }
    m_painter.restore();
    return true;
}

// The raster operations that copy a brush or a constant onto the destination, which need no
// source bitmap.
bool Player::fillPattern(const QRectF &destination, std::uint32_t rop)
{
    QBrush brush;
    if (rop == PATCOPY)
        brush = qtBrush();
    else if (rop == BLACKNESS)
        brush = QBrush(Qt::black);
    else if (rop == WHITENESS)
        brush = QBrush(Qt::white);
    else
        return true;
    const QTransform t = transform();
    if (!usable(t) || brush.style() == Qt::NoBrush || !charge(t.mapRect(destination), 4))
        return true;
    m_painter.setTransform(t);
    m_painter.fillRect(destination, brush);
    return true;
}

void Player::drawBitmap(const Bitmap &bitmap, const QRectF &destination, QRectF source, double opacity,
                        std::optional<QColor> transparent)
{
    const QTransform t = transform();
    if (!usable(t) || destination.width() == 0 || destination.height() == 0)
        return;
    source = source.intersected(QRectF(bitmap.image.rect()));
    if (source.isEmpty())
        return;
    if (!charge(t.mapRect(destination.normalized()), source.width() * source.height()))
        return;
    QImage image = bitmap.image.copy(source.toAlignedRect());
    // A negative extent mirrors the bitmap.
    image = image.mirrored(destination.width() < 0, destination.height() < 0);
    if (transparent) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = transparent->rgb() & 0xFFFFFF;
        for (int y = 0; y < image.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
            }
        }
    }
    m_painter.setTransform(t);
    m_painter.setOpacity(opacity);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, m_state.stretchMode == HALFTONE);
    m_painter.drawImage(destination.normalized(), image);
    m_painter.setOpacity(1);
}

// The records that copy a bitmap onto the page, each with its own layout of destination, source,
// raster operation and bitmap.
bool Player::bitmapRecord(const Record &r)
{
    switch (r.type()) {
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: {
        const bool stretch = r.type() == EMR_STRETCHDIBITS;
        if (!r.has(8, stretch ? 72 : 68))
            return false;
        const QPointF at = r.point(24);
        QRectF source(r.point(32), r.sizeAt(40));
        const QSizeF extent = stretch ? r.sizeAt(72) : source.size();
        if (stretch && r.u32(68) != SRCCOPY)
            return true;
        const std::optional<Bitmap> bitmap = recordBitmap(r, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64));
        if (!bitmap)
            return true;
        // These records count a bottom-up bitmap's rows from its bottom.
        if (bitmap->bottomUp)
            source.moveTop(bitmap->image.height() - source.top() - source.height());
        drawBitmap(*bitmap, QRectF(at, extent), source, 1, std::nullopt);
        return true;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: {
        const bool bitblt = r.type() == EMR_BITBLT;
        if (!r.has(8, bitblt ? 92 : 100))
            return false;
        const QRectF destination(r.point(24), r.sizeAt(32));
        const std::uint32_t operation = r.u32(40);
        if (r.u32(88) == 0)
            return r.type() == EMR_BITBLT || r.type() == EMR_STRETCHBLT ? fillPattern(destination.normalized(), operation) : true;
        const std::optional<Bitmap> bitmap = recordBitmap(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96), r.u32(80));
        if (!bitmap)
            return true;
        const QRectF source(r.point(44), bitblt ? destination.size() : r.sizeAt(100));
        double opacity = 1;
        std::optional<QColor> transparent;
        if (r.type() == EMR_ALPHABLEND) {
            opacity = r.u8(42) / 255.0;
        } else if (r.type() == EMR_TRANSPARENTBLT) {
            transparent = r.colour(40);
        } else if (operation != SRCCOPY) {
            return true;
        }
        drawBitmap(*bitmap, destination, source, opacity, transparent);
        return true;
    }
    default:
        return true;
    }
}

// POLYDRAW and POLYDRAW16: bounds, a count, the points, then a type for each in a byte: a move, a
// line, or one of the three points of a Bezier curve, a line or curve to which a flag may add the
// line back to its figure's start. Outlined with the pen from the current position on, which ends
// where the drawing does.
bool Player::polyDraw(const Record &r, bool small)
{
    if (!r.has(24, 4))
        return false;
    const std::uint32_t count = r.u32(24);
    const std::uint64_t pointSize = small ? 4 : 8;
    const std::uint64_t typesAt = 28 + count * pointSize;
    if (!r.has(28, count * pointSize) || !r.has(typesAt, count))
        return false;
    auto type = [&](std::uint32_t i) { return r.u8(static_cast<std::size_t>(typesAt + i)); };
    auto at = [&](std::uint32_t i) { return small ? r.point16(28 + 4 * std::size_t{i}) : r.point(28 + 8 * std::size_t{i}); };
    // GDI draws none of a list with a type it does not know, or with a curve short of its three
    // points; only a curve's last point may close its figure.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t t = type(i);
        if (t == PT_MOVETO || (t & ~PT_CLOSEFIGURE) == PT_LINETO)
            continue;
        if (t != PT_BEZIERTO || count - i < 3 || type(i + 1) != PT_BEZIERTO || (type(i + 2) & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
            return true;
        i += 2;
    }
    if (count == 0)
        return true;
    // Inside a path bracket the figures join the path, in the image's pixels, and go on with its
    // current figure; outside it they are drawn as one outline in logical units.
    const QTransform t = m_inPath ? transform() : QTransform();
    if (m_inPath) {
        if (!usable(t))
            return true;
        // A move or line adds an element, a curve three, a closing line one more.
        if (m_path.elementCount() + 2 * static_cast<std::int64_t>(count) + 1 > MAX_PATH_ELEMENTS) {
            stopDrawing();
            return true;
        }
    }
    const QTransform back = t.inverted();
    QPainterPath outline;
    QPainterPath &path = m_inPath ? m_path : outline;
    QPointF current = m_state.position;
    bool open = m_inPath && m_pathOpen;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t kind = type(i);
        if (kind == PT_MOVETO) {
            current = at(i);
            path.moveTo(t.map(current));
            open = true;
            continue;
        }
        if (!open)
            path.moveTo(t.map(current));
        open = true;
        if ((kind & ~PT_CLOSEFIGURE) == PT_LINETO) {
            current = at(i);
            path.lineTo(t.map(current));
        } else {
            current = at(i + 2);
            path.cubicTo(t.map(at(i)), t.map(at(i + 1)), t.map(current));
            i += 2;
        }
        if (type(i) & PT_CLOSEFIGURE) {
            // The closing line ends at the figure's start, and so does the current position.
            path.closeSubpath();
            current = back.map(path.currentPosition());
            open = false;
        }
    }
    m_state.position = current;
    if (m_inPath)
        m_pathOpen = open;
    else
        draw(outline, false, true);
    return true;
}

// GRADIENTFILL: bounds, the number of vertices and of objects, the mode, the vertices (a point of
// two 32-bit coordinates, then red, green, blue and alpha in 16 bits each, of which the high byte is
// the colour), then the objects: the numbers of a rectangle's two corner vertices, or of a
// triangle's three. A rectangle shades from one corner's colour to the other's across or down; a
// triangle blends its corners' colours. Alpha is left out, as GDI does on a page.
bool Player::gradientFill(const Record &r)
{
    if (!r.has(8, 28))
        return false;
    const std::uint32_t vertices = r.u32(24);
    const std::uint32_t objects = r.u32(28);
    const std::uint32_t mode = r.u32(32);
    const std::uint64_t corners = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    const std::uint64_t objectsAt = 36 + std::uint64_t{vertices} * 16;
    if (!r.has(36, std::uint64_t{vertices} * 16) || !r.has(objectsAt, objects * corners * 4))
        return false;
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V && mode != GRADIENT_FILL_TRIANGLE)
        return true;
    auto index = [&](std::uint64_t object, std::uint64_t corner) {
        return r.u32(static_cast<std::size_t>(objectsAt + (object * corners + corner) * 4));
    };
    // GDI fills none of the objects when one of them names a vertex that is not there.
    for (std::uint64_t i = 0; i < objects * corners; ++i) {
        if (index(i / corners, i % corners) >= vertices)
            return true;
    }
    const QTransform t = transform();
    if (!usable(t))
        return true;
    auto vertexAt = [](std::uint32_t v) { return 36 + 16 * std::size_t{v}; };
    if (mode == GRADIENT_FILL_TRIANGLE) {
        for (std::uint32_t i = 0; i < objects && m_work <= MAX_WORK; ++i) {
            QPointF points[3];
            double colours[3][3];
            for (int c = 0; c < 3; ++c) {
                const std::size_t v = vertexAt(index(i, c));
                points[c] = t.map(r.point(v));
                for (int channel = 0; channel < 3; ++channel)
                    colours[c][channel] = r.u16(v + 8 + 2 * channel);
            }
            gradientTriangle(points, colours);
        }
        return true;
    }
    const bool across = mode == GRADIENT_FILL_RECT_H;
    // On a mapping that keeps lines upright GDI puts the rectangle's edges on whole pixels, as
    // this player does: rectangles side by side, as bands of a chart are, then meet without the
    // seam two smoothed edges leave. Other mappings turn the rectangle, drawn in logical units.
    const bool upright = t.m12() == 0 && t.m21() == 0;
    const QTransform space = upright ? QTransform() : t;
    auto onPixels = [](const QPointF &p) { return QPointF(std::round(p.x()), std::round(p.y())); };
    // The part of the page the image shows, in the space the rectangles are drawn in: what lies
    // beyond is left out before Qt sees coordinates that may be far out of its range.
    const QRectF shown = space.inverted().mapRect(m_image.adjusted(-1, -1, 1, 1));
    m_painter.setTransform(space);
    for (std::uint32_t i = 0; i < objects; ++i) {
        const std::size_t first = vertexAt(index(i, 0));
        const std::size_t second = vertexAt(index(i, 1));
        QPointF from = r.point(first);
        QPointF to = r.point(second);
        if (upright) {
            from = onPixels(t.map(from));
            to = onPixels(t.map(to));
        }
        const QRectF rect = QRectF(from, to).normalized();
        if (rect.isEmpty())
            continue;
        if (!charge(space.mapRect(rect), 4))
            return true;
        const QRectF visible = rect.intersected(shown);
        if (visible.isEmpty())
            continue;
        const QColor start(r.u8(first + 9), r.u8(first + 11), r.u8(first + 13));
        const QColor end(r.u8(second + 9), r.u8(second + 11), r.u8(second + 13));
        // Each corner's colour lies along the side where that corner is, whichever way round the
        // two are given.
        const QPointF runFrom = across ? QPointF(from.x(), 0) : QPointF(0, from.y());
        const QPointF runTo = across ? QPointF(to.x(), 0) : QPointF(0, to.y());
        const QPointF run = space.map(runTo) - space.map(runFrom);
        if (std::hypot(run.x(), run.y()) < 1) {
            // A shading over less than a pixel shows as the colour halfway; Qt would look up its
            // colours at positions too far along it to count in an int.
            m_painter.fillRect(visible, QColor((start.red() + end.red()) / 2, (start.green() + end.green()) / 2,
                                               (start.blue() + end.blue()) / 2));
            continue;
        }
        QLinearGradient gradient(runFrom, runTo);
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, end);
        m_painter.fillRect(visible, gradient);
    }
    return true;
}

// A triangle of a GRADIENTFILL, its corners on the image: each pixel whose centre lies inside it
// takes the blend of the corners' 16-bit colours by how near it is to each. Qt has no such fill, so
// the pixels are worked out here, a band of rows at a time.
void Player::gradientTriangle(const QPointF (&corners)[3], const double (&colours)[3][3])
{
    const QPointF &a = corners[0];
    const QPointF &b = corners[1];
    const QPointF &c = corners[2];
    const double area = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    if (!std::isfinite(area) || std::abs(area) < 1e-9)
        return;
    QRectF box = QPolygonF({a, b, c}).boundingRect().intersected(m_image);
    if (m_state.clip)
        box = box.intersected(QRectF(m_state.clip->boundingRect()));
    if (box.isEmpty())
        return;
    const QRect pixels = box.toAlignedRect().intersected(m_image.toAlignedRect());
    // Worked out pixel by pixel, each costs some times what one of Qt's own fills does.
    if (pixels.isEmpty() || !charge(QRectF(pixels), 3.0 * pixels.width() * pixels.height()))
        return;
    constexpr int BAND = 32;
    QImage band(pixels.width(), std::min(BAND, pixels.height()), QImage::Format_ARGB32_Premultiplied);
    if (band.isNull())
        return;
    // The weight of a corner at a point: the signed area the point makes with the other two
    // corners, against the whole triangle's.
    auto weight = [area](const QPointF &from, const QPointF &to, double x, double y) {
        return ((to.x() - from.x()) * (y - from.y()) - (to.y() - from.y()) * (x - from.x())) / area;
    };
    m_painter.resetTransform();
    for (int top = pixels.top(); top <= pixels.bottom(); top += BAND) {
        const int rows = std::min(BAND, pixels.bottom() + 1 - top);
        band.fill(Qt::transparent);
        for (int row = 0; row < rows; ++row) {
            const double y = top + row + 0.5;
            QRgb *line = reinterpret_cast<QRgb *>(band.scanLine(row));
            for (int column = 0; column < pixels.width(); ++column) {
                const double x = pixels.left() + column + 0.5;
                const double wa = weight(b, c, x, y);
                const double wb = weight(c, a, x, y);
                const double wc = 1 - wa - wb;
                constexpr double EDGE = -1e-9;   // a centre on an edge belongs to both sides
                if (wa < EDGE || wb < EDGE || wc < EDGE)
                    continue;
                int channel[3];
                for (int k = 0; k < 3; ++k) {
                    const double value = wa * colours[0][k] + wb * colours[1][k] + wc * colours[2][k];
                    channel[k] = static_cast<int>(std::clamp(value, 0.0, 65535.0)) >> 8;
                }
                line[column] = qRgb(channel[0], channel[1], channel[2]);
            }
        }
        m_painter.drawImage(QPoint(pixels.left(), top), band, QRect(0, 0, band.width(), rows));
    }
}

// FILLRGN, FRAMERGN, INVERTRGN and PAINTRGN: bounds, the region data's size; a brush (FILLRGN), or
// a brush and the frame's width and height in logical units (FRAMERGN); then the region, in logical
// units. The region is filled with the brush named or the one selected, framed inside its edges
// with the brush, or inverted.
bool Player::regionRecord(const Record &r)
{
    const std::uint32_t type = r.type();
    const std::size_t dataAt = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
    if (!r.has(8, dataAt - 8))
        return false;
    const QTransform t = transform();
    // A frame's strokes, in the image's pixels: the region is read far enough beyond the image
    // for its edges there not to be framed where they can be seen.
    double strokeX = 0;
    double strokeY = 0;
    if (type == EMR_FRAMERGN && usable(t)) {
        strokeX = std::min<double>(std::round(r.i32(32) * std::hypot(t.m11(), t.m12())), 2.0 * MAX_SIDE);
        strokeY = std::min<double>(std::round(r.i32(36) * std::hypot(t.m21(), t.m22())), 2.0 * MAX_SIDE);
    }
    std::optional<QRegion> region;
    if (!readRegion(r, dataAt, r.u32(24), t, REGION_LIMIT + std::max({strokeX, strokeY, 0.0}), region))
        return false;
    if (!region || region->isEmpty() || !usable(t))
        return true;
    if (type == EMR_INVERTRGN) {
        invertRegion(*region);
        return true;
    }
    if (type == EMR_PAINTRGN) {
        fillRegion(*region, m_state.brush);
        return true;
    }
    const std::optional<Object> named = object(r.u32(28));
    const Brush *brush = named ? std::get_if<Brush>(&*named) : nullptr;
    if (!brush)
        return true;   // GDI fills with no other object than a brush
    if (type == EMR_FILLRGN) {
        fillRegion(*region, *brush);
        return true;
    }
    // GDI draws no frame whose strokes are not at least a logical unit wide and high; one thinner
    // than a pixel on the image still shows as one.
    if (r.i32(32) <= 0 || r.i32(36) <= 0)
        return true;
    const int dx = static_cast<int>(std::max(strokeX, 1.0));
    const int dy = static_cast<int>(std::max(strokeY, 1.0));
    // What stays inside the region moved that far each way is its inside; the rest is the frame.
    const QRegion inside = *region & region->translated(dx, 0) & region->translated(-dx, 0)
        & region->translated(0, dy) & region->translated(0, -dy);
    fillRegion(*region - inside, *brush);
    return true;
}

// Fills a region on the image with `brush`, drawn as a path in logical units so that a hatch or a
// pattern lies as on any other fill.
void Player::fillRegion(const QRegion &region, const Brush &brush)
{
    const QTransform t = transform();
    if (!usable(t))
        return;
    QPainterPath path;
    path.addRegion(region);
    const Brush selected = m_state.brush;
    m_state.brush = brush;
    draw(t.inverted().map(path), true, false);
    m_state.brush = selected;
}

// Inverts the colours of a region on the image. GDI inverts what is on the page, and a page is
// white: what the picture has left transparent there turns black, as its white would.
void Player::invertRegion(const QRegion &region)
{
    if (!charge(QRectF(region.boundingRect()), region.rectCount()))
        return;
    m_painter.save();
    m_painter.resetTransform();
    // White under every pixel, then each inverted, opaque: a pixel of colour c and coverage a
    // over white shows c + 1 - a, which inverted is a - c.
    m_painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    for (const QRect &rect : region)
        m_painter.fillRect(rect, Qt::white);
    m_painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const QRect &rect : region)
        m_painter.fillRect(rect, Qt::black);
    m_painter.restore();
}

// ---- Paths and clipping

bool Player::usePath(std::uint32_t type)
{
    if (m_inPath)
        return true;   // GDI refuses to use a path still being built
    const QPainterPath path = m_path;
    m_path = QPainterPath();
    m_pathOpen = false;
    if (path.isEmpty())
        return true;
    const QTransform t = transform();
    if (!usable(t))
        return true;
    switch (type) {
    case EMR_FILLPATH:
        draw(t.inverted().map(path), true, false);
        break;
    case EMR_STROKEPATH:
        draw(t.inverted().map(path), false, true);
        break;
    case EMR_STROKEANDFILLPATH:
        draw(t.inverted().map(path), true, true);
        break;
    default:
        break;
    }
    return true;
}

bool Player::selectClipPath(const Record &r)
{
    if (!r.has(8, 4))
        return false;
    if (m_inPath)
        return true;
    QPainterPath path = m_path;
    m_path = QPainterPath();
    m_pathOpen = false;
    path.setFillRule(m_state.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // Each edge of the polygon costs a step on every row the region spans.
    const double rows = std::min(path.controlPointRect().height(), m_image.height()) + 2 * REGION_LIMIT;
    if (!charge(path.controlPointRect(), path.elementCount() * std::max(rows, 1.0)))
        return true;
    QPolygonF polygon = path.toFillPolygon();
    for (QPointF &p : polygon)
        p = regionPoint(p);
    const QRegion region(polygon.toPolygon(), path.fillRule());
    combineClip(region, r.u32(8));
    return true;
}

// A region's data, `size` bytes at `at` in its record: an RGNDATAHEADER (its own size, 32; its kind,
// rectangles; their count; the bytes they take; their bounds), then the rectangles. Each is mapped
// by `mapping` onto the image and kept in whole pixels within `margin` of it. False when the data
// does not fit its record or its rectangles do not fit the data; `region` is left without a value
// when the header is not one of rectangles or the mapping is not finite, which draws nothing.
bool Player::readRegion(const Record &r, std::uint64_t at, std::uint64_t size, const QTransform &mapping,
                        double margin, std::optional<QRegion> &region)
{
    region.reset();
    if (size < REGION_HEADER_SIZE || !r.has(at, size))
        return false;
    const Record data(r.bytes(static_cast<std::size_t>(at), static_cast<std::size_t>(size)));
    const std::uint32_t count = data.u32(8);
    if (!data.has(REGION_HEADER_SIZE, std::uint64_t{count} * 16))
        return false;
    // Each rectangle added to a region may cost a step for every one already in it, when they do
    // not come in the order GDI writes them.
    m_work += count <= static_cast<std::uint32_t>(MAX_CLIP_RECTS) ? static_cast<double>(count) * count : count;
    if (data.u32(0) != REGION_HEADER_SIZE || data.u32(4) != RDH_RECTANGLES)
        return true;
    const double values[] = {mapping.m11(), mapping.m12(), mapping.m21(), mapping.m22(), mapping.dx(), mapping.dy()};
    if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }))
        return true;
    // A rectangle runs from its first corner up to its second; GDI leaves out those that do not,
    // and puts each edge of the others on the pixel boundary nearest to it.
    auto piece = [&](std::size_t offset) {
        const QRectF rect(data.point(offset), data.point(offset + 8));
        if (!(rect.width() > 0 && rect.height() > 0))
            return QRect();
        const QRectF mapped = mapping.mapRect(rect);
        return regionRect(QRectF(QPointF(std::round(mapped.left()), std::round(mapped.top())),
                                 QPointF(std::round(mapped.right()), std::round(mapped.bottom()))), margin);
    };
    QRegion result;
    if (count > static_cast<std::uint32_t>(MAX_CLIP_RECTS)) {
        // Made rectangle by rectangle, such a region would take long; its bounds are close enough.
        result = QRegion(piece(16));
    } else {
        for (std::uint32_t i = 0; i < count; ++i)
            result += piece(REGION_HEADER_SIZE + 16 * std::size_t{i});
    }
    region = result;
    return true;
}

// EXTSELECTCLIPRGN: a region in the reference device's pixels, combined with the clipping by its
// mode; RGN_COPY without a region ends clipping.
bool Player::extSelectClipRegion(const Record &r)
{
    if (!r.has(8, 8))
        return false;
    const std::uint32_t dataSize = r.u32(8);
    const std::uint32_t mode = r.u32(12);
    if (!r.has(16, dataSize))
        return false;
    if (dataSize == 0) {
        if (mode == RGN_COPY) {
            m_state.clip.reset();
            applyClip();
        }
        return true;
    }
    std::optional<QRegion> region;
    if (!readRegion(r, 16, dataSize, m_device, REGION_LIMIT, region))
        return false;
    if (region)
        combineClip(*region, mode);
    return true;
}

// Regions are kept in whole pixels within `margin` of the image, REGION_LIMIT for clipping: what lies
// further out clips or fills nothing that can be seen, and would not fit Qt's integer coordinates.
QRect Player::regionRect(const QRectF &rect, double margin) const
{
    const QRectF bounds = m_image.adjusted(-margin, -margin, margin, margin);
    const QRectF inside = rect.intersected(bounds);
    return inside.isEmpty() ? QRect() : inside.toAlignedRect();
}

// A point of a clipping path moved onto that border when it lies beyond: the path's part on the
// image keeps its shape.
QPointF Player::regionPoint(const QPointF &point) const
{
    const QRectF bounds = m_image.adjusted(-REGION_LIMIT, -REGION_LIMIT, REGION_LIMIT, REGION_LIMIT);
    return QPointF(std::clamp(point.x(), bounds.left(), bounds.right()), std::clamp(point.y(), bounds.top(), bounds.bottom()));
}

void Player::combineClip(const QRegion &region, std::uint32_t mode)
{
    const QRegion whole(m_image.toAlignedRect());
    const QRegion current = m_state.clip.value_or(whole);
    switch (mode) {
    case RGN_AND: m_state.clip = current.intersected(region); break;
    case RGN_OR: m_state.clip = current.united(region); break;
    case RGN_XOR: m_state.clip = current.xored(region); break;
    case RGN_DIFF: m_state.clip = current.subtracted(region); break;
    case RGN_COPY: m_state.clip = region; break;
    default: return;
    }
    // A region of many pieces costs time on every later change; its outline is close enough.
    if (m_state.clip->rectCount() > MAX_CLIP_RECTS)
        m_state.clip = QRegion(m_state.clip->boundingRect());
    m_work += m_state.clip->rectCount();
    applyClip();
}

void Player::applyClip()
{
    m_painter.resetTransform();
    if (m_state.clip)
        m_painter.setClipRegion(*m_state.clip);
    else
        m_painter.setClipping(false);
}

// ---- Device context

bool Player::restore(std::int32_t which)
{
    // Negative: that many states back; positive: the state saved that many saves from the start.
    std::size_t keep;
    if (which < 0) {
        const std::size_t back = static_cast<std::size_t>(-static_cast<std::int64_t>(which));
        if (back > m_saved.size())
            return true;
        keep = m_saved.size() - back;
    } else if (which > 0 && static_cast<std::size_t>(which) <= m_saved.size()) {
        keep = static_cast<std::size_t>(which) - 1;
    } else {
        return true;
    }
    m_state = m_saved[keep];
    m_saved.resize(keep);
    applyClip();
    return true;
}

bool Player::setWorldTransform(const Record &r, std::uint32_t mode)
{
    if (!r.has(8, 24))
        return false;
    const float m[6] = {r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
    for (const float v : m) {
        if (!std::isfinite(v))
            return true;
    }
    const QTransform x(m[0], m[1], m[2], m[3], m[4], m[5]);
    switch (mode) {
    case MWT_IDENTITY: m_state.world.reset(); break;
    case MWT_LEFTMULTIPLY: m_state.world = x * m_state.world; break;
    case MWT_RIGHTMULTIPLY: m_state.world = m_state.world * x; break;
    case MWT_SET: m_state.world = x; break;
    default: break;
    }
    return true;
}

// A GDI comment is skipped, but for the header of EMF+ drawing: a metafile that holds only EMF+
// records has nothing here to draw.
bool Player::comment(const Record &r)
{
    if (r.has(8, 12) && r.u32(12) == EMF_PLUS_COMMENT && r.has(16, 4) && r.u16(16) == EMF_PLUS_HEADER)
        m_emfPlusOnly = !(r.u16(18) & EMF_PLUS_DUAL);
    return true;
}

bool Player::playRecord(const Record &r)
{
    // Record layouts: type and size, then the fields at the offsets read below.
    switch (r.type()) {
    case EMR_HEADER:
    case EMR_EOF:
        return true;
    case EMR_GDICOMMENT:
        return comment(r);

    case EMR_SETMAPMODE:
        if (!r.has(8, 4))
            return false;
        if (r.u32(8) >= MM_TEXT && r.u32(8) <= MM_ANISOTROPIC)
            m_state.mapMode = r.u32(8);
        return true;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: {
        if (!r.has(8, 8))
            return false;
        const QSizeF extent = r.sizeAt(8);
        // GDI refuses an extent of 0, which would make the mapping collapse.
        if (extent.width() != 0 && extent.height() != 0)
            (r.type() == EMR_SETWINDOWEXTEX ? m_state.windowExtent : m_state.viewportExtent) = extent;
        return true;
    }
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTORGEX:
        if (!r.has(8, 8))
            return false;
        (r.type() == EMR_SETWINDOWORGEX ? m_state.windowOrigin : m_state.viewportOrigin) = r.point(8);
        return true;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        if (!r.has(8, 16))
            return false;
        const double xNum = r.i32(8);
        const double xDenom = r.i32(12);
        const double yNum = r.i32(16);
        const double yDenom = r.i32(20);
        if (xNum == 0 || xDenom == 0 || yNum == 0 || yDenom == 0)
            return true;
        QSizeF &extent = r.type() == EMR_SCALEWINDOWEXTEX ? m_state.windowExtent : m_state.viewportExtent;
        const QSizeF scaled(extent.width() * xNum / xDenom, extent.height() * yNum / yDenom);
        // Scaled again and again an extent could reach 0, which GDI never lets it be.
        if (scaled.width() != 0 && scaled.height() != 0 && std::isfinite(scaled.width()) && std::isfinite(scaled.height()))
            extent = scaled;
        return true;
    }
    case EMR_SETWORLDTRANSFORM:
        return setWorldTransform(r, MWT_SET);
    case EMR_MODIFYWORLDTRANSFORM:
        if (!r.has(32, 4))
            return false;
        return setWorldTransform(r, r.u32(32));
    case EMR_SAVEDC:
        if (m_saved.size() < MAX_SAVED_STATES)
            m_saved.push_back(m_state);
        return true;
    case EMR_RESTOREDC:
        if (!r.has(8, 4))
            return false;
        return restore(r.i32(8));

    case EMR_CREATEPEN:
        return createPen(r);
    case EMR_EXTCREATEPEN:
        return createExtPen(r);
    case EMR_CREATEBRUSHINDIRECT:
        return createBrush(r);
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
        return createPatternBrush(r);
    case EMR_EXTCREATEFONTINDIRECTW:
        return createFont(r);
    case EMR_SELECTOBJECT:
        if (!r.has(8, 4))
            return false;
        select(r.u32(8));
        return true;
    case EMR_DELETEOBJECT:
        if (!r.has(8, 4))
            return false;
        store(r.u32(8), std::monostate());
        return true;

    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
        if (!r.has(8, 4))
            return false;
        (r.type() == EMR_SETTEXTCOLOR ? m_state.textColour : m_state.backgroundColour) = r.colour(8);
        return true;
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETARCDIRECTION: {
        if (!r.has(8, 4))
            return false;
        const std::uint32_t value = r.u32(8);
        switch (r.type()) {
        case EMR_SETBKMODE: m_state.backgroundMode = value; break;
        case EMR_SETPOLYFILLMODE: m_state.fillMode = value; break;
        case EMR_SETTEXTALIGN: m_state.textAlign = value; break;
        case EMR_SETSTRETCHBLTMODE: m_state.stretchMode = value; break;
        default: m_state.arcDirection = value; break;
        }
        return true;
    }
    case EMR_SETMITERLIMIT:
        if (!r.has(8, 4))
            return false;
        if (std::isfinite(r.f32(8)))
            m_state.miterLimit = std::clamp(static_cast<double>(r.f32(8)), 1.0, 100.0);
        return true;

    case EMR_MOVETOEX:
        if (!r.has(8, 8))
            return false;
        m_state.position = r.point(8);
        m_pathOpen = false;
        return true;
    case EMR_LINETO:
        return lineTo(r);
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
        return polyRecord(r, false);
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        return polyRecord(r, true);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
        return polyPolyRecord(r, false);
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        return polyPolyRecord(r, true);
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT:
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
        return arcRecord(r);
    case EMR_ANGLEARC:
        return angleArc(r);
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
        return polyDraw(r, r.type() == EMR_POLYDRAW16);
    case EMR_SETPIXELV: {
        if (!r.has(8, 12))
            return false;
        const QTransform t = transform();
        const QPointF at = t.map(r.point(8));
        if (usable(t) && charge(QRectF(at, QSizeF(1, 1)), 1)) {
            m_painter.resetTransform();
            m_painter.fillRect(QRectF(at.x() - 0.5, at.y() - 0.5, 1, 1), r.colour(16));
        }
        return true;
    }
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
        return text(r, r.type() == EMR_EXTTEXTOUTW);

    case EMR_BEGINPATH:
        m_inPath = true;
        m_pathOpen = false;
        m_path = QPainterPath();
        return true;
    case EMR_ENDPATH:
        m_inPath = false;
        return true;
    case EMR_ABORTPATH:
        m_inPath = false;
        m_pathOpen = false;
        m_path = QPainterPath();
        return true;
    case EMR_CLOSEFIGURE:
        if (m_inPath) {
            m_path.closeSubpath();
            m_pathOpen = false;
        }
        return true;
    case EMR_FLATTENPATH:
        return true;   // Qt flattens curves itself when it draws them
    case EMR_WIDENPATH:
        if (!m_inPath && !m_path.isEmpty()) {
            const QTransform t = transform();
            if (usable(t)) {
                QPainterPathStroker stroker(qtPen(QTransform()));
                stroker.setWidth(std::max(1.0, m_state.pen.width * std::sqrt(std::abs(t.determinant()))));
                m_path = stroker.createStroke(m_path);
                if (m_path.elementCount() > MAX_PATH_ELEMENTS)
                    m_path = QPainterPath();
            }
        }
        return true;
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
        if (!r.has(8, 16))
            return false;
        return usePath(r.type());
    case EMR_SELECTCLIPPATH:
        return selectClipPath(r);

    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
        if (!r.has(8, 16))
            return false;
        const QTransform t = transform();
        if (!usable(t))
            return true;
        const QRegion region(regionRect(t.mapRect(r.rect(8))));
        combineClip(region, r.type() == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
        return true;
    }
    case EMR_OFFSETCLIPRGN: {
        if (!r.has(8, 8))
            return false;
        const QTransform t = transform();
        if (m_state.clip && usable(t)) {
            const QPointF offset = t.map(r.point(8)) - t.map(QPointF(0, 0));
            const double limit = 2 * MAX_SIDE;
            m_state.clip->translate(QPoint(static_cast<int>(std::clamp(std::round(offset.x()), -limit, limit)),
                                           static_cast<int>(std::clamp(std::round(offset.y()), -limit, limit))));
            applyClip();
        }
        return true;
    }
    case EMR_EXTSELECTCLIPRGN:
        return extSelectClipRegion(r);
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
        return regionRecord(r);
    case EMR_GRADIENTFILL:
        return gradientFill(r);

    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        return bitmapRecord(r);

    default:
        // Records that draw nothing here (palettes, colour management, OpenGL) or that this
        // player does not know.
        return true;
    }
}

} // namespace

QImage renderEnhancedMetafile(const QByteArray &emf, const QSize &size)
{
    const std::string_view data(emf.constData(), static_cast<std::size_t>(emf.size()));
    const std::optional<Header> header = readHeader(data);
    if (!header)
        return QImage();
    QSize target = size;
    if (target.isEmpty()) {
        // The frame at 96 dots per inch.
        const double width = std::round(header->millimetres.width() / 25.4 * 96);
        const double height = std::round(header->millimetres.height() / 25.4 * 96);
        if (!(width >= 1 && height >= 1 && width <= MAX_SIDE && height <= MAX_SIDE))
            return QImage();
        target = QSize(static_cast<int>(width), static_cast<int>(height));
    }
    if (target.isEmpty() || target.width() > MAX_SIDE || target.height() > MAX_SIDE)
        return QImage();

    // Drawn premultiplied, which Qt paints fastest, and handed on as plain ARGB32.
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::transparent);
    Player::Result result;
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        Player player(data, *header, painter, target);
        result = player.play();
    }
    if (result != Player::Result::Drawn)
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace rtfqt
