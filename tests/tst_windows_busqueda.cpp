// The search window on the demo database (four installations: 1 of
// 19/01/2026, 2 of 03/02/2026 and sent, 3 of 24/02/2026, 4 of 10/03/2026),
// driven with the real keys and clicks: the filter built from the dates and
// the check box, the refusal of a date that is not one, the jump to an
// expediente, the location line, and the main window's search button.
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "tests/support/Layout.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ManyInstallations.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PlatformTitle.h"
#include "tests/support/SearchWindowFixture.h"
#include "tests/support/WidgetClicks.h"
#include "tests/support/DatosRules.h"
#include "tests/support/TestOutput.h"
#include "windows/Ubinstalacion.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

using testing::DatosFixture;
using testing::MainWindowFixture;
using testing::ModalAnswerer;
using testing::Session;

namespace {

const QString kNotFound = QStringLiteral("No se ha localizado nigún expediente con el Nº:");

using testing::saveScreenshot;

// The window over a started data module, shown and active as the user
// finds it.
struct SearchFixture : testing::SearchWindowFixture {
    SearchFixture() { showWindow(); }
};

QList<int> listed(TFbinstalacion &w)
{
    QList<int> ids;
    if (!w.Qinst.active())
        return ids;
    w.Qinst.fetchAll();
    const db::Field &id = w.Qinst.fieldByName(QStringLiteral("ID"));
    for (int row = 0; row < w.Qinst.recordCount(); ++row)
        ids.append(id.valueAt(row).toInt());
    return ids;
}

// The window over hundreds of installations (keys with gaps, every third
// sent, each expediente "E" and its ID), its count arrived.
struct LongListFixture : testing::SearchWindowFixture {
    LongListFixture()
    {
        if (!f.started)
            return;
        db::Transaction &t = f.datos->IBTrans;
        testing::addInstallations(t, 700);
        db::executeSql(t, QStringLiteral("update INSTALACION set EXPEDIENTE = 'E' || ID"));
        db::executeSql(t, QStringLiteral("update INSTALACION set ENVIADO = case when mod(ID, 3) = 0 then 'S' else 'N' end"));
        t.commitRetaining();
        keys = testing::installationKeys(t);
        showWindow();
        settle();
    }
    // The count of the last opening told, and the controls up to date.
    void settle()
    {
        window->Qinst.waitForRowSpan();
        QCoreApplication::processEvents();
    }
    QScrollBar *bar() const { return window->DBGrid1->findChild<QScrollBar *>(QStringLiteral("wholeList")); }
    int index() const { return static_cast<int>(keys.indexOf(window->IdSeleccionado())); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->DBGrid1, static_cast<Qt::Key>(key), modifiers);
    }
    QList<int> keys;
};

// Goes into a masked edit, types over what it holds and leaves it with Tab.
// The boxes this raises (leaving the edit that had the focus included) are
// answered, and their texts returned.
QStringList typeAndLeave(QLineEdit *edit, const QString &digits)
{
    ModalAnswerer answer;
    answer.acknowledge().acknowledge().acknowledge();
    QApplication::setActiveWindow(edit->window());
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, digits);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents();
    return answer.texts();
}

// Where the check box is clicked from greyed: n clicks.
void clickCheckBox(QCheckBox *box, int times)
{
    for (int i = 0; i < times; ++i)
        testing::clickIndicator(box);
}

} // namespace

class WindowsBusquedaTest : public QObject {
    Q_OBJECT

private slots:
    // Any combination of the three selections, the dates inclusive, written
    // month first behind two blanks after "Where"; "from" after "to" lists
    // nothing.
    void theFilterNarrowsTheList_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("clicks"); // on the check box, from greyed
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("nothing") << "" << "" << 0 << "" << QList<int>{1, 2, 3, 4};
        QTest::newRow("from, inclusive") << "03022026" << "" << 0 << "Where  fecha>='02/03/2026'"
                                         << QList<int>{2, 3, 4};
        QTest::newRow("to alone, inclusive") << "" << "24022026" << 0 << "Where  fecha<='02/24/2026'"
                                             << QList<int>{1, 2, 3};
        QTest::newRow("both") << "03022026" << "24022026" << 0
                              << "Where  fecha>='02/03/2026' and fecha<='02/24/2026'" << QList<int>{2, 3};
        QTest::newRow("from after to") << "24022026" << "03022026" << 0
                                       << "Where  fecha>='02/24/2026' and fecha<='02/03/2026'" << QList<int>{};
        QTest::newRow("sent") << "" << "" << 1 << "Where  enviado='S'" << QList<int>{2};
        QTest::newRow("not sent") << "" << "" << 2 << "Where  enviado='N'" << QList<int>{1, 3, 4};
        QTest::newRow("dates and not sent")
            << "01012026" << "28022026" << 2 << "Where  fecha>='01/01/2026' and fecha<='02/28/2026' and enviado='N'"
            << QList<int>{1, 3};
    }

    void theFilterNarrowsTheList()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, clicks);
        QFETCH(QString, line);
        QFETCH(QList<int>, ids);
        SearchFixture s;
        QVERIFY(s.f.started);
        TFbinstalacion &w = *s.window;
        QCOMPARE(listed(w), (QList<int>{1, 2, 3, 4}));

        QCOMPARE(typeAndLeave(w.MEde, from), QStringList());
        QCOMPARE(typeAndLeave(w.MEa, to), QStringList());
        clickCheckBox(w.CBenv, clicks);

        QCOMPARE(w.Qinst.sql.size(), 3);
        QCOMPARE(w.Qinst.sql[1], line);
        QCOMPARE(w.Qinst.sql[2], QStringLiteral("order by ID"));
        QCOMPARE(listed(w), ids);
        // The list stands on its first row, or on none.
        QCOMPARE(w.IdSeleccionado(), ids.isEmpty() ? 0 : ids.first());
    }

    // Greyed (all) -> ticked (sent) -> cleared (not sent) -> greyed, one
    // click at a time, the list rerun on each.
    void theCheckBoxCyclesThroughThreeStates()
    {
        SearchFixture s;
        QVERIFY(s.f.started);
        TFbinstalacion &w = *s.window;
        QCOMPARE(w.CBenv->checkState(), Qt::PartiallyChecked);
        const struct {
            Qt::CheckState state;
            QList<int> ids;
        } steps[] = {{Qt::Checked, {2}}, {Qt::Unchecked, {1, 3, 4}}, {Qt::PartiallyChecked, {1, 2, 3, 4}}};
        for (const auto &step : steps) {
            clickCheckBox(w.CBenv, 1);
            QCOMPARE(w.CBenv->checkState(), step.state);
            QCOMPARE(listed(w), step.ids);
        }
        QCOMPARE(w.Qinst.sql[1], QString());
    }

    // A date partly typed or impossible is refused in the error box, and the
    // list and its filter stay as they were; leaving an empty date edit
    // reruns the list all the same.
    void aDateThatIsNoneChangesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("31 April") << "31042026" << "31/04/2026";
        QTest::newRow("29 February of 2027") << "29022027" << "29/02/2027";
        QTest::newRow("year partly typed") << "120520" << "12/05/20  ";
        QTest::newRow("day only") << "7" << "7 /  /    ";
        QTest::newRow("month 13") << "01132026" << "01/13/2026";
    }

    void aDateThatIsNoneChangesNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        SearchFixture s;
        QVERIFY(s.f.started);
        TFbinstalacion &w = *s.window;
        clickCheckBox(w.CBenv, 1); // sent only
        QCOMPARE(listed(w), QList<int>{2});

        for (QLineEdit *edit : {w.MEde, w.MEa}) {
            QCOMPARE(typeAndLeave(edit, typed),
                     QStringList{QStringLiteral("'%1' no es una fecha válida.").arg(text)});
            QCOMPARE(w.Qinst.sql[1], QStringLiteral("Where  enviado='S'"));
            QCOMPARE(listed(w), QList<int>{2});
            // Emptied again, the list reruns under the filter it had.
            typeAndLeave(edit, QString());
            QCOMPARE(w.Qinst.sql[1], QStringLiteral("Where  enviado='S'"));
            QCOMPARE(listed(w), QList<int>{2});
        }
    }

    // The jump: to the row of that exact expediente when the list holds it;
    // otherwise the message, and the list stays. An installation the filter
    // hides is not found.
    void theExpedienteJumpsWithinTheList()
    {
        SearchFixture s;
        QVERIFY(s.f.started);
        TFbinstalacion &w = *s.window;
        QCOMPARE(w.IdSeleccionado(), 1);

        QCOMPARE(typeAndLeave(w.NExp, QStringLiteral("2601002342")), QStringList());
        QCOMPARE(w.IdSeleccionado(), 3);

        QCOMPARE(typeAndLeave(w.NExp, QStringLiteral("2601999999")), QStringList{kNotFound + "2601999999"});
        QCOMPARE(w.IdSeleccionado(), 3);

        // Only the sent one listed: installation 1 exists but is hidden.
        clickCheckBox(w.CBenv, 1);
        QCOMPARE(typeAndLeave(w.NExp, QStringLiteral("2601000450")), QStringList{kNotFound + "2601000450"});
        QCOMPARE(w.IdSeleccionado(), 2);

        // Nothing typed, nothing searched.
        QCOMPARE(typeAndLeave(w.NExp, QString()), QStringList());
        QCOMPARE(w.IdSeleccionado(), 2);
    }

    // Entering the edit selects what it holds, so typing replaces it.
    void enteringTheExpedienteSelectsIt()
    {
        SearchFixture s;
        QVERIFY(s.f.started);
        TFbinstalacion &w = *s.window;
        typeAndLeave(w.NExp, QStringLiteral("2601002342"));
        QVERIFY(!w.NExp->hasSelectedText());
        QTest::mouseClick(w.NExp, Qt::LeftButton, {}, QPoint(w.NExp->width() - 4, w.NExp->height() / 2));
        QVERIFY(w.NExp->hasFocus());
        QCOMPARE(w.NExp->selectedText(), QStringLiteral("2601002342"));
        w.DBGrid1->setFocus(Qt::TabFocusReason);
        w.NExp->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(w.NExp->selectedText(), QStringLiteral("2601002342"));
    }

    // Every piece written, separators and all, whatever is empty; names of
    // installations in any province (the list is not the current one's);
    // the line cut to 250 characters.
    void theLocationLine()
    {
        DatosFixture f;
        QVERIFY(f.started);
        {
            Session session(f.database.path());
            db::executeSql(*session.transaction,
                           QStringLiteral("insert into INSTALACION (ID, EXPEDIENTE, ENVIADO, LOCALIZA_CODIGO_PROVINCIA, "
                                          "LOCALIZA_CODIGO_POSTAL) values (5, '2601009998', 'N', '50', '50001')"));
            db::executeSql(*session.transaction,
                           QStringLiteral("update INSTALACION set LOCALIZA_CALLE = :C where ID = 4"),
                           {{QStringLiteral("C"), QString(250, QLatin1Char('X'))}});
            session.transaction->commit();
        }
        f.datos->DSinstalacion.refreshRecord();
        Session session(f.database.path());
        const QString alcaniz = testing::nameOf(session, QStringLiteral("44"), QStringLiteral("0130000"));
        const QString alcanizEntity = testing::nameOf(session, QStringLiteral("44"), QStringLiteral("0130001"));
        const QString huesca = testing::nameOf(session, QStringLiteral("22"), QStringLiteral("1250000"));
        const QString huescaEntity = testing::nameOf(session, QStringLiteral("22"), QStringLiteral("1250001"));
        const QString bis5 = testing::stored(session, QStringLiteral("select DESCRIPCION from TIPO_BIS where ID = 5"))
                                 .toString();
        QVERIFY(!alcaniz.isEmpty() && !alcanizEntity.isEmpty() && !huesca.isEmpty() && !bis5.isEmpty());
        // The main window stands in Zaragoza: its own lists hold nothing of
        // Huesca or Teruel.
        QCOMPARE(f.datos->DSinstalacionLOCALIZA_CODIGO_PROVINCIA->asString(), QStringLiteral("50"));

        ui::Application::useSpanish();
        TFbinstalacion w(*f.datos);
        w.Qinst.fetchAll();
        QCOMPARE(w.Qinst.recordCount(), 5);
        const db::Field &line = w.Qinst.fieldByName(QStringLiteral("Localizacion"));
        QCOMPARE(line.valueAt(1).toString(), QStringLiteral("22 %1 - %2 - AVENIDA MONREPÓS, 23 %3 A,    (22004)")
                                                 .arg(huesca, huescaEntity, bis5));
        QCOMPARE(line.valueAt(2).toString(),
                 QStringLiteral("44 %1 - %2 - CALLE DE LOS ALMENDROS, 2-8  ,    (44600)").arg(alcaniz, alcanizEntity));
        QCOMPARE(line.valueAt(3).toString().size(), 250);
        // Cut to the field's size, and saying so.
        QVERIFY(line.valueAt(3).toString().endsWith(QStringLiteral("XXXX…")));
        QCOMPARE(line.valueAt(4).toString(), QStringLiteral("50  -  - ,   ,    (50001)"));
        // The grid shows the same text.
        const QModelIndex cell = w.DBGrid1->model()->index(2, 4);
        QCOMPARE(cell.data().toString(), line.valueAt(2).toString());
        w.Qinst.close();
        f.datos->DataModuleDestroy();
    }

    // The window as the user gets it: its title, size and border, the tab
    // order (the navigator and Imprimir skipped), no control over another,
    // the focus first in the list, and a picture of it.
    void theWindowAsDrawn()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        QString title, focusedFirst, imprimirHint;
        QSize client;
        bool fixed = false, minimise = false, maximise = true, modal = false, imprimirTakesFocus = true;
        QStringList faults, tabbed, columns, captions;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal_) {
            auto *w = qobject_cast<TFbinstalacion *>(modal_);
            if (!w)
                return;
            title = testing::platformTitle(w);
            client = w->size();
            fixed = w->minimumSize() == w->maximumSize();
            minimise = w->windowFlags() & Qt::WindowMinimizeButtonHint;
            maximise = w->windowFlags() & Qt::WindowMaximizeButtonHint;
            modal = w->isModal();
            QApplication::setActiveWindow(w);
            QWidget *focused = QApplication::focusWidget();
            focusedFirst = focused ? focused->objectName() : QString();
            faults = testing::layoutFaults(w);
            imprimirHint = w->Imprimir->toolTip();
            imprimirTakesFocus = w->Imprimir->focusPolicy() != Qt::NoFocus;
            for (int c = 0; c < w->DBGrid1->model()->columnCount(); ++c)
                columns.append(w->DBGrid1->model()->headerData(c, Qt::Horizontal).toString());
            for (auto *label : w->findChildren<QLabel *>())
                captions.append(label->text());
            captions.append(w->GroupBox1->title());
            saveScreenshot(w, QStringLiteral("Fbinstalacion"));
            w->MEde->setFocus(Qt::OtherFocusReason);
            // Round to the list, which keeps Tab for its columns.
            for (int i = 0; i < 7; ++i) {
                QWidget *now = QApplication::focusWidget();
                tabbed.append(now ? now->objectName() : QString());
                QTest::keyClick(now, Qt::Key_Tab);
            }
            w->reject();
        });
        f.window->SpeedButton2->click();
        QVERIFY(answer.allAnswered());

        QCOMPARE(title, QStringLiteral("Búsqueda de instalaciones"));
        QCOMPARE(client, QSize(944, 622));
        QVERIFY(fixed);
        QVERIFY(minimise);
        QVERIFY(!maximise);
        QVERIFY(modal);
        QCOMPARE(focusedFirst, QStringLiteral("DBGrid1"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(imprimirHint, QStringLiteral("Imprimir"));
        QVERIFY(!imprimirTakesFocus);
        QCOMPARE(columns, (QStringList{"Ident.", "Nº Expdte", "Fecha", "Env.", "Localización de la instalación"}));
        captions.sort();
        QCOMPARE(captions, (QStringList{"Fecha envío:", "Nº Expediente:", "Selección:", "hasta:"}));
        QCOMPARE(tabbed, (QStringList{"MEde", "MEa", "CBenv", "BitBtn1", "BitBtn2", "NExp", "DBGrid1"}));
    }

    // The search button: the list opens on the main window's installation
    // (4, the last); "&Aceptar" on another row makes it current there, with
    // its details; Cancel leaves the main window where it was.
    void theSearchButtonChoosesAnInstallation_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("current");
        QTest::newRow("Aceptar") << true << 2;
        QTest::newRow("Cancelar") << false << 4;
        QTest::newRow("Escape") << false << 4;
    }

    void theSearchButtonChoosesAnInstallation()
    {
        QFETCH(bool, accept);
        QFETCH(int, current);
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        QCOMPARE(d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), 4);
        int openedOn = -1;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            auto *w = qobject_cast<TFbinstalacion *>(modal);
            if (!w)
                return;
            openedOn = w->IdSeleccionado();
            w->DBNavigator1->click(ui::DBNavigator::Button::First);
            w->DBNavigator1->click(ui::DBNavigator::Button::Next);
            if (accept)
                QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            else if (QTest::currentDataTag() == QByteArray("Escape"))
                QTest::keyClick(w->DBGrid1, Qt::Key_Escape);
            else
                QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
        });
        QTest::mouseClick(f.window->SpeedButton2, Qt::LeftButton);
        QVERIFY(answer.allAnswered());
        QCOMPARE(openedOn, 4);
        QCOMPARE(d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), current);
        QCOMPARE(f.window->CBenviado->isChecked(), current == 2);
        // The details follow the installation shown.
        QVERIFY(d.DSarmarios.isEmpty() ||
                d.DSarmarios.fieldByName(QStringLiteral("INSTALACION")).asInteger() == current);
        QVERIFY(!ui::findWindow(QStringLiteral("Fbinstalacion"))->isVisible());
    }

    // Kept between uses: the filter the user left lists again, and when it
    // hides the main window's installation the list opens on its first row,
    // which "&Aceptar" then chooses. Typing an expediente and clicking
    // "&Aceptar" chooses that installation.
    void theWindowKeepsItsFilterBetweenUses()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        const auto search = [&](const std::function<void(TFbinstalacion *)> &inside) {
            ModalAnswerer answer;
            answer.then([&](QWidget *modal) {
                if (auto *w = qobject_cast<TFbinstalacion *>(modal))
                    inside(w);
            });
            f.window->SpeedButton2->click();
            return answer.allAnswered();
        };

        // First use: only sent installations, then cancelled.
        QVERIFY(search([](TFbinstalacion *w) {
            clickCheckBox(w->CBenv, 1);
            w->reject();
        }));
        QCOMPARE(d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), 4);

        // Second use: still filtered; 4 is hidden, so the first row (2).
        QList<int> ids;
        int openedOn = -1;
        Qt::CheckState state = Qt::Unchecked;
        QVERIFY(search([&](TFbinstalacion *w) {
            ids = listed(*w);
            openedOn = w->IdSeleccionado();
            state = w->CBenv->checkState();
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        }));
        QCOMPARE(state, Qt::Checked);
        QCOMPARE(ids, QList<int>{2});
        QCOMPARE(openedOn, 2);
        QCOMPARE(d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), 2);

        // Third use: all again, an expediente typed and "&Aceptar" clicked.
        QStringList boxes;
        QVERIFY(search([&](TFbinstalacion *w) {
            clickCheckBox(w->CBenv, 2);
            QApplication::setActiveWindow(w);
            w->NExp->setFocus(Qt::MouseFocusReason);
            w->NExp->selectAll();
            QTest::keyClicks(w->NExp, QStringLiteral("2601002342"));
            ModalAnswerer inner;
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            boxes = inner.texts();
        }));
        QCOMPARE(boxes, QStringList());
        QCOMPARE(d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), 3);

        // Fourth: typed and Enter (the default button) does the same.
        QVERIFY(search([&](TFbinstalacion *w) {
            QApplication::setActiveWindow(w);
            w->NExp->setFocus(Qt::MouseFocusReason);
            w->NExp->selectAll();
            QTest::keyClicks(w->NExp, QStringLiteral("2601000450"));
            QTest::keyClick(w->NExp, Qt::Key_Return);
        }));
        QCOMPARE(d.DSinstalacion.fieldByName(QStringLiteral("ID")).asInteger(), 1);
    }

    // Hundreds of installations: the window opens on one in the middle
    // holding only the rows around it, and its scroll bar stands for the
    // whole list, sized by the count and placed by the key.
    void aLongListHoldsOnlyWhatItShows()
    {
        LongListFixture f;
        QVERIFY(f.window);
        const int middle = static_cast<int>(f.keys.size() / 2);
        f.window->RefrescarLista();
        f.window->Posicionar(f.keys[middle]);
        f.settle();
        QCOMPARE(f.window->IdSeleccionado(), f.keys[middle]);
        QVERIFY(f.window->Qinst.recordCount() <= db::DataSet::kWindowCapacity);
        QScrollBar *bar = f.bar();
        QVERIFY(bar && bar->isVisible());
        QVERIFY(!f.window->DBGrid1->verticalScrollBar()->isVisible());
        QCOMPARE(bar->maximum(), f.keys.size() - 1);
        QVERIFY2(std::abs(bar->value() - middle) <= f.keys.size() / 50,
                 qPrintable(QStringLiteral("bar at %1 for row %2").arg(bar->value()).arg(middle)));
        // Beside the rows, not over them or the titles.
        const QRect rows = f.window->DBGrid1->viewport()->geometry();
        QCOMPARE(bar->geometry().left(), rows.right() + 1);
        QCOMPARE(bar->geometry().top(), rows.top());
        QVERIFY(bar->geometry().right() < f.window->DBGrid1->width());
        testing::saveScreenshot(f.window.get(), QStringLiteral("Fbinstalacion-long-list"));
    }

    // The keys, the bar and the wheel move through the whole list, reading
    // it as they go; the rows held stay few.
    void theKeysAndTheBarMoveThroughTheWholeList()
    {
        LongListFixture f;
        QVERIFY(f.window);
        QScrollBar *bar = f.bar();
        f.window->DBGrid1->setFocus();
        f.key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.window->IdSeleccionado(), f.keys.last());
        QCOMPARE(bar->value(), bar->maximum());
        f.key(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(f.window->IdSeleccionado(), f.keys.first());
        QCOMPARE(bar->value(), 0);

        f.key(Qt::Key_PageDown);
        const int page = f.index();
        QVERIFY(page > 5);
        for (int i = 0; i < 9; ++i)
            f.key(Qt::Key_PageDown);
        QCOMPARE(f.index(), 10 * page);
        f.key(Qt::Key_PageUp);
        f.key(Qt::Key_PageUp);
        QCOMPARE(f.index(), 8 * page);
        f.key(Qt::Key_Down);
        QCOMPARE(f.index(), 8 * page + 1);
        QVERIFY(f.window->Qinst.recordCount() <= db::DataSet::kWindowCapacity);

        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(f.index(), 9 * page + 1);
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(f.index(), 9 * page);
        QWheelEvent wheel(QPointF(50, 50), f.window->DBGrid1->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.window->DBGrid1->viewport(), &wheel);
        QCOMPARE(f.index(), 9 * page + 3);

        // The thumb dragged to three quarters and let go.
        const int target = bar->maximum() * 3 / 4;
        bar->setSliderDown(true);
        bar->setSliderPosition(target);
        bar->setSliderDown(false);
        QVERIFY2(std::abs(f.index() - target) <= f.keys.size() / 50,
                 qPrintable(QStringLiteral("row %1 for %2").arg(f.index()).arg(target)));
        QVERIFY(std::abs(bar->value() - f.index()) <= f.keys.size() / 50);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(f.window->IdSeleccionado(), f.keys.last());
        QVERIFY(f.window->Qinst.recordCount() <= db::DataSet::kWindowCapacity);
    }

    // Under a filter the count, the jump to an expediente and the ends are
    // those of the rows it lets through.
    void aFilterOverALongList()
    {
        LongListFixture f;
        QVERIFY(f.window);
        QList<int> sent;
        for (int k : f.keys) {
            if (k % 3 == 0)
                sent << k;
        }
        clickCheckBox(f.window->CBenv, 1);
        f.settle();
        QCOMPARE(f.bar()->maximum(), sent.size() - 1);
        QCOMPARE(f.window->IdSeleccionado(), sent.first());
        const int far = sent[sent.size() * 4 / 5];
        f.window->NExp->setText(QStringLiteral("E%1").arg(far));
        f.window->NExpExit();
        QCOMPARE(f.window->IdSeleccionado(), far);
        {
            ModalAnswerer answer;
            answer.acknowledge();
            f.window->NExp->setText(QStringLiteral("E%1").arg(far + 1));
            f.window->NExpExit();
            QCOMPARE(answer.texts(), QStringList{kNotFound + QStringLiteral("E%1").arg(far + 1)});
        }
        QCOMPARE(f.window->IdSeleccionado(), far);
        f.window->DBGrid1->setFocus();
        f.key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.window->IdSeleccionado(), sent.last());
        QCOMPARE(f.bar()->value(), sent.size() - 1);
    }

    // A pending change the rules refuse stops the search before the window
    // opens: the refusal in the error box, no window.
    void aRefusedPendingChangeOpensNothing()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        TDatos &d = *f.datos;
        d.DSinstalacion.insert();
        d.DSinstalacion.fieldByName(QStringLiteral("LOCALIZA_CALLE")).setValue(QStringLiteral("CALLE NUEVA"));
        ModalAnswerer answer;
        answer.acknowledge();
        f.window->SpeedButton2->click();
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{QStringLiteral("El Expediente debe tener un valor.")});
        QVERIFY(!ui::findWindow(QStringLiteral("Fbinstalacion")));
        d.DSinstalacion.cancel();
    }
};

QTEST_MAIN(WindowsBusquedaTest)
#include "tst_windows_busqueda.moc"
