// The Fry plot window's grain-shape views: the normalized Fry plot in place of the plain one,
// and the Rf/φ view.
#include "ui/frmfryplot.h"

#include "core/document/document.h"
#include "workflow/workspace.h"
#include "workflow/plot_routines.h"
#include "workflow/shape_routines.h"
#include "platform/plotsurface.h"
#include "ui/rfphiwindow.h"
#include "util/cpucount.h"

#include <QMenu>

namespace fry {

void frmFryPlot::BuildShapeMenus(QMenu *options)
{
    options->addSeparator();
    mnuOptionsNormalizedFry = options->addAction(QStringLiteral("&Normalized Fry"), this, [this] {
        ShowShapeItems();
        RequestRebuild();
    });
    mnuOptionsNormalizedFry->setObjectName(QStringLiteral("mnuOptionsNormalizedFry"));
    mnuOptionsNormalizedFry->setCheckable(true);
    mnuOptionsRfPhi = options->addAction(QStringLiteral("R&f/φ Plot..."), this, [this] {
        if (!m_rfPhi)
            m_rfPhi = new RfPhiWindow(m_dataset, this);
        m_rfPhi->show();
        m_rfPhi->raise();
        m_rfPhi->activateWindow();
    });
    mnuOptionsRfPhi->setObjectName(QStringLiteral("mnuOptionsRfPhi"));
    options->addSeparator();
    // Grains come and go with the dataset; the window rebuilds its plot on its own. Queued: a
    // load tells of new points before it has stored their grains.
    connect(&m_dataset.document, &Document::PointsReplaced, this, &frmFryPlot::ShowShapeItems,
            Qt::QueuedConnection);
    connect(&m_dataset.document, &Document::PointRemoved, this, &frmFryPlot::ShowShapeItems,
            Qt::QueuedConnection);
    ShowShapeItems();
}

bool frmFryPlot::ShowsNormalizedFry() const
{
    return mnuOptionsNormalizedFry && mnuOptionsNormalizedFry->isChecked() && m_dataset.document.HasGrains();
}

void frmFryPlot::ShowShapeItems()
{
    const bool grains = m_dataset.document.HasGrains();
    mnuOptionsNormalizedFry->setEnabled(grains);
    mnuOptionsRfPhi->setEnabled(grains);
    setWindowTitle(ShowsNormalizedFry() ? QStringLiteral("Tarnwick  FryPlot  Window  (Normalized Fry)[*]")
                                        : QStringLiteral("Tarnwick  FryPlot  Window[*]"));
}

void frmFryPlot::DrawAllPairs()
{
    const int stamp = picFryPlot->DrawWidth();
    // The normalized plot leaves the raster of the plain one alone: removals and additions
    // rebuild this plot while it shows, and the plain plot is rebuilt whole when it returns.
    if (ShowsNormalizedFry()) {
        picFryPlot->DrawDotMask(NormalizedFryDots(m_dataset.document.Grains(), picFryPlot->Mapping(), stamp));
        return;
    }
    const PointColumns points(m_dataset.document.State().gPoints);
    const int n = int(points.xs.size());
    const DotMask &centres =
        m_raster.Rebuild(points.xs.data(), points.ys.data(), n, picFryPlot->Mapping(), stamp, UsableCores());
    if (n >= 2)
        picFryPlot->DrawDotMask(centres);
}

} // namespace fry
