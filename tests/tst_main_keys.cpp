// Every command of the main window from the keyboard: the header's buttons
// and the record navigators answer their keys wherever the focus is, in an
// edit too (which would otherwise keep Ctrl+E or Ctrl+Home for itself).
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QMap>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

using testing::describeWidget;
using testing::MainWindowFixture;
using testing::ModalAnswerer;
using testing::ModalDeadline;
using Button = ui::DBNavigator::Button;

namespace {

// The ID of the record the set stands on; the tests compare it before and after a key to tell a
// move from a stay.
int current(db::DataSet &set) { return set.fieldByName(QStringLiteral("ID")).asInteger(); }

// Reads the database by SQL, so it shows what has been stored and not what a control or a data set
// holds for the moment.
QString storedText(const MainWindowFixture &f, const QString &sql) { return testing::stored(f, sql).toString(); }

// A key pressed where the keyboard is: the focused control.
void press(QKeyCombination key)
{
    // The key goes to the focused control and not to the window, so it has to get past that
    // control's own use of it, as Ctrl+E does in an edit.
    QWidget *focus = QApplication::focusWidget();
    // With no focused control the helper records a failure and returns without sending the key.
    QVERIFY(focus);
    QTest::keyClick(focus, key.key(), key.keyboardModifiers());
}

// The window ready for keys: shown, active, the focus in the expediente.
void ready(MainWindowFixture &f)
{
    // The order matters: the window has to be active before a control in it can hold the keyboard
    // focus, which is what press() looks for.
    QVERIFY(f.started);
    f.window->activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(f.window.get()),
             qPrintable(QStringLiteral("the main window not active; active: ")
                        + describeWidget(QApplication::activeWindow())));
    f.window->DBEdit2->setFocus();
    // Waited for and not compared at once, since the focus may arrive with later events.
    QTRY_COMPARE(QApplication::focusWidget(), f.window->DBEdit2);
}

// Whether the keyboard focus is inside the window, which takes it only once
// the window system has activated it: under load that comes well after the
// window shows.
bool focusIn(QWidget *window)
{
    const QWidget *focus = QApplication::focusWidget();
    // No focus at all counts as no; a control at whatever depth counts as yes, since window()
    // gives the top-level widget it belongs to.
    return focus && focus->window() == window;
}

} // namespace

// A key that opens a modal window does not return until that window is closed. The tests therefore
// queue their answers in a ModalAnswerer first, with a ModalDeadline beside it whose closed() list
// must be empty afterwards, and check the results once the key has returned.
class MainKeysTest : public QObject {
    Q_OBJECT

private slots:
    // The header's icon buttons: each key opens what its button opens, from
    // the expediente edit (whose own Ctrl+E would go to the end of the line),
    // and the edit is left as it was.
    void theHeaderCommandsAnswerTheirKeys_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("opens"); // the window's class, or the box's text
        QTest::newRow("Ctrl+F search") << (Qt::CTRL | Qt::Key_F) << "TFbinstalacion";
        // F1 has no modifier and is wrapped by hand; in the other rows the | of modifier and key
        // already gives a QKeyCombination.
        QTest::newRow("F1 about") << QKeyCombination(Qt::Key_F1) << "TFacercade";
        QTest::newRow("Ctrl+P print") << (Qt::CTRL | Qt::Key_P) << "report::OutputOptionsDialog";
        QTest::newRow("Ctrl+E e-mail") << (Qt::CTRL | Qt::Key_E) << "TFconfirmacion";
        QTest::newRow("Ctrl+Shift+C copy") << (Qt::CTRL | Qt::SHIFT | Qt::Key_C)
                                           << QString::fromUtf8("¿Desea copiar la instalación actual a una nueva?");
        QTest::newRow("Ctrl+I installers") << (Qt::CTRL | Qt::Key_I) << "TFinstalador";
        QTest::newRow("Ctrl+G managers") << (Qt::CTRL | Qt::Key_G) << "TFgestor";
    }

    void theHeaderCommandsAnswerTheirKeys()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(QString, opens);
        MainWindowFixture f;
        f.settings.Directory = QStringLiteral(VOLTANERA_REPORTS_DIR);
        ready(f);
        const int id = current(f.datos->DSinstalacion);
        const QString expediente = f.window->DBEdit2->text();
        QString opened;
        ModalDeadline deadline;
        ModalAnswerer answer;
        answer.then([&opened](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            // A message box is told by its text, since its class would be the same for whatever
            // question; the other windows are told by their class, namespace included.
            opened = box ? box->text() : QString::fromLatin1(modal->metaObject()->className());
            // Rejecting takes the command no further. For Ctrl+Shift+C that means no copy is
            // begun, which the checks of the ID and of editing() below confirm.
            qobject_cast<QDialog *>(modal)->reject();
        });
        press(key);
        // Checked first, because its report says more than the bare failure of the lines after it.
        QVERIFY2(deadline.closed().isEmpty(), qPrintable(deadline.report()));
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(opened, opens);
        QCOMPARE(current(f.datos->DSinstalacion), id);
        // Had the key reached the edit as typing, the text would differ and the record would be in
        // edit state.
        QCOMPARE(f.window->DBEdit2->text(), expediente);
        QVERIFY(!f.datos->DSinstalacion.editing());
    }

    // Ctrl+Shift+E is the space bar on ENVIADO: the installation is marked
    // sent, then not sent, and the focus goes back to the expediente.
    void enviadoAnswersItsKey()
    {
        MainWindowFixture f;
        ready(f);
        const int id = current(f.datos->DSinstalacion);
        const QString sql = QStringLiteral("select ENVIADO from INSTALACION where ID = %1").arg(id);
        const QString before = storedText(f, sql);
        // The expected value is worked out from the stored one, so the test does not depend on how
        // the demo data begins: S gives N, and N gives S.
        const QString after = before == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S");
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
        // The table itself has changed after the key alone; no post is pressed.
        QCOMPARE(storedText(f, sql), after);
        QCOMPARE(f.window->CBenviado->isChecked(), after == QLatin1String("S"));
        QCOMPARE(QApplication::focusWidget(), f.window->DBEdit2);
        // Sent from where the first key left the focus, just checked to be the expediente, so the
        // key can be repeated without touching the mouse.
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
        QCOMPARE(storedText(f, sql), before);
    }

    // The installations' navigator from the expediente edit.
    void theNavigatorKeysMoveThroughTheInstallations()
    {
        MainWindowFixture f;
        ready(f);
        db::DataSet &installations = f.datos->DSinstalacion;
        // The steps run in order, each from where the one before ended: Home to 1, down to 2 and
        // 3, up to 2, End to 4, and a last step down that stays on 4 because no record follows.
        const struct {
            QKeyCombination key;
            int id;
        } steps[] = {
            {Qt::CTRL | Qt::Key_Home, 1},     {Qt::CTRL | Qt::Key_PageDown, 2}, {Qt::CTRL | Qt::Key_PageDown, 3},
            {Qt::CTRL | Qt::Key_PageUp, 2},   {Qt::CTRL | Qt::Key_End, 4},      {Qt::CTRL | Qt::Key_PageDown, 4},
        };
        for (const auto &step : steps) {
            press(step.key);
            QCOMPARE(current(installations), step.id);
            // The set's ID alone would not notice an edit still showing the record before, so its
            // text is compared with the stored expediente.
            QCOMPARE(f.window->DBEdit2->text(),
                     storedText(f, QStringLiteral("select EXPEDIENTE from INSTALACION where ID = %1").arg(step.id)));
            QCOMPARE(QApplication::focusWidget(), f.window->DBEdit2);
        }
    }

    // Begin, type, post; edit and cancel; read again; delete after the
    // question: all from the keyboard.
    void theNavigatorKeysBeginPostCancelRefreshAndDelete()
    {
        MainWindowFixture f;
        ready(f);
        db::DataSet &installations = f.datos->DSinstalacion;
        const QString count = QStringLiteral("select count(*) from INSTALACION");
        // The record inserted here is deleted by the last key, so the count must come back to this
        // number.
        const QString before = storedText(f, count);

        press(Qt::CTRL | Qt::Key_Insert);
        QCOMPARE(installations.state(), db::DataSetState::Insert);
        // A new record has to receive the typing in its expediente without the user moving there.
        QCOMPARE(QApplication::focusWidget(), f.window->DBEdit2);
        QTest::keyClicks(f.window->DBEdit2, QStringLiteral("1234567894"));
        press(Qt::CTRL | Qt::Key_Return);
        QCOMPARE(installations.state(), db::DataSetState::Browse);
        // Read after the post, from the record the set stands on; the rest of the test follows the
        // new installation by this ID.
        const int id = current(installations);
        QCOMPARE(storedText(f, QStringLiteral("select EXPEDIENTE from INSTALACION where ID = %1").arg(id)),
                 QStringLiteral("1234567894"));

        press(QKeyCombination(Qt::Key_F2));
        QCOMPARE(installations.state(), db::DataSetState::Edit);
        press(Qt::SHIFT | Qt::Key_Escape);
        QCOMPARE(installations.state(), db::DataSetState::Browse);

        // Written straight to the table, behind the data set's back: the new name can reach the
        // field only if F5 really reads the record again.
        testing::storeElsewhere(f, QStringLiteral("update INSTALACION set SOLICITANTE_NOMBRE = 'LEIDO DE NUEVO' "
                                                  "where ID = %1")
                                       .arg(id));
        press(QKeyCombination(Qt::Key_F5));
        QCOMPARE(installations.fieldByName(QStringLiteral("SOLICITANTE_NOMBRE")).asString(),
                 QStringLiteral("LEIDO DE NUEVO"));

        ModalDeadline deadline;
        ModalAnswerer answer;
        // Queued before the key, since press() does not return while the question stands.
        answer.press(QStringLiteral("OK"));
        press(Qt::CTRL | Qt::Key_Delete);
        QVERIFY2(deadline.closed().isEmpty(), qPrintable(deadline.report()));
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{QStringLiteral("¿Desea eliminar el registro?")});
        QCOMPARE(storedText(f, count), before);
        // The set must have moved to a record that still exists.
        QVERIFY(current(installations) != id);
    }

    // On the cabinet page the keys go to the cabinets' navigator: the grid's
    // records move, the installation stays; F2 stays the grid's own.
    void onADetailPageTheKeysMoveItsList()
    {
        MainWindowFixture f;
        ready(f);
        // The statements below look at the cabinets of installation 1, so the window has to stand
        // on it.
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1));
        // Alt+M turns to the cabinet page. The focus must reach the grid before the next press(),
        // which otherwise would send its key to the expediente.
        QTest::keyClick(f.window->DBEdit2, Qt::Key_M, Qt::AltModifier);
        auto *grid = f.control<ui::DBGrid>(QStringLiteral("DBGrid1"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        db::DataSet &cabinets = f.datos->DSarmarios;
        // Enough rows for End, and then one step up from it, to land on records other than the
        // first.
        QVERIFY(cabinets.recordCount() >= 3);
        press(Qt::CTRL | Qt::Key_Home);
        const int first = current(cabinets);
        press(Qt::CTRL | Qt::Key_End);
        QVERIFY(current(cabinets) > first);
        // The last row is expected to hold the highest ID, so this comparison relies on the list
        // being in the order of its IDs.
        QCOMPARE(current(cabinets), storedText(f, QStringLiteral("select max(ID) from INSTALACION_ARMARIO "
                                                             "where INSTALACION = 1"))
                                        .toInt());
        press(Qt::CTRL | Qt::Key_PageUp);
        QVERIFY(current(cabinets) < storedText(f, QStringLiteral("select max(ID) from INSTALACION_ARMARIO "
                                                             "where INSTALACION = 1"))
                                        .toInt());
        // Had the keys gone to the installations' navigator, Ctrl+End would have left installation
        // 1 for the last one.
        QCOMPARE(current(f.datos->DSinstalacion), 1);
        QCOMPARE(f.datos->DSinstalacion.state(), db::DataSetState::Browse);
    }

    // Return, Enter and F2 on a cabinet's or a derivation's row open its
    // window on that record, as a double click does; the list is left on it.
    void aDetailRowOpensItsWindowByKey_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("window");
        // Enter is the key of the number pad, which Qt reports as Key_Enter with KeypadModifier,
        // apart from Key_Return.
        const QKeyCombination keys[] = {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter),
                                        QKeyCombination(Qt::Key_F2)};
        const char *const names[] = {"Return", "Enter", "F2"};
        // Three keys on two lists make six rows. Page 1 goes with the cabinets and page 2 with the
        // derivations, and the test picks the Alt letter and the data set by that number.
        for (int k = 0; k < 3; ++k) {
            QTest::addRow("cabinet %s", names[k]) << 1 << "DBGrid1" << keys[k] << "Farmarios";
            QTest::addRow("derivation %s", names[k]) << 2 << "DBGrid2" << keys[k] << "Fderivaciones";
        }
    }

    void aDetailRowOpensItsWindowByKey()
    {
        QFETCH(int, page);
        QFETCH(QString, grid);
        QFETCH(QKeyCombination, key);
        QFETCH(QString, window);
        MainWindowFixture f;
        ready(f);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1));
        QTest::keyClick(f.window->DBEdit2, page == 1 ? Qt::Key_M : Qt::Key_I, Qt::AltModifier);
        auto *list = f.control<ui::DBGrid>(grid);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list));
        db::DataSet &rows = page == 1 ? f.datos->DSarmarios : f.datos->DSderivaciones;
        QVERIFY(rows.recordCount() >= 2);
        // Home and one step down choose the second row, so a window that opened on the first
        // record regardless would be noticed.
        press(Qt::CTRL | Qt::Key_Home);
        press(Qt::CTRL | Qt::Key_PageDown);
        const int chosen = current(rows);
        QString opened;
        int shown = 0;
        ModalDeadline deadline;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            opened = modal->objectName();
            // Read while the window is open, to catch the record it shows; the same ID is read
            // again after the closing to see that the list was left on it.
            shown = current(rows);
            qobject_cast<QDialog *>(modal)->reject();
        });
        QTest::keyClick(list, key.key(), key.keyboardModifiers());
        QVERIFY2(deadline.closed().isEmpty(), qPrintable(deadline.report()));
        QVERIFY2(answer.allAnswered(), "no window opened");
        QCOMPARE(opened, window);
        QCOMPARE(shown, chosen);
        QCOMPARE(current(rows), chosen);
        // The key has to open the window instead of an editor in the cell, and neither an editor
        // nor an edit of the row may be left behind.
        QVERIFY(!list->cellEditor());
        QCOMPARE(rows.state(), db::DataSetState::Browse);
    }

    // The search window's listing by Ctrl+P, from its list: the report's
    // output options open. There, each letter names one control, and Alt+I
    // chooses the printer.
    void theListingAndItsOptionsByKey()
    {
        MainWindowFixture f;
        f.settings.Directory = QStringLiteral(VOLTANERA_REPORTS_DIR);
        ready(f);
        // Problems met inside the handlers are gathered in fault and checked once the windows are
        // closed; a QVERIFY in there would return before reject() and leave a window open.
        QString search, options, fault;
        QStringList letters;
        bool printerChosen = false;
        ModalDeadline deadline;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            search = QString::fromLatin1(modal->metaObject()->className());
            // Queued before Ctrl+P is sent below: the options open on top of the search window
            // while this outer handler is still running.
            ModalAnswerer::answerNested([&](QWidget *dialog) {
                options = QString::fromLatin1(dialog->metaObject()->className());
                QMap<QChar, QStringList> owners;
                // Gives the letter after the first & in upper case, so "&Imprimir" gives I. A text
                // with no &, or with nothing after it, gives a null QChar, which is passed over
                // below.
                const auto mnemonic = [](const QString &text) {
                    const qsizetype at = text.indexOf(QLatin1Char('&'));
                    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toUpper() : QChar();
                };
                for (QWidget *w : dialog->findChildren<QWidget *>()) {
                    QString text;
                    if (auto *button = qobject_cast<QAbstractButton *>(w))
                        text = button->text();
                    else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
                        text = label->text();
                    if (const QChar letter = mnemonic(text); !letter.isNull())
                        owners[letter].append(text);
                }
                // Two texts under one letter are a fault naming both, because Alt with that letter
                // would no longer stand for one control.
                for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
                    letters.append(it.key());
                    if (it.value().size() > 1)
                        fault += QStringLiteral("Alt+%1: %2; ").arg(it.key()).arg(it.value().join(QStringLiteral(", ")));
                }
                // Without the wait focusWidget() might still be null, or belong to another window,
                // when the key is sent.
                if (QTest::qWaitFor([dialog] { return focusIn(dialog); }, 5000)) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
                    auto *printer = dialog->findChild<QRadioButton *>(QStringLiteral("printerRadio"));
                    // A mnemonic clicks after the button's pressed look (animateClick).
                    printerChosen = printer && QTest::qWaitFor([printer] { return printer->isChecked(); }, 2000);
                    // The message says "off" when the printer's button is disabled or not found,
                    // and "on" when it could have been chosen but the key went astray.
                    if (!printerChosen)
                        fault += QStringLiteral("Alt+I left the printer %1, the focus on %2; ")
                                     .arg(printer && printer->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                                          describeWidget(QApplication::focusWidget()));
                } else {
                    fault += QStringLiteral("no focus in the options; ");
                }
                // Outside the if, so the options close whether the focus came or not.
                qobject_cast<QDialog *>(dialog)->reject();
            });
            // keyClick() returns here only when the options are closed, so the search window is
            // rejected after them.
            if (QTest::qWaitFor([modal] { return focusIn(modal); }, 5000))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
            else
                fault += QStringLiteral("no focus in the search; ");
            qobject_cast<QDialog *>(modal)->reject();
        });
        press(Qt::CTRL | Qt::Key_F);
        QVERIFY2(deadline.closed().isEmpty(), qPrintable(deadline.report()));
        QVERIFY(answer.allAnswered());
        QCOMPARE(search, QStringLiteral("TFbinstalacion"));
        QCOMPARE(options, QStringLiteral("report::OutputOptionsDialog"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Keeps the test for shared letters from passing on nothing: with no letters found there
        // could be no clash either.
        QVERIFY2(letters.size() >= 8, qPrintable(letters.join(QLatin1Char(' '))));
        QVERIFY(printerChosen);
    }

    // "Borrar todos" by Ctrl+Shift+Del, on the attachments page only: on
    // another page the key deletes nothing it does not show.
    void deleteAllAttachmentsByKey_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("left");
        // The two inserted attachments go where the list is in sight, and both stay where it is
        // not.
        QTest::newRow("attachments page") << 3 << 0;
        QTest::newRow("data page") << 0 << 2;
    }

    void deleteAllAttachmentsByKey()
    {
        QFETCH(int, page);
        QFETCH(int, left);
        MainWindowFixture f;
        // Two attachments of installation 1, the second without a note, put in the table directly
        // and so not yet in the window's list.
        for (const char *values : {"(101, 1, '/home/ana/memoria.pdf', 'MEMORIA')", "(102, 1, '/home/ana/planos', NULL)"})
            testing::storeElsewhere(f, QStringLiteral("insert into INSTALACION_ADJUNTOS (ID, INSTALACION, DIRECCION, NOTA) "
                                                      "values ")
                                           + QString::fromLatin1(values));
        // Going to installation 2 and back makes the attachments of 1 be read again, with the rows
        // just inserted.
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 2));
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1));
        ready(f);
        f.window->PageControl1->setCurrentIndex(page);
        // Without this check the first case could pass on a list that was empty from the start.
        QCOMPARE(f.datos->DSadjuntos.recordCount(), 2);
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete);
        const QString count = QStringLiteral("select count(*) from INSTALACION_ADJUNTOS where INSTALACION = 1");
        // The table and the list are both asked: a list merely emptied on the screen, or left
        // showing deleted rows, would fail.
        QCOMPARE(storedText(f, count).toInt(), left);
        QCOMPARE(f.datos->DSadjuntos.recordCount(), left);
    }

    // The cabinet window's own navigator answers the same keys. The window
    // is closed whatever happens, so that a fault shows as a failure and not
    // as a test held in the window's event loop.
    void aDetailWindowsNavigatorAnswersTheKeys()
    {
        MainWindowFixture f;
        ready(f);
        QVERIFY(f.datos->DSinstalacion.locate(QStringLiteral("ID"), 1));
        // The cabinets are put on the first one before the window opens; Ctrl+Home has to come
        // back to this ID.
        f.datos->DSarmarios.first();
        const int first = current(f.datos->DSarmarios);
        QList<int> seen;
        QString window;
        QString fault;
        ModalDeadline deadline;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            window = modal->objectName();
            if (QTest::qWaitFor([modal] { return focusIn(modal); }, 5000)) {
                // With cabinets 1, 2 and 3 these keys would record 3, 2 and 1: the last, the one
                // before it, the first.
                for (QKeyCombination key : {Qt::CTRL | Qt::Key_End, Qt::CTRL | Qt::Key_PageUp, Qt::CTRL | Qt::Key_Home}) {
                    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
                    seen.append(current(f.datos->DSarmarios));
                }
            } else {
                fault = QStringLiteral("no focus in %1 after 5 s; the focus on %2, the active window %3")
                            .arg(window, describeWidget(QApplication::focusWidget()),
                                 describeWidget(QApplication::activeWindow()));
            }
            qobject_cast<QDialog *>(modal)->reject();
        });
        // Opened by a direct call, which does not return until the handler has closed the window.
        f.window->showDetailWindow(QStringLiteral("Farmarios"));
        QVERIFY2(deadline.closed().isEmpty(), qPrintable(deadline.report()));
        QVERIFY2(answer.allAnswered(), "the cabinet window did not show");
        QCOMPARE(window, QStringLiteral("Farmarios"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Settled before the indexing below, which must not run on a shorter list.
        QCOMPARE(seen.size(), 3);
        QVERIFY(seen[0] > first);
        QVERIFY(seen[1] < seen[0]);
        QCOMPARE(seen[2], first);
        // The keys pressed in the cabinet window must not have moved the installations behind it.
        QCOMPARE(current(f.datos->DSinstalacion), 1);
    }
};

QTEST_MAIN(MainKeysTest)
#include "tst_main_keys.moc"
