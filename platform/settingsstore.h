#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QSettings;

namespace fry::platform {

// A per-user store of texts by application, section and key: an INI file in the user's
// configuration folder. Key names match without regard to letter case. One store object
// reads the file once and writes it once (when it goes), however many keys pass through it.
class SettingsStore
{
public:
    explicit SettingsStore(const QString &app);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    [[nodiscard]] QString Get(const QString &section, const QString &key, const QString &defaultValue);
    void Save(const QString &section, const QString &key, const QString &value);
    [[nodiscard]] QList<QPair<QString, QString>> GetAll(const QString &section);
    // Writes what was saved to the file now; false when it could not be written (a folder
    // without write permission, a full disk).
    [[nodiscard]] bool Sync();
    [[nodiscard]] QString FileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

// The file behind an application's store.
[[nodiscard]] QString SettingsFilePath(const QString &app);

} // namespace fry::platform
