// The guide window `morva`: an information sheet on one substance with a selector, four fact
// captions, a description box and a footer strip, laid out at fixed places. Apart from its load
// step, which shows the welcome message, nothing in it reacts to the user.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QTextEdit;

class morva : public QWidget
{
    Q_OBJECT

public:
    // Builds the window hidden, with every control in place. webAddress goes into the caption and
    // the footer strip, credit at the end of the footer strip.
    explicit morva(const QString &webAddress, const QString &credit, QWidget *parent = nullptr);
    // The same with the build's own settings.
    explicit morva(QWidget *parent = nullptr);

    // The load step: shows the welcome message and returns once the user has dismissed it. Call it
    // once, before the window is first shown.
    void load();

    // The controls, in the order they are created; each also carries its name as object name.
    QGroupBox *Frame2 = nullptr;
    QTextEdit *RichTextBox1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;

private:
    void createDescriptionFrame();
    void createSubstanceFrame();
    void createFooter(const QString &credit);
    void placeControls();
    void setFocusOrder();

    QString m_webAddress;
};
