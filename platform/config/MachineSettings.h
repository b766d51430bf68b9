#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace config {

// The machine's configuration key. It is written by the installation (or by
// scripts/run) and only ever read here: opening it never creates it.
//
// Windows: HKEY_LOCAL_MACHINE\Software\Brantec\VoltaneraIEE.
// Elsewhere: the INI file VOLTANERAIEE_CONFIG names; else the user's own
// file read over the administrator's preset (machineWideLocation): a value
// the user's file holds wins, any other comes from the preset, so a user's
// file need hold only what that user changes.
class ConfigurationKey {
public:
    // The key, or nothing when it is absent or cannot be read.
    static std::optional<ConfigurationKey> open();

    // The text value of that name; an absent value reads as empty text.
    QString read(const QString &name) const;

    ConfigurationKey(ConfigurationKey &&) noexcept;
    ConfigurationKey &operator=(ConfigurationKey &&) noexcept;
    ~ConfigurationKey();

private:
    ConfigurationKey(std::unique_ptr<QSettings> settings, std::unique_ptr<QSettings> preset);
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<QSettings> preset_; // under settings_, when there are two

};

// Where the key lives on this platform (a file path, or the registry path).
// Elsewhere than Windows: VOLTANERAIEE_CONFIG when set; else the installing
// user's own file (~/.config/Brantec/VoltaneraIEE.conf, written by an
// installation without root) when it exists; else the machine-wide file.
QString configurationLocation();

// The administrator's machine-wide preset: Brantec/VoltaneraIEE.conf in the
// first folder of XDG_CONFIG_DIRS (default /etc/xdg) that holds one, else
// where the first folder would hold it. The registry key on Windows.
QString machineWideLocation();

// Where the installation records what it installed, which the uninstaller
// removes with the key: the uninstall entry of the system's program list on
// Windows, a file beside the configuration file elsewhere.
QString uninstallRecordLocation();

// The four settings of the program, in the order they are read.
struct MachineSettings {
    QString Basededatos; // database: a local file, or host:/path on a server
    QString Usuario;     // database user offered at login
    QString Impresos;    // folder that receives the sheet PDF files
    QString Directory;   // program folder with the report projects
};

inline constexpr const char *kBasededatos = "Basededatos";
inline constexpr const char *kUsuario = "Usuario";
inline constexpr const char *kImpresos = "Impresos";
inline constexpr const char *kDirectory = "Directory";

// The key that encrypts the SMTP password stored in the database: 32 random
// bytes written as base64. It lives on the machine, never in the database, so
// a copy of the database alone does not give the password away. Every
// workstation sharing a database needs the same value.
inline constexpr const char *kClaveCifrado = "ClaveCifrado";
inline constexpr int kPasswordKeyBytes = 32;

// Reads the four settings from an open key, in order.
MachineSettings readMachineSettings(const ConfigurationKey &key);

// The SMTP password key (ClaveCifrado) decoded: exactly kPasswordKeyBytes
// bytes, or empty when the value is absent, is not base64 or has another size.
QByteArray readPasswordKey(const ConfigurationKey &key);
// The same, opening the machine's key; empty when there is no key.
QByteArray readPasswordKey();

} // namespace config
