#pragma once

#include "core/output/figure.h"
#include "core/strain/objectivefit.h"
#include "core/model/plotstyles.h"
#include "core/geometry/referenceline.h"
#include "workflow/import_routines.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QWidget;

namespace fry {

struct PlotScale {
    double left = 0, top = 0, width = 0, height = 0;
};

// A window's zoom box and spinner, written as a user's edit would be (their change rules run).
class ZoomControl
{
public:
    virtual ~ZoomControl() = default;
    virtual void SetText(const QString &text) = 0;
    virtual void SetSpinner(int value) = 0;
    [[nodiscard]] virtual QString Text() const = 0;
    [[nodiscard]] virtual int SpinnerValue() const = 0;
};

// What the shared routines may ask of either main window. Each window implements these with
// its own controls; nothing outside a window touches them.
class WindowView
{
public:
    virtual ~WindowView() = default;

    [[nodiscard]] virtual QWidget *Widget() = 0;
    virtual void ShowInfo(const QString &text) = 0;
    virtual void ApplyStyles(const PlotStyles &styles) = 0;
    // The plot's pen back to copy mode (and solid lines).
    virtual void ResetPens() = 0;
    [[nodiscard]] virtual ZoomControl &Zoom() = 0;
    // Lays the plot out again at the present zoom and size.
    virtual void Relayout() = 0;
    virtual void SetZoomLinkMark(bool linked) = 0;
    // The idle state of the window's own controls (a new, empty dataset).
    virtual void ResetControls() = 0;
    // Closes without running the close handler (the program ends at once).
    virtual void EndWithoutClosing() = 0;
    // The part of the user plane the window's plot shows, and its size in pixels.
    [[nodiscard]] virtual FigureView PlotView() const = 0;
    // The dataset's file ("untitled" before it has one) and whether it holds unsaved changes.
    virtual void ShowDocument(const QString &fileTitle, bool modified) = 0;
};

class DataView : public WindowView
{
public:
    virtual void ResizeDataArea() = 0;
    virtual void ClearPlot() = 0;
    // The most characters the name box holds.
    [[nodiscard]] virtual int NameLimit() const = 0;
    [[nodiscard]] virtual PlotScale DataPlotScale() const = 0;
    [[nodiscard]] virtual double PlotWidthTwips() const = 0;
    [[nodiscard]] virtual double PlotHeightTwips() const = 0;
    // The picture state (loaded, shown) on the image buttons and menu.
    virtual void ShowPictureState() = 0;
    // The picture at its stored place on the plot.
    virtual void PaintPicture() = 0;
    // The stored points drawn again, on top of what the plot holds.
    virtual void RedrawDataPoints() = 0;
    // Erases and redraws the plot where it is: picture, then every point.
    virtual void RedrawPlot() = 0;
    // The recent data files, newest first, at the end of the File menu.
    virtual void ShowRecentFiles(const QStringList &files) = 0;
    // Where a table's points come from, proposed and confirmed; nothing when cancelled.
    [[nodiscard]] virtual std::optional<ImportChoice> AskImportChoice(const ImportChoice &proposal) = 0;
};

class FryView : public WindowView
{
public:
    // Lays out and rebuilds the Fry plot; false when nothing was rebuilt (minimised).
    virtual bool ResizeFryPlotArea() = 0;
    virtual void ClearPlot() = 0;
    virtual void RepaintNow() = 0;
    // The Fry dots of points first..count-1 with the Fry point pen, each point paired with
    // every one before it.
    virtual void PlotPairs(int first, int count, int threads) = 0;
    // The plot's drawing with the objective ellipse drawn over it, as a copy puts it.
    [[nodiscard]] virtual QImage PlotBitmap() = 0;
    // Whether the plot shows the normalized Fry vectors instead of the plain ones.
    [[nodiscard]] virtual bool ShowsNormalizedFry() const = 0;
};

class PreferencesView
{
public:
    virtual ~PreferencesView() = default;
    virtual void SetStyles(const PlotStyles &styles) = 0;
    // Modal: returns when OK, Cancel or the close box ends it.
    virtual void ShowModal() = 0;
    [[nodiscard]] virtual PlotStyles Styles() const = 0;
    virtual void Hide() = 0;
};

} // namespace fry
