#pragma once

#include "core/formats/samplefile.h"
#include "core/strain/ellipsoid.h"
#include "core/strain/strainmethods.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace fry {

// A section's reading from a 2-D strain result on its photograph: the long axis's angle from
// the dataset's reference line (`refAngle`, radians; the data plot's +x when it has none) turned
// into a rake by the section's reference rake and viewing side, with the result's resampled
// fits and intervals carried over in the same way.
[[nodiscard]] SectionReading ReadingFromMethodFit(const StrainMethodFit &fit, double refAngle,
                                                  const SampleSection &section);

// One section measured from its dataset.
struct SectionMeasurement {
    QString file;      // the dataset's path as resolved
    QString name;      // the dataset's name
    bool ok = false;
    QString error;     // why it has no reading
    QString note;      // e.g. that its dataset has no reference line
    StrainMethodFit fit;
    SectionReading reading;
};

struct SampleFitOptions {
    int sectionResamples = 500; // each section's own 2-D resamples
    int ellipsoidResamples = 1000;
    uint64_t seed = 20270104;
    std::function<void(int, int)> progress; // (steps done, total)
    const std::atomic<bool> *cancel = nullptr;
};

struct SampleFit {
    std::vector<SectionMeasurement> sections;
    EllipsoidFit ellipsoid;
    QString error; // the first section's error, or the ellipsoid's
    bool cancelled = false;
    [[nodiscard]] bool ok() const { return error.isEmpty() && !cancelled && ellipsoid.ok; }
};

// The total of steps a sample's fit reports: each section's resamples, then the ellipsoid's.
[[nodiscard]] int SampleFitSteps(int sections, const SampleFitOptions &options);

// Reads and measures each section's dataset (paths relative to `samplePath`, read with the
// data file reader and its limits) with its own method, then fits the ellipsoid.
[[nodiscard]] SampleFit FitSample(const std::vector<SampleSection> &sections, const QString &samplePath,
                                  const SampleFitOptions &options);

} // namespace fry
