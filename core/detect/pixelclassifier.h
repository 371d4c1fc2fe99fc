#pragma once

#include "core/detect/teachingstrokes.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace fry {

// A detector taught by brush strokes: a random forest learns, from the painted pixels of one
// photograph, what "grain" and "not grain" look like in that picture's own colours and
// textures, and gives for every pixel the probability of each.
//
// The work is done at a reduced resolution tied to the grain size (a grain's radius spans
// about kWorkingRadius pixels of the working grid, never fewer than its own), in square tiles
// of a fixed grid, so that the map of a part of the picture is exactly that part of the whole
// picture's map, whatever the number of threads.

inline constexpr double kWorkingRadius = 8;
inline constexpr int kClassifierTile = 256; // working pixels

// How a classifier run uses the machine.
struct ClassifierRun {
    int threads = 0;                          // 0: every core the process may use
    const std::atomic<bool> *cancel = nullptr; // once true, the run returns soon, cancelled
};

// The photograph reduced to the working grid, in three colour channels; 16-bit pictures keep
// their depth. Cheap to copy.
class TeachingPhoto
{
public:
    TeachingPhoto() = default;
    // `grainRadius` in photograph pixels (above 0).
    TeachingPhoto(const QImage &photo, double grainRadius);

    [[nodiscard]] bool isNull() const { return !m_data; }
    [[nodiscard]] QSize photoSize() const;
    [[nodiscard]] QSize gridSize() const;
    // Photograph pixels per working pixel, across and down.
    [[nodiscard]] double scaleX() const;
    [[nodiscard]] double scaleY() const;
    // The grain radius in working pixels.
    [[nodiscard]] double workingRadius() const;
    // The working pixels that cover `photoRect` (photograph pixels), within the grid.
    [[nodiscard]] QRect gridRect(const QRect &photoRect) const;

    struct Data;
    [[nodiscard]] const Data &data() const { return *m_data; }

private:
    std::shared_ptr<const Data> m_data;
};

// The trained forest. Default-constructed: not trained.
class PixelClassifier
{
public:
    [[nodiscard]] bool trained() const { return bool(m_forest); }
    [[nodiscard]] int trees() const;
    [[nodiscard]] static int featureCount();
    // The votes of the trees for "grain" given one feature vector (featureCount() values).
    [[nodiscard]] int grainVotes(const float *features) const;

    struct Forest;
    explicit PixelClassifier(std::shared_ptr<const Forest> forest) : m_forest(std::move(forest)) {}
    PixelClassifier() = default;

private:
    std::shared_ptr<const Forest> m_forest;
};

// Per working pixel of `region`, row by row: the probability of "grain interior" and of
// "boundary" (what was painted "not grain": gaps, shadows, matrix).
struct ProbabilityMap {
    QRect region; // working pixels
    QSize grid;   // the whole working grid
    double scaleX = 1, scaleY = 1; // photograph pixels per working pixel
    std::vector<float> interior;
    std::vector<float> boundary;
    bool cancelled = false;
    [[nodiscard]] float interiorAt(int x, int y) const
    {
        return interior[size_t(y - region.y()) * size_t(region.width()) + size_t(x - region.x())];
    }
};

// The grain radius the classifier works with, in photograph pixels: the settings' own, or,
// when they give 0, measured from the strokes: the median over the painted grain pieces of
// the distance from each piece's innermost pixel to the nearest "not grain" pixel, which is
// about a grain's radius when grains are painted inside and the gaps just outside them.
// 0 when it cannot be measured (no stroke of one class).
[[nodiscard]] double TeachingRadius(const TeachingStrokes &strokes, const PixelClassifierSettings &settings);

// Why the strokes cannot teach a photograph of `photo` pixels, or "" when they can: strokes of
// another size, or no pixel of one class.
[[nodiscard]] QString StrokesProblem(const TeachingStrokes &strokes, QSize photo);

struct TeachOutcome {
    PixelClassifier classifier;
    QString error; // set when nothing was trained (and not cancelled)
    bool cancelled = false;
    int grainSamples = 0; // working pixels trained on
    int notGrainSamples = 0;
};

// Trains on the working pixels that strokes cover (a working pixel takes the class painted on
// most of its photograph pixels). The same strokes and photograph always give the same forest.
[[nodiscard]] TeachOutcome TrainPixelClassifier(const TeachingPhoto &photo, const TeachingStrokes &strokes,
                                                const PixelClassifierSettings &settings,
                                                const ClassifierRun &run = {});

// The probabilities over the working pixels that cover `photoRect` (photograph pixels; empty:
// the whole picture). The live preview asks for what the view shows.
[[nodiscard]] ProbabilityMap PredictGrainProbability(const TeachingPhoto &photo, const PixelClassifier &classifier,
                                                     const QRect &photoRect = {}, const ClassifierRun &run = {});

} // namespace fry
