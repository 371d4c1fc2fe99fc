#include "workflow/picture_routines.h"

#include "core/document/document.h"
#include "core/document/session.h"
#include "core/geometry/imageplacement.h"
#include "core/formats/picturefile.h"
#include "core/document/picturestate.h"
#include "workflow/datafile_routines.h"
#include "workflow/dataset_routines.h"
#include "workflow/program.h"
#include "workflow/views.h"

namespace fry {

void LoadImageFile()
{
    const QString path = ShowOpenDialog();
    // A cancelled dialog changes nothing: no empty picture, no division by its zero height.
    if (path.isEmpty())
        return;
    PictureRead picture = ReadPictureFile(path);
    DataView *data = DataWindow();
    if (!picture.error.isEmpty()) {
        ShowInfoLine(data, picture.error);
        return;
    }
    PictureState &state = ThePicture();
    state.image = std::move(picture.image);
    state.path = path;
    state.aspect = double(state.image.width()) / double(state.image.height());
    PlaceImage();
    PaintImage();
    // The points stay visible on the new picture.
    data->RedrawDataPoints();
    ShowInfoLine(data, QString());
    state.loaded = true;
    data->ShowPictureState();
    ReportPictureOutOfView();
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

void ReportPictureOutOfView()
{
    const PictureState &p = ThePicture();
    DataView *data = DataWindow();
    if (!data || p.image.isNull())
        return;
    const PlotScale view = data->DataPlotScale();
    const QString text = PictureOutOfViewText(DataRect::Picture(p.left, p.top, p.width, p.height),
                                              DataRect::View(view.left, view.top, view.width, view.height));
    if (!text.isEmpty())
        ShowInfoLine(data, text);
}

void PaintImage()
{
    if (!ThePicture().image.isNull())
        DataWindow()->PaintPicture();
}

} // namespace fry
