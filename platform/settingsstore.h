#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace fry::platform {

// A per-user store of texts by application, section and key: an INI file in the user's
// configuration folder. Key names match without regard to letter case.
[[nodiscard]] QString GetSetting(const QString &app, const QString &section, const QString &key,
                                 const QString &defaultValue);
void SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value);
[[nodiscard]] QList<QPair<QString, QString>> GetAllSettings(const QString &app, const QString &section);

// The file behind an application's store.
[[nodiscard]] QString SettingsFilePath(const QString &app);

} // namespace fry::platform
