/*
 * Reads a table of points, settles where its coordinates come from and shows them as a new
 * dataset. The bytes are read from disk once and parsed with default options to find the header
 * and the columns. ImportPlacement turns the confirmed choice into a factor and an offset for each
 * axis, and the same bytes are parsed again if those would change the numbers. ShowDataset comes
 * after the last refusal, so a table that fails to read never reaches it.
 */
#include "workflow/import_routines.h"
#include "workflow/workspace.h"

#include "core/document/picturestate.h"
#include "core/formats/inputfile.h"
#include "workflow/datafile_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/document_routines.h"
#include "workflow/views.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace fry {

// With 0.5 data units per pixel and the photograph's top at 100, pixel row 40 counted downward
// lands at 100 - 0.5 * 40 = 80.
PointsImportOptions ImportPlacement(const ImportChoice &choice, const PicturePlacement &photograph)
{
    PointsImportOptions options;
    // A photograph without a pixel size cannot scale anything: the choice then falls through to
    // the plain mirroring below, and x keeps its default factor and offset.
    if (choice.onPhotograph && photograph.pixelsWide > 0 && photograph.pixelsHigh > 0) {
        // Pixel coordinates run from 0 at the picture's left (top, or bottom for y up) edge.
        options.xFactor = photograph.DataUnitsPerPixelX();
        options.xOffset = photograph.left;
        const double perPixelY = photograph.DataUnitsPerPixelY();
        options.yFactor = choice.yDown ? -perPixelY : perPixelY;
        options.yOffset = choice.yDown ? photograph.top : photograph.bottom();
    } else if (choice.yDown) {
        options.yFactor = -1;
    }
    return options;
}

void ImportPointsTable(Dataset &dataset)
{
    if (!ConfirmDiscardChanges(dataset))
        return;
    const QString path = ShowOpenDialog(dataset);
    if (path.isEmpty())
        return;
    DataView *data = dataset.DataWindow();
    const InputBytes input = ReadPointsTableBytes(path);
    if (!input.error.isEmpty()) {
        dataset.Dialogs().ShowMessage(data->Widget(), QStringLiteral("Tarnwick"),
                                      QStringLiteral("Could not import the points: %1").arg(input.error),
                                      platform::MessageIcon::Warning);
        return;
    }
    const auto refuse = [&](const QString &error) {
        dataset.Dialogs().ShowMessage(data->Widget(), QStringLiteral("Tarnwick"),
                                      QStringLiteral("Could not import the points of \"%1\": %2")
                                          .arg(QDir::toNativeSeparators(path), error),
                                      platform::MessageIcon::Warning);
    };
    // A first read finds the header, which tells whether the table likely holds picture pixels.
    const PointsImport first = ImportPoints(input.bytes);
    if (!first.ok) {
        refuse(first.error);
        return;
    }
    const PictureState &picture = dataset.picture;
    ImportChoice proposal;
    // Both tests are needed: FollowPhotograph can set loaded to false and leave the image in
    // memory, and such a picture must not be offered.
    proposal.photographAvailable = picture.loaded && !picture.gImage.isNull();
    proposal.yDown = LooksLikePixelTable(first.header);
    // Only a proposal: the user's answer replaces it whenever the question is asked.
    proposal.onPhotograph = proposal.yDown && proposal.photographAvailable;
    // A plain table with no photograph to place it on leaves nothing to ask.
    const bool ask = proposal.yDown || proposal.photographAvailable;
    const std::optional<ImportChoice> choice = ask ? data->AskImportChoice(proposal) : proposal;
    if (!choice)
        return;
    // The answer counts only while there is a photograph to place the points on. The corrected
    // value goes to ImportPlacement, the link and the closing message alike.
    const bool onPhotograph = choice->onPhotograph && proposal.photographAvailable;
    ImportChoice used = *choice;
    used.onPhotograph = onPhotograph;
    PointsImportOptions options = ImportPlacement(used, picture.Placement());
    // The second read is given the columns the first one found, so that both take x and y from the
    // same place.
    options.xColumn = first.xColumn;
    options.yColumn = first.yColumn;
    // The table is read again only when its numbers are to be taken otherwise. Nothing of the
    // dataset changes unless the whole table reads.
    const bool asRead =
        options.xFactor == 1 && options.yFactor == 1 && options.xOffset == 0 && options.yOffset == 0;
    const PointsImport table = asRead ? first : ImportPoints(input.bytes, options);
    if (!table.ok) {
        refuse(table.error);
        return;
    }
    // The link keeps its default state unless the points were placed on the photograph. When they
    // were, it records the place used for the conversion, so that points and picture stay
    // together.
    PhotographLink on;
    if (onPhotograph)
        on = {QFileInfo(picture.path).absoluteFilePath(), picture.place, !picture.shown, {}};
    DataFileContent content;
    // Only the last suffix goes: "site.v2.csv" gives the name "site.v2".
    content.name = QFileInfo(path).completeBaseName();
    content.pointsNotRead = table.pointsNotRead;
    content.recognised = true;
    ShowDataset(dataset, content, QString(), &table, on);

    QStringList how;
    if (used.yDown)
        how << QStringLiteral("y axis pointing down");
    if (onPhotograph)
        how << QStringLiteral("placed on the photograph");
    // A point without a grain has an empty entry, so this can be less than the number of points;
    // at 0 the message leaves grains out.
    const auto grains = std::count_if(table.grains.begin(), table.grains.end(), [](const auto &g) { return g.has_value(); });
    QString text = grains > 0 ? QStringLiteral("Imported %1 points with %2 grains from %3")
                                    .arg(table.points.size())
                                    .arg(grains)
                                    .arg(QFileInfo(path).fileName())
                              : QStringLiteral("Imported %1 points from %2")
                                    .arg(table.points.size())
                                    .arg(QFileInfo(path).fileName());
    if (!how.isEmpty())
        text += QStringLiteral(" (%1)").arg(how.join(QStringLiteral(", ")));
    text += QLatin1Char('.');
    if (table.grainsNotKept > 0)
        text += QStringLiteral(" %1 rows have no ellipse that a grain can take (an axis missing, of no length, "
                               "the minor longer than the major, or beyond what a data file holds): their points "
                               "have no grain.")
                    .arg(table.grainsNotKept);
    if (const QString notRead = NotReadMessage(content); !notRead.isEmpty())
        text += QLatin1Char(' ') + notRead;
    ShowInfoLine(data, text);
}

} // namespace fry
