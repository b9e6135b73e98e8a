// The program file's resources: the icon files the generator writes from the pixel grid, and the
// Windows resource script compiled by mingw-w64 windres, read back from the binary .res format.
#include "process.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Decodes the icon files and compiled Windows resources byte by byte and compares them with
// expected values, and feeds the icon generator broken sources to check its messages. A
// little-endian reader serves the .ico, .res and version record decoders; a read past the end
// clears its flag, which ends their loops. The .ico file is the reference for two other outputs:
// the PNG pixels must match its images, and the icons in the .res must equal its data. The
// resource tests share the result of a single windres run made before the first of them.
std::string readFile(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Little-endian reads that stop at the end of the data instead of running past it.
struct Reader {
    // Held by reference, so the string must outlive the reader.
    const std::string &bytes;
    std::size_t at = 0;
    bool ok = true;

    // Makes no range check of its own; callers pass an index inside the data. The cast keeps bytes
    // from 0x80 up from turning negative.
    unsigned byteAt(std::size_t i) const { return static_cast<unsigned char>(bytes[i]); }
    uint32_t read(int size)
    {
        // A failure is lasting: once the flag is cleared, later reads return 0 and the position
        // stays put. Callers can read several fields and check once.
        if (!ok || at + static_cast<std::size_t>(size) > bytes.size()) {
            ok = false;
            return 0;
        }
        // Goes from the last byte down, so the bytes 0A 04 become 0x040A.
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | byteAt(at + static_cast<std::size_t>(i));
        at += static_cast<std::size_t>(size);
        return value;
    }
    uint16_t u16() { return static_cast<uint16_t>(read(2)); }
    uint32_t u32() { return read(4); }
    // Reads UTF-16 up to a zero unit and steps past it. A failed read also yields 0, so data
    // without a terminator ends the loop too.
    std::u16string text()
    {
        std::u16string out;
        while (ok) {
            const uint16_t c = u16();
            if (c == 0)
                break;
            out.push_back(static_cast<char16_t>(c));
        }
        return out;
    }
    // Rounds up to a multiple of four counted from the start of the data: 5 becomes 8, and 8 stays
    // 8.
    void align4() { at = (at + 3) & ~std::size_t(3); }
};

// ---- The icon files

struct IcoImage {
    int width = 0;
    int height = 0;
    int colours = 0;
    int bitCount = 0;
    // The bitmap as stored: a 40-byte header, the palette, the colour rows, then the mask rows.
    std::string data;
};

// Walks the directory at the head of the file, one 16-byte entry per image. Broken input gives an
// empty list, which the size assertions in the tests turn into a failure.
std::vector<IcoImage> readIco(const std::string &bytes)
{
    Reader r{bytes};
    std::vector<IcoImage> images;
    // An icon file opens with a reserved 0 and the type 1.
    if (r.u16() != 0 || r.u16() != 1)
        return images;
    const int count = r.u16();
    for (int i = 0; i < count && r.ok; ++i) {
        IcoImage image;
        image.width = static_cast<int>(r.read(1));
        image.height = static_cast<int>(r.read(1));
        image.colours = static_cast<int>(r.read(1));
        // A reserved byte and the plane count are passed over to reach the bit depth.
        r.read(1);
        r.u16();
        image.bitCount = r.u16();
        const uint32_t size = r.u32();
        const uint32_t offset = r.u32();
        if (!r.ok || offset + size > bytes.size())
            return {};
        // The offset counts from the start of the file, so the data is copied without moving the
        // reader, which stays in the directory for the next entry.
        image.data = bytes.substr(offset, size);
        images.push_back(image);
    }
    return images;
}

// The colour of pixel (x, y) of a 4-bit .ico bitmap with its mask, transparent as alpha 0.
QRgb icoPixel(const IcoImage &image, int x, int y)
{
    Reader r{image.data};
    r.at = 40;
    const std::size_t palette = r.at;
    // Bitmap rows are padded to whole 32-bit units. At 4 bits a pixel, 32 pixels take 16 bytes and
    // 16 pixels take 8.
    const int colourStride = ((image.width * 4 + 31) / 32) * 4;
    // One bit a pixel: both sizes come to 4 bytes a row, of which the 16-pixel image uses only
    // two.
    const int maskStride = ((image.width + 31) / 32) * 4;
    // Sixteen entries of four bytes follow the header, so the colours start at 104. In the
    // 32-pixel image the mask then starts at 104 + 16 * 32 = 616.
    const std::size_t colours = palette + 16 * 4;
    const std::size_t mask = colours + static_cast<std::size_t>(colourStride * image.height);
    // Rows are stored bottom up: y 0 of a 32-pixel image is row 31.
    const int row = image.height - 1 - y;
    const unsigned maskByte = r.byteAt(mask + static_cast<std::size_t>(row * maskStride + x / 8));
    // A set mask bit means transparent, and the leftmost pixel has the highest bit. For x 10 that
    // is bit 0x20 of the row's second byte.
    if (maskByte & (0x80u >> (x % 8)))
        return qRgba(0, 0, 0, 0);
    const unsigned pair = r.byteAt(colours + static_cast<std::size_t>(row * colourStride + x / 2));
    // Each byte holds two pixels, the left one in the high half.
    const unsigned index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    const std::size_t entry = palette + index * 4;
    // Palette entries are stored as blue, green, red and an unused byte, hence the reversed order.
    return qRgb(static_cast<int>(r.byteAt(entry + 2)), static_cast<int>(r.byteAt(entry + 1)),
                static_cast<int>(r.byteAt(entry)));
}

const std::string ICON_DIR = MORVA_ICON_DIR;

// Also fixes the order of the images, large before small, which the icon group test relies on when
// it compares by index.
TEST(IconFiles, IcoHoldsA32AndA16PixelImageOfSixteenColours)
{
    const std::vector<IcoImage> images = readIco(readFile(ICON_DIR + "/morva-talindos.ico"));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 32);
    EXPECT_EQ(images[0].height, 32);
    EXPECT_EQ(images[1].width, 16);
    EXPECT_EQ(images[1].height, 16);
    for (const IcoImage &image : images) {
        EXPECT_EQ(image.colours, 16);
        EXPECT_EQ(image.bitCount, 4);
    }
}

struct PngCase {
    const char *name;
    int size;
    std::vector<QRgb> bookColours; // top, middle, bottom
    QRgb absent;                   // a colour that belongs to the other image's bottom book
};

// The sizes differ in the blue of the bottom book, 0000FF against 000080. A PNG scaled from the
// other size would therefore miss its own blue or show the absent one.
const PngCase PNG_CASES[] = {
    {"large", 32, {qRgb(0xFF, 0x00, 0xFF), qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0x00, 0xFF)}, qRgb(0x00, 0x00, 0x80)},
    {"small", 16, {qRgb(0xFF, 0x00, 0xFF), qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0x00, 0x80)}, qRgb(0x00, 0x00, 0xFF)},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
// bytes.
void PrintTo(const PngCase &c, std::ostream *os)
{
    *os << c.name;
}

class IconImage : public ::testing::TestWithParam<PngCase> {};

TEST_P(IconImage, PngMatchesTheIcoAndShowsTheBooksOnATransparentGround)
{
    const PngCase &c = GetParam();
    const QImage png(QString::fromStdString(ICON_DIR + "/morva-talindos-" + std::to_string(c.size) + ".png"));
    // A missing or unreadable PNG loads as a null image with size 0, so it stops here before any
    // pixel is read.
    ASSERT_EQ(png.size(), QSize(c.size, c.size));
    const std::vector<IcoImage> images = readIco(readFile(ICON_DIR + "/morva-talindos.ico"));
    const auto ico = std::find_if(images.begin(), images.end(), [&](const IcoImage &i) { return i.width == c.size; });
    ASSERT_NE(ico, images.end());

    std::set<QRgb> seen;
    int transparent = 0;
    for (int y = 0; y < c.size; ++y) {
        for (int x = 0; x < c.size; ++x) {
            const QRgb fromPng = png.pixel(x, y);
            const QRgb fromIco = icoPixel(*ico, x, y);
            ASSERT_EQ(qAlpha(fromPng), qAlpha(fromIco)) << x << "," << y;
            // A transparent pixel has no visible colour, so only its alpha is compared.
            if (qAlpha(fromPng) == 0) {
                ++transparent;
                continue;
            }
            ASSERT_EQ(qAlpha(fromPng), 255);
            ASSERT_EQ(fromPng, fromIco) << x << "," << y;
            // The alpha byte is cut off so that the set can be searched with plain RRGGBB values.
            seen.insert(fromPng & 0xFFFFFF);
        }
    }
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0) << "transparent ground";
    // More than one full row's worth of pixels: at least 33 for the 32-pixel image.
    EXPECT_GT(transparent, c.size) << "the ground shows around the books";
    for (QRgb colour : c.bookColours)
        EXPECT_TRUE(seen.count(colour & 0xFFFFFF)) << std::hex << colour;
    EXPECT_FALSE(seen.count(c.absent & 0xFFFFFF));
    EXPECT_TRUE(seen.count(0x000000)) << "black outlines";
    EXPECT_TRUE(seen.count(0xC0C0C0) && seen.count(0x808080)) << "silver and grey page edges";
    EXPECT_LE(seen.size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconImage, ::testing::ValuesIn(PNG_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The generator's answer to a broken source

struct BrokenSource {
    const char *name;
    std::string text;
    // Only has to occur somewhere in the generator's output, so the wording around it is free.
    std::string message;
};

const std::string PALETTE = "colour k 0 000000 black\ntransparent .\n";

const BrokenSource BROKEN_SOURCES[] = {
    {"short_row", PALETTE + "image 2\nkk\nk\n", ":5: row must have 2 pixels"},
    {"unknown_colour", PALETTE + "image 2\nkk\nkz\n", ":5: unknown colour 'z'"},
    {"missing_rows", PALETTE + "image 3\nkkk\n", "last image is missing rows"},
    {"no_image", PALETTE, "holds no image"},
    {"bad_palette_index", "colour k 16 000000 black\n", ":1: expected: colour"},
    {"huge_image", PALETTE + "image 300\n", ":3: image size must be 1 to 255"},
    {"stray_line", PALETTE + "picture 2\n", ":3: not understood"},
};

void PrintTo(const BrokenSource &c, std::ostream *os)
{
    *os << c.name;
}

class IconGenerator : public ::testing::TestWithParam<BrokenSource> {};

TEST_P(IconGenerator, RefusesABrokenSourceNamingTheLine)
{
    const BrokenSource &c = GetParam();
    const std::string dir = std::string(MORVA_WORK_DIR) + "/icongen-" + c.name;
    // Clears the leftovers of an earlier run; an old out.ico would make the last check fail
    // wrongly.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    QFile source(QString::fromStdString(dir + "/broken.icon"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(c.text.data(), static_cast<qint64>(c.text.size()));
    // Closing writes out buffered data before the generator opens the file.
    source.close();

    const RunResult run = runProcess({MORVA_ICONGEN, dir + "/broken.icon", dir, "out"}, {}, 30s);
    // The status is empty if the generator did not end in time, so this must hold before it is
    // dereferenced.
    ASSERT_TRUE(run.status);
    ASSERT_TRUE(WIFEXITED(*run.status));
    // Together with the check above this demands an orderly refusal: a crash by signal is not
    // accepted.
    EXPECT_EQ(WEXITSTATUS(*run.status), 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.ico"));
}

// The case names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sources, IconGenerator, ::testing::ValuesIn(BROKEN_SOURCES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The Windows resources

struct Resource {
    uint32_t type = 0; // numeric types only; named ones are not used here
    uint32_t name = 0;
    uint16_t language = 0;
    std::string data;
};

// Reads the entries one after another, each a header followed by its data. An entry that reaches
// past the end of the file empties the whole result.
std::vector<Resource> readRes(const std::string &bytes)
{
    std::vector<Resource> resources;
    Reader r{bytes};
    // An entry header with numeric type and name takes 32 bytes, the smallest kind used here, so a
    // shorter remainder cannot hold another entry.
    while (r.ok && r.at + 32 <= bytes.size()) {
        const std::size_t start = r.at;
        const uint32_t dataSize = r.u32();
        const uint32_t headerSize = r.u32();
        Resource resource;
        // A type or name is either 0xFFFF followed by a number or a zero-terminated string. For a
        // string the two bytes are given back, the text is read past, and 0 stands in for the
        // number.
        const auto id = [&] {
            if (r.u16() == 0xFFFF)
                return static_cast<uint32_t>(r.u16());
            r.at -= 2;
            r.text();
            return uint32_t(0);
        };
        resource.type = id();
        resource.name = id();
        r.align4();
        // The data version and memory flags are skipped to reach the language.
        r.u32();
        r.u16();
        resource.language = r.u16();
        // Jumps by the declared header size, which passes the remaining header fields without
        // reading them.
        r.at = start + headerSize;
        if (!r.ok || r.at + dataSize > bytes.size())
            return {};
        resource.data = bytes.substr(r.at, dataSize);
        r.at += dataSize;
        // Data is padded to four bytes: after 5 bytes of data the next entry starts 8 bytes on.
        r.align4();
        // Drops the empty entry of type 0 that opens a 32-bit .res file, and with it entries whose
        // type is a string.
        if (resource.type != 0)
            resources.push_back(resource);
    }
    return resources;
}

// One node of a version record: key, value and children, as VS_VERSIONINFO nests them.
struct VersionNode {
    std::u16string key;
    uint16_t type = 0;
    std::string value; // raw bytes
    std::vector<VersionNode> children;
};

// Reads the node at the given position and, through recursion, its children. The end handed back
// excludes padding and is cut to the size of the data. Positions count from the start of the whole
// record, because alignment is measured from there.
VersionNode readVersionNode(const std::string &bytes, std::size_t at, std::size_t &end)
{
    Reader r{bytes, at};
    VersionNode node;
    const uint16_t length = r.u16();
    const uint16_t valueLength = r.u16();
    node.type = r.u16();
    node.key = r.text();
    r.align4();
    end = std::min(bytes.size(), at + length);
    // Text nodes, type 1, give the value length in 16-bit characters, binary nodes in bytes. A
    // text length of 7 thus covers 14 bytes.
    const std::size_t valueBytes = node.type == 1 ? valueLength * 2u : valueLength;
    if (r.at + valueBytes <= end)
        node.value = bytes.substr(r.at, valueBytes);
    r.at += valueBytes;
    r.align4();
    // Length, value length and type take 6 bytes; anything shorter at the end cannot be a child.
    while (r.ok && r.at + 6 <= end) {
        std::size_t childEnd = 0;
        node.children.push_back(readVersionNode(bytes, r.at, childEnd));
        // A child with length 0 would not move the position, and the loop would never end.
        if (childEnd <= r.at)
            break;
        // The child's length leaves out the padding before its sibling, so the position is rounded
        // up here.
        r.at = (childEnd + 3) & ~std::size_t(3);
    }
    return node;
}

// Joins byte pairs, low byte first, and stops at the terminating zero, so the result compares
// equal to a plain literal. An odd last byte is ignored.
std::u16string stringValue(const VersionNode &node)
{
    std::u16string out;
    for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(node.value[i])
                                                 | static_cast<unsigned char>(node.value[i + 1]) << 8);
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

// Windows' predefined numbers for a single icon, an icon group and a version record.
constexpr uint32_t RT_ICON_TYPE = 3;
constexpr uint32_t RT_GROUP_ICON_TYPE = 14;
constexpr uint32_t RT_VERSION_TYPE = 16;

class CompiledResources : public ::testing::Test {
protected:
    // Runs before each test, so without windres every one is reported as skipped, and none reaches
    // the unset pointers below.
    void SetUp() override
    {
        if (std::string(MORVA_WINDRES).empty())
            GTEST_SKIP() << "x86_64-w64-mingw32-windres is not installed (Debian package binutils-mingw-w64-x86-64)";
    }
    static void SetUpTestSuite()
    {
        if (std::string(MORVA_WINDRES).empty())
            return;
        // The process id keeps test processes that run at the same time from writing the same
        // file.
        const std::string out = std::string(MORVA_WORK_DIR) + "/morva-talindos-" + std::to_string(getpid()) + ".res";
        run = new RunResult(runProcess({MORVA_WINDRES, "-I", ICON_DIR, "-O", "res", "-o", out, MORVA_RC}, {}, 60s));
        resources = new std::vector<Resource>(readRes(readFile(out)));
        std::filesystem::remove(out);
    }
    static void TearDownTestSuite()
    {
        delete run;
        delete resources;
    }

    // Gives the first resource of the type, or null. The pointer refers into the shared list and
    // holds as long as that does.
    static const Resource *find(uint32_t type)
    {
        for (const Resource &resource : *resources) {
            if (resource.type == type)
                return &resource;
        }
        return nullptr;
    }

    // Both stay null when windres is absent, which the deletes in the teardown accept.
    static RunResult *run;
    static std::vector<Resource> *resources;
};

RunResult *CompiledResources::run = nullptr;
std::vector<Resource> *CompiledResources::resources = nullptr;

TEST_F(CompiledResources, ScriptCompiles)
{
    ASSERT_TRUE(run->status);
    EXPECT_TRUE(WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0) << run->output;
}

TEST_F(CompiledResources, VersionRecordHoldsExactlyTheFixedPartStringsAndTranslation)
{
    const Resource *version = find(RT_VERSION_TYPE);
    ASSERT_NE(version, nullptr) << run->output;
    // 0x040A is the Windows language identifier for Spanish.
    EXPECT_EQ(version->language, 0x040A);

    std::size_t end = 0;
    const VersionNode root = readVersionNode(version->data, 0, end);
    EXPECT_EQ(root.key, u"VS_VERSION_INFO");
    // The fixed part, VS_FIXEDFILEINFO, is 13 fields of 4 bytes. They are read in order below, so
    // the skipped ones must be read too.
    ASSERT_EQ(root.value.size(), 52u);
    Reader fixed{root.value};
    EXPECT_EQ(fixed.u32(), 0xFEEF04BDu);
    fixed.u32(); // structure version
    // The project's version, major.minor.patch.0, in two words of two 16-bit halves each.
    const uint32_t high = (uint32_t{MORVA_VERSION_MAJOR} << 16) | MORVA_VERSION_MINOR;
    // The patch number fills the upper half and the last part stays 0. Version 1.2.3 gives
    // 0x00010002 and 0x00030000.
    const uint32_t low = uint32_t{MORVA_VERSION_PATCH} << 16;
    EXPECT_EQ(fixed.u32(), high) << "file version major.minor";
    EXPECT_EQ(fixed.u32(), low) << "file version patch.0";
    EXPECT_EQ(fixed.u32(), high) << "product version major.minor";
    EXPECT_EQ(fixed.u32(), low) << "product version patch.0";
    fixed.u32(); // flags mask
    EXPECT_EQ(fixed.u32(), 0u) << "no flags";
    EXPECT_EQ(fixed.u32(), 0x00000004u) << "VOS__WINDOWS32";
    EXPECT_EQ(fixed.u32(), 0x00000001u) << "VFT_APP";
    EXPECT_EQ(fixed.u32(), 0u) << "no subtype";

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode &strings = root.children[0];
    EXPECT_EQ(strings.key, u"StringFileInfo");
    ASSERT_EQ(strings.children.size(), 1u) << "one string table";
    const VersionNode &table = strings.children[0];
    // Language and code page in hexadecimal: 040A, then 04B0, which is 1200, the number for
    // UTF-16.
    EXPECT_EQ(table.key, u"040A04B0");
    std::map<std::u16string, std::u16string> values;
    for (const VersionNode &entry : table.children)
        values[entry.key] = stringValue(entry);
    const std::map<std::u16string, std::u16string> expected = {
        {u"CompanyName", u"ninguna"},        {u"ProductName", u"morva-talindos"},
        {u"FileVersion", QStringLiteral(MORVA_VERSION_TEXT).toStdU16String()},
        {u"ProductVersion", QStringLiteral(MORVA_VERSION_TEXT).toStdU16String()},
        {u"InternalName", u"morva-talindos"}, {u"OriginalFilename", u"morva-talindos.exe"},
    };
    EXPECT_EQ(values, expected);
    // The map would merge a repeated key, so the raw count is checked as well.
    EXPECT_EQ(table.children.size(), 6u);

    const VersionNode &vars = root.children[1];
    EXPECT_EQ(vars.key, u"VarFileInfo");
    ASSERT_EQ(vars.children.size(), 1u);
    EXPECT_EQ(vars.children[0].key, u"Translation");
    Reader translation{vars.children[0].value};
    // The same pair as in the string table's key, here as two numbers; Windows programs use it to
    // find the table.
    EXPECT_EQ(translation.u16(), 0x040A);
    EXPECT_EQ(translation.u16(), 1200);
    // Four bytes are exactly one language and code page pair.
    EXPECT_EQ(vars.children[0].value.size(), 4u);
}

// The group is a directory like the one in the .ico file, but each entry ends with a 16-bit
// resource id where the file has a 32-bit offset.
TEST_F(CompiledResources, IconGroupHoldsTheTwoImagesOfTheIcoFile)
{
    const Resource *group = find(RT_GROUP_ICON_TYPE);
    ASSERT_NE(group, nullptr) << run->output;
    Reader r{group->data};
    EXPECT_EQ(r.u16(), 0);
    EXPECT_EQ(r.u16(), 1);
    const int count = r.u16();
    ASSERT_EQ(count, 2);

    const std::vector<IcoImage> ico = readIco(readFile(ICON_DIR + "/morva-talindos.ico"));
    ASSERT_EQ(ico.size(), 2u);
    for (int i = 0; i < count; ++i) {
        const int width = static_cast<int>(r.read(1));
        const int height = static_cast<int>(r.read(1));
        const int colours = static_cast<int>(r.read(1));
        r.read(1);
        r.u16();
        const int bits = r.u16();
        r.u32();
        const uint16_t id = r.u16();
        EXPECT_EQ(width, ico[static_cast<std::size_t>(i)].width);
        EXPECT_EQ(height, ico[static_cast<std::size_t>(i)].height);
        EXPECT_EQ(colours, 16);
        EXPECT_EQ(bits, 4);
        // The id leads to a separate icon resource, whose bytes must equal the image data in the
        // file.
        const auto image = std::find_if(resources->begin(), resources->end(),
                                        [&](const Resource &res) { return res.type == RT_ICON_TYPE && res.name == id; });
        ASSERT_NE(image, resources->end());
        EXPECT_EQ(image->data, ico[static_cast<std::size_t>(i)].data) << "image " << i << " as in the .ico file";
    }
}

} // namespace
