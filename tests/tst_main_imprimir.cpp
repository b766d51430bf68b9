// The main window's print and e-mail buttons: pending edits are saved first,
// then the sheet is produced in its mode; a refused save stops it.
#include "platform/report/OutputOptionsDialog.h"
#include "sheet/Uconfirmacion.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/ModalAnswerer.h"

#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using testing::MainWindowFixture;
using testing::ModalAnswerer;

class TestMainImprimir : public QObject {
    Q_OBJECT

    QTemporaryDir impresos_;

    void prepare(MainWindowFixture &f)
    {
        QVERIFY(f.started);
        f.settings.Directory = QStringLiteral(VOLTANERA_REPORTS_DIR);
        f.settings.Impresos = impresos_.path();
        // A pending change of the note, which the buttons save first.
        f.datos->DSinstalacion.edit();
        f.datos->DSinstalacion.fieldByName(u"SOLICITANTE_NOTA"_s).setValue(u"NOTA PENDIENTE"_s);
    }
    static QString storedNote(const MainWindowFixture &f, int id)
    {
        return testing::stored(f, u"select SOLICITANTE_NOTA from INSTALACION where ID = %1"_s.arg(id)).toString();
    }

private slots:
    void printButtonSavesThenOffersThePreview()
    {
        MainWindowFixture f;
        prepare(f);
        const int id = f.datos->DSinstalacion.fieldByName(u"ID"_s).asInteger();
        ModalAnswerer answerer;
        bool options = false, previewChosen = false;
        QString noteWhileAsking;
        answerer.then([&](QWidget *modal) {
            options = qobject_cast<report::OutputOptionsDialog *>(modal);
            if (auto *preview = modal->findChild<QRadioButton *>(u"previewRadio"_s))
                previewChosen = preview->isChecked();
            noteWhileAsking = storedNote(f, id);
            ModalAnswerer::pressButton(modal, u"Cancelar"_s);
        });
        f.control<QToolButton>(u"Imprimir"_s)->click();
        QVERIFY(answerer.allAnswered());
        QVERIFY(options);
        QVERIFY(previewChosen);
        QCOMPARE(noteWhileAsking, u"NOTA PENDIENTE"_s);
        QCOMPARE(f.datos->DSinstalacion.fieldByName(u"ID"_s).asInteger(), id);
        QVERIFY(f.datos->DSinstalacion.recordCount() > 1);
    }

    void emailButtonSavesThenAsksForConfirmation()
    {
        MainWindowFixture f;
        prepare(f);
        const int id = f.datos->DSinstalacion.fieldByName(u"ID"_s).asInteger();
        ModalAnswerer answerer;
        bool confirmation = false;
        QString noteWhileAsking;
        answerer.then([&](QWidget *modal) {
            confirmation = qobject_cast<TFconfirmacion *>(modal);
            noteWhileAsking = storedNote(f, id);
            f.screenshot(u"main-email-confirmacion"_s);
            ModalAnswerer::pressButton(modal, u"&No"_s);
        });
        f.control<QToolButton>(u"email"_s)->click();
        QVERIFY(answerer.allAnswered());
        QVERIFY(confirmation);
        QCOMPARE(noteWhileAsking, u"NOTA PENDIENTE"_s);
        QVERIFY(QDir(impresos_.path()).isEmpty());
        QCOMPARE(f.datos->DSinstalacion.fieldByName(u"ID"_s).asInteger(), id);
    }

    void refusedSaveProducesNoSheet()
    {
        MainWindowFixture f;
        prepare(f);
        f.datos->DSinstalacionEXPEDIENTE->clear();
        for (const char *button : {"Imprimir", "email"}) {
            ModalAnswerer answerer;
            answerer.acknowledge();
            f.control<QToolButton>(QLatin1String(button))->click();
            QVERIFY(answerer.allAnswered());
            QCOMPARE(answerer.texts(), QStringList{u"El Expediente debe tener un valor."_s});
        }
        f.datos->DSinstalacion.cancel();
    }
};

QTEST_MAIN(TestMainImprimir)
#include "tst_main_imprimir.moc"
