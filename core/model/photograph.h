#pragma once

#include "core/model/placement.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <vector>

namespace fry {

// A polygon of three or more corners on a photograph, in picture pixels (origin at the top-left
// corner, x to the right, y down).
using PictureRegion = QList<QPointF>;

// The photograph a dataset was digitized on: its file (as written: relative to the data file
// when it lies beside or below it) and where it lies on the data plot (its pixels not known).
struct PhotographLink {
    QString path;
    PicturePlacement place;
    bool hidden = false;
    // Regions of the photograph where no grain is taken (a scale bar, a label card, a crack):
    std::vector<PictureRegion> exclusions;
    [[nodiscard]] bool linked() const { return !path.isEmpty(); }
    bool operator==(const PhotographLink &) const = default;
};

} // namespace fry
