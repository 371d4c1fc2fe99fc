#pragma once

#include "core/detect/graindetector.h"
#include "core/formats/datafile.h"
#include "core/model/placement.h"
#include "workflow/analysisrunner.h"

#include <QImage>
#include <QObject>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <optional>
#include <vector>

namespace fry {

class Dataset;

// A grain found on the picture, carried into data units exactly (y up, angle counter-clockwise).
[[nodiscard]] Grain GrainInData(const DetectedGrain &found, const PicturePlacement &placement);

// The choices of the Detect Grains dialog.
struct GrainReviewOptions {
    GrainDetectionOptions detection;
    bool includeBorder = false; // grains cut by the picture's border are accepted too
};

// Grains found on the linked photograph and not yet accepted: a preview the user edits before
// the chosen ones become points. The review keeps a history of its own while it is open: each
// edit of the candidates is a step, and so are accepting them and drawing an exclusion region,
// which are edits of the document too (undoing one takes back both).
class GrainReview : public QObject
{
    Q_OBJECT
public:
    struct Candidate {
        DetectedGrain found; // picture pixels
        bool removed = false;
    };

    explicit GrainReview(Dataset &dataset);
    ~GrainReview() override;

    // Runs the detection with these options on the analysis runner, after any detection already
    // running (cancelled) or another analysis (waited for).
    void Detect(const GrainReviewOptions &options);
    // Detects again because the strokes changed, in the part of the photograph `area` (picture
    // pixels; empty: all of it): the candidates found replace the review's without a step of
    // their own, as the stroke that asked for them was one.
    void Preview(const GrainReviewOptions &options, const QRect &area);
    [[nodiscard]] bool Detecting() const;
    // Whether grains cut by the border are taken: no detection needed.
    void SetIncludeBorder(bool include);
    // Stops this review's detection: the one running, or the one waiting for another analysis to
    // end (which goes on). The candidates stay.
    void Cancel();
    // Cancels a detection in progress and forgets the candidates.
    void Clear();

    [[nodiscard]] const std::vector<Candidate> &Candidates() const { return m_candidates; }
    [[nodiscard]] PicturePlacement Placement() const;
    // The candidates that accepting would take: not removed, and not cut by the border unless
    // the options include those.
    [[nodiscard]] bool Takes(const Candidate &candidate) const;
    [[nodiscard]] int Count() const;    // candidates not removed
    [[nodiscard]] int CutCount() const; // of those, cut by the border
    // "412 grains found, 17 cut by the border", or why none could be found.
    [[nodiscard]] QString Summary() const;

    // A click at data point (x, y): a candidate there is removed or restored; where there is
    // none, the picture around it is searched and the grain holding the point added. False when
    // nothing changed.
    bool ClickAt(double x, double y);
    // Removes every candidate whose centre lies in the data rectangle; the number removed.
    int RemoveInside(const QRectF &data);
    // Cuts each candidate the line (data units) crosses in two or more along it; the number
    // of candidates cut.
    int SplitAlong(const QPointF &from, const QPointF &to);
    // Joins the touching candidates the stroke (data units) passes over into one grain; the
    // number joined (0 when fewer than two, or they do not touch).
    int MergeAlong(const QPolygonF &stroke);
    // Adds the grain outlined by hand (a polygon in data units): its region the pixels whose
    // centres lie inside, measured by its moments as a detected region is.
    bool AddOutline(const QPolygonF &outline);
    // Adds an exclusion region (a polygon in data units) to the photograph: the candidates
    // reaching into it go, and no later detection takes a grain there.
    bool Exclude(const QPolygonF &region);
    // Removes the photograph's exclusion regions (the next detection looks there again).
    bool RemoveExclusions();
    // Paints a brush stroke along `path` (data units), `brushWidth` picture pixels wide, of
    // stroke class `c` on the photograph's strokes (kStrokeNone erases): a step of the review
    // that edits the dataset's strokes too. False when no pixel changed.
    bool PaintStroke(const QPolygonF &path, double brushWidth, uint8_t c);
    // Removes every stroke painted on the photograph.
    bool ClearStrokes();
    // The part of the photograph (picture pixels) that the data area `data` shows.
    [[nodiscard]] QRect PictureArea(const QRectF &data) const;

    // Adds the taken candidates (all, or those whose centres lie in `within`, data units) as
    // points with their grains, as one undoable edit; the accepted ones leave the review. The
    // number of points added.
    int Accept(const std::optional<QRectF> &within = std::nullopt);
    // Forgets every candidate.
    void Reject();

    // The review's own history, for the Edit menus while the review is open.
    [[nodiscard]] QUndoStack &History() { return m_history; }
    // Opens and closes the review: its history starts empty and, while open and not empty,
    // is the one the Edit menus act on.
    void SetOpen(bool open);
    // The number of points the last step accepted, while it is the last step done; else -1.
    [[nodiscard]] int LastAccepted() const { return m_accepted; }

Q_SIGNALS:
    // The candidates or the summary changed: draw them again.
    void Changed();
    // The detection has run for a while: its progress line, repeated as it goes on.
    void Progress(const QString &text);

public:
    // What a step of the history puts back.
    struct Snapshot {
        std::vector<Candidate> candidates;
        int accepted = -1;
    };

private:
    friend class ReviewStep;
    // Starts a detection with these options on the runner, in place of the review's own one
    // running or waiting there; a preview looks only at `area` (empty: all of it).
    void Request(const GrainReviewOptions &options, bool preview, const QRect &area);
    [[nodiscard]] int CandidateAt(double px, double py) const;
    bool DetectAround(double px, double py);
    [[nodiscard]] std::vector<PictureRegion> Exclusions() const;
    [[nodiscard]] QPolygonF ToPicture(const QPolygonF &data) const;
    // A grain cut or joined by hand takes its shape from the grey as detected ones do; `others`
    // are the outlines of the grains round it.
    void TakeShape(DetectedGrain &grain, const std::vector<QPolygonF> &others) const;
    // Runs `change` on the candidates as one step of the history, with `document` the edit of
    // the document it makes (if any); false, and no step, when it changed nothing.
    bool Step(const QString &text, const std::function<bool()> &change,
              const std::function<void()> &document = {});
    void Put(const Snapshot &snapshot);
    void ShowHistory();
    void MainHistoryMoved();

    Dataset &m_dataset;
    GrainReviewOptions m_options;
    std::vector<Candidate> m_candidates;
    QImage m_picture; // the photograph in grey at full depth, read once for its path
    QImage m_colour;  // the photograph as stored, read once for the detector strokes teach
    QString m_picturePath;
    GrainPolarity m_polarity = GrainPolarity::Dark;
    // The scene and the typical grain size the whole picture was read with (0: none yet).
    GrainScene m_scene = GrainScene::Auto;
    double m_grainSize = 0;
    double m_rimVariance = 0; // the detection's rim blur, pixels squared
    QString m_note;
    bool m_taught = false; // the last detection was by the detector the dataset's strokes teach
    AnalysisHandle m_job;      // this review's detection on the runner
    bool m_jobPreview = false; // that detection follows a change of the strokes
    bool m_partial = false;    // the candidates are those of a preview of part of the photograph
    QUndoStack m_history;
    int m_accepted = -1;
    bool m_open = false;
    bool m_detected = false;     // a detection's result has come since the review opened
    bool m_drivingMain = false;  // a step of the review moves the document's history
};

} // namespace fry
