/*
 * Reads and writes texts in an INI file, matching sections and keys without regard to case. Get,
 * Save and GetAll each look up the stored section name at the top level, enter that group, work on
 * its keys and leave it. They share one QSettings, so a missing endGroup would nest the next
 * call's group inside this one.
 */
#include "platform/settingsstore.h"

#include <QSettings>

namespace fry::platform {

namespace {

// QSettings' INI keys are case-sensitive on Linux: find the stored spelling of a key.
QString StoredKey(QSettings &settings, const QString &key)
{
    // Lists the keys of the current group only, so beginGroup must come first.
    const QStringList keys = settings.childKeys();
    for (const QString &k : keys)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    return QString();
}

QString StoredGroup(QSettings &settings, const QString &section)
{
    const QStringList groups = settings.childGroups();
    for (const QString &g : groups)
        if (g.compare(section, Qt::CaseInsensitive) == 0)
            return g;
    // An unknown section keeps the caller's spelling, which a later write then creates.
    return section;
}

// A hand-edited value with commas reads as a list in QSettings' INI format; give back text.
QString AsText(const QVariant &value)
{
    // An unquoted 1,2 arrives as the list "1", "2" and leaves as "1,2".
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

QString SettingsFilePath(const QString &app)
{
    // Same arguments as the SettingsStore constructor; if they differed, this path would name
    // another file.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, app, app);
    return settings.fileName();
}

SettingsStore::SettingsStore(const QString &app)
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, app, app))
{}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::Get(const QString &section, const QString &key, const QString &defaultValue)
{
    QSettings &settings = *m_settings;
    settings.beginGroup(StoredGroup(settings, section));
    const QString stored = StoredKey(settings, key);
    // The default stands in for a missing key only: a key stored with an empty value returns empty
    // text.
    const QString value = stored.isEmpty() ? defaultValue : AsText(settings.value(stored));
    settings.endGroup();
    return value;
}

void SettingsStore::Save(const QString &section, const QString &key, const QString &value)
{
    QSettings &settings = *m_settings;
    settings.beginGroup(StoredGroup(settings, section));
    const QString stored = StoredKey(settings, key);
    // Reusing the stored spelling makes a save of "WIDTH" replace "Width" instead of adding a
    // second key.
    settings.setValue(stored.isEmpty() ? key : stored, value);
    settings.endGroup();
}

bool SettingsStore::Sync()
{
    // setValue changes only memory, so the status tells about writing only after sync.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString SettingsStore::FileName() const
{
    return m_settings->fileName();
}

QList<QPair<QString, QString>> SettingsStore::GetAll(const QString &section)
{
    QSettings &settings = *m_settings;
    settings.beginGroup(StoredGroup(settings, section));
    QList<QPair<QString, QString>> pairs;
    const QStringList keys = settings.childKeys();
    for (const QString &k : keys)
        pairs.append({k, AsText(settings.value(k))});
    settings.endGroup();
    return pairs;
}

} // namespace fry::platform
