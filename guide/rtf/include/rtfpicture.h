// The pictures of an RTF document (\pict): the hex decoder for their data, the conversion of each kind
// the format carries into image file bytes an ordinary image loader reads, and their display size.
// Plain C++, no Qt: the reader collects a picture's properties and data, the builder shows the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtf {

// The picture kinds RTF writes, by their control word.
enum class PictureKind : std::uint8_t {
    Unknown,   // no kind word, or one this unit cannot read (\macpict, \pmmetafile, ...)
    Png,       // \pngblip
    Jpeg,      // \jpegblip
    Dib,       // \dibitmap: a packed device-independent bitmap (info header, colour table, pixels)
    Wmf,       // \wmetafileN: a Windows metafile
    Emf,       // \emfblip: an enhanced metafile
    Ddb,       // \wbitmap: the bare rows of a device-dependent bitmap
};

// What the \pict group says about its picture. Lengths are those of the document, unconverted.
struct PictureInfo {
    PictureKind kind = PictureKind::Unknown;
    int wmfMapMode = 8;        // the N of \wmetafileN, 8 (MM_ANISOTROPIC) when not given
    int picw = 0;              // \picw, \pich: the unit depends on the kind, see pictureDisplaySize()
    int pich = 0;
    int picwgoal = 0;          // \picwgoal, \pichgoal: twips, 0 when not given
    int pichgoal = 0;
    int scalex = 100;          // \picscalex, \picscaley: percent
    int scaley = 100;
    int bitsPerPixel = 1;      // \wbmbitspixel, \wbmplanes, \wbmwidthbytes: the rows of a \wbitmap
    int planes = 1;
    int widthBytes = 0;
    // The picture of a shape that text flows around (\shpwr2, 4 or 5: square, tight, through)
    // floats at the side of the text, the right one when the shape says so (\shpwrk1, where text
    // runs only on its left, or its horizontal position posh 3); any other picture is inline.
    bool floats = false;
    bool floatsRight = false;

    bool operator==(const PictureInfo &) const = default;
};

enum class ImageFormat : std::uint8_t { Png, Jpeg, Bmp, Gif };

// A whole image file and its size in pixels.
struct PictureImage {
    ImageFormat format = ImageFormat::Png;
    std::string bytes;
    int width = 0;
    int height = 0;
};

// Decodes the hex digits of a picture's data, which may come in several pieces. Whitespace and any
// other byte that is not a hex digit are skipped; an odd digit at the very end is dropped.
class PictureHexDecoder {
public:
    // Appends the bytes of `text` to the data; a digit left over pairs with the next piece's first.
    void feed(std::string_view text);
    // The data so far; the decoder may be fed again afterwards.
    const std::string &bytes() const { return m_bytes; }
    // Hands the data over and starts afresh.
    std::string take();

private:
    std::string m_bytes;
    int m_high = -1;           // a first digit waiting for its second, -1 when none
};

// Turns a picture's data into an image file. PNG and JPEG come back as they are once their signature
// and header hold; a DIB or a \wbitmap comes back as a BMP file; a WMF or EMF gives the largest bitmap
// its records carry (also through an EMF inside a WMF comment, and EMF+ images), as BMP, PNG or JPEG.
// Returns nothing for damaged or unsupported data and for metafiles that hold only vector drawing.
// Every length in the data is checked; the result is never much larger than the data.
std::optional<PictureImage> decodePicture(const PictureInfo &info, std::string_view data);

struct TwipsSize {
    int width = 0;
    int height = 0;

    bool operator==(const TwipsSize &) const = default;
};

// The size a picture is shown at, in twips: the goal size when the document gives one, else \picw and
// \pich in the kind's unit (the mapping mode's for a WMF, hundredths of a millimetre for an EMF),
// else the image's own pixels (`pixelWidth`, `pixelHeight`, 0 when unknown) at 96 dots per inch;
// PNG, JPEG and bitmaps take their own pixels before \picw, which writers fill in different units.
// A missing side follows the other at the picture's proportions; then \picscalex and \picscaley
// apply. {0, 0} when nothing gives a size.
TwipsSize pictureDisplaySize(const PictureInfo &info, int pixelWidth, int pixelHeight);

} // namespace rtf
