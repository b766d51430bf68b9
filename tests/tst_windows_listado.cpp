// The search window's listing ("Imprimir") on the demo database (four
// installations: 1 of 19/01/2026, 2 of 03/02/2026 and sent, 3 of 24/02/2026,
// 4 of 10/03/2026), run through the real options dialog and written to PDF,
// read back with pdftotext: the rows the grid shows, under its filter and in
// its order, the selection in words, page numbers and the count; the
// project's failures; the preview.
#include "platform/db/DataSource.h"
#include "platform/db/Statement.h"
#include "platform/identity/Version.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/StatusWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/ArchivalCheck.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PdfText.h"
#include "tests/support/ReportLayoutCheck.h"
#include "tests/support/SearchWindowFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/DatosRules.h"
#include "tests/support/TestOutput.h"
#include "windows/Ubinstalacion.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using testing::DatosFixture;
using testing::ModalAnswerer;
using testing::Session;

namespace {

const QString kNotLocated = QStringLiteral("No se ha podido localizar el informe");
const QString kNotRun = QStringLiteral("No se ha podido ejecutar el informe");

// The page the report's status window is at; 0 when none is showing.
int statusPage()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *status = qobject_cast<report::StatusWindow *>(widget);
        if (status && status->isVisible())
            return status->text().section(QLatin1Char(' '), -1).toInt();
    }
    return 0;
}

// What reaches the list's controls while the report walks the rows:
// notifications of the data source and paints of the grid. Counted from the
// second page on: the first comes with the status window, which takes the
// activation from the search window (the grid then repaints its selection in
// the inactive colours, once).
class WalkWatch : public QObject, public db::DataLink {
public:
    WalkWatch(db::DataSource &source, QWidget *viewport)
    {
        setSource(&source);
        viewport->installEventFilter(this);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { walking += statusPage() >= 2 ? 1 : 0; });
        timer_.start();
    }
    ~WalkWatch() override { setSource(nullptr); }
    void dataEvent(db::DataEvent, db::Field *) override { notifications += statusPage() >= 1 ? 1 : 0; }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && statusPage() >= 2)
            ++paints;
        return false;
    }
    int notifications = 0;
    int paints = 0;
    int walking = 0; // event loop turns seen from the second page on

private:
    QTimer timer_;
};

// One row as the grid shows it: ID, expediente, date, sent flag, location.
using Row = QStringList;

QList<Row> gridRows(TFbinstalacion &w)
{
    QList<Row> rows;
    w.Qinst.fetchAll();
    for (int row = 0; row < w.Qinst.recordCount(); ++row) {
        Row shown;
        for (const char *name : {"ID", "EXPEDIENTE", "FECHA", "ENVIADO", "Localizacion"})
            shown.append(w.Qinst.fieldByName(QLatin1String(name)).displayTextAt(row).simplified());
        rows.append(shown);
    }
    return rows;
}

// The detail lines of the listing's text, in the same form. A location too
// long for its column goes on under it: the lines that follow without an ID
// are joined to it.
QList<Row> listedRows(const QString &text)
{
    static const QRegularExpression line(
        QStringLiteral("^\\s*(\\d+)\\s+(\\S+)\\s+(\\d\\d/\\d\\d/\\d\\d\\d\\d)\\s+([SN])\\s+(.*)$"));
    QList<Row> rows;
    for (const QString &textLine : text.split(QLatin1Char('\n'))) {
        const auto match = line.match(textLine);
        if (match.hasMatch())
            rows.append({match.captured(1), match.captured(2), match.captured(3), match.captured(4),
                         match.captured(5).simplified()});
    }
    return rows;
}

QString sourceListing()
{
    QFile file(QStringLiteral(VOLTANERA_REPORTS_DIR "/Listado.rav"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ListingFixture : testing::SearchWindowFixture {
    ListingFixture()
    {
        // The program folder holds the listing as scripts/install puts it.
        f.settings.Directory = folder.path();
        writeProject(sourceListing());
        showWindow();
    }
    void writeProject(const QString &text) const
    {
        QFile file(folder.filePath(QStringLiteral("Listado.rav")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }
    QString pdfPath() const { return folder.filePath(QStringLiteral("listado.pdf")); }

    // In "Opciones", the file destination into pdfPath().
    void chooseFile(ModalAnswerer &answer) const
    {
        const QString path = pdfPath();
        answer.then([path](QWidget *modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Opciones"));
            modal->findChild<QRadioButton *>(QStringLiteral("fileRadio"))->click();
            modal->findChild<QLineEdit *>(QStringLiteral("fileEdit"))->setText(path);
            ModalAnswerer::pressButton(modal, QStringLiteral("Aceptar"));
        });
    }
    void listToFile(ModalAnswerer &answer) const
    {
        chooseFile(answer);
        window->Imprimir->click();
    }

    QTemporaryDir folder;
};

void insertInstallations(DatosFixture &f, int first, int count)
{
    Session session(f.database.path());
    for (int id = first; id < first + count; ++id)
        db::executeSql(*session.transaction,
                       QStringLiteral("insert into INSTALACION (ID, EXPEDIENTE, ENVIADO, FECHA, LOCALIZA_CODIGO_PROVINCIA, "
                                      "LOCALIZA_CALLE, LOCALIZA_CODIGO_POSTAL) values (:I, :E, 'N', '04/15/2026', '50', "
                                      ":C, '50001')"),
                       {{QStringLiteral("I"), id},
                        {QStringLiteral("E"), QStringLiteral("27%1").arg(id, 8, 10, QLatin1Char('0'))},
                        {QStringLiteral("C"), QStringLiteral("CALLE %1").arg(id)}});
    session.transaction->commit();
}

} // namespace

class WindowsListadoTest : public QObject {
    Q_OBJECT

private slots:
    // Under each selection the listing holds the rows the grid shows, in its
    // order, with their location lines; the page header says the selection
    // in words, the foot the page, the end the count.
    void theListingHoldsTheGridsRows_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("clicks"); // on the sent box, from greyed
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("count");
        QTest::newRow("everything") << QString() << QString() << 0 << QStringLiteral("Todas las instalaciones") << 4;
        QTest::newRow("February, sent") << QStringLiteral("01/02/2026") << QStringLiteral("28/02/2026") << 1
                                        << QStringLiteral("Fecha envío desde 01/02/2026 hasta 28/02/2026 · solo enviadas")
                                        << 1;
        QTest::newRow("from, not sent") << QStringLiteral("01/02/2026") << QString() << 2
                                        << QStringLiteral("Fecha envío desde 01/02/2026 · solo no enviadas") << 2;
        QTest::newRow("up to") << QString() << QStringLiteral("24/02/2026") << 0
                               << QStringLiteral("Fecha envío hasta 24/02/2026") << 3;
    }
    void theListingHoldsTheGridsRows()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, clicks);
        QFETCH(QString, words);
        QFETCH(int, count);
        ListingFixture x;
        QVERIFY(x.f.started);
        TFbinstalacion &w = *x.window;
        if (!from.isEmpty())
            w.MEde->setText(from);
        if (!to.isEmpty())
            w.MEa->setText(to);
        w.MEdeExit();
        for (int i = 0; i < clicks; ++i)
            w.CBenv->click();
        const QList<Row> shown = gridRows(w);
        QCOMPARE(shown.size(), count);

        ModalAnswerer answer;
        x.listToFile(answer);
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 1);
        const QString text = testing::pdfText(x.pdfPath());
        QVERIFY2(!text.isEmpty(), "no PDF written");
        QCOMPARE(listedRows(text), shown);
        QVERIFY(text.contains(QStringLiteral("Listado de instalaciones")));
        QVERIFY2(text.contains(words), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Localización de la instalación")));
        QVERIFY(text.contains(QStringLiteral("Página 1 de 1")));
        QVERIFY(text.contains(QStringLiteral("Instalaciones listadas: %1").arg(count)));
        QVERIFY(!text.contains(QStringLiteral("Página 2")));
        // Archival, its title saying the selection.
        const QStringList faults = testing::archivalFaults(
            x.pdfPath(), {QStringLiteral("Listado de instalaciones: ") + words,
                          x.f.datos->DSinstalador.fieldByName(QStringLiteral("NOMBRE")).asString(), words,
                          QStringLiteral("VoltaneraIEE ") + QLatin1String(identity::kVersion)});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A location longer than its field's 250 characters ends with "…", on
    // the grid and on the listing: what was left out (here the postal code)
    // does not vanish unseen. A location that fits is listed whole.
    void aCutLocationSaysSo()
    {
        ListingFixture x;
        QVERIFY(x.f.started);
        insertInstallations(x.f, 100, 2);
        {
            Session session(x.f.database.path());
            db::executeSql(*session.transaction,
                           QStringLiteral("update INSTALACION set LOCALIZA_CALLE = :C, LOCALIZA_CODIGO_POSTAL = '59999' "
                                          "where ID = 100"),
                           {{QStringLiteral("C"), QStringLiteral("CALLE ") + QString(240, QChar(0x00D1))}});
            db::executeSql(*session.transaction,
                           QStringLiteral("update INSTALACION set LOCALIZA_CALLE = :C, LOCALIZA_CODIGO_POSTAL = '58888' "
                                          "where ID = 101"),
                           {{QStringLiteral("C"), QStringLiteral("CALLE ") + QString(200, QChar(0x00D1))}});
            session.transaction->commit();
        }
        TFbinstalacion &w = *x.window;
        w.RefrescarLista();
        const QList<Row> shown = gridRows(w);
        const db::Field &line = w.Qinst.fieldByName(QStringLiteral("Localizacion"));
        QString cut, whole;
        for (int row = 0; row < w.Qinst.recordCount(); ++row) {
            const int id = w.Qinst.fieldByName(QStringLiteral("ID")).valueAt(row).toInt();
            if (id == 100)
                cut = line.valueAt(row).toString();
            else if (id == 101)
                whole = line.valueAt(row).toString();
        }
        QCOMPARE(cut.size(), 250);
        QCOMPARE(cut, QStringLiteral("50  -  - CALLE ") + QString(234, QChar(0x00D1)) + QChar(0x2026));
        QVERIFY2(whole.endsWith(QLatin1String("(58888)")), qPrintable(whole));
        bool shownOnGrid = false;
        for (const Row &row : shown)
            shownOnGrid = shownOnGrid || row.last() == cut.simplified();
        QVERIFY(shownOnGrid);

        ModalAnswerer answer;
        x.listToFile(answer);
        QVERIFY(answer.allAnswered());
        QString text = testing::pdfText(x.pdfPath());
        QVERIFY2(!text.isEmpty(), "no PDF written");
        // The location wraps over several lines: read without the blanks.
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(text.contains(QString(30, QChar(0x00D1)) + QChar(0x2026)), qPrintable(text));
        QVERIFY(!text.contains(QString(235, QChar(0x00D1))));
        QVERIFY(!text.contains(QStringLiteral("59999")));
        QVERIFY(text.contains(QString(200, QChar(0x00D1)) + QStringLiteral(",,(58888)")));
    }

    // A long list goes on over pages, each under the title, the selection
    // and the column titles, numbered "x de y"; the count comes once, at the
    // end. The list stays on its row, and while the report walks the rows
    // the grid is neither told nor repainted.
    void aLongListContinuesOverPagesAndTheListStaysPut()
    {
        ListingFixture x;
        QVERIFY(x.f.started);
        insertInstallations(x.f, 100, 300);
        TFbinstalacion &w = *x.window;
        w.RefrescarLista();
        w.Posicionar(3);
        QCOMPARE(w.IdSeleccionado(), 3);
        const QList<Row> shown = gridRows(w);
        QCOMPARE(shown.size(), 304);
        const int gridRow = w.DBGrid1->currentIndex().row();

        {
            WalkWatch watch(w.Sinst, w.DBGrid1->viewport());
            ModalAnswerer answer;
            x.listToFile(answer);
            QVERIFY(answer.allAnswered());
            QVERIFY(watch.walking > 0);
            QCOMPARE(watch.notifications, 0);
            QCOMPARE(watch.paints, 0);
        }
        QCOMPARE(w.IdSeleccionado(), 3);
        QCOMPARE(w.Qinst.recNo(), 2);
        QCOMPARE(w.DBGrid1->currentIndex().row(), gridRow);

        const QString text = testing::pdfText(x.pdfPath());
        QCOMPARE(listedRows(text), shown);
        const int pages = testing::pdfPages(x.pdfPath());
        QVERIFY2(pages >= 5, qPrintable(QString::number(pages)));
        const QStringList sheets = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(sheets.size(), pages);
        for (int page = 1; page <= pages; ++page) {
            const QString &sheet = sheets[page - 1];
            QVERIFY(sheet.contains(QStringLiteral("Listado de instalaciones")));
            QVERIFY(sheet.contains(QStringLiteral("Todas las instalaciones")));
            QVERIFY(sheet.contains(QStringLiteral("Nº Expdte")));
            QVERIFY(sheet.contains(QStringLiteral("Página %1 de %2").arg(page).arg(pages)));
            QCOMPARE(sheet.contains(QStringLiteral("Instalaciones listadas: 304")), page == pages);
            QVERIFY(!listedRows(sheet).isEmpty());
        }
    }

    // 125 and 304 rows, among them expedientes of their column's full length
    // and streets long enough to wrap, in wide letters: every word lies
    // inside its column and its row as the engine laid them out, clear of
    // the other words and of the rules; every row is listed, and the total
    // shares its page with the last rows.
    void longValuesKeepToTheirColumns_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("125") << 125;
        QTest::newRow("304") << 304;
    }
    void longValuesKeepToTheirColumns()
    {
        QFETCH(int, rows);
        ListingFixture x;
        QVERIFY(x.f.started);
        insertInstallations(x.f, 100, rows - 4);
        {
            Session session(x.f.database.path());
            db::executeSql(*session.transaction,
                           QStringLiteral("update INSTALACION set LOCALIZA_CALLE = :C where ID >= 100 and mod(ID, 5) = 0"),
                           {{QStringLiteral("C"), testing::wideText(250)}});
            // Expedientes stay unique: the key ends them.
            db::executeSql(*session.transaction,
                           QStringLiteral("update INSTALACION set EXPEDIENTE = :E || ID where ID >= 100 and mod(ID, 3) = 0"),
                           {{QStringLiteral("E"), testing::wideText(22)}});
            session.transaction->commit();
        }
        TFbinstalacion &w = *x.window;
        w.RefrescarLista();
        const QList<Row> shown = gridRows(w);
        QCOMPARE(shown.size(), rows);

        ModalAnswerer answer;
        x.listToFile(answer);
        QVERIFY(answer.allAnswered());
        const std::vector<testing::PlacedItem> placed = testing::placedItems(w.RVP);
        const testing::PdfWords words = testing::pdfWords(x.pdfPath());
        const int pages = testing::pdfPages(x.pdfPath());
        QCOMPARE(words.pages.size(), pages);
        QCOMPARE(placed.back().page, pages);
        const QStringList faults = testing::layoutFaults(words, placed);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 30).join(QLatin1Char('\n'))));
        // The pages as pictures under the build folder, for a person to look at.
        QCOMPARE(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       x.pdfPath(),
                                                       testing::outputFolder() + QStringLiteral("/listing-%1").arg(rows)}),
                 0);

        const QStringList sheets = testing::pdfText(x.pdfPath()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(sheets.size(), pages);
        const QString all = sheets.join(QLatin1Char('\n'));
        for (const Row &row : shown)
            QVERIFY2(all.contains(QRegularExpression(QStringLiteral("^\\s*%1\\s").arg(row[0]),
                                                     QRegularExpression::MultilineOption)),
                     qPrintable(row[0]));
        // The last page: the last row, then the total.
        const QString &last = sheets.last();
        const qsizetype lastRow = last.indexOf(
            QRegularExpression(QStringLiteral("^\\s*%1\\s").arg(shown.last()[0]), QRegularExpression::MultilineOption));
        QVERIFY2(lastRow >= 0, qPrintable(last));
        QVERIFY(last.indexOf(QStringLiteral("Instalaciones listadas: %1").arg(rows)) > lastRow);
    }

    // The project's failures: nothing is printed, the options dialog never
    // comes, the box says what failed.
    void failuresOfTheProject_data()
    {
        QTest::addColumn<QString>("project"); // empty: no file
        QTest::addColumn<bool>("dialog");     // the options dialog comes first
        QTest::addColumn<QString>("message"); // %1: the project file
        QTest::addColumn<int>("icon");        // the error box, or a plain message box
        QTest::newRow("no file") << QString() << false << QStringLiteral("%1") << int(QMessageBox::Critical);
        QTest::newRow("no Listado")
            << QStringLiteral("<?xml version=\"1.0\"?><project><report name=\"Otro\" fullName=\"Otro listado\">"
                              "<summary height=\"5\"/></report></project>")
            << false << kNotLocated << int(QMessageBox::Critical);
        QTest::newRow("run fails")
            << QStringLiteral("<?xml version=\"1.0\"?><project><report name=\"listado\"><detail connection=\"RVqlinst\" "
                              "height=\"5\"><field x=\"0\" y=\"0\" width=\"20\" height=\"5\" name=\"TITULAR\"/></detail>"
                              "</report></project>")
            << true << kNotRun << int(QMessageBox::NoIcon);
    }
    void failuresOfTheProject()
    {
        QFETCH(QString, project);
        QFETCH(bool, dialog);
        QFETCH(QString, message);
        QFETCH(int, icon);
        ListingFixture x;
        QVERIFY(x.f.started);
        const QString file = x.folder.filePath(QStringLiteral("Listado.rav"));
        if (project.isEmpty())
            QVERIFY(QFile::remove(file));
        else
            x.writeProject(project);
        x.window->Posicionar(2);

        ModalAnswerer answer;
        if (dialog)
            x.chooseFile(answer);
        answer.acknowledge();
        x.window->Imprimir->click();
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), dialog ? 2 : 1);
        const ModalAnswerer::Seen &box = answer.seen().last();
        QVERIFY2(box.text.contains(message == QLatin1String("%1") ? file : message), qPrintable(box.text));
        QCOMPARE(box.icon, icon);
        if (message == kNotRun)
            QCOMPARE(box.text, kNotRun);
        QVERIFY(!QFile::exists(x.pdfPath()));
        QVERIFY(x.window->isVisible());
        QCOMPARE(x.window->IdSeleccionado(), 2);
    }

    // On a full disk the listing is not written: the failure is told (the
    // window's own message), the earlier listing of that name keeps its
    // bytes, and no temporary file stays behind.
    void aFullDiskLeavesTheEarlierListing()
    {
        testing::SmallDisk disk;
        if (!disk.unavailable().isEmpty())
            QSKIP(qPrintable(disk.unavailable()));
        ListingFixture x;
        QVERIFY(x.f.started);
        const QString path = disk.filePath(QStringLiteral("listado.pdf"));
        const QByteArray earlier = "%PDF-1.4 el listado de ayer\n" + QByteArray(2000, 'l');
        QVERIFY(disk.write(QStringLiteral("listado.pdf"), earlier));
        QVERIFY(disk.fill(4096));
        const QStringList files = disk.entries();

        QString question;
        ModalAnswerer answer;
        answer.then([path, &question](QWidget *modal) {
            modal->findChild<QRadioButton *>(QStringLiteral("fileRadio"))->click();
            modal->findChild<QLineEdit *>(QStringLiteral("fileEdit"))->setText(path);
            ModalAnswerer::answerNested([&question](QWidget *box) {
                question = static_cast<QMessageBox *>(box)->text();
                ModalAnswerer::pressButton(box, QStringLiteral("Sí")); // replace it
            });
            ModalAnswerer::pressButton(modal, QStringLiteral("Aceptar"));
        });
        answer.acknowledge();
        x.window->Imprimir->click();
        QVERIFY(answer.allAnswered());
        QCOMPARE(question, QStringLiteral("El archivo %1 ya existe. ¿Desea reemplazarlo?").arg(path));
        QCOMPARE(answer.texts().mid(1), QStringList{kNotRun});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        QCOMPARE(disk.entries(), files);
        QVERIFY(x.window->isVisible());
    }

    // Cancel in "Opciones" produces nothing: no status, no preview, no file.
    void cancelProducesNothing()
    {
        ListingFixture x;
        QVERIFY(x.f.started);
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Opciones"));
            QVERIFY(modal->findChild<QRadioButton *>(QStringLiteral("previewRadio"))->isChecked());
            modal->findChild<QRadioButton *>(QStringLiteral("fileRadio"))->click();
            modal->findChild<QLineEdit *>(QStringLiteral("fileEdit"))->setText(x.pdfPath());
            ModalAnswerer::pressButton(modal, QStringLiteral("Cancelar"));
        });
        x.window->Imprimir->click();
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 1);
        QVERIFY(!QFile::exists(x.pdfPath()));
    }

    // The preselected preview: "Estado del informe" while the pages are
    // made, then "Visualizar" at 100 %, the first page on show.
    void thePreview()
    {
        ListingFixture x;
        QVERIFY(x.f.started);
        insertInstallations(x.f, 100, 60);
        x.window->RefrescarLista();
        QString statusTitle;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<report::StatusWindow *>(widget) && widget->isVisible())
                    statusTitle = widget->windowTitle();
            }
        });
        int pages = 0;
        ModalAnswerer answer;
        answer.then([&](QWidget *modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Opciones"));
            watch.start();
            ModalAnswerer::pressButton(modal, QStringLiteral("Aceptar"));
        });
        answer.then([&](QWidget *modal) {
            auto *preview = qobject_cast<report::PreviewWindow *>(modal);
            QVERIFY(preview);
            QCOMPARE(preview->windowTitle(), QStringLiteral("Visualizar"));
            pages = preview->pageCount();
            const QString folder = testing::outputFolder();
            preview->grab().save(folder + QStringLiteral("/listado-preview-page1.png"));
            preview->showPage(pages);
            preview->grab().save(folder + QStringLiteral("/listado-preview-last.png"));
            preview->close();
        });
        x.window->Imprimir->click();
        QVERIFY(answer.allAnswered());
        QCOMPARE(statusTitle, QStringLiteral("Estado del informe"));
        QVERIFY(pages >= 2);
        QCOMPARE(x.window->RvSystem1.jobTitle, QStringLiteral("Informe"));
    }
};

QTEST_MAIN(WindowsListadoTest)
#include "tst_windows_listado.moc"
