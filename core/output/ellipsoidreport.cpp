/*
 * Turns ellipsoid fits into CSV text with one row per sample, under a header built from the same
 * column list. EllipsoidColumns sets the order and number of cells, and EllipsoidCsvRow fills them
 * by position, so the two must change together. Values that a fit does not have stay as empty
 * cells, which keeps rows the same length.
 */
#include "core/output/ellipsoidreport.h"

#include "core/formats/csvtext.h"

#include <cmath>
#include <optional>

namespace fry {

// The positions are used as bare indices in EllipsoidCsvRow. A name added at the end leaves them
// valid, while one put in between shifts every later cell under the wrong heading.
QStringList EllipsoidColumns()
{
    return {QStringLiteral("sample"),        QStringLiteral("sections"),       QStringLiteral("X"),
            QStringLiteral("Y"),             QStringLiteral("Z"),              QStringLiteral("RXY"),
            QStringLiteral("RXY_low"),       QStringLiteral("RXY_high"),       QStringLiteral("RYZ"),
            QStringLiteral("RYZ_low"),       QStringLiteral("RYZ_high"),       QStringLiteral("k"),
            QStringLiteral("lode"),          QStringLiteral("es"),             QStringLiteral("X_trend_deg"),
            QStringLiteral("X_plunge_deg"),  QStringLiteral("Y_trend_deg"),    QStringLiteral("Y_plunge_deg"),
            QStringLiteral("Z_trend_deg"),   QStringLiteral("Z_plunge_deg"),   QStringLiteral("X_cone_deg"),
            QStringLiteral("Z_cone_deg"),    QStringLiteral("misfit"),         QStringLiteral("error"),
            QStringLiteral("note"),          QStringLiteral("Y_cone_deg"),     QStringLiteral("k_low"),
            QStringLiteral("k_high"),        QStringLiteral("lode_low"),       QStringLiteral("lode_high"),
            QStringLiteral("es_low"),        QStringLiteral("es_high"),        QStringLiteral("section_misfits"),
            QStringLiteral("resamples")};
}

QByteArray EllipsoidCsvHeader()
{
    return CsvRow(EllipsoidColumns(), "\n");
}

QByteArray EllipsoidCsvRow(const QString &sample, int sections, const EllipsoidFit &fit, const QString &error,
                           const QStringList &notes)
{
    // All cells start empty, so a value that is skipped below reads as missing and not as zero.
    QStringList f(EllipsoidColumns().size());
    f[0] = sample;
    f[1] = QString::number(sections);
    // The error and notes are the caller's arguments; those held in `fit` are not read here.
    f[23] = error;
    f[24] = notes.join(QStringLiteral("; "));
    if (fit.ok) {
        for (int k = 0; k < 3; ++k)
            f[2 + k] = FullPrecision(fit.ellipsoid.stretches[size_t(k)]);
        f[5] = FullPrecision(fit.shape.xy);
        f[8] = FullPrecision(fit.shape.yz);
        if (fit.xy) {
            f[6] = FullPrecision(fit.xy->low);
            f[7] = FullPrecision(fit.xy->high);
        }
        if (fit.yz) {
            f[9] = FullPrecision(fit.yz->low);
            f[10] = FullPrecision(fit.yz->high);
        }
        // k is infinite for a prolate ellipsoid (Y = Z): written so, not left empty.
        const auto kText = [](double k) { return std::isinf(k) ? QStringLiteral("inf") : FullPrecision(k); };
        f[11] = kText(fit.shape.k);
        f[12] = FullPrecision(fit.shape.lode);
        f[13] = FullPrecision(fit.shape.es);
        for (int k = 0; k < 3; ++k) {
            const TrendPlunge tp = TrendPlungeOf(fit.ellipsoid.axes[size_t(k)]);
            // Trend and plunge alternate from cell 14: X takes 14 and 15, Y 16 and 17, Z 18 and
            // 19.
            f[14 + 2 * k] = FullPrecision(tp.trend);
            f[15 + 2 * k] = FullPrecision(tp.plunge);
        }
        if (fit.cones) {
            // The cones are stored as X, Y, Z, but the Y column stands apart at 25, hence the
            // index order 0, 2, 1.
            f[20] = FullPrecision((*fit.cones)[0]);
            f[21] = FullPrecision((*fit.cones)[2]);
            f[25] = FullPrecision((*fit.cones)[1]);
        }
        if (fit.k) {
            f[26] = kText(fit.k->low);
            f[27] = kText(fit.k->high);
        }
        if (fit.lode) {
            f[28] = FullPrecision(fit.lode->low);
            f[29] = FullPrecision(fit.lode->high);
        }
        if (fit.es) {
            f[30] = FullPrecision(fit.es->low);
            f[31] = FullPrecision(fit.es->high);
        }
        // Left empty for a failed fit, so a 0 here means a good fit without resamples.
        f[33] = QString::number(fit.resamplesUsed);
    }
    // A fit refused for its misfit still tells how far off the sections are.
    if (!fit.sectionMisfits.empty()) {
        f[22] = FullPrecision(fit.misfit);
        QStringList misfits;
        for (double m : fit.sectionMisfits)
            misfits << FullPrecision(m);
        // Joining the misfits in one cell keeps the column count the same for any number of
        // sections.
        f[32] = misfits.join(QLatin1Char(';'));
    }
    return CsvRow(f, "\n");
}

} // namespace fry
