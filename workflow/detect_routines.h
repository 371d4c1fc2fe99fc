#pragma once

#include "core/detect/graindetector.h"
#include "core/formats/datafile.h"
#include "workflow/analysisrunner.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace fry {

// Where the photograph's pixels lie on the data plot: pixel (px, py), y down, is the data point
// (left + px * width / pixelsWide, top - py * height / pixelsHigh).
struct PicturePlacement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    int pixelsWide = 0;
    int pixelsHigh = 0;
    [[nodiscard]] bool valid() const { return pixelsWide > 0 && pixelsHigh > 0 && width > 0 && height > 0; }
    [[nodiscard]] QPointF ToData(double px, double py) const;
    [[nodiscard]] QPointF ToPicture(double x, double y) const;
};

// A grain found on the picture, carried into data units exactly (y up, angle counter-clockwise).
[[nodiscard]] Grain GrainInData(const DetectedGrain &found, const PicturePlacement &placement);

// The choices of the Detect Grains dialog.
struct GrainReviewOptions {
    GrainDetectionOptions detection;
    bool includeBorder = false; // grains cut by the picture's border are accepted too
};

// Grains found on the linked photograph and not yet accepted: a preview the user edits before
// the chosen ones become points. Nothing here is saved or undone; accepting is one edit.
class GrainReview : public QObject
{
    Q_OBJECT
public:
    struct Candidate {
        DetectedGrain found; // picture pixels
        bool removed = false;
    };

    GrainReview();
    ~GrainReview() override;

    // Runs the detection with these options on the analysis runner, after any detection already
    // running (cancelled) or another analysis (waited for).
    void Detect(const GrainReviewOptions &options);
    [[nodiscard]] bool Detecting() const { return m_started || m_pending; }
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

    // Adds the taken candidates (all, or those whose centres lie in `within`, data units) as
    // points with their grains, as one undoable edit; the accepted ones leave the review. The
    // number of points added.
    int Accept(const std::optional<QRectF> &within = std::nullopt);
    // Forgets every candidate.
    void Reject();

Q_SIGNALS:
    // The candidates or the summary changed: draw them again.
    void Changed();

private:
    void StartPending();
    void RunnerFinished(AnalysisRunner::Outcome outcome);
    [[nodiscard]] int CandidateAt(double px, double py) const;
    bool DetectAround(double px, double py);

    GrainReviewOptions m_options;
    std::vector<Candidate> m_candidates;
    QImage m_picture; // the photograph in grey at full depth, read once for its path
    QString m_picturePath;
    GrainPolarity m_polarity = GrainPolarity::Dark;
    QString m_note;
    bool m_pending = false; // a detection waits to start
    bool m_started = false; // this review's detection runs on the runner
};

} // namespace fry
