#include "workflow/settings_routines.h"
#include "workflow/workspace.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/document/recentfiles.h"
#include "core/geometry/firststart.h"
#include "workflow/dataset_routines.h"
#include "workflow/views.h"
#include "core/formats/settingsschema.h"
#include "platform/controls.h"
#include "platform/settingsstore.h"
#include "util/numbers.h"

#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <functional>
#include <limits>

namespace fry {

namespace {

const QString kApp = QStringLiteral("Tarnwick");
const QString kStartUp = QStringLiteral("StartUp");
const QString kPlot = QStringLiteral("LastPlotSettings");
const QString kFileMenu = QStringLiteral("FileMenuArray");

// A window whose stored frame lies on no screen (a monitor removed since) comes back onto the
// nearest one, keeping its size where it fits. Placements on a screen stay as stored.
void KeepOnScreen(QWidget *window)
{
    // In Qt pos() is the outer corner including the window frame, while geometry() has the size
    // without it, so this rectangle leaves out the extent of the title bar and borders.
    const QRect frame(window->pos(), window->geometry().size());
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    // Any overlap with a screen, however small, counts as being on it and leaves the window alone.
    for (const QScreen *screen : screens)
        if (screen->availableGeometry().intersects(frame))
            return;
    const QScreen *nearest = screens.front();
    double best = std::numeric_limits<double>::max();
    for (const QScreen *screen : screens) {
        // Nearness is measured from centre to centre, not from edge to edge.
        const QPointF d = QPointF(screen->availableGeometry().center() - frame.center());
        const double distance = std::hypot(d.x(), d.y());
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    const QRect area = nearest->availableGeometry();
    // Bounding the size first keeps the upper limit of both clamps from falling below the lower
    // one, which std::clamp requires. QRect::right() is left + width - 1, hence the + 1: on an
    // area from 0 with width 1920, a window 800 wide may start at 1919 - 800 + 1 = 1120 at most.
    const QSize size = frame.size().boundedTo(area.size());
    const int x = std::clamp(frame.x(), area.left(), area.right() - size.width() + 1);
    const int y = std::clamp(frame.y(), area.top(), area.bottom() - size.height() + 1);
    window->move(x, y);
    if (size != frame.size())
        window->resize(size);
}

// The primary screen's available area in twips; empty when there is no screen.
QRectF AvailableTwips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect a = screen->availableGeometry();
    return {PixelsToTwips(a.x()), PixelsToTwips(a.y()), PixelsToTwips(a.width()), PixelsToTwips(a.height())};
}

// The window state stored under `prefix`; 1 (as minimised) when nothing is stored.
int StoredState(platform::SettingsStore &store, const QString &prefix)
{
    return StoredWindowState(store.Get(kStartUp, prefix + QStringLiteral("WinState"), QStringLiteral("1")));
}

QList<QRectF> ScreenAreasTwips()
{
    QList<QRectF> areas;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        areas << QRectF(PixelsToTwips(a.x()), PixelsToTwips(a.y()), PixelsToTwips(a.width()),
                        PixelsToTwips(a.height()));
    }
    return areas;
}

QRectF OuterPlacementTwips(const QWidget *window)
{
    return {OuterLeftTwips(window), OuterTopTwips(window), OuterWidthTwips(window), OuterHeightTwips(window)};
}

// Restores a window's state and, unless maximised, its placement (Top, Left, Width, Height).
// With nothing stored (state 1) the window takes its first-start placement, sized for the
// screen. Restoring a placement is what creates the Fry plot window.
void LoadPlacement(platform::SettingsStore &store, const std::function<QWidget *()> &window,
                   const QString &prefix, const std::array<float, 4> &defaults, const QRectF &firstStart)
{
    const int state = StoredState(store, prefix);
    QWidget *target = window();
    if (state == 1) {
        SetOuterPlacement(target, firstStart.left(), firstStart.top(), firstStart.width(),
                          firstStart.height());
        return;
    }
    SetWindowStateCode(target, state);
    if (state == 2)
        return;
    const std::array<const char *, 4> keys = {"WinTop", "WinLeft", "WinWidth", "WinHeight"};
    std::array<float, 4> values{};
    for (size_t k = 0; k < keys.size(); ++k)
        values[k] = StoredTwips(store.Get(kStartUp, prefix + QLatin1String(keys[k]), TwipsText(defaults[k])),
                                defaults[k]);
    // A stored size too small to work in, or larger than the screen the window opens on, is
    // made usable: a size written back at every close would otherwise come back at every start.
    const QRectF area = ScreenAreaFor(QPointF(values[1], values[0]), ScreenAreasTwips());
    const QSizeF size =
        UsableWindowSize(QSizeF(values[2], values[3]), QSizeF(defaults[2], defaults[3]), area.size());
    SetOuterPlacement(target, values[1], values[0], size.width(), size.height());
    KeepOnScreen(target);
}

// State 1 writes nothing, which leaves the entries of an earlier save as they were. State 2
// updates only the state entry, so the last stored rectangle is kept, though LoadPlacement does
// not read it while the state is 2.
void SavePlacement(platform::SettingsStore &store, const QWidget *window, const QString &prefix)
{
    const int state = WindowStateCode(window);
    if (state == 1)
        return;
    store.Save(kStartUp, prefix + QStringLiteral("WinState"), QString::number(state));
    if (state == 2)
        return;
    store.Save(kStartUp, prefix + QStringLiteral("WinTop"), TwipsText(float(OuterTopTwips(window))));
    store.Save(kStartUp, prefix + QStringLiteral("Winleft"), TwipsText(float(OuterLeftTwips(window))));
    store.Save(kStartUp, prefix + QStringLiteral("WinWidth"), TwipsText(float(OuterWidthTwips(window))));
    store.Save(kStartUp, prefix + QStringLiteral("WinHeight"), TwipsText(float(OuterHeightTwips(window))));
}

QString Key(const char *array, int index)
{
    // The index follows the name directly: "gPlotColour" with 4 gives "gPlotColour4". Loading and
    // saving both build their keys here, so a change to this form would orphan the stored values.
    return QLatin1String(array) + QString::number(index);
}

} // namespace

void LoadSettings(Dataset &dataset)
{
    platform::SettingsStore store(kApp);
    auto Get = [&store](const QString &section, const QString &key, const QString &defaultValue) {
        return store.Get(section, key, defaultValue);
    };
    const FirstStartPlacement firstStart = FirstStartPlacementFor(AvailableTwips());
    LoadPlacement(
        store, [&dataset] { return dataset.DataWindow()->Widget(); }, QStringLiteral("Data"),
        {300, 200, 5800, 5850}, firstStart.data);
    LoadPlacement(
        store, [&dataset] { return dataset.EnsureFryPlotWindow()->Widget(); }, QStringLiteral("Fry"),
        {300, 6300, 4700, 5500}, firstStart.fry);
    // With one window's placement stored, the other opens beside it, on its screen, at its
    // first-start size for that screen.
    const int dataState = StoredState(store, QStringLiteral("Data"));
    const int fryState = StoredState(store, QStringLiteral("Fry"));
    if ((dataState == 1) != (fryState == 1)) {
        const bool fryStored = dataState == 1;
        QWidget *stored =
            fryStored ? dataset.EnsureFryPlotWindow()->Widget() : dataset.DataWindow()->Widget();
        QWidget *other = fryStored ? dataset.DataWindow()->Widget() : dataset.EnsureFryPlotWindow()->Widget();
        if ((fryStored ? fryState : dataState) != 2) {
            const QRectF placed = OuterPlacementTwips(stored);
            const QRectF area = ScreenAreaFor(placed.topLeft(), ScreenAreasTwips());
            const FirstStartPlacement sizes = FirstStartPlacementFor(area);
            const QRectF beside =
                PlacementBeside(placed, (fryStored ? sizes.data : sizes.fry).size(), area, !fryStored);
            SetOuterPlacement(other, beside.left(), beside.top(), beside.width(), beside.height());
        }
    }

    for (int i : {0, 1})
        dataset.session.styles.colour[size_t(i)] = StoredColour(
            Get(kPlot, Key("gPlotColour", i), QStringLiteral("0")), kDefaultPlotColour[size_t(i)]);
    for (int i : {2, 3})
        dataset.session.styles.colour[size_t(i)] = StoredColour(
            Get(kPlot, Key("gPlotColour", i), QStringLiteral("33023")), kDefaultPlotColour[size_t(i)]);
    for (int i : {0, 1})
        dataset.session.styles.refLineStyle[size_t(i)] = StoredInt16(
            Get(kPlot, Key("gRefLineStyle", i), QStringLiteral("5")), kDefaultRefLineStyle[size_t(i)]);
    dataset.session.styles.colour[4] =
        StoredColour(Get(kPlot, Key("gPlotColour", 4), QStringLiteral("12632064")), kDefaultPlotColour[4]);
    for (int i : {5, 6})
        dataset.session.styles.colour[size_t(i)] = StoredColour(
            Get(kPlot, Key("gPlotColour", i), QStringLiteral("16777215")), kDefaultPlotColour[size_t(i)]);
    for (int i : {0, 1})
        dataset.session.styles.size[size_t(i)] =
            StoredSize(Get(kPlot, Key("gPlotSize", i), QStringLiteral("2")), kDefaultPlotSize[size_t(i)]);
    for (int i : {2, 3, 4})
        dataset.session.styles.size[size_t(i)] =
            StoredSize(Get(kPlot, Key("gPlotSize", i), QStringLiteral("1")), kDefaultPlotSize[size_t(i)]);
    dataset.session.grainOutlinesShown =
        StoredFlag(Get(kPlot, QStringLiteral("ShowGrainOutlines"), QStringLiteral("0")), false);

    // The keys " 1" to " 4" hold the recent files, newest first; "None", or an empty entry after
    // the last, ends the list.
    QStringList &recent = dataset.session.recentFiles;
    recent.clear();
    if (Get(kFileMenu, QStringLiteral(" 1"), QStringLiteral("None")) == QLatin1String("None"))
        return;
    const auto pairs = store.GetAll(kFileMenu);
    for (const auto &pair : pairs) {
        if (pair.second.isEmpty() || recent.size() == kMaxRecentFiles)
            break;
        recent << pair.second;
    }
}

void SaveSettings(Dataset &dataset)
{
    platform::SettingsStore store(kApp);
    auto Put = [&store](const QString &section, const QString &key, const QString &value) {
        store.Save(section, key, value);
    };
    auto Get = [&store](const QString &section, const QString &key, const QString &defaultValue) {
        return store.Get(section, key, defaultValue);
    };
    Put(kStartUp, QStringLiteral("LastAccessDate"),
        QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    SavePlacement(store, dataset.DataWindow()->Widget(), QStringLiteral("Data"));
    if (FryView *fry = dataset.FryWindow())
        SavePlacement(store, fry->Widget(), QStringLiteral("Fry"));
    for (int i = 0; i < 7; ++i)
        Put(kPlot, Key("gPlotColour", i), QString::number(dataset.session.styles.colour[size_t(i)]));
    for (int i = 0; i < 5; ++i)
        Put(kPlot, Key("gPlotSize", i), QString::number(dataset.session.styles.size[size_t(i)]));
    for (int i = 0; i < 2; ++i)
        Put(kPlot, Key("gRefLineStyle", i), QString::number(dataset.session.styles.refLineStyle[size_t(i)]));
    Put(kPlot, QStringLiteral("ShowGrainOutlines"), FlagText(dataset.session.grainOutlinesShown));
    const QStringList &recent = dataset.session.recentFiles;
    int written = 0;
    for (int k = 1; k <= kMaxRecentFiles && k <= recent.size(); ++k)
        if (!recent[k - 1].isEmpty()) {
            Put(kFileMenu, QLatin1Char(' ') + QString::number(k), recent[k - 1]);
            written = k;
        }
    // A list that shrank (a missing file taken off) would come back whole from the keys
    // beyond it: an empty entry after the last one ends the list when it is read.
    const QString after = QLatin1Char(' ') + QString::number(written + 1);
    const QString beyond = written < 4 ? Get(kFileMenu, after, QString()) : QString();
    if (!beyond.isEmpty() && beyond != QLatin1String("None"))
        Put(kFileMenu, after, QString());
    if (!store.Sync()) {
        // Closing still works; the user hears once that the settings were not kept.
        const QString text = QStringLiteral("The settings could not be saved to %1.").arg(store.FileName());
        if (!dataset.workspace.toldSettingsNotSaved) {
            dataset.workspace.toldSettingsNotSaved = true;
            qWarning("%s", qPrintable(text));
        }
        ShowInfoLine(dataset.DataWindow(), text);
    }
}

} // namespace fry
