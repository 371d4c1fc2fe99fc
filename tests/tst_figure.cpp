/*
 * Qt Test cases that build figure descriptions, encode them as SVG, PDF or PNG, and check what
 * comes out against values worked out independently in the test. Most cases start from the same
 * worked example, change a few fields, pass the description through PlotFigureDrawing and
 * EncodeFigure, and then read the bytes back. SVG goes through a small parser that sorts elements
 * into dot marks, paths, lines, images and texts; PNG is decoded to pixels, and PDF is searched as
 * raw bytes. FigureLayout supplies the plot's corner, so expected positions are computed relative
 * to it. Each case builds its own description, so the cases share only constants and helpers and
 * depend on no order.
 */
#include "core/formats/datafile.h"
#include "core/output/figure.h"
#include "core/fry/fryraster.h"
#include "core/geometry/usermapping.h"
#include "util/angles.h"
#include "figurekinds.h"
#include "workedexample.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <set>

using namespace fry;
using namespace fry::test;

// Figures of the plots as SVG, PDF and PNG, read back: the marks, the ellipse paths, the dots
// as an image beyond the vector limit at the figure's resolution, the legend, the axes' ticks
// and labels, the page and picture sizes.
class TestFigure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in _data: that one runs first to
    // fill the table, then the test runs once per row. Renaming one of a pair without the other
    // breaks the link, and QFETCH finds no data.
    void workedExampleSvg_data();
    void workedExampleSvg();
    void ellipseClippedToPlot();
    void dataPlotSvg();
    void photographCroppedToView();
    void dotsBecomeAnImageBeyondTheLimit_data();
    void dotsBecomeAnImageBeyondTheLimit();
    void paperSize_data();
    void paperSize();
    void pngPixelSize_data();
    void pngPixelSize();
    void pngDotsOnPixels();
    void normalizedDotsReplaceFryVectors();
    void legendTexts_data();
    void legendTexts();
    void legendInSvg();
    void roundTicks_data();
    void roundTicks();
    void axesInSvg_data();
    void axesInSvg();
    void clipboardData();
    void everyKindEveryFormat_data();
    void everyKindEveryFormat();
    void everyKindRefusesTooManyPixels_data();
    void everyKindRefusesTooManyPixels();
    void noView();
    void captions_data();
    void captions();
    void scaleBar_data();
    void scaleBar();
};

namespace {

// The three colours must stay distinct. ParseSvg recognises dot marks by their fill colour alone,
// and the tests tell the hand fit from the objective fit by stroke.
const QColor kDots(0x00, 0x00, 0xC0);
const QColor kHand(0xFF, 0x00, 0x00);
const QColor kObjective(0x00, 0x80, 0x00);

// Uses the program's own pi, so that angles built here agree with those the program converts back
// to degrees.
double Radians(double degrees)
{
    return degrees * kProgramPi / 180;
}

// The Fry plot window at zoom 1 in a plot 220 pixels (3300 twips) square, with the hand fit in
// its legend.
FigureDescription WorkedExampleFigure()
{
    const DataFileContent c = ReadDataFile(fry::test::kWorkedExample);
    FigureDescription f;
    // Left, top, width and height in data units, then the size in pixels. The height is negative
    // because data y grows upward while pixel y grows downward. 3300 / 220 gives 15 data units to
    // the pixel, with the origin in the middle.
    f.view = {-1650, 1650, 3300, -3300, 220, 220};
    f.points = c.points;
    f.dotColour = kDots;
    f.dotSize = 2;
    // The ellipse is drawn from the same three file values that the legend text below is made
    // from, so drawing and text describe one fit.
    f.handEllipse = FigureEllipse{c.ellipseMajor, c.ellipseMinor, c.ellipseAngle, kHand, 1};
    f.refAngle = c.refAngle;
    f.legend.push_back(
        {HandFitLegend(HandFit{c.ellipseMajor, c.ellipseMinor, c.ellipseAngle}, c.refAngle), kHand, 1});
    // The caption takes the number of points, not of vectors; the vector count in its text is
    // derived from it.
    f.caption = FigureCaption(true, c.name, qint64(c.points.size()));
    return f;
}

// An objective fit with its intervals: R 2.02 (1.75 to 2.18), long axis at 30 degrees
// (26.44 to 31.76).
ObjectiveFit IntervalFit()
{
    // The values are chosen to show rounding in the texts: 2.016 prints as 2.02, 26.44 as 26.4 and
    // 31.76 as 31.8. The axes agree with the ratio, 500 / 248 = 2.016.
    ObjectiveFit fit;
    fit.ok = true;
    fit.ratio = 2.016;
    fit.angle = Radians(30);
    fit.major = 500;
    fit.minor = 248;
    fit.region.ratioLow = 1.75;
    fit.region.ratioHigh = 2.18;
    fit.region.angleLow = Radians(26.44);
    fit.region.angleHigh = Radians(31.76);
    fit.resamplesUsed = 500;
    // Tests that need a fit without an interval clear this flag on their own copy.
    fit.region.ok = true;
    return fit;
}

// A path or polyline reduced to the coordinate pairs in its data, with the stroke settings taken
// from the groups around it.
struct SvgPath {
    QString stroke;
    bool dashed = false;
    // In figure units, in document order. Breaks between subpaths are not kept, so a clipped
    // outline reads as one run of points.
    std::vector<QPointF> vertices;
};

// An embedded picture: where it is placed in figure units, and its file bytes already decoded from
// base64.
struct SvgImage {
    QRectF place;
    QByteArray png;
};

// What the tests need from one SVG, sorted by element kind. Each list keeps document order, which
// several tests rely on to tell the first item from the second.
struct SvgContent {
    QString width, height;        // as the root element gives them
    std::vector<QRectF> dotMarks; // rects filled in the dot colour
    std::vector<SvgPath> paths;
    std::vector<SvgPath> lines; // polylines: axes, ticks, reference line, legend samples
    std::vector<SvgImage> images;
    QStringList texts; // each text element's content
    // Joins the elements with spaces and collapses runs of white space, so a phrase split over
    // several text elements can still be searched for as a whole.
    [[nodiscard]] QString AllText() const { return texts.join(QLatin1Char(' ')).simplified(); }
};

// Reads the SVG back: fill, stroke and dashes are inherited from the enclosing groups.
SvgContent ParseSvg(const QByteArray &svg, const QColor &dotColour)
{
    SvgContent out;
    QXmlStreamReader xml(svg);
    // The attributes of the g elements open at this moment, innermost last. Pushes at start tags
    // and pops at end tags must balance, or later elements would inherit from the wrong group.
    std::vector<QXmlStreamAttributes> groups;
    auto inherited = [&](const char *name) {
        // Searches from the innermost group outward, so a nearer setting overrides an outer one.
        // Attributes on the element itself are not consulted. With no setting anywhere the result
        // is an empty string.
        for (auto g = groups.rbegin(); g != groups.rend(); ++g)
            if (g->hasAttribute(QLatin1String(name)))
                return g->value(QLatin1String(name)).toString();
        return QString();
    };
    const auto number = [](const QXmlStreamAttributes &a, const char *name) {
        return a.value(QLatin1String(name)).toDouble();
    };
    while (!xml.atEnd()) {
        xml.readNext();
        // Handled before the start element check below, which skips every other token, end tags
        // included.
        if (xml.isEndElement() && xml.name() == QLatin1String("g"))
            groups.pop_back();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            out.width = a.value(QLatin1String("width")).toString();
            out.height = a.value(QLatin1String("height")).toString();
        } else if (xml.name() == QLatin1String("g")) {
            groups.push_back(a);
        } else if (xml.name() == QLatin1String("rect")) {
            // Rectangles of another fill, such as a background, are passed over, so the list's
            // size is the number of dots drawn as marks.
            if (QColor(inherited("fill")) == dotColour)
                out.dotMarks.emplace_back(number(a, "x"), number(a, "y"), number(a, "width"),
                                          number(a, "height"));
        } else if (xml.name() == QLatin1String("path") || xml.name() == QLatin1String("polyline")) {
            // A path keeps its coordinates in the attribute d, a polyline in points. The two go to
            // separate lists, so counting paths counts ellipses without axes or ticks.
            const bool path = xml.name() == QLatin1String("path");
            SvgPath p;
            p.stroke = inherited("stroke");
            p.dashed = !inherited("stroke-dasharray").isEmpty();
            // Picks out each "x,y" pair and ignores the command letters between them: "M10,20
            // L30,40" gives (10, 20) and (30, 40). Control points of curves would be taken as
            // vertices too.
            static const QRegularExpression pair(QStringLiteral("(-?[\\d.e+-]+),(-?[\\d.e+-]+)"));
            auto it = pair.globalMatch(a.value(QLatin1String(path ? "d" : "points")).toString());
            while (it.hasNext()) {
                const auto m = it.next();
                p.vertices.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
            }
            (path ? out.paths : out.lines).push_back(p);
        } else if (xml.name() == QLatin1String("image")) {
            // The picture is a data URI. Everything after its first comma is the base64 payload,
            // and base64 itself contains no comma.
            const QString href = a.value(QLatin1String("xlink:href")).toString();
            out.images.push_back(
                {QRectF(number(a, "x"), number(a, "y"), number(a, "width"), number(a, "height")),
                 QByteArray::fromBase64(href.section(QLatin1Char(','), 1).toLatin1())});
        } else if (xml.name() == QLatin1String("text")) {
            // This reads on past the closing text tag, which is harmless to the group stack
            // because only g elements are pushed and popped.
            out.texts << xml.readElementText();
        }
    }
    // A parse error only warns and returns what was read so far; the counts the callers compare
    // are what make the test fail.
    if (xml.hasError())
        qWarning("SVG does not parse: %s", qPrintable(xml.errorString()));
    return out;
}

// How far a figure point lies from the ellipse: |(p/a)^2 + (q/b)^2 - 1| in its own frame.
double OffEllipse(const FigureDescription &f, const FigureEllipse &e, QPointF figurePoint)
{
    // Undoes the drawing's mapping step by step: figure to plot, plot to data units, data units to
    // the ellipse's own axes.
    const FigureView &v = f.view;
    const QPointF inPlot = figurePoint - FigureLayout(f).plot.topLeft();
    // Outlines run through pixel centres, half a unit in from the pixel's corner, so that half is
    // taken off first. In the worked example, x = 110.5 in the plot gives 110 * 15 - 1650 = 0.
    const double ux = (inPlot.x() - 0.5) * v.scaleWidth / v.pixelWidth + v.scaleLeft;
    const double uy = (inPlot.y() - 0.5) * v.scaleHeight / v.pixelHeight + v.scaleTop;
    // Turns the point by minus the ellipse's angle, so that p runs along the long axis and q along
    // the short one.
    const double p = ux * std::cos(e.angle) + uy * std::sin(e.angle);
    const double q = -ux * std::sin(e.angle) + uy * std::cos(e.angle);
    // Zero on the ellipse. Close to it the value is about twice the relative distance, so 1e-3
    // allows roughly 0.05 % of an axis.
    return std::fabs(p * p / (e.major * e.major) + q * q / (e.minor * e.minor) - 1);
}

// Points in rows of twelve, 97 apart across and 83 apart between rows, from (-500, -500): point 13
// is at (-403, -417). Up to 144 points, no two differ by more than 1067 in x and 913 in y, so
// every Fry vector falls inside a view of -1650 to 1650.
std::vector<DataPoint> Grid(int n)
{
    std::vector<DataPoint> points;
    for (int k = 0; k < n; ++k)
        points.push_back({(k % 12) * 97 - 500, (k / 12) * 83 - 500});
    return points;
}

// The dots of a Fry plot of `points` as the screen's raster puts them on a picture of `size`
// pixels, `stamp` pixels across.
QImage ExpectedDots(const std::vector<DataPoint> &points, const FigureView &v, int size, int stamp)
{
    // The same view mapped onto a picture of another size: resolution changes only the pixel
    // counts, never the data range shown.
    const UserPixelMap map(v.scaleLeft, v.scaleTop, v.scaleWidth, v.scaleHeight, size, size);
    QImage expected(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the comparison reads alpha, so the empty parts must
    // be made transparent explicitly.
    expected.fill(Qt::transparent);
    for (const DataPoint &a : points)
        for (const DataPoint &b : points)
            if (&a != &b) {
                // The pair test compares addresses, not coordinates, so two points in the same
                // place still give their two vectors. The difference is narrowed to float before
                // it is mapped, and StampStart then gives the first column the dot covers.
                const int px = StampStart(map.MapX(float(a.x - b.x)), stamp);
                const int py = StampStart(map.MapY(float(a.y - b.y)), stamp);
                // Both loops are cut to the picture, because a dot near an edge may start before
                // pixel 0 or end past the last one, where setPixel is not valid.
                for (int y = std::max(0, py); y < std::min(size, py + stamp); ++y)
                    for (int x = std::max(0, px); x < std::min(size, px + stamp); ++x)
                        expected.setPixel(x, y, kDots.rgb());
            }
    return expected;
}

// Counts pixels that one picture covers and the other leaves clear. Colour and degree of opacity
// do not matter, only whether alpha is zero. It reads b at a's coordinates, so the callers must
// compare sizes first.
int DifferingCoverage(const QImage &a, const QImage &b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (qAlpha(a.pixel(x, y)) != 0) != (qAlpha(b.pixel(x, y)) != 0);
    return differing;
}

} // namespace

void TestFigure::workedExampleSvg_data()
{
    QTest::addColumn<bool>("objective");
    QTest::newRow("hand fit") << false;
    QTest::newRow("hand fit and objective fit") << true;
}

void TestFigure::workedExampleSvg()
{
    QFETCH(bool, objective);
    // The second row adds only an ellipse; the dot marks and the hand ellipse are held to the same
    // expectations in both rows.
    FigureDescription f = WorkedExampleFigure();
    if (objective)
        f.objectiveEllipse = FigureEllipse{500, 250, 0.3, kObjective, 1};
    const SvgContent svg = ParseSvg(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg), kDots);
    const QPointF corner = FigureLayout(f).plot.topLeft();

    // Six marks, one per Fry vector, two units square over the pixels the screen's dot covers.
    std::multiset<std::pair<long, long>> expected, actual;
    // Ordered pairs of different points: three points give 3 * 2 = 6 vectors, each with its
    // opposite. A multiset makes the comparison independent of drawing order while still counting
    // coincident marks separately.
    const auto &p = f.points;
    for (size_t n = 0; n < p.size(); ++n)
        for (size_t i = 0; i < p.size(); ++i)
            if (i != n) {
                // The last term is half the dot's size of 2, from centre to edge. For the vector
                // (355, -328), x is (355 + 1650) / 15 - 1 = 132.67 and y is (-328 - 1650) / -15 -
                // 1 = 130.87 from the plot's corner.
                const double x = corner.x() + (p[n].x - p[i].x + 1650) * 220.0 / 3300 - 1;
                const double y = corner.y() + (p[n].y - p[i].y - 1650) * 220.0 / -3300 - 1;
                // Positions are rounded to hundredths of a unit, since the SVG's printed decimals
                // and the computed doubles do not match bit for bit.
                expected.insert({std::lround(x * 100), std::lround(y * 100)});
            }
    for (const QRectF &r : svg.dotMarks) {
        QCOMPARE(r.size(), QSizeF(2, 2));
        actual.insert({std::lround(r.x() * 100), std::lround(r.y() * 100)});
    }
    QCOMPARE(svg.dotMarks.size(), size_t(6));
    QVERIFY(actual == expected);

    // One solid ellipse path in the hand colour with the outline's 43 points on the ellipse,
    // and with an objective fit one more, dashed.
    QCOMPARE(svg.paths.size(), size_t(objective ? 2 : 1));
    // The hand ellipse is expected first in the document and the objective one second; the indexes
    // here depend on that drawing order.
    const SvgPath &hand = svg.paths[0];
    QCOMPARE(QColor(hand.stroke), kHand);
    QVERIFY(!hand.dashed);
    QCOMPARE(hand.vertices.size(), size_t(43));
    // The tolerance covers the limited digits of coordinates written to SVG. On failure the
    // message gives the actual deviation.
    for (const QPointF &v : hand.vertices)
        QVERIFY2(OffEllipse(f, *f.handEllipse, v) < 1e-3,
                 qPrintable(QString::number(OffEllipse(f, *f.handEllipse, v))));
    if (objective) {
        QCOMPARE(QColor(svg.paths[1].stroke), kObjective);
        QVERIFY(svg.paths[1].dashed);
        for (const QPointF &v : svg.paths[1].vertices)
            QVERIFY(OffEllipse(f, *f.objectiveEllipse, v) < 1e-3);
    }
    // Six dots are far below the count at which they turn into a picture, and this figure has no
    // photograph.
    QVERIFY(svg.images.empty());
}

void TestFigure::ellipseClippedToPlot()
{
    // An ellipse reaching beyond the plot stays inside it, broken where it leaves.
    FigureDescription f = WorkedExampleFigure();
    // Half the view is 1650 units, so a long axis of 3000 at 0.2 radians crosses the left and
    // right edges. Vertically the ellipse reaches only about 1150 units, so its top and bottom
    // remain in view.
    f.handEllipse->major = 3000;
    f.handEllipse->minor = 1000;
    f.handEllipse->angle = 0.2;
    const QRectF plot = FigureLayout(f).plot;
    QCOMPARE(plot.size(), QSizeF(220, 220));
    const SvgContent svg = ParseSvg(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg), kDots);
    QCOMPARE(svg.paths.size(), size_t(1));
    // Guards against passing on an empty outline, for which the bounds checked below would hold
    // trivially.
    QVERIFY(svg.paths[0].vertices.size() > 4);
    for (const QPointF &v : svg.paths[0].vertices) {
        QVERIFY2(v.x() >= plot.left() - 1e-3 && v.x() <= plot.right() + 1e-3,
                 qPrintable(QString::number(v.x())));
        QVERIFY2(v.y() >= plot.top() - 1e-3 && v.y() <= plot.bottom() + 1e-3,
                 qPrintable(QString::number(v.y())));
    }
}

void TestFigure::dataPlotSvg()
{
    // The data plot: one mark per point, the photograph under them as an image, the reference
    // line through the given point, no ellipse.
    FigureDescription f;
    f.fryPlot = false;
    // 2000 data units on 200 pixels, 10 to the pixel, with the top left corner of the plot at
    // (1000, 3000).
    f.view = {1000, 3000, 2000, -2000, 200, 200};
    f.points = {{1520, 2340}, {1875, 2012}, {2210, 2466}, {5000, 5000}};
    f.dotColour = kDots;
    f.dotSize = 3;
    f.photograph = QImage(40, 30, QImage::Format_RGB32);
    f.photograph.fill(Qt::darkYellow);
    // 1000 units over 40 pixels and 750 over 30: the photograph has 25 data units to the pixel in
    // both directions and covers only part of the view.
    f.photographPlace = {1000, 3000, 1000, 750, 40, 30};
    f.refAngle = 0;
    f.refThrough = QPointF(2000, 2000);
    // The count takes in the point at (5000, 5000) although it lies outside the view and gets no
    // mark.
    QCOMPARE(FigureDotCount(f), qint64(4));
    const QPointF corner = FigureLayout(f).plot.topLeft();
    const QByteArray bytes = EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg);
    const SvgContent svg = ParseSvg(bytes, kDots);
    QCOMPARE(svg.dotMarks.size(), size_t(3)); // the fourth point lies outside the view
    for (size_t k = 0; k < 3; ++k) {
        // A dot 3 units across starts one unit before the pixel it belongs to. The first point
        // gives (1520 - 1000) / 10 = 52, so its mark spans 51 to 54, centred on pixel 52. Marks
        // are expected in the order of the points.
        QCOMPARE(svg.dotMarks[k].x(), corner.x() + (f.points[k].x - 1000) / 10.0 - 1);
        QCOMPARE(svg.dotMarks[k].y(), corner.y() + (3000 - f.points[k].y) / 10.0 - 1);
    }
    QCOMPARE(svg.images.size(), size_t(1));
    QVERIFY(svg.paths.empty());
    // The reference line, y = 2000, across the plot through the screen pixels' centres.
    const QString line = QStringLiteral("points=\"%1,%2 %3,%2 \"")
                             .arg(corner.x())
                             .arg(corner.y() + 100.5)
                             .arg(corner.x() + 200);
    // Compared as raw text, so the number format and the trailing space in the attribute matter.
    // Data y = 2000 is (3000 - 2000) / 10 = 100 pixels down, and the pixel's centre adds the half.
    QVERIFY2(bytes.contains(line.toLatin1()), qPrintable(line));
    // The data plot's axes name the points' coordinates.
    QVERIFY(svg.texts.contains(QStringLiteral("x (data units)")));
}

void TestFigure::photographCroppedToView()
{
    // A 6000 x 4000 photograph, red on the left half and blue on the right, of which the view
    // shows a part of the right half: only that part goes in, at the figure's resolution.
    FigureDescription f;
    f.fryPlot = false;
    // The view covers x from 4000 to 5000, well to the right of the colour change at x = 3000.
    f.view = {4000, 3000, 1000, -1000, 200, 200};
    // Two picture pixels per figure unit of 1/96 inch.
    f.rasterDpi = 192;
    f.photograph = QImage(6000, 4000, QImage::Format_RGB32);
    f.photograph.fill(Qt::red);
    // Format_RGB32 stores one QRgb per pixel, so the second half of each row starts 3000 entries
    // into the scan line.
    for (int y = 0; y < 4000; ++y)
        std::fill_n(reinterpret_cast<QRgb *>(f.photograph.scanLine(y)) + 3000, 3000, qRgb(0, 0, 255));
    f.photographPlace = {0, 4000, 6000, 4000, 6000, 4000}; // one photograph pixel per data unit
    const QByteArray bytes = EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg);
    QVERIFY2(bytes.size() < 100000, qPrintable(QString::number(bytes.size())));
    const SvgContent svg = ParseSvg(bytes, kDots);
    QCOMPARE(svg.images.size(), size_t(1));
    const QImage image = QImage::fromData(svg.images[0].png);
    QVERIFY(!image.isNull());
    // 1000 data units on 200 units of 1/96 inch at 192 dpi: 400 pixels, not the photograph's 1000.
    QVERIFY2(image.width() <= 400 && image.height() <= 400, qPrintable(QString::number(image.width())));
    // One pixel of slack for rounding at the crop's edges; anything smaller would mean the picture
    // had lost resolution.
    QVERIFY(image.width() >= 399);
    // Opposite corners of the crop: red in either would mean that the wrong part of the photograph
    // was taken.
    for (const QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
        QCOMPARE(image.pixelColor(p), QColor(Qt::blue));
}

// With n points there are n * (n - 1) dots, so 141 and 142 points are the neighbouring counts on
// either side of the limit. The two rows above it differ only in resolution.
void TestFigure::dotsBecomeAnImageBeyondTheLimit_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels"); // of the dots' picture; 0 for vector marks
    QTest::addColumn<int>("stamp");
    QTest::newRow("141 points, 19740 dots: marks") << 141 << 300.0 << 0 << 0;
    QTest::newRow("142 points, 20022 dots, 96 dpi: the screen's pixels") << 142 << 96.0 << 220 << 3;
    // 220 units of 1/96 inch at 300 dpi: 687.5 pixels; dots 3 units across, 9.4 pixels.
    QTest::newRow("142 points, 300 dpi: 688 pixels") << 142 << 300.0 << 688 << 9;
}

void TestFigure::dotsBecomeAnImageBeyondTheLimit()
{
    QFETCH(int, points);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QFETCH(int, stamp);
    FigureDescription f;
    f.view = {-1650, 1650, 3300, -3300, 220, 220};
    f.points = Grid(points);
    f.dotColour = kDots;
    f.dotSize = 3;
    f.rasterDpi = dpi;
    // Computed in 64 bits like FigureDotCount's result, so the comparison is between equal types.
    const qint64 dots = qint64(points) * (points - 1);
    QCOMPARE(FigureDotCount(f), dots);
    const SvgContent svg = ParseSvg(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg), kDots);
    if (pixels == 0) {
        // The mark count can equal the dot count only because each vector of the grid lies inside
        // the view; dots outside would be left out.
        QCOMPARE(qint64(svg.dotMarks.size()), dots);
        QVERIFY(svg.images.empty());
        return;
    }
    // The switch is complete: once the picture is used, no dot may also remain as a mark.
    QVERIFY(svg.dotMarks.empty());
    QCOMPARE(svg.images.size(), size_t(1));
    // The picture covers the plot at the figure's resolution, its dots where the screen's
    // raster puts them at that resolution: one stamp per Fry vector, rounded halves to even.
    QCOMPARE(svg.images[0].place, FigureLayout(f).plot);
    const QImage image = QImage::fromData(svg.images[0].png, "PNG");
    // Must come before the pixel comparison, which assumes pictures of equal size.
    QCOMPARE(image.size(), QSize(pixels, pixels));
    QCOMPARE(DifferingCoverage(image, ExpectedDots(f.points, f.view, pixels, stamp)), 0);
    // The PDF carries the same picture.
    const QByteArray pdf = EncodeFigure(PlotFigureDrawing(f), FigureFormat::Pdf);
    // Searches for the picture's own dictionary entries, which stand as plain text in the PDF even
    // when the data they describe is compressed.
    QVERIFY(pdf.contains(QByteArray("/Width ") + QByteArray::number(pixels)));
    QVERIFY(pdf.contains(QByteArray("/Height ") + QByteArray::number(pixels)));
}

// A size of 0 means not given. The rows cover neither size, both, the width alone, and a shape in
// which the height rather than the width limits the square plot.
void TestFigure::paperSize_data()
{
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<double>("heightMm");
    QTest::newRow("the plot's size on screen") << 0.0 << 0.0;
    QTest::newRow("80 x 60 mm") << 80.0 << 60.0;
    QTest::newRow("120 mm wide, height from the plot's shape") << 120.0 << 0.0;
    QTest::newRow("wide and low: the plot fits the height") << 170.0 << 50.0;
}

void TestFigure::paperSize()
{
    QFETCH(double, widthMm);
    QFETCH(double, heightMm);
    FigureDescription f = WorkedExampleFigure();
    f.widthMm = widthMm;
    f.heightMm = heightMm;
    const FigureGeometry geometry = FigureLayout(f);
    // Figure units are 1/96 inch, so 80 mm is 80 * 96 / 25.4 = 302.4 units.
    const double unitsPerMm = 96 / 25.4;
    if (widthMm > 0)
        QCOMPARE(geometry.size.width(), widthMm * unitsPerMm);
    if (heightMm > 0)
        QCOMPARE(geometry.size.height(), heightMm * unitsPerMm);
    // The plot keeps its square shape and lies inside the figure, with room for the axes.
    const QRectF plot = geometry.plot;
    // The view is 3300 by 3300 on 220 by 220 pixels, so whatever the paper's shape, the plot has
    // to be square or the ellipse would be distorted.
    QVERIFY(std::fabs(plot.width() - plot.height()) < 1e-9);
    // The left side needs room for the y axis labels and name, and the bottom for the x axis,
    // legend and caption; hence the uneven bounds.
    QVERIFY(plot.left() > 30 && plot.top() >= 8);
    QVERIFY(plot.right() < geometry.size.width() && plot.bottom() < geometry.size.height() - 40);
    if (widthMm == 0)
        QCOMPARE(plot.size(), QSizeF(220, 220));
    // With only the width given, the plot takes what the side margins leave, and together these
    // must stay under 100 units.
    if (widthMm > 0 && heightMm == 0)
        QVERIFY(plot.width() > geometry.size.width() - 100);

    // The SVG says its size in millimetres, the PDF's page in points.
    const SvgContent svg = ParseSvg(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg), kDots);
    QVERIFY(svg.width.endsWith(QLatin1String("mm")));
    // Dropping the last two characters removes the "mm" before conversion. The tolerance allows
    // for the size being written with few decimals.
    QVERIFY2(std::fabs(svg.width.chopped(2).toDouble() - geometry.size.width() / unitsPerMm) < 0.03,
             qPrintable(svg.width));
    QVERIFY2(std::fabs(svg.height.chopped(2).toDouble() - geometry.size.height() / unitsPerMm) < 0.03,
             qPrintable(svg.height));
    const QByteArray pdf = EncodeFigure(PlotFigureDrawing(f), FigureFormat::Pdf);
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"));
    const auto m = box.match(QString::fromLatin1(pdf));
    QVERIFY(m.hasMatch());
    // From 1/96 inch to points of 1/72 inch is a factor of 72 / 96 = 0.75: 80 mm is 302.4 units or
    // 226.8 points. Half a point is allowed for a page size rounded to whole points.
    QVERIFY(std::fabs(m.captured(1).toDouble() - geometry.size.width() * 0.75) <= 0.5);
    QVERIFY(std::fabs(m.captured(2).toDouble() - geometry.size.height() * 0.75) <= 0.5);
    // The character after "/Page" has to be part of the search, because "/Type /Pages", the page
    // tree, begins the same way. The figure must fill exactly one page.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

void TestFigure::pngPixelSize_data()
{
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<double>("heightMm");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSize>("pixels"); // empty: the layout's size at the dpi
    // 80 / 25.4 * 300 = 944.9 and 60 / 25.4 * 300 = 708.7, each rounded to the nearest pixel.
    QTest::newRow("80 x 60 mm at 300 dpi") << 80.0 << 60.0 << 300.0 << QSize(945, 709);
    QTest::newRow("80 x 60 mm at 600 dpi") << 80.0 << 60.0 << 600.0 << QSize(1890, 1417);
    QTest::newRow("40 x 40 mm at 72 dpi") << 40.0 << 40.0 << 72.0 << QSize(113, 113);
    QTest::newRow("the plot's size at 96 dpi") << 0.0 << 0.0 << 96.0 << QSize();
    QTest::newRow("the plot's size at 150 dpi") << 0.0 << 0.0 << 150.0 << QSize();
}

void TestFigure::pngPixelSize()
{
    QFETCH(double, widthMm);
    QFETCH(double, heightMm);
    QFETCH(double, dpi);
    QFETCH(QSize, pixels);
    FigureDescription f = WorkedExampleFigure();
    f.widthMm = widthMm;
    f.heightMm = heightMm;
    // A default QSize is invalid and so counts as empty. The expected size is then the layout's
    // size scaled by dpi / 96 and rounded, as for the other rows.
    if (pixels.isEmpty()) {
        const QSizeF size = FigureLayout(f).size * (dpi / 96);
        pixels = QSize(int(std::lround(size.width())), int(std::lround(size.height())));
    }
    const QImage image = QImage::fromData(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Png, dpi), "PNG");
    QCOMPARE(image.size(), pixels);
    // PNG stores resolution as whole pixels per metre, so 300 dpi becomes 300 / 0.0254 = 11811.
    QCOMPARE(image.dotsPerMeterX(), int(std::lround(dpi / 0.0254)));
    QCOMPARE(image.dotsPerMeterY(), int(std::lround(dpi / 0.0254)));
}

void TestFigure::pngDotsOnPixels()
{
    // At 192 dpi the dots are 4 pixels across, on the pixels the screen's raster gives a plot
    // of twice the size, from the plot's corner.
    const FigureDescription f = WorkedExampleFigure();
    const QImage image = QImage::fromData(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Png, 192), "PNG");
    // 192 dpi is two pixels per figure unit, so the corner and the plot's 220 pixels both double.
    const QPoint corner = (FigureLayout(f).plot.topLeft() * 2).toPoint();
    const UserPixelMap map(-1650, 1650, 3300, -3300, 440, 440);
    // One Fry vector of the worked example, (355, -328), the difference of its second and first
    // points.
    const int dx = 1875 - 1520, dy = 2012 - 2340;
    // In the 440 pixel plot this vector maps to about (267.3, 263.7), which StampStart turns into
    // the first pixel of a dot 4 across.
    const int px = corner.x() + StampStart(map.MapX(dx), 4), py = corner.y() + StampStart(map.MapY(dy), 4);
    for (int y = py; y < py + 4; ++y)
        for (int x = px; x < px + 4; ++x)
            QCOMPARE(image.pixelColor(x, y), kDots);
    // Just outside the dot's upper left corner the paper must show, so the dot is neither too
    // large nor blurred at its edge.
    QCOMPARE(image.pixelColor(px - 2, py - 2), QColor(Qt::white));
}

void TestFigure::normalizedDotsReplaceFryVectors()
{
    // Given dots of its own, the figure draws those (on the screen raster's pixels) and none of
    // the points' Fry vectors, and counts and names them so.
    FigureDescription f = WorkedExampleFigure();
    // Two opposite vectors with fractional coordinates, which differences of the whole-numbered
    // points could not give.
    f.dots = std::vector<QPointF>{{700.4, -900.6}, {-700.4, 900.6}};
    // The count follows the given dots; the three points alone would give 6.
    QCOMPARE(FigureDotCount(f), qint64(2));
    const QImage image = QImage::fromData(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Png, 192), "PNG");
    const QPoint corner = (FigureLayout(f).plot.topLeft() * 2).toPoint();
    const UserPixelMap map(-1650, 1650, 3300, -3300, 440, 440);
    const auto pixel = [&](double ux, double uy) {
        // One pixel in from the dot's corner, so that the sample falls inside a dot 4 pixels
        // across and not on its border.
        return image.pixelColor(corner.x() + StampStart(map.MapX(float(ux)), 4) + 1,
                                corner.y() + StampStart(map.MapY(float(uy)), 4) + 1);
    };
    QCOMPARE(pixel(700.4, -900.6), kDots);
    QCOMPARE(pixel(-700.4, 900.6), kDots);
    // Here the points' own vector would have put a dot, as pngDotsOnPixels shows; white means that
    // it was not drawn.
    QCOMPARE(pixel(1875 - 1520, 2012 - 2340), QColor(Qt::white));
    const QString svg = QString::fromUtf8(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg));
    QVERIFY(svg.contains(QStringLiteral("<title>Normalized Fry plot</title>")));
    QCOMPARE(NormalizedFryCaption(QStringLiteral("quartzite A"), 3, 2),
             QStringLiteral("Normalized Fry plot of quartzite A: 3 points, 2 normalized vectors."));
}

void TestFigure::legendTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The legend strings are produced while the table is filled, so the test itself only compares
    // two columns. Angles to the reference line are the axis angle minus the line's angle.
    const double ref = Radians(10);
    // 412.5 / 236.75 = 1.742 and -31.5 - 12.5 = -44.0.
    QTest::newRow("hand fit to the reference line")
        << HandFitLegend(HandFit{412.5, 236.75, Radians(-31.5)}, Radians(12.5))
        << "Hand fit: R = 1.74, angle to reference line -44.0°";
    QTest::newRow("hand fit without a reference line")
        << HandFitLegend(HandFit{412.5, 236.75, Radians(-31.46)}, std::nullopt)
        << "Hand fit: R = 1.74, long axis at -31.5°";
    // 12.46 - 12.5 = -0.04 would round to -0.0; the sign has to go once the rounded value is zero.
    QTest::newRow("a hand fit along the line is 0.0, never -0.0")
        << HandFitLegend(HandFit{5, 2.5, Radians(12.46)}, Radians(12.5))
        << "Hand fit: R = 2.00, angle to reference line 0.0°";
    // The interval's ends turn with the axis: 30 - 10 = 20.0, 26.44 - 10 = 16.4 and 31.76 - 10 =
    // 21.8.
    QTest::newRow("objective fit with its intervals, to the reference line")
        << ObjectiveFitLegend(IntervalFit(), ref)
        << "Objective fit: R = 2.02 (1.75 to 2.18), angle to reference line 20.0° (16.4° to 21.8°), "
           "95 % intervals from 500 resamples";
    QTest::newRow("objective fit without a reference line")
        << ObjectiveFitLegend(IntervalFit(), std::nullopt)
        << "Objective fit: R = 2.02 (1.75 to 2.18), long axis at 30.0° (26.4° to 31.8°), "
           "95 % intervals from 500 resamples";
    // Axes repeat every 180 degrees, so -85 is the same axis as 95 and the interval runs from 80
    // through 90 to 95, with 88 inside it. The low end being the larger number marks this case,
    // and the text adds "through 90°" so that it is not read as a wide interval.
    ObjectiveFit across = IntervalFit();
    across.angle = Radians(88);
    across.region.angleLow = Radians(80);
    across.region.angleHigh = Radians(-85);
    QTest::newRow("an angle interval across 90 degrees")
        << ObjectiveFitLegend(across, std::nullopt)
        << "Objective fit: R = 2.02 (1.75 to 2.18), long axis at 88.0° (80.0° to -85.0° through 90°), "
           "95 % intervals from 500 resamples";
    // The shape methods' lines say the long axis and its interval in the same words.
    ObjectiveFit grains = IntervalFit();
    grains.used = 40;
    across.used = 40;
    // A test that is ok with a small p value adds a remark to the line; the default
    // OrientationTest in the row for grains adds nothing.
    OrientationTest notRandom;
    notRandom.ok = true;
    notRandom.pValue = 0.01;
    QTest::newRow("Rf/phi to the reference line")
        << RfPhiFitLine(grains, OrientationTest{}, ref)
        << "Rf/φ: R = 2.02 (1.75 to 2.18), long axis at 20.0° to the reference line (16.4° to 21.8°), "
           "95 % intervals from 500 resamples; 40 grains";
    QTest::newRow("Rf/phi across 90 degrees, orientations tested")
        << RfPhiFitLine(across, notRandom, std::nullopt)
        << "Rf/φ: R = 2.02 (1.75 to 2.18), long axis at 88.0° (80.0° to -85.0° through 90°), "
           "95 % intervals from 500 resamples; 40 grains; initial orientations not random (χ² p = 0.01)";
    QTest::newRow("theta-curves to the reference line")
        << ThetaCurvesLine(grains, ref)
        << "θ-curves: R = 2.02 (1.75 to 2.18), long axis at 20.0° to the reference line (16.4° to 21.8°), "
           "the strains the χ² test accepts at 95 %; 40 grains";
    QTest::newRow("theta-curves across 90 degrees")
        << ThetaCurvesLine(across, std::nullopt)
        << "θ-curves: R = 2.02 (1.75 to 2.18), long axis at 88.0° (80.0° to -85.0° through 90°), "
           "the strains the χ² test accepts at 95 %; 40 grains";
    // Without a valid region the line names the best strain found but gives no interval, and says
    // that none was accepted.
    ObjectiveFit untested = grains;
    untested.region.ok = false;
    QTest::newRow("theta-curves with no accepted strain")
        << ThetaCurvesLine(untested, std::nullopt)
        << "θ-curves: no strain passes the θ-curve test; the most uniform at R = 2.02, long axis at 30.0°; 40 grains";
    // No resamples and no region: the interval and the closing phrase about resamples both
    // disappear from the text.
    ObjectiveFit single = IntervalFit();
    single.resamplesUsed = 0;
    single.region.ok = false;
    QTest::newRow("objective fit without resamples: no interval")
        << ObjectiveFitLegend(single, std::nullopt) << "Objective fit: R = 2.02, long axis at 30.0°";
    // When the interval of ratios starts at 1, a circle, the axis has no meaning. The text then
    // gives only the upper bound, and the reference angle passed in has no effect.
    ObjectiveFit none = IntervalFit();
    none.region.noStrain = true;
    none.ratio = 1.034;
    none.region.ratioLow = 1;
    none.region.ratioHigh = 1.12;
    none.region.angleLow = none.region.angleHigh = Radians(30);
    QTest::newRow("no strain: no axis and no interval of angles")
        << ObjectiveFitLegend(none, ref)
        << "Objective fit: no strain detected (R = 1.03, 95 %: up to 1.12, from 500 resamples)";
    QTest::newRow("reference line") << RefLineLegend(Radians(12.5))
                                    << "Reference line at 12.5° to the x axis";
}

void TestFigure::legendTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestFigure::legendInSvg()
{
    // Both fits in the legend, each after a sample of its ellipse's line, above the caption.
    FigureDescription f = WorkedExampleFigure();
    // The width and the dashes belong to the legend entry below, separately from the ellipse's, so
    // a change to one must be made to the other for the sample to match the line.
    f.objectiveEllipse = FigureEllipse{500, 248, Radians(30), kObjective, 2};
    f.legend.push_back({ObjectiveFitLegend(IntervalFit(), f.refAngle), kObjective, 2, Qt::DashLine});
    const SvgContent svg = ParseSvg(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg), kDots);
    // Compared in the joined text, because a long entry may be spread over more than one text
    // element.
    const QString text = svg.AllText();
    // The expected angles imply a reference line at 12.5 degrees in the worked example: 30 - 12.5
    // = 17.5 for the axis, and 13.94 and 19.26 for the ends of its interval.
    const QString hand = QStringLiteral("Hand fit: R = 1.74, angle to reference line -44.0°");
    const QString objective =
        QStringLiteral("Objective fit: R = 2.02 (1.75 to 2.18), angle to reference line "
                       "17.5° (13.9° to 19.3°), 95 % intervals from 500 resamples");
    QVERIFY2(text.contains(hand), qPrintable(text));
    QVERIFY2(text.contains(objective), qPrintable(text));
    QVERIFY(text.indexOf(hand) < text.indexOf(objective));
    QVERIFY(text.indexOf(objective) < text.indexOf(QStringLiteral("Fry plot of quartzite A")));
    // The samples: short level lines at the figure's left margin below the plot, a solid one in
    // the hand colour above a dashed one in the objective's.
    QStringList samples;
    // Starts at the plot's lower edge and moves down with each sample found, so the list is also a
    // check that the samples are stacked from top to bottom.
    double lastY = FigureLayout(f).plot.bottom();
    for (const SvgPath &line : svg.lines) {
        const auto &v = line.vertices;
        // Keeps only level lines of two points starting exactly at the left margin of 8 units;
        // axes, ticks and the reference line fail one of these conditions.
        if (v.size() != 2 || v[0].x() != 8 || v[0].y() != v[1].y() || v[0].y() < lastY)
            continue;
        QCOMPARE(v[1].x(), 30.0);
        lastY = v[0].y();
        samples << QColor(line.stroke).name() +
                       (line.dashed ? QStringLiteral(" dashed") : QStringLiteral(" solid"));
    }
    QCOMPARE(samples, QStringList({QStringLiteral("#ff0000 solid"), QStringLiteral("#008000 dashed")}));
    // Without a legend, no fit is named.
    f.legend.clear();
    // Works because neither the caption nor the axis names contain the letters "fit".
    QVERIFY(!ParseSvg(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg), kDots).AllText().contains(QStringLiteral("fit")));
}

// The step is the next value of 1, 2 or 5 times a power of ten that is not below the minimum: 585
// gives 1000, 400 gives 500, 0.15 gives 0.2. Ticks are its multiples within the range, which is
// why the first row has only three. Unusable input yields no ticks rather than an error.
void TestFigure::roundTicks_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("minStep");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("step 585 rounds up to 1000")
        << -1650.0 << 1650.0 << 585.0 << QStringList{"-1000", "0", "1000"};
    QTest::newRow("reversed ends, step 400 rounds up to 500")
        << 1650.0 << -1650.0 << 400.0 << QStringList{"-1500", "-1000", "-500", "0", "500", "1000", "1500"};
    QTest::newRow("ticks on both ends") << 0.0 << 1000.0 << 500.0 << QStringList{"0", "500", "1000"};
    QTest::newRow("a step of exactly 2") << 0.5 << 7.5 << 2.0 << QStringList{"2", "4", "6"};
    QTest::newRow("tenths: one decimal")
        << 0.0 << 1.0 << 0.15 << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
    QTest::newRow("hundredths: two decimals, zero never negative")
        << -0.12 << 0.07 << 0.04 << QStringList{"-0.10", "-0.05", "0.00", "0.05"};
    QTest::newRow("no step") << 0.0 << 10.0 << 0.0 << QStringList();
    QTest::newRow("no end") << 0.0 << qInf() << 1.0 << QStringList();
    QTest::newRow("more ticks than can be drawn") << 0.0 << 1e9 << 1.0 << QStringList();
}

void TestFigure::roundTicks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, minStep);
    QFETCH(QStringList, labels);
    const AxisTicks ticks = RoundTicks(low, high, minStep);
    QCOMPARE(ticks.labels, labels);
    QCOMPARE(ticks.values.size(), size_t(labels.size()));
    // Each label must read back as its tick's value, so the decimals have to suffice for the step.
    // QCOMPARE is relative for doubles, so the tick labelled zero must be exactly zero and not a
    // remainder of repeated addition.
    for (size_t k = 0; k < ticks.values.size(); ++k)
        QCOMPARE(ticks.values[k], ticks.labels[qsizetype(k)].toDouble());
}

void TestFigure::axesInSvg_data()
{
    QTest::addColumn<bool>("axes");
    // With 100 data units to the millimetre the same view reads -16.5 to 16.5, so the ticks at
    // -1000 and 1000 become -10 and 10.
    QTest::addColumn<double>("dataUnitsPerMm"); // 0: no scale
    QTest::addColumn<QStringList>("labels");    // tick labels, then the axes' names
    QTest::addColumn<QString>("scaleBar");
    // The plot shows -1650..1650 on 220 units: ticks at least about 40 units apart.
    QTest::newRow("data units") << true << 0.0
                                << QStringList{"-1000", "0", "1000", "x (data units)", "y (data units)"}
                                << QString();
    QTest::newRow("a scale of 100 data units to the millimetre")
        << true << 100.0 << QStringList{"-10", "0", "10", "x (mm)", "y (mm)"} << QString();
    QTest::newRow("no axes: a scale bar in data units") << false << 0.0 << QStringList() << "500 data units";
    QTest::newRow("no axes: a scale bar in millimetres") << false << 100.0 << QStringList() << "5 mm";
}

void TestFigure::axesInSvg()
{
    QFETCH(bool, axes);
    QFETCH(double, dataUnitsPerMm);
    QFETCH(QStringList, labels);
    QFETCH(QString, scaleBar);
    FigureDescription f = WorkedExampleFigure();
    f.axes = axes;
    // The unit is set in every row, but with 0 data units to the millimetre the figure stays in
    // data units.
    f.scale = LengthScale{dataUnitsPerMm, LengthUnit::Millimetre};
    const SvgContent svg = ParseSvg(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg), kDots);
    // Each tick label twice, once on each axis; "Δ" goes apart from the Latin text that follows.
    for (const QString &label : labels) {
        // Axis names contain a bracketed unit and occur once each. The plot is square and centred
        // on zero, so both axes carry the same tick labels and each is found twice.
        const int expected = label.contains(QLatin1Char('(')) ? 1 : 2;
        QVERIFY2(svg.texts.count(label) == expected,
                 qPrintable(label + QStringLiteral(" in ") + svg.texts.join('|')));
    }
    if (axes) {
        // Scale bar and axes exclude each other: in data units the bar would read "500 data
        // units", and no tick label starts that way.
        QVERIFY(!svg.AllText().contains(QStringLiteral("500 ")));
        // A Fry plot's axes show differences, so each of the two names is preceded by its own Δ.
        QCOMPARE(svg.texts.count(QStringLiteral("Δ")), 2);
    } else {
        QVERIFY2(svg.texts.contains(scaleBar), qPrintable(svg.texts.join('|')));
        // No brackets at all means no axis names; the hand fit's legend entry has none either,
        // since it gives no interval.
        QVERIFY(!svg.AllText().contains(QStringLiteral("(")));
    }
}

void TestFigure::clipboardData()
{
    // The bitmap is the picture given (the plot as the screen shows it); the SVG is the figure.
    QImage screen(120, 90, QImage::Format_RGB32);
    screen.fill(qRgb(10, 200, 30));
    // The caller owns the returned object. Here the unique_ptr deletes it at the end of the test.
    std::unique_ptr<QMimeData> mime(FigureMimeData(PlotFigureDrawing(WorkedExampleFigure()), screen));
    QVERIFY(mime->hasImage());
    // The screen picture has a size and colour that the figure could not produce, so equality
    // shows that it was passed on and not redrawn.
    QCOMPARE(qvariant_cast<QImage>(mime->imageData()), screen);
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    QCOMPARE(ParseSvg(svg, kDots).dotMarks.size(), size_t(6));
}

// Every kind of figure in every format through the one encoder: the format's own file, the
// kind's title, the page or picture of the figure's size, a PNG with the bitmap's pixels and no
// pixel left unset where the size ends inside one.
void TestFigure::everyKindEveryFormat_data()
{
    QTest::addColumn<QString>("kind");
    // The format travels through the table as an int and is cast back in the test.
    QTest::addColumn<int>("format");
    for (const QString &kind : kFigureKinds)
        for (const FigureFormat format : {FigureFormat::Svg, FigureFormat::Pdf, FigureFormat::Png})
            QTest::addRow("%s as %s", qPrintable(kind), qPrintable(FigureSuffix(format)))
                << kind << int(format);
}

void TestFigure::everyKindEveryFormat()
{
    QFETCH(QString, kind);
    QFETCH(int, format);
    // 150 dpi puts the painted figures' last row of pixels partly outside them.
    const double dpi = 150;
    // The checks below measure against drawing.size rather than the 400 by 300 asked for, so a
    // kind that settles on a size of its own is still judged correctly.
    const FigureDrawing drawing = FigureOfKind(kind, QSizeF(400, 300));
    QVERIFY(drawing.Drawable());
    QCOMPARE(drawing.title, kind);
    const QByteArray bytes = EncodeFigure(drawing, FigureFormat(format), dpi);
    switch (FigureFormat(format)) {
    case FigureFormat::Svg: {
        QVERIFY(bytes.startsWith("<?xml"));
        QVERIFY(bytes.contains(QStringLiteral("<title>%1</title>").arg(kind).toUtf8()));
        static const QRegularExpression size(QStringLiteral("<svg width=\"([\\d.]+)mm\" height=\"([\\d.]+)mm\""));
        const auto m = size.match(QString::fromUtf8(bytes));
        QVERIFY2(m.hasMatch(), bytes.left(300).constData());
        // Figure units to millimetres, 25.4 / 96 each: 400 units are 105.83 mm.
        QVERIFY(std::fabs(m.captured(1).toDouble() - drawing.size.width() * 25.4 / 96) < 0.03);
        QVERIFY(std::fabs(m.captured(2).toDouble() - drawing.size.height() * 25.4 / 96) < 0.03);
        break;
    }
    case FigureFormat::Pdf: {
        QVERIFY(bytes.startsWith("%PDF"));
        static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"));
        const auto m = box.match(QString::fromLatin1(bytes));
        QVERIFY2(m.hasMatch(), bytes.left(600).constData());
        QVERIFY(std::fabs(m.captured(1).toDouble() - drawing.size.width() * 0.75) < 0.5);
        QVERIFY(std::fabs(m.captured(2).toDouble() - drawing.size.height() * 0.75) < 0.5);
        break;
    }
    case FigureFormat::Png: {
        const QImage image = QImage::fromData(bytes, "PNG");
        // 400 by 300 units at 150 dpi are 625 by 468.75 pixels, so the last row is only partly
        // covered by the figure.
        QCOMPARE(image.size(), FigurePixelSize(drawing.size, dpi));
        QCOMPARE(image.dotsPerMeterX(), int(std::lround(dpi / 0.0254)));
        const QImage bitmap = FigureBitmap(drawing, dpi);
        // QImage counts pictures of different formats as unequal, and a decoded PNG may come in
        // another one, so it is converted before comparing.
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), bitmap);
        // Every kind has a white margin: the corner pixel is white, not whatever memory held.
        QCOMPARE(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::white));
        break;
    }
    }
}

// A PNG past the pixel limit is refused, with its message, for every kind; SVG is not.
void TestFigure::everyKindRefusesTooManyPixels_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : kFigureKinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestFigure::everyKindRefusesTooManyPixels()
{
    QFETCH(QString, kind);
    // The refusal looks at the size alone: 1056 figure units (11 inches) a side for every kind,
    // 121 megapixels at 1000 dpi.
    FigureDrawing drawing = FigureOfKind(kind, QSizeF(1056, 1056));
    // Overrides whatever size the kind chose for itself, so that one expected message fits every
    // row.
    drawing.size = QSizeF(1056, 1056);
    // 1056 * 1000 / 96 = 11000 pixels a side, 121 million in all, just over the limit of 120
    // million.
    const QString refusal = FigureTooLarge(drawing, FigureFormat::Png, 1000);
    QVERIFY2(refusal.startsWith(QStringLiteral("The figure would be 11000 x 11000 pixels, beyond the limit of 120 "
                                               "megapixels")),
             qPrintable(refusal));
    // The encoder and the bitmap function apply the same refusal themselves, returning empty
    // results instead of trying to allocate the picture.
    QVERIFY(EncodeFigure(drawing, FigureFormat::Png, 1000).isEmpty());
    QVERIFY(FigureBitmap(drawing, 1000).isNull());
    // An empty string means no objection. SVG is not bounded by pixels, and at 300 dpi the PNG has
    // 3300 by 3300, about 11 million.
    QVERIFY(FigureTooLarge(drawing, FigureFormat::Svg, 1000).isEmpty());
    QVERIFY(FigureTooLarge(drawing, FigureFormat::Png, 300).isEmpty());
}

void TestFigure::noView()
{
    FigureDescription f = WorkedExampleFigure();
    // A view without pixels or without data width would mean dividing by zero in the mapping. The
    // result must be empty output in each format and an empty layout, not a broken file.
    f.view.pixelWidth = 0;
    QVERIFY(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg).isEmpty());
    QVERIFY(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Pdf).isEmpty());
    QVERIFY(FigureBitmap(PlotFigureDrawing(f)).isNull());
    QVERIFY(FigureLayout(f).size.isEmpty());
    // Starts afresh, so that the second case fails on the data width alone.
    f = WorkedExampleFigure();
    f.view.scaleWidth = 0;
    QVERIFY(EncodeFigure(PlotFigureDrawing(f), FigureFormat::Svg).isEmpty());
}

// Vectors number n * (n - 1): 3 points give 6, 2 give 2 and 1 gives none. The rows also cover the
// singular "1 point", and a name of blanks only, which drops the "of" as well.
void TestFigure::captions_data()
{
    QTest::addColumn<bool>("fryPlot");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("points");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Fry plot") << true << "quartzite A" << qint64(3)
                              << "Fry plot of quartzite A: 3 points, 6 centre-to-centre vectors.";
    QTest::newRow("one point") << true << "q" << qint64(1)
                               << "Fry plot of q: 1 point, 0 centre-to-centre vectors.";
    QTest::newRow("two points") << true << "q" << qint64(2)
                                << "Fry plot of q: 2 points, 2 centre-to-centre vectors.";
    QTest::newRow("data plot") << false << "quartzite A" << qint64(3)
                               << "Data plot of quartzite A: 3 points.";
    QTest::newRow("no name") << false << " " << qint64(0) << "Data plot: 0 points.";
}

void TestFigure::captions()
{
    QFETCH(bool, fryPlot);
    QFETCH(QString, name);
    QFETCH(qint64, points);
    QFETCH(QString, caption);
    QCOMPARE(FigureCaption(fryPlot, name, points), caption);
}

// The expected lengths are the largest 1, 2 or 5 times a power of ten within a fifth of the span:
// 3300 / 5 = 660 gives 500 and 1000 / 5 = 200 gives 200, while 999 / 5 = 199.8 falls back to 100.
// A span of 0 gives no bar.
void TestFigure::scaleBar_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("length");
    QTest::newRow("3300") << 3300.0 << 500.0;
    QTest::newRow("1000") << 1000.0 << 200.0;
    QTest::newRow("999") << 999.0 << 100.0;
    QTest::newRow("7") << 7.0 << 1.0;
    QTest::newRow("0.5") << 0.5 << 0.1;
    QTest::newRow("0") << 0.0 << 0.0;
}

void TestFigure::scaleBar()
{
    QFETCH(double, span);
    QFETCH(double, length);
    QCOMPARE(ScaleBarLength(span), length);
}

// Supplies main with a Qt application object, which drawing text with QPainter needs. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestFigure)
#include "tst_figure.moc"
