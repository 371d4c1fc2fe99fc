#include "core/frycore.h"
#include "core/imageplacement.h"
#include "platform/plotsurface.h"
#include "ui/frmfrydata.h"

#include <QAction>
#include <QImageReader>
#include <QPushButton>

namespace fry {

namespace {

// Reads a picture through Qt's image readers; a null image for anything that is not one
// (unknown format, truncated file, or more pixels than the allocation limit allows).
QImage ReadPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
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
