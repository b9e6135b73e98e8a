// Widget tests of the guide on Qt's offscreen platform: the window's layout, captions, colours
// and focus as the user meets them, the welcome message, and the load step. One QApplication for
// the whole run, made in main() below.
#include "guideapp.h"
#include "morva.h"
#include "welcome.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// Builds the guide's window and welcome box and compares the live widgets with expected values.
// One table of controls drives the per-control test and the loops over creation order, overlap and
// font growth, and it also tells which control a focused inner widget belongs to. The typing and
// focus tests show the window and wait until it is exposed or active before they send keys. The
// load tests make their checks from a timer, because the call they test returns only after the box
// has closed. All windows need the application object that main creates first.
const QString WEB = QStringLiteral("www.morva.example");
const QString CREDIT = QStringLiteral("Equipo Morva");

// ---- Controls: place, caption, colours, focus

struct ControlCase {
    const char *name;
    // Object name of the direct parent; the place below is relative to it.
    const char *container;
    QRect pixels;             // the design's place; for self-sizing labels only the corner counts
    // True for labels that take their size from text and font. Their size is then left out of the
    // per-control test.
    bool sizesItself;
    QString caption;
    QColor textColour;
    std::optional<QColor> paintedBackground; // nullopt: paints none (transparent)
    // The colour in the palette, which is checked even for a label that leaves its background
    // unpainted.
    QColor heldBackground;
    Qt::FocusPolicy focus;
};

const QColor BLACK(0x00, 0x00, 0x00);

// RichTextBox1 has no caption and no valid colours here; the empty caption makes the per-control
// test stop before it compares them.
const ControlCase CONTROLS[] = {
    {"Frame2", "morva", {8, 162, 297, 133}, false, "Descripcion", QColor(0xFF, 0x80, 0x80), BLACK, BLACK, Qt::NoFocus},
    {"RichTextBox1", "Frame2", {10, 22, 277, 95}, false, {}, {}, {}, {}, Qt::StrongFocus},
    {"Frame1", "morva", {8, 8, 297, 145}, false, "Substancia", QColor(0xFF, 0x00, 0x00), BLACK, BLACK, Qt::NoFocus},
    {"Combo1", "Frame1", {74, 18, 211, 21}, false, "selecciona una substancia", QColor(0xFF, 0xFF, 0xFF), BLACK, BLACK,
     Qt::StrongFocus},
    {"Label6", "Frame1", {88, 120, 33, 13}, true, "Precio:", QColor(0x80, 0xFF, 0x80), std::nullopt, BLACK, Qt::NoFocus},
    {"Label4", "Frame1", {12, 98, 110, 13}, true, "Substancia(s) activa(s):", QColor(0x80, 0xFF, 0x80), std::nullopt,
     BLACK, Qt::NoFocus},
    {"Label3", "Frame1", {64, 76, 58, 13}, true, "Status legal:", QColor(0x80, 0xFF, 0x80), std::nullopt, BLACK,
     Qt::NoFocus},
    {"Label2", "Frame1", {74, 54, 48, 13}, true, "Categoria:", QColor(0x80, 0xFF, 0x80), std::nullopt, BLACK, Qt::NoFocus},
    {"Label1", "Frame1", {10, 20, 56, 13}, true, "Substancia:", QColor(0xFF, 0xFF, 0xC0), std::nullopt, BLACK,
     Qt::NoFocus},
    {"Label5", "morva", {8, 304, 297, 13}, false,
     "  Patrocina: www.morva.example               Equipo Morva", QColor(0xE0, 0xE0, 0xE0), QColor(0x00, 0x00, 0xC0),
     QColor(0x00, 0x00, 0xC0), Qt::NoFocus},
};

// Test names show the row's name instead of its bytes.
void PrintTo(const ControlCase &c, std::ostream *os)
{
    *os << c.name;
}

// findChild searches only below the window, so the window's own name needs the first check. The
// cast lets tests that hold a const window use the same lookup. An unknown name gives null.
QWidget *control(const morva &window, const char *name)
{
    if (window.objectName() == QLatin1String(name))
        return const_cast<morva *>(&window);
    return window.findChild<QWidget *>(QLatin1String(name));
}

// The control of the design that holds `widget` (Qt's own inner parts belong to their control).
QString owningControl(const QWidget *widget)
{
    // Climbs from the widget through its parents, so the innermost listed control wins: the line
    // edit inside Combo1 gives Combo1, not Frame1. A null widget gives "none", which reads clearly
    // in a failed comparison.
    for (; widget; widget = widget->parentWidget()) {
        for (const ControlCase &c : CONTROLS) {
            if (widget->objectName() == QLatin1String(c.name))
                return widget->objectName();
        }
    }
    return QStringLiteral("none");
}

// Each kind of widget keeps its caption in a different property; other kinds give an empty string.
QString captionOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    return {};
}

class ControlTest : public ::testing::TestWithParam<ControlCase> {
protected:
    // GoogleTest makes a new fixture object for each test, so no case sees a window changed by
    // another.
    morva window{WEB, CREDIT};
};

TEST_P(ControlTest, SitsInItsContainerWithItsCaptionColoursAndFocus)
{
    const ControlCase &c = GetParam();
    QWidget *widget = control(window, c.name);
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(widget->parentWidget(), nullptr);
    // The position below means something only relative to the right parent, so the parent is
    // checked first.
    EXPECT_EQ(widget->parentWidget()->objectName(), QLatin1String(c.container));

    EXPECT_EQ(widget->pos(), c.pixels.topLeft());
    if (!c.sizesItself) {
        EXPECT_EQ(widget->size(), c.pixels.size());
        // Equal limits mean that a layout or the user cannot resize the control.
        EXPECT_EQ(widget->minimumSize(), widget->maximumSize());
    }
    EXPECT_EQ(widget->focusPolicy(), c.focus);

    if (c.caption.isEmpty())
        return;
    EXPECT_EQ(captionOf(widget), c.caption);
    // A combo box draws its text with the Text role on Base, whereas labels and frames use
    // WindowText on Window.
    const QPalette::ColorRole textRole = qobject_cast<QComboBox *>(widget) ? QPalette::Text : QPalette::WindowText;
    EXPECT_EQ(widget->palette().color(textRole), c.textColour);
    const QPalette::ColorRole backRole = qobject_cast<QComboBox *>(widget) ? QPalette::Base : QPalette::Window;
    EXPECT_EQ(widget->palette().color(backRole), c.heldBackground);
    if (qobject_cast<QLabel *>(widget)) {
        // A label fills its ground only with this flag on; without it the container shows through,
        // whatever the palette holds.
        EXPECT_EQ(widget->autoFillBackground(), c.paintedBackground.has_value());
        // Keeps a label from reading characters such as < in its text as markup.
        EXPECT_EQ(qobject_cast<QLabel *>(widget)->textFormat(), Qt::PlainText);
        EXPECT_TRUE(qobject_cast<QLabel *>(widget)->alignment() & Qt::AlignLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(Design, ControlTest, ::testing::ValuesIn(CONTROLS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Controls, AreCreatedInTheDesignOrderInsideTheirContainers)
{
    const morva window(WEB, CREDIT);
    QStringList created;
    // The lambda calls itself by name, which needs the declared std::function type; auto would not
    // allow it.
    std::function<void(const QObject *)> walk = [&](const QObject *parent) {
        for (const QObject *child : parent->children()) {
            for (const ControlCase &c : CONTROLS) {
                if (child->objectName() == QLatin1String(c.name)) {
                    created << child->objectName();
                    // Descends only into listed controls, so the inner widgets Qt makes for itself
                    // are neither reported nor searched.
                    walk(child);
                }
            }
        }
    };
    walk(&window);
    // Depth first over creation order: each frame's controls follow the frame.
    EXPECT_EQ(created.join(QLatin1Char(' ')),
              QStringLiteral("Frame2 RichTextBox1 Frame1 Combo1 Label6 Label4 Label3 Label2 Label1 Label5"));
    // The window's members must point to the very widgets that carry these names.
    EXPECT_EQ(window.Frame2, control(window, "Frame2"));
    EXPECT_EQ(window.RichTextBox1, control(window, "RichTextBox1"));
    EXPECT_EQ(window.Combo1, control(window, "Combo1"));
    EXPECT_EQ(window.Label5, control(window, "Label5"));
}

TEST(Controls, NoTwoInOneContainerOverlapWithTheDefaultFont)
{
    const morva window(WEB, CREDIT);
    for (const ControlCase &a : CONTROLS) {
        for (const ControlCase &b : CONTROLS) {
            // Comparing names takes each pair once and leaves out a control against itself: Label1
            // with Label2 is checked, Label2 with Label1 is not. Places are comparable only inside
            // one container.
            if (std::string(a.name) >= std::string(b.name) || std::string(a.container) != b.container)
                continue;
            EXPECT_FALSE(control(window, a.name)->geometry().intersects(control(window, b.name)->geometry()))
                << a.name << " overlaps " << b.name;
        }
    }
}

// The frame's line must pass above the controls near its top edge, not through them: a style that
// draws the caption above the line moves the line down onto the selector and its label. The line
// is found where the user sees it, as the first painted row near the frame's right edge.
TEST(Controls, FrameLinesRunAboveTheControlsInsideThem)
{
    const morva window(WEB, CREDIT);
    for (QGroupBox *frame : {window.Frame1, window.Frame2}) {
        const QImage image = frame->grab().toImage();
        // The grabbed image is in device pixels, so the distance from the edge is scaled up here,
        // and the row found is scaled back down before it is compared with widget positions.
        const int x = image.width() - 4 * int(image.devicePixelRatio());
        int line = -1;
        // Stops at the first row that is not black, counted from the top.
        for (int y = 0; y < image.height() && line < 0; ++y) {
            if (QColor(image.pixel(x, y)) != BLACK)
                line = int(y / image.devicePixelRatio());
        }
        // Starts at the frame's full height, which any control inside undercuts.
        int topmost = frame->height();
        for (const QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            topmost = std::min(topmost, child->y());
        // Checked on its own because -1, no line found, would pass the comparison that follows.
        EXPECT_GE(line, 0) << qPrintable(frame->objectName()) << ": no line drawn";
        EXPECT_LT(line, topmost) << qPrintable(frame->objectName());
    }
}

TEST(Controls, AccessibleNamesLetAScreenReaderTellThemApart)
{
    morva window(WEB, CREDIT);
    // A frame and the control inside it share a name, since both are about the same thing:
    // Substancia for the selector, Descripcion for the text box.
    EXPECT_EQ(window.Frame1->accessibleName(), QStringLiteral("Substancia"));
    EXPECT_EQ(window.Frame2->accessibleName(), QStringLiteral("Descripcion"));
    EXPECT_EQ(window.Combo1->accessibleName(), QStringLiteral("Substancia"));
    EXPECT_EQ(window.RichTextBox1->accessibleName(), QStringLiteral("Descripcion"));
    // Labels are read out by their captions.
    QAccessibleInterface *footer = QAccessible::queryAccessibleInterface(window.Label5);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->text(QAccessible::Name), window.Label5->text());
    // What the accessibility bridge passes on: the selector by what it is for, its text as its
    // value, the caption beside it as its label, and the window as a window.
    QAccessibleInterface *selector = QAccessible::queryAccessibleInterface(window.Combo1);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->text(QAccessible::Name), QStringLiteral("Substancia"));
    EXPECT_EQ(selector->text(QAccessible::Value), QStringLiteral("selecciona una substancia"));
    EXPECT_EQ(window.Label1->buddy(), window.Combo1);
    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->role(), QAccessible::Window);
}

// ---- The window itself

TEST(Window, HasItsCaptionPlaceFixedSizeAndTitleBar)
{
    const morva window(WEB, CREDIT);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Morva-Talindos 0.01 Alpha (www.morva.example)"));
    // The geometry leaves out the title bar and borders, so 313 by 324 is the client area.
    EXPECT_EQ(window.geometry(), QRect(195, 235, 313, 324));
    // Minimum and maximum are the same, which fixes the size.
    EXPECT_EQ(window.minimumSize(), QSize(313, 324));
    EXPECT_EQ(window.maximumSize(), QSize(313, 324));
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window.findChildren<QMenuBar *>().size(), 0);
    EXPECT_EQ(window.palette().color(QPalette::Window), BLACK);
    EXPECT_FALSE(window.isVisible()) << "the window is created hidden";
}

TEST(Window, CaptionAndFooterCarryTheWebAddressUnchanged)
{
    // Holds characters that rich text or a mnemonic would swallow or change, so an address that
    // passed through either would not come out equal.
    const QString odd = QStringLiteral("<b>&x \"y\"");
    const morva window(odd, QStringLiteral("C"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Morva-Talindos 0.01 Alpha (") + odd + QLatin1Char(')'));
    // Fifteen spaces part the address from the credit.
    EXPECT_EQ(window.Label5->text(), QStringLiteral("  Patrocina: ") + odd + QString(15, QLatin1Char(' ')) + "C");
}

TEST(Window, BuildSettingsReachTheDefaultWindow)
{
    // Built without arguments, so the address comes from the build and is not known here. It is
    // taken out of the title and then looked for in the footer.
    const morva window;
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Morva-Talindos 0.01 Alpha (")));
    EXPECT_TRUE(window.windowTitle().endsWith(QLatin1Char(')')));
    // The fixed part "Morva-Talindos 0.01 Alpha (" is 27 characters long; chopped(1) removes the
    // closing bracket.
    const QString address = window.windowTitle().mid(27).chopped(1);
    EXPECT_TRUE(window.Label5->text().startsWith(QStringLiteral("  Patrocina: ") + address + QString(15, ' ')));
}

TEST(Window, PaintsBlackGroundDarkBlueStripAndColouredFrameCaptions)
{
    morva window(WEB, CREDIT);
    window.show();
    const QImage image = window.grab().toImage();
    // Places below are device-independent; the image may hold more pixels under high-DPI scaling.
    const qreal ratio = image.devicePixelRatio();
    // Scales a place in the window to a pixel of the image and rounds down: at a ratio of 1.5, x
    // 309 reads column 463.
    const auto colourAt = [&](int x, int y) { return QColor(image.pixel(qFloor(x * ratio), qFloor(y * ratio))); };
    ASSERT_EQ(image.size(), QSize(313, 324) * window.devicePixelRatio());
    // The frames end at 8 + 297 = 305 and the window at 313, so 309 lies in the margin between
    // them.
    EXPECT_EQ(colourAt(309, 100), BLACK) << "right margin of the client area";
    // The strip covers rows 304 to 316, so 320 is below it and still inside the window.
    EXPECT_EQ(colourAt(4, 320), BLACK) << "below the footer strip";
    EXPECT_EQ(colourAt(302, 310), QColor(0x00, 0x00, 0xC0)) << "footer strip, past its text";
    EXPECT_EQ(colourAt(9, 305), QColor(0x00, 0x00, 0xC0)) << "footer strip, left end";

    // Some pixel of each frame's caption comes out in its own colour, or in that colour faded
    // towards the black ground by antialiasing.
    const auto captionHas = [&](const QGroupBox *frame, const QColor &colour) {
        // The strip at the top of the frame where the caption is drawn, one line of its font and
        // two pixels high.
        const QRect band = QRect(frame->pos(), QSize(frame->width(), frame->fontMetrics().height() + 2));
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                const QColor seen = colourAt(x, y);
                // Both caption colours have full red, so the red part tells how far a pixel is
                // faded. At 0.8 the colour FF8080 should show green and blue near 0.40. Below 0.75
                // a pixel is not accepted: black would give 0 and match any colour.
                const double scale = seen.redF() / colour.redF();
                if (scale >= 0.75 && std::abs(seen.greenF() - colour.greenF() * scale) < 0.06
                    && std::abs(seen.blueF() - colour.blueF() * scale) < 0.06)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(captionHas(window.Frame1, QColor(0xFF, 0x00, 0x00)));
    EXPECT_TRUE(captionHas(window.Frame2, QColor(0xFF, 0x80, 0x80)));
}

TEST(Window, IconHasBothSizes)
{
    const QIcon icon = guideIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // Both sizes must be in the icon itself; a pixmap alone could have been scaled from the other
    // one.
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_FALSE(icon.pixmap(QSize(32, 32)).isNull());
}

// ---- Default font and self-sizing labels

TEST(DefaultFont, OneLineFitsTheLabelsStoredHeightAndTheFooterIsWhole)
{
    const morva window(WEB, CREDIT);
    // These labels were given a height of 13 in the table, so the default font must fit one line
    // into it.
    for (const QLabel *label : {window.Label1, window.Label2, window.Label3, window.Label4, window.Label6}) {
        EXPECT_LE(label->height(), 13) << qPrintable(label->objectName());
        EXPECT_LE(label->fontMetrics().height(), 13);
    }
    // The footer has a fixed width and would cut off a longer text.
    EXPECT_LE(window.Label5->fontMetrics().horizontalAdvance(window.Label5->text()), window.Label5->width());
    EXPECT_EQ(window.Label5->font(), guideFont()) << "no control sets a font of its own";
    EXPECT_EQ(window.Combo1->font(), guideFont());
}

// Makes every window built meanwhile use another default font; restores the guide's afterwards.
class OtherFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application font is shared by the whole run, so it is set back after each test, also
        // after a failed one. A window picks it up only if it is built after this point.
        QFont big = guideFont();
        big.setPixelSize(18);
        QApplication::setFont(big);
    }
    void TearDown() override { QApplication::setFont(guideFont()); }
};

TEST_F(OtherFont, SelfSizingLabelsGrowFromTheirCornerWhileTheRestKeepTheirSize)
{
    const morva window(WEB, CREDIT);
    for (const ControlCase &c : CONTROLS) {
        const QWidget *widget = control(window, c.name);
        // Growth may go right and down only, so the corner stays the same for every control.
        EXPECT_EQ(widget->pos(), c.pixels.topLeft()) << c.name;
        if (c.sizesItself) {
            const auto *label = qobject_cast<const QLabel *>(widget);
            // More than the stored 13 shows that the larger font really took effect.
            EXPECT_GT(widget->height(), 13) << c.name;
            EXPECT_GE(widget->width(), label->fontMetrics().horizontalAdvance(label->text())) << c.name;
            // The label is exactly as large as it asks to be, with no leftover space.
            EXPECT_EQ(widget->size(), widget->sizeHint()) << c.name;
        } else {
            EXPECT_EQ(widget->size(), c.pixels.size()) << c.name;
        }
    }
}

// ---- Combo1 and the focus

TEST(Selector, ListIsEmptyAndOpeningItOffersNothing)
{
    morva window(WEB, CREDIT);
    window.show();
    EXPECT_TRUE(window.Combo1->isEditable());
    EXPECT_EQ(window.Combo1->count(), 0);
    window.Combo1->showPopup();
    // The view is asked as well as the combo box, so a placeholder row in the popup would show up.
    EXPECT_EQ(window.Combo1->view()->model()->rowCount(), 0);
    window.Combo1->hidePopup();
    // Opening and closing the list must leave the prompt in place.
    EXPECT_EQ(window.Combo1->currentText(), QStringLiteral("selecciona una substancia"));
}

TEST(Selector, TypingChangesOnlyItsOwnText)
{
    morva window(WEB, CREDIT);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Everything the window displays is recorded first and compared again after typing.
    QStringList before;
    for (const QLabel *label : window.findChildren<QLabel *>())
        before << label->text();
    const QString description = window.RichTextBox1->toHtml();
    const QString title = window.windowTitle();

    // Selects the prompt so that the first key replaces it; otherwise the letters would be added
    // to its text.
    window.Combo1->lineEdit()->selectAll();
    QTest::keyClicks(window.Combo1->lineEdit(), QStringLiteral("LSD"));
    // By default an editable Qt combo box adds the typed text to its list on Enter, which the
    // count below rules out.
    QTest::keyClick(window.Combo1->lineEdit(), Qt::Key_Return);

    EXPECT_EQ(window.Combo1->currentText(), QStringLiteral("LSD"));
    EXPECT_EQ(window.Combo1->count(), 0) << "Enter must not add the typed text to the list";
    QStringList after;
    for (const QLabel *label : window.findChildren<QLabel *>())
        after << label->text();
    EXPECT_EQ(after, before);
    EXPECT_EQ(window.RichTextBox1->toHtml(), description);
    EXPECT_EQ(window.windowTitle(), title);
}

TEST(Focus, OnlySelectorThenDescriptionTakeIt)
{
    morva window(WEB, CREDIT);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus is given out only once the window is active, and offscreen that may take some turns of
    // the event loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The starting control is the first entry, so four presses of Tab give five.
    QStringList visited = {owningControl(QApplication::focusWidget())};
    for (int i = 0; i < 4; ++i) {
        // Each key goes to whichever widget has the focus at that moment, as real typing would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << owningControl(QApplication::focusWidget());
    }
    // Going round twice shows that the order wraps and that no third control takes part.
    EXPECT_EQ(visited.join(QLatin1Char(' ')), QStringLiteral("Combo1 RichTextBox1 Combo1 RichTextBox1 Combo1"));
}

// ---- The welcome message

struct WelcomeCase {
    const char *name;
    QString address;
};

// The empty address leaves only the fixed text, and the one with markup characters must come
// through unescaped.
const WelcomeCase WELCOME_CASES[] = {
    {"usual_address", QStringLiteral("www.morva.example")},
    {"empty_address", QString()},
    {"address_with_markup_characters", QStringLiteral("a<b>&c")},
};

void PrintTo(const WelcomeCase &c, std::ostream *os)
{
    *os << c.name;
}

class WelcomeTest : public ::testing::TestWithParam<WelcomeCase> {};

TEST_P(WelcomeTest, TitleAndTextAreExact)
{
    const QString address = GetParam().address;
    EXPECT_EQ(welcomeTitle(address), QStringLiteral("Bienvenido a Morva-Talindos (") + address + ")");
    EXPECT_EQ(welcomeTitle(address).size(), 30 + address.size());

    const QString text = welcomeText(address);
    const QString expected =
        QStringLiteral("Bienvenido a Morva-Talindos!\n\n"
                       "Este programa va dedicado a combatir la hipocresia y la desinformacion respecto a esas "
                       "substancias activas que conocemos como drogas.\n"
                       "El programa es totalmente gratuito y pretende ser tan solo una mas de las muchas guias ya "
                       "disponibles sobre este mundo, pero recopilando informacion muy interesante y siendo "
                       "destacablemente practica.\n\n"
                       "Gracias por utilizar este programa! (;\n\n"
                       "...visitanos en ")
        + address;
    EXPECT_EQ(text, expected);
    // The fixed text has 421 characters, so the usual address gives 438. The count also catches a
    // slip made alike in the expected text and in the program.
    EXPECT_EQ(text.size(), 421 + address.size());
    // Seven line breaks make the eight lines checked below.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 7);
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Must hold before the lines are picked out by index.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[1].isEmpty() && lines[4].isEmpty() && lines[6].isEmpty());
    EXPECT_EQ(lines[7], QStringLiteral("...visitanos en ") + address);
}

TEST_P(WelcomeTest, BoxIsModalWithOneDefaultOkAndNoIcon)
{
    const QString address = GetParam().address;
    // The box is only created and never run, so its properties can be read without a modal loop.
    const std::unique_ptr<QMessageBox> box = createWelcomeBox(address);
    EXPECT_EQ(box->windowTitle(), welcomeTitle(address));
    EXPECT_EQ(box->text(), welcomeText(address));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    // Counts the buttons actually present, which would include a custom one that the standard set
    // does not report.
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    // Showing the box is left to the caller.
    EXPECT_FALSE(box->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Addresses, WelcomeTest, ::testing::ValuesIn(WELCOME_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The load step

struct DismissCase {
    const char *name;
    // Called while the box is open; it has to bring the box to close.
    std::function<void(QMessageBox *)> dismiss;
};

// Qt lets Escape press the only button of a message box, so all four ways are expected to end the
// same.
const DismissCase DISMISS_CASES[] = {
    {"enter_key", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }},
    {"ok_button", [](QMessageBox *box) { QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); }},
    {"escape_key", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }},
    {"close_request", [](QMessageBox *box) { box->close(); }},
};

void PrintTo(const DismissCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoadTest : public ::testing::TestWithParam<DismissCase> {};

TEST_P(LoadTest, WindowStaysHiddenUnderTheBoxAndShowsWithFocusInTheSelectorAfterwards)
{
    morva window(WEB, CREDIT);
    bool sawBox = false;
    bool windowHiddenMeanwhile = false;
    int boxesShown = 0;
    QString seenTitle;
    // Runs inside the box's modal loop.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a box the flags stay false, and the checks after load report it.
        if (!box)
            return;
        sawBox = box->isVisible();
        seenTitle = box->windowTitle();
        windowHiddenMeanwhile = !window.isVisible();
        // Counts all visible message boxes, so a second one would be noticed even though only one
        // is the active modal.
        for (QWidget *top : QApplication::topLevelWidgets())
            boxesShown += qobject_cast<QMessageBox *>(top) && top->isVisible() ? 1 : 0;
        // Comes last because it closes the box; everything about the open state has to be recorded
        // by then.
        GetParam().dismiss(box);
    });
    // If the box did not close, the test still ends.
    QTimer::singleShot(10000, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    // Returns only when the box is gone, so the timer's results are complete from here on.
    window.load();

    EXPECT_TRUE(sawBox);
    EXPECT_TRUE(windowHiddenMeanwhile);
    EXPECT_EQ(boxesShown, 1);
    EXPECT_EQ(seenTitle, welcomeTitle(WEB));
    // The window is still hidden here, so showing it is a separate step for the caller.
    EXPECT_FALSE(window.isVisible()) << "load returns before the window is shown";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus may sit in the selector's inner line edit, so the name of the owning control is
    // compared.
    EXPECT_EQ(owningControl(QApplication::focusWidget()), QStringLiteral("Combo1"));
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, LoadTest, ::testing::ValuesIn(DISMISS_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The description box

TEST(Description, DocumentIsEmbeddedByteForByte)
{
    // The colon path names the copy compiled into the program, the other path the source file on
    // disk.
    QFile embedded(QStringLiteral(":/descripcion.rtf"));
    QFile source(QStringLiteral(MORVA_DESCRIPTION_RTF));
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = embedded.readAll();
    EXPECT_EQ(bytes, source.readAll());
    // Size and CRLF count pin the content itself: if a tool converted the line ends of the source,
    // both copies would still be equal.
    EXPECT_EQ(bytes.size(), 220);
    EXPECT_EQ(bytes.count("\r\n"), 4);
}

TEST(Description, ShowsTheEmbeddedDocumentInFontTwoAtEightAndAHalfPoints)
{
    const morva window(WEB, CREDIT);
    const QTextDocument *document = window.RichTextBox1->document();
    // Trimming allows for an empty paragraph that the RTF's closing paragraph mark may leave.
    EXPECT_EQ(document->toPlainText().trimmed(), QStringLiteral("descripcion"));
    // The first fragment holds the format of the visible text; the block's own format could
    // differ.
    const QTextCharFormat format = document->firstBlock().begin().fragment().charFormat();
    // This is the family the document asks for, not the font found on the machine, so the test
    // does not depend on installed fonts.
    EXPECT_TRUE(format.fontFamilies().toStringList().contains(QStringLiteral("MS Sans Serif")));
    // RTF gives sizes in half points, so 8.5 is stored as 17 and is exact.
    EXPECT_DOUBLE_EQ(format.fontPointSize(), 8.5);
}

} // namespace

int main(int argc, char *argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests for CTest needs no application, and may run where no platform is set.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // GoogleTest has already taken its own options out of the arguments. The application lives on
    // main's stack, so it outlasts every window the tests make.
    QApplication app(argc, argv);
    // Done before the tests so that every window is built in a prepared application.
    prepareApplication(app);
    return RUN_ALL_TESTS();
}
