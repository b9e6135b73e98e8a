// Tests of the pictures of the Qt builder: the writers' documents with a picture each become a
// QTextDocument with one image resource of the picture's size, shown at the document's size, and
// damaged pictures are left out with the text around them intact. Runs on the offscreen platform.
#include "rtfdocument.h"
#include "rtfunits.h"

#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An unopenable file gives the same empty array as an empty one, so a caller that needs to tell a
// missing file from a failed read checks for emptiness first, as the table-driven test below does.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writerFile(const char *name)
{
    // RTF_WRITERS has to be a string literal, because it is joined to the slash at compile time.
    // The name may hold a subfolder, as in "src/imagen-120x80.png".
    return QStringLiteral(RTF_WRITERS "/") + QString::fromLatin1(name);
}

// Keeps the two sizes of a picture apart: the format has the width and height it is laid out at,
// the image has its own pixels. A 120 by 80 image may be shown at 144 by 96.
struct ShownImage {
    QTextImageFormat format;
    QImage image;   // the document's resource for it
};

// Every image of the document, in order, with its resource.
std::vector<ShownImage> images(QTextDocument &document)
{
    std::vector<ShownImage> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of one character format, so two neighbouring pictures count as
            // two only if their formats differ, for instance in the resource name.
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            // The format's name is the URL under which the document keeps the picture. If nothing
            // there converts to a QImage, the entry still appears, with a null image, so tests can
            // tell a missing resource from a missing picture.
            out.push_back({image, document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>()});
        }
    }
    return out;
}

// Whether two images hold the same colours, pixel by pixel.
bool samePixels(const QImage &a, const QImage &b)
{
    // One common format makes the comparison one of colour alone: a palette image and a
    // true-colour one with the same colours come out equal, and transparency is not compared.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // The loops read both images at the bounds of the first, so sizes must match before any pixel
    // is read. Two null images have equal sizes and compare as the same, which is why the caller
    // first asserts that its picture is not null.
    if (x.size() != y.size())
        return false;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            if (x.pixel(column, row) != y.pixel(column, row))
                return false;
        }
    }
    return true;
}

struct WriterPicture {
    const char *name;
    const char *file;
    QSize pixels;           // the image's own size
    // Fractional, since a size in twips need not be a whole number of pixels: 1583 twips at 15 a
    // pixel are 105.53.
    QSizeF shown;           // the size it is shown at, in pixels
    bool samePixelsAsSource;   // a lossless copy of src/imagen-120x80.png
};

void PrintTo(const WriterPicture &row, std::ostream *out)
{
    *out << row.name;
}

// Size and shown differ where the document scales its picture: 120 by 80 pixels at 144 by 96 is a
// factor of 1.2. Rows marked false have no pixels to compare with the PNG source, being a JPEG,
// which is lossy, or a drawing.
const WriterPicture WRITER_PICTURES[] = {
    {"LibreOfficePng", "lo-image-png.rtf", {120, 80}, {144, 96}, true},
    {"LibreOfficeFloatingPng", "lo-image-float.rtf", {120, 80}, {144, 96}, true},
    {"LibreOfficeJpeg", "lo-image-jpeg.rtf", {160, 120}, {192, 144}, false},
    {"AbiWordPng", "abw-image.rtf", {120, 80}, {2400.0 / rtf::TWIPS_PER_PIXEL, 1583.0 / rtf::TWIPS_PER_PIXEL}, true},
    {"PandocPng", "pandoc-image.rtf", {120, 80}, {144, 96}, true},
    {"WmfWithBitmap", "hand-wmf-bitmap.rtf", {120, 80}, {120, 80}, true},
    {"WmfVectorDrawnAtItsGoalSize", "hand-wmf-vector.rtf", {192, 96}, {192, 96}, false},
    {"EmfWithBitmap", "hand-emf-bitmap.rtf", {120, 80}, {120, 80}, true},
    {"DeviceIndependentBitmap", "hand-dibitmap.rtf", {120, 80}, {120, 80}, true},
    {"ShapePictureRatherThanItsVectorCopy", "hand-shppict.rtf", {120, 80}, {120, 80}, true},
    {"PngAsBinaryData", "hand-png-bin.rtf", {120, 80}, {120, 80}, true},
};

class WriterPictures : public testing::TestWithParam<WriterPicture> {};

TEST_P(WriterPictures, BecomeOneImageResourceShownAtTheDocumentsSize)
{
    const WriterPicture &row = GetParam();
    const QByteArray rtf = readBytes(writerFile(row.file));
    // Stops here with the file's name, so that a file that could not be read is not reported as a
    // failure of the RTF reader.
    ASSERT_FALSE(rtf.isEmpty()) << row.file;
    QTextDocument document;
    QString error;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, rtf, &error)) << error.toStdString();

    const std::vector<ShownImage> found = images(document);
    // An assertion that ends the test, because front() on an empty vector is undefined. It also
    // catches a picture inserted twice, such as both copies of a shape picture.
    ASSERT_EQ(found.size(), 1u);
    const ShownImage &picture = found.front();
    EXPECT_TRUE(picture.format.name().startsWith(QStringLiteral("rtfimage:")));
    ASSERT_FALSE(picture.image.isNull());
    EXPECT_EQ(picture.image.size(), row.pixels);
    EXPECT_NEAR(picture.format.width(), row.shown.width(), 0.01);
    EXPECT_NEAR(picture.format.height(), row.shown.height(), 0.01);
    if (row.samePixelsAsSource) {
        EXPECT_TRUE(samePixels(picture.image, QImage(writerFile("src/imagen-120x80.png"))));
    }
    // The picture takes its own paragraph between the two lines of text, and nothing else is lost.
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Imagen"))) << text.toStdString();
    // U+FFFC is the character Qt's text model holds in place of an inline image. With the line
    // break right after it and then the closing text, the picture must end its paragraph with no
    // empty block in between.
    EXPECT_TRUE(text.contains(QStringLiteral("\uFFFC\nFin."))) << text.toStdString();
}

// The generator must return a std::string, hence the conversion from the row's char pointer.
// GoogleTest requires these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Files, WriterPictures, testing::ValuesIn(WRITER_PICTURES),
                         [](const auto &info) { return std::string(info.param.name); });

// Shares the suite name with the parameterised tests without a clash, as those are registered with
// the prefix "Files/".
TEST(WriterPictures, VectorMetafileDrawsItsBlueRectangleAndRedCircle)
{
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, readBytes(writerFile("hand-wmf-vector.rtf"))));
    const std::vector<ShownImage> found = images(document);
    ASSERT_EQ(found.size(), 1u);
    const QImage image = found.front().image.convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    int red = 0;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            const QColor colour = image.pixelColor(column, row);
            // Each condition adds 0 or 1. The limits leave out a white background, whose red and
            // green are high, and no pixel can count for both colours, since one needs blue above
            // 150 and the other below 100.
            blue += colour.blue() > 150 && colour.red() < 100 && colour.green() < 150;
            red += colour.red() > 150 && colour.blue() < 100 && colour.green() < 100;
        }
    }
    // Shares of the area rather than exact counts, so blended edge pixels do not matter. For a 192
    // by 96 image of 18432 pixels, more than 1843 must be blue and more than 921 red.
    EXPECT_GT(blue, image.width() * image.height() / 10);
    EXPECT_GT(red, image.width() * image.height() / 20);
}

// An EMF of vector records only, as Office keeps a pasted drawing, is played at the goal size.
TEST(WriterPictures, VectorEmfDrawnAtItsGoalSize)
{
    QFile file(QStringLiteral(RTF_PICTURE_DATA "/draw-vector.emf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The space after the goal height ends that control word. Without it the first hex digits of
    // the data would be read as more digits of the number.
    const QByteArray rtf = "{\\rtf1 Imagen{\\pict\\emfblip\\picw8000\\pich4000\\picwgoal3000\\pichgoal1500 "
                           + file.readAll().toHex() + "}Fin.}";
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, rtf));
    const std::vector<ShownImage> found = images(document);
    ASSERT_EQ(found.size(), 1u);
    const QImage &image = found.front().image;
    // The goal of 3000 by 1500 twips at 15 twips a pixel gives 200 by 100.
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_NEAR(found.front().format.width(), 200, 0.01);
    // The red rectangle's middle, at 1.5 by 1 cm of the 8 by 4 cm drawing.
    const QColor middle = image.pixelColor(37, 25);
    // The sampled point follows from the same scale: 1.5 of 8 cm across 200 pixels is 37.5, cut to
    // column 37, and 1 of 4 cm down 100 pixels is row 25.
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
}

// A small real PNG in hex, for pictures that should show.
QByteArray pngHex()
{
    // Each byte becomes two hex digits, so cutting the result to 200 digits, as one damaged row
    // does, leaves 100 bytes of the file.
    return readBytes(writerFile("src/imagen-120x80.png")).toHex();
}

struct DamagedPicture {
    const char *name;
    QByteArray picture;   // put between "antes" and "después"
    int shown;            // images the document holds
};

void PrintTo(const DamagedPicture &row, std::ostream *out)
{
    *out << row.name;
}

// The rows are built on the first call and kept, because several of them read the PNG from disk.
const std::vector<DamagedPicture> &damagedPictures()
{
    // The rows with 0 have data that cannot be decoded or a kind that is not shown. Those with 1
    // have a whole PNG and only odd surroundings: goal sizes that are huge or negative, or a
    // nested picture that must be skipped without losing the outer one's data after it.
    static const std::vector<DamagedPicture> rows = {
        {"NotHexAtAll", "{\\pict\\pngblip zzzz}", 0},
        {"NoData", "{\\pict\\pngblip}", 0},
        {"TruncatedPng", "{\\pict\\pngblip " + pngHex().left(200) + "}", 0},
        {"UnknownKind", "{\\pict\\macpict " + pngHex() + "}", 0},
        {"EmfCutInItsHeader", "{\\pict\\emfblip 0100000064000000}", 0},
        {"GarbageWmf", "{\\pict\\wmetafile8\\picwgoal1000\\pichgoal1000 0100090000}", 0},
        {"ShownWithHugeGoalSize", "{\\pict\\pngblip\\picwgoal2147483647\\pichgoal99999999 " + pngHex() + "}", 1},
        {"ShownWithNegativeGoalSize", "{\\pict\\pngblip\\picwgoal-1800\\pichgoal-1 " + pngHex() + "}", 1},
        {"InnerPictureOfAPicturePassedOver", "{\\pict\\pngblip{\\pict\\jpegblip 0102}" + pngHex() + "}", 1},
    };
    return rows;
}

class DamagedPictures : public testing::TestWithParam<DamagedPicture> {};

TEST_P(DamagedPictures, AreLeftOutWithTheTextAroundThemIntact)
{
    const DamagedPicture &row = GetParam();
    // Both the space before the picture and the one after its group are text, so a picture left
    // out leaves two spaces in a row. The space after \ansi only ends that word.
    const QByteArray rtf = "{\\rtf1\\ansi antes " + row.picture + " despu\\'e9s\\par otra}";
    QTextDocument document;
    QString error;
    // A damaged picture is no error of the document: the read must still succeed.
    ASSERT_TRUE(rtfqt::readRtfInto(&document, rtf, &error)) << error.toStdString();
    const std::vector<ShownImage> found = images(document);
    ASSERT_EQ(static_cast<int>(found.size()), row.shown);
    QString expected = QStringLiteral("antes  después\notra");
    if (row.shown) {
        // Position 6 is just after "antes ", between the two spaces, where the picture stands in
        // the source.
        expected.insert(6, QChar(0xFFFC));
        EXPECT_EQ(found.front().image.size(), QSize(120, 80));
        // Never empty, never beyond the picture unit's bound of 2^24 twips a side.
        EXPECT_GT(found.front().format.width(), 0);
        EXPECT_GT(found.front().format.height(), 0);
        EXPECT_LE(found.front().format.width(), double{1 << 24} / rtf::TWIPS_PER_PIXEL);
        EXPECT_LE(found.front().format.height(), double{1 << 24} / rtf::TWIPS_PER_PIXEL);
    }
    EXPECT_EQ(document.toPlainText(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPictures, testing::ValuesIn(damagedPictures()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DamagedPictures, BinaryDataPastTheEndKeepsTheTextBeforeIt)
{
    QTextDocument document;
    QString error;
    // The count promises 5000 bytes but only five follow, and the closing brace is one of them.
    // The data therefore runs past the end, and the read must report failure while keeping the
    // text already built.
    EXPECT_FALSE(rtfqt::readRtfInto(&document, QByteArray("{\\rtf1 antes {\\pict\\pngblip\\bin5000 \x89PNG}"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(images(document).empty());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("antes "));
}

// The middle picture has goal sizes but no data, so it must leave neither an image nor a
// placeholder: "b" and "c" end up side by side.
TEST(PicturesInText, EachShownGetsItsOwnResourceInTextOrder)
{
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip " + pngHex() + "}b{\\pict\\dibitmap0\\picwgoal300\\pichgoal150 }c"
                           "{\\pict\\pngblip\\picscalex50 " + pngHex() + "}d}";
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, rtf));
    const std::vector<ShownImage> found = images(document);
    ASSERT_EQ(found.size(), 2u);
    // With one shared name, the second resource would replace the first and both places would show
    // the same image.
    EXPECT_NE(found[0].format.name(), found[1].format.name());
    EXPECT_EQ(found[0].format.width(), 120);
    // The horizontal scale of 50 per cent halves 120 to 60 and leaves the height at 80.
    EXPECT_EQ(found[1].format.width(), 60);
    EXPECT_EQ(found[1].format.height(), 80);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("a\uFFFCbc\uFFFCd"));
}

TEST(PicturesInText, PictureInATableCellStaysInItsCell)
{
    const QByteArray rtf = "{\\rtf1\\trowd\\cellx2000\\cellx4000\\intbl a\\cell{\\pict\\pngblip " + pngHex() + "}\\cell\\row\\pard b\\par}";
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, rtf));
    ASSERT_EQ(images(document).size(), 1u);
    QTextCursor cursor(&document);
    // An index in the plain text serves as a cursor position because toPlainText() replaces block
    // and frame separators one for one, keeping every character at its place.
    cursor.setPosition(document.toPlainText().indexOf(QChar(0xFFFC)));
    QTextTable *table = cursor.currentTable();
    ASSERT_NE(table, nullptr);
    // Columns count from 0, so 1 is the second cell, the one whose group holds the picture.
    EXPECT_EQ(table->cellAt(cursor).column(), 1);
    EXPECT_TRUE(document.toPlainText().endsWith(QStringLiteral("b")));
}

TEST(PicturesInText, PictureOfAGoalSizeNoPageHasIsShownAtMost4096PixelsKeepingItsShape)
{
    // Found by the builder's fuzz target: laid out in a table cell, a picture millions of pixels
    // tall kept Qt's layout busy for minutes.
    const QByteArray rtf = "{\\rtf1\\trowd\\cellx2000\\intbl{\\pict\\pngblip\\picwgoal1500\\pichgoal99999999 " + pngHex() + "}\\cell\\row}";
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, rtf));
    const std::vector<ShownImage> shown = images(document);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(shown[0].format.height(), 4096);
    // The goal width is 100 pixels. Even with the height held to 2^24 twips, or 1118481 pixels,
    // the share is 100 * 4096 / 1118481, about 0.37, so the lower limit of one pixel applies.
    EXPECT_DOUBLE_EQ(shown[0].format.width(), 1.0);   // its share of 4096, but never below a pixel
    // Asking for the size runs the layout, the step that has to finish. The result exceeds 4096
    // because the table adds its own space around the picture.
    EXPECT_GT(document.size().height(), 4096);
}

TEST(PicturesInText, PictureOfAFootnoteShowsAfterTheBody)
{
    const QByteArray rtf = "{\\rtf1 a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n{\\pict\\pngblip " + pngHex() + "}\\par}b\\par}";
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, rtf));
    const std::vector<ShownImage> found = images(document);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().image.size(), QSize(120, 80));
    // The note comes before "b" in the source but after it in the document, and its picture ends
    // the text with no empty block behind it.
    EXPECT_TRUE(document.toPlainText().endsWith(QStringLiteral("n\uFFFC"))) << document.toPlainText().toStdString();
}

} // namespace
