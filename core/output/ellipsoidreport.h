#pragma once

#include "core/strain/ellipsoid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fry {

// The CSV of ellipsoid fits: one header, one row per sample. Scripts may read the columns by
// position; later versions add columns only at the end.
[[nodiscard]] QStringList EllipsoidColumns();
[[nodiscard]] QByteArray EllipsoidCsvHeader();

// One sample's row: its name, the number of sections, the fit (its values empty when it has
// none), the error ("" when fitted) and the notes joined by "; ".
[[nodiscard]] QByteArray EllipsoidCsvRow(const QString &sample, int sections, const EllipsoidFit &fit,
                                         const QString &error, const QStringList &notes);

} // namespace fry
