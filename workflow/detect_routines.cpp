/*
 * Keeps the grains found on a dataset's photograph as candidates while the user looks them over,
 * and turns the accepted ones into data points. A detection runs as a job on the dataset's runner,
 * works on what it captured when requested, and returns a function that installs its result; the
 * hand edits change the candidates at once. Undoable changes go through one routine that pairs the
 * candidates before and after with the document edit made alongside, if there was one. Two undo
 * histories so move together, and m_drivingMain marks the moves of the main one that the review
 * makes itself. Positions from the plot are in data units, candidates in picture pixels.
 */
#include "workflow/detect_routines.h"
#include "workflow/workspace.h"
#include "workflow/plot_routines.h"

#include "core/detect/grainedit.h"
#include "core/detect/paintstrokes.h"
#include "core/detect/taughtdetector.h"
#include "core/document/document.h"
#include "core/document/picturestate.h"
#include "core/formats/picturefile.h"
#include "workflow/analysisrunner.h"
#include "workflow/commands.h"
#include "util/angles.h"
#include "util/numbers.h"

#include <QPointer>
#include <QUndoGroup>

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
    // A rectangle dragged up or to the left has a negative width or height; normalized, it takes
    // the same points as one dragged the other way. Points on its edges count as inside.
    const QRectF r = rect.normalized();
    return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
}

// A stroke's points no further apart than this (pixels), so that it meets every grain it
// passes over however fast the mouse moved.
constexpr double kStrokeStep = 0.5;

} // namespace

// A step of the review's history: the candidates before and after it, and the document's edit
// it made (the document's history then holds it at its top, and the step undoes and redoes it).
class ReviewStep : public QUndoCommand
{
public:
    ReviewStep(GrainReview &review, const QString &text, GrainReview::Snapshot before, GrainReview::Snapshot after,
               const QUndoCommand *documentEdit)
        : QUndoCommand(text), m_review(review), m_before(std::move(before)), m_after(std::move(after)),
          m_documentEdit(documentEdit)
    {}

    void undo() override
    {
        // The command just below the index is the last one applied. The document is taken back
        // only when that is the very edit this step made.
        QUndoStack &main = m_review.m_dataset.history;
        if (m_documentEdit && main.index() > 0 && main.command(main.index() - 1) == m_documentEdit) {
            // The main history announces its new index during undo(). Without the mark,
            // MainHistoryMoved would take this for an edit made elsewhere and clear the review's
            // history while one of its steps is still running.
            m_review.m_drivingMain = true;
            main.undo();
            m_review.m_drivingMain = false;
        }
        // The candidates come after the document, so that whoever hears Changed finds both in the
        // same state.
        m_review.Put(m_before);
    }

    void redo() override
    {
        // The command at the index is the next to redo; at the top of the stack there is none, and
        // the comparison with a held edit fails.
        QUndoStack &main = m_review.m_dataset.history;
        // The first redo comes as the step is pushed, after it was made.
        if (!std::exchange(m_first, false) && m_documentEdit && main.command(main.index()) == m_documentEdit) {
            m_review.m_drivingMain = true;
            main.redo();
            m_review.m_drivingMain = false;
        }
        // On the first redo this puts back what is already there, since the change was made before
        // the step was pushed; Changed is still sent.
        m_review.Put(m_after);
    }

private:
    GrainReview &m_review;
    GrainReview::Snapshot m_before;
    GrainReview::Snapshot m_after;
    // The main history owns this command. It is used only for comparing addresses, and is null
    // when the step changed nothing but the candidates.
    const QUndoCommand *m_documentEdit;
    bool m_first = true;
};

Grain GrainInData(const DetectedGrain &found, const PicturePlacement &placement)
{
    // Pixels run down and the angle turns as seen on screen: mirrored into data units, y up.
    const Grain inPixels{found.x, found.y, found.a, found.b, -found.angle, found.area};
    return MappedGrain(inPixels, placement.DataUnitsPerPixelX(), 0, 0, -placement.DataUnitsPerPixelY(),
                       placement.left, placement.top);
}

GrainReview::GrainReview(Dataset &dataset) : m_dataset(dataset)
{
    // The handler runs inside the main history's own undo, redo or push, which is why a mark set
    // around those calls is enough to tell who made the move.
    connect(&m_dataset.history, &QUndoStack::indexChanged, this, &GrainReview::MainHistoryMoved);
    m_dataset.editHistories.addStack(&m_history);
    m_dataset.editHistories.setActiveStack(&m_dataset.history);
}

// The group must not be left showing a history that is about to be destroyed, so the main one
// takes over if the review's was active.
GrainReview::~GrainReview()
{
    // Its detection, if any, ends with it, silently: the runner drops the jobs of an owner gone.
    if (m_dataset.editHistories.activeStack() == &m_history)
        m_dataset.editHistories.setActiveStack(&m_dataset.history);
}

// Opening and closing both begin a fresh history but leave the candidates as they are. With
// m_detected false, the next detection to arrive becomes the starting point instead of a step.
void GrainReview::SetOpen(bool open)
{
    m_open = open;
    m_detected = false;
    m_accepted = -1;
    m_history.clear();
    ShowHistory();
}

void GrainReview::ShowHistory()
{
    // count() includes steps that have been undone, so the review's history stays active after its
    // last undo and those steps can still be redone.
    m_dataset.editHistories.setActiveStack(m_open && m_history.count() > 0 ? &m_history : &m_dataset.history);
}

void GrainReview::MainHistoryMoved()
{
    // An edit made elsewhere (a name typed, a hand fit) comes between the review's steps and the
    // document's edits they hold: the review's history starts again from here.
    if (m_drivingMain || m_history.count() == 0)
        return;
    // Clearing a stack undoes nothing: the candidates stay as the user last saw them, and only the
    // way back is dropped.
    m_history.clear();
    m_accepted = -1;
    ShowHistory();
    Q_EMIT Changed();
}

void GrainReview::Put(const Snapshot &snapshot)
{
    m_candidates = snapshot.candidates;
    m_accepted = snapshot.accepted;
    Q_EMIT Changed();
}

// Makes one change of the candidates, then the document's edit if there is one, and records both
// as a single step. `change` must leave the candidates alone when it returns false, because only
// the accepted count is put back then.
bool GrainReview::Step(const QString &text, const std::function<bool()> &change,
                       const std::function<void()> &document)
{
    Snapshot before{m_candidates, m_accepted};
    // The count belongs to the last Accept alone, so any other change drops it. It is cleared
    // before `change` runs because Accept sets its own count in there.
    m_accepted = -1;
    if (!change()) {
        m_accepted = before.accepted;
        return false;
    }
    const QUndoCommand *documentEdit = nullptr;
    if (document) {
        QUndoStack &main = m_dataset.history;
        const int index = main.index();
        m_drivingMain = true;
        document();
        m_drivingMain = false;
        // A moved index means that the edit left a command on the main history, now just below the
        // index; this is the one the step will undo and redo.
        if (main.index() != index && main.index() > 0)
            documentEdit = main.command(main.index() - 1);
    }
    // With the review closed no step is kept: the change stands, and a document edit is then
    // undone from the main history by itself.
    if (m_open) {
        // Pushing calls the step's redo at once and discards any steps undone before it.
        m_history.push(new ReviewStep(*this, text, std::move(before), Snapshot{m_candidates, m_accepted},
                                      documentEdit));
        ShowHistory();
    }
    Q_EMIT Changed();
    return true;
}

// Read from the document each time, so that undoing an exclusion there counts here at once. The
// copy lets a detection job keep the regions as they were when it was requested.
std::vector<PictureRegion> GrainReview::Exclusions() const
{
    return m_dataset.document.State().photograph.exclusions;
}

// Reads the grain's shape again from the grey picture, with the polarity and rim blur of the last
// detection. `others` are the outlines, in picture pixels, of the grains around it.
void GrainReview::TakeShape(DetectedGrain &grain, const std::vector<QPolygonF> &others) const
{
    TakeGreyShape(grain, m_picture, m_polarity == GrainPolarity::Dark, m_rimVariance, others);
}

QPolygonF GrainReview::ToPicture(const QPolygonF &data) const
{
    const PicturePlacement placement = Placement();
    QPolygonF picture;
    for (const QPointF &p : data)
        picture << placement.ToPicture(p.x(), p.y());
    return picture;
}

// The pixel size comes from m_picture, which is empty until a detection has handed over its grey
// picture. Callers therefore test valid() first; ToPicture relies on them to have done so.
PicturePlacement GrainReview::Placement() const
{
    return m_dataset.picture.place.WithPixels(m_picture.width(), m_picture.height());
}

void GrainReview::Detect(const GrainReviewOptions &options)
{
    Request(options, false, QRect());
}

void GrainReview::Preview(const GrainReviewOptions &options, const QRect &area)
{
    // A whole detection asked for and not yet started stays one.
    const bool whole = !m_jobPreview && m_dataset.runner.StateOf(m_job) == AnalysisRunner::State::Waiting;
    // The new request replaces the waiting one, so a waiting whole detection is asked for again as
    // a whole, now with the new options, and the area in view is ignored.
    Request(options, !whole, whole ? QRect() : area);
}

bool GrainReview::Detecting() const
{
    return m_dataset.runner.IsActive(m_job);
}

void GrainReview::SetIncludeBorder(bool include)
{
    // No new detection is needed: candidates cut by the border are in the list either way, and
    // Takes reads this choice when grains are accepted.
    m_options.includeBorder = include;
    Q_EMIT Changed();
}

void GrainReview::Cancel()
{
    m_dataset.runner.Cancel(m_job);
}

// Empties the review without recording a step, so Undo does not bring these candidates back;
// Reject is the way that can be undone.
void GrainReview::Clear()
{
    m_dataset.runner.Cancel(m_job);
    m_candidates.clear();
    m_note.clear();
    m_taught = false;
    m_partial = false;
    m_accepted = -1;
    Q_EMIT Changed();
}

void GrainReview::Request(const GrainReviewOptions &options, bool preview, const QRect &area)
{
    m_options = options;
    const PictureState &shown = m_dataset.picture;
    if (!shown.loaded)
        return;
    // The pictures kept from the last detection belong to one path. For another photograph they
    // are dropped, and the job finds them null and reads the file itself.
    if (m_picturePath != shown.path) {
        m_picture = QImage();
        m_colour = QImage();
        m_picturePath = shown.path;
    }
    AnalysisJob job;
    // The review may be gone by the time the result is handed over; the guarded pointer is then
    // null and the result is dropped.
    QPointer<GrainReview> self(this);
    // A dataset that keeps strokes painted on this photograph is detected by the detector they
    // teach, so that Detect on a reopened dataset finds the grains it found before.
    job.work = [self, path = m_picturePath, picture = m_picture, colourPicture = m_colour,
                options = m_options.detection, stepping = !preview, area, exclusions = Exclusions(),
                strokes = m_dataset.document.State().strokes, teaching = m_dataset.document.State().teaching](
                   const AnalysisControl &control) -> AnalysisJob::HandOver {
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
            // Whole per cent, rounded down: 3 steps of 8 give 37. A total of 0 counts as no
            // progress and avoids the division.
            done->store(total > 0 ? int(100.0 * steps / total) : 0);
        };
        GrainDetection found;
        bool taught = false;
        bool partial = false;
        QImage colour = colourPicture;
        // Strokes are used only when their grid matches the photograph pixel for pixel. Otherwise,
        // or when the colours cannot be read or the strokes do not make a detector ready, the grey
        // detection below takes over.
        if (strokes && !strokes->empty() && !grey.isNull() && grey.size() == QSize(strokes->width, strokes->height)) {
            if (colour.isNull())
                colour = ReadPictureAsStored(path).image;
            if (!colour.isNull()) {
                ClassifierRun teach;
                teach.threads = run.threads;
                teach.cancel = control.cancel;
                const TaughtDetector detector = TeachDetector(colour, *strokes, teaching, teach);
                if (detector.cancelled)
                    return {};
                taught = detector.ready();
                // A preview looks only at the part of the photograph in view, which is quick;
                // its grains are carried back to the whole photograph's pixels.
                const QRect crop = area.isEmpty() ? colour.rect() : area & colour.rect();
                // An empty area stands for the whole photograph, and a view that covers all of it
                // is not partial either.
                partial = taught && crop != colour.rect();
                // A view lying wholly off the photograph gives an empty crop: the result is then
                // no grains, and the grey detector does not step in because `taught` is already
                // true.
                if (taught && !crop.isEmpty()) {
                    found = DetectTaughtGrains(partial ? colour.copy(crop) : colour, detector, run);
                    for (DetectedGrain &g : found.grains) {
                        g.x += crop.x();
                        g.y += crop.y();
                        g.outline.translate(crop.x(), crop.y());
                    }
                }
            }
        }
        // The grey detector always searches the whole photograph, for a preview too; `area`
        // narrows only the taught one.
        if (!taught && !grey.isNull())
            found = DetectGrains(grey, run);
        if (found.cancelled)
            return {};
        DropExcluded(found, exclusions);
        return [self, path, grey, colour, error, taught, partial, stepping, found = std::move(found)] {
            // A result for a photograph that has been replaced since the request must not
            // overwrite the review of the new one.
            if (!self || self->m_picturePath != path)
                return;
            // Both pictures are kept so that the next detection on this photograph need not read
            // them again, and the grey one so that hand edits can measure on it.
            self->m_picture = grey;
            self->m_colour = colour;
            self->m_taught = taught;
            self->m_partial = partial;
            self->m_polarity = found.polarity;
            self->m_scene = found.scene;
            self->m_grainSize = found.grainSize;
            self->m_rimVariance = found.rimBlur * found.rimBlur;
            self->m_note = grey.isNull() ? QStringLiteral("The photograph could not be read: %1").arg(error)
                                         : found.note;
            std::vector<Candidate> candidates;
            for (const DetectedGrain &g : found.grains)
                candidates.push_back({g, false});
            // The first detection of a review is where it starts; a later one, with other
            // choices, is a step that Undo takes back.
            if (!std::exchange(self->m_detected, true) || !self->m_open || !stepping) {
                // Previews come here as well, so moving the view leaves no trail of steps in the
                // history.
                self->m_candidates = std::move(candidates);
                Q_EMIT self->Changed();
                return;
            }
            self->Step(QStringLiteral("Detect Grains"), [&] {
                self->m_candidates = std::move(candidates);
                return true;
            });
        };
    };
    job.progressText = [](int percent) {
        return QStringLiteral("Detecting grains: %1 % (Cancel stops it)").arg(percent);
    };
    // The photograph is read, not the points: adding or deleting points lets it run on. A newer
    // request takes this one's place on the runner.
    job.kind = QStringLiteral("grain detection");
    job.progress = [this](const QString &text) { Q_EMIT Progress(text); };
    job.finished = [this](AnalysisOutcome) { Q_EMIT Changed(); };
    m_job = m_dataset.runner.Start(this, std::move(job));
    // Kept beside m_job so that a later Preview can tell a waiting whole detection from a waiting
    // preview.
    m_jobPreview = preview;
    Q_EMIT Changed();
}

bool GrainReview::Takes(const Candidate &candidate) const
{
    return !candidate.removed && (m_options.includeBorder || !candidate.found.edge);
}

// Grains cut by the border are counted even when they are not to be accepted; Summary names their
// number separately.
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

// A note from the detection replaces the whole line. Otherwise 12 candidates left, 2 of them cut,
// after accepting 5 read "12 grains found, 2 cut by the border (5 accepted)".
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
    if (m_accepted >= 0)
        text += QStringLiteral(" (%1 accepted)").arg(m_accepted);
    if (m_taught)
        text += QStringLiteral(", taught by the dataset's strokes");
    if (m_partial)
        text += QStringLiteral(" (in view; Detect looks at the whole photograph)");
    return text;
}

// Removed candidates can be hit too, which is how a second click restores one. Where several are
// hit the nearest centre wins, and the earlier in the list on a tie. Returns -1 for no hit.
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
    // The far edges are outside: in a picture 800 pixels wide, 799.9 is accepted and 800 is not.
    if (p.x() < 0 || p.y() < 0 || p.x() >= placement.pixelsWide || p.y() >= placement.pixelsHigh)
        return false;
    const int hit = CandidateAt(p.x(), p.y());
    if (hit >= 0) {
        const bool removing = !m_candidates[size_t(hit)].removed;
        return Step(removing ? QStringLiteral("Remove Grain") : QStringLiteral("Restore Grain"), [&] {
            m_candidates[size_t(hit)].removed = removing;
            return true;
        });
    }
    return DetectAround(p.x(), p.y());
}

bool GrainReview::DetectAround(double px, double py)
{
    std::vector<double> diameters;
    // Each diameter is that of a circle of the grain's area: 314 square pixels give about 20.
    // Removed candidates count as well.
    for (const Candidate &c : m_candidates)
        diameters.push_back(2 * std::sqrt(c.found.area / kTruePi));
    double diameter = kDefaultDiameter;
    if (!diameters.empty()) {
        // Only the middle element is needed, so the list is not fully sorted; with an even number
        // it is the upper of the two middle ones.
        std::nth_element(diameters.begin(), diameters.begin() + diameters.size() / 2, diameters.end());
        diameter = diameters[diameters.size() / 2];
    }
    // A median of 20 pixels gives a side of 80; one of 7 would give 28 and is raised to 40.
    const int side = int(std::ceil(std::max(kLeastSearchSide, kSearchDiameters * diameter)));
    // Clipped to the picture, so near a border the crop is smaller and the click is off its
    // middle: a click at (10, 10) with a side of 80 leaves pixels 0 to 49 each way.
    const QRect crop = QRect(int(px) - side / 2, int(py) - side / 2, side, side) & m_picture.rect();
    if (crop.isEmpty())
        return false;
    GrainDetectionOptions options = m_options.detection;
    // The polarity, scene and grain size the whole picture was read with, not those a crop of a
    // few grains would suggest.
    options.polarity = m_polarity;
    if (options.scene == GrainScene::Auto && !m_taught)
        options.scene = m_scene;
    if (options.grainSize <= 0 && m_grainSize > 0)
        options.grainSize = m_grainSize;
    // The search runs within the click itself, not as a job, so there is nothing to cancel it or
    // to show its progress.
    options.cancel = nullptr;
    options.progress = {};
    const GrainDetection found = DetectGrains(m_picture.copy(crop), options);
    const QPointF click(px - crop.x(), py - crop.y());
    const std::vector<PictureRegion> exclusions = Exclusions();
    // The first grain found under the click decides: it is added, or the search ends with nothing.
    // The others in the crop are ignored.
    for (DetectedGrain g : found.grains) {
        if (!g.outline.containsPoint(click, Qt::OddEvenFill) &&
            std::hypot(click.x() - g.x, click.y() - g.y) > std::max(kCentreReach, g.b))
            continue;
        // A region reaching a side of the crop inside the picture is larger than the search.
        const QRectF box = g.outline.boundingRect();
        // Measured in the crop's own pixels; an outline within one pixel of a side counts as cut
        // there.
        const bool cutLeft = box.left() < 1, cutTop = box.top() < 1;
        const bool cutRight = box.right() > crop.width() - 1, cutBottom = box.bottom() > crop.height() - 1;
        if ((cutLeft && crop.left() > 0) || (cutTop && crop.top() > 0) ||
            (cutRight && crop.right() < m_picture.width() - 1) ||
            (cutBottom && crop.bottom() < m_picture.height() - 1))
            return false;
        // Cuts by a side inside the picture have been refused above, so one that is left lies on
        // the photograph's own border.
        g.edge = cutLeft || cutTop || cutRight || cutBottom;
        g.x += crop.x();
        g.y += crop.y();
        g.outline.translate(crop.x(), crop.y());
        // Tested only after the shift, because the excluded regions are in the whole photograph's
        // pixels.
        if (Excluded(g, exclusions))
            return false;
        return Step(QStringLiteral("Find Grain"), [&] {
            m_candidates.push_back({std::move(g), false});
            return true;
        });
    }
    return false;
}

// Marks the candidates whose centres lie in the rectangle, however far their outlines reach. They
// stay in the list, so a click can restore them. With none marked no step is made.
int GrainReview::RemoveInside(const QRectF &data)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid())
        return 0;
    int removed = 0;
    Step(QStringLiteral("Remove Grains"), [&] {
        for (Candidate &c : m_candidates) {
            const QPointF centre = placement.ToData(c.found.x, c.found.y);
            if (!c.removed && Inside(data, centre.x(), centre.y())) {
                c.removed = true;
                ++removed;
            }
        }
        return removed > 0;
    });
    return removed;
}

int GrainReview::SplitAlong(const QPointF &from, const QPointF &to)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid())
        return 0;
    const QLineF cut(placement.ToPicture(from.x(), from.y()), placement.ToPicture(to.x(), to.y()));
    // The margin gives a level or upright cut some height or width; a rectangle without either
    // would intersect nothing.
    const QRectF reach = QRectF(cut.p1(), cut.p2()).normalized().adjusted(-1, -1, 1, 1);
    // The new list is built aside, because the outlines of the uncut candidates are still needed
    // as neighbours for each piece.
    std::vector<Candidate> next;
    int cutCount = 0;
    for (const Candidate &c : m_candidates) {
        std::vector<DetectedGrain> pieces;
        if (!c.removed && reach.intersects(c.found.outline.boundingRect()))
            pieces = SplitGrain(c.found, cut, m_picture.size(), m_options.detection.minArea);
        if (pieces.empty()) {
            next.push_back(c);
            continue;
        }
        ++cutCount;
        std::vector<QPolygonF> others;
        for (const Candidate &o : m_candidates)
            if (&o != &c)
                others.push_back(o.found.outline);
        for (const DetectedGrain &piece : pieces)
            others.push_back(piece.outline);
        for (size_t k = 0; k < pieces.size(); ++k) {
            // Each piece's reading keeps its siblings out, as a neighbour's.
            std::vector<QPolygonF> neighbours = others;
            // The pieces' outlines are the last entries, in order, so this removes piece k's own.
            // With 5 neighbours and 2 pieces, k = 1 removes entry 6 of 0 to 6.
            neighbours.erase(neighbours.end() - qsizetype(pieces.size()) + qsizetype(k));
            TakeShape(pieces[k], neighbours);
        }
        for (DetectedGrain &piece : pieces)
            next.push_back({std::move(piece), false});
    }
    // However many grains the line cuts, they are one step and one undo.
    if (cutCount > 0)
        Step(cutCount == 1 ? QStringLiteral("Split Grain") : QStringLiteral("Split Grains"), [&] {
            m_candidates = std::move(next);
            return true;
        });
    return cutCount;
}

int GrainReview::MergeAlong(const QPolygonF &stroke)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid() || stroke.isEmpty())
        return 0;
    // The stroke in picture pixels, its points close enough to meet every grain on the way.
    const QPolygonF drawn = ToPicture(stroke);
    QPolygonF dense;
    dense << drawn.front();
    for (qsizetype i = 1; i < drawn.size(); ++i) {
        const QLineF leg(drawn[i - 1], drawn[i]);
        // A leg of 3.2 pixels gets 7 steps of about 0.46. A leg of no length still gets one.
        const int steps = std::max(1, int(std::ceil(leg.length() / kStrokeStep)));
        for (int k = 1; k <= steps; ++k)
            dense << leg.pointAt(double(k) / steps);
    }
    const QRectF reach = dense.boundingRect().adjusted(-1, -1, 1, 1);
    std::vector<size_t> met;
    for (size_t k = 0; k < m_candidates.size(); ++k) {
        const Candidate &c = m_candidates[k];
        if (c.removed || !reach.intersects(c.found.outline.boundingRect()))
            continue;
        for (const QPointF &p : dense)
            if (c.found.outline.containsPoint(p, Qt::OddEvenFill)) {
                met.push_back(k);
                break;
            }
    }
    // A merge needs two grains; a stroke within a single one changes nothing.
    if (met.size() < 2)
        return 0;
    std::vector<DetectedGrain> pieces;
    for (const size_t k : met)
        pieces.push_back(m_candidates[k].found);
    std::optional<DetectedGrain> joined = MergeGrains(pieces, m_picture.size());
    if (!joined)
        return 0;
    std::vector<QPolygonF> others;
    for (size_t k = 0; k < m_candidates.size(); ++k)
        if (std::find(met.begin(), met.end(), k) == met.end())
            others.push_back(m_candidates[k].found.outline);
    TakeShape(*joined, others);
    Step(QStringLiteral("Merge Grains"), [&] {
        // The step has copied the candidates already, so they can be moved from here. The joined
        // grain goes to the end, which changes the places of those after the merged ones.
        std::vector<Candidate> next;
        for (size_t k = 0; k < m_candidates.size(); ++k)
            if (std::find(met.begin(), met.end(), k) == met.end())
                next.push_back(std::move(m_candidates[k]));
        next.push_back({std::move(*joined), false});
        m_candidates = std::move(next);
        return true;
    });
    return int(met.size());
}

bool GrainReview::AddOutline(const QPolygonF &outline)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid() || outline.size() < 3 || m_picture.isNull())
        return false;
    std::optional<DetectedGrain> grain = GrainFromOutline(ToPicture(outline), m_picture.size());
    if (!grain)
        return false;
    // The outline drawn is the grain's region, its shape the region's: a grey reading would
    // take the matrix inside a loose outline for the grain's soft rim.
    return Step(QStringLiteral("Outline Grain"), [&] {
        m_candidates.push_back({std::move(*grain), false});
        return true;
    });
}

bool GrainReview::Exclude(const QPolygonF &region)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid() || region.size() < 3 || !m_dataset.document.State().photograph.linked())
        return false;
    const QPolygonF inPicture = ToPicture(region);
    // A region under one pixel both ways is a mere click and is refused; a thin one, half a pixel
    // by 30, passes.
    if (std::abs(inPicture.boundingRect().width()) < 1 && std::abs(inPicture.boundingRect().height()) < 1)
        return false;
    std::vector<PictureRegion> regions = Exclusions();
    regions.push_back(PictureRegion(inPicture.begin(), inPicture.end()));
    return Step(
        QStringLiteral("Exclude Region"),
        [&] {
            // Only the new region is tested, so a grain outlined by hand inside an older one
            // stays.
            const std::vector<PictureRegion> added{regions.back()};
            std::erase_if(m_candidates, [&](const Candidate &c) { return Excluded(c.found, added); });
            return true;
        },
        [&] {
            // Capturing by reference works here because RunEdit runs the edit during the push and
            // the command then lets go of it; later redos put back the stored state.
            RunEdit(m_dataset, EditKind::ExcludeRegion,
                    [&regions](Document &document) { document.SetExclusions(regions); });
        });
}

// Changes the document alone: grains dropped by the regions come back only with a new detection.
// The step is still recorded so that both histories move together.
bool GrainReview::RemoveExclusions()
{
    if (Exclusions().empty())
        return false;
    return Step(
        QStringLiteral("Remove Exclusions"), [] { return true; },
        [this] {
            RunEdit(m_dataset, EditKind::RemoveExclusions,
                    [](Document &document) { document.SetExclusions({}); });
        });
}

QRect GrainReview::PictureArea(const QRectF &data) const
{
    const PicturePlacement placement = Placement();
    if (!placement.valid())
        return {};
    const QRectF r = data.normalized();
    const QPointF a = placement.ToPicture(r.left(), r.top());
    const QPointF b = placement.ToPicture(r.right(), r.bottom());
    const QRectF picture = QRectF(a, b).normalized();
    // Rounded outwards to whole pixels: 10.2 to 19.5 becomes pixels 10 to 19. QRect's corners are
    // inclusive, hence the 1 taken off.
    return QRect(QPoint(int(std::floor(picture.left())), int(std::floor(picture.top()))),
                 QPoint(int(std::ceil(picture.right())) - 1, int(std::ceil(picture.bottom())) - 1)) &
           QRect(0, 0, placement.pixelsWide, placement.pixelsHigh);
}

bool GrainReview::PaintStroke(const QPolygonF &path, double brushWidth, uint8_t c)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid() || !m_dataset.document.State().photograph.linked())
        return false;
    const std::shared_ptr<const TeachingStrokes> &kept = m_dataset.document.State().strokes;
    // Painted on a copy, since the states held by the undo history may share the strokes now in
    // the document.
    TeachingStrokes strokes = kept ? *kept : TeachingStrokes{};
    // The qualified name reaches the free function, which this method's own name would hide. When
    // it returns false, no edit is made.
    if (!fry::PaintStroke(strokes, placement.pixelsWide, placement.pixelsHigh, ToPicture(path), brushWidth, c))
        return false;
    auto painted = std::make_shared<const TeachingStrokes>(std::move(strokes));
    const EditKind kind = c == kStrokeNone ? EditKind::EraseStrokes : EditKind::PaintStrokes;
    return Step(
        EditText(kind), [] { return true; },
        [&] { RunEdit(m_dataset, kind, [&painted](Document &document) { document.SetStrokes(painted); }); });
}

bool GrainReview::ClearStrokes()
{
    if (!m_dataset.document.State().strokes)
        return false;
    return Step(
        EditText(EditKind::ClearStrokes), [] { return true; },
        [this] {
            RunEdit(m_dataset, EditKind::ClearStrokes,
                    [](Document &document) { document.SetStrokes(nullptr); });
        });
}

int GrainReview::Accept(const std::optional<QRectF> &within)
{
    const PicturePlacement placement = Placement();
    if (!placement.valid())
        return 0;
    std::vector<DataPoint> points;
    std::vector<std::optional<Grain>> grains;
    std::vector<Candidate> kept;
    // Once the points reach kMaxPoints, the grains left over stay candidates.
    const int room = kMaxPoints - m_dataset.document.State().PointCount();
    for (const Candidate &c : m_candidates) {
        const Grain grain = GrainInData(c.found, placement);
        // The data point gets whole numbers while its grain keeps the exact centre. A centre that
        // yields no whole number leaves the candidate where it is.
        const auto x = ToInt32HalfEven(grain.x);
        const auto y = ToInt32HalfEven(grain.y);
        const bool taken =
            Takes(c) && (!within || Inside(*within, grain.x, grain.y)) && x && y && int(points.size()) < room;
        if (!taken) {
            kept.push_back(c);
            continue;
        }
        points.push_back({*x, *y});
        grains.emplace_back(grain);
    }
    const int added = int(points.size());
    if (added == 0) {
        Q_EMIT Changed();
        return 0;
    }
    // Points and candidates change as one step, so undoing it takes the points out of the document
    // and returns their grains to the review.
    Step(
        QStringLiteral("Accept Grains"),
        [&] {
            m_candidates = std::move(kept);
            m_accepted = added;
            return true;
        },
        [&] {
            RunEdit(m_dataset, EditKind::AcceptGrains,
                    [&points, &grains](Document &document) { document.AppendPoints(points, grains); });
        });
    // The Fry plot of the grains opens readable.
    ZoomFryToVacancyUnlessLinked(m_dataset);
    return added;
}

void GrainReview::Reject()
{
    // Step announces its own success; an empty list makes no step, and Changed is then sent from
    // here.
    if (!Step(QStringLiteral("Reject Grains"), [&] {
            if (m_candidates.empty())
                return false;
            m_candidates.clear();
            return true;
        }))
        Q_EMIT Changed();
}

} // namespace fry
