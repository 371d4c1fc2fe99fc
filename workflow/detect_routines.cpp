#include "workflow/detect_routines.h"
#include "workflow/plot_routines.h"

#include "core/document/document.h"
#include "core/document/picturestate.h"
#include "core/formats/picturefile.h"
#include "workflow/analysisrunner.h"
#include "workflow/commands.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace fry {

namespace {

// The picture searched around a click is this many median grain diameters across, and never
// less than kLeastSearchSide pixels.
constexpr double kSearchDiameters = 4;
constexpr double kLeastSearchSide = 40;
// Without candidates to measure, grains are taken to be this wide (pixels).
constexpr double kDefaultDiameter = 20;
// A click this close to a candidate's centre (pixels) hits it even outside its outline.
constexpr double kCentreReach = 2;

bool Inside(const QRectF &rect, double x, double y)
{
    const QRectF r = rect.normalized();
    return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
}

} // namespace

QPointF PicturePlacement::ToData(double px, double py) const
{
    return {left + px * width / pixelsWide, top - py * height / pixelsHigh};
}

QPointF PicturePlacement::ToPicture(double x, double y) const
{
    return {(x - left) * pixelsWide / width, (top - y) * pixelsHigh / height};
}

Grain GrainInData(const DetectedGrain &found, const PicturePlacement &placement)
{
    // Pixels run down and the angle turns as seen on screen: mirrored into data units, y up.
    const Grain inPixels{found.x, found.y, found.a, found.b, -found.angle, found.area};
    return MappedGrain(inPixels, placement.width / placement.pixelsWide, 0, 0,
                       -placement.height / placement.pixelsHigh, placement.left, placement.top);
}

GrainReview::GrainReview()
{
    connect(&AnalysisRunner::The(), &AnalysisRunner::Finished, this, &GrainReview::RunnerFinished);
}

GrainReview::~GrainReview()
{
    if (m_started)
        AnalysisRunner::The().Cancel();
}

PicturePlacement GrainReview::Placement() const
{
    const PictureState &p = ThePicture();
    return {p.left, p.top, p.width, double(p.height), m_picture.width(), m_picture.height()};
}

void GrainReview::Detect(const GrainReviewOptions &options)
{
    m_options = options;
    m_pending = true;
    if (m_started)
        AnalysisRunner::The().Cancel(); // starts again when it has stopped
    else
        StartPending();
    if (m_pending)
        Q_EMIT Changed(); // waiting for another analysis to end: the dialog says it is detecting
}

void GrainReview::SetIncludeBorder(bool include)
{
    m_options.includeBorder = include;
    Q_EMIT Changed();
}

void GrainReview::Cancel()
{
    const bool waiting = std::exchange(m_pending, false);
    if (m_started)
        AnalysisRunner::The().Cancel();
    else if (waiting)
        Q_EMIT Changed();
}

void GrainReview::Clear()
{
    m_pending = false;
    if (m_started)
        AnalysisRunner::The().Cancel();
    m_candidates.clear();
    m_note.clear();
    Q_EMIT Changed();
}

void GrainReview::StartPending()
{
    const PictureState &shown = ThePicture();
    if (!m_pending || !shown.loaded)
        return;
    if (m_picturePath != shown.path) {
        m_picture = QImage();
        m_picturePath = shown.path;
    }
    AnalysisJob job;
    QPointer<GrainReview> self(this);
    job.work = [self, path = m_picturePath, picture = m_picture,
                options = m_options.detection](const AnalysisControl &control) -> AnalysisJob::HandOver {
        QImage grey = picture;
        QString error;
        if (grey.isNull()) {
            PictureRead read = ReadPictureForDetection(path);
            grey = read.image;
            error = read.error;
        }
        GrainDetectionOptions run = options;
        run.cancel = control.cancel;
        run.progress = [done = control.done](int steps, int total) {
            done->store(total > 0 ? int(100.0 * steps / total) : 0);
        };
        GrainDetection found;
        if (!grey.isNull())
            found = DetectGrains(grey, run);
        if (found.cancelled)
            return {};
        return [self, path, grey, error, found = std::move(found)] {
            if (!self || self->m_picturePath != path)
                return;
            self->m_picture = grey;
            self->m_candidates.clear();
            for (const DetectedGrain &g : found.grains)
                self->m_candidates.push_back({g, false});
            self->m_polarity = found.polarity;
            self->m_note = grey.isNull() ? QStringLiteral("The photograph could not be read: %1").arg(error)
                                         : found.note;
            Q_EMIT self->Changed();
        };
    };
    job.progressText = [](int percent) {
        return QStringLiteral("Detecting grains: %1 % (Cancel stops it)").arg(percent);
    };
    if (AnalysisRunner::The().Start(std::move(job))) {
        m_pending = false;
        m_started = true;
        Q_EMIT Changed();
    }
    // Otherwise another analysis runs: the detection starts when it ends.
}

void GrainReview::RunnerFinished(AnalysisRunner::Outcome outcome)
{
    if (std::exchange(m_started, false)) {
        // The points changed while it ran and the runner dropped its result: it runs again.
        if (outcome == AnalysisRunner::Outcome::Dropped)
            m_pending = true;
        Q_EMIT Changed();
    }
    if (m_pending)
        StartPending();
}

bool GrainReview::Takes(const Candidate &candidate) const
{
    return !candidate.removed && (m_options.includeBorder || !candidate.found.edge);
}

int GrainReview::Count() const
{
    return int(std::count_if(m_candidates.begin(), m_candidates.end(),
                             [](const Candidate &c) { return !c.removed; }));
}

int GrainReview::CutCount() const
{
    return int(std::count_if(m_candidates.begin(), m_candidates.end(),
                             [](const Candidate &c) { return !c.removed && c.found.edge; }));
}

QString GrainReview::Summary() const
{
    if (!m_note.isEmpty())
        return m_note;
    const int count = Count();
    const int cut = CutCount();
    QString text =
        count == 1 ? QStringLiteral("1 grain found") : QStringLiteral("%1 grains found").arg(count);
    if (cut > 0)
        text += QStringLiteral(", %1 cut by the border").arg(cut);
    return text;
}

int GrainReview::CandidateAt(double px, double py) const
{
    int best = -1;
    double bestDistance = 0;
    for (size_t k = 0; k < m_candidates.size(); ++k) {
        const DetectedGrain &g = m_candidates[k].found;
        const double distance = std::hypot(px - g.x, py - g.y);
        const bool hit = distance <= std::max(kCentreReach, g.b) ||
                         g.outline.containsPoint(QPointF(px, py), Qt::OddEvenFill);
        if (hit && (best < 0 || distance < bestDistance)) {
            best = int(k);
            bestDistance = distance;
        }
    }
    return best;
}

bool GrainReview::ClickAt(double x, double y)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid())
        return false;
    const QPointF p = placement.ToPicture(x, y);
    if (p.x() < 0 || p.y() < 0 || p.x() >= placement.pixelsWide || p.y() >= placement.pixelsHigh)
        return false;
    const int hit = CandidateAt(p.x(), p.y());
    if (hit >= 0) {
        m_candidates[size_t(hit)].removed = !m_candidates[size_t(hit)].removed;
        Q_EMIT Changed();
        return true;
    }
    return DetectAround(p.x(), p.y());
}

bool GrainReview::DetectAround(double px, double py)
{
    std::vector<double> diameters;
    for (const Candidate &c : m_candidates)
        diameters.push_back(2 * std::sqrt(c.found.area / kTruePi));
    double diameter = kDefaultDiameter;
    if (!diameters.empty()) {
        std::nth_element(diameters.begin(), diameters.begin() + diameters.size() / 2, diameters.end());
        diameter = diameters[diameters.size() / 2];
    }
    const int side = int(std::ceil(std::max(kLeastSearchSide, kSearchDiameters * diameter)));
    const QRect crop = QRect(int(px) - side / 2, int(py) - side / 2, side, side) & m_picture.rect();
    if (crop.isEmpty())
        return false;
    GrainDetectionOptions options = m_options.detection;
    // The polarity the whole picture was read with, not one the crop's own border suggests.
    options.polarity = m_polarity;
    options.cancel = nullptr;
    options.progress = {};
    const GrainDetection found = DetectGrains(m_picture.copy(crop), options);
    const QPointF click(px - crop.x(), py - crop.y());
    for (DetectedGrain g : found.grains) {
        if (!g.outline.containsPoint(click, Qt::OddEvenFill) &&
            std::hypot(click.x() - g.x, click.y() - g.y) > std::max(kCentreReach, g.b))
            continue;
        // A region reaching a side of the crop inside the picture is larger than the search.
        const QRectF box = g.outline.boundingRect();
        const bool cutLeft = box.left() < 1, cutTop = box.top() < 1;
        const bool cutRight = box.right() > crop.width() - 1, cutBottom = box.bottom() > crop.height() - 1;
        if ((cutLeft && crop.left() > 0) || (cutTop && crop.top() > 0) ||
            (cutRight && crop.right() < m_picture.width() - 1) ||
            (cutBottom && crop.bottom() < m_picture.height() - 1))
            return false;
        g.edge = cutLeft || cutTop || cutRight || cutBottom;
        g.x += crop.x();
        g.y += crop.y();
        g.outline.translate(crop.x(), crop.y());
        m_candidates.push_back({std::move(g), false});
        Q_EMIT Changed();
        return true;
    }
    return false;
}

int GrainReview::RemoveInside(const QRectF &data)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid())
        return 0;
    int removed = 0;
    for (Candidate &c : m_candidates) {
        const QPointF centre = placement.ToData(c.found.x, c.found.y);
        if (!c.removed && Inside(data, centre.x(), centre.y())) {
            c.removed = true;
            ++removed;
        }
    }
    if (removed > 0)
        Q_EMIT Changed();
    return removed;
}

int GrainReview::Accept(const std::optional<QRectF> &within)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid())
        return 0;
    std::vector<DataPoint> points;
    std::vector<std::optional<Grain>> grains;
    std::vector<Candidate> kept;
    const int room = kMaxPoints - TheDocument().State().numPoints;
    for (Candidate &c : m_candidates) {
        const Grain grain = GrainInData(c.found, placement);
        const auto x = ToInt32HalfEven(grain.x);
        const auto y = ToInt32HalfEven(grain.y);
        const bool taken =
            Takes(c) && (!within || Inside(*within, grain.x, grain.y)) && x && y && int(points.size()) < room;
        if (!taken) {
            kept.push_back(std::move(c));
            continue;
        }
        points.push_back({*x, *y});
        grains.emplace_back(grain);
    }
    m_candidates = std::move(kept);
    if (!points.empty()) {
        RunEdit(EditKind::AcceptGrains,
                [&points, &grains](Document &document) { document.AppendPoints(points, grains); });
        // The Fry plot of the grains opens readable.
        ZoomFryToVacancyUnlessLinked();
    }
    Q_EMIT Changed();
    return int(points.size());
}

void GrainReview::Reject()
{
    m_candidates.clear();
    Q_EMIT Changed();
}

} // namespace fry
