// The guide's accessible interfaces: a factory that Qt asks before its own, answering for the
// window class `morva` and for combo boxes, and leaving every other widget to Qt.
#include "accessibility.h"
#include "morva.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QString>

namespace {

// A combo box as Qt's own interface presents it (the popup list and, when editable, the text
// field as children; open and close through actions), except for its name. On Unix, Qt 6.4
// answers the name with the current text and counts on the labelled-by relation to say what the
// box is for; a screen reader then announces "selecciona una substancia" as the selector's name,
// and a label that is an ancestor (the frame) does not help. Here the name is what it is for any
// other widget: the accessible name, or else the caption of its buddy label.
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    QComboBox *comboBox() const
    {
        return static_cast<QComboBox *>(object());
    }

    int childCount() const override
    {
        return comboBox()->isEditable() ? 2 : 1;
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(comboBox()->view());
        if (index == 1 && comboBox()->isEditable())
            return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == comboBox()->view())
            return 0;
        if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        QLineEdit *edit = comboBox()->lineEdit();
        if (edit && edit->isVisible() && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Value:
            return comboBox()->isEditable() ? comboBox()->lineEdit()->text() : comboBox()->currentText();
        case QAccessible::Accelerator:
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view()->isVisible();
        s.editable = comboBox()->isEditable();
        return s;
    }

    QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction()};
    }

    QString localizedActionDescription(const QString &actionName) const override
    {
        if (actionName == showMenuAction() || actionName == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return QString();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override
    {
        return {};
    }
};

// Qt passes each class name of the object's class and its bases, most derived first, until a
// factory answers. A top-level QWidget is otherwise a plain client area (AT-SPI's "filler"), which
// screen readers do not treat as a window: its title is not read on request. The names are taken
// from the classes' meta-objects, so that renaming a class breaks the build, not the window.
QAccessibleInterface *guideInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(morva::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<morva *>(object), QAccessible::Window);
    if (className == QLatin1String(QComboBox::staticMetaObject.className()))
        return new NamedComboBox(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(guideInterface);
}
