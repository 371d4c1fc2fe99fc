#include "core/routines/picture_routines.h"

#include "core/dataset.h"
#include "core/imageplacement.h"
#include "core/picturestate.h"
#include "core/routines/datafile_routines.h"
#include "core/routines/dataset_routines.h"
#include "core/routines/program.h"
#include "core/routines/views.h"

#include <QImageReader>

namespace fry {

namespace {

// Set while a picture is read when its reader reports that the data ended early: the JPEG
// reader returns the part it decoded of a truncated file as if it were whole.
bool gPictureTruncated = false;
QtMessageHandler gPreviousHandler = nullptr;

void WatchPictureWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
        gPictureTruncated = true;
    if (gPreviousHandler)
        gPreviousHandler(type, context, message);
}

// Reads a picture through Qt's image readers; a null image for anything that is not one
// (unknown format, truncated file, or more pixels than the allocation limit allows).
QImage ReadPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    gPictureTruncated = false;
    gPreviousHandler = qInstallMessageHandler(WatchPictureWarnings);
    QImage image = reader.read();
    qInstallMessageHandler(gPreviousHandler);
    if (gPictureTruncated || image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void LoadImageFile()
{
    const QString path = ShowOpenDialog();
    // A cancelled dialog changes nothing: no empty picture, no division by its zero height.
    if (path.isEmpty())
        return;
    QImage picture = ReadPicture(path);
    DataView *data = DataWindow();
    if (picture.isNull()) {
        ShowInfoLine(data, QStringLiteral("invalid picture file"));
        return;
    }
    PictureState &state = ThePicture();
    state.image = std::move(picture);
    state.aspect = double(state.image.width()) / double(state.image.height());
    PlaceImage();
    PaintImage();
    ShowInfoLine(data, QString());
    state.loaded = true;
    data->ShowPictureState();
}

void PlaceImage()
{
    PictureState &state = ThePicture();
    if (state.aspect <= 0)
        return;
    const PlotScale scale = DataWindow()->DataPlotScale();
    const ImagePlacement p = PlaceImageIn(state.aspect, scale.width, scale.height);
    state.left = p.left;
    state.top = p.top;
    state.width = p.width;
    state.height = p.height;
    gScrollStepX = p.scrollStepX;
    gScrollStepY = p.scrollStepY;
}

void PaintImage()
{
    if (!ThePicture().image.isNull())
        DataWindow()->PaintPicture();
}

} // namespace fry
