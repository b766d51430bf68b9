// Three workstations, each a process of its own with the program's data
// module, saving the same installation through the server for a while: two
// of them at once on the same field, each also on a field only it writes.
// Every value written names itself and the value it replaced, so the stored
// value leads back through every save that was reported done: a save lost
// (written over without having been read) breaks the chain. A refusal must
// name its true cause: a change by another workstation of the value read, or
// a lock wait that ran its full time.
#include "platform/db/Statement.h"
#include "tests/support/DatosFixture.h"
#include "tests/support/HeadlessView.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <map>
#include <vector>

using namespace testing;

namespace {

// Numbers run from 1 to this count, and each picks its own field as kOwnFields.at(number - 1), so
// that list needs an entry for every workstation.
constexpr int kWorkstations = 3;
constexpr int kSeconds = 20;
const QString kSharedField = QStringLiteral("SOLICITANTE_NOMBRE");
const QStringList kOwnFields{QStringLiteral("SOLICITANTE_NOTA"), QStringLiteral("LOCALIZA_CALLE"),
                             QStringLiteral("CGP_LOCALIZACION")};
// Every chain ends here. It holds no '<', so tagOf gives it back whole, and the set-up writes the
// same word into all four fields.
const QString kStart = QStringLiteral("START");
const QString kChangedKept = QStringLiteral(
    "ERROR: Otro puesto de trabajo ha modificado este registro y sus cambios no se han grabado.\n\r"
    "Se muestran los datos guardados con sus cambios encima: revíselos y grabe de nuevo, o cancele para "
    "descartarlos");
const QString kStillBeingWritten = QStringLiteral(
    "ERROR: Otro puesto de trabajo está grabando este registro y no ha terminado tras 10 segundos de espera; "
    "sus cambios no se han grabado: vuelva a grabar en un momento");

// The part before the first '<', which names the save: "W2-000015<W1-000014" gives "W2-000015",
// and a value without '<' comes back unchanged.
QString tagOf(const QString &value) { return value.section(QLatin1Char('<'), 0, 0); }

// One workstation's run: saves installation 4 until the time is up, one
// JSON line per save on standard output.
int runWorkstation(int number, const QString &database)
{
    config::MachineSettings settings;
    settings.Basededatos = database;
    settings.Usuario = QStringLiteral("SYSDBA");
    HeadlessView view;
    TDatos datos(
        settings, view,
        [](db::LoginRequest &login) {
            login.password = DatosFixture::serverPassword();
            return true;
        },
        DatosFixture::defaultKey());
    // Any exit code but 0 fails the test in the parent, so a workstation that never opened the
    // record cannot pass for one that saved nothing.
    if (!datos.DataModuleCreate() || !datos.DSinstalacion.locate(QStringLiteral("ID"), 4))
        return 2;
    const QString own = kOwnFields.at(number - 1);
    QDeadlineTimer deadline(kSeconds * 1000);
    // Odd rounds write the shared field, even rounds the workstation's own. n also advances after
    // a refusal, so no tag is used twice by one workstation.
    for (int n = 1; !deadline.hasExpired(); ++n) {
        const QString field = n % 2 ? kSharedField : own;
        QJsonObject line{{QStringLiteral("field"), field}};
        QElapsedTimer took;
        took.start();
        bool saved = false;
        try {
            datos.DSinstalacion.edit();
            // The value on screen is read before it is overwritten: its tag is the link to the
            // save this one replaces. Round 15 of workstation 2 over "W1-000014<..." writes
            // "W2-000015<W1-000014".
            db::Field &target = datos.DSinstalacion.fieldByName(field);
            const QString read = tagOf(target.asString());
            const QString tag = QStringLiteral("W%1-%2").arg(number).arg(n, 6, 10, QLatin1Char('0'));
            line.insert(QStringLiteral("tag"), tag);
            line.insert(QStringLiteral("read"), read);
            target.setValue(tag + QLatin1Char('<') + read);
            // From here the time covers the post alone, which is what the lock-wait check
            // measures. The earlier start serves a round whose edit() already fails.
            took.restart();
            datos.DSinstalacion.post();
            saved = true;
        } catch (const platform::Abort &) {
        } catch (const platform::Error &refusal) {
            view.messages.append(refusal.message());
        }
        line.insert(QStringLiteral("saved"), saved);
        line.insert(QStringLiteral("ms"), qint64(took.elapsed()));
        if (!saved) {
            // The last message the view holds, whether the program showed it or the handler above
            // added it; with none the text is empty, which the parent counts as an unexpected
            // refusal.
            line.insert(QStringLiteral("message"), view.messages.value(view.messages.size() - 1));
            // A refused post can leave the typing in the field. Kept, it would be read in a later
            // round as a value that was never stored.
            if (datos.DSinstalacion.editing())
                datos.DSinstalacion.cancel();
        }
        // Compact JSON has no line breaks inside, so the parent can split the output at each
        // newline.
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    datos.DataModuleDestroy();
    return 0;
}

// One line of a workstation's output. The parent fills it by position, so the order of the members
// matters: two strings exchanged would still compile.
struct Save {
    int workstation = 0;
    QString field, tag, read, message;
    bool saved = false;
    qint64 ms = 0;
};

} // namespace

class WorkstationsLoadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (DatosFixture::serverPassword().isEmpty())
            QSKIP("no Firebird server for the tests (scripts/test starts one)");
    }

    void threeWorkstationsLoseNothingAndTellTheTrueCause()
    {
        TestDatabase database(TestDatabase::Contents::Demo);
        const QString address = QStringLiteral("localhost:") + database.path();
        {
            // Committed, and the session closed with the block, before any workstation starts, so
            // that each finds START in its fields.
            Session setUp(address, QStringLiteral("SYSDBA"), DatosFixture::serverPassword());
            QString assignments = kSharedField + QStringLiteral(" = 'START'");
            for (const QString &field : kOwnFields)
                assignments += QStringLiteral(", %1 = 'START'").arg(field);
            db::executeSql(*setUp.transaction, QStringLiteral("update INSTALACION set %1 where ID = 4").arg(assignments));
            setUp.transaction->commit();
        }

        std::vector<std::unique_ptr<QProcess>> workstations;
        for (int number = 1; number <= kWorkstations; ++number) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::SeparateChannels);
            process->setReadChannel(QProcess::StandardOutput);
            // The same executable again, which main turns into a workstation by its first
            // argument. All are started before any is waited for, otherwise they would not
            // compete.
            process->start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--workstation"), QString::number(number), address});
            QVERIFY(process->waitForStarted());
            workstations.push_back(std::move(process));
        }
        std::vector<Save> saves;
        for (int number = 1; number <= kWorkstations; ++number) {
            QProcess &process = *workstations[std::size_t(number - 1)];
            // The run's 20 seconds and 120 more for start-up, a last lock wait and closing.
            QVERIFY(process.waitForFinished((kSeconds + 120) * 1000));
            QCOMPARE(process.exitCode(), 0);
            const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
            for (const QByteArray &text : lines) {
                // The piece after the last newline is empty and parses to an empty object, skipped
                // below.
                const QJsonObject line = QJsonDocument::fromJson(text).object();
                if (line.isEmpty())
                    continue;
                saves.push_back({number, line[QStringLiteral("field")].toString(), line[QStringLiteral("tag")].toString(),
                                 line[QStringLiteral("read")].toString(), line[QStringLiteral("message")].toString(),
                                 line[QStringLiteral("saved")].toBool(), qint64(line[QStringLiteral("ms")].toDouble())});
            }
        }

        Session reader(address, QStringLiteral("SYSDBA"), DatosFixture::serverPassword());
        int saved = 0, conflicts = 0;
        for (const QString &field : QStringList{kSharedField} + kOwnFields) {
            // The chain from the stored value back to the start holds every
            // save reported done, and nothing else.
            std::map<QString, QString> replaced; // tag -> the tag it replaced
            for (const Save &s : saves) {
                if (s.field == field && s.saved)
                    replaced[s.tag] = s.read;
            }
            // With W1-000001 over START and W2-000001 over W1-000001, the walk goes W2-000001,
            // W1-000001, START: two links for two saves. Had both replaced START, only one would
            // be reached and the count would differ.
            QString at = tagOf(db::selectValue(*reader.transaction,
                                               QStringLiteral("select %1 from INSTALACION where ID = 4").arg(field))
                                   .toString());
            std::size_t links = 0;
            while (at != kStart) {
                const auto found = replaced.find(at);
                QVERIFY2(found != replaced.end(), qPrintable(QStringLiteral("%1: %2 was never reported saved").arg(field, at)));
                at = found->second;
                // A walk longer than the number of saves must have passed some tag twice; without
                // this check it would never end.
                QVERIFY2(++links <= replaced.size(), qPrintable(field + QStringLiteral(": the chain loops")));
            }
            QVERIFY2(links == replaced.size(),
                     qPrintable(QStringLiteral("%1: %2 saves reported, %3 in the stored chain")
                                    .arg(field).arg(replaced.size()).arg(links)));
            saved += int(replaced.size());
        }
        for (const Save &s : saves) {
            if (s.saved)
                continue;
            const QString where = QStringLiteral("W%1 %2 %3: ").arg(s.workstation).arg(s.field, s.tag);
            if (s.message == kChangedKept) {
                // True only when another workstation saved over the value read.
                bool writtenOver = false;
                // Another save that replaced the same tag proves that the value this one had read
                // was gone by the time it was posted.
                for (const Save &other : saves)
                    writtenOver |= other.saved && other.field == s.field && other.read == s.read && other.tag != s.tag;
                QVERIFY2(writtenOver, qPrintable(where + QStringLiteral("told of a change nobody saved")));
                QVERIFY2(s.field == kSharedField, qPrintable(where + QStringLiteral("a conflict on a field only it writes")));
                ++conflicts;
            } else if (s.message == kStillBeingWritten) {
                // The message speaks of 10 seconds; one second is allowed for the difference
                // between the clocks and the wait.
                QVERIFY2(s.ms >= 9000, qPrintable(where + QStringLiteral("a lock time-out after %1 ms").arg(s.ms)));
            } else {
                QFAIL(qPrintable(where + QStringLiteral("refused with \"%1\"").arg(s.message)));
            }
        }
        qInfo("%d saves in %d s by %d workstations: %d kept, %d conflicts on the shared field", int(saves.size()),
              kSeconds, kWorkstations, saved, conflicts);
        // Without saves every chain is empty and the checks above pass, so a minimum is asked for.
        QVERIFY2(saved >= 30, "the workstations made progress");
    }
};

// Written out instead of QTEST_MAIN because the program has two roles: with "--workstation", a
// number and a database address it runs one workstation, otherwise the test.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--workstation")
        return runWorkstation(QByteArray(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));
    WorkstationsLoadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workstations_load.moc"
