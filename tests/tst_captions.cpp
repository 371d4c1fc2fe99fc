/*
 * Checks that texts fit the controls that show them, by measuring with font metrics instead of
 * comparing pictures. The program is started before and stopped after each test row, so a caption
 * set by one row does not reach the next. A row names a control and a text; the text is put in,
 * and Misfit() compares its size with the part of the control's text area that the window shows,
 * giving an empty string or the sizes needed and had. Other tests measure wrapped help and result
 * lines, compare the places of the plot and the tool strip, and measure the preferences window
 * while it is open.
 */
#include "fixture.h"
#include "core/strain/objectivefit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

using namespace fry;
using namespace fry::test;

// Every fixed caption and the widest read-outs fit their controls at the windows' default
// sizes, in the windows' own font: measured with the font's metrics against the part of the
// control that its window shows.
class TestCaptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void windowFontIsInstalled();
    void mainWindowCaptionsFit_data();
    void mainWindowCaptionsFit();
    void digitizingHelpWrapsOverTwoLines();
    void objectiveFitLineFits_data();
    void objectiveFitLineFits();
    void fryPlotBelowToolStrip();
    void preferencesCaptionsFit();

private:
    // Shared by the tests; init() starts it and cleanup() stops it around each data row.
    ProgramFixture m_fixture;
};

namespace {

// The control's rectangle in its window, cut by every parent it lies in.
QRect VisibleInWindow(const QWidget *w)
{
    // Each turn moves the rectangle into the parent's coordinates and cuts it there, so the result
    // is in window coordinates. A control 100 pixels wide at x 150 of a parent 200 wide keeps 50
    // pixels. A window passed in gives its own rectangle.
    QRect r = w->rect();
    for (const QWidget *p = w; !p->isWindow() && p->parentWidget(); p = p->parentWidget())
        r = r.translated(p->pos()) & p->parentWidget()->rect();
    return r;
}

// Where the control draws its text, in its own coordinates.
QRect TextArea(QWidget *w)
{
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        // initFrom() takes state, rectangle and font metrics from the widget but not its caption,
        // so the text is set by hand before the style is asked for the contents rectangle.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto *option = qobject_cast<QRadioButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(option);
        o.text = option->text();
        return option->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, option);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // The frame, then the edit's fixed two-pixel margin on each side.
        const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        // With a frame of 2, each side loses 4 pixels, so an edit 100 wide has 92 left for text;
        // the height loses only the frame.
        return edit->rect().adjusted(frame + 2, frame, -frame - 2, -frame);
    }
    // contentsRect() already leaves out the frame, but not the label's margin, which is taken off
    // here on all four sides.
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                              -label->margin());
    return w->rect();
}

// Empty when the text fits; otherwise what does not.
QString Misfit(QWidget *w, const QString &text)
{
    const QFontMetrics fm(w->font());
    // TextArea() answers in the control's coordinates and VisibleInWindow() in the window's, so
    // the area is moved by mapTo() before the two are intersected.
    QRect area = TextArea(w);
    // Only the part the window shows counts.
    area = area.translated(w->mapTo(w->window(), QPoint(0, 0))) & VisibleInWindow(w);
    auto *label = qobject_cast<QLabel *>(w);
    // An ampersand in a caption marks the shortcut letter and is not drawn as a character, so it
    // must not add to the width.
    const QString plain = QString(text).remove(QLatin1Char('&'));
    if (label && label->wordWrap()) {
        // The height of 10000 leaves room for as many lines as the wrapping needs. The width is
        // still checked afterwards, because word wrapping does not break a single word that is
        // wider than the line.
        const QRect needed = fm.boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, plain);
        if (needed.width() > area.width() || needed.height() > area.height())
            return QStringLiteral("needs %1x%2, has %3x%4")
                .arg(needed.width())
                .arg(needed.height())
                .arg(area.width())
                .arg(area.height());
        return {};
    }
    // One line needs its advance width and the font's full height, whatever letters it holds. A
    // text exactly as wide as the area passes.
    const int width = fm.horizontalAdvance(plain);
    if (width > area.width() || fm.height() > area.height())
        return QStringLiteral("needs %1x%2, has %3x%4")
            .arg(width)
            .arg(fm.height())
            .arg(area.width())
            .arg(area.height());
    return {};
}

// QPushButton and QRadioButton both come under QAbstractButton. A widget of another kind keeps its
// text, while Misfit() still measures the text it is handed.
void SetCaption(QWidget *w, const QString &text)
{
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
}

} // namespace

void TestCaptions::init()
{
    m_fixture.Start();
}

void TestCaptions::cleanup()
{
    // The program is stopped before its settings are cleared, so the clearing comes after anything
    // the running program did.
    m_fixture.Stop();
    m_fixture.ClearSettings();
}

void TestCaptions::windowFontIsInstalled()
{
    // QFontInfo describes the font that was really matched, not the one asked for. With the font
    // missing Qt would substitute another, and the other tests would measure the wrong letters.
    for (QWidget *w : {static_cast<QWidget *>(TestDataWindow()), static_cast<QWidget *>(TestFryWindow())}) {
        const QFontInfo info(w->font());
        QCOMPARE(info.family(), QStringLiteral("DejaVu Sans Condensed"));
        QVERIFY(info.bold());
        QCOMPARE(info.pixelSize(), 10);
    }
}

void TestCaptions::mainWindowCaptionsFit_data()
{
    QTest::addColumn<bool>("fry");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    // The row's tag joins window, control and text, which keeps the rows of one control apart. The
    // text goes through fromUtf8() for the degree sign.
    auto data = [](const char *control, const char *text) {
        QTest::addRow("data %s \"%s\"", control, text) << false << control << QString::fromUtf8(text);
    };
    auto fry = [](const char *control, const char *text) {
        QTest::addRow("fry %s \"%s\"", control, text) << true << control << QString::fromUtf8(text);
    };
    data("lblDataAdd", "Add Data");
    data("lblDataAdd", "Stop Data");
    data("lblPts", "pts");
    data("lblXY", "1234 5678");
    data("lblXY", "2285, 2786.5");
    data("lblXY", "-12345.5, -23456.5");
    data("panNumData", " 32767");
    data("Label1", "Image");
    data("cmdImage0", "Load");
    data("cmdImage0", "New");
    data("cmdImage1", "Hide");
    data("cmdImage1", "Show");
    data("Label2", "Zoom");
    data("txtZoom", "0.98");
    data("cmdPreferences", "Preferences...");
    data("txtRefLine", "RefLine = 0°");
    data("txtRefLine", "-89.99999");
    data("lblName", "Name:");
    fry("lblDataAdd", "Fit Ellipse");
    fry("txtAxialRatio0", "12.34");
    fry("Label8", "Axial Ratio");
    fry("txtAxialRatio1", "-90");
    fry("Label9", "Angle to Ref. Line");
    fry("Label2", "Zoom");
    fry("txtZoom", "0.98");
}

void TestCaptions::mainWindowCaptionsFit()
{
    QFETCH(bool, fry);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QWidget *window =
        fry ? static_cast<QWidget *>(TestFryWindow()) : static_cast<QWidget *>(TestDataWindow());
    // The name in the row must belong to a control of the window chosen by its fry flag.
    auto *w = Find<QWidget>(window, control);
    SetCaption(w, text);
    const QString misfit = Misfit(w, text);
    QVERIFY2(misfit.isEmpty(), qPrintable(misfit));
}

void TestCaptions::digitizingHelpWrapsOverTwoLines()
{
    DataCtl().cmdAddData->click();
    Panel *info = DataCtl().panInfoLine;
    QVERIFY(info->text().contains(QLatin1String("Shift/Right: delete Ref. Line")));
    QVERIFY(info->wordWrap());
    const QString misfit = Misfit(info, info->text());
    QVERIFY2(misfit.isEmpty(), qPrintable(misfit));
    // A failed check above returns before this second click; cleanup() stops the program either
    // way.
    DataCtl().cmdAddData->click();
}

void TestCaptions::objectiveFitLineFits_data()
{
    QTest::addColumn<QString>("text");
    // The widest of each kind of result: large ratios, negative angles, an axis interval across
    // 90 degrees, the few-points warning, and the progress line.
    auto fit = [](double ratio, double low, double high, int points) {
        // Read as radians, the angle is about -89.9 degrees and the interval runs from 89.0 to
        // -88.8, which is 91.2 as an axis: 2.2 degrees wide, across 90.
        ObjectiveFit f;
        f.ok = true;
        f.ratio = ratio;
        f.angle = -1.5691;
        f.region.ratioLow = low;
        f.region.ratioHigh = high;
        f.region.angleLow = 1.5533;
        f.region.angleHigh = -1.5499;
        f.used = points;
        return f;
    };
    QTest::newRow("strained, many points") << ObjectiveFitText(fit(12.34, 10.12, 15.67, 32767), 0);
    QTest::newRow("strained, few points") << ObjectiveFitText(fit(12.34, 10.12, 15.67, 99), 0);
    ObjectiveFit none = fit(1.23, 1, 1.88, 99);
    none.region.noStrain = true;
    QTest::newRow("no strain, few points") << ObjectiveFitText(none, 0);
    ObjectiveFit flat = fit(1, 1, 1, 32767);
    flat.ok = false;
    QTest::newRow("no ellipse") << ObjectiveFitText(flat, 0);
    QTest::newRow("progress") << QStringLiteral(
        "Objective fit: 500 of 500 resamples (Esc or Cancel stops it)");
}

void TestCaptions::objectiveFitLineFits()
{
    QFETCH(QString, text);
    Panel *info = FryCtl().panInfoLine;
    info->setText(text);
    QVERIFY(info->wordWrap());
    const QString misfit = Misfit(info, text);
    QVERIFY2(misfit.isEmpty(), qPrintable(text + QStringLiteral(": ") + misfit));
}

void TestCaptions::fryPlotBelowToolStrip()
{
    const FryControls c = FryCtl();
    const QRect plot = c.picFryPlot->geometry();
    const QRect strip = c.panTool->geometry();
    QVERIFY(plot.top() > strip.bottom());
    // A direct child's geometry is relative to the strip, so it is moved by the strip's corner
    // before it is compared with the plot. Hidden children may overlap.
    for (QWidget *w : c.panTool->findChildren<QWidget *>())
        QVERIFY2(!w->isVisible() || !w->geometry().translated(strip.topLeft()).intersects(plot),
                 qPrintable(w->objectName()));
    QVERIFY(c.panInfoLine->geometry().top() > plot.bottom());
}

void TestCaptions::preferencesCaptionsFit()
{
    QStringList misfits;
    // Set before the click, since the check has to run from the event loop that turns while the
    // preferences window is open. Misfits are collected, not verified here: a failed check would
    // leave the function before the click that closes the window.
    QTimer::singleShot(0, TestDataWindow(), [&misfits] {
        QWidget *d = TestPreferencesWindow();
        const std::pair<const char *, const char *> captions[] = {
            {"lblSymbols2", "Change:"},    {"lblSymbols0", "Data plot"},
            {"lblSymbols1", "Fry plot"},   {"optSymbolType0", "Points"},
            {"optSymbolType1", "Points"},  {"optSymbolType2", "RefLine"},
            {"optSymbolType3", "RefLine"}, {"optSymbolType4", "Ellipse"},
            {"optSymbolType5", "B'gnd"},   {"optSymbolType6", "B'gnd"},
            {"cmdMoreColours", "More..."}, {"lblSymbolSize", "Size"},
            {"cmdOk0", "Cancel"},          {"cmdOk1", "OK"},
            {"cmdOk2", "Defaults"},
        };
        for (const auto &[name, text] : captions) {
            auto *w = Find<QWidget>(d, QLatin1String(name));
            const QString misfit = Misfit(w, QLatin1String(text));
            if (!misfit.isEmpty())
                misfits << QLatin1String(name) + QLatin1String(": ") + misfit;
        }
        PrefCtl(d).cmdOk[1]->click();
    });
    DataCtl().cmdPreferences->click();
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1String("; "))));
}

// QTEST_MAIN supplies the application object that widgets and fonts need.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
