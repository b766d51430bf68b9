#pragma once

// How the band, the location group and the first page draw their fields:
// small white captions over the controls, bold data on white, white units
// to the right. Controls sit at fixed pixel positions, as the window was
// drawn; only the pages' groups are stacked by a layout.

#include "platform/ui/WindowKit.h"

#include <QGroupBox>
#include <QString>
#include <QWidget>

namespace campos {

inline ui::ControlLook aspecto()
{
    return {.controlFont = ui::arial(8, true),
            .whiteBase = true,
            .whiteButtons = true,
            .captionFont = ui::arial(7, true),
            .captionAt = ui::CaptionAt::AboveTouching};
}

// A blue group of the first page, with its bold white title.
inline QGroupBox *grupo(QWidget *parent, const char *name, const QString &title, int height)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    group->setFixedHeight(height);
    group->setFont(ui::arial(8, true));
    ui::paintArea(group, ui::colours::kBlue);
    return group;
}

} // namespace campos
