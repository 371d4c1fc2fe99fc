#pragma once

#include "core/detect/graindetector.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace fry {

// Synthetic photographs of strained grains with the truth beside them, for checking the
// grain detector. Grains of lognormal size with their own initial shapes and orientations are
// placed without overlap (some in pairs in contact), then the whole picture is
// deformed by a pure shear; rendered on a textured matrix under uneven light, with ringed
// grains of varied tone, blurred rims and sensor noise, in grey or in colour, with brightness
// falling off across the picture if asked.
struct SyntheticPhotoOptions {
    int width = 1000;
    int height = 800;
    int grains = 250;           // attempted; fewer when the picture fills up
    double radius = 12;         // median initial radius, pixels
    double radiusSpread = 0.25; // sigma of ln(radius)
    double initialRatio = 1.5;  // initial axial ratios are uniform in [1, initialRatio]
    double strainRatio = 2;     // the pure shear's axial ratio
    double strainAngle = 0.5;   // its long axis, counter-clockwise on screen from +x, radians
    double touching = 0;        // the chance that a grain is placed in contact with another (pairs)
    double gap = 3;             // least gap between grains not in contact, pixels
    GrainPolarity polarity = GrainPolarity::Dark; // Dark or Light
    // Grey levels on a 0..255 scale (for 16-bit pictures scaled by 257).
    double matrix = 150;   // mean grey of the matrix
    double contrast = 60;  // mean grey difference of grains from the matrix (> 0)
    double toneSpread = 6; // sd of each grain's tone, cut off at 2 sd
    double rings = 5;      // amplitude of concentric rings inside grains
    double texture = 4;    // sd of the matrix's smooth texture
    double light = 10;     // half the grey change across the picture from uneven light
    // Brightness multiplied by a factor falling linearly from 1 to 1 - gradient across the
    // picture along gradientAngle (counter-clockwise on screen from +x, radians), or, when
    // radialGradient, from 1 at the centre to 1 - gradient at the corners.
    double gradient = 0;
    double gradientAngle = 0;
    bool radialGradient = false;
    bool colour = false; // Format_RGB32, the greys tinted warm, instead of grey
    double rimBlur = 1.0;  // Gaussian sigma of the rims' blur, pixels
    double noise = 3;      // sd of sensor noise
    bool deep = false;     // Format_Grayscale16 instead of Format_Grayscale8
    uint64_t seed = 1;
};

struct SyntheticGrain {
    double x = 0; // centre, picture coordinates as DetectedGrain's
    double y = 0;
    double a = 0; // semi-axes a >= b, pixels
    double b = 0;
    double angle = 0;      // long axis, counter-clockwise on screen from +x, radians in (-pi/2, pi/2]
    bool edge = false;     // cut by the picture's border
    bool touching = false; // in contact with another grain
};

struct SyntheticPhoto {
    QImage image;
    std::vector<SyntheticGrain> grains;
};

[[nodiscard]] SyntheticPhoto MakeSyntheticPhoto(const SyntheticPhotoOptions &options);

} // namespace fry
