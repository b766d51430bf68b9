// Report project files: what the loader refuses, with the file and the line
// named, what it reads, and the rule that selects a report by name.
#include "platform/Error.h"
#include "platform/report/ProjectFile.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportProject.h"
#include "platform/report/ReportSystem.h"
#include "tests/support/TempFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Turns a load into its error text, so that tests can compare messages without a try block each.
// An empty result means the project loaded without a platform::Error, and it fails the callers'
// message checks because they expect non-empty text. Other exception types are not caught here and
// reach the test runner.
QString refusal(const QString &path)
{
    try {
        report::loadProject(path);
    } catch (const platform::Error &error) {
        return error.message();
    }
    return {};
}

const QByteArray kProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<project>
  <report name="Listado" fullName="Listado de instalaciones">
    <page size="A4" orientation="landscape" left="15" top="12" right="15" bottom="12"/>
    <pageHeader height="16">
      <text x="0" y="0" width="120" height="8" size="14" style="bold italic">Listado &amp; más</text>
      <date x="130" y="0" width="50" height="5" align="right"/>
      <line x="0" y="14" width="180" height="0" thickness="0.3"/>
    </pageHeader>
    <detail connection="RVqlinst" height="5">
      <header height="7">
        <box x="0" y="0" width="180" height="6" fill="#e0e0e0" thickness="0.1"/>
      </header>
      <field x="1" y="0" width="24" height="5" name="EXPEDIENTE"/>
      <field x="26" y="0" width="20" height="5" name="FECHA" format="dd/mm/yyyy" align="center" valign="middle"/>
      <field x="48" y="0" width="130" height="5" name="Localizacion" wrap="true" grow="true" minSize="7.5"/>
      <detail connection="RVDarmarios" height="4">
        <field x="5" y="0" width="40" height="4" name="ID"/>
      </detail>
      <footer height="4"/>
    </detail>
    <summary height="8"/>
    <pageFooter height="8">
      <pageNumber x="0" y="2" width="180" height="5" align="center" format="Página %p de %c"/>
    </pageFooter>
  </report>
  <report name="Otro" fullName="Boletín de la instalación"/>
  <report name="boletín de la instalación" fullName="Tercero"/>
</project>
)";

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name without the suffix. That slot then runs once per row.
class TestReportProject : public QObject {
    Q_OBJECT

private slots:
    void readsEveryPart()
    {
        QTemporaryDir dir;
        const auto project = report::loadProject(testing::writeFile(dir, u"Listado.rav"_s, kProject));
        QCOMPARE(project.reports.size(), std::size_t(3));
        const report::Report &listing = project.reports[0];
        QCOMPARE(listing.name, u"Listado"_s);
        QCOMPARE(listing.fullName, u"Listado de instalaciones"_s);
        QCOMPARE(listing.page.orientation, QPageLayout::Landscape);
        QCOMPARE(listing.page.margins, QMarginsF(15, 12, 15, 12));
        // The sample has no title band, so that member must test false. This check also guards the
        // dereferences below: QVERIFY leaves the function when it fails, so a missing band ends
        // the test instead of crashing it.
        QVERIFY(listing.pageHeader && listing.summary && listing.pageFooter && !listing.title);
        const report::Item &title = listing.pageHeader->items[0];
        // The file holds &amp;, so this expects the entity decoded and the accented letter read as
        // UTF-8.
        QCOMPARE(title.text, u"Listado & más"_s);
        QVERIFY(title.font.bold && title.font.italic && !title.font.underline);
        QCOMPARE(title.font.size, 14.0);
        QCOMPARE(title.line, 6);
        QCOMPARE(listing.pageHeader->items[1].kind, report::ItemKind::Date);
        // The date element gives no format, so this is the default. For dates and page numbers the
        // pattern is found in text, whereas a field keeps its own in format.
        QCOMPARE(listing.pageHeader->items[1].text, u"dd/mm/yyyy"_s);
        // One, although the sample has two detail elements in this report: the nested one belongs
        // to its parent's subDetails and is not listed here.
        QCOMPARE(listing.details.size(), std::size_t(1));
        const report::DetailBand &detail = listing.details[0];
        QCOMPARE(detail.connection, u"RVqlinst"_s);
        QVERIFY(detail.header && detail.footer);
        QCOMPARE(detail.header->items[0].fill, QColor(0xe0, 0xe0, 0xe0));
        // Only the three fields placed directly in the detail count as its row. The box in its
        // header and the field of the nested detail are kept in their own bands.
        QCOMPARE(detail.row.items.size(), std::size_t(3));
        QCOMPARE(detail.row.items[1].format, u"dd/mm/yyyy"_s);
        // align and valign are separate attributes in the file but end up combined in one
        // alignment value.
        QCOMPARE(detail.row.items[1].alignment, Qt::AlignHCenter | Qt::AlignVCenter);
        QVERIFY(detail.row.items[2].wrap && detail.row.items[2].grow);
        QCOMPARE(detail.row.items[2].minSize, 7.5);
        QCOMPARE(detail.subDetails.size(), std::size_t(1));
        QCOMPARE(detail.subDetails[0].connection, u"RVDarmarios"_s);
        QCOMPARE(listing.pageFooter->items[0].text, u"Página %p de %c"_s);
    }

    // Each row pairs a faulty file with a piece of the message it must cause. Where the XML itself
    // is malformed only the line is expected, which leaves the wording of the reason open; the
    // other rows also give the reason.
    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected"); // after "El proyecto de informes FILE no es válido, "

        const QByteArray head = "<?xml version=\"1.0\"?>\n<project>\n<report name=\"A\">\n";
        QTest::newRow("not XML") << QByteArray("this is not a report\n") << u"línea 1"_s;
        QTest::newRow("unclosed element") << head + "<pageHeader height=\"5\">\n</report>\n</project>\n"
                                          << u"línea 5"_s;
        QTest::newRow("empty file") << QByteArray() << u"línea 1"_s;
        QTest::newRow("unknown item kind") << head + "<pageHeader height=\"5\">\n<circle x=\"1\"/>\n</pageHeader></report></project>"
                                           << u"línea 5: elemento desconocido <circle>"_s;
        QTest::newRow("unknown band") << head + "<middle height=\"5\"/>\n</report></project>"
                                      << u"línea 4: banda desconocida <middle>"_s;
        QTest::newRow("unknown attribute") << head + "<summary height=\"5\">\n<text x=\"1\" colour=\"red\">a</text>\n</summary></report></project>"
                                           << u"línea 5: atributo desconocido «colour» en <text>"_s;
        // Numbers take a decimal point, as in thickness="0.3" of the valid sample. A decimal comma
        // is refused, not cut to 1.
        QTest::newRow("not a number") << head + "<summary height=\"5\">\n<line x=\"1,5\"/>\n</summary></report></project>"
                                      << u"línea 5: el atributo «x» de <line> no es un número válido: «1,5»"_s;
        QTest::newRow("band without height") << head + "<summary>\n</summary></report></project>"
                                             << u"línea 4: falta el atributo «height» en <summary>"_s;
        QTest::newRow("field without name") << head + "<detail connection=\"C\" height=\"5\">\n<field x=\"1\"/>\n</detail></report></project>"
                                            << u"línea 5: falta el atributo «name» en <field>"_s;
        QTest::newRow("variable without name") << head + "<summary height=\"5\">\n<variable x=\"1\"/>\n</summary></report></project>"
                                               << u"línea 5: falta el atributo «name» en <variable>"_s;
        QTest::newRow("count with a field's attribute")
            << head + "<summary height=\"5\">\n<count connection=\"C\" name=\"ID\"/>\n</summary></report></project>"
            << u"línea 5: atributo desconocido «name» en <count>"_s;
        QTest::newRow("unknown page size") << head + "<page size=\"B7\"/>\n</report></project>"
                                           << u"línea 4: tamaño de página desconocido: «B7»"_s;
        QTest::newRow("bad style") << head + "<summary height=\"5\">\n<text style=\"bolder\">a</text>\n</summary></report></project>"
                                   << u"línea 5: estilo de letra desconocido: «bolder»"_s;
        QTest::newRow("bad flag") << head + "<summary height=\"5\">\n<text wrap=\"yes\">a</text>\n</summary></report></project>"
                                  << u"línea 5: el atributo «wrap» debe ser true o false: «yes»"_s;
        // Both values are valid alone; the refusal comes from comparing them, as 9 is more than 8.
        QTest::newRow("floor above the size") << head + "<summary height=\"5\">\n<text size=\"8\" minSize=\"9\">a</text>\n</summary></report></project>"
                                              << u"línea 5: el tamaño mínimo de letra (9) es mayor que el tamaño (8)"_s;
        QTest::newRow("report without name") << QByteArray("<project>\n<report fullName=\"X\"/>\n</project>")
                                             << u"línea 2: falta el atributo «name» en <report>"_s;
        QTest::newRow("wrong root") << QByteArray("<informes/>") << u"línea 1: se esperaba <project>"_s;
    }

    void refusesBadFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = testing::writeFile(dir, u"Malo.rav"_s, contents);
        const QString message = refusal(path);
        // The full path must appear in the message. The second argument prints the actual message
        // when the check fails.
        QVERIFY2(message.startsWith(u"El proyecto de informes "_s + path + u" no es válido, "_s), qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
    }

    void refusesMissingAndUnreadableFiles()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(u"VoltaneraIEE.rav"_s);
        QCOMPARE(refusal(missing), u"No existe el proyecto de informes "_s + missing);
        // A folder in the file's place cannot be read, even by root.
        const QString folder = dir.filePath(u"Carpeta.rav"_s);
        // The folder exists, so the loader must get past its check for a missing file and fail on
        // reading, with a different message. Only the start is compared, leaving open what follows
        // the path.
        QVERIFY(QDir().mkpath(folder));
        const QString message = refusal(folder);
        QVERIFY2(message.startsWith(u"No se puede leer el proyecto de informes "_s + folder), qPrintable(message));
    }

    void findsReportsByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected"); // index of the report, -1: none

        QTest::newRow("full name") << u"Listado de instalaciones"_s << 0;
        QTest::newRow("component name") << u"Listado"_s << 0;
        QTest::newRow("case ignored") << u"LISTADO DE INSTALACIONES"_s << 0;
        // Needs case folding that covers Í and í, not just the ASCII letters.
        QTest::newRow("accented letters, case ignored") << u"BOLETÍN DE LA INSTALACIÓN"_s << 1;
        // "Boletín de la instalación" is the second report's full name and the
        // third's component name: the first in order wins.
        QTest::newRow("first match in order") << u"boletín de la instalación"_s << 1;
        QTest::newRow("component name of a later report") << u"otro"_s << 1;
        QTest::newRow("not found") << u"Informe"_s << -1;
        // A name must match whole: "Listad" is a prefix of both names of the first report and
        // still finds nothing.
        QTest::newRow("part of a name") << u"Listad"_s << -1;
    }

    void findsReportsByName()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const auto project = report::loadProject(testing::writeFile(dir, u"Listado.rav"_s, kProject));
        const report::Report *found = report::findReport(project, name);
        // The result points into project.reports, so subtracting the start of the array gives the
        // index. Null is turned into -1 before any subtraction.
        QCOMPARE(found ? static_cast<int>(found - project.reports.data()) : -1, expected);
    }

    void projectSelectsOrRefusesWithTheCallersMessage()
    {
        QTemporaryDir dir;
        report::ReportSystem system(u"RvSystem1"_s);
        report::ReportProject project(u"RVP"_s, system);
        project.projectFile = testing::writeFile(dir, u"VoltaneraIEE.rav"_s, kProject);
        project.open();
        // Matches the full name of the second report, whose component name is Otro. The second
        // argument is the message to throw if nothing matches, so it plays no part here.
        project.selectReport(u"boletín DE LA instalación"_s, u"No se ha podido localizar el informe"_s);
        QCOMPARE(project.selectedReport()->name, u"Otro"_s);
        try {
            project.selectReport(u"Informe"_s, u"No se ha podido localizar el informe"_s);
            // Reached only if the call above did not throw.
            QFAIL("a report that is not there was selected");
        } catch (const platform::Error &error) {
            QCOMPARE(error.message(), u"No se ha podido localizar el informe"_s);
        }
        // A failed selection also drops the earlier one, so Otro is no longer selected and callers
        // cannot go on with a stale report.
        QVERIFY(!project.selectedReport());

        // Opened again from another file: the new file is read.
        project.close();
        // This file is never written. Getting the missing-file error for the new path shows that
        // open() goes by the current projectFile and does not reuse the project loaded before.
        project.projectFile = dir.filePath(u"Listado.rav"_s);
        try {
            project.open();
            QFAIL("a missing project opened");
        } catch (const platform::Error &error) {
            QCOMPARE(error.message(), u"No existe el proyecto de informes "_s + project.projectFile);
        }
        // A failed open must leave the project closed.
        QVERIFY(!project.isOpen());
    }
};

// Runs on a core application without a GUI, so the tests need no display. The .moc include below
// is required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestReportProject)
#include "tst_report_project.moc"
