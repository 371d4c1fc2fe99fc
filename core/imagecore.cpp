#include "core/frycore.h"
#include "core/imageplacement.h"
#include "platform/plotsurface.h"
#include "ui/frmfrydata.h"

#include <QAction>
#include <QImageReader>
#include <QPushButton>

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
    if (picture.isNull()) {
        ShowInfoLine(frmData, QStringLiteral("invalid picture file"));
        return;
    }
    gImage = std::move(picture);
    gImageAspect = double(gImage.width()) / double(gImage.height());
    PlaceImage();
    PaintImage();
    ShowInfoLine(frmData, QString());
    frmData->cmdImage[0]->setText(QStringLiteral("New"));
    frmData->cmdImage[1]->show();
    frmData->mnuOptionsHideImage->setVisible(true);
}

void PlaceImage()
{
    if (gImageAspect <= 0)
        return;
    const PlotSurface *plot = frmData->picDataPlots;
    const ImagePlacement p = PlaceImageIn(gImageAspect, plot->ScaleWidth(), plot->ScaleHeight());
    gImageLeft = p.left;
    gImageTop = p.top;
    gImageWidth = p.width;
    gImageHeight = p.height;
    gScrollStepX = p.scrollStepX;
    gScrollStepY = p.scrollStepY;
}

void PaintImage()
{
    if (gImage.isNull())
        return;
    frmData->picDataPlots->PaintPicture(gImage, gImageLeft, gImageTop, gImageWidth, -double(gImageHeight));
}

} // namespace fry
