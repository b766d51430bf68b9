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
constexpr const char *kDefaultFile = "/etc/xdg/Brantec/VoltaneraIEE.conf";
constexpr const char *kUserFile = "/Brantec/VoltaneraIEE.conf"; // under the user's config folder
constexpr const char *kUninstallRecord = "VoltaneraIEE-uninstall.conf";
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
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QLatin1String(kUserFile);
    return QFileInfo::exists(user) ? user : QString::fromLatin1(kDefaultFile);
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
#else
    const QString path = configurationLocation();
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return std::nullopt;
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
#endif
    if (settings->status() != QSettings::NoError)
        return std::nullopt;
    return ConfigurationKey(std::move(settings));
}

ConfigurationKey::ConfigurationKey(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings))
{
}

ConfigurationKey::ConfigurationKey(ConfigurationKey &&) noexcept = default;
ConfigurationKey &ConfigurationKey::operator=(ConfigurationKey &&) noexcept = default;
ConfigurationKey::~ConfigurationKey() = default;

QString ConfigurationKey::read(const QString &name) const
{
    const QVariant value = settings_->value(name);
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
