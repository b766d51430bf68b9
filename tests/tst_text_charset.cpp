// The database holds text in WIN1252. What it cannot hold is refused where it
// enters, with a message naming the character: typed into the data-bound
// text controls with a beep and a balloon beside the control (typing goes
// on), pasted or assigned to a field by code with the error box. What it
// can hold (Spanish letters, the euro sign) goes in and comes back as it was,
// and after a post the row on screen is the row in the database. Upper-case
// masks keep µ and ß as typed.
#include "platform/db/DatabaseError.h"
#include "platform/db/Statement.h"
#include "platform/db/Win1252.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/TextKeys.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/TestOutput.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using testing::DatosFixture;
using testing::ModalAnswerer;

namespace {

using testing::outputFolder;

// The refusal of one character, as the error box shows it ("«Ł» (U+0141)").
QString refusalOf(const QString &named)
{
    return QStringLiteral("El carácter %1 no se puede guardar: la base de datos solo admite los caracteres de "
                          "Europa occidental (WIN1252)")
        .arg(named);
}

// Types text one character (code point) at a time, as a keyboard or an
// input method sends it.
void typeText(QWidget *target, const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        const QString typed = QString::fromUcs4(&c, 1);
        if (c < 0x80)
            QTest::keyClick(target, char(c));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, typed, Qt::NoModifier);
    }
}

QVariant atRestIn(DatosFixture &f, const QString &table, const QString &name, const QVariant &id)
{
    testing::Session other(f.database.path());
    return db::selectValue(*other.transaction, QStringLiteral("select %1 from %2 where ID = :ID").arg(name, table),
                           {{QStringLiteral("ID"), id}});
}

// Where a sample goes: a control bound to one text field, emptied first.
struct Target {
    const char *control; // "masked edit", "edit", "memo", "grid", "field"
    const char *table;
    const char *column;
};

const Target kTargets[] = {
    {"masked edit", "INSTALACION", "SOLICITANTE_NOMBRE"}, // >c x 50
    {"edit", "INSTALACION", "LOCALIZA_MUNICIPIO"},        // no mask
    {"memo", "INSTALACION", "SOLICITANTE_NOTA"},          // >c x 115
    {"grid", "INSTALACION_DERIVACIONES", "OBSERVACIONES"}, // >c x 150, in place
    {"field", "INSTALACION", "SOLICITANTE_NOMBRE"},       // set by code
};

struct Sample {
    const char *name;
    QString text;
    QString typedResult; // what typing leaves: the text without what is refused
    QStringList refused; // each refused character, named as the box names it
};

QList<Sample> samples()
{
    return {
        {"Spanish letters", QStringLiteral("PEÑA ÁLVAREZ, JOSÉ MARÍA ÜÇ"), QStringLiteral("PEÑA ÁLVAREZ, JOSÉ MARÍA ÜÇ"),
         {}},
        {"euro sign", QStringLiteral("FIANZA 5 € (ABONADA)"), QStringLiteral("FIANZA 5 € (ABONADA)"), {}},
        {"Ł", QStringLiteral("ŁUKASZ WÓJCIK"), QStringLiteral("UKASZ WÓJCIK"), {QStringLiteral("«Ł» (U+0141)")}},
        {"Ș, Ω and ≥", QStringLiteral("CALLE ȘTEFAN CEL MARE Ω≥5"), QStringLiteral("CALLE TEFAN CEL MARE 5"),
         {QStringLiteral("«Ș» (U+0218)"), QStringLiteral("«Ω» (U+03A9)"), QStringLiteral("«≥» (U+2265)")}},
        {"emoji", QStringLiteral("OK \U0001F600 SÍ"), QStringLiteral("OK  SÍ"),
         {QStringLiteral("«\U0001F600» (U+1F600)")}},
    };
}

// The installation's form: the four text controls over installation 1 and
// its derivations, each field emptied and posted first.
struct Form {
    explicit Form(DatosFixture &f) : datos(*f.datos)
    {
        db::DataSet &installation = datos.DSinstalacion;
        ready = installation.locate(QStringLiteral("ID"), 1);
        installation.edit();
        for (const char *name : {"SOLICITANTE_NOMBRE", "LOCALIZA_MUNICIPIO", "SOLICITANTE_NOTA"})
            installation.fieldByName(QLatin1String(name)).clear();
        installation.post();
        datos.DSderivaciones.first();
        datos.DSderivaciones.edit();
        datos.DSderivaciones.fieldByName(QStringLiteral("OBSERVACIONES")).clear();
        datos.DSderivaciones.post();
        derivation = datos.DSderivaciones.fieldByName(QStringLiteral("ID")).value();

        auto *layout = new QVBoxLayout(&window);
        maskedEdit = new ui::DBEdit(&window);
        maskedEdit->bind(&datos.Sinstalacion, QStringLiteral("SOLICITANTE_NOMBRE"));
        edit = new ui::DBEdit(&window);
        edit->bind(&datos.Sinstalacion, QStringLiteral("LOCALIZA_MUNICIPIO"));
        memo = new ui::DBMemo(&window);
        memo->bind(&datos.Sinstalacion, QStringLiteral("SOLICITANTE_NOTA"));
        grid = new ui::DBGrid(&window);
        grid->addColumn(QStringLiteral("OBSERVACIONES"), QStringLiteral("Observaciones"), 400, Qt::AlignLeft);
        grid->setDataSource(&datos.Sderivaciones);
        other = new QLineEdit(&window);
        for (QWidget *w : {static_cast<QWidget *>(maskedEdit), static_cast<QWidget *>(edit),
                           static_cast<QWidget *>(memo), static_cast<QWidget *>(grid), static_cast<QWidget *>(other)})
            layout->addWidget(w);
        window.resize(480, 360);
        window.show();
        window.activateWindow();
        ready = ready && QTest::qWaitForWindowActive(&window);
    }

    QWidget *control(const QString &name) const
    {
        if (name == QLatin1String("masked edit"))
            return maskedEdit;
        if (name == QLatin1String("edit"))
            return edit;
        if (name == QLatin1String("memo"))
            return memo;
        return grid;
    }

    // Puts the keyboard in the control, ready to take text.
    void enter(const QString &name)
    {
        QWidget *w = control(name);
        if (w == grid) {
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, 0));
            QTest::keyClick(grid, Qt::Key_F2);
            w = grid->cellEditor();
        } else {
            w->setFocus();
        }
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    }

    // Where typed keys go now: the open cell editor for the grid.
    QWidget *keys(const QString &name) const
    {
        QWidget *w = control(name);
        return w == grid && grid->cellEditor() ? grid->cellEditor() : w;
    }

    void leave(const QString &name)
    {
        // What the window manager does when a box closes: the window under
        // it is active again (the offscreen platform leaves none active).
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (control(name) == grid)
            QTest::keyClick(keys(name), Qt::Key_Return);
        else
            other->setFocus();
        QCoreApplication::processEvents();
    }

    QString shown(const QString &name) const
    {
        if (name == QLatin1String("masked edit"))
            return maskedEdit->text();
        if (name == QLatin1String("edit"))
            return edit->text();
        if (name == QLatin1String("memo"))
            return memo->toPlainText();
        return grid->model()->index(0, 0).data().toString();
    }

    TDatos &datos;
    bool ready = false;
    QVariant derivation;
    QWidget window;
    ui::DBEdit *maskedEdit = nullptr;
    ui::DBEdit *edit = nullptr;
    ui::DBMemo *memo = nullptr;
    ui::DBGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};

} // namespace

class TextCharsetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ui::Application::useSpanish(); }

    // Every kind of character, every text control, typed and pasted; and the
    // same text assigned by code.
    void whatTheDatabaseCannotHoldIsRefused_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // what the database holds at the end
        QTest::addColumn<QStringList>("boxes");
        for (const Target &target : kTargets) {
            const QString control = QLatin1String(target.control);
            const QStringList ways = control == QLatin1String("field") ? QStringList{QStringLiteral("code")}
                                                                       : QStringList{QStringLiteral("typed"),
                                                                                     QStringLiteral("pasted")};
            for (const QString &way : ways) {
                for (const Sample &sample : samples()) {
                    QStringList boxes;
                    for (const QString &named : sample.refused)
                        boxes.append(refusalOf(named));
                    QString stored = sample.text;
                    if (!sample.refused.isEmpty()) {
                        // Typing loses only the refused keys (each with its
                        // beep and balloon); a paste or an assignment is
                        // refused whole, at its first one, in the error box.
                        stored = way == QLatin1String("typed") ? sample.typedResult : QString();
                        if (way != QLatin1String("typed"))
                            boxes = boxes.mid(0, 1);
                    }
                    QTest::addRow("%s, %s, %s", target.control, qPrintable(way), sample.name)
                        << control << QString::fromLatin1(target.table) << QString::fromLatin1(target.column) << way
                        << sample.text << stored << boxes;
                }
            }
        }
    }

    void whatTheDatabaseCannotHoldIsRefused()
    {
        QFETCH(QString, control);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QStringList, boxes);
        DatosFixture f;
        Form form(f);
        QVERIFY(form.ready);
        TDatos &d = *f.datos;
        db::DataSet &dataSet = table == QLatin1String("INSTALACION") ? static_cast<db::DataSet &>(d.DSinstalacion)
                                                                     : d.DSderivaciones;
        db::Field &field = dataSet.fieldByName(column);
        const QVariant id = dataSet.fieldByName(QStringLiteral("ID")).value();

        if (way == QLatin1String("code")) {
            dataSet.edit();
            QString refused;
            try {
                field.setText(text);
            } catch (const platform::Error &error) {
                refused = error.message();
            }
            QCOMPARE(refused, boxes.value(0));
            if (!boxes.isEmpty())
                QVERIFY(field.isNull()); // the previous value stays
        } else if (way == QLatin1String("typed")) {
            form.enter(control);
            QToolTip::hideText();
            const int beeps = ui::beepsSoFar();
            typeText(form.keys(control), text);
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            QCOMPARE(ui::beepsSoFar() - beeps, boxes.size());
            if (!boxes.isEmpty()) {
                QTRY_VERIFY(QToolTip::isVisible());
                QCOMPARE(QToolTip::text(), boxes.last());
            }
            form.leave(control);
        } else {
            ModalAnswerer answer;
            for (qsizetype i = 0; i < boxes.size(); ++i)
                answer.acknowledge();
            form.enter(control);
            QApplication::clipboard()->setText(text);
            QTest::keyClick(form.keys(control), Qt::Key_V, Qt::ControlModifier);
            QTRY_VERIFY(answer.allAnswered());
            QCOMPARE(answer.texts(), boxes);
            for (const auto &box : answer.seen()) {
                QCOMPARE(box.title, QStringLiteral("VoltaneraIEE"));
                QCOMPARE(box.icon, int(QMessageBox::Critical));
            }
            form.leave(control);
        }
        d.GrabarPendientes();
        QVERIFY(!dataSet.editing());

        // The database holds the text as typed, never a '?' in place of a
        // character; the record and the control show what it holds.
        const QVariant atRest = atRestIn(f, table, column, id);
        QCOMPARE(atRest.isNull(), stored.isEmpty());
        QCOMPARE(atRest.toString(), stored);
        QCOMPARE(field.asString(), stored);
        if (way != QLatin1String("code"))
            QCOMPARE(form.shown(control), stored);
    }

    // Typing a refused character over a selection keeps the selection for
    // the next key: "PREVIO" selected and "ŁUKASZ WÓJCIK" typed leave
    // "UKASZ WÓJCIK", with one beep, the balloon and no box.
    void typingOnPastARefusedKey_data()
    {
        QTest::addColumn<QString>("control");
        for (const char *control : {"masked edit", "edit", "memo", "grid"})
            QTest::newRow(control) << QString::fromLatin1(control);
    }

    void typingOnPastARefusedKey()
    {
        QFETCH(QString, control);
        DatosFixture f;
        Form form(f);
        QVERIFY(form.ready);
        TDatos &d = *f.datos;
        db::DataSet &dataSet = control == QLatin1String("grid") ? static_cast<db::DataSet &>(d.DSderivaciones)
                                                                : d.DSinstalacion;
        const QString column = control == QLatin1String("grid") ? QStringLiteral("OBSERVACIONES")
                               : control == QLatin1String("edit") ? QStringLiteral("LOCALIZA_MUNICIPIO")
                               : control == QLatin1String("memo") ? QStringLiteral("SOLICITANTE_NOTA")
                                                                   : QStringLiteral("SOLICITANTE_NOMBRE");
        dataSet.edit();
        dataSet.fieldByName(column).setValue(QStringLiteral("PREVIO"));
        dataSet.post();
        QCOMPARE(form.shown(control).trimmed(), QStringLiteral("PREVIO")); // a mask pads it

        form.enter(control); // the whole text selected
        QToolTip::hideText();
        const int beeps = ui::beepsSoFar();
        typeText(form.keys(control), QStringLiteral("ŁUKASZ WÓJCIK"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(ui::beepsSoFar() - beeps, 1);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), refusalOf(QStringLiteral("«Ł» (U+0141)")));
        if (control != QLatin1String("grid"))
            QCOMPARE(QApplication::focusWidget(), form.control(control));
        form.leave(control);
        d.GrabarPendientes();
        QCOMPARE(dataSet.fieldByName(column).asString(), QStringLiteral("UKASZ WÓJCIK"));
        QCOMPARE(form.shown(control).trimmed(), QStringLiteral("UKASZ WÓJCIK"));
    }

    // A character the database cannot hold is refused by every text field,
    // whoever assigns it; the data set's write never sees it.
    void everyTextFieldRefusesItByCode()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        QVERIFY(d.DSinstalacion.locate(QStringLiteral("ID"), 1));
        int checked = 0;
        for (db::DataSet *dataSet : {static_cast<db::DataSet *>(&d.DSinstalacion),
                                     static_cast<db::DataSet *>(&d.DSderivaciones),
                                     static_cast<db::DataSet *>(&d.DSinstalador),
                                     static_cast<db::DataSet *>(&d.DSgestores)}) {
            dataSet->edit();
            for (const auto &field : dataSet->fields()) {
                if (field->kind() != db::Field::Kind::Data || !field->isText() || field->toDatabase)
                    continue;
                const QVariant before = field->value();
                QString refused;
                try {
                    field->setValue(QStringLiteral("Ω"));
                } catch (const db::DataError &error) {
                    refused = error.message();
                }
                QCOMPARE(refused, refusalOf(QStringLiteral("«Ω» (U+03A9)")));
                QCOMPARE(field->value(), before);
                ++checked;
            }
            dataSet->cancel();
        }
        QVERIFY(checked > 40);
        // The SMTP password is stored sealed: any character may be in it.
        d.DSinstalador.edit();
        d.DSinstalador.fieldByName(QStringLiteral("SMTP_CLAVE")).setText(QStringLiteral("Łódź-Ω-\U0001F600"));
        d.DSinstalador.post();
        QCOMPARE(d.DSinstalador.fieldByName(QStringLiteral("SMTP_CLAVE")).asString(),
                 QStringLiteral("Łódź-Ω-\U0001F600"));
    }

    // An attachment whose path has such a character would name no file once
    // stored: no row is begun; an accented path is stored as it is.
    void anAttachmentPathIsKeptOrRefusedWhole()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        QVERIFY(d.DSinstalacion.locate(QStringLiteral("ID"), 1));
        db::Field &path = d.DSadjuntos.fieldByName(QStringLiteral("DIRECCION"));
        QVERIFY_THROWS_EXCEPTION(db::DataError, path.checkStorable(QStringLiteral("/home/ana/Łódź/plano.pdf")));
        path.checkStorable(QStringLiteral("/home/ana/Instalación Eléctrica/año 2026/plano €.pdf"));

        d.DSadjuntos.insert();
        QVERIFY_THROWS_EXCEPTION(db::DataError, path.setValue(QStringLiteral("/home/ana/Łódź/plano.pdf")));
        path.setValue(QStringLiteral("/home/ana/Instalación Eléctrica/año 2026/plano €.pdf"));
        d.DSadjuntos.post();
        QCOMPARE(atRestIn(f, QStringLiteral("INSTALACION_ADJUNTOS"), QStringLiteral("DIRECCION"),
                        d.DSadjuntos.fieldByName(QStringLiteral("ID")).value())
                     .toString(),
                 QStringLiteral("/home/ana/Instalación Eléctrica/año 2026/plano €.pdf"));
    }

    // µ (whose capital is Greek) and ß (whose capital is two letters) stay as
    // typed in every upper-case field; the letters around them are capitals.
    void upperCaseMasksKeepMicroAndSharpS()
    {
        DatosFixture f;
        TDatos &d = *f.datos;
        QVERIFY(d.DSinstalacion.locate(QStringLiteral("ID"), 1));
        d.DSadjuntos.insert();
        d.DSadjuntos.fieldByName(QStringLiteral("DIRECCION")).setValue(QStringLiteral("/home/ana/plano.pdf"));
        d.DSadjuntos.post();
        db::DataSource instaladores(QStringLiteral("Sinstalador"), &d.DSinstalador);
        db::DataSource gestores(QStringLiteral("Sgestores"), &d.DSgestores);
        const QList<std::pair<db::DataSource *, QString>> sources = {
            {&d.Sinstalacion, QStringLiteral("INSTALACION")},
            {&d.Sderivaciones, QStringLiteral("INSTALACION_DERIVACIONES")},
            {&d.Sadjuntos, QStringLiteral("INSTALACION_ADJUNTOS")},
            {&instaladores, QStringLiteral("INSTALADOR")},
            {&gestores, QStringLiteral("GESTORES")},
        };
        const QString typed = QStringLiteral("aµßñ");
        const QString expected = QStringLiteral("AµßÑ");

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QStringList covered;
        for (const auto &[source, table] : sources) {
            db::DataSet &dataSet = *source->dataSet();
            QStringList columns;
            for (const auto &field : dataSet.fields()) {
                if (field->kind() != db::Field::Kind::Data || !field->editMask.startsWith(QLatin1Char('>')))
                    continue;
                auto *edit = new ui::DBEdit(&window);
                layout->addWidget(edit);
                edit->bind(source, field->fieldName());
                edit->show();
                edit->setFocus();
                QTRY_VERIFY(edit->hasFocus());
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                typeText(edit, typed);
                QCOMPARE(edit->text().left(typed.size()), expected);
                other->setFocus();
                QTRY_VERIFY(!edit->hasFocus());
                QCOMPARE(field->asString(), expected);
                columns.append(field->fieldName());
            }
            dataSet.post();
            const QVariant id = dataSet.fieldByName(QStringLiteral("ID")).value();
            for (const QString &name : columns) {
                QCOMPARE(atRestIn(f, table, name, id).toString(), expected);
                covered.append(table + QLatin1Char('.') + name);
            }
        }
        for (const char *name : {"INSTALACION.LOCALIZA_CALLE", "INSTALACION.SOLICITANTE_NOMBRE",
                                 "INSTALACION.SOLICITANTE_NOTA", "INSTALADOR.NOMBRE", "GESTORES.NOMBRE",
                                 "INSTALACION_ADJUNTOS.NOTA", "INSTALACION_DERIVACIONES.OBSERVACIONES"})
            QVERIFY2(covered.contains(QLatin1String(name)), name);
        QCOMPARE(covered.size(), 32);
    }

    // What the user reads when a character is refused: the balloon under
    // the edit when typed, the error box when pasted.
    void screenshotOfTheRefusal()
    {
        DatosFixture f;
        Form form(f);
        QVERIFY(form.ready);
        form.enter(QStringLiteral("masked edit"));
        typeText(form.maskedEdit, QStringLiteral("Ł"));
        QWidget *balloon = nullptr;
        QTRY_VERIFY((balloon = [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->inherits("QTipLabel") && w->isVisible())
                    return w;
            }
            return static_cast<QWidget *>(nullptr);
        }()));
        balloon->grab().save(outputFolder() + QStringLiteral("/charset-refusal-typed.png"));
        // Beside the edit: below it, from its left edge.
        const QRect edit(form.maskedEdit->mapToGlobal(QPoint(0, 0)), form.maskedEdit->size());
        QVERIFY(balloon->geometry().top() >= edit.bottom());
        QVERIFY(qAbs(balloon->geometry().left() - edit.left()) < 40);

        ModalAnswerer answer;
        answer.then([](QWidget *box) {
            box->grab().save(outputFolder() + QStringLiteral("/charset-refusal.png"));
            ModalAnswerer::pressButton(box, QStringLiteral("OK"));
        });
        QApplication::clipboard()->setText(QStringLiteral("Ł"));
        QTest::keyClick(form.maskedEdit, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(answer.allAnswered());
        QCOMPARE(answer.texts(), QStringList{refusalOf(QStringLiteral("«Ł» (U+0141)"))});
    }
};

QTEST_MAIN(TextCharsetTest)
#include "tst_text_charset.moc"
