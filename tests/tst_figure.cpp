#include "core/formats/datafile.h"
#include "core/output/figure.h"
#include "core/fry/fryraster.h"
#include "core/geometry/usermapping.h"
#include "util/angles.h"
#include "workedexample.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <set>

using namespace fry;

// Figures of the plots as SVG, PDF and PNG, read back: the marks, the ellipse paths, the dots
// as an image beyond the vector limit, the page size, and the resolution of the picture.
class TestFigure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void workedExampleSvg_data();
    void workedExampleSvg();
    void ellipseClippedToPlot();
    void dataPlotSvg();
    void photographCroppedToView();
    void dotsBecomeAnImageBeyondTheLimit_data();
    void dotsBecomeAnImageBeyondTheLimit();
    void pdfPage();
    void pngResolution();
    void clipboardData();
    void noView();
    void captions();
    void scaleBar_data();
    void scaleBar();
};

namespace {

const QColor kDots(0x00, 0x00, 0xC0);
const QColor kHand(0xFF, 0x00, 0x00);
const QColor kObjective(0x00, 0x80, 0x00);

// The Fry plot window at zoom 1 in a plot 220 pixels (3300 twips) square.
FigureDescription WorkedExampleFigure()
{
    const DataFileContent c = ReadDataFile(fry::test::kWorkedExample);
    FigureDescription f;
    f.view = {-1650, 1650, 3300, -3300, 220, 220};
    f.points = c.points;
    f.dotColour = kDots;
    f.dotSize = 2;
    f.handEllipse = FigureEllipse{c.ellipseMajor, c.ellipseMinor, c.ellipseAngle, kHand, 1};
    f.refAngle = c.refAngle;
    f.caption =
        FigureCaption(HandFit{c.ellipseMajor, c.ellipseMinor, c.ellipseAngle}, std::nullopt, c.refAngle);
    return f;
}

struct SvgPath {
    QString stroke;
    bool dashed = false;
    std::vector<QPointF> vertices;
};

struct SvgContent {
    std::vector<QRectF> dotMarks; // rects filled in the dot colour
    std::vector<SvgPath> paths;
    std::vector<QByteArray> images; // base64 payloads
};

// Reads the SVG back: fill, stroke and dashes are inherited from the enclosing groups.
SvgContent ParseSvg(const QByteArray &svg, const QColor &dotColour)
{
    SvgContent out;
    QXmlStreamReader xml(svg);
    std::vector<QXmlStreamAttributes> groups;
    auto inherited = [&](const char *name) {
        for (auto g = groups.rbegin(); g != groups.rend(); ++g)
            if (g->hasAttribute(QLatin1String(name)))
                return g->value(QLatin1String(name)).toString();
        return QString();
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("g"))
            groups.pop_back();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("g")) {
            groups.push_back(a);
        } else if (xml.name() == QLatin1String("rect")) {
            if (QColor(inherited("fill")) == dotColour)
                out.dotMarks.emplace_back(
                    a.value(QLatin1String("x")).toDouble(), a.value(QLatin1String("y")).toDouble(),
                    a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("height")).toDouble());
        } else if (xml.name() == QLatin1String("path")) {
            SvgPath p;
            p.stroke = inherited("stroke");
            p.dashed = !inherited("stroke-dasharray").isEmpty();
            static const QRegularExpression pair(QStringLiteral("(-?[\\d.e+-]+),(-?[\\d.e+-]+)"));
            auto it = pair.globalMatch(a.value(QLatin1String("d")).toString());
            while (it.hasNext()) {
                const auto m = it.next();
                p.vertices.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
            }
            out.paths.push_back(p);
        } else if (xml.name() == QLatin1String("image")) {
            const QString href = a.value(QLatin1String("xlink:href")).toString();
            out.images.push_back(href.section(QLatin1Char(','), 1).toLatin1());
        }
    }
    if (xml.hasError())
        qWarning("SVG does not parse: %s", qPrintable(xml.errorString()));
    return out;
}

// How far a figure point lies from the ellipse: |(p/a)^2 + (q/b)^2 - 1| in its own frame.
double OffEllipse(const FigureDescription &f, const FigureEllipse &e, QPointF figurePoint)
{
    const FigureView &v = f.view;
    const double ux = (figurePoint.x() - 0.5) * v.scaleWidth / v.pixelWidth + v.scaleLeft;
    const double uy = (figurePoint.y() - 0.5) * v.scaleHeight / v.pixelHeight + v.scaleTop;
    const double p = ux * std::cos(e.angle) + uy * std::sin(e.angle);
    const double q = -ux * std::sin(e.angle) + uy * std::cos(e.angle);
    return std::fabs(p * p / (e.major * e.major) + q * q / (e.minor * e.minor) - 1);
}

std::vector<DataPoint> Grid(int n)
{
    std::vector<DataPoint> points;
    for (int k = 0; k < n; ++k)
        points.push_back({(k % 12) * 97 - 500, (k / 12) * 83 - 500});
    return points;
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
    FigureDescription f = WorkedExampleFigure();
    if (objective)
        f.objectiveEllipse = FigureEllipse{500, 250, 0.3, kObjective, 1};
    const SvgContent svg = ParseSvg(FigureSvg(f), kDots);

    // Six marks, one per Fry vector, two pixels square over the pixels the screen's dot covers.
    std::multiset<std::pair<long, long>> expected, actual;
    const auto &p = f.points;
    for (size_t n = 0; n < p.size(); ++n)
        for (size_t i = 0; i < p.size(); ++i)
            if (i != n) {
                const double x = (p[n].x - p[i].x + 1650) * 220.0 / 3300 - 1;
                const double y = (p[n].y - p[i].y - 1650) * 220.0 / -3300 - 1;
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
    const SvgPath &hand = svg.paths[0];
    QCOMPARE(QColor(hand.stroke), kHand);
    QVERIFY(!hand.dashed);
    QCOMPARE(hand.vertices.size(), size_t(43));
    for (const QPointF &v : hand.vertices)
        QVERIFY2(OffEllipse(f, *f.handEllipse, v) < 1e-3,
                 qPrintable(QString::number(OffEllipse(f, *f.handEllipse, v))));
    if (objective) {
        QCOMPARE(QColor(svg.paths[1].stroke), kObjective);
        QVERIFY(svg.paths[1].dashed);
        for (const QPointF &v : svg.paths[1].vertices)
            QVERIFY(OffEllipse(f, *f.objectiveEllipse, v) < 1e-3);
    }
    QVERIFY(svg.images.empty());
}

void TestFigure::ellipseClippedToPlot()
{
    // An ellipse reaching beyond the plot stays inside it, broken where it leaves.
    FigureDescription f = WorkedExampleFigure();
    f.handEllipse->major = 3000;
    f.handEllipse->minor = 1000;
    f.handEllipse->angle = 0.2;
    const SvgContent svg = ParseSvg(FigureSvg(f), kDots);
    QCOMPARE(svg.paths.size(), size_t(1));
    QVERIFY(svg.paths[0].vertices.size() > 4);
    for (const QPointF &v : svg.paths[0].vertices) {
        QVERIFY2(v.x() >= -1e-6 && v.x() <= 220 + 1e-6, qPrintable(QString::number(v.x())));
        QVERIFY2(v.y() >= -1e-6 && v.y() <= 220 + 1e-6, qPrintable(QString::number(v.y())));
    }
}

void TestFigure::dataPlotSvg()
{
    // The data plot: one mark per point, the photograph under them as an image, the reference
    // line through the given point, no ellipse.
    FigureDescription f;
    f.fryPlot = false;
    f.view = {1000, 3000, 2000, -2000, 200, 200};
    f.points = {{1520, 2340}, {1875, 2012}, {2210, 2466}, {5000, 5000}};
    f.dotColour = kDots;
    f.dotSize = 3;
    f.photograph = QImage(40, 30, QImage::Format_RGB32);
    f.photograph.fill(Qt::darkYellow);
    f.photographRect = QRectF(1000, 3000, 1000, -750);
    f.refAngle = 0;
    f.refThrough = QPointF(2000, 2000);
    QCOMPARE(FigureDotCount(f), qint64(4));
    const SvgContent svg = ParseSvg(FigureSvg(f), kDots);
    QCOMPARE(svg.dotMarks.size(), size_t(3)); // the fourth point lies outside the view
    for (size_t k = 0; k < 3; ++k) {
        QCOMPARE(svg.dotMarks[k].x(), (f.points[k].x - 1000) / 10.0 - 1);
        QCOMPARE(svg.dotMarks[k].y(), (3000 - f.points[k].y) / 10.0 - 1);
    }
    QCOMPARE(svg.images.size(), size_t(1));
    QVERIFY(svg.paths.empty());
    const QByteArray bytes = FigureSvg(f);
    QVERIFY(bytes.contains("points=\"0,100.5 200,100.5 \"")); // the reference line, y = 2000
}

void TestFigure::photographCroppedToView()
{
    // A 6000 x 4000 photograph, red on the left half and blue on the right, of which the view
    // shows a part of the right half: only that part goes in, at twice the plot's resolution.
    FigureDescription f;
    f.fryPlot = false;
    f.view = {4000, 3000, 1000, -1000, 200, 200};
    f.photograph = QImage(6000, 4000, QImage::Format_RGB32);
    f.photograph.fill(Qt::red);
    for (int y = 0; y < 4000; ++y)
        std::fill_n(reinterpret_cast<QRgb *>(f.photograph.scanLine(y)) + 3000, 3000, qRgb(0, 0, 255));
    f.photographRect = QRectF(0, 4000, 6000, -4000); // one photograph pixel per data unit
    const QByteArray bytes = FigureSvg(f);
    QVERIFY2(bytes.size() < 100000, qPrintable(QString::number(bytes.size())));
    const SvgContent svg = ParseSvg(bytes, kDots);
    QCOMPARE(svg.images.size(), size_t(1));
    const QImage image = QImage::fromData(QByteArray::fromBase64(svg.images[0]));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() <= 400 && image.height() <= 400);
    for (const QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
        QCOMPARE(image.pixelColor(p), QColor(Qt::blue));
}

void TestFigure::dotsBecomeAnImageBeyondTheLimit_data()
{
    QTest::addColumn<int>("points");
    QTest::newRow("141 points, 19740 dots: marks") << 141;
    QTest::newRow("142 points, 20022 dots: an image") << 142;
}

void TestFigure::dotsBecomeAnImageBeyondTheLimit()
{
    QFETCH(int, points);
    FigureDescription f;
    f.view = {-1650, 1650, 3300, -3300, 220, 220};
    f.points = Grid(points);
    f.dotColour = kDots;
    f.dotSize = 3;
    const qint64 dots = qint64(points) * (points - 1);
    QCOMPARE(FigureDotCount(f), dots);
    const SvgContent svg = ParseSvg(FigureSvg(f), kDots);
    if (dots <= kMaxVectorDots) {
        QCOMPARE(qint64(svg.dotMarks.size()), dots);
        QVERIFY(svg.images.empty());
        return;
    }
    QVERIFY(svg.dotMarks.empty());
    QCOMPARE(svg.images.size(), size_t(1));
    // The image is the plot at its screen resolution, its dots where the screen puts them: one
    // stamp per Fry vector, rounded halves to even.
    const QImage image = QImage::fromData(QByteArray::fromBase64(svg.images[0]), "PNG");
    QCOMPARE(image.size(), QSize(220, 220));
    const UserPixelMap map(-1650, 1650, 3300, -3300, 220, 220);
    QImage expected(220, 220, QImage::Format_ARGB32);
    expected.fill(Qt::transparent);
    for (const DataPoint &a : f.points)
        for (const DataPoint &b : f.points)
            if (&a != &b) {
                const int px = StampStart(map.MapX(float(a.x - b.x)), 3);
                const int py = StampStart(map.MapY(float(a.y - b.y)), 3);
                for (int y = std::max(0, py); y < std::min(220, py + 3); ++y)
                    for (int x = std::max(0, px); x < std::min(220, px + 3); ++x)
                        expected.setPixel(x, y, kDots.rgb());
            }
    int differing = 0;
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 220; ++x)
            differing += (qAlpha(image.pixel(x, y)) != 0) != (qAlpha(expected.pixel(x, y)) != 0);
    QCOMPARE(differing, 0);
}

void TestFigure::pdfPage()
{
    const FigureDescription f = WorkedExampleFigure();
    const QByteArray pdf = FigurePdf(f);
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(pdf.size() > 1000);
    // One page of the figure's size in points (96 pixels = 72 points; the page is whole points).
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"));
    const auto m = box.match(QString::fromLatin1(pdf));
    QVERIFY(m.hasMatch());
    const QSize size = FigureSize(f);
    QVERIFY(std::fabs(m.captured(1).toDouble() - size.width() * 0.75) <= 0.5);
    QVERIFY(std::fabs(m.captured(2).toDouble() - size.height() * 0.75) <= 0.5);
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

void TestFigure::pngResolution()
{
    const FigureDescription f = WorkedExampleFigure();
    const QImage image = QImage::fromData(FigurePng(f, 192), "PNG");
    QCOMPARE(image.size(), FigureSize(f) * 2);
    QCOMPARE(image.dotsPerMeterX(), 7559);
    // The dots are drawn at the picture's resolution: 4 pixels across at twice the screen's.
    const UserPixelMap map(-1650, 1650, 3300, -3300, 440, 440);
    const int dx = 1875 - 1520, dy = 2012 - 2340;
    const int px = StampStart(map.MapX(dx), 4), py = StampStart(map.MapY(dy), 4);
    for (int y = py; y < py + 4; ++y)
        for (int x = px; x < px + 4; ++x)
            QCOMPARE(image.pixelColor(x, y), kDots);
    QCOMPARE(image.pixelColor(px - 2, py - 2), QColor(Qt::white));
}

void TestFigure::clipboardData()
{
    // The bitmap is the picture given (the plot as the screen shows it); the SVG is the figure.
    QImage screen(120, 90, QImage::Format_RGB32);
    screen.fill(qRgb(10, 200, 30));
    std::unique_ptr<QMimeData> mime(FigureMimeData(WorkedExampleFigure(), screen));
    QVERIFY(mime->hasImage());
    QCOMPARE(qvariant_cast<QImage>(mime->imageData()), screen);
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    QCOMPARE(ParseSvg(svg, kDots).dotMarks.size(), size_t(6));
}

void TestFigure::noView()
{
    FigureDescription f = WorkedExampleFigure();
    f.view.pixelWidth = 0;
    QVERIFY(FigureSvg(f).isEmpty());
    QVERIFY(FigurePdf(f).isEmpty());
    QVERIFY(FigureImage(f).isNull());
    f = WorkedExampleFigure();
    f.view.scaleWidth = 0;
    QVERIFY(FigureSvg(f).isEmpty());
}

void TestFigure::captions()
{
    QCOMPARE(WorkedExampleFigure().caption, QStringLiteral("Hand fit: R = 1.74, angle to ref. line -44°"));
    ObjectiveFit fit;
    fit.estimate.ok = true;
    fit.estimate.ratio = 2.015;
    fit.estimate.angle = 30 * kProgramPi / 180;
    fit.ratioLow = 1.75;
    fit.ratioHigh = 2.18;
    fit.angleLow = 26.4 * kProgramPi / 180;
    fit.angleHigh = 31.7 * kProgramPi / 180;
    fit.resamplesUsed = 500;
    QCOMPARE(FigureCaption(std::nullopt, fit, std::nullopt),
             QStringLiteral("Objective fit: R = 2.02 (1.75 to 2.18), long axis at 30° (26° to 32°), 95 % "
                            "intervals from 500 resamples"));
    QCOMPARE(
        FigureCaption(HandFit{5, 2.5, 0.9273}, fit, 10 * kProgramPi / 180),
        QStringLiteral("Hand fit: R = 2.00, angle to ref. line 43°\nObjective fit: R = 2.02 (1.75 to 2.18), "
                       "angle to ref. line 20° (16° to 22°), 95 % intervals from 500 resamples"));
    QCOMPARE(FigureCaption(std::nullopt, std::nullopt, 0.0), QString());
}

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

QTEST_MAIN(TestFigure)
#include "tst_figure.moc"
