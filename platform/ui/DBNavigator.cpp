#include "platform/ui/DBNavigator.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/CommandKeys.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/WindowKit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include <cmath>
#include <numbers>

namespace ui {

namespace {

using Button = DBNavigator::Button;

constexpr std::array<Button, DBNavigator::kButtonCount> kButtons = {
    Button::First, Button::Prior, Button::Next,   Button::Last,   Button::Insert,
    Button::Delete, Button::Edit, Button::Post, Button::Cancel, Button::Refresh};

constexpr int kGlyph = 16; // logical pixels of a glyph

int indexOf(Button which) { return static_cast<int>(which); }

QString objectNameOf(Button which)
{
    static const char *const names[] = {"First", "Prior", "Next", "Last", "Insert",
                                        "Delete", "Edit", "Post", "Cancel", "Refresh"};
    return QString::fromLatin1(names[indexOf(which)]);
}

void triangle(QPainter &p, QPointF a, QPointF b, QPointF c)
{
    const QPointF points[] = {a, b, c};
    p.drawPolygon(points, 3);
}

// The glyphs are drawn here rather than taken from an icon theme, so the bar
// looks the same on every desktop.
void drawGlyph(QPainter &p, Button which, const QColor &color)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPen stroke(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (which) {
    case Button::First:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle(p, {12, 3}, {12, 13}, {6, 8});
        break;
    case Button::Prior:
        triangle(p, {11, 3}, {11, 13}, {5, 8});
        break;
    case Button::Next:
        triangle(p, {5, 3}, {5, 13}, {11, 8});
        break;
    case Button::Last:
        triangle(p, {4, 3}, {4, 13}, {10, 8});
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case Button::Insert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case Button::Delete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case Button::Edit:
        triangle(p, {3, 12}, {13, 12}, {8, 4});
        break;
    case Button::Post: {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        const QPointF tick[] = {{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}};
        p.drawPolyline(tick, 3);
        break;
    }
    case Button::Cancel:
        p.setPen(stroke);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case Button::Refresh: {
        // Three quarters of a circle with an arrowhead where it ends.
        const QPointF centre(8, 8.5);
        const double radius = 4.5;
        const double start = 60, span = 270; // degrees, counter-clockwise
        QPen arc(color, 1.8, Qt::SolidLine, Qt::FlatCap);
        p.setPen(arc);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                  static_cast<int>(start * 16), static_cast<int>(span * 16));
        const double end = (start + span) * std::numbers::pi / 180;
        const QPointF radial(std::cos(end), -std::sin(end));
        const QPointF ahead(-std::sin(end), -std::cos(end)); // direction of travel
        const QPointF tip = centre + radial * radius;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        triangle(p, tip + ahead * 3.2, tip + radial * 2.8, tip - radial * 2.8);
        break;
    }
    }
}

QPixmap glyphPixmap(Button which, const QColor &color)
{
    constexpr qreal ratio = 2; // sharp on high-density screens too
    QPixmap pixmap(static_cast<int>(kGlyph * ratio), static_cast<int>(kGlyph * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawGlyph(p, which, color);
    return pixmap;
}

// A colour of the same hue made light or dark enough to be seen on the
// background (3:1, as a control's parts need).
QColor readableOn(QColor colour, const QColor &background)
{
    const bool lighten = contrastRatio(background, Qt::black) < contrastRatio(background, Qt::white);
    for (int step = 0; step < 20 && contrastRatio(colour, background) < 3; ++step)
        colour = lighten ? colour.lighter(115) : colour.darker(115);
    return contrastRatio(colour, background) >= 3 ? colour : textOn(background);
}

QColor blend(const QColor &a, const QColor &b, double ofA)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() * ofA + b.redF() * (1 - ofA)),
                            static_cast<float>(a.greenF() * ofA + b.greenF() * (1 - ofA)),
                            static_cast<float>(a.blueF() * ofA + b.blueF() * (1 - ofA)));
}

// The glyphs take the button's text colour (the tick green and the cross
// red, as light or as dark as that colour needs), so that a dark theme's
// dark buttons show light glyphs; a button that is off shows its glyph
// faded towards the button, always fainter than one that is on.
QIcon glyphIcon(Button which, const QPalette &palette)
{
    const QColor face = palette.color(QPalette::Active, QPalette::Button);
    const QColor text = palette.color(QPalette::Active, QPalette::ButtonText);
    QColor color = text;
    if (which == Button::Post)
        color = readableOn(QColor(0x1d, 0x6e, 0x1d), face);
    else if (which == Button::Cancel)
        color = readableOn(QColor(0xa8, 0x1e, 0x1e), face);
    const QColor disabledFace = palette.color(QPalette::Disabled, QPalette::Button);
    QIcon icon;
    icon.addPixmap(glyphPixmap(which, color), QIcon::Normal);
    icon.addPixmap(glyphPixmap(which, blend(text, disabledFace, 0.35)), QIcon::Disabled);
    return icon;
}

// How far from the window the lowest widget holding both lies.
int sharedDepth(const QWidget *a, const QList<const QWidget *> &focusLine)
{
    for (const QWidget *w = a; w; w = w->parentWidget()) {
        if (const qsizetype at = focusLine.indexOf(w); at >= 0)
            return static_cast<int>(focusLine.size() - at);
    }
    return 0;
}

// A navigator key goes to the navigator nearest the focus: in the main
// window the header's for the installation's fields, a page's for its list.
// In a grid it goes to the navigator of the grid's own records or nowhere,
// and F2 stays the grid's (it opens the cell, which edits the record too).
bool takeNavigatorKey(QWidget *focus, QKeyCombination key)
{
    const std::optional<Button> which = DBNavigator::buttonForKey(key);
    if (!which)
        return false;
    const DBGrid *grid = nullptr;
    QList<const QWidget *> focusLine;
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        focusLine.append(w);
        if (!grid)
            grid = qobject_cast<const DBGrid *>(w);
    }
    if (grid && *which == Button::Edit)
        return false;
    DBNavigator *nearest = nullptr;
    int best = -1;
    for (DBNavigator *navigator : focus->window()->findChildren<DBNavigator *>()) {
        if (!navigator->isVisible() || (grid && navigator->dataSource() != grid->dataSource()))
            continue;
        if (const int depth = sharedDepth(navigator, focusLine); depth > best) {
            best = depth;
            nearest = navigator;
        }
    }
    if (!nearest || !nearest->button(*which)->isVisibleTo(nearest))
        return false;
    // A button that is off (the first record, nothing being edited) takes
    // its key and does nothing, as a click on it would.
    if (nearest->button(*which)->isEnabled())
        nearest->click(*which);
    return true;
}

} // namespace

class DBNavigator::Link : public db::DataLink {
public:
    explicit Link(DBNavigator &owner) : owner_(owner) {}
    void dataEvent(db::DataEvent event, db::Field *) override
    {
        switch (event) {
        case db::DataEvent::FieldChanged:
        case db::DataEvent::UpdateRecord:
        case db::DataEvent::CheckBrowseMode:
            return;
        default:
            owner_.updateButtons();
        }
    }

private:
    DBNavigator &owner_;
};

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent), link_(std::make_unique<Link>(*this))
{
    static const bool keysRouted = [] {
        addFocusKeyHandler(takeNavigatorKey);
        return true;
    }();
    Q_UNUSED(keysRouted);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (Button which : kButtons) {
        auto *b = new QToolButton(this);
        b->setObjectName(objectNameOf(which));
        b->setIconSize(QSize(kGlyph, kGlyph));
        b->setToolTip(hint(which));
        b->setAccessibleName(hint(which));
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setMinimumSize(20, 18);
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(b);
        buttons_[static_cast<std::size_t>(indexOf(which))] = b;
    }
    drawGlyphs();
    updateButtons();
}

DBNavigator::~DBNavigator() = default;

void DBNavigator::drawGlyphs()
{
    for (Button which : kButtons)
        button(which)->setIcon(glyphIcon(which, button(which)->palette()));
}

void DBNavigator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        drawGlyphs();
    QWidget::changeEvent(event);
}

QString DBNavigator::hint(Button which)
{
    switch (which) {
    case Button::First: return QStringLiteral("Primer registro");
    case Button::Prior: return QStringLiteral("Registro anterior");
    case Button::Next: return QStringLiteral("Siguiente registro");
    case Button::Last: return QStringLiteral("Último registro");
    case Button::Insert: return QStringLiteral("Insertar registro");
    case Button::Delete: return QStringLiteral("Borrar registro");
    case Button::Edit: return QStringLiteral("Editar regisro");
    case Button::Post: return QStringLiteral("Validar");
    case Button::Cancel: return QStringLiteral("Cancelar");
    case Button::Refresh: return QStringLiteral("Refrescar datos");
    }
    return {};
}

QKeyCombination DBNavigator::key(Button which)
{
    switch (which) {
    case Button::First: return Qt::CTRL | Qt::Key_Home;
    case Button::Prior: return Qt::CTRL | Qt::Key_PageUp;
    case Button::Next: return Qt::CTRL | Qt::Key_PageDown;
    case Button::Last: return Qt::CTRL | Qt::Key_End;
    case Button::Insert: return Qt::CTRL | Qt::Key_Insert;
    case Button::Delete: return Qt::CTRL | Qt::Key_Delete;
    case Button::Edit: return QKeyCombination(Qt::Key_F2);
    case Button::Post: return Qt::CTRL | Qt::Key_Return;
    case Button::Cancel: return Qt::SHIFT | Qt::Key_Escape;
    case Button::Refresh: return QKeyCombination(Qt::Key_F5);
    }
    return {};
}

std::optional<DBNavigator::Button> DBNavigator::buttonForKey(QKeyCombination pressed)
{
    // The keypad's Enter posts as the main one does.
    if (pressed == (Qt::CTRL | Qt::Key_Enter))
        return Button::Post;
    for (Button which : kButtons) {
        if (key(which) == pressed)
            return which;
    }
    return std::nullopt;
}

void DBNavigator::setDataSource(db::DataSource *source)
{
    link_->setSource(source);
    updateButtons();
}

db::DataSource *DBNavigator::dataSource() const { return link_->source(); }

db::DataSet *DBNavigator::dataSet() const { return link_->source() ? link_->source()->dataSet() : nullptr; }

void DBNavigator::setVisibleButtons(const QList<Button> &visible)
{
    for (Button which : kButtons)
        button(which)->setVisible(visible.contains(which));
    updateGeometry();
}

void DBNavigator::setShowHint(bool show)
{
    for (Button which : kButtons)
        button(which)->setToolTip(show ? hint(which) : QString());
}

QToolButton *DBNavigator::button(Button which) const { return buttons_[static_cast<std::size_t>(indexOf(which))]; }

QSize DBNavigator::sizeHint() const
{
    int shown = 0;
    for (QToolButton *b : buttons_)
        shown += b->isVisibleTo(this) ? 1 : 0;
    return {24 * std::max(shown, 1), 25};
}

void DBNavigator::click(Button which)
{
    const QPointer<DBNavigator> self(this); // the hook may close the window
    guard([this, which] {
        perform(which);
        if (onClick)
            onClick(which);
    });
    // A refused action may have left the data set where it was without any
    // event: show its state as it is.
    if (self)
        updateButtons();
}

void DBNavigator::perform(Button which)
{
    db::DataSet *set = dataSet();
    if (!set)
        return;
    switch (which) {
    case Button::First: set->first(); break;
    case Button::Prior: set->prior(); break;
    case Button::Next: set->next(); break;
    case Button::Last: set->last(); break;
    case Button::Insert: set->insert(); break;
    case Button::Delete:
        if (confirmDelete())
            set->deleteRecord();
        break;
    case Button::Edit: set->edit(); break;
    case Button::Post: set->post(); break;
    case Button::Cancel: set->cancel(); break;
    case Button::Refresh: set->refreshRecord(); break;
    }
}

void DBNavigator::updateButtons()
{
    const db::DataSet *set = dataSet();
    const bool active = set && set->active();
    bool atFirst = true, atLast = true, empty = true, editing = false;
    if (active) {
        empty = set->isEmpty();
        editing = set->editing();
        // bof and eof are what the last move found; while a record is begun
        // they may describe the rows before it, so the position decides.
        const bool settled = !editing;
        atFirst = empty || set->onFirstRecord() || (settled && set->bof());
        // Read by key, what other workstations saved after the last row held
        // is only found by asking: Next and Last stay on.
        atLast = empty || (!set->readsByKey() && (set->onLastRecord() || (settled && set->eof())));
    }
    const auto enable = [this](Button which, bool on) { button(which)->setEnabled(on); };
    enable(Button::First, active && !atFirst);
    enable(Button::Prior, active && !atFirst);
    enable(Button::Next, active && !atLast);
    enable(Button::Last, active && !atLast);
    enable(Button::Insert, active);
    enable(Button::Delete, active && !empty);
    enable(Button::Edit, active && !editing);
    enable(Button::Post, active && editing);
    enable(Button::Cancel, active && editing);
    enable(Button::Refresh, active);
}

} // namespace ui
