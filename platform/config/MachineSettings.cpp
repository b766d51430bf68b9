#include "platform/config/MachineSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtGlobal>

namespace config {

namespace {

#ifdef Q_OS_WIN
constexpr const char *kRegistryParent = "HKEY_LOCAL_MACHINE\\Software\\Brantec";
constexpr const char *kRegistryKeyName = "VoltaneraIEE";
constexpr const char *kUninstallKey =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VoltaneraIEE";
#else
constexpr const char *kDefaultFolder = "/etc/xdg";
constexpr const char *kUserFile = "/Brantec/VoltaneraIEE.conf"; // under a config folder
constexpr const char *kUninstallRecord = "VoltaneraIEE-uninstall.conf";

QString userFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String(kUserFile);
}

// An INI file open for reading, or nothing when it is absent or unreadable.
std::unique_ptr<QSettings> openFile(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return nullptr;
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError)
        return nullptr;
    return settings;
}
#endif

} // namespace

QString configurationLocation()
{
#ifdef Q_OS_WIN
    return QString::fromLatin1(kRegistryParent) + QLatin1Char('\\') + QLatin1String(kRegistryKeyName);
#else
    const QString named = qEnvironmentVariable("VOLTANERAIEE_CONFIG");
    if (!named.isEmpty())
        return named;
    const QString user = userFile();
    return QFileInfo::exists(user) ? user : machineWideLocation();
#endif
}

QString machineWideLocation()
{
#ifdef Q_OS_WIN
    return configurationLocation();
#else
    // The XDG search path, most important first; relative entries are
    // ignored, as the XDG base directory rules ask.
    QStringList folders;
    for (const QString &folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (folder.startsWith(QLatin1Char('/')))
            folders << folder;
    if (folders.isEmpty())
        folders << QString::fromLatin1(kDefaultFolder);
    for (const QString &folder : folders)
        if (QFileInfo::exists(folder + QLatin1String(kUserFile)))
            return folder + QLatin1String(kUserFile);
    return folders.first() + QLatin1String(kUserFile);
#endif
}

QString uninstallRecordLocation()
{
#ifdef Q_OS_WIN
    return QString::fromLatin1(kUninstallKey);
#else
    return QFileInfo(configurationLocation()).dir().filePath(QLatin1String(kUninstallRecord));
#endif
}

std::optional<ConfigurationKey> ConfigurationKey::open()
{
#ifdef Q_OS_WIN
    // Looking at the parent's subkeys does not create the key itself.
    QSettings parent(QString::fromLatin1(kRegistryParent), QSettings::NativeFormat);
    if (!parent.childGroups().contains(QLatin1String(kRegistryKeyName), Qt::CaseInsensitive))
        return std::nullopt;
    auto settings = std::make_unique<QSettings>(configurationLocation(), QSettings::NativeFormat);
    if (settings->status() != QSettings::NoError)
        return std::nullopt;
    return ConfigurationKey(std::move(settings), nullptr);
#else
    const QString named = qEnvironmentVariable("VOLTANERAIEE_CONFIG");
    if (!named.isEmpty()) {
        auto settings = openFile(named);
        if (!settings)
            return std::nullopt;
        return ConfigurationKey(std::move(settings), nullptr);
    }
    // The user's own file over the administrator's preset, value by value.
    // A user file that exists but cannot be read is no configuration at all:
    // falling back to the preset would connect the user elsewhere in silence.
    const QString user = userFile();
    auto own = openFile(user);
    if (!own && QFileInfo::exists(user))
        return std::nullopt;
    auto preset = openFile(machineWideLocation());
    if (!own && !preset)
        return std::nullopt;
    if (!own)
        return ConfigurationKey(std::move(preset), nullptr);
    return ConfigurationKey(std::move(own), std::move(preset));
#endif
}

ConfigurationKey::ConfigurationKey(std::unique_ptr<QSettings> settings, std::unique_ptr<QSettings> preset)
    : settings_(std::move(settings)), preset_(std::move(preset))
{
}

ConfigurationKey::ConfigurationKey(ConfigurationKey &&) noexcept = default;
ConfigurationKey &ConfigurationKey::operator=(ConfigurationKey &&) noexcept = default;
ConfigurationKey::~ConfigurationKey() = default;

QString ConfigurationKey::read(const QString &name) const
{
    const QSettings &source = !preset_ || settings_->contains(name) ? *settings_ : *preset_;
    const QVariant value = source.value(name);
    // An INI value with an unquoted comma reads back as a list; it is still
    // one text (a folder name may hold a comma).
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1String(", "));
    return value.toString();
}

MachineSettings readMachineSettings(const ConfigurationKey &key)
{
    MachineSettings settings;
    settings.Basededatos = key.read(QLatin1String(kBasededatos));
    settings.Usuario = key.read(QLatin1String(kUsuario));
    settings.Impresos = key.read(QLatin1String(kImpresos));
    settings.Directory = key.read(QLatin1String(kDirectory));
    return settings;
}

QByteArray readPasswordKey(const ConfigurationKey &key)
{
    const QByteArray text = key.read(QLatin1String(kClaveCifrado)).trimmed().toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // A truncated or mistyped value must not pass for a key: it would encrypt
    // passwords that no other workstation can read.
    if (!decoded || decoded.decoded.size() != kPasswordKeyBytes)
        return {};
    return decoded.decoded;
}

QByteArray readPasswordKey()
{
    const auto key = ConfigurationKey::open();
    return key ? readPasswordKey(*key) : QByteArray();
}

} // namespace config
