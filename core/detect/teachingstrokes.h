#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fry {

// What a geologist painted over a photograph to teach the detector: per pixel of the
// photograph's grid, nothing, "grain" or "not grain" (matrix, gap, shadow, label).
enum StrokeClass : uint8_t {
    kStrokeNone = 0,
    kStrokeGrain = 1,
    kStrokeNotGrain = 2,
};

// Largest grid of strokes a data file may declare: the largest photograph the program reads.
inline constexpr int64_t kMaxStrokePixels = 120'000'000;

struct TeachingStrokes {
    int width = 0; // the photograph's pixels; 0 x 0 with no classes: nothing painted
    int height = 0;
    std::vector<uint8_t> classes; // width * height, row by row, each a StrokeClass

    [[nodiscard]] bool empty() const { return classes.empty(); }
    [[nodiscard]] uint8_t at(int x, int y) const { return classes[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // How many pixels of class `c` were painted.
    [[nodiscard]] int64_t count(uint8_t c) const
    {
        int64_t n = 0;
        for (const uint8_t v : classes)
            n += v == c;
        return n;
    }
    bool operator==(const TeachingStrokes &) const = default;
};

// The classifier's settings, kept with the strokes so that a detection can be repeated.
inline constexpr int kMaxClassifierTrees = 500;
inline constexpr int kMaxClassifierDepth = 30;
inline constexpr double kMaxTeachingRadius = 10000;

struct PixelClassifierSettings {
    // The typical grain radius in photograph pixels, which sets the working resolution and the
    // scales of the features; 0: measured from the strokes.
    double grainRadius = 0;
    int trees = 40;
    int depth = 14;
    bool operator==(const PixelClassifierSettings &) const = default;
};

} // namespace fry
