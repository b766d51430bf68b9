#include "platform/ui/Icons.h"

#include <QStandardPaths>
#include <QStringList>

namespace ui::icons {

namespace {

constexpr const char *kInstalledTheme = "Adwaita";

void useInstalledTheme()
{
    static const bool done = [] {
        // Without a desktop (offscreen, a bare X server) Qt may search no
        // freedesktop folder at all, and its theme is none or hicolor, which
        // holds application icons only.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory)) {
            if (!paths.contains(folder))
                paths.append(folder);
        }
        QIcon::setThemeSearchPaths(paths);
        const QString theme = QIcon::themeName();
        if (theme.isEmpty() || theme == QLatin1String("hicolor"))
            QIcon::setThemeName(QLatin1String(kInstalledTheme));
        QIcon::setFallbackThemeName(QLatin1String(kInstalledTheme));
        return true;
    }();
    (void)done;
}

} // namespace

QIcon themed(const char *name)
{
    useInstalledTheme();
    return QIcon::fromTheme(QLatin1String(name));
}

} // namespace ui::icons
