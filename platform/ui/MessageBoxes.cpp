/*
 * Builds the program's modal message boxes and turns the button pressed into a plain answer. Each
 * call makes its box on the stack over the active window, names it, sets what Enter and Esc do,
 * and blocks in exec until it closes. Texts handed in by callers pass through lineBreaks, and
 * error texts first get their closing full stop.
 */
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

QString caption() { return QString::fromLatin1(kApplicationTitle); }

// Null when none of the program's windows is active; the box then opens without a parent.
QWidget *owner() { return QApplication::activeWindow(); }

// The one "OK" of the program's boxes: a button of its own, so that neither
// the translation ("Aceptar") nor the style's icon of a standard button
// tells one box from another.
void addOk(QMessageBox &box)
{
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
}

// Esc means No whichever button is the default, so dismissing the box never agrees to anything.
bool yesNo(const QString &text, const QString &captionText, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(QMessageBox::NoIcon, captionText, lineBreaks(text), QMessageBox::Yes | QMessageBox::No, owner());
    box.setObjectName(QStringLiteral("YesNo"));
    box.setDefaultButton(byDefault);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

QString lineBreaks(const QString &text)
{
    QString result = text;
    // Replaces only the pair in this order, line feed then carriage return: "a\n\rb" becomes
    // "a\nb", while "a\r\nb" stays as it is.
    result.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    return result;
}

QString errorBoxText(const QString &text)
{
    // Compares character codes: letters and digits lie above the full stop, so "Error 5" becomes
    // "Error 5.", while a text ending in ".", "!" or ")" is left alone. The empty test must come
    // first, as back() needs a character.
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + QLatin1Char('.');
    return text;
}

void showErrorBox(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption(), lineBreaks(errorBoxText(text)), QMessageBox::NoButton, owner());
    box.setObjectName(QStringLiteral("ErrorBox"));
    addOk(box);
    box.exec();
}

void showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption(), lineBreaks(text), QMessageBox::NoButton, owner());
    box.setObjectName(QStringLiteral("MessageBox"));
    addOk(box);
    box.exec();
}

bool confirmDelete()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmación"),
                    QStringLiteral("¿Desea eliminar el registro?"), QMessageBox::NoButton, owner());
    box.setObjectName(QStringLiteral("ConfirmDelete"));
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    // With buttons of its own the box's exec result is no standard button, so the clicked one is
    // compared; Esc counts as a click on Cancelar.
    return box.clickedButton() == ok;
}

bool askYesNo(const QString &text, const QString &captionText)
{
    return yesNo(text, captionText, QMessageBox::Yes);
}

// No is the default here, so a hasty Enter keeps the existing file.
bool askReplaceFile(const QString &path)
{
    return yesNo(QStringLiteral("El archivo %1 ya existe. ¿Desea reemplazarlo?").arg(path), caption(), QMessageBox::No);
}

bool askWhichWay(const QString &text, const QString &goOn, const QString &stop)
{
    QMessageBox box(QMessageBox::Warning, caption(), lineBreaks(text), QMessageBox::NoButton, owner());
    box.setObjectName(QStringLiteral("WhichWay"));
    QPushButton *first = box.addButton(goOn, QMessageBox::AcceptRole);
    QPushButton *second = box.addButton(stop, QMessageBox::RejectRole);
    // Enter goes on, Esc stops; only a click on the first button gives true.
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    box.exec();
    return box.clickedButton() == first;
}

} // namespace ui
