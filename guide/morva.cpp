// The guide window: its geometry table, its controls with their captions and colours, and its
// load step.
#include "morva.h"

#include "guide_settings.h"
#include "rtfdocument.h"
#include "rtfunits.h"
#include "welcome.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTextEdit>

#include <algorithm>
#include <vector>

namespace {

// The layout is designed in twips, as RTF measures: at 96 dpi rtf::TWIPS_PER_PIXEL of them make
// one device-independent pixel, and Qt's high-DPI scaling takes it from there.
using rtf::TWIPS_PER_PIXEL;

constexpr int twipsToPixels(int twips)
{
    return twips / TWIPS_PER_PIXEL;
}

struct ControlPlace {
    const char *name;
    const char *container; // nullptr for the window's client area
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
};

// The window's client area on the screen.
constexpr ControlPlace WINDOW_PLACE = {"morva", nullptr, 2925, 3525, 4695, 4860, -1};

// One row per control, in creation order; places are measured from the top-left corner of the
// container. The labels that size themselves keep only their left and top edges. The description
// box's size is the one its documents are built for.
constexpr ControlPlace CONTROL_PLACES[] = {
    {"Frame2", nullptr, 120, 2430, 4455, 1995, 1},
    {"RichTextBox1", "Frame2", 150, 330, rtfqt::DESCRIPTION_BOX_WIDTH, rtfqt::DESCRIPTION_BOX_HEIGHT, 8},
    {"Frame1", nullptr, 120, 120, 4455, 2175, 0},
    {"Combo1", "Frame1", 1110, 270, 3165, 315, 3},
    {"Label6", "Frame1", 1320, 1800, 495, 195, 9},
    {"Label4", "Frame1", 180, 1470, 1650, 195, 6},
    {"Label3", "Frame1", 960, 1140, 870, 195, 5},
    {"Label2", "Frame1", 1110, 810, 720, 195, 4},
    {"Label1", "Frame1", 150, 300, 840, 195, 2},
    {"Label5", nullptr, 120, 4560, 4455, 195, 7},
};

constexpr bool wholePixels(const ControlPlace &place)
{
    return place.left % TWIPS_PER_PIXEL == 0 && place.top % TWIPS_PER_PIXEL == 0
        && place.width % TWIPS_PER_PIXEL == 0 && place.height % TWIPS_PER_PIXEL == 0;
}

constexpr bool allWholePixels()
{
    for (const ControlPlace &place : CONTROL_PLACES) {
        if (!wholePixels(place))
            return false;
    }
    return wholePixels(WINDOW_PLACE);
}
static_assert(allWholePixels(), "every place in the layout must be a whole number of pixels");

QRect pixelRect(const ControlPlace &place)
{
    return QRect(twipsToPixels(place.left), twipsToPixels(place.top), twipsToPixels(place.width),
                 twipsToPixels(place.height));
}

// The row of a control of the design, or nullptr for the inner parts of Qt's own widgets.
const ControlPlace *placeOf(const QWidget *widget)
{
    const QString name = widget->objectName();
    const auto found = std::find_if(std::begin(CONTROL_PLACES), std::end(CONTROL_PLACES),
                                    [&](const ControlPlace &place) { return name == QLatin1String(place.name); });
    return found == std::end(CONTROL_PLACES) ? nullptr : found;
}

const QColor BLACK(0x00, 0x00, 0x00);
const QColor RED(0xFF, 0x00, 0x00);
const QColor LIGHT_RED(0xFF, 0x80, 0x80);
const QColor WHITE(0xFF, 0xFF, 0xFF);
const QColor LIGHT_GREEN(0x80, 0xFF, 0x80);
const QColor LIGHT_YELLOW(0xFF, 0xFF, 0xC0);
const QColor DARK_BLUE(0x00, 0x00, 0xC0);
const QColor LIGHT_GREY(0xE0, 0xE0, 0xE0);

void setColours(QWidget *widget, const QColor &text, const QColor &background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
}

QGroupBox *newFrame(QWidget *parent, const char *name, const QString &caption, const QColor &captionColour)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setAccessibleName(caption);
    frame->setFocusPolicy(Qt::NoFocus);
    setColours(frame, captionColour, BLACK);
    // The frame's line runs through the middle of its caption, as in the classic look the layout
    // was drawn for; styles that put the caption above the line (Fusion) push the line down onto
    // the controls placed near the frame's top edge. The style belongs to the frame.
    if (QStyle *classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        classic->setParent(frame);
        frame->setStyle(classic);
    }
    return frame;
}

// A caption over whatever lies behind it: it holds black as its background but paints none.
QLabel *newLabel(QWidget *parent, const char *name, const QString &caption, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAutoFillBackground(false);
    setColours(label, colour, BLACK);
    return label;
}

bool sizesItself(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) && widget->objectName() != QLatin1String("Label5");
}

} // namespace

morva::morva(const QString &webAddress, const QString &credit, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_webAddress(webAddress)
{
    setObjectName(QLatin1String(WINDOW_PLACE.name));
    setWindowTitle(QStringLiteral("Morva-Talindos 0.01 Alpha (") + webAddress + QLatin1Char(')'));
    setColours(this, WHITE, BLACK);
    setAutoFillBackground(true);

    createDescriptionFrame();
    createSubstanceFrame();
    createFooter(credit);
    placeControls();
    setFocusOrder();

    const QRect client = pixelRect(WINDOW_PLACE);
    setGeometry(client);
    setFixedSize(client.size());
}

morva::morva(QWidget *parent)
    : morva(QString::fromUtf8(settings::WEB_ADDRESS), QString::fromUtf8(settings::CREDIT), parent)
{
}

void morva::createDescriptionFrame()
{
    Frame2 = newFrame(this, "Frame2", QStringLiteral("Descripcion"), LIGHT_RED);

    RichTextBox1 = new QTextEdit(Frame2);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setAccessibleName(QStringLiteral("Descripcion"));
    // A description to read, not to edit; the keyboard can still select and copy from it.
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichTextBox1->setFocusPolicy(Qt::StrongFocus);
    RichTextBox1->setTabChangesFocus(true);

    QFile description(QStringLiteral(":/descripcion.rtf"));
    if (description.open(QIODevice::ReadOnly)) {
        const QByteArray rtf = description.readAll();
        QString error;
        if (!rtfqt::readRtfInto(RichTextBox1->document(), rtf, &error))
            qWarning("morva-talindos: descripcion.rtf: %s", qPrintable(error));
    }
    // Filling the document carries the box's own cursor along to the end; reading starts at the
    // top, for the eye and for a screen reader alike.
    RichTextBox1->moveCursor(QTextCursor::Start);
}

void morva::createSubstanceFrame()
{
    Frame1 = newFrame(this, "Frame1", QStringLiteral("Substancia"), RED);

    Combo1 = new QComboBox(Frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setAccessibleName(QStringLiteral("Substancia"));
    Combo1->setEditable(true);
    // Pressing Enter would otherwise add the typed text to the list, which must stay empty.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setFocusPolicy(Qt::StrongFocus);
    Combo1->setEditText(QStringLiteral("selecciona una substancia"));
    // The selector receives the focus when the window opens, and then, as on the desktop the
    // design comes from, its text is selected and typing replaces it. Qt selects the text only
    // when the focus comes from the keyboard (Tab), not when a window opens with it, so the
    // selection is made here; the focus that arrives with the window keeps it.
    Combo1->lineEdit()->selectAll();
    QPalette palette = Combo1->palette();
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        palette.setColor(role, WHITE);
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        palette.setColor(role, BLACK);
    Combo1->setPalette(palette);

    Label6 = newLabel(Frame1, "Label6", QStringLiteral("Precio:"), LIGHT_GREEN);
    Label4 = newLabel(Frame1, "Label4", QStringLiteral("Substancia(s) activa(s):"), LIGHT_GREEN);
    Label3 = newLabel(Frame1, "Label3", QStringLiteral("Status legal:"), LIGHT_GREEN);
    Label2 = newLabel(Frame1, "Label2", QStringLiteral("Categoria:"), LIGHT_GREEN);
    Label1 = newLabel(Frame1, "Label1", QStringLiteral("Substancia:"), LIGHT_YELLOW);
    // The caption beside the selector says what it is for; as its buddy, assistive technology
    // reads it as the selector's label. Without an access-key mark in the caption, nothing else
    // changes.
    Label1->setBuddy(Combo1);
}

void morva::createFooter(const QString &credit)
{
    const QString caption = QStringLiteral("  Patrocina: ") + m_webAddress + QString(15, QLatin1Char(' ')) + credit;
    // The strip paints its own dark blue over its whole, fixed rectangle.
    Label5 = newLabel(this, "Label5", caption, LIGHT_GREY);
    setColours(Label5, LIGHT_GREY, DARK_BLUE);
    Label5->setAutoFillBackground(true);
}

void morva::placeControls()
{
    for (QWidget *control : findChildren<QWidget *>()) {
        const ControlPlace *place = placeOf(control);
        if (!place)
            continue;
        Q_ASSERT(control->parentWidget()->objectName() == QLatin1String(place->container ? place->container : "morva"));
        const QRect rect = pixelRect(*place);
        if (sizesItself(control)) {
            // One line of the caption in the current font, growing right and down from the
            // stored corner.
            control->move(rect.topLeft());
            control->adjustSize();
        } else {
            control->setGeometry(rect);
            control->setFixedSize(rect.size());
        }
    }
}

void morva::setFocusOrder()
{
    std::vector<std::pair<int, QWidget *>> order;
    for (QWidget *control : findChildren<QWidget *>()) {
        const ControlPlace *place = placeOf(control);
        if (place && control->focusPolicy() != Qt::NoFocus)
            order.emplace_back(place->tabIndex, control);
    }
    std::sort(order.begin(), order.end());
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1].second, order[i].second);
    if (!order.empty())
        order.front().second->setFocus();
}

void morva::load()
{
    createWelcomeBox(m_webAddress)->exec();
}
