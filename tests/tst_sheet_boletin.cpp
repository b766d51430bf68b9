// The installation sheet (ImprimirBoletin) over a real database and the
// project file reports/VoltaneraIEE.rav: the PDF of e-mail mode read back
// with pdftotext, the confirmation window, the date stamp and the sent
// lock, print mode through the output options dialog and the preview, the
// failures of every step, and the data set restored after each of them.
#include "data/SheetWindows.h"
#include "platform/Error.h"
#include "platform/identity/Version.h"
#include "platform/report/OutputOptionsDialog.h"
#include "platform/report/Outputs.h"
#include "platform/report/ReportRun.h"
#include "platform/report/PreviewWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBText.h"
#include "sheet/SheetMessage.h"
#include "sheet/SheetWindowsOnScreen.h"
#include "sheet/Uconfirmacion.h"
#include "tests/support/ArchivalCheck.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PdfText.h"
#include "tests/support/ReportLayoutCheck.h"
#include "tests/support/TempFiles.h"
#include "tests/support/DatosRules.h"
#include "tests/support/TestOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using testing::DatosFixture;
using testing::ModalAnswerer;
using testing::Session;

namespace {

const QString kEnviada = u"No es posible modificar los registros de una instalacion enviada"_s;
const QString kNoLocalizado = u"No se ha podido localizar el informe"_s;
const QString kReportsFolder = QStringLiteral(VOLTANERA_REPORTS_DIR);

using testing::outputFolder;

// Each page of a PDF as a PNG under the build folder, for a person to look at.
void savePages(const QString &pdf, const QString &stem)
{
    QProcess process;
    process.start(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"80"_s, pdf, outputFolder() + u"/"_s + stem});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
}

// The windows the routine opens, the real ones: the confirmation window is
// answered by each test, each Ferror is read and closed as a user would.
// Only the sending is recorded (the e-mail window has its own suite).
class SheetWindowsUnderTest : public SheetWindowsOnScreen {
public:
    using SheetWindowsOnScreen::SheetWindowsOnScreen;

    void showFailure(const QString &message) override
    {
        ModalAnswerer answerer;
        answerer.then([this](QWidget *modal) {
            if (failures.isEmpty())
                modal->grab().save(outputFolder() + u"/sheet-error.png"_s);
            const auto *box = modal->findChild<QPlainTextEdit *>(u"error"_s);
            failures.append(modal->objectName() == u"Ferror"_s && modal->windowTitle() == u"ERROR"_s && box
                                ? box->toPlainText()
                                : u"(not Ferror) "_s + modal->objectName());
            ModalAnswerer::pressButton(modal, u"&Cerrar"_s);
        });
        SheetWindowsOnScreen::showFailure(message);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Each Ferror lives for one use.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->objectName() == u"Ferror"_s)
                failures.append(u"Ferror left behind"_s);
    }
    void sendSheet(TDatos &datos, const QString &impresos) override
    {
        // What the e-mail window relies on: the data set on the installation,
        // the file written.
        const QString expediente = datos.DSinstalacionEXPEDIENTE->asString();
        sendings.append(expediente);
        fileExistedWhenSent = QFile::exists(impresos + u"/Exp"_s + expediente + u".pdf"_s);
        if (whileSending)
            whileSending(datos);
    }

    std::function<void(TDatos &)> whileSending; // the data module as the sheet was written
    QStringList failures;
    QStringList sendings;
    bool fileExistedWhenSent = false;
};

// Gives every text and real column of a table's rows (those the condition
// selects) a value of its full length, and the integer columns named; the
// keys, references and one-letter flags the program reads stay. The values
// given, by column.
QMap<QString, QString> fillColumns(db::Transaction &transaction, const QString &table, const QString &where,
                                   const QStringList &integers = {}, const QStringList &kept = {})
{
    enum { Integer = 8, Double = 27, VarChar = 37 };
    db::Statement columns(transaction);
    columns.prepare(u"select trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, coalesce(f.RDB$CHARACTER_LENGTH, 0) "
                    "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                    "where rf.RDB$RELATION_NAME = '%1' order by rf.RDB$FIELD_POSITION"_s.arg(table));
    columns.execute();
    QStringList assignments;
    QVariantMap params;
    QMap<QString, QString> values;
    while (columns.fetch()) {
        const QString name = columns.value(0).toString();
        const int type = columns.value(1).toInt();
        QVariant value;
        if (type == VarChar && !kept.contains(name))
            value = testing::wideText(columns.value(2).toInt());
        else if (type == Double)
            value = 987654321.125;
        else if (type == Integer && integers.contains(name))
            value = 2147483647;
        if (!value.isValid())
            continue;
        assignments << u"%1 = :%1"_s.arg(name);
        params.insert(name, value);
        values.insert(name, value.toString());
    }
    db::executeSql(transaction, u"update %1 set %2 where %3"_s.arg(table, assignments.join(u", "_s), where), params);
    return values;
}

// The values of a row ("a|b|c", empty ones left out) as words in their
// order on one line of pdftotext's layout.
QRegularExpression onOneLine(const QString &values)
{
    QStringList parts = values.split(u'|');
    parts.removeAll(QString());
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(u"(^|\\s)"_s + parts.join(u"[ ]+"_s) + u"(\\s|$)"_s, QRegularExpression::MultilineOption);
}

int allRows(db::DataSet &dataSet)
{
    while (dataSet.fetchMore(1000)) {
    }
    return dataSet.recordCount();
}

} // namespace

class TestSheetBoletin : public QObject {
    Q_OBJECT

    std::unique_ptr<DatosFixture> f_;
    std::unique_ptr<SheetWindowsUnderTest> windows_;
    std::unique_ptr<QTemporaryDir> dir_;
    int installations_ = 0;

    TDatos &d() { return *f_->datos; }
    QString impresos() const { return dir_->filePath(u"Impresos"_s); }
    QString pdfOf(const QString &expediente) const { return impresos() + u"/Exp"_s + expediente + u".pdf"_s; }
    QVariant fecha() { return d().DSinstalacion.fieldByName(u"FECHA"_s).value(); }
    int currentId() { return d().DSinstalacion.fieldByName(u"ID"_s).asInteger(); }

    void standOn(int id) { QVERIFY(d().DSinstalacion.locate(u"ID"_s, id)); }

    // After the routine the list holds every installation again, on this one.
    void checkRestored(int id)
    {
        QVERIFY(d().DSinstalacion.active());
        QCOMPARE(d().DSinstalacion.sql.value(1), QString());
        QCOMPARE(allRows(d().DSinstalacion), installations_);
        QCOMPARE(currentId(), id);
        QVERIFY(!d().Qinstalador.active());
        // The details follow the installation again.
        for (int row = 0; row < allRows(d().DSderivaciones); ++row)
            QCOMPARE(d().DSderivaciones.fieldByName(u"INSTALACION"_s).valueAt(row).toInt(), id);
    }

    // Runs e-mail mode, answering the confirmation with this action.
    void mail(const std::function<void(QWidget *)> &answer)
    {
        ModalAnswerer answerer;
        answerer.then(answer);
        d().ImprimirBoletin(u"email"_s);
        QVERIFY(answerer.allAnswered());
    }
    static void pressSi(QWidget *modal) { ModalAnswerer::pressButton(modal, u"&Si"_s); }

    // The data module started again, as the program would be, to read what
    // the test wrote behind it (the lookups are read once, at the start).
    void restartDataModule()
    {
        windows_.reset();
        f_->datos.reset();
        f_->datos = std::make_unique<TDatos>(
            f_->settings, f_->view, [](db::LoginRequest &) { return true; }, DatosFixture::defaultKey());
        QVERIFY(f_->datos->DataModuleCreate());
        windows_ = std::make_unique<SheetWindowsUnderTest>(d());
        d().useSheetWindows(*windows_);
        installations_ = allRows(d().DSinstalacion);
    }

    // A project file of our own in a folder of its own, as Directory.
    void useProject(const QByteArray &contents)
    {
        const QString folder = dir_->filePath(u"programa"_s);
        QDir().mkpath(folder);
        QFile file(folder + u"/VoltaneraIEE.rav"_s);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        f_->settings.Directory = folder;
    }

private slots:
    void init()
    {
        f_ = std::make_unique<DatosFixture>();
        QVERIFY(f_->started);
        dir_ = std::make_unique<QTemporaryDir>();
        QDir().mkpath(impresos());
        f_->settings.Directory = kReportsFolder;
        f_->settings.Impresos = impresos();
        windows_ = std::make_unique<SheetWindowsUnderTest>(d());
        d().useSheetWindows(*windows_);
        installations_ = allRows(d().DSinstalacion);
        QVERIFY(installations_ > 1);
    }
    void cleanup()
    {
        ui::destroyOwnedWindows();
        windows_.reset();
        f_.reset();
    }

    void emailWritesTheSheetAtItsPathAndReplacesIt()
    {
        standOn(1);
        Session session(f_->database.path());
        const QString expediente = d().DSinstalacionEXPEDIENTE->asString();
        QString title, asked, manager;
        int rowsWhileAsking = 0;
        QWidget *focused = nullptr;
        TFconfirmacion *window = nullptr;
        mail([&](QWidget *modal) {
            window = qobject_cast<TFconfirmacion *>(modal);
            title = modal->windowTitle();
            // The window shows the installation while the list holds it alone.
            rowsWhileAsking = d().DSinstalacion.recordCount();
            if (window) {
                asked = window->DBText1->text();
                manager = window->DBText2->text();
                focused = window->focusWidget();
                window->grab().save(outputFolder() + u"/sheet-confirmacion.png"_s);
            }
            pressSi(modal);
        });
        QVERIFY(window);
        QCOMPARE(title, u"Confirmación"_s);
        QCOMPARE(rowsWhileAsking, 1);
        QCOMPARE(focused, window->BitBtn1);
        QCOMPARE(asked, expediente);
        QCOMPARE(manager, testing::stored(session, u"select NOMBRE from GESTORES g join INSTALACION i on i.GESTOR = g.ID where i.ID = 1"_s).toString());
        QCOMPARE(windows_->failures, QStringList());
        QCOMPARE(windows_->sendings, QStringList{expediente});
        QVERIFY(windows_->fileExistedWhenSent);
        checkRestored(1);
        // The date of today, stored, without a time.
        QCOMPARE(fecha().toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(testing::stored(session, u"select FECHA from INSTALACION where ID = 1"_s).toDateTime(),
                 QDateTime(QDate::currentDate(), QTime(0, 0)));

        const QString pdf = pdfOf(expediente);
        const QString text = testing::pdfText(pdf);
        QVERIFY2(!text.isEmpty(), qPrintable(pdf));
        savePages(pdf, u"sheet-demo"_s);
        const auto value = [&](const QString &sql) { return testing::stored(session, sql).toString(); };
        for (const QString &expected :
             {expediente, value(u"select SOLICITANTE_NOMBRE from INSTALACION where ID = 1"_s),
              value(u"select SOLICITANATE_NIF from INSTALACION where ID = 1"_s),
              value(u"select LOCALIZA_CALLE from INSTALACION where ID = 1"_s),
              value(u"select LOCALIZA_CODIGO_POSTAL from INSTALACION where ID = 1"_s),
              value(u"select NOMBRE_PROVINCIA from SIGDAT_PROVINCIA p join INSTALACION i on i.LOCALIZA_CODIGO_PROVINCIA = p.CODIGO_PROVINCIA where i.ID = 1"_s),
              value(u"select NOMBRE from INSTALADOR where ID = 1"_s), value(u"select CARNET from INSTALADOR where ID = 1"_s),
              value(u"select NOMBRE from GESTORES where ID = 1"_s), u"BOLETÍN DE LA INSTALACIÓN DE ENLACE"_s,
              u"Impreso el "_s + QDate::currentDate().toString(u"dd/MM/yyyy"_s)})
            QVERIFY2(text.contains(expected), qPrintable(expected));

        // Every cabinet: its columns, cells and circuit on one line.
        const QStringList cabinets = testing::storedColumn(
            session, u"select N_COLUMNAS || ' ' || N_CELDAS || ' ' || N_CIRCUITO from INSTALACION_ARMARIO where INSTALACION = 1"_s);
        QCOMPARE(cabinets.size(), 3);
        for (const QString &cabinet : cabinets) {
            const QStringList parts = cabinet.split(u' ');
            QVERIFY2(text.contains(QRegularExpression(u"\\s"_s + parts.join(u"\\s+"_s) + u"\\s*\\n"_s)), qPrintable(cabinet));
        }
        // Every derivation: floor, door, column and cell in their order.
        const QStringList derivations = testing::storedColumn(
            session, u"select coalesce(PLANTA, '') || '|' || coalesce(PUERTA, '') || '|' || N_COLUMNA || '|' || N_CELDA "
                     "from INSTALACION_DERIVACIONES where INSTALACION = 1"_s);
        QCOMPARE(derivations.size(), 8);
        for (const QString &derivation : derivations) {
            QVERIFY2(text.contains(onOneLine(derivation)), qPrintable(derivation));
        }

        // A second run replaces the file.
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("not a sheet");
        old.close();
        mail(pressSi);
        QVERIFY(testing::pdfText(pdf).contains(expediente));
        QCOMPARE(QDir(impresos()).entryList(QDir::Files), QStringList{QFileInfo(pdf).fileName()});
        checkRestored(1);
    }

    // The sheet's PDF is archival: PDF/A-1b, saying which installation it
    // is, whose and where, and what made it.
    void theSheetIsArchival()
    {
        standOn(1);
        Session session(f_->database.path());
        const QString expediente = d().DSinstalacionEXPEDIENTE->asString();
        mail(pressSi);
        QCOMPARE(windows_->failures, QStringList());
        const auto value = [&](const QString &sql) { return testing::stored(session, sql).toString(); };
        // The location as the e-mail's body says it.
        const QString location = sheet::sheetMessage(d(), impresos()).body.value(4).mid(14);
        QVERIFY2(location.contains(value(u"select LOCALIZA_CALLE from INSTALACION where ID = 1"_s)) &&
                     location.endsWith(u"("_s + value(u"select LOCALIZA_CODIGO_POSTAL from INSTALACION where ID = 1"_s) +
                                       u")"_s),
                 qPrintable(location));
        const QStringList faults = testing::archivalFaults(
            pdfOf(expediente), {u"Boletín de la instalación "_s + expediente,
                                value(u"select NOMBRE from INSTALADOR where ID = 1"_s), location, u"VoltaneraIEE "_s + QLatin1String(identity::kVersion)});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void answersOtherThanSiWriteNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("&No") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }
    void answersOtherThanSiWriteNothing()
    {
        QFETCH(int, answer);
        standOn(2);
        const QVariant before = fecha();
        mail([answer](QWidget *modal) {
            if (answer == 0)
                ModalAnswerer::pressButton(modal, u"&No"_s);
            else if (answer == 1)
                QTest::keyClick(modal, Qt::Key_Escape);
            else
                modal->close();
        });
        QCOMPARE(fecha(), before);
        QVERIFY(QDir(impresos()).isEmpty());
        QVERIFY(windows_->sendings.isEmpty());
        QVERIFY(windows_->failures.isEmpty());
        checkRestored(2);
    }

    void confirmationAnswers()
    {
        auto *window = ui::windowByName<TFconfirmacion>(u"Fconfirmacion"_s);
        QCOMPARE(window->size(), QSize(365, 88));
        QVERIFY(window->BitBtn1->isDefault());
        const std::pair<std::function<void()>, int> cases[] = {
            {[window] { window->BitBtn1->click(); }, TFconfirmacion::Si},
            {[window] { window->BitBtn2->click(); }, TFconfirmacion::No},
            {[window] { QTest::keyClick(window, Qt::Key_Escape); }, TFconfirmacion::No},
            {[window] { window->close(); }, TFconfirmacion::Cancelar},
        };
        for (const auto &[act, expected] : cases) {
            ModalAnswerer answerer;
            answerer.then([&](QWidget *) { act(); });
            QCOMPARE(ui::showModal(window), expected);
        }
        // Kept for the rest of the run: found again by its name.
        QCOMPARE(ui::windowByName<TFconfirmacion>(u"Fconfirmacion"_s), window);
    }

    void sentInstallationIsRefusedAtTheStamp()
    {
        standOn(3);
        d().markSent(true);
        const QVariant before = fecha();
        const QString expediente = d().DSinstalacionEXPEDIENTE->asString();
        mail(pressSi);
        QCOMPARE(windows_->failures, QStringList{kEnviada});
        QVERIFY(windows_->sendings.isEmpty());
        QVERIFY(!QFile::exists(pdfOf(expediente)));
        QCOMPARE(fecha(), before);
        checkRestored(3);
        QCOMPARE(d().DSinstalacion.state(), db::DataSetState::Browse);
    }

    // Installation 4 with 40 more derivations, 45 in all: the table goes on
    // under its titles on the next page, every derivation is on the sheet,
    // and the sheet takes no more than three pages.
    void longDerivationTableRunsOntoTheNextPage()
    {
        standOn(4);
        Session session(f_->database.path());
        for (int i = 1; i <= 40; ++i)
            db::executeSql(*session.transaction,
                           u"insert into INSTALACION_DERIVACIONES (ID, INSTALACION, TIPO_SUMINISTRO, ESCALERA, PLANTA, PUERTA, "
                           "N_COLUMNA, N_CELDA, SECCION_FUERZA, SECCION_NEUTRO, SECCION_TIERRA, OBSERVACIONES) values "
                           "(gen_id(INSTALACION_DERIVACION, 1), 4, 1, 'E', :P, :D, 'C9', :C, 10, 10, 10, :O)"_s,
                           {{u"P"_s, u"P%1"_s.arg(i)}, {u"D"_s, u"PTA%1"_s.arg(i)}, {u"C"_s, QString::number(100 + i)},
                            {u"O"_s, i % 7 == 0 ? u"VIVIENDA CON UNA OBSERVACIÓN LARGA QUE OCUPA MÁS DE UNA LÍNEA EN LA TABLA"_s : QString()}});
        session.transaction->commit();
        d().reopenDetail(d().DSderivaciones);
        const QString expediente = d().DSinstalacionEXPEDIENTE->asString();
        mail(pressSi);
        QVERIFY(windows_->failures.isEmpty());
        const QString pdf = pdfOf(expediente);
        const int pageCount = testing::pdfPages(pdf);
        QVERIFY2(pageCount >= 2 && pageCount <= 3, qPrintable(QString::number(pageCount)));
        savePages(pdf, u"sheet-45-derivations"_s);
        const QStringList pages = testing::pdfText(pdf).split(u'\f');
        const QString all = pages.join(u'\n');
        // Every derivation: its stair, floor, door, column and cell in their order on one line.
        Session reading(f_->database.path());
        const QStringList derivations = testing::storedColumn(
            reading, u"select coalesce(ESCALERA, '') || '|' || coalesce(PLANTA, '') || '|' || coalesce(PUERTA, '') || '|' "
                     "|| N_COLUMNA || '|' || N_CELDA from INSTALACION_DERIVACIONES where INSTALACION = 4"_s);
        QCOMPARE(derivations.size(), 45);
        for (const QString &derivation : derivations)
            QVERIFY2(all.contains(onOneLine(derivation)), qPrintable(derivation));
        // The table goes on under its own titles on the next page.
        int withTitles = 0;
        for (const QString &page : pages)
            withTitles += page.contains(u"DERIVACIONES INDIVIDUALES"_s) ? 1 : 0;
        QVERIFY(withTitles >= 2);
        QVERIFY(pages.value(1).contains(expediente)); // the header on every page
        checkRestored(4);
    }

    // Every column of an installation, its installer, manager, cabinets and
    // derivations at its full length in wide letters. Each word of the sheet
    // lies inside the item whose box holds it as the engine laid the sheet
    // out, clear of every other word, of every frame's border and rule, on
    // its page; and every letter of every value is printed.
    void fullLengthValuesStayInTheirBoxes()
    {
        QMap<QString, QString> values;
        {
            Session session(f_->database.path());
            db::Transaction &transaction = *session.transaction;
            // The place codes are references to the place names.
            values.insert(fillColumns(transaction, u"INSTALACION"_s, u"ID = 1"_s, {},
                                      {u"LOCALIZA_CODIGO_PROVINCIA"_s, u"LOCALIZA_CODIGO_MUNICIPIO"_s,
                                       u"LOCALIZA_COD_ENTIDAD_POBLAC"_s}));
            values.insert(fillColumns(transaction, u"INSTALACION_ARMARIO"_s, u"INSTALACION = 1"_s,
                                      {u"N_COLUMNAS"_s, u"N_CELDAS"_s, u"N_CIRCUITO"_s}));
            values.insert(fillColumns(transaction, u"INSTALACION_DERIVACIONES"_s, u"INSTALACION = 1"_s));
            // The mail settings are read when the sheet is sent, not printed.
            values.insert(fillColumns(transaction, u"INSTALADOR"_s, u"1 = 1"_s, {},
                                      {u"SMTP_SERVIDOR"_s, u"SMTP_USUARIO"_s, u"SMTP_CLAVE"_s}));
            const auto manager = fillColumns(transaction, u"GESTORES"_s, u"ID = (select GESTOR from INSTALACION where ID = 1)"_s);
            values.insert(u"Ngestor"_s, manager.value(u"NOMBRE"_s));
            values.insert(u"correogestor"_s, manager.value(u"EMAIL"_s));
            transaction.commit();
        }
        restartDataModule();
        standOn(1);
        const QString expediente = d().DSinstalacionEXPEDIENTE->asString();
        QCOMPARE(expediente, testing::wideText(25));
        std::vector<testing::PlacedItem> placed;
        windows_->whileSending = [&placed](TDatos &datos) { placed = testing::placedItems(datos.RVP); };
        mail(pressSi);
        QCOMPARE(windows_->failures, QStringList());
        const QString pdf = pdfOf(expediente);
        savePages(pdf, u"sheet-full-length"_s);

        const testing::PdfWords words = testing::pdfWords(pdf);
        QCOMPARE(words.pages.size(), testing::pdfPages(pdf));
        QVERIFY(!placed.empty());
        QCOMPARE(placed.back().page, words.pages.size());
        const QStringList faults = testing::layoutFaults(words, placed);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 30).join(u'\n')));

        // Nothing cut off: as many wide letters as the items placed hold.
        const auto wide = [](const QString &text) { return text.count(u'W') + text.count(u'Ñ'); };
        qsizetype expected = 0, printed = 0;
        for (const testing::PlacedItem &item : placed) {
            if (item.kind == report::ItemKind::Field)
                expected += wide(values.value(item.name));
            else if (item.kind == report::ItemKind::Text)
                expected += wide(item.name);
        }
        for (const testing::PdfWord &word : words.words)
            printed += wide(word.text);
        QVERIFY(expected > 25 * 10);
        QCOMPARE(printed, expected);
        checkRestored(1);
    }

    void printModePreselectsThePreview()
    {
        standOn(1);
        const QVariant before = fecha();
        int previewPages = 0;
        ModalAnswerer answerer;
        QString dialogTitle, previewTitle;
        bool previewChosen = false, othersOffered = false;
        int rowsWhileAsking = 0;
        answerer.then([&](QWidget *modal) {
            dialogTitle = modal->windowTitle();
            if (qobject_cast<report::OutputOptionsDialog *>(modal)) {
                previewChosen = modal->findChild<QRadioButton *>(u"previewRadio"_s)->isChecked();
                othersOffered = modal->findChild<QRadioButton *>(u"printerRadio"_s)->isEnabled() &&
                                modal->findChild<QRadioButton *>(u"fileRadio"_s)->isEnabled();
                modal->grab().save(outputFolder() + u"/sheet-output-options.png"_s);
            }
            rowsWhileAsking = d().DSinstalacion.recordCount();
            ModalAnswerer::pressButton(modal, u"Aceptar"_s);
        });
        answerer.then([&](QWidget *modal) {
            previewTitle = modal->windowTitle();
            if (auto *label = modal->findChild<QLabel *>(u"pageLabel"_s))
                previewPages = label->text().section(u' ', -1).toInt();
            modal->grab().save(outputFolder() + u"/sheet-preview.png"_s);
            if (auto *close = modal->findChild<QToolButton *>(u"closeButton"_s))
                close->click();
            else
                modal->close();
        });
        d().ImprimirBoletin(u"impreso"_s);
        QVERIFY(answerer.allAnswered());
        QCOMPARE(dialogTitle, u"Output Options"_s);
        QVERIFY(previewChosen);
        QVERIFY(othersOffered);
        QCOMPARE(rowsWhileAsking, 1);
        QCOMPARE(previewTitle, u"Report Preview"_s);
        QVERIFY(previewPages >= 1);
        QCOMPARE(fecha(), before);
        QVERIFY(windows_->failures.isEmpty());
        checkRestored(1);
    }

    void printModeCancelledProducesNothing()
    {
        standOn(4);
        ModalAnswerer answerer;
        answerer.press(u"Cancelar"_s);
        d().ImprimirBoletin(u"cualquier otro"_s); // anything but "email" prints
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(windows_->failures.isEmpty());
        checkRestored(4);
    }

    void printModeKeepsWhatAnEmailRunLeft()
    {
        standOn(1);
        mail(pressSi);
        // Print mode sets only the destination and the dialog; the PDF
        // settings stay for the dialog's file choice.
        ModalAnswerer answerer;
        bool previewChosen = false;
        answerer.then([&](QWidget *modal) {
            previewChosen = modal->findChild<QRadioButton *>(u"previewRadio"_s)->isChecked();
            ModalAnswerer::pressButton(modal, u"Cancelar"_s);
        });
        d().ImprimirBoletin(u"impreso"_s);
        QVERIFY(answerer.allAnswered());
        QVERIFY(previewChosen);
        QCOMPARE(d().RvSystem1.renderer, &d().RvRenderPDF1);
        QCOMPARE(d().RvSystem1.outputFileName, pdfOf(d().DSinstalacionEXPEDIENTE->asString()));
    }

    // Through the real print queue where the test services run one;
    // otherwise the sheet goes to a QPrinter writing a file.
    void printsThroughThePrinter()
    {
        const QString printer = qEnvironmentVariable("VOLTANERAIEE_TEST_PRINTER");
        const QString output = qEnvironmentVariable("VOLTANERAIEE_TEST_PRINTER_OUTPUT");
        standOn(1);
        const QString expediente = d().DSinstalacionEXPEDIENTE->asString();
        if (printer.isEmpty()) {
            d().RVP.projectFile = kReportsFolder + u"/VoltaneraIEE.rav"_s;
            d().RVP.open();
            d().RVP.selectReport(u"Boletín de la instalación"_s, kNoLocalizado);
            QPrinter toFile(QPrinter::HighResolution);
            report::configurePrinter(toFile, d().RvSystem1);
            QCOMPARE(toFile.docName(), u"Imprimir informe"_s);
            const QString path = dir_->filePath(u"impresora.pdf"_s);
            toFile.setOutputFormat(QPrinter::PdfFormat);
            toFile.setOutputFileName(path);
            report::ReportRun run(*d().RVP.selectedReport(), [this](const QString &name) { return d().RVP.connection(name); });
            QVERIFY(report::printReport(run, toFile, {}) >= 1);
            QVERIFY(testing::pdfText(path).contains(expediente));
            return;
        }
        d().RvSystem1.printerName = printer;
        d().RvSystem1.jobTitle = u"Boletin %1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        const QStringList before = QDir(output).entryList({u"*.pdf"_s}, QDir::Files);
        ModalAnswerer answerer;
        answerer.then([&](QWidget *modal) {
            modal->findChild<QRadioButton *>(u"printerRadio"_s)->click();
            ModalAnswerer::pressButton(modal, u"Aceptar"_s);
        });
        d().ImprimirBoletin(u"impreso"_s);
        QVERIFY(answerer.allAnswered());
        QVERIFY(windows_->failures.isEmpty());
        const QString stem = QString(d().RvSystem1.jobTitle).replace(u' ', u'_');
        QString produced;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &name : QDir(output).entryList({u"*.pdf"_s}, QDir::Files)) {
                    if (!before.contains(name) && name.startsWith(stem))
                        produced = QDir(output).filePath(name);
                }
                return !produced.isEmpty() && testing::pdfPages(produced) > 0;
            }(),
            60000);
        checkRestored(1);
    }

    // Failures before the data set is touched go to the caller and leave it be.
    void preparationFailuresGoToTheCaller_data()
    {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QByteArray() << u"No existe el proyecto de informes"_s;
        QTest::newRow("malformed") << QByteArray("<project><report name=\"x\"") << u"no es válido"_s;
        QTest::newRow("report not found")
            << QByteArray("<project><report name=\"Listado\" fullName=\"Listado de instalaciones\">"
                          "<page/></report></project>")
            << kNoLocalizado;
    }
    void preparationFailuresGoToTheCaller()
    {
        QFETCH(QByteArray, project);
        QFETCH(QString, message);
        if (project.isEmpty())
            f_->settings.Directory = dir_->filePath(u"no-existe"_s);
        else
            useProject(project);
        standOn(2);
        const QString refusal = testing::refusal([&] { d().ImprimirBoletin(u"email"_s); });
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        if (project.isEmpty())
            QVERIFY(refusal.contains(dir_->filePath(u"no-existe/VoltaneraIEE.rav"_s)));
        QVERIFY(windows_->failures.isEmpty());
        QCOMPARE(allRows(d().DSinstalacion), installations_);
        QCOMPARE(currentId(), 2);
    }

    void unpostableInstallationStopsEverything()
    {
        d().DSinstalacion.insert();
        const QString refusal = testing::refusal([&] { d().ImprimirBoletin(u"impreso"_s); });
        QCOMPARE(refusal, u"El Expediente debe tener un valor"_s);
        QCOMPARE(d().DSinstalacion.state(), db::DataSetState::Insert);
        QVERIFY(d().DSinstalacion.sql.value(1).isEmpty());
        QVERIFY(!d().RVP.isOpen());
    }

    // Failures of the output are shown in Ferror; the list comes back.
    void outputFailuresAreShown_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("unknown field") << 0 << u"NO_EXISTE"_s << true;
        QTest::newRow("Impresos missing") << 1 << u"No se puede escribir el archivo"_s << true;
        // A folder where the file goes: refused as such, neither replaced nor written into.
        QTest::newRow("a folder in the file's place") << 2 << u"en su lugar hay algo que no es un archivo"_s << true;
        QTest::newRow("Impresos a file") << 3 << u"No se puede escribir el archivo"_s << true;
    }
    void outputFailuresAreShown()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        QFETCH(bool, stamped);
        standOn(4);
        const QString expediente = d().DSinstalacionEXPEDIENTE->asString();
        switch (failure) {
        case 0: {
            QFile real(kReportsFolder + u"/VoltaneraIEE.rav"_s);
            QVERIFY(real.open(QIODevice::ReadOnly));
            useProject(real.readAll().replace("name=\"CARNET\"", "name=\"NO_EXISTE\""));
            break;
        }
        case 1:
            f_->settings.Impresos = dir_->filePath(u"no-existe"_s);
            break;
        case 2:
            QVERIFY(QDir().mkpath(pdfOf(expediente))); // a folder where the file goes
            break;
        case 3:
            testing::writeFile(*dir_, u"fichero"_s, "x");
            f_->settings.Impresos = dir_->filePath(u"fichero"_s);
            break;
        }
        mail(pressSi);
        QCOMPARE(windows_->failures.size(), 1);
        QVERIFY2(windows_->failures.first().contains(message), qPrintable(windows_->failures.first()));
        if (failure == 0)
            QVERIFY(windows_->failures.first().contains(u"RVDinstalador"_s));
        QVERIFY(windows_->sendings.isEmpty());
        // The date stamped before the file stays.
        QCOMPARE(fecha().toDateTime() == QDateTime(QDate::currentDate(), QTime(0, 0)), stamped);
        checkRestored(4);
    }

    void expedienteThatWouldLeaveTheFolderIsRefused()
    {
        standOn(1);
        Session session(f_->database.path());
        db::executeSql(*session.transaction, u"update INSTALACION set EXPEDIENTE = '../../fuera' where ID = 1"_s);
        session.transaction->commit();
        mail(pressSi);
        QCOMPARE(windows_->failures.size(), 1);
        QVERIFY2(windows_->failures.first().contains(u"../../fuera"_s), qPrintable(windows_->failures.first()));
        QVERIFY(!QFile::exists(dir_->filePath(u"fuera.pdf"_s)));
        QVERIFY(!QFile::exists(dir_->filePath(u"Expfuera.pdf"_s)));
        checkRestored(1);
    }
};

QTEST_MAIN(TestSheetBoletin)
#include "tst_sheet_boletin.moc"
