// tarnwick-synth: writes a data file of synthetic strain data, anticlustered centres deformed by
// a known pure or simple shear, for testing a fit against a known answer.

#include "core/formats/datafile.h"
#include "core/formats/filewriter.h"
#include "core/strain/synthetic.h"
#include "util/angles.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-synth"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a Tarnwick data file of hard-core random centres deformed by a known strain."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("points"), QStringLiteral("Number of centres (default 300)."), QStringLiteral("n"),
         QStringLiteral("300")},
        {QStringLiteral("ratio"), QStringLiteral("Axial ratio R of a pure shear (default 2)."),
         QStringLiteral("R"), QStringLiteral("2")},
        {QStringLiteral("angle"), QStringLiteral("Long-axis angle of the pure shear, degrees (default 0)."),
         QStringLiteral("deg"), QStringLiteral("0")},
        {QStringLiteral("shear"), QStringLiteral("Simple shear gamma along x instead of a pure shear."),
         QStringLiteral("gamma")},
        {QStringLiteral("size"),
         QStringLiteral("Side of the square window before deformation (default 6000)."),
         QStringLiteral("units"), QStringLiteral("6000")},
        {QStringLiteral("seed"), QStringLiteral("Random seed (default 1)."), QStringLiteral("seed"),
         QStringLiteral("1")},
    });
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The data file to write."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    fry::SyntheticOptions options;
    options.points = parser.value(QStringLiteral("points")).toInt();
    options.width = options.height = parser.value(QStringLiteral("size")).toDouble();
    options.seed = parser.value(QStringLiteral("seed")).toULongLong();
    if (options.points < 2 || options.points > fry::kMaxPoints || !(options.width > 0)) {
        std::fprintf(stderr, "tarnwick-synth: points must be 2..%d and size positive\n", fry::kMaxPoints);
        return 1;
    }
    const auto centres = fry::HardCorePoints(options);
    std::vector<fry::DataPoint> points;
    QString name;
    const double pi = fry::kTruePi;
    if (parser.isSet(QStringLiteral("shear"))) {
        const double gamma = parser.value(QStringLiteral("shear")).toDouble();
        const fry::KnownStrain truth = fry::SimpleShearStrain(gamma);
        points = fry::SimpleShear(centres, gamma);
        name = QStringLiteral("synthetic simple shear gamma %1: R %2, long axis %3 deg")
                   .arg(gamma)
                   .arg(truth.ratio, 0, 'f', 3)
                   .arg(truth.angle * 180 / pi, 0, 'f', 2);
    } else {
        const double ratio = parser.value(QStringLiteral("ratio")).toDouble();
        const double angle = parser.value(QStringLiteral("angle")).toDouble();
        if (!(ratio >= 1)) {
            std::fprintf(stderr, "tarnwick-synth: the ratio must be at least 1\n");
            return 1;
        }
        points = fry::PureShear(centres, ratio, angle * pi / 180);
        name = QStringLiteral("synthetic pure shear: R %1, long axis %2 deg").arg(ratio).arg(angle);
    }
    // The reference line is the x axis (the shear direction): angles to it are the long axis's.
    const QByteArray bytes = fry::WriteDataFile(name, 0, 0, 0, 0, points);
    const fry::SaveResult saved = fry::SaveFileBytes(parser.positionalArguments().constFirst(), bytes);
    if (!saved.message().isEmpty())
        std::fprintf(stderr, "tarnwick-synth: %s\n", qPrintable(saved.message()));
    if (!saved.saved())
        return 1;
    std::printf("%d centres written: %s\n", int(points.size()), qPrintable(name));
    return 0;
}
