#pragma once

// Shared set-up of the window tests: the real settings store in a temporary folder, the
// offscreen platform, dialogs answered by script (a dialog with no answer queued is counted,
// never shown), a watchdog that fails a test left waiting in a modal dialog, and a fresh start
// of the program for every test function. Tests reach the windows' controls by their object
// names and drive them as a user would.

#include "tests/scripteddialogs.h"
#include "tests/windowcontrols.h"
#include "core/document/session.h"
#include "workflow/analysisrunner.h"
#include "workflow/commands.h"
#include "core/strain/synthetic.h"
#include "core/geometry/firststart.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace fry::test {

class ProgramFixture
{
public:
    ProgramFixture()
    {
        // Test mode puts the program's data (the notes of saves in progress among them) under
        // the home folder, which test programs running side by side would otherwise share: one
        // program would then find another's save in progress and ask about it.
        qputenv("HOME", m_home.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
        // A modal dialog that nobody ends would hang the run: fail the test and close it.
        m_watchdog.setInterval(100);
        QObject::connect(&m_watchdog, &QTimer::timeout, &m_watchdog, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) {
                m_modalSince = 0;
                return;
            }
            m_modalSince += m_watchdog.interval();
            if (m_modalSince >= kModalLimitMs) {
                m_modalSince = 0;
                QTest::qFail("a modal dialog waited for a person", __FILE__, __LINE__);
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        m_watchdog.start();
    }

    // The dialogs the program runs with: tests queue their answers here and read back what
    // was asked.
    [[nodiscard]] ScriptedDialogs &dialogs() { return m_dialogs; }
    [[nodiscard]] QString configPath() const { return m_config.path(); }
    [[nodiscard]] QString settingsFile() const
    {
        return platform::SettingsFilePath(QStringLiteral("Tarnwick"));
    }

    void ClearSettings() { QFile::remove(settingsFile()); }

    // Starts the program as main() does and waits until both windows are on screen. Unless
    // `firstStart`, windows that opened without a stored placement are then put at their
    // design placements, as a user might place them: the window tests lay out and click plots
    // of those sizes whatever the screen. A first start keeps the placement made for the screen.
    frmFryData *Start(bool firstStart = false)
    {
        const bool placementsStored =
            !Stored(QStringLiteral("StartUp"), QStringLiteral("DataWinState")).isEmpty() ||
            !Stored(QStringLiteral("StartUp"), QStringLiteral("FryWinState")).isEmpty();
        m_dialogs.Clear();
        frmFryData *data = StartRunningProgram(m_dialogs);
        if (!firstStart && !placementsStored) {
            SetOuterPlacement(data, kDataWindowDesign.left(), kDataWindowDesign.top(), kDataWindowDesign.width(),
                              kDataWindowDesign.height());
            SetOuterPlacement(TestFryWindow(), kFryWindowDesign.left(), kFryWindowDesign.top(),
                              kFryWindowDesign.width(), kFryWindowDesign.height());
        }
        if (!QTest::qWaitForWindowExposed(data) || !QTest::qWaitForWindowExposed(TestFryWindow()))
            qWarning("windows were not exposed");
        return data;
    }

    void Stop()
    {
        StopRunningProgram();
        QCoreApplication::processEvents();
    }

    // The stored text of a key, read straight from the INI file (case as written).
    [[nodiscard]] QString Stored(const QString &section, const QString &key) const
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return settings.value(section + QLatin1Char('/') + key).toString();
    }

    void Store(const QString &section, const QString &key, const QString &value)
    {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(section + QLatin1Char('/') + key, value);
    }

private:
    static constexpr int kModalLimitMs = 5000;
    QTemporaryDir m_home;
    QTemporaryDir m_config;
    ScriptedDialogs m_dialogs;
    QTimer m_watchdog;
    int m_modalSince = 0;
};

// Writes `bytes` to the file `name` in `dir` and returns its path. A file that cannot be written
// stops the test program: nothing after it would mean anything.
inline QString WriteTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Centres of a hard-core pattern of `points` in a square of `side` units, strained by pure shear
// of ratio R at `angle` radians: a dataset with a clear central vacancy in its Fry plot.
inline std::vector<DataPoint> StrainedCentres(int points, double side, uint64_t seed, double ratio = 2.0,
                                              double angle = 0.5)
{
    SyntheticOptions options;
    options.points = points;
    options.width = options.height = side;
    options.seed = seed;
    return PureShear(HardCorePoints(options), ratio, angle);
}

// Pixel of a user point on a surface.
inline QPoint PixelOf(PlotSurface *surface, double x, double y)
{
    return surface->UserToPixel(x, y);
}

// Number of pixels of the retained drawing with a given colour (0x00BBGGRR).
// A mark in a plot's top-left corner that only drawing the plot again takes away.
inline void MarkCorner(PlotSurface *plot)
{
    plot->PSet(float(plot->ScaleLeft()), float(plot->ScaleTop()), 0x00FF00);
}

inline bool CornerMarked(PlotSurface *plot)
{
    return plot->Image().pixel(0, 0) == qRgb(0, 0xFF, 0);
}

inline int CountColour(const QImage &image, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (rgb & 0xFFFFFF))
                ++n;
    }
    return n;
}

// Bounding box of the pixels that differ from the background colour.
inline QRect InkBox(const QImage &image, QRgb background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Puts the document into a state a test needs without clicking it there: `change` edits a
// copy of the state, which the document then takes whole.
template <typename Change> void EditState(Change change)
{
    DocumentState state = TestDocument().State();
    change(state);
    TestDocument().Restore(state);
}

// The text of an SVG's text elements, in order, joined by spaces.
inline QString SvgText(const QByteArray &svg)
{
    static const QRegularExpression text(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    QStringList parts;
    for (auto it = text.globalMatch(QString::fromUtf8(svg)); it.hasNext();)
        parts << it.next().captured(1);
    return parts.join(QLatin1Char(' ')).simplified();
}

} // namespace fry::test
