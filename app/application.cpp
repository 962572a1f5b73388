/*
 * Turns failures into the error report and provides two sets of message boxes: one on screen and
 * one that writes to standard error. notify wraps each event dispatch, so an exception thrown by a
 * handler reaches ReportError instead of leaving the event loop. ReportError passes its text to
 * Messages().
 */
#include "app/application.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <cstdio>

using namespace Qt::StringLiterals;

VelotypApplication::VelotypApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool VelotypApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ReportError(error);
    }
    // Reached only after an exception was caught, so the event counts as not handled.
    return false;
}

MsgAnswer QtMessageBoxes::Show(const QString &text, const QString &caption, MsgButtons buttons,
                               MsgIcon icon)
{
    // Only YesNo makes a question; any other buttons value shows a single OK button.
    const bool question = buttons == MsgButtons::YesNo;
    QMessageBox box(icon == MsgIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
                    text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // File names in the texts may hold '<' or '&': never rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    // Slovak even where Qt's own Slovak texts are missing.
    if (question) {
        box.button(QMessageBox::Yes)->setText(u"Áno"_s);
        box.button(QMessageBox::No)->setText(u"Nie"_s);
    } else {
        box.button(QMessageBox::Ok)->setText(u"OK"_s);
    }
    const int answer = box.exec();
    // A box with only OK has one possible answer, whatever exec returned.
    if (!question)
        return MsgAnswer::Ok;
    // Any result other than Yes, such as closing the box, counts as No.
    return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

void QtMessageBoxes::Beep() { QApplication::beep(); }

MsgAnswer HeadlessMessageBoxes::Show(const QString &text, const QString &caption,
                                     MsgButtons buttons, MsgIcon)
{
    // Line breaks become spaces so each message stays on one line of standard error: caption
    // "Velotyp" with text "a\nb" prints "Velotyp: a b".
    const QString line = caption + u": "_s + QString(text).replace(u'\n', u' ');
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
}

void ReportError(const QString &text)
{
    Messages().Show(text, u"Velotyp"_s, MsgButtons::Ok, MsgIcon::Error);
}

void ReportError(const std::exception &error) { ReportError(QString::fromUtf8(error.what())); }
