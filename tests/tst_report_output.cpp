// The report engine's outputs over a real database: a PDF file read back
// with pdftotext, the output options dialog, the status and preview windows,
// and printing through the real print queue (CUPS with cups-pdf) where the
// test services started one.
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/report/DataConnection.h"
#include "platform/report/OutputOptionsDialog.h"
#include "platform/report/Outputs.h"
#include "platform/report/PdfRenderer.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/ProjectFile.h"
#include "platform/report/ReportProject.h"
#include "platform/report/ReportRun.h"
#include "platform/report/ReportSystem.h"
#include "platform/report/StatusWindow.h"
#include "platform/report/WholeFile.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PdfText.h"
#include "tests/support/ReportLayoutCheck.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestOutput.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The query for the rows takes its limit from this number and the page checks count up to it, so
// the two stay in step. The page arithmetic of both projects rests on it as well: another value
// moves the page breaks the cases look for.
const int kRows = 120;

// The connection names must match those given to the DataConnection objects in initTestCase.
// "Fila" marks each row for checkPages to find, and the heading, column title and footer texts are
// searched for word by word, so a change here needs the same change there. IMPORTE stands twice,
// once under the format of its field and once under a format of its own. The picture is named
// without a folder.
const QByteArray kProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<project>
  <report name="Prueba" fullName="Informe de prueba">
    <page size="A4" left="15" top="15" right="15" bottom="15"/>
    <pageHeader height="12">
      <text x="0" y="0" width="120" height="8" size="14" style="bold">CABECERA DE PRUEBA</text>
      <field x="120" y="0" width="60" height="6" connection="RVcabecera" name="EXPEDIENTE" align="right"/>
    </pageHeader>
    <detail connection="RVcabecera" height="20">
      <text x="0" y="0" width="30" height="5">Importe:</text>
      <field x="30" y="0" width="40" height="5" name="IMPORTE" align="right"/>
      <field x="90" y="0" width="40" height="5" name="IMPORTE" format="0.0"/>
      <field x="0" y="6" width="60" height="5" name="FECHA" format="dd/mm/yyyy"/>
      <text x="0" y="12" width="45" height="5" wrap="true" grow="true">Un texto bastante largo que no cabe en una sola línea del informe</text>
      <detail connection="RVprovincias" height="5">
        <header height="6">
          <text x="0" y="0" width="60" height="5" style="bold">PROVINCIAS</text>
        </header>
        <field x="5" y="0" width="10" height="5" name="CODIGO_PROVINCIA"/>
        <field x="20" y="0" width="100" height="5" name="NOMBRE_PROVINCIA"/>
      </detail>
    </detail>
    <detail connection="RVfilas" height="8">
      <header height="7">
        <box x="0" y="0" width="180" height="6" fill="#e0e0e0" thickness="0.1"/>
        <text x="1" y="1" width="50" height="5" style="bold">COLUMNA CODIGO</text>
        <text x="60" y="1" width="100" height="5" style="bold">COLUMNA NOMBRE</text>
      </header>
      <text x="1" y="0" width="10" height="5">Fila</text>
      <field x="12" y="0" width="40" height="5" name="CODIGO_ENTIDAD_POBLACION"/>
      <field x="60" y="0" width="120" height="5" name="NOMBRE_ENTIDAD_POBLACION"/>
      <line x="0" y="7" width="180" height="0" thickness="0.1"/>
    </detail>
    <summary height="8">
      <text x="0" y="2" width="100" height="5" style="italic">FIN DEL INFORME</text>
      <image x="150" y="0" width="30" height="8" src="logo.png"/>
    </summary>
    <pageFooter height="8">
      <pageNumber x="0" y="2" width="180" height="5" align="center" format="Página %p de %c"/>
    </pageFooter>
  </report>
</project>
)";

// Texts that do not fit their boxes: one that grows its frame and pushes
// down what lies below it, one that shrinks, one cut with "…" on one line,
// one cut after the lines its box holds, a padded value printed without
// its blanks; and the rows of 120 codes ending exactly at the page's foot,
// before the summary.
const QByteArray kBoxes = R"(<?xml version="1.0" encoding="UTF-8"?>
<project>
  <report name="Cajas">
    <page size="A4" left="15" top="15" right="15" bottom="15"/>
    <detail connection="RVlargos" height="40">
      <box x="0" y="0" width="80" height="13" thickness="0.3"/>
      <field x="2" y="1" width="76" height="5" name="LARGO" wrap="true" grow="true"/>
      <field x="2" y="7" width="76" height="5" name="RELLENO" align="right"/>
      <field x="90" y="1" width="40" height="5" name="RELLENO" align="right"/>
      <line x="0" y="14" width="180" height="0" thickness="0.2"/>
      <text x="0" y="20" width="24" height="5" minSize="5">Un rótulo que encoge</text>
      <text x="30" y="20" width="20" height="5">Un rótulo que no cabe</text>
      <field x="60" y="20" width="50" height="9" name="LARGO" wrap="true"/>
      <field x="120" y="20" width="20" height="5" name="LARGO"/>
    </detail>
    <detail connection="RVfilas" height="11.125">
      <field x="0" y="0" width="40" height="5" name="CODIGO_ENTIDAD_POBLACION"/>
    </detail>
    <summary height="10">
      <text x="0" y="2" width="100" height="5">FIN DEL INFORME</text>
    </summary>
  </report>
</project>
)";

using testing::outputFolder;

// A picture for people to look at, not a check. The widget paints itself into the image, so other
// windows lying over it do not show.
void screenshot(QWidget *widget, const QString &name)
{
    widget->grab().save(outputFolder() + u"/"_s + name + u".png"_s);
}

// The copies a finished job of the print queue was given (ipptool asks the
// scheduler); -1 when it cannot tell.
int jobCopies(const QString &printer, int job)
{
    // The folder goes when the function returns, which is after ipptool has ended or run out of
    // time, so the request file is there as long as it is read.
    QTemporaryDir dir;
    // A request in ipptool's own test language. $uri is filled from the printer address on the
    // command line and $job_id from the -d option, so the same text serves for any queue and job.
    const QString test = testing::writeFile(dir, u"copies.test"_s, R"({
OPERATION get-job-attributes
GROUP operation
ATTR charset attributes-charset utf-8
ATTR language attributes-natural-language en
ATTR uri printer-uri $uri
ATTR integer job-id $job_id
ATTR keyword requested-attributes copies
DISPLAY copies
})");
    QProcess ipptool;
    ipptool.start(u"ipptool"_s, {u"-t"_s, u"-d"_s, u"job_id="_s + QString::number(job),
                                 u"ipp://localhost/printers/"_s + printer, test});
    // False as well when ipptool could not be started, so a machine without it gives -1 after no
    // long wait.
    if (!ipptool.waitForFinished(30000))
        return -1;
    const QString output = QString::fromUtf8(ipptool.readAllStandardOutput());
    // The text searched for is 19 characters long, hence the step of 19 below: from "copies
    // (integer) = 2" and a line break, what is left up to the break is "2", and the result is 2.
    const qsizetype at = output.indexOf(u"copies (integer) = "_s);
    return at < 0 ? -1 : output.mid(at + 19).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

} // namespace

// Runs whole reports and reads back what comes out with tools outside the engine. The database,
// queries, connections and PDF renderer are made once in initTestCase and shared by the cases; the
// report system and the project are new for each case, made by init. A case opens a project, sets
// the destination on the system, calls execute and then inspects the file, the dialog or the
// queue. As the queries are shared, a case that opens one has to close it again for the next.
class TestReportOutput : public QObject {
    Q_OBJECT

    testing::TestDatabase database_;
    // Declared before the queries, which are built on its transaction: members are destroyed in
    // reverse order, so the queries go first and the session after them.
    std::unique_ptr<testing::Session> session_;
    QTemporaryDir dir_;
    // The connections below are made from plain pointers to these queries, so the queries are
    // declared first and outlive them.
    std::unique_ptr<db::Query> header_, provinces_, rows_, long_;
    std::unique_ptr<report::DataConnection> headerConnection_, provincesConnection_, rowsConnection_, longConnection_;
    std::unique_ptr<report::ReportSystem> system_;
    std::unique_ptr<report::PdfRenderer> renderer_;
    std::unique_ptr<report::ReportProject> project_;
    // The codes and province names are read from the database once, in the order of their queries,
    // and are the expected text of every report checked afterwards.
    QStringList codes_, names_, provinceNames_;
    // The PDF that the in-memory writer puts on disk, made by the first case that needs it and
    // kept for the later ones. Empty means not made yet; the page count is set together with it
    // and belongs to these bytes.
    QByteArray memoryPdf_;
    int memoryPages_ = 0;

    QString projectPath() const { return dir_.filePath(u"Prueba.rav"_s); }

    // Opens the shared test project. The project object is new in each case but still holds the
    // shared connections, so only the file and the report have to be chosen here.
    void openProject()
    {
        project_->close();
        project_->projectFile = projectPath();
        project_->open();
        // The report is asked for by its full name in other capitals ("Informe de prueba" in the
        // file), so every case that comes through here also shows that the search ignores case.
        project_->selectReport(u"informe DE prueba"_s, u"No se ha podido localizar el informe"_s);
    }

    // A project of the test's own, written beside the test project.
    void openProject(const QString &file, const QByteArray &contents, const QString &report)
    {
        // The file goes into the folder that also holds logo.png, so a variant of the test project
        // still has its picture beside it. The report is asked for by its short name here, not by
        // the full one.
        project_->close();
        project_->projectFile = testing::writeFile(dir_, file, contents);
        project_->open();
        project_->selectReport(report, u"No se ha podido localizar el informe"_s);
    }

    // The system as the data module's e-mail mode sets it: straight to a file.
    void toFile(const QString &path)
    {
        // Without this, execute would open the options dialog and wait for an answer that a case
        // writing straight to a file does not give. The settings stay on the system until init
        // makes the next one, so a case that needs a dialog must have it before calling this.
        system_->allowSetup = false;
        system_->defaultDestination = report::Destination::File;
        system_->renderer = renderer_.get();
        system_->outputFileName = path;
    }

    // What every output of the test report must show, page by page.
    void checkPages(const QString &text, int pageCount)
    {
        // pdftotext ends each page with a form feed, so three pages split into four pieces, the
        // last one empty. Only that one piece is dropped: a blank page at the end of the report
        // would still be counted and fail the comparison.
        QStringList pages = text.split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        // A failed check returns from this function only. The caller goes on with its next line,
        // though the case is already marked as failed.
        QCOMPARE(pages.size(), pageCount);
        // A4 is 297 mm high; less 30 of margins, 12 of page header and 8 of footer, 247 remain,
        // which hold 30 rows of 8 mm. 120 rows therefore need four pages before anything else is
        // printed.
        QVERIFY2(pageCount >= 4, "120 rows of 8 mm fill more than three pages");
        // Kept across the pages, not started again on each, so that the order of the rows is also
        // checked over the page breaks.
        qsizetype nextCode = 0;
        for (int i = 0; i < pageCount; ++i) {
            const QString &page = pages[i];
            QVERIFY2(page.contains(u"CABECERA DE PRUEBA"_s), qPrintable(u"page %1"_s.arg(i + 1)));
            QVERIFY(page.contains(u"EXP-0001"_s));
            // The total stands on the first page too, so the engine must know the number of pages
            // before it finishes page one.
            QVERIFY2(page.contains(u"Página %1 de %2"_s.arg(i + 1).arg(pageCount)), qPrintable(page));
            // Rows continuing on this page come under the page header and
            // their column titles.
            const qsizetype firstRow = page.indexOf(u"Fila "_s);
            // The first page is passed over, and so is a page without rows, which the last one can
            // be when the summary stands there alone.
            if (i > 0 && firstRow >= 0) {
                QVERIFY(page.indexOf(u"CABECERA DE PRUEBA"_s) < firstRow);
                const qsizetype titles = page.indexOf(u"COLUMNA CODIGO"_s);
                QVERIFY2(titles >= 0 && titles < firstRow, qPrintable(page));
            }
            // The rows in their order, none lost, none twice.
            for (qsizetype at = page.indexOf(u"Fila "_s); at >= 0; at = page.indexOf(u"Fila "_s, at + 1)) {
                // Tested before the list is indexed: a row printed twice after the last code would
                // otherwise read past the end of codes_.
                QVERIFY(nextCode < codes_.size());
                // "Fila " is five characters. What follows is the gap between the columns, then
                // the code, then the name: trimming drops the gap and the first blank after it
                // ends the code.
                const QString code = page.mid(at + 5).trimmed().section(QLatin1Char(' '), 0, 0);
                QCOMPARE(code, codes_[nextCode]);
                ++nextCode;
            }
        }
        // Rows missing from the end leave the loop above content, as it compares just the rows it
        // finds; this count catches them. The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(nextCode, qsizetype(kRows));
        const QString &first = pages.first();
        // The same value, 1234.5, in its two forms. Neither text contains the other, because of
        // the thousands point, so each check proves its own field.
        QVERIFY(first.contains(u"1.234,50"_s)); // the field's own display format
        QVERIFY(first.contains(u"1234,5"_s));   // the item's format
        QVERIFY(first.contains(u"07/03/2026"_s));
        // The wrapped text, all of it, above the sub-detail that follows it.
        const qsizetype wrapped = first.indexOf(u"del informe"_s);
        // The sentence is broken into lines, so it is looked for in pieces. The search minds
        // capitals, so "FIN DEL INFORME" in the summary cannot pass for its end.
        QVERIFY2(wrapped >= 0 && first.contains(u"Un texto bastante"_s) && first.contains(u"informe"_s), qPrintable(first));
        QVERIFY(wrapped < first.indexOf(u"PROVINCIAS"_s));
        qsizetype from = first.indexOf(u"PROVINCIAS"_s);
        // Each name is searched for from where the one before was found, starting at the heading,
        // so the names must come in the order of the query. A missing name gives -1 and fails the
        // same comparison.
        for (const QString &name : provinceNames_) {
            const qsizetype at = first.indexOf(name, from);
            QVERIFY2(at > from, qPrintable(name));
            from = at;
        }
        QVERIFY(pages.last().contains(u"FIN DEL INFORME"_s));
        QVERIFY(!pages.first().contains(u"FIN DEL INFORME"_s));
    }

private slots:
    // Fills what the cases share, once. Each query read here is closed again, because the cases
    // start from closed data sets and check that the engine leaves them closed.
    void initTestCase()
    {
        session_ = std::make_unique<testing::Session>(database_.path());
        header_ = std::make_unique<db::Query>(u"Qcabecera"_s, *session_->transaction);
        // RDB$DATABASE is Firebird's system table of a single row, so this gives one row of known
        // constants, whatever the real tables hold.
        header_->sql = {u"select 'EXP-0001' as EXPEDIENTE, cast(1234.5 as double precision) as IMPORTE, "
                        "cast('2026-03-07' as date) as FECHA from RDB$DATABASE"_s};
        header_->addField(u"EXPEDIENTE"_s);
        // In the format the comma marks the thousands and the point the decimals; in print they
        // come out the Spanish way, so 1234.5 becomes 1.234,50. The fields are added by hand so
        // that the format can be set before the query opens.
        header_->addField(u"IMPORTE"_s).displayFormat = u"#,##0.00"_s;
        header_->addField(u"FECHA"_s);
        provinces_ = std::make_unique<db::Query>(u"Qprovincias"_s, *session_->transaction);
        provinces_->sql = {u"select first 3 CODIGO_PROVINCIA, NOMBRE_PROVINCIA from SIGDAT_PROVINCIA"_s,
                           u"order by CODIGO_PROVINCIA"_s};
        rows_ = std::make_unique<db::Query>(u"Qfilas"_s, *session_->transaction);
        // The order makes "first 120" the same rows in every run, and the order in which the codes
        // are later expected in the PDF.
        rows_->sql = {u"select first %1 CODIGO_ENTIDAD_POBLACION, NOMBRE_ENTIDAD_POBLACION from SIGDAT_ENTIDAD_POBLACION"_s.arg(kRows),
                      u"where CODIGO_PROVINCIA = '22'"_s, u"order by CODIGO_ENTIDAD_POBLACION"_s};
        rows_->open();
        // recordCount counts the rows fetched so far, and opening need not fetch them all. Without
        // this the count and the list of codes could fall short.
        rows_->fetchAll();
        QCOMPARE(rows_->recordCount(), kRows);
        for (int row = 0; row < kRows; ++row)
            codes_ << rows_->fieldByName(u"CODIGO_ENTIDAD_POBLACION"_s).displayTextAt(row);
        rows_->close();
        provinces_->open();
        for (int row = 0; row < provinces_->recordCount(); ++row)
            provinceNames_ << provinces_->fieldByName(u"NOMBRE_PROVINCIA"_s).displayTextAt(row);
        provinces_->close();
        QCOMPARE(provinceNames_.size(), 3);

        headerConnection_ = std::make_unique<report::DataConnection>(u"RVcabecera"_s, header_.get());
        provincesConnection_ = std::make_unique<report::DataConnection>(u"RVprovincias"_s, provinces_.get());
        rowsConnection_ = std::make_unique<report::DataConnection>(u"RVfilas"_s, rows_.get());
        long_ = std::make_unique<db::Query>(u"Qlargos"_s, *session_->transaction);
        // The cast gives the parameter a declared type and width, as it stands alone in the select
        // list. RELLENO has two blanks before its five digits, and char(12) adds five after them:
        // blanks on both sides that must not be printed.
        long_->sql = {u"select cast(:LARGO as varchar(250)) as LARGO, cast('  12345' as char(12)) as RELLENO "
                      "from RDB$DATABASE"_s};
        // As many letters as the varchar(250) of the cast can take. The value stays set on the
        // query, so the engine can open it again and again without giving it anew.
        long_->setParam(u"LARGO"_s, testing::wideText(250));
        long_->addField(u"LARGO"_s);
        long_->addField(u"RELLENO"_s);
        longConnection_ = std::make_unique<report::DataConnection>(u"RVlargos"_s, long_.get());
        renderer_ = std::make_unique<report::PdfRenderer>(u"RvRenderPDF1"_s);
        testing::writeFile(dir_, u"Prueba.rav"_s, kProject);
        // The size in pixels is what pdfFileReadsBack looks for in the finished PDF. The format
        // has no transparency, so there is no mask to be stored as a second picture.
        QImage logo(60, 16, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        QVERIFY(logo.save(dir_.filePath(u"logo.png"_s)));
    }

    // Every case starts from the engine's own settings.
    void init()
    {
        // The old project was built on the old system, and the assignment on the next line
        // destroys that system, so the project has to go first.
        project_.reset();
        system_ = std::make_unique<report::ReportSystem>(u"RvSystem1"_s);
        system_->addRenderer(*renderer_);
        project_ = std::make_unique<report::ReportProject>(u"RVP"_s, *system_);
        // The project looks its connections up by name when a band asks for one. The long texts
        // are used by the second project alone; adding all four lets one setup serve both.
        for (auto *connection :
             {headerConnection_.get(), provincesConnection_.get(), rowsConnection_.get(), longConnection_.get()})
            project_->addConnection(*connection);
    }

    // One run meets both states a connection can be in: the rows are open and standing on row 7,
    // the header and the provinces are closed. The rows must still be printed from the first one,
    // or checkPages would miss the codes before the current row.
    void pdfFileReadsBack()
    {
        openProject();
        const QString path = dir_.filePath(u"Exp0001.pdf"_s);
        toFile(path);
        rows_->open();
        rows_->moveTo(7);
        QVERIFY(project_->execute());
        // The connections left as found: open on its row, or closed.
        QVERIFY(rows_->active());
        QCOMPARE(rows_->recNo(), 7);
        QVERIFY(!header_->active() && !provinces_->active());
        // Closed for the cases that follow: missingFieldIsAnErrorNamingIt expects to find this
        // query inactive after its run.
        rows_->close();

        const int pages = testing::pdfPages(path);
        checkPages(testing::pdfText(path), pages);
        // Kept to be looked at; QFile::copy would leave an earlier run's.
        const QString kept = outputFolder() + u"/report-output.pdf"_s;
        QFile::remove(kept);
        QFile::copy(path, kept);
        // The picture of the summary, found beside the project file.
        QProcess images;
        images.start(u"pdfimages"_s, {u"-list"_s, path});
        QVERIFY(images.waitForFinished());
        const QStringList listed = QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(listed.size(), 3); // two heading lines and the picture
        // Width and height in pixels as pdfimages lists them: the logo is stored at its own 60 by
        // 16, not scaled to the size it has on the page.
        QVERIFY2(listed.last().contains(QRegularExpression(u"\\s60\\s+16\\s"_s)), qPrintable(listed.last()));

        // Written again, the file is replaced.
        QVERIFY(project_->execute());
        // An unchanged count shows that the second report was not added to the first. This time
        // the rows started closed, so both starting states give the same number of pages.
        QCOMPARE(testing::pdfPages(path), pages);
    }

    // Nothing leaves its box: the engine's layout of the report and the
    // words of the file it wrote agree, no word overlaps another, crosses a
    // frame or a rule; the grown text pushed down what lay below it and
    // stretched its frame; the rest shrank or was cut with "…"; and the
    // summary took the last row along to its page.
    void textsKeepToTheirBoxes()
    {
        openProject(u"Cajas.rav"_s, kBoxes, u"Cajas"_s);
        const QString path = dir_.filePath(u"Cajas.pdf"_s);
        toFile(path);
        QVERIFY(project_->execute());
        QProcess pictures;
        // The first page alone, at 80 dots per inch, left in the output folder for a person to
        // look at.
        pictures.start(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"80"_s, u"-l"_s, u"1"_s, path, outputFolder() + u"/report-boxes"_s});
        QVERIFY(pictures.waitForFinished(60000));

        // The layout comes from the project and the words from the written file. Two sources are
        // needed: a text that leaves its box shows only when the place where it was printed is
        // held against the place meant for it.
        const std::vector<testing::PlacedItem> placed = testing::placedItems(*project_);
        const testing::PdfWords words = testing::pdfWords(path);
        const QStringList faults = testing::layoutFaults(words, placed);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 30).join(u'\n')));

        // The first band as placed: the frame and what lies below the grown
        // text moved by as much as it grew; what stands beside it did not.
        const auto firstPlaced = [&placed](report::ItemKind kind, const QString &name, int nth = 0) {
            // Gives the box of the nth item of that kind and name, counting from 0, in the order
            // of placing.
            for (const testing::PlacedItem &item : placed) {
                // The count goes down only when kind and name match, since && stops before it
                // otherwise. With nth 1 the first match is passed over and the second returned.
                if (item.kind == kind && item.name == name && nth-- == 0)
                    return item.box;
            }
            // An item that is not found gives an empty box. For LARGO the growth would then be 0 -
            // 5 = -5, and the check that it exceeds 10 fails.
            return QRectF();
        };
        // The top margin in millimetres. This report has no page header, so the first band begins
        // right there, and the y of each item in the project is counted from it.
        const double top = 15;
        const QRectF grown = firstPlaced(report::ItemKind::Field, u"LARGO"_s);
        // 5 is the height the field has in the project. Had it grown by 30, the frame would be 43
        // high, the value inside it would start at 15 + 7 + 30 = 52, the rule at 59 and the label
        // below at 65.
        const double growth = grown.height() - 5;
        QVERIFY2(growth > 10, qPrintable(QString::number(growth))); // 250 wide letters in 76 mm
        // Frames and rules have no name, hence the empty one. QCOMPARE allows doubles a small
        // relative difference, so the rounding of these sums does no harm.
        QCOMPARE(firstPlaced(report::ItemKind::Box, QString()).height(), 13 + growth);
        QCOMPARE(firstPlaced(report::ItemKind::Field, u"RELLENO"_s).top(), top + 7 + growth);
        // The second RELLENO stands at the right of the growing text, starting at the same height,
        // so it is the one that must stay where the project puts it.
        QCOMPARE(firstPlaced(report::ItemKind::Field, u"RELLENO"_s, 1).top(), top + 1);
        QCOMPARE(firstPlaced(report::ItemKind::Line, QString()).top(), top + 14 + growth);
        QCOMPARE(firstPlaced(report::ItemKind::Text, u"Un rótulo que encoge"_s).top(), top + 20 + growth);

        const QStringList pages = testing::pdfText(path).split(u'\f', Qt::SkipEmptyParts);
        const QString &first = pages.first();
        // Shrunk, whole.
        QVERIFY2(first.contains(u"Un rótulo que encoge"_s) || first.contains(u"Un rótulo que\n"_s), qPrintable(first));
        // Cut where it must be, and says so.
        QVERIFY(!first.contains(u"no cabe"_s));
        // One for each text that has to be cut: the label that may neither shrink nor wrap, the
        // long value in its box 9 mm high and the long value on a single line.
        QVERIFY(first.count(QChar(0x2026)) >= 3);
        // The padded value ends at its box's right edge: no blanks printed.
        const QRectF padded = firstPlaced(report::ItemKind::Field, u"RELLENO"_s, 1);
        bool found = false;
        for (const testing::PdfWord &word : words.words) {
            // The same digits are printed twice in the band. The centre of the word tells the two
            // apart, as the boxes do not overlap.
            if (word.page == 1 && word.text == u"12345"_s && padded.contains(word.box.center())) {
                found = true;
                // With the five blanks of the char column still behind it, the number would end
                // well short of the edge, by much more than the 0.3 mm allowed.
                QVERIFY2(qAbs(word.box.right() - padded.right()) < 0.3, qPrintable(QString::number(word.box.right())));
            }
        }
        // Without this the case would pass when the word is missing altogether, since the loop
        // would then compare nothing.
        QVERIFY(found);
        // 24 rows of 11.125 mm fill a page: the last one goes with the summary.
        const QString &last = pages.last();
        QVERIFY(last.contains(u"FIN DEL INFORME"_s));
        QVERIFY2(last.contains(codes_.last()), qPrintable(last));
        // Together with the check above it shows that the last row was moved to the summary's page
        // and not printed on both.
        QVERIFY(!pages[pages.size() - 2].contains(codes_.last()));
    }

    // The bad field lies in the last detail, after bands that print without trouble, so the error
    // comes from a report that is otherwise good. It must leave neither a file nor a query open or
    // with its controls held.
    void missingFieldIsAnErrorNamingIt()
    {
        QByteArray broken = kProject;
        // With the quotes and the attribute name the text fits the field of the rows and no other,
        // so the error must name RVfilas. The replacement is made in a copy; the shared project
        // text is constant.
        broken.replace("name=\"NOMBRE_ENTIDAD_POBLACION\"", "name=\"NOMBRE_MUNICIPIO\"");
        openProject(u"Roto.rav"_s, broken, u"Prueba"_s);
        const QString path = dir_.filePath(u"Roto.pdf"_s);
        toFile(path);
        try {
            project_->execute();
            // QFAIL records the failure and returns; it throws nothing, so the catch below does
            // not swallow it.
            QFAIL("a field the connection lacks printed");
        } catch (const platform::Error &error) {
            QCOMPARE(error.message(), u"La conexión de datos RVfilas no tiene el campo NOMBRE_MUNICIPIO"_s);
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(!rows_->active() && !rows_->controlsDisabled());
    }

    void unwritableFileIsRefused()
    {
        openProject();
        const QString path = dir_.filePath(u"no/such/folder/Exp.pdf"_s);
        toFile(path);
        try {
            project_->execute();
            QFAIL("a file in a missing folder was written");
        } catch (const platform::Error &error) {
            // Only the beginning is compared, up to the path; what the message says after it is
            // left open.
            QVERIFY2(error.message().startsWith(u"No se puede escribir el archivo "_s + path), qPrintable(error.message()));
        }
    }

    // A PDF is checked before it takes its name: the end marker, the
    // cross-reference that startxref points at, the page count. Each damage
    // below is made to a real file of the engine.
    void aDamagedPdfIsNotWhole_data()
    {
        // The expected text can hold @N and @M, the pages found and the pages asked for. They are
        // filled in by the case, because the real number is known only once the report is written.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("defect"); // empty: whole
        QTest::newRow("whole") << "none" << "";
        QTest::newRow("cut in half") << "half" << "falta el final del PDF";
        QTest::newRow("cut before the end marker") << "no eof" << "falta el final del PDF";
        QTest::newRow("startxref pointing past the end") << "startxref" << "falta la tabla de referencias cruzadas";
        QTest::newRow("startxref pointing at the wrong place") << "xref moved" << "falta la tabla de referencias cruzadas";
        QTest::newRow("one page more expected") << "pages" << "tiene @N páginas en lugar de @M";
        QTest::newRow("not a PDF") << "header" << "no empieza como un PDF";
    }

    void aDamagedPdfIsNotWhole()
    {
        QFETCH(QString, damage);
        QFETCH(QString, defect);
        openProject();
        const QString path = dir_.filePath(u"Entero.pdf"_s);
        toFile(path);
        QVERIFY(project_->execute());
        const int pages = testing::pdfPages(path);
        QVERIFY(pages > 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray pdf = file.readAll();
        int expected = pages;
        // The last one is taken, because a PDF is read from its end and that is where the valid
        // cross-reference is named.
        const qsizetype startxref = pdf.lastIndexOf("startxref");
        QVERIFY(startxref > 0);
        if (damage == u"half"_s) {
            pdf.truncate(pdf.size() / 2);
        } else if (damage == u"no eof"_s) {
            pdf.truncate(pdf.lastIndexOf("%%EOF"));
        } else if (damage == u"startxref"_s) {
            // Twice the size of the file lies past its end whatever the report's length. The tail
            // is written anew with its end marker, so the offset is the only thing wrong.
            pdf = pdf.left(startxref) + "startxref\n" + QByteArray::number(pdf.size() * 2) + "\n%%EOF\n";
        } else if (damage == u"xref moved"_s) {
            // This offset lies inside the file, just behind the first "obj" and its line break. It
            // shows that being in range is not enough: what stands at the offset must be a
            // cross-reference.
            pdf = pdf.left(startxref) + "startxref\n" + QByteArray::number(pdf.indexOf("obj") + 4) + "\n%%EOF\n";
        } else if (damage == u"pages"_s) {
            expected = pages + 1;
        } else if (damage == u"header"_s) {
            // Five bytes for five: no offset in the file moves, so the cross-reference still holds
            // and the heading alone is wrong.
            pdf.replace(0, 5, "%XYZ-");
        }
        // For a report of five pages, the row that asks for one more expects "tiene 5 páginas en
        // lugar de 6". The other texts hold no mark and stay as they are.
        defect.replace(u"@N"_s, QString::number(pages)).replace(u"@M"_s, QString::number(expected));
        QCOMPARE(report::pdfDefect(pdf, expected), defect);
    }

    // On a full disk nothing is written: the earlier file of that name keeps
    // its bytes, no temporary file stays behind, and the error names the
    // folder. The PDF written by the engine and the one a printer writes
    // into a file alike.
    void aFullDiskLeavesTheEarlierFile_data()
    {
        QTest::addColumn<bool>("printer");
        QTest::newRow("PDF file") << false;
        QTest::newRow("printer into a file") << true;
    }

    void aFullDiskLeavesTheEarlierFile()
    {
        QFETCH(bool, printer);
        // Room enough for the report once the filler goes.
        testing::SmallDisk disk("1m");
        // The case needs a small file system of its own; where that cannot be had it is skipped
        // with the reason given, not failed.
        if (!disk.unavailable().isEmpty())
            QSKIP(qPrintable(disk.unavailable()));
        const QString path = disk.filePath(u"Informe.pdf"_s);
        // Known bytes, not a readable PDF: they are there to be compared one by one after the
        // failed writing.
        const QByteArray earlier = "%PDF-1.4 el informe de ayer\n" + QByteArray(3000, 'a');
        QVERIFY(disk.write(u"Informe.pdf"_s, earlier));
        QVERIFY(disk.fill(4096));
        // Taken once the disk is full, so the list includes the filler. The same list afterwards
        // means that nothing was added and nothing removed.
        const QStringList before = disk.entries();
        openProject();
        QString message;
        try {
            if (printer) {
                // In PDF format QPrinter writes the file itself, so this needs no printer on the
                // machine.
                QPrinter device(QPrinter::HighResolution);
                device.setOutputFormat(QPrinter::PdfFormat);
                device.setOutputFileName(path);
                // Built by hand, since execute would open the printer itself. The run asks the
                // project for each connection by name, so the project must stay alive and open as
                // long as the run does.
                report::ReportRun run(*project_->selectedReport(),
                                      [this](const QString &name) { return project_->connection(name); });
                report::printReport(run, device, {});
                QCOMPARE(device.outputFileName(), path);
            } else {
                toFile(path);
                project_->execute();
            }
            QFAIL("a file was reported written on a full disk");
        } catch (const platform::Error &error) {
            message = error.message();
        }
        // Both texts are given in one call: a percent sign in the folder's name is then not taken
        // for a place to fill.
        QCOMPARE(message, u"No queda espacio en el disco de la carpeta %1: el archivo %2 no se ha escrito"_s
                              .arg(disk.path(), path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        QCOMPARE(disk.entries(), before);

        // With room again the same output replaces it, whole.
        QVERIFY(QFile::remove(disk.filePath(u"relleno"_s)));
        toFile(path);
        QVERIFY(project_->execute());
        checkPages(testing::pdfText(path), testing::pdfPages(path));
        // The report alone: the filler has gone and a successful writing leaves no temporary file
        // either.
        QCOMPARE(disk.entries(), QStringList{u"Informe.pdf"_s});
    }

private:
    // The way a file is written: the engine's PDF, a printer told to print
    // into a file, a PDF made in memory.
    enum class Writer { Engine, Printer, Memory };

    // Writes the test report to the path in one of the three ways. An error of the engine passes
    // through to the caller, which aLinkInThePlaceIsRefused relies on; a failed QVERIFY only ends
    // this function, so the caller has to ask whether the test has failed.
    void writeReport(Writer writer, const QString &path)
    {
        openProject();
        if (writer == Writer::Printer) {
            QPrinter device(QPrinter::HighResolution);
            device.setOutputFormat(QPrinter::PdfFormat);
            device.setOutputFileName(path);
            report::ReportRun run(*project_->selectedReport(),
                                  [this](const QString &name) { return project_->connection(name); });
            report::printReport(run, device, {});
        } else if (writer == Writer::Memory) {
            // The first use lets the engine write a file of another name in the test's folder and
            // reads it back. Later uses take the bytes already held, so writeWholePdf is the only
            // thing that touches the path under test.
            if (memoryPdf_.isEmpty()) {
                const QString made = dir_.filePath(u"EnMemoria.pdf"_s);
                toFile(made);
                QVERIFY(project_->execute());
                QFile file(made);
                QVERIFY(file.open(QIODevice::ReadOnly));
                memoryPdf_ = file.readAll();
                memoryPages_ = testing::pdfPages(made);
            }
            report::writeWholePdf(path, memoryPdf_, memoryPages_);
        } else {
            toFile(path);
            QVERIFY(project_->execute());
        }
    }

private slots:
    // The sheets carry applicants' names, NIF and addresses: a new file is
    // 0600 whatever the umask; one written over an existing file keeps that
    // file's mode, or 0600 where it was open wider.
    void writtenFilesArePrivate_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("earlier"); // the mode of the file replaced; -1: none
        QTest::addColumn<int>("mode");
        const QList<std::pair<Writer, const char *>> writers = {
            {Writer::Engine, "PDF"}, {Writer::Printer, "printer"}, {Writer::Memory, "in memory"}};
        for (const auto &[writer, name] : writers) {
            // Gives back the row itself, so the values can be added to it with <<. The names come
            // out like "printer, over 0644", which is how a single row is picked on the command
            // line.
            const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(u"%1, %2"_s.arg(QLatin1String(name), QLatin1String(what)))); };
            row("new file") << int(writer) << -1 << 0600;
            row("over 0644") << int(writer) << 0644 << 0600;
            row("over 0640") << int(writer) << 0640 << 0600;
            row("over 0600") << int(writer) << 0600 << 0600;
            // The old mode has nothing beyond 0600, so it stays. A file its owner may only read is
            // still replaced, which writing into it in place would not manage for an ordinary
            // user.
            row("over 0400") << int(writer) << 0400 << 0400;
        }
    }

    void writtenFilesArePrivate()
    {
        QFETCH(int, writer);
        QFETCH(int, earlier);
        QFETCH(int, mode);
        // Under 022 a file created the ordinary way comes out as 0644, so 0600 can only be the
        // writer's doing. The mask belongs to the whole process, so the guard puts the old one
        // back on every way out, an error of the engine included.
        const mode_t umask = ::umask(022);
        const auto restore = qScopeGuard([umask] { ::umask(umask); });
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Exp1.pdf"_s);
        if (earlier >= 0) {
            testing::writeFile(folder, u"Exp1.pdf"_s, "%PDF-1.4 la hoja de ayer\n");
            // Set explicitly after writing, because the mode a new file gets depends on the mask
            // and on the helper that wrote it.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(earlier)) == 0);
        }
        writeReport(static_cast<Writer>(writer), path);
        // Without this the checks below would go on after a failed writing and report a second,
        // misleading fault.
        if (QTest::currentTestFailed())
            return;
        struct stat status = {};
        // lstat describes the path itself and does not follow a link, so a link left in the file's
        // place would fail the next check.
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &status) == 0);
        QVERIFY(S_ISREG(status.st_mode));
        // st_mode also holds the type of file: 0100600 becomes 0600 here. The set-id and sticky
        // bits are kept in the comparison, so none of them may appear.
        QCOMPARE(int(status.st_mode & 07777), mode);
        QVERIFY(testing::pdfPages(path) > 1);
        // Hidden files are listed too, so a temporary file left behind under a name with a leading
        // dot would be seen.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"Exp1.pdf"_s});
    }

    // A symbolic link in the file's place is refused with a message: neither
    // followed (its target keeps its bytes) nor replaced (the link stays).
    void aLinkInThePlaceIsRefused_data()
    {
        QTest::addColumn<int>("writer");
        QTest::newRow("PDF") << int(Writer::Engine);
        QTest::newRow("printer") << int(Writer::Printer);
        QTest::newRow("in memory") << int(Writer::Memory);
    }

    void aLinkInThePlaceIsRefused()
    {
        QFETCH(int, writer);
        // The target lies in a folder of its own, so the folder written to must hold the link and
        // nothing else at the end.
        QTemporaryDir folder, elsewhere;
        const QByteArray kept = "%PDF-1.4 otro archivo\n";
        const QString target = testing::writeFile(elsewhere, u"otro.pdf"_s, kept);
        const QString path = folder.filePath(u"Exp1.pdf"_s);
        QVERIFY(QFile::link(target, path));
        QString message;
        try {
            writeReport(static_cast<Writer>(writer), path);
        } catch (const platform::Error &error) {
            message = error.message();
        }
        // If nothing is thrown the message stays empty and this comparison fails, so no QFAIL is
        // needed in the try.
        QCOMPARE(message, u"No se escribe el archivo %1: en su lugar hay un enlace simbólico; bórrelo o elija otro "
                          "nombre"_s.arg(path));
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kept);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"Exp1.pdf"_s});
    }

    // A file chosen in the options that exists already is replaced only when
    // the user says so; "No" (the default) keeps it and the dialog stays.
    void anExistingFileIsReplacedOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("No") << "No";
        QTest::newRow("Enter, the default") << "Enter";
        QTest::newRow("Yes") << "Yes";
    }

    void anExistingFileIsReplacedOnlyWhenAsked()
    {
        QFETCH(QString, answer);
        openProject();
        const QString path = dir_.filePath(u"Existente.pdf"_s);
        const QByteArray earlier = "%PDF-1.4 otro informe\n";
        testing::writeFile(dir_, u"Existente.pdf"_s, earlier);
        // Given before the dialog opens, so the case has only to choose the file option and never
        // types a name.
        system_->outputFileName = path;
        bool stayedOpen = false;
        bool noByDefault = false;
        QString questionText, questionTitle;
        testing::ModalAnswerer answerer;
        answerer.then([&](QWidget *modal) {
            modal->findChild<QRadioButton *>(u"fileRadio"_s)->click();
            // Has to be arranged before "Aceptar" is pressed: the press returns only when the
            // question has been answered, and by then it would be too late.
            testing::ModalAnswerer::answerNested([&](QWidget *nested) {
                auto *box = qobject_cast<QMessageBox *>(nested);
                QVERIFY(box);
                // The texts are noted here and compared after execute, since a check that fails in
                // here would end just this function and not the case.
                questionText = box->text();
                questionTitle = box->windowTitle();
                noByDefault = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::No);
                if (answer == u"Enter"_s)
                    QTest::keyClick(box, Qt::Key_Return);
                else
                    box->button(answer == u"Yes"_s ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            testing::ModalAnswerer::pressButton(modal, u"Aceptar"_s);
            // By now the question is answered. With "No" the options are still showing and must be
            // cancelled, or execute would not return; with "Yes" they have closed and there is
            // nothing more to press.
            stayedOpen = modal->isVisible();
            if (stayedOpen)
                testing::ModalAnswerer::pressButton(modal, u"Cancelar"_s);
        });
        const bool produced = project_->execute();
        QVERIFY(answerer.allAnswered());
        QCOMPARE(questionText, u"El archivo %1 ya existe. ¿Desea reemplazarlo?"_s.arg(path));
        QCOMPARE(questionTitle, u"VoltaneraIEE"_s);
        QVERIFY(noByDefault);
        const bool replace = answer == u"Yes"_s;
        // With "Yes" the report is produced and the dialog does not stay; with "No" or Enter it is
        // the other way round on both counts.
        QCOMPARE(produced, replace);
        QCOMPARE(stayedOpen, !replace);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (replace)
            checkPages(testing::pdfText(path), testing::pdfPages(path));
        else
            QCOMPARE(file.readAll(), earlier);
    }

    void optionsDialogPreselectsPreviewAndCancelProducesNothing()
    {
        openProject();
        system_->setupTitle = u"Opciones"_s;
        system_->outputFileName = dir_.filePath(u"Cancelado.pdf"_s);
        // Nothing has set the destination since init, so this is the system's own default, and the
        // one the dialog must show as chosen.
        QCOMPARE(system_->defaultDestination, report::Destination::Preview);
        bool checked = false;
        testing::ModalAnswerer answerer;
        answerer.then([&](QWidget *modal) {
            auto *dialog = qobject_cast<report::OutputOptionsDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), u"Opciones"_s);
            QVERIFY(dialog->findChild<QRadioButton *>(u"previewRadio"_s)->isChecked());
            QVERIFY(!dialog->findChild<QRadioButton *>(u"printerRadio"_s)->isChecked());
            QVERIFY(!dialog->findChild<QRadioButton *>(u"fileRadio"_s)->isChecked());
            auto *format = dialog->findChild<QComboBox *>(u"formatCombo"_s);
            // One format, because init adds one renderer to the system.
            QCOMPARE(format->count(), 1);
            QCOMPARE(format->itemText(0), u"Adobe Acrobat (PDF) (*.pdf)"_s);
            QVERIFY(dialog->findChild<QSpinBox *>(u"copiesSpin"_s)->isEnabled());
            screenshot(dialog, u"report-output-options"_s);
            checked = true;
            testing::ModalAnswerer::pressButton(dialog, u"Cancelar"_s);
        });
        QVERIFY(!project_->execute());
        // Set at the end of the handler, after its checks: it tells a handler that ran through
        // from one that was never called or stopped halfway.
        QVERIFY(checked);
        QCOMPARE(answerer.seen().size(), 1); // no preview followed
        QVERIFY(!QFile::exists(system_->outputFileName));
    }

    void fileChosenInTheDialogIsWritten()
    {
        openProject();
        // Without an extension: the dialog is expected to add the one of the chosen format, giving
        // "Elegido.pdf".
        const QString chosen = dir_.filePath(u"Elegido"_s);
        testing::ModalAnswerer answerer;
        answerer.then([&](QWidget *modal) {
            modal->findChild<QRadioButton *>(u"fileRadio"_s)->click();
            // The choice of destination switches the fields: a file takes a name but no number of
            // copies.
            QVERIFY(modal->findChild<QLineEdit *>(u"fileEdit"_s)->isEnabled());
            QVERIFY(!modal->findChild<QSpinBox *>(u"copiesSpin"_s)->isEnabled());
            // The file name chooser, answered from its own timer.
            QTimer::singleShot(0, [chosen] {
                auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(files);
                QCOMPARE(files->nameFilters(), QStringList{u"Adobe Acrobat (PDF) (*.pdf)"_s});
                files->selectFile(chosen);
                // accept is protected in QFileDialog but public in QDialog. Called through the
                // base class it still runs the chooser's own version, as it is virtual.
                static_cast<QDialog *>(files)->accept();
            });
            modal->findChild<QPushButton *>(u"browseButton"_s)->click();
            QCOMPARE(modal->findChild<QLineEdit *>(u"fileEdit"_s)->text(), chosen + u".pdf"_s);
            testing::ModalAnswerer::pressButton(modal, u"Aceptar"_s);
        });
        QVERIFY(project_->execute());
        QVERIFY(answerer.allAnswered());
        // What was chosen in the dialog is stored in the system, name and renderer both, and not
        // just used for this one run.
        QCOMPARE(system_->outputFileName, chosen + u".pdf"_s);
        QCOMPARE(system_->renderer, renderer_.get());
        const QString path = chosen + u".pdf"_s;
        checkPages(testing::pdfText(path), testing::pdfPages(path));
    }

    void previewIsModalWithItsTitlesAndPages()
    {
        openProject();
        system_->setupTitle = u"Opciones"_s;
        system_->statusTitle = u"Estado del informe"_s;
        system_->previewTitle = u"Visualizar"_s;
        QString statusTitle, statusText;
        // The status window is up while the pages are generated.
        QTimer watch;
        // An interval of 0 makes it fire whenever events are handled, so it gets its turn when the
        // engine lets the status window draw itself.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *status = qobject_cast<report::StatusWindow *>(widget);
                // The empty text stands for "not seen yet": the first sighting is kept and then
                // the watch stops.
                if (status && status->isVisible() && statusText.isEmpty()) {
                    statusTitle = status->windowTitle();
                    statusText = status->text();
                    screenshot(status, u"report-status"_s);
                    watch.stop();
                }
            }
        });
        int pages = 0;
        testing::ModalAnswerer answerer;
        answerer.then([&](QWidget *modal) {
            // Started just before the options are accepted, because the pages are generated right
            // after that.
            watch.start();
            testing::ModalAnswerer::pressButton(modal, u"Aceptar"_s);
        });
        // The handlers are used up in order: the first answers the options, this one the preview
        // that follows.
        answerer.then([&](QWidget *modal) {
            auto *preview = qobject_cast<report::PreviewWindow *>(modal);
            QVERIFY(preview);
            QVERIFY(preview->isModal());
            QCOMPARE(preview->windowTitle(), u"Visualizar"_s);
            pages = preview->pageCount();
            auto *label = preview->findChild<QLabel *>(u"pageLabel"_s);
            QCOMPARE(label->text(), u"Página 1 de %1"_s.arg(pages));
            QVERIFY(!preview->findChild<QToolButton *>(u"priorPage"_s)->isEnabled());
            QVERIFY(preview->findChild<QToolButton *>(u"printButton"_s));
            screenshot(preview, u"report-preview-page1"_s);
            preview->findChild<QToolButton *>(u"nextPage"_s)->click();
            // Pages are numbered from 1, in currentPage as in the label.
            QCOMPARE(preview->currentPage(), 2);
            QCOMPARE(label->text(), u"Página 2 de %1"_s.arg(pages));
            screenshot(preview, u"report-preview-page2"_s);
            preview->findChild<QToolButton *>(u"lastPage"_s)->click();
            QCOMPARE(preview->currentPage(), pages);
            QVERIFY(!preview->findChild<QToolButton *>(u"nextPage"_s)->isEnabled());
            preview->findChild<QToolButton *>(u"firstPage"_s)->click();
            QCOMPARE(preview->currentPage(), 1);
            // execute waits until the preview is closed, so this click is what lets the case go
            // on.
            preview->findChild<QToolButton *>(u"closeButton"_s)->click();
        });
        QVERIFY(project_->execute());
        QVERIFY(answerer.allAnswered());
        QCOMPARE(statusTitle, u"Estado del informe"_s);
        // Which page was being generated when the watch fired depends on timing, so the number is
        // not compared.
        QVERIFY2(statusText.startsWith(u"Generating page "_s), qPrintable(statusText));
        // The same pages as the file.
        const QString path = dir_.filePath(u"Comparar.pdf"_s);
        toFile(path);
        QVERIFY(project_->execute());
        QCOMPARE(pages, testing::pdfPages(path));
    }

    void printerWritingAFileMakesTheCopies_data()
    {
        QTest::addColumn<bool>("collate");
        QTest::newRow("collated") << true;
        QTest::newRow("uncollated") << false;
    }

    void printerWritingAFileMakesTheCopies()
    {
        QFETCH(bool, collate);
        openProject();
        system_->jobTitle = u"Informe"_s;
        system_->copies = 2;
        system_->collate = collate;
        QPrinter printer(QPrinter::HighResolution);
        // Called before the format and the file name are set, so the case's own output settings
        // have the last word.
        report::configurePrinter(printer, *system_);
        const QString path = dir_.filePath(u"Impresora.pdf"_s);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QCOMPARE(printer.docName(), u"Informe"_s);
        QCOMPARE(printer.copyCount(), 2);
        report::ReportRun run(*project_->selectedReport(),
                              [this](const QString &name) { return project_->connection(name); });
        // The pages of one copy, however many are printed: the file holds twice as many, as
        // checked below.
        const int pages = report::printReport(run, printer, {});
        QFile::copy(path, outputFolder() + (collate ? u"/report-printer-collated.pdf"_s : u"/report-printer-uncollated.pdf"_s));
        QStringList printed = testing::pdfText(path).split(QLatin1Char('\f'));
        printed.removeAll(QString());
        QCOMPARE(printed.size(), 2 * pages);
        // The page numbers in the order the sheets come out.
        QStringList order;
        // "Página " is seven characters; after it "3 de 4" is cut at the first blank and leaves
        // "3".
        for (const QString &page : printed)
            order << page.mid(page.indexOf(u"Página "_s) + 7).section(QLatin1Char(' '), 0, 0);
        QStringList expected;
        for (int i = 1; i <= pages; ++i)
            expected << QString::number(i);
        // For three pages, collated copies come out as 1 2 3 1 2 3, uncollated ones as 1 1 2 2 3
        // 3.
        if (collate) {
            expected += expected;
        } else {
            QStringList twice;
            for (const QString &page : expected)
                twice << page << page;
            expected = twice;
        }
        QCOMPARE(order, expected);
        QProcess info;
        info.start(u"pdfinfo"_s, {path});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Title:\\s+Informe\\n"_s)));
    }

    void printsThroughThePrintQueue()
    {
        const QString printerName = qEnvironmentVariable("VOLTANERAIEE_TEST_PRINTER");
        const QString output = qEnvironmentVariable("VOLTANERAIEE_TEST_PRINTER_OUTPUT");
        if (printerName.isEmpty())
            QSKIP("no print queue: scripts/start-test-services starts CUPS with a cups-pdf queue where it can run");
        openProject();
        system_->allowSetup = false;
        system_->defaultDestination = report::Destination::Printer;
        system_->printerName = printerName;
        // The milliseconds make the title different in each run, so the file can be told from the
        // ones earlier runs left in the folder.
        system_->jobTitle = u"Informe VoltaneraIEE %1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        system_->copies = 2;
        const QStringList before = QDir(output).entryList({u"*.pdf"_s}, QDir::Files);
        QVERIFY(project_->execute());

        // cups-pdf names the file after the job title.
        QString produced;
        // Replacing changes the string in place, so it is done on a copy: the system's title is
        // compared with the PDF's further down.
        const QString stem = QString(system_->jobTitle).replace(QLatin1Char(' '), QLatin1Char('_'));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &name : QDir(output).entryList({u"*.pdf"_s}, QDir::Files)) {
                    if (!before.contains(name) && name.startsWith(stem))
                        produced = QDir(output).filePath(name);
                }
                // The file can be there before it is completely written, so it counts only once
                // its pages can be read. The whole search is repeated until then, for a minute at
                // most.
                return !produced.isEmpty() && testing::pdfPages(produced) > 0;
            }(),
            60000);
        // The queue's PDF printer (cups-filters, then Ghostscript) turns the
        // fonts into Type 3 glyphs without a usable Unicode map, so its text
        // cannot be read back; its pages must hold the same lines as the
        // report's own PDF, line for line.
        const QString direct = dir_.filePath(u"Directo.pdf"_s);
        toFile(direct);
        QVERIFY(project_->execute());
        // Counts the lines of each page that has text and skips the empty piece after the last
        // form feed, so both lists have one number per page.
        const auto linesPerPage = [](const QString &path) {
            QList<int> counts;
            for (const QString &page : testing::pdfText(path).split(QLatin1Char('\f'))) {
                if (!page.trimmed().isEmpty())
                    counts << page.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
            }
            return counts;
        };
        QCOMPARE(testing::pdfPages(produced), testing::pdfPages(direct));
        QCOMPARE(linesPerPage(produced), linesPerPage(direct));
        QProcess info;
        info.start(u"pdfinfo"_s, {produced});
        QVERIFY(info.waitForFinished());
        // The job's title is the document's (cups-pdf writes it in brackets).
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(u"Title:\\s+\\(?"_s + QRegularExpression::escape(system_->jobTitle))));
        // The job's number is the last part of the file's name; the queue
        // kept the copies asked for (cups-pdf itself writes one file).
        const auto number = QRegularExpression(u"job_(\\d+)\\.pdf$"_s).match(produced);
        // From a name ending in "job_57.pdf" this takes 57. Without a match it stays 0, which no
        // job has, and the check below fails with the file's name.
        const int job = number.hasMatch() ? number.captured(1).toInt() : 0;
        QVERIFY2(job > 0, qPrintable(produced));
        QCOMPARE(jobCopies(printerName, job), 2);
    }

    void statusWindowShowsThePage()
    {
        report::StatusWindow status(u"Estado del informe"_s);
        // The text is set before the window is shown; %p takes the page number.
        status.showPage(u"Printing page %p"_s, 12);
        QCOMPARE(status.text(), u"Printing page 12"_s);
        status.show();
        screenshot(&status, u"report-status-printing"_s);
    }
};

// This main makes a QApplication, which the dialogs, the preview and the widget pictures need. The
// include after it brings in the meta-object code for the class, as it is declared in a source
// file and not in a header.
QTEST_MAIN(TestReportOutput)
#include "tst_report_output.moc"
