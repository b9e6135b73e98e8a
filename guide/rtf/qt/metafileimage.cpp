// Plays a WMF through libwmf's gd device, with the PNG it encodes handed to us piece by piece (the
// device's own in-memory image cannot be freed through libwmf's interface, its encoder's output can).
#include "metafileimage.h"

#include <QByteArray>
#include <QSize>

#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/gd.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numbers>

namespace rtfqt {

namespace {

// A metafile's own size can be anything its header says; pictures in a description are far smaller.
constexpr unsigned int MAX_SIDE = 4096;
// What libwmf may hold at once for one metafile. It sizes its buffers from the metafile's own
// fields (the longest record in the header, a bitmap's size in its record), which a damaged file
// sets to gigabytes; a drawing of MAX_SIDE pixels a side and its PNG need a fraction of this.
constexpr std::size_t MAX_MEMORY = std::size_t{256} << 20;

// libwmf's allocator, counting what it holds against MAX_MEMORY; a refused block makes libwmf stop
// with an error. Each block keeps its size in front of it.
struct Budget {
    std::size_t used = 0;
};
constexpr std::size_t HEADER = alignof(std::max_align_t);

void *budgetRealloc(void *context, void *memory, std::size_t size)
{
    auto *budget = static_cast<Budget *>(context);
    unsigned char *block = memory ? static_cast<unsigned char *>(memory) - HEADER : nullptr;
    const std::size_t old = block ? *reinterpret_cast<std::size_t *>(block) : 0;
    if (size > MAX_MEMORY - (budget->used - old))
        return nullptr;
    auto *grown = static_cast<unsigned char *>(std::realloc(block, HEADER + size));
    if (!grown)
        return nullptr;
    budget->used = budget->used - old + size;
    *reinterpret_cast<std::size_t *>(grown) = size;
    return grown + HEADER;
}

void *budgetMalloc(void *context, std::size_t size)
{
    return budgetRealloc(context, nullptr, size);
}

void budgetFree(void *context, void *memory)
{
    if (!memory)
        return;
    unsigned char *block = static_cast<unsigned char *>(memory) - HEADER;
    static_cast<Budget *>(context)->used -= *reinterpret_cast<std::size_t *>(block);
    std::free(block);
}

// libwmf's gd device fills an ellipse as a chord from 0 to 360 degrees, and gd fills a chord as the
// triangle between its two ends and the centre: with both ends at one point nothing is filled and
// only the outline shows. The device's polygon, which fills and outlines correctly, draws the
// ellipse instead, at a degree a point as gd's own arcs do.
constexpr int ELLIPSE_POINTS = 360;

void drawEllipseAsPolygon(wmfAPI *api, wmfDrawArc_t *arc)
{
    const double cx = (arc->TL.x + arc->BR.x) / 2.0;
    const double cy = (arc->TL.y + arc->BR.y) / 2.0;
    const double rx = (arc->BR.x - arc->TL.x) / 2.0;
    const double ry = (arc->BR.y - arc->TL.y) / 2.0;
    wmfD_Coord points[ELLIPSE_POINTS];
    for (int i = 0; i < ELLIPSE_POINTS; ++i) {
        const double angle = 2 * std::numbers::pi * i / ELLIPSE_POINTS;
        points[i].x = static_cast<float>(cx + rx * std::cos(angle));
        points[i].y = static_cast<float>(cy + ry * std::sin(angle));
    }
    wmfPolyLine_t polygon;
    polygon.dc = arc->dc;
    polygon.pt = points;
    polygon.count = ELLIPSE_POINTS;
    static_cast<wmfFunctionReference *>(api->function_reference)->draw_polygon(api, &polygon);
}

int appendToByteArray(void *context, char *buffer, int length)
{
    static_cast<QByteArray *>(context)->append(buffer, length);
    return length;
}

// Owns the libwmf session: closes the input and destroys the session on every way out.
class WmfSession {
public:
    WmfSession() = default;
    WmfSession(const WmfSession &) = delete;
    WmfSession &operator=(const WmfSession &) = delete;
    ~WmfSession()
    {
        if (m_opened)
            wmf_mem_close(m_api);
        if (m_api)
            wmf_api_destroy(m_api);
    }

    bool open(QByteArray &data)
    {
        wmfAPI_Options options = {};
        options.function = wmf_gd_function;
        options.context = &m_budget;
        options.malloc = budgetMalloc;
        options.realloc = budgetRealloc;
        options.free = budgetFree;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_ALLOC | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_api_create(&m_api, flags, &options) != wmf_E_None)
            return false;
        static_cast<wmfFunctionReference *>(m_api->function_reference)->draw_ellipse = drawEllipseAsPolygon;
        m_opened = wmf_mem_open(m_api, reinterpret_cast<unsigned char *>(data.data()), data.size()) == wmf_E_None;
        return m_opened;
    }

    wmfAPI *api() const { return m_api; }

private:
    Budget m_budget;   // before m_api, which it outlives
    wmfAPI *m_api = nullptr;
    bool m_opened = false;
};

} // namespace

QImage renderWindowsMetafile(const QByteArray &wmf, const QSize &size)
{
    // libwmf reads from a non-const buffer, though it does not write to it.
    QByteArray data = wmf;
    WmfSession session;
    if (data.isEmpty() || !session.open(data))
        return QImage();
    wmfAPI *api = session.api();
    wmf_gd_t *device = WMF_GD_GetData(api);
    if (!(device->flags & WMF_GD_SUPPORTS_PNG))
        return QImage();

    wmfD_Rect bbox;
    if (wmf_scan(api, 0, &bbox) != wmf_E_None || !(bbox.BR.x > bbox.TL.x) || !(bbox.BR.y > bbox.TL.y))
        return QImage();
    unsigned int width = 0;
    unsigned int height = 0;
    if (size.isEmpty()) {
        if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None)
            return QImage();
    } else {
        width = static_cast<unsigned int>(size.width());
        height = static_cast<unsigned int>(size.height());
    }
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE)
        return QImage();

    QByteArray png;
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->sink.context = &png;
    device->sink.function = appendToByteArray;
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    if (wmf_play(api, 0, &bbox) != wmf_E_None)
        return QImage();
    return QImage::fromData(png, "PNG");
}

} // namespace rtfqt
