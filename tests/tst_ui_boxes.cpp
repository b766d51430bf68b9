// The program's boxes, the guard around handlers, the login dialog and the
// windows by name, shown for real and answered as the user would.
#include "platform/Error.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "platform/ui/LoginDialog.h"
#include "platform/ui/MessageBoxes.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestOutput.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <stdexcept>

using testing::ModalAnswerer;

namespace {

// Title expected of the plain error and message boxes; the confirmation and the yes/no question
// are checked against titles of their own.
const QString kTitle = QStringLiteral("VoltaneraIEE");

// Whether a password edit draws the same pixels as itself in clear holding
// `text`: what the user sees, not what the edit reports.
bool renderedLike(QLineEdit &edit, const QString &text)
{
    // Puts the cursor at the end before each picture, so that a text wider than the field would be
    // scrolled alike in both. Both images are brought to one format because QImage counts images
    // of different formats as unequal.
    const auto pixels = [&edit] {
        edit.setCursorPosition(edit.text().size());
        return edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // No blinking cursor in either picture.
    edit.clearFocus();
    // The edit serves as its own reference: same size, font and frame, so only the echo mode and
    // the text differ between the two pictures. The typed text is put aside here and set back
    // below.
    const QString typed = edit.text();
    const QImage masked = pixels();
    edit.setEchoMode(QLineEdit::Normal);
    edit.setText(text);
    const QImage clear = pixels();
    edit.setText(typed);
    // The echo mode is always left at Password, so the edit must come in as a password edit. The
    // focus is not given back either: a caller that goes on typing has to set it again.
    edit.setEchoMode(QLineEdit::Password);
    return masked == clear;
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for the
// slot of the same name, which then runs once per row. The boxes are modal and hold up the call
// that shows them, so each test queues its answers in a ModalAnswerer first, then makes the call,
// and last checks what the answerer saw. Windows made by name outlive the local variables, so the
// tests that make them end by destroying them.
class BoxesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests. The captions expected further down, such as "Cancelar" and
    // "Sí", depend on it.
    void initTestCase() { ui::Application::useSpanish(); }

    // --- error box ---------------------------------------------------------

    void errorBoxAppendsTheFullStopByItsRule_data()
    {
        // The last character decides. "c" and "5" come after the full stop in character order and
        // get one added; the full stop itself and ")", which comes before it, get none. An empty
        // text stays empty instead of becoming a lone full stop. The last row also expects the
        // pair "\n\r" to come out as a single "\n".
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "abc" << "abc.";
        QTest::newRow("digit") << "abc5" << "abc5.";
        QTest::newRow("full stop") << "abc." << "abc.";
        QTest::newRow("bracket, below the full stop") << "abc)" << "abc)";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("line break") << "abc\n\rdef" << "abc\ndef.";
    }

    void errorBoxAppendsTheFullStopByItsRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        ui::showErrorBox(text);
        QVERIFY(answer.allAnswered());
        // value(0) gives a default entry when no box was seen, where an index would be out of
        // range. Binding the result to a const reference keeps it alive to the end of the test.
        const ModalAnswerer::Seen &box = answer.seen().value(0);
        QCOMPARE(box.text, shown);
        QCOMPARE(box.title, kTitle);
        QCOMPARE(box.icon, int(QMessageBox::Critical));
    }

    // The error box's one button is the message box's: "OK" whatever the
    // translation, the same button icon (none), Enter and Esc press it.
    void errorBoxButtonIsTheMessageBoxButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }

    void errorBoxButtonIsTheMessageBoxButton()
    {
        QFETCH(int, key);
        struct Button {
            QString text;
            qint64 iconKey = 0;
            bool iconNull = true;
        };
        // The answerer hands over a plain QWidget; the cast holds because both calls below show a
        // QMessageBox. The buttons are copied into values, so they can be compared after the boxes
        // have closed.
        const auto buttonOf = [](QWidget *modal) {
            const QList<QAbstractButton *> buttons = static_cast<QMessageBox *>(modal)->buttons();
            QList<Button> seen;
            for (QAbstractButton *button : buttons)
                seen.append({button->text(), button->icon().cacheKey(), button->icon().isNull()});
            return seen;
        };
        QList<Button> error, message;
        ModalAnswerer answer;
        // Answers are used in the order they are queued: this one meets the error box, the next
        // one the message box, matching the two calls below. Each reads the buttons before its key
        // closes the box.
        answer.then([&](QWidget *modal) {
            error = buttonOf(modal);
            QTest::keyClick(modal, Qt::Key(key));
        });
        answer.then([&](QWidget *modal) {
            message = buttonOf(modal);
            QTest::keyClick(modal, Qt::Key(key));
        });
        ui::showErrorBox(QStringLiteral("Un fallo"));
        ui::showMessage(QStringLiteral("Un aviso"));
        QVERIFY(answer.allAnswered());
        // The sizes are checked first, since error[0] and message[0] below need one entry each.
        QCOMPARE(error.size(), 1);
        QCOMPARE(message.size(), 1);
        QCOMPARE(error[0].text, QStringLiteral("OK"));
        QCOMPARE(error[0].text, message[0].text);
        QCOMPARE(error[0].iconNull, message[0].iconNull);
        QVERIFY(error[0].iconNull);
    }

    // The launcher's failures reach the user in this box ("VoltaneraIEE
    // --show-failure TEXT"): two lines with long paths, shown whole.
    void aLauncherFailureIsShownWhole()
    {
        const QString text = QStringLiteral(
            "La clave /home/ana.martinez/.local/share/VoltaneraIEE/ClaveCifrado no es válida; no se sustituye "
            "(las contraseñas SMTP guardadas dependen de ella).\nNo se ha podido preparar la instalación del "
            "usuario ana.martinez.");
        // Starts false, so the test also fails if the handler never runs or finds no label.
        bool whole = false;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            // "qt_msgbox_label" is the object name QMessageBox itself gives to the label with its
            // text. The sizes are measured while the box is open and laid out: the label must be
            // at least as wide as its minimum hint and as high as its wrapped text needs at that
            // width.
            const auto *label = modal->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            whole = label && label->text() == text && label->width() >= label->minimumSizeHint().width() &&
                    label->height() >= label->heightForWidth(label->width());
            QVERIFY(testing::saveScreenshot(modal, QStringLiteral("launcher-failure")));
            QTest::keyClick(modal, Qt::Key_Return);
        });
        ui::showErrorBox(text);
        QVERIFY(answer.allAnswered());
        QVERIFY2(whole, "the text is shown whole, unclipped");
    }

    // --- message box -------------------------------------------------------

    void messageBoxHasOneOkAndNoIcon()
    {
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        ui::showMessage(QStringLiteral("Primera línea\n\rSegunda línea"));
        QVERIFY(answer.allAnswered());
        const ModalAnswerer::Seen &box = answer.seen().value(0);
        QCOMPARE(box.title, kTitle);
        QCOMPARE(box.text, QStringLiteral("Primera línea\nSegunda línea"));
        QCOMPARE(box.icon, int(QMessageBox::NoIcon));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    }

    // --- confirmation of a deletion -----------------------------------------

    void confirmDeleteIsTrueOnlyForOk_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("Cancelar") << "Cancelar" << false;
        QTest::newRow("Esc") << "Esc" << false;
    }

    void confirmDeleteIsTrueOnlyForOk()
    {
        // QFETCH declares a local variable named after the column, here "answer", which is why the
        // ModalAnswerer goes by "answerer" in this test.
        QFETCH(QString, answer);
        QFETCH(bool, confirmed);
        ModalAnswerer answerer;
        // Esc is a key and not a button caption, so it is sent to the box instead of being looked
        // up among the buttons.
        if (answer == QLatin1String("Esc"))
            answerer.then([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        else
            answerer.press(answer);
        QCOMPARE(ui::confirmDelete(), confirmed);
        QVERIFY(answerer.allAnswered());
        const ModalAnswerer::Seen &box = answerer.seen().value(0);
        QCOMPARE(box.title, QStringLiteral("Confirmación"));
        QCOMPARE(box.text, QStringLiteral("¿Desea eliminar el registro?"));
        QCOMPARE(box.icon, int(QMessageBox::Question));
        QCOMPARE(box.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancelar")}));
    }

    // --- yes or no -----------------------------------------------------------

    void askYesNoUsesTheSystemsSpanishLabels_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Sí") << "Sí" << true;
        QTest::newRow("No") << "No" << false;
    }

    void askYesNoUsesTheSystemsSpanishLabels()
    {
        QFETCH(QString, answer);
        QFETCH(bool, yes);
        ModalAnswerer answerer;
        answerer.press(answer);
        // The answer is given without the mnemonic, "Sí", while the label seen on the button
        // carries it, "&Sí".
        QCOMPARE(ui::askYesNo(QStringLiteral("¿Continuar?\n\rSe enviará."), QStringLiteral("Pregunta")), yes);
        QVERIFY(answerer.allAnswered());
        const ModalAnswerer::Seen &box = answerer.seen().value(0);
        QCOMPARE(box.title, QStringLiteral("Pregunta"));
        QCOMPARE(box.text, QStringLiteral("¿Continuar?\nSe enviará."));
        // Sorted before comparing, because the order of Yes and No buttons follows the platform's
        // button layout. "&No" sorts before "&Sí".
        QStringList labels = box.buttons;
        labels.sort();
        QCOMPARE(labels, (QStringList{QStringLiteral("&No"), QStringLiteral("&Sí")}));
    }

    // --- the guard -------------------------------------------------------------

    void guardShowsWhatEscapesAHandler_data()
    {
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QStringList>("boxes");
        // Only a handler that ends normally gives true. An Abort gives false with no box at all,
        // while the other two exceptions give false and one box. Their texts are thrown without a
        // full stop and expected with one, as the error box's rule adds it.
        QTest::newRow("nothing") << "nothing" << true << QStringList{};
        QTest::newRow("rule error") << "platform::Error" << false
                                    << QStringList{QStringLiteral("No es posible borrar la instalación.")};
        QTest::newRow("abort") << "platform::Abort" << false << QStringList{};
        QTest::newRow("other exception") << "std::exception" << false
                                         << QStringList{QStringLiteral("fallo de lectura.")};
    }

    void guardShowsWhatEscapesAHandler()
    {
        QFETCH(QString, thrown);
        QFETCH(bool, succeeded);
        QFETCH(QStringList, boxes);
        ModalAnswerer answer;
        // Queued for every row, though two of them show no box and leave it unused. That is why
        // this test compares the texts seen and does not ask for allAnswered().
        answer.then([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        // Tells a handler that ran and threw from one that was never called, since the result
        // alone could be false for both.
        bool ran = false;
        const bool result = ui::guard([&] {
            ran = true;
            if (thrown == QLatin1String("platform::Error"))
                throw platform::Error(QStringLiteral("No es posible borrar la instalación"));
            if (thrown == QLatin1String("platform::Abort"))
                throw platform::Abort();
            if (thrown == QLatin1String("std::exception"))
                throw std::runtime_error("fallo de lectura");
        });
        QVERIFY(ran);
        QCOMPARE(result, succeeded);
        QCOMPARE(answer.texts(), boxes);
        // Index 0 exists only in the rows that expect a box.
        if (!boxes.isEmpty()) {
            QCOMPARE(answer.seen()[0].title, kTitle);
            QCOMPARE(answer.seen()[0].icon, int(QMessageBox::Critical));
        }
    }

    // --- login dialog ------------------------------------------------------------

    void loginDialogAsTheSystemsOwn()
    {
        // The dialog's texts are expected in English, "Database Login" and "Cancel", even though
        // initTestCase has switched the program to Spanish.
        const db::LoginRequest request{QStringLiteral("/srv/datos/VoltaneraIEE.fdb"), QStringLiteral("SYSDBA"), {}};
        ui::LoginDialog dialog(request);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Database Login"));
        QStringList labels;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            labels.append(label->text());
        QVERIFY(labels.contains(QStringLiteral("Database:")));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("DatabaseName"))->text(), request.database);
        QCOMPARE(dialog.userNameEdit()->text(), QStringLiteral("SYSDBA"));
        QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
        // What is typed shows as one "*" a character, in the text shown and
        // on the screen.
        dialog.show();
        // The dialog is shown without a modal loop, so the test waits for the window to be on
        // screen before giving the focus and typing.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.passwordEdit()->setFocus();
        QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("clave 7"));
        QCOMPARE(dialog.password(), QStringLiteral("clave 7"));
        QCOMPARE(dialog.passwordEdit()->displayText(), QStringLiteral("*******"));
        // "clave 7" has seven characters, the space included, hence seven asterisks.
        QVERIFY(renderedLike(*dialog.passwordEdit(), QStringLiteral("*******")));
        // The counter-check: seven round bullets must not match, which shows that the comparison
        // can fail and that the style's own mask character is not the one drawn.
        QVERIFY(!renderedLike(*dialog.passwordEdit(), QStringLiteral("●●●●●●●")));
        dialog.hide();
        QCOMPARE(dialog.userNameEdit()->maxLength(), 31);
        QCOMPARE(dialog.passwordEdit()->maxLength(), 31);
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OK"));
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("Cancel"));
        QCOMPARE(ok->text(), QStringLiteral("&OK"));
        QVERIFY(ok->isDefault());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    }

    void loginDialogStartsInThePasswordOrInAnEmptyUserName_data()
    {
        // With a user name given, only the password is left to type, so the focus starts there;
        // with an empty one it starts in the user name.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("focused");
        QTest::newRow("user given") << "SYSDBA" << "Password";
        QTest::newRow("no user") << "" << "UserName";
    }

    void loginDialogStartsInThePasswordOrInAnEmptyUserName()
    {
        QFETCH(QString, user);
        QFETCH(QString, focused);
        ui::LoginDialog dialog(db::LoginRequest{QStringLiteral("datos.fdb"), user, {}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), focused);
    }

    void loginPromptReturnsWhatWasTyped()
    {
        db::LoginRequest request{QStringLiteral("datos.fdb"), QStringLiteral("SYSDBA"), {}};
        ModalAnswerer answer;
        answer.then([](QWidget *modal) {
            auto *dialog = static_cast<ui::LoginDialog *>(modal);
            // The edit comes filled with the request's "SYSDBA"; without clearing it "ANA" would
            // be added to that name.
            dialog->userNameEdit()->clear();
            QTest::keyClicks(dialog->userNameEdit(), QStringLiteral("ANA"));
            // More than fits: the box keeps 31 characters.
            QTest::keyClicks(dialog->passwordEdit(), QString(40, QLatin1Char('x')));
            // Enter presses the default button.
            QTest::keyClick(dialog->passwordEdit(), Qt::Key_Return);
        });
        // loginPrompt() returns a callable that takes the request by reference, and on acceptance
        // writes the typed user name and password back into it.
        QVERIFY(ui::loginPrompt()(request));
        QCOMPARE(answer.seen().value(0).title, QStringLiteral("Database Login"));
        QCOMPARE(request.userName, QStringLiteral("ANA"));
        QCOMPARE(request.password, QString(31, QLatin1Char('x')));
    }

    void loginPromptIsFalseOnCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }

    void loginPromptIsFalseOnCancel()
    {
        QFETCH(bool, escape);
        db::LoginRequest request{QStringLiteral("datos.fdb"), QStringLiteral("SYSDBA"), {}};
        ModalAnswerer answer;
        answer.then([escape](QWidget *modal) {
            auto *dialog = static_cast<ui::LoginDialog *>(modal);
            QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("secreto"));
            if (escape)
                QTest::keyClick(dialog->passwordEdit(), Qt::Key_Escape);
            else
                ModalAnswerer::pressButton(dialog, QStringLiteral("Cancel"));
        });
        QVERIFY(!ui::loginPrompt()(request));
        QVERIFY(answer.allAnswered());
        // A cancelled prompt leaves the request as it came: "secreto" was typed, yet the password
        // is still empty.
        QCOMPARE(request.userName, QStringLiteral("SYSDBA"));
        QVERIFY(request.password.isEmpty());
    }

    // --- windows by name -----------------------------------------------------------

    void windowsByNameAreMadeOnceAndFound()
    {
        // Looking up an unknown name gives null and makes no window.
        QCOMPARE(ui::findWindow(QStringLiteral("Fprueba")), nullptr);
        int made = 0;
        // Counts its calls, so that the second windowByName below is seen to return the existing
        // window without making another.
        const auto make = [&made] {
            ++made;
            return new QDialog;
        };
        QWidget *first = ui::windowByName(QStringLiteral("Fprueba"), make);
        QWidget *again = ui::windowByName(QStringLiteral("Fprueba"), make);
        QCOMPARE(made, 1);
        QCOMPARE(again, first);
        QCOMPARE(first->objectName(), QStringLiteral("Fprueba"));
        QCOMPARE(ui::findWindow(QStringLiteral("Fprueba")), first);
        QCOMPARE(ui::findWindow<QDialog>(QStringLiteral("Fprueba")), qobject_cast<QDialog *>(first));
        QCOMPARE(ui::windowByName<QDialog>(QStringLiteral("Fprueba")), qobject_cast<QDialog *>(first));
        QCOMPARE(ui::findWindow(QStringLiteral("Fotra")), nullptr);

        // A QPointer turns null when its object is deleted, so it can be tested after the
        // destruction, when the raw pointers no longer may be used. The check follows at once,
        // with no event loop between, so the windows must be deleted within the call and not
        // later. Their names must be gone as well.
        const QPointer<QWidget> kept(first);
        ui::destroyOwnedWindows();
        QVERIFY(kept.isNull());
        QCOMPARE(ui::findWindow(QStringLiteral("Fprueba")), nullptr);
    }

    void showModalRunsADialogCentredAndGivesItsResult()
    {
        auto *dialog = ui::windowByName<QDialog>(QStringLiteral("Fmodal"));
        dialog->resize(300, 200);
        ModalAnswerer answer;
        QRect frame;
        bool modal = false;
        // Position and modality are read while the dialog is up, because showModal returns only
        // once it is hidden. The result 7 is neither Accepted (1) nor Rejected (0), so it can only
        // come from done().
        answer.then([&](QWidget *shown) {
            frame = shown->frameGeometry();
            modal = shown->isModal();
            static_cast<QDialog *>(shown)->done(7);
        });
        QCOMPARE(ui::showModal(dialog), 7);
        QVERIFY(answer.allAnswered());
        QVERIFY(modal);
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Leaves room for rounding when halving sizes: the horizontal and vertical offsets
        // together may reach 4 pixels, so 2 and 2 pass but 3 and 2 do not. The frame is measured,
        // title bar included, not just the contents.
        QVERIFY((frame.center() - centre).manhattanLength() <= 4);
        QVERIFY(!dialog->isVisible());
        // Kept: shown again, the same window.
        answer.then([](QWidget *shown) { static_cast<QDialog *>(shown)->reject(); });
        QCOMPARE(ui::showModal(ui::windowByName<QDialog>(QStringLiteral("Fmodal"))), int(QDialog::Rejected));
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 2);
        ui::destroyOwnedWindows();
    }

    void showModalOfAPlainWindowLastsUntilItHides()
    {
        auto *window = ui::windowByName<QWidget>(QStringLiteral("Fplana"));
        ModalAnswerer answer;
        bool applicationModal = false;
        // A plain QWidget has no result code and no done(), so hiding it is what ends the modal
        // run, and the result expected is 0.
        answer.then([&](QWidget *shown) {
            applicationModal = shown->windowModality() == Qt::ApplicationModal;
            shown->hide();
        });
        QCOMPARE(ui::showModal(window), 0);
        QVERIFY(answer.allAnswered());
        QVERIFY(applicationModal);
        QVERIFY(!window->isVisible());
        ui::destroyOwnedWindows();
    }
};

// Makes the main function, with the QApplication that widgets need, and runs the tests. The moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(BoxesTest)
#include "tst_ui_boxes.moc"
