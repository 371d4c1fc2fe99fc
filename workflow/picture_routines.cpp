/*
 * Loads the photograph that lies behind the points and keeps the picture on screen in step with
 * the link stored in the document. LoadPhotograph goes from file to document: it reads, places and
 * paints the picture, then links it as an edit. FollowPhotograph goes the other way and makes the
 * picture match whatever link the document now has. CheckLinkedPhotograph asks for a new file when
 * a linked one did not load. Files are read into a temporary PictureState first, so a failed read
 * does not leave a half-changed picture.
 */
#include "workflow/picture_routines.h"
#include "workflow/workspace.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/geometry/imageplacement.h"
#include "core/formats/inputfile.h"
#include "core/formats/picturefile.h"
#include "core/document/picturestate.h"
#include "workflow/commands.h"
#include "workflow/document_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/views.h"
#include "platform/dialogs.h"
#include "util/pathbytes.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace fry {

namespace {

// The picture's place as the dataset stores it.
PhotographLink LinkOf(const PictureState &picture)
{
    PhotographLink link;
    // Stored as an absolute path because PlaceImage and FollowPhotograph compare the link with
    // AbsolutePath of the picture's own path.
    link.path = AbsolutePath(picture.path);
    link.place = picture.place;
    link.hidden = !picture.shown;
    return link;
}

bool SamePlace(const PictureState &picture, const PhotographLink &link)
{
    return picture.place.SamePlace(link.place);
}

// A path as a message shows it: a very long one keeps its start and its end, so that the message
// box stays narrower than the screen.
QString ShownPath(const QString &path)
{
    constexpr qsizetype kMost = 160;
    const QString native = QDir::toNativeSeparators(ShownName(path));
    if (native.size() <= kMost)
        return native;
    // Keeps 79 characters from each end with an ellipsis between them, 159 in all, so the drive or
    // root and the file name both stay readable.
    return native.left(kMost / 2 - 1) + QChar(0x2026) + native.right(kMost / 2 - 1);
}

// On failure the picture is untouched. On success only the image, its path and its aspect are set;
// place, shown and loaded are left to the caller. A 400 by 200 picture has the aspect 2.
bool ReadInto(PictureState &picture, const QString &path, QString *error = nullptr)
{
    PictureRead read = ReadPictureFile(path);
    if (!read.error.isEmpty()) {
        if (error)
            *error = ShownName(read.error);
        return false;
    }
    picture.gImage = std::move(read.image);
    picture.path = path;
    picture.gImageAspect = double(picture.gImage.width()) / double(picture.gImage.height());
    return true;
}

} // namespace

void LoadImageFile(Dataset &dataset)
{
    const QString path = ShowOpenDialog(dataset);
    // A cancelled dialog changes nothing: no empty picture, no division by its zero height.
    if (!path.isEmpty())
        (void)LoadPhotograph(dataset, path);
}

bool LoadPhotograph(Dataset &dataset, const QString &path)
{
    DataView *data = dataset.DataWindow();
    PictureState &state = dataset.picture;
    PictureState read;
    QString error;
    if (!ReadInto(read, path, &error)) {
        ShowInfoLine(data, error);
        return false;
    }
    // From here on the load cannot fail. The image and its aspect must be in place before
    // PlaceImage, which works from the aspect.
    state.gImage = std::move(read.gImage);
    state.path = read.path;
    state.gImageAspect = read.gImageAspect;
    state.keptForNewDataset = false;
    PlaceImage(dataset);
    PaintImage(dataset);
    // The points stay visible on the new picture.
    data->RedrawDataPoints();
    ShowInfoLine(data, QString());
    // Set before the edit: a FollowPhotograph that runs after it then finds image, path and flags
    // matching the new link and does not read the file again.
    state.loaded = true;
    data->ShowPictureState();
    // Points already digitized fix the placement at once: they were measured where it lies now.
    const PhotographLink link = LinkOf(state);
    RunEdit(dataset, EditKind::LoadPhotograph,
            [link](Document &document) { document.LinkPhotograph(link, !document.State().gPoints.empty()); });
    ReportPictureOutOfView(dataset);
    return true;
}

// Fits the picture to the current plot and sets the scroll steps from the same scale. An aspect of
// 0, which FollowPhotograph leaves after a failed read, means there is nothing to place.
void PlaceImage(Dataset &dataset)
{
    PictureState &state = dataset.picture;
    if (state.gImageAspect <= 0)
        return;
    const PlotScale scale = dataset.DataWindow()->DataPlotScale();
    state.place = PlaceImageIn(state.gImageAspect, scale.width, scale.height);
    dataset.session.gScrollStepX = ImageScrollStep(scale.width);
    dataset.session.gScrollStepY = ImageScrollStep(scale.height);
    // The dataset's photograph follows while nothing fixes it; a picture being loaded in its
    // place is linked by its own edit.
    Document &document = dataset.document;
    const PhotographLink &link = document.State().photograph;
    if (link.linked() && !document.State().photographFixed && link.path == AbsolutePath(state.path))
        document.PlacePhotograph(state.place);
}

// Picture and view are compared as rectangles in data units. An empty text leaves the info line as
// it stands.
void ReportPictureOutOfView(Dataset &dataset)
{
    const PictureState &p = dataset.picture;
    DataView *data = dataset.DataWindow();
    if (!data || p.gImage.isNull())
        return;
    const PlotScale view = data->DataPlotScale();
    const QString text = PictureOutOfViewText(DataRect::Picture(p.place),
                                              DataRect::View(view.left, view.top, view.width, view.height));
    if (!text.isEmpty())
        ShowInfoLine(data, text);
}

void PaintImage(Dataset &dataset)
{
    if (!dataset.picture.gImage.isNull())
        dataset.DataWindow()->PaintPicture();
}

// The flag turns away a nested call, should the refresh at the end lead back here. It is reset
// only on the last line, so a return added in between would block every later call.
void FollowPhotograph(Dataset &dataset)
{
    DataView *data = dataset.DataWindow();
    if (dataset.followingPhotograph || !data)
        return;
    dataset.followingPhotograph = true;
    const DocumentState &s = dataset.document.State();
    PictureState &picture = dataset.picture;
    bool changed = false;
    if (!s.photograph.linked()) {
        // A dataset without a photograph (an undone load, another dataset): no picture shows.
        changed = picture.loaded;
        // The image and its path stay in memory, so linking the same photograph again, as a redo
        // does, needs no second read.
        picture.loaded = false;
    } else {
        if (picture.gImage.isNull() || AbsolutePath(picture.path) != s.photograph.path) {
            PictureState read;
            if (ReadInto(read, s.photograph.path)) {
                picture.gImage = std::move(read.gImage);
                picture.gImageAspect = read.gImageAspect;
            } else {
                // The old image is dropped, or the points would lie on a photograph that is not
                // theirs. The path is still taken from the link.
                picture.gImage = QImage();
                picture.gImageAspect = 0;
            }
            picture.path = s.photograph.path;
            changed = true;
        }
        const bool loaded = !picture.gImage.isNull();
        // shown and hidden are opposites, so equal values mean that picture and link disagree.
        // This must be worked out before the assignments below make them match.
        changed = changed || picture.loaded != loaded || picture.shown == s.photograph.hidden;
        picture.loaded = loaded;
        picture.shown = !s.photograph.hidden;
        picture.keptForNewDataset = false;
        // Only a fixed place overrides the picture's own; until then the picture keeps the place
        // that PlaceImage gave it.
        if (s.photographFixed && !SamePlace(picture, s.photograph)) {
            picture.place = s.photograph.place.AsShown();
            changed = true;
        }
    }
    if (changed) {
        data->ShowPictureState();
        data->RedrawPlot();
    }
    dataset.followingPhotograph = false;
}

// Goes by picture.loaded and does not try the linked file itself, so FollowPhotograph has to have
// run for the current link first.
void CheckLinkedPhotograph(Dataset &dataset)
{
    const PhotographLink &link = dataset.document.State().photograph;
    if (!link.linked() || dataset.picture.loaded)
        return;
    DataView *data = dataset.DataWindow();
    const QString reason = FileExists(link.path) ? QStringLiteral("it cannot be read as a picture")
                                                : QStringLiteral("the file is not there");
    const QString text = QStringLiteral("The photograph of this dataset, \"%1\", could not be opened: %2. "
                                        "The points, the reference line and the fit are kept.\n\n"
                                        "Locate the photograph?")
                             .arg(ShownPath(link.path), reason);
    if (dataset.Dialogs().AskYesNo(data->Widget(), QStringLiteral("Tarnwick"), text,
                                   QStringLiteral("&Locate..."), QStringLiteral("&Continue without it"))) {
        const QString path = ShowOpenDialog(dataset);
        if (!path.isEmpty()) {
            PictureState read;
            QString error;
            // This read only proves that the file is a picture: the image is dropped, and the edit
            // changes the link alone.
            if (ReadInto(read, path, &error)) {
                // The placement stays: only the file has moved.
                PhotographLink moved = link;
                // The edit captures its own copy, because `link` refers into the document state
                // that the edit changes.
                moved.path = AbsolutePath(path);
                RunEdit(dataset, EditKind::LoadPhotograph,
                        [moved](Document &document) { document.LinkPhotograph(moved, true); });
                ShowInfoLine(data, QStringLiteral("Photograph found: %1").arg(QDir::toNativeSeparators(path)));
                return;
            }
            ShowInfoLine(data, QStringLiteral("The photograph is missing; %1 is not a picture (%2).")
                                   .arg(QFileInfo(path).fileName(), error));
            return;
        }
    }
    // Declining the question and cancelling the file dialog both end here, with the dataset
    // unchanged.
    ShowInfoLine(data, QStringLiteral("The photograph is missing: %1").arg(ShownPath(QFileInfo(link.path).fileName())));
}

// Does nothing for a dataset with a photograph of its own. The kept picture is linked as fixed, so
// a later PlaceImage does not move the document's place for it.
void LinkKeptPicture(Dataset &dataset)
{
    Document &document = dataset.document;
    const PictureState &picture = dataset.picture;
    if (document.State().photograph.linked() || !picture.keptForNewDataset || picture.gImage.isNull())
        return;
    document.LinkPhotograph(LinkOf(picture), true);
}

// The message shows six significant digits, 12.3456789 as 12.3457; the document gets the scale
// unrounded.
void ApplyScale(Dataset &dataset, const LengthScale &scale)
{
    RunEdit(dataset, EditKind::SetScale, [scale](Document &document) { document.SetScale(scale); });
    ShowInfoLine(dataset.DataWindow(),
                 scale.valid()
                     ? QStringLiteral("Scale: 1 %1 = %2 data units.")
                           .arg(UnitSymbol(scale.unit), QString::number(scale.dataUnitsPerUnit, 'g', 6))
                     : QStringLiteral("No scale: lengths are in data units."));
}

// A picture 300 data units wide with 1500 pixels across gives 0.2, whatever the sign of the stored
// width. 0 stands for no picture, so a caller must test for it before dividing.
double DataUnitsPerPhotographPixel(const Dataset &dataset)
{
    const PictureState &picture = dataset.picture;
    if (picture.gImage.isNull() || picture.gImage.width() <= 0)
        return 0;
    return std::fabs(picture.place.width) / double(picture.gImage.width());
}

} // namespace fry
