// Every window read under a dark desktop theme: each caption, edit and check
// box is drawn, and its text is measured against the pixels behind it
// (WCAG contrast ratio, 4.5:1 at least). A fixed background (the white
// header, the green band, the blue groups, the yellow expediente, white
// edits) must carry its own text colour, not the theme's light one.
// Under Plasma's Breeze Dark, as a user's kdeglobals gives it, the parts
// that are not text are measured too (3:1 at least): the record navigators'
// glyphs, and the boxes of check boxes and radio buttons and their state.
#include "platform/ui/DBNavigator.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/WindowKit.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/OtherWindows.h"
#include "tests/support/TestOutput.h"
#include "windows/Ubinstalacion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

using testing::MainWindowFixture;

namespace {

// Adwaita dark's colours, near enough.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35), base(0x2d, 0x2d, 0x2d), text(0xee, 0xee, 0xee);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x90, 0x90, 0x90));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x90, 0x90, 0x90));
    return dark;
}

// Breeze Dark's colours in a Plasma user's ~/.config/kdeglobals.
constexpr const char *kBreezeDarkKdeglobals = R"([Colors:Button]
BackgroundAlternate=30,87,116
BackgroundNormal=49,54,59
ForegroundInactive=161,169,177
ForegroundNormal=252,252,252

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=252,252,252

[Colors:View]
BackgroundAlternate=35,38,41
BackgroundNormal=27,30,32
ForegroundLink=29,153,243
ForegroundNormal=252,252,252
ForegroundVisited=155,89,182

[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=252,252,252

[General]
ColorScheme=BreezeDark
)";

// The palette Qt's KDE platform theme makes of a kdeglobals file: the roles
// it reads, then the disabled and shaded colours it derives from the button
// colour.
QPalette plasmaPalette(const QString &kdeglobals)
{
    QSettings file(kdeglobals, QSettings::IniFormat);
    const auto colour = [&file](const char *key) {
        const QStringList rgb = file.value(QLatin1String(key)).toStringList();
        return rgb.size() == 3 ? QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()) : QColor();
    };
    QPalette p;
    const struct {
        QPalette::ColorRole role;
        const char *key;
    } roles[] = {
        {QPalette::Button, "Colors:Button/BackgroundNormal"},
        {QPalette::Window, "Colors:Window/BackgroundNormal"},
        {QPalette::Text, "Colors:View/ForegroundNormal"},
        {QPalette::WindowText, "Colors:Window/ForegroundNormal"},
        {QPalette::Base, "Colors:View/BackgroundNormal"},
        {QPalette::Highlight, "Colors:Selection/BackgroundNormal"},
        {QPalette::HighlightedText, "Colors:Selection/ForegroundNormal"},
        {QPalette::AlternateBase, "Colors:View/BackgroundAlternate"},
        {QPalette::ButtonText, "Colors:Button/ForegroundNormal"},
        {QPalette::Link, "Colors:View/ForegroundLink"},
        {QPalette::LinkVisited, "Colors:View/ForegroundVisited"},
        {QPalette::ToolTipBase, "Colors:Tooltip/BackgroundNormal"},
        {QPalette::ToolTipText, "Colors:Tooltip/ForegroundNormal"},
    };
    for (const auto &r : roles)
        p.setColor(r.role, colour(r.key));
    const QColor button = p.color(QPalette::Button);
    const bool light = button.value() > 128;
    const QColor dark = button.darker(light ? 200 : 50);
    p.setColor(QPalette::Disabled, QPalette::WindowText, dark);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dark);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::Text, dark);
    p.setColor(QPalette::Disabled, QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Base, button);
    p.setColor(QPalette::Disabled, QPalette::Window, button);
    p.setColor(QPalette::Disabled, QPalette::Highlight, button.darker(light ? 150 : 75));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, button.lighter(light ? 150 : 125));
    p.setColor(QPalette::Light, button.lighter(light ? 200 : 50));
    p.setColor(QPalette::Midlight, button.lighter(light ? 150 : 125));
    p.setColor(QPalette::Mid, button.darker(light ? 150 : 75));
    p.setColor(QPalette::Dark, dark);
    return p;
}

// The application under Breeze Dark while it lives.
struct PlasmaDark {
    PlasmaDark()
    {
        QVERIFY(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("kdeglobals")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kBreezeDarkKdeglobals);
        file.close();
        QApplication::setPalette(plasmaPalette(file.fileName()));
    }
    ~PlasmaDark() { QApplication::setPalette(before); }

    QTemporaryDir folder;
    const QPalette before = QApplication::palette();
};

// The colour most pixels of the area have, and the highest contrast any
// pixel of it has against that colour.
double strongestAgainstMost(const QImage &image, const QRect &area, QColor *most)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            *most = QColor(it.key());
        }
    }
    double highest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        highest = std::max(highest, ui::contrastRatio(QColor(it.key()), *most));
    return highest;
}

// A navigator button's glyph against its face: the icon's square, centred.
double glyphContrast(QToolButton *button)
{
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const QSize icon = button->iconSize() * ratio;
    QRect area(QPoint(0, 0), icon);
    area.moveCenter(QRect(QPoint(0, 0), image.size()).center());
    QColor face;
    return strongestAgainstMost(image, area.intersected(image.rect()), &face);
}

// A check box or radio button drawn as its style draws it, in a state, on
// the colour it stands on.
QImage drawnInState(QAbstractButton *button, QStyle::State state, QStyle *style)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange | QStyle::State_HasFocus);
    option.state |= state;
    QImage image(button->size(), QImage::Format_RGB32);
    image.fill(button->palette().color(QPalette::Window));
    QPainter painter(&image);
    style->drawControl(qobject_cast<QRadioButton *>(button) ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &option,
                       &painter, button);
    return image;
}

// What is wrong with a check box's or radio button's box, in words: it must
// stand out from what it stands on (3:1 somewhere on it), its ticked state
// must differ from the empty one by 3:1 somewhere, and an empty box must
// look empty: its middle not far from what it stands on (a dark square on a
// light bar reads as ticked).
QString indicatorFault(QAbstractButton *button, QStyle *style)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton *>(button);
    const QRect box = style->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                            &option, button)
                          .intersected(button->rect());
    if (box.isEmpty())
        return QStringLiteral("no box");
    const QImage off = drawnInState(button, QStyle::State_Off, style);
    const QImage on = drawnInState(button, QStyle::State_On, style);
    const QColor ground = button->palette().color(QPalette::Window);
    double outline = 1, state = 1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            outline = std::max(outline, ui::contrastRatio(QColor(off.pixel(x, y)), ground));
            state = std::max(state, ui::contrastRatio(QColor(off.pixel(x, y)), QColor(on.pixel(x, y))));
        }
    }
    const QColor middle(off.pixel(box.center()));
    const double emptiness = ui::contrastRatio(middle, ground);
    QStringList faults;
    if (outline < 3)
        faults.append(QStringLiteral("the box %1:1 on %2").arg(outline, 0, 'f', 2).arg(ground.name()));
    if (state < 3)
        faults.append(QStringLiteral("ticked and empty %1:1 apart").arg(state, 0, 'f', 2));
    if (emptiness >= 3)
        faults.append(QStringLiteral("an empty box filled %1 on %2 (%3:1)")
                          .arg(middle.name(), ground.name())
                          .arg(emptiness, 0, 'f', 2));
    return faults.join(QStringLiteral(", "));
}

// Every visible check box and radio button of the window, named with what is
// wrong with it.
QStringList unclearIndicators(QWidget *window, int *measured)
{
    QStringList faults;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || !(qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)))
            continue;
        ++*measured;
        const QString fault = indicatorFault(button, button->style());
        if (!fault.isEmpty())
            faults.append(QStringLiteral("%1 \"%2\": %3").arg(button->objectName(), button->text(), fault));
    }
    return faults;
}

// How much of a focus ring can be seen: the window with the focus on the
// control against the window with no focus, along the ring's band (3
// pixels deep); the share of the places around it where at least 2 of the 3
// pixels changed by 3:1 or more.
double ringSeen(const QImage &focused, const QImage &unfocused, QRect ring)
{
    int places = 0, seen = 0;
    const auto count = [&](auto pixelAt) {
        int changed = 0;
        for (int depth = 0; depth < ui::kFocusRingWidth; ++depth) {
            const QPoint at = pixelAt(depth);
            if (focused.rect().contains(at)
                && ui::contrastRatio(QColor(focused.pixel(at)), QColor(unfocused.pixel(at))) >= 3)
                ++changed;
        }
        ++places;
        seen += changed >= 2 ? 1 : 0;
    };
    for (int x = ring.left() + ui::kFocusRingWidth; x <= ring.right() - ui::kFocusRingWidth; ++x) {
        count([&](int d) { return QPoint(x, ring.top() + d); });
        count([&](int d) { return QPoint(x, ring.bottom() - d); });
    }
    for (int y = ring.top() + ui::kFocusRingWidth; y <= ring.bottom() - ui::kFocusRingWidth; ++y) {
        count([&](int d) { return QPoint(ring.left() + d, y); });
        count([&](int d) { return QPoint(ring.right() - d, y); });
    }
    return places ? double(seen) / places : 0;
}

// The text's part of a control, in its own coordinates.
QRect textArea(QWidget *w)
{
    if (auto *box = qobject_cast<QAbstractButton *>(w)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const auto element = qobject_cast<QRadioButton *>(w) ? QStyle::SE_RadioButtonContents
                                                             : QStyle::SE_CheckBoxContents;
        return w->style()->subElementRect(element, &option, w);
    }
    if (qobject_cast<QLineEdit *>(w))
        return w->rect().adjusted(3, 3, -3, -3); // inside the frame
    return w->contentsRect();
}

bool hasText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        return !label->text().trimmed().isEmpty();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return !edit->text().trimmed().isEmpty() && !edit->text().trimmed().remove(QLatin1Char('_')).isEmpty();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return !button->text().trimmed().isEmpty();
    return false;
}

// The background is the colour most pixels of the area have; the text is
// the pixel that differs most from it (the core of a glyph's stroke).
double measuredContrast(QWidget *w, QColor *background, QColor *text)
{
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    const QRect area = QRect(textArea(w).topLeft() * ratio, textArea(w).size() * ratio).intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    *background = QColor(most);
    double highest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = ui::contrastRatio(QColor(it.key()), *background);
        if (c > highest) {
            highest = c;
            *text = QColor(it.key());
        }
    }
    return highest;
}

// Every visible caption, edit and check box of the window with text that
// reads worse than 4.5:1, named with what was measured.
QStringList unreadable(QWidget *window, int *measured)
{
    QStringList faults;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || !hasText(w) || textArea(w).isEmpty())
            continue;
        QColor background, text;
        const double contrast = measuredContrast(w, &background, &text);
        ++*measured;
        if (contrast < 4.5)
            faults.append(QStringLiteral("%1 (%2) %3 on %4: %5:1")
                              .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), text.name(),
                                   background.name())
                              .arg(contrast, 0, 'f', 2));
    }
    return faults;
}

void checkWindow(QWidget *window, const QString &name)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->grab().save(testing::outputFolder() + QStringLiteral("/dark_") + name + QStringLiteral(".png")));
    int measured = 0;
    const QStringList faults = unreadable(window, &measured);
    QVERIFY2(measured >= 2, qPrintable(QStringLiteral("%1: only %2 texts measured").arg(name).arg(measured)));
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
}

} // namespace

class WindowsContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The desktop's style with a dark palette, as a dark theme gives it,
        // and the check boxes' look the program's application object sets.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        ui::drawClearIndicators();
        ui::showFocusRing();
        QApplication::setPalette(darkPalette());
    }

    // The focus can be seen on every kind of control of the main window, a
    // list included, under either dark palette: a ring around it where at
    // least 2 pixels of its 3 change by 3:1 when the focus comes.
    void theFocusIsSeen_data()
    {
        QTest::addColumn<bool>("plasma");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        for (const bool plasma : {false, true}) {
            const char *palette = plasma ? "Breeze Dark" : "Adwaita dark";
            for (const char *name : {"DBEdit2", "DBLookupComboBox1", "DBEdit3", "DBEdit5", "CBenviado"})
                QTest::addRow("%s %s", palette, name) << plasma << 0 << QString::fromLatin1(name);
            QTest::addRow("%s cabinets' list", palette) << plasma << 1 << QStringLiteral("DBGrid1");
            QTest::addRow("%s attachments' list", palette) << plasma << 3 << QStringLiteral("DBGrid3");
        }
    }

    void theFocusIsSeen()
    {
        QFETCH(bool, plasma);
        QFETCH(int, page);
        QFETCH(QString, control);
        std::unique_ptr<PlasmaDark> dark;
        if (plasma)
            dark = std::make_unique<PlasmaDark>();
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first();
        f.window->show();
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
        auto *target = f.window->findChild<QWidget *>(control);
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        auto *ring = f.window->findChild<QWidget *>(QStringLiteral("focusRing"));
        QVERIFY(ring);
        QTRY_VERIFY(ring->isVisible());
        const QImage focused = f.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(focused.save(testing::outputFolder() + QStringLiteral("/focus_")
                             + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                             + QStringLiteral(".png")));
        const QRect around = ring->geometry();
        target->clearFocus();
        QTRY_VERIFY(!ring->isVisible());
        const QImage unfocused = f.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double seen = ringSeen(focused, unfocused, around);
        QVERIFY2(seen >= 0.95, qPrintable(QStringLiteral("%1: the ring seen on %2 % of its places")
                                              .arg(control)
                                              .arg(seen * 100, 0, 'f', 1)));
    }

    // The measure itself: a white label on white is caught, black on white
    // passes.
    void theMeasureTellsUnreadableText()
    {
        QWidget window;
        ui::fillBackground(&window, Qt::white);
        window.resize(200, 60);
        auto *label = new QLabel(QStringLiteral("Expediente:"), &window);
        label->move(10, 10);
        label->adjustSize();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QColor background, text;
        QVERIFY(measuredContrast(label, &background, &text) > 10);
        QCOMPARE(background, QColor(Qt::white));
        QPalette light = label->palette();
        light.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        label->setPalette(light);
        QVERIFY(measuredContrast(label, &background, &text) < 1.5);
    }

    // The palette made of Breeze Dark's kdeglobals is dark where Plasma's
    // is: light text on dark windows, buttons and fields.
    void thePlasmaPaletteIsDark()
    {
        PlasmaDark dark;
        const QPalette p = QApplication::palette();
        QCOMPARE(p.color(QPalette::Button), QColor(49, 54, 59));
        QCOMPARE(p.color(QPalette::Base), QColor(27, 30, 32));
        QVERIFY(ui::contrastRatio(p.color(QPalette::ButtonText), p.color(QPalette::Button)) > 10);
    }

    // The measure of the boxes catches what a style does under Breeze Dark
    // on its own: ENVIADO, on the white header, an empty box filled dark.
    void theIndicatorMeasureTellsTheFault()
    {
        PlasmaDark dark;
        MainWindowFixture f;
        QVERIFY(f.started);
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(indicatorFault(f.window->CBenviado, plain.get()).contains(QStringLiteral("an empty box filled")));
        QCOMPARE(indicatorFault(f.window->CBenviado, f.window->CBenviado->style()), QString());
    }

    // The navigators' glyphs under Breeze Dark: each button that is on
    // shows its glyph at 3:1 at least on its face; each that is off shows
    // it fainter than any that is on.
    void navigatorGlyphs_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("header and cabinets") << 1;
        QTest::newRow("header and derivations") << 2;
        QTest::newRow("header and attachments") << 3;
    }

    void navigatorGlyphs()
    {
        QFETCH(int, page);
        PlasmaDark dark;
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first();
        f.control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QVERIFY(f.window->grab().save(testing::outputFolder() + QStringLiteral("/plasma_dark_navigators_")
                                      + QString::number(page) + QStringLiteral(".png")));
        QStringList faults;
        double faintestOn = 21, strongestOff = 1;
        int on = 0, off = 0;
        for (ui::DBNavigator *navigator : f.window->findChildren<ui::DBNavigator *>()) {
            if (!navigator->isVisible())
                continue;
            for (QToolButton *button : navigator->findChildren<QToolButton *>()) {
                if (!button->isVisible())
                    continue;
                const double contrast = glyphContrast(button);
                const QString name = navigator->objectName() + QLatin1Char('.') + button->objectName();
                if (button->isEnabled()) {
                    ++on;
                    faintestOn = std::min(faintestOn, contrast);
                    if (contrast < 3)
                        faults.append(QStringLiteral("%1 %2:1").arg(name).arg(contrast, 0, 'f', 2));
                } else {
                    ++off;
                    strongestOff = std::max(strongestOff, contrast);
                }
            }
        }
        QVERIFY2(on >= 8 && off >= 2, qPrintable(QStringLiteral("%1 on, %2 off").arg(on).arg(off)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QVERIFY2(strongestOff < faintestOn, qPrintable(QStringLiteral("a button off at %1:1, one on at %2:1")
                                                           .arg(strongestOff, 0, 'f', 2)
                                                           .arg(faintestOn, 0, 'f', 2)));
    }

    // Every check box and radio button under Breeze Dark: on the main
    // window's fixed backgrounds (the white header, the blue groups) and in
    // the windows that follow the theme.
    void indicators_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"main", "Fbinstalacion", "Finstalador"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void indicators()
    {
        QFETCH(QString, name);
        PlasmaDark dark;
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first();
        std::unique_ptr<QWidget> other;
        QWidget *window = f.window.get();
        if (name == QLatin1String("Fbinstalacion")) {
            auto *search = new TFbinstalacion(*f.datos);
            search->RefrescarLista();
            other.reset(search);
            window = search;
        } else if (name != QLatin1String("main")) {
            other = testing::detailOrCatalogueWindow(name, *f.datos);
            window = other.get();
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->grab().save(testing::outputFolder() + QStringLiteral("/plasma_dark_") + name
                                    + QStringLiteral(".png")));
        int measured = 0;
        const QStringList faults = unclearIndicators(window, &measured);
        QVERIFY2(measured >= 1, qPrintable(name + QStringLiteral(": no check box or radio button")));
        QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    }

    void mainWindowPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("datos") << 0;
        QTest::newRow("armarios") << 1;
        QTest::newRow("derivaciones") << 2;
        QTest::newRow("adjuntos") << 3;
    }

    void mainWindowPages()
    {
        QFETCH(int, page);
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first(); // the installation with cabinets and derivations
        f.control<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(page);
        checkWindow(f.window.get(), QStringLiteral("main_") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void otherWindows_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Farmarios", "Fderivaciones", "Finstalador", "Fgestor", "Fbinstalacion"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void otherWindows()
    {
        QFETCH(QString, name);
        MainWindowFixture f;
        QVERIFY(f.started);
        f.datos->DSinstalacion.first();
        std::unique_ptr<QWidget> window;
        if (name == QLatin1String("Fbinstalacion")) {
            auto *search = new TFbinstalacion(*f.datos);
            search->RefrescarLista();
            window.reset(search);
        } else {
            window = testing::detailOrCatalogueWindow(name, *f.datos);
        }
        checkWindow(window.get(), name);
        window->close();
    }
};

QTEST_MAIN(WindowsContrastTest)
#include "tst_windows_contrast.moc"
