// The about box, opened with the main window's button: a new window at
// every opening, destroyed on closing, showing the version stored in
// PARAMETROS at that moment.
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "tests/support/Layout.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/DatosRules.h"
#include "tests/support/TestOutput.h"
#include "windows/Uacercade.h"

#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QToolButton>

using testing::MainWindowFixture;
using testing::ModalAnswerer;
using testing::Session;
using testing::stored;

namespace {

struct Opening {
    QPointer<QWidget> window;
    QString title;
    QSize size;
    QString version;
    QString revision;
    QString text;
    QStringList layoutFaults;
    int textLines = 0; // as laid out in the text area
    QString textFits; // its lines' height within the area's, or why not
    Qt::Alignment versionAlignment;
    Qt::Alignment revisionAlignment;
};

// Opens the about box with the header's button, reads it and closes it
// with "&Cerrar". Boxes raised before it opens are answered "OK".
Opening openAbout(MainWindowFixture &f, int boxesBefore = 0, const QString &screenshot = {})
{
    Opening seen;
    ModalAnswerer answer;
    for (int i = 0; i < boxesBefore; ++i)
        answer.press(QStringLiteral("OK"));
    answer.then([&](QWidget *modal) {
        auto *w = qobject_cast<TFacercade *>(modal);
        if (!w)
            return;
        seen.window = w;
        seen.title = w->windowTitle();
        seen.size = w->size();
        seen.version = w->DBEdit1->text();
        seen.revision = w->DBEdit2->text();
        seen.text = w->Memo1->toPlainText();
        seen.layoutFaults = testing::layoutFaults(w);
        QTextDocument *document = w->Memo1->document();
        qreal height = 2 * document->documentMargin();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            seen.textLines += layout->lineCount();
            for (int line = 0; line < layout->lineCount(); ++line)
                height += layout->lineAt(line).height();
        }
        if (height > w->Memo1->viewport()->height())
            seen.textFits = QStringLiteral("lines %1 high in %2").arg(height).arg(w->Memo1->viewport()->height());
        seen.versionAlignment = w->DBEdit1->alignment();
        seen.revisionAlignment = w->DBEdit2->alignment();
        if (!screenshot.isEmpty()) {
            const QString folder = testing::outputFolder();
            w->grab().save(folder + QLatin1Char('/') + screenshot + QStringLiteral(".png"));
        }
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    });
    QTest::mouseClick(f.window->SpeedButton6, Qt::LeftButton);
    if (!answer.allAnswered())
        qWarning("the about box did not open as expected");
    return seen;
}

} // namespace

class WindowsAcercadeTest : public QObject {
    Q_OBJECT

private slots:
    // Each opening is a new window that reads PARAMETROS again: a version
    // stored by another workstation between two openings is what the second
    // one shows. Closed, the window is gone.
    void showsTheStoredVersionEachTime()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        Session session(f.database.path());
        const QString version = stored(session, "select VERSION from PARAMETROS where ID = 1").toString();
        const QString revision = stored(session, "select REVISION from PARAMETROS where ID = 1").toString();
        QVERIFY(!version.isEmpty());

        const Opening first = openAbout(f, 0, QStringLiteral("windows_acercade"));
        QCOMPARE(first.title, QStringLiteral("Acerca de Voltanera I.E.E."));
        QCOMPARE(first.size, QSize(486, 163));
        QCOMPARE(first.version, version);
        QCOMPARE(first.revision, revision);
        QCOMPARE(first.text,
                 QStringLiteral("Aplicación para la cumplimentación y el envío electrónico de formularios necesarios "
                                "para el registro \nde Instalaciones Eléctricas de Enlace a VOLTANERA DISTRIBUCIÓN "
                                "ELÉCTRICA, S.A.U."));
        QVERIFY(first.window.isNull());
        QVERIFY(!ui::findWindow(QStringLiteral("Facercade")));
        // Laid out as drawn: the description on its two lines, all of it in
        // its area, clear of "&Cerrar"; the version boxes right-aligned once
        // they show their values.
        QVERIFY2(first.layoutFaults.isEmpty(), qPrintable(first.layoutFaults.join(QStringLiteral("; "))));
        QCOMPARE(first.textLines, 2);
        QVERIFY2(first.textFits.isEmpty(), qPrintable(first.textFits));
        QCOMPARE(first.versionAlignment & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignRight));
        QCOMPARE(first.revisionAlignment & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignRight));

        db::executeSql(*session.transaction, QStringLiteral("update PARAMETROS set VERSION = 3, REVISION = 14 where ID = 1"));
        session.transaction->commitRetaining();

        const Opening second = openAbout(f);
        QCOMPARE(second.version, QStringLiteral("3"));
        QCOMPARE(second.revision, QStringLiteral("14"));
        QVERIFY(second.window.isNull());
    }

    // No row 1, or no table to read: the boxes stay empty and the window
    // opens all the same; a failing query is reported in the error box first.
    void emptyBoxesWithoutAVersion_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("errors");
        QTest::newRow("no row 1") << "update PARAMETROS set ID = 2" << 0;
        QTest::newRow("query fails") << "drop table PARAMETROS" << 1;
    }

    void emptyBoxesWithoutAVersion()
    {
        QFETCH(QString, change);
        QFETCH(int, errors);
        MainWindowFixture f;
        QVERIFY(f.started);
        {
            Session session(f.database.path());
            db::executeSql(*session.transaction, change);
            session.transaction->commit();
        }
        const Opening seen = openAbout(f, errors);
        QCOMPARE(seen.title, QStringLiteral("Acerca de Voltanera I.E.E."));
        QCOMPARE(seen.version, QString());
        QCOMPARE(seen.revision, QString());
        QVERIFY(seen.window.isNull());
    }

    // The error box of a failing query: the application's, error icon.
    void aFailingQueryIsReported()
    {
        MainWindowFixture f;
        QVERIFY(f.started);
        {
            Session session(f.database.path());
            db::executeSql(*session.transaction, QStringLiteral("drop table PARAMETROS"));
            session.transaction->commit();
        }
        ModalAnswerer answer;
        answer.press(QStringLiteral("OK"));
        answer.then([](QWidget *modal) { QTest::mouseClick(modal->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton); });
        QTest::mouseClick(f.window->SpeedButton6, Qt::LeftButton);
        QVERIFY(answer.allAnswered());
        QCOMPARE(answer.seen().size(), 2);
        QCOMPARE(answer.seen().at(0).title, QStringLiteral("VoltaneraIEE"));
        QCOMPARE(answer.seen().at(0).icon, int(QMessageBox::Critical));
        QVERIFY(answer.seen().at(0).text.contains(QStringLiteral("PARAMETROS")));
        QCOMPARE(answer.seen().at(1).objectName, QStringLiteral("Facercade"));
    }
};

QTEST_MAIN(WindowsAcercadeTest)
#include "tst_windows_acercade.moc"
