// The installer and manager windows, opened from the main window's band as a
// user opens them, on the demo database: the closing rule (the pending
// change is posted whatever closes the window, a refusal keeps it open), the
// choice written into the installation, and the lists reread afterwards.
#include "platform/db/Statement.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupComboBox.h"
#include "platform/ui/DBNavigator.h"
#include "tests/support/Layout.h"
#include "tests/support/DemoInstallations.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/DatosRules.h"
#include "tests/support/TestOutput.h"
#include "windows/Ugestor.h"
#include "windows/Uinstalador.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using testing::MainWindowFixture;
using testing::ModalAnswerer;
using testing::Session;
using testing::stored;
using ui::DBNavigator;

namespace {

const QString kSinCorreo = QStringLiteral("Es necesario indicar una dirección de correo electrónico.");
const QString kSinServidor = QStringLiteral("Es necesario indicar el servidor de correo SMTP.");
const QString kSinAutentificacion = QStringLiteral(
    "Sí el servidor SMTP requiere autentificación es necesario introducir el usuario y la contraseña.");
using testing::demo::kEnviada;

using testing::saveScreenshot;

// Each character goes where the keyboard focus is (a grid cell's editor
// once the first one has opened it).
// The grid's open cell editor, or the grid: offscreen no window manager
// activates a window again after a box, so keys are sent to the widget that
// is to get them rather than to the focus widget.
QWidget *keyTarget(ui::DBGrid *grid)
{
    return grid->cellEditor() ? grid->cellEditor() : static_cast<QWidget *>(grid);
}

void type(ui::DBGrid *grid, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(keyTarget(grid), c.toLatin1());
}

void key(ui::DBGrid *grid, Qt::Key k, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(keyTarget(grid), k, modifiers);
    QCoreApplication::processEvents();
}

// Clicks into an edit and types over what it holds.
void fill(ui::DBEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// Begins a record in the grid with Insert and types its first column.
void newRow(ui::DBGrid *grid, const QString &name)
{
    QApplication::setActiveWindow(grid->window());
    grid->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(grid, Qt::Key_Insert);
    type(grid, name);
}

void clickCell(ui::DBGrid *grid, int row, int column)
{
    const QModelIndex cell = grid->model()->index(row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

QToolButton *bandButton(MainWindowFixture &f, const char *name) { return f.control<QToolButton>(QLatin1String(name)); }

QStringList listEntries(ui::DBLookupComboBox *list)
{
    list->showPopup();
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries.append(list->itemText(row));
    list->hidePopup();
    return entries;
}

int storedInt(Session &session, const QString &sql, const QVariantMap &params = {})
{
    return stored(session, sql, params).toInt();
}

// An installer saved meanwhile by another workstation: only a reread of the
// catalogue offers it.
const QString kOtraEstacion = QStringLiteral("ALTA DESDE OTRO PUESTO");

void addInstallerElsewhere(Session &session)
{
    db::executeSql(*session.transaction,
                   QStringLiteral("insert into INSTALADOR (ID, NOMBRE, CORREO, SMTP_SERVIDOR) "
                                  "values (99, :N, 'otro@example.com', 'smtp.example.com')"),
                   {{QStringLiteral("N"), kOtraEstacion}});
    session.transaction->commitRetaining();
}

} // namespace

class WindowsCatalogosTest : public QObject {
    Q_OBJECT

private slots:
    // An incomplete new installer refuses to be posted on closing, by
    // "&Aceptar" as by "&Cancelar": the rule's message in the error box, the
    // window still open on the record being inserted. Cancelled with the
    // navigator, the window closes and nothing is stored or chosen.
    void incompleteInstallerKeepsTheWindowOpen_data()
    {
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<QString>("correo");
        QTest::addColumn<QString>("servidor");
        QTest::addColumn<bool>("autentificacion");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("message");
        QTest::newRow("name only, Aceptar") << "&Aceptar" << "" << "" << false << "" << kSinCorreo;
        QTest::newRow("name only, Cancelar") << "&Cancelar" << "" << "" << false << "" << kSinCorreo;
        QTest::newRow("no server, Aceptar") << "&Aceptar" << "a@b.example" << "" << false << "" << kSinServidor;
        QTest::newRow("user without password, Cancelar")
            << "&Cancelar" << "a@b.example" << "smtp.example" << true << "ana" << kSinAutentificacion;
    }

    void incompleteInstallerKeepsTheWindowOpen()
    {
        QFETCH(QString, closeWith);
        QFETCH(QString, correo);
        QFETCH(QString, servidor);
        QFETCH(bool, autentificacion);
        QFETCH(QString, usuario);
        QFETCH(QString, message);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const int installer = d.DSinstalacionINSTALADOR->asInteger();

        struct {
            bool stayedOpen = false;
            db::DataSetState state = db::DataSetState::Inactive;
            QString name;
            bool closed = false;
            QList<ModalAnswerer::Seen> boxes;
        } seen;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            auto *w = qobject_cast<TFinstalador *>(modal);
            if (!w)
                return;
            newRow(w->DBGrid1, QStringLiteral("SIN CORREO"));
            if (!correo.isEmpty())
                fill(w->DBEdit5, correo);
            if (!servidor.isEmpty())
                fill(w->DBEdit6, servidor);
            if (autentificacion)
                click(w->DBCheckBox1);
            if (!usuario.isEmpty())
                fill(w->DBEdit7, usuario);
            // A box raised inside the window is answered by an answerer of
            // its own (the outer one is busy running this).
            ModalAnswerer inner;
            inner.press(QStringLiteral("OK"));
            ModalAnswerer::pressButton(w, closeWith);
            seen.boxes = inner.seen();
            seen.stayedOpen = w->isVisible();
            seen.state = d.DSinstalador.state();
            seen.name = d.DSinstalador.fieldByName(QStringLiteral("NOMBRE")).asString();
            // Abandoned with the navigator, the window closes.
            click(w->DBNavigator1->button(DBNavigator::Button::Cancel));
            click(w->BitBtn2);
            seen.closed = !w->isVisible();
            if (!seen.closed)
                w->hide();
        });
        click(bandButton(f, "SpeedButton1"));

        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 1);
        QCOMPARE(answer.seen().at(0).objectName, QStringLiteral("Finstalador"));
        QCOMPARE(seen.boxes.size(), 1);
        QCOMPARE(seen.boxes.at(0).title, QStringLiteral("VoltaneraIEE"));
        QCOMPARE(seen.boxes.at(0).icon, int(QMessageBox::Critical));
        QCOMPARE(seen.boxes.at(0).text, message);
        QVERIFY(seen.stayedOpen);
        QCOMPARE(seen.state, db::DataSetState::Insert);
        QCOMPARE(seen.name, QStringLiteral("SIN CORREO"));
        QVERIFY(seen.closed);
        QCOMPARE(storedInt(session, "select count(*) from INSTALADOR"), 1);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), installer);
    }

    // A complete new installer, "&Aceptar": stored (the password masked on
    // screen and not in clear in the table), chosen for the installation,
    // which shows its name and is left in edit mode, unposted.
    void validNewInstallerIsChosen()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const int id = d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger();
        const int before = storedInt(session, "select INSTALADOR from INSTALACION where ID = :ID", {{"ID", id}});

        QString shownPassword;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            auto *w = qobject_cast<TFinstalador *>(modal);
            if (!w)
                return;
            newRow(w->DBGrid1, QStringLiteral("ARAGON VOLTIOS SL"));
            fill(w->DBEdit1, QStringLiteral("CALLE MAYOR"));
            fill(w->DBEdit5, QStringLiteral("envios@aragonvoltios.example.com"));
            fill(w->DBEdit6, QStringLiteral("smtp.aragonvoltios.example.com"));
            click(w->DBCheckBox1);
            fill(w->DBEdit7, QStringLiteral("envios"));
            fill(w->DBEdit8, QStringLiteral("secreto"));
            shownPassword = w->DBEdit8->displayText();
            saveScreenshot(w, QStringLiteral("windows_instalador"));
            click(w->BitBtn1);
        });
        click(bandButton(f, "SpeedButton1"));
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 1);
        QCOMPARE(shownPassword, QStringLiteral("*******"));

        const int nuevo = storedInt(session, "select ID from INSTALADOR where NOMBRE = 'ARAGON VOLTIOS SL'");
        QVERIFY(nuevo > 1);
        QCOMPARE(stored(session, "select SMTP_AUTENTIFICACION from INSTALADOR where ID = :ID", {{"ID", nuevo}}),
                 QVariant(QStringLiteral("S")));
        const QString clave =
            stored(session, "select SMTP_CLAVE from INSTALADOR where ID = :ID", {{"ID", nuevo}}).toString();
        QVERIFY(!clave.isEmpty());
        QVERIFY(!clave.contains(QStringLiteral("secreto")));

        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Edit);
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), nuevo);
        QCOMPARE(f.control<ui::DBLookupComboBox>("DBLookupComboBox2")->currentText(),
                 QStringLiteral("ARAGON VOLTIOS SL"));
        // Not posted: the stored installation keeps its installer.
        QCOMPARE(storedInt(session, "select INSTALADOR from INSTALACION where ID = :ID", {{"ID", id}}), before);
        // The catalogue was reread: on its first row, by name.
        QVERIFY(d.DSinstalador.active());
        QCOMPARE(d.DSinstalador.recNo(), 0);
        QCOMPARE(d.DSinstalador.fieldByName(QStringLiteral("NOMBRE")).asString(), QStringLiteral("ARAGON VOLTIOS SL"));
        d.DSinstalacion.cancel();
    }

    // "&Cancelar" stores the pending change all the same and still rereads
    // the list, but leaves the installation's installer alone: an installer
    // renamed, or added, is offered by the band's list at once.
    void cancelStoresTheChangeAndRereadsTheList_data()
    {
        QTest::addColumn<bool>("added");
        QTest::newRow("existing installer renamed") << false;
        QTest::newRow("new installer added") << true;
    }

    void cancelStoresTheChangeAndRereadsTheList()
    {
        QFETCH(bool, added);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const int installer = d.DSinstalacionINSTALADOR->asInteger();
        QVERIFY(installer > 0);
        const QString name = added ? QStringLiteral("NUEVO INSTALADOR") : QStringLiteral("MONCAYO RENOMBRADA");
        addInstallerElsewhere(session);

        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            auto *w = qobject_cast<TFinstalador *>(modal);
            if (!w)
                return;
            if (added) {
                newRow(w->DBGrid1, name);
                fill(w->DBEdit5, QStringLiteral("nuevo@example.com"));
                fill(w->DBEdit6, QStringLiteral("smtp.example.com"));
            } else {
                // The name cell of the one installer, typed over.
                clickCell(w->DBGrid1, 0, 0);
                type(w->DBGrid1, name);
                key(w->DBGrid1, Qt::Key_Return);
            }
            click(w->BitBtn2);
        });
        click(bandButton(f, "SpeedButton1"));
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 1);

        QCOMPARE(storedInt(session, "select count(*) from INSTALADOR where NOMBRE = :N", {{"N", name}}), 1);
        QCOMPARE(storedInt(session, "select count(*) from INSTALADOR"), added ? 3 : 2);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), installer);
        auto *list = f.control<ui::DBLookupComboBox>("DBLookupComboBox2");
        const QStringList offered = listEntries(list);
        QVERIFY(offered.contains(name));
        QVERIFY(offered.contains(kOtraEstacion));
        if (!added)
            QCOMPARE(list->currentText(), name);
    }

    // A sent installation refuses the choice: the lock's message, the
    // installer unchanged, and the catalogue not reread (it still stands on
    // the installer added in the window, not on its first row).
    void sentInstallationRefusesTheChoice()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const int sent = storedInt(session, "select min(ID) from INSTALACION where ENVIADO = 'S'");
        QVERIFY(sent > 0);
        QVERIFY(d.DSinstalacion.locate(QStringLiteral("ID"), sent));
        const int installer = d.DSinstalacionINSTALADOR->asInteger();
        addInstallerElsewhere(session);

        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            auto *w = qobject_cast<TFinstalador *>(modal);
            if (!w)
                return;
            newRow(w->DBGrid1, QStringLiteral("ZURITA INSTALACIONES"));
            fill(w->DBEdit5, QStringLiteral("zurita@example.com"));
            fill(w->DBEdit6, QStringLiteral("smtp.example.com"));
            click(w->BitBtn1);
        });
        answer.press(QStringLiteral("OK"));
        click(bandButton(f, "SpeedButton1"));
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.texts().value(1), kEnviada);
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Browse);
        QCOMPARE(d.DSinstalacionINSTALADOR->asInteger(), installer);
        QCOMPARE(storedInt(session, "select count(*) from INSTALADOR"), 3);
        // Not reread: the list still stands on the installer added in the
        // window and does not offer the other workstation's.
        QCOMPARE(d.DSinstalador.fieldByName(QStringLiteral("NOMBRE")).asString(),
                 QStringLiteral("ZURITA INSTALACIONES"));
        const QStringList offered = listEntries(f.control<ui::DBLookupComboBox>("DBLookupComboBox2"));
        QVERIFY(offered.contains(QStringLiteral("ZURITA INSTALACIONES")));
        QVERIFY(!offered.contains(kOtraEstacion));
    }

    // With the catalogue emptied in its window, "&Aceptar" writes 0: the
    // installation then names no installer (or manager) the lists can show.
    void emptyListWritesZero_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("list");
        QTest::newRow("installer") << "SpeedButton1" << "Finstalador" << "INSTALADOR" << "DBLookupComboBox2";
        QTest::newRow("manager") << "SpeedButton3" << "Fgestor" << "GESTOR" << "DBLookupComboBox14";
    }

    void emptyListWritesZero()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        QFETCH(QString, column);
        QFETCH(QString, list);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        db::Field &key = d.DSinstalacion.fieldByName(column);
        QVERIFY(key.asInteger() > 0);

        int selected = -1;
        QStringList question;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            auto *w = qobject_cast<VentanaCatalogo *>(modal);
            if (!w)
                return;
            ModalAnswerer inner;
            inner.press(QStringLiteral("OK"));
            click(w->DBNavigator1->button(DBNavigator::Button::Delete));
            question = inner.texts();
            selected = w->IdSeleccionado();
            click(w->BitBtn1);
        });
        click(f.control<QToolButton>(button));
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().at(0).objectName, window);
        QCOMPARE(question, QStringList{QStringLiteral("¿Desea eliminar el registro?")});
        QCOMPARE(selected, 0);
        // Reread after the window, the catalogue is empty.
        db::DataSet &catalogue = column == QLatin1String("INSTALADOR") ? static_cast<db::DataSet &>(d.DSinstalador)
                                                                        : d.DSgestores;
        QVERIFY(catalogue.active());
        QVERIFY(catalogue.isEmpty());
        QCOMPARE(d.DSinstalacion.state(), db::DataSetState::Edit);
        QVERIFY(!key.isNull());
        QCOMPARE(key.asInteger(), 0);
        QCOMPARE(f.control<ui::DBLookupComboBox>(list)->currentText(), QString());
        d.DSinstalacion.cancel();
    }

    // The manager window: a manager added in the grid and accepted is
    // stored and chosen, name and address shown; an address changed and
    // cancelled is stored, the choice left alone, the address shown anew.
    void managerWindow_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("new manager, Aceptar") << true;
        QTest::newRow("address changed, Cancelar") << false;
    }

    void managerWindow()
    {
        QFETCH(bool, accept);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        Session session(f.database.path());
        const int manager = d.DSinstalacion.fieldByName(QStringLiteral("GESTOR")).asInteger();
        QVERIFY(manager > 0);
        const QString name = accept ? QStringLiteral("BERGUA SOLANO, JORGE")
                                    : d.DSinstalacion.fieldByName(QStringLiteral("Ngestor")).asString();
        const QString address = accept ? QStringLiteral("jorge.bergua@voltanera.example.com")
                                       : QStringLiteral("pilar.nueva@voltanera.example.com");

        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            auto *w = qobject_cast<TFgestor *>(modal);
            if (!w)
                return;
            if (accept) {
                newRow(w->DBGrid1, name);
                key(w->DBGrid1, Qt::Key_Tab);
            } else {
                clickCell(w->DBGrid1, 0, 1); // the address of the one manager
            }
            type(w->DBGrid1, address);
            key(w->DBGrid1, Qt::Key_Return);
            saveScreenshot(w, QStringLiteral("windows_gestor"));
            click(accept ? w->BitBtn1 : w->BitBtn2);
        });
        click(bandButton(f, "SpeedButton3"));
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 1);
        QCOMPARE(answer.seen().at(0).title, QStringLiteral("Gestores de Voltanera"));

        const int id = storedInt(session, "select ID from GESTORES where NOMBRE = :N", {{"N", name}});
        QVERIFY(id > 0);
        QCOMPARE(stored(session, "select EMAIL from GESTORES where ID = :ID", {{"ID", id}}).toString(), address);
        QCOMPARE(d.DSinstalacion.state(), accept ? db::DataSetState::Edit : db::DataSetState::Browse);
        QCOMPARE(d.DSinstalacion.fieldByName(QStringLiteral("GESTOR")).asInteger(), accept ? id : manager);
        QCOMPARE(f.control<ui::DBLookupComboBox>("DBLookupComboBox14")->currentText(), name);
        QCOMPARE(d.DSinstalacion.fieldByName(QStringLiteral("correogestor")).asString(), address);
        if (accept)
            d.DSinstalacion.cancel();
    }

    // The windows are kept: the second opening finds the same one.
    // Laid out clear: no control on another, none on a group's title or
    // frame line (the inner mail group under the outer one's title).
    void catalogueWindowsAreLaidOutClear_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("installers") << "SpeedButton1" << "Finstalador";
        QTest::newRow("managers") << "SpeedButton3" << "Fgestor";
    }

    void catalogueWindowsAreLaidOutClear()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        MainWindowFixture f;
        QVERIFY(f.started);
        QStringList faults{QStringLiteral("not opened")};
        QString opened;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            opened = modal->objectName();
            faults = testing::layoutFaults(modal);
            ModalAnswerer::pressButton(modal, QStringLiteral("&Cancelar"));
        });
        click(bandButton(f, button.toLatin1().constData()));
        QVERIFY(answer.allAnswered());
        QCOMPARE(opened, window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void catalogueWindowsAreKept()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QList<QWidget *> opened;
        ModalAnswerer answer;
        for (int i = 0; i < 2; ++i)
            answer.then([&](QWidget *modal) {
                opened.append(modal);
                ModalAnswerer::pressButton(modal, QStringLiteral("&Cancelar"));
            });
        click(bandButton(f, "SpeedButton3"));
        click(bandButton(f, "SpeedButton3"));
        QVERIFY(answer.allAnswered());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0), opened.at(1));
        QVERIFY(!opened.at(0)->isVisible());
        QCOMPARE(opened.at(0)->size(), QSize(843, 414));
    }
};

QTEST_MAIN(WindowsCatalogosTest)
#include "tst_windows_catalogos.moc"
