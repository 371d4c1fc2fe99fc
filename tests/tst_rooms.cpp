// The rooms of the source tree and what each may include besides itself: the layers point
// down (ui, the window-driving routines, then the pure core beside the platform's services, then
// util), and inside the core the domain's values lie at the bottom, files above the analyses.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {

struct Room {
    const char *folder;
    const char *mayInclude; // rooms below it, separated by blanks
};

constexpr const char *kCore =
    "util core/model core/geometry core/fry core/strain core/detect core/formats core/document core/output core/sample";

constexpr Room kRooms[] = {
    {"util", ""},
    // Points, grains, the photograph's link and placement, the length scale, plot styles.
    {"core/model", "util"},
    // Zoom, the user-to-pixel mapping, ellipse maths, the reference line, window places.
    {"core/geometry", "util core/model"},
    {"core/fry", "util core/model core/geometry"},
    {"core/strain", "util core/model core/geometry"},
    // Grains found on photographs; their shapes are read as the Rf/phi method reads them.
    {"core/detect", "util core/model core/geometry core/strain"},
    // Files read and written: data files, tables, pictures, settings, samples.
    {"core/formats", "util core/model core/geometry core/fry core/strain core/detect"},
    // The dataset in memory, figures and reports, a sample's sections measured from their files.
    {"core/document", "util core/model core/geometry core/fry core/strain core/detect core/formats"},
    {"core/output", "util core/model core/geometry core/fry core/strain core/detect core/formats"},
    {"core/sample", "util core/model core/geometry core/fry core/strain core/detect core/formats"},
    // The toolkit's services, given the core's values they draw.
    {"platform", "util core/model core/geometry core/fry"},
    {"workflow", "@core platform"},
    {"ui", "@core platform workflow"},
    // The command-line programs' options and loops.
    {"cli", "@core"},
    {"app", "@core platform workflow ui cli"},
};

std::optional<Room> RoomOf(const QString &path)
{
    std::optional<Room> found;
    for (const Room &room : kRooms) {
        const QString folder = QString::fromLatin1(room.folder) + u'/';
        if (path.startsWith(folder) && (!found || qstrlen(found->folder) < qstrlen(room.folder)))
            found = room;
    }
    return found;
}

QStringList MayInclude(const Room &room)
{
    QString list = QString::fromLatin1(room.mayInclude);
    list.replace(QStringLiteral("@core"), QString::fromLatin1(kCore));
    return list.split(u' ', Qt::SkipEmptyParts);
}

// Why a file may not include another ("" when it may).
QString IncludeFault(const QString &file, const QString &included)
{
    const std::optional<Room> from = RoomOf(file);
    const std::optional<Room> to = RoomOf(included);
    if (!from)
        return QStringLiteral("%1 lies in no room").arg(file);
    if (!to)
        return QStringLiteral("%1 includes %2, which lies in no room").arg(file, included);
    if (qstrcmp(from->folder, to->folder) == 0 || MayInclude(*from).contains(QLatin1String(to->folder)))
        return {};
    return QStringLiteral("%1 includes %2: %3 may not include %4")
        .arg(file, included, QLatin1String(from->folder), QLatin1String(to->folder));
}

// Every source file of the program, relative to the source folder, each listed once under the
// deepest room that holds it.
QStringList ProgramSources()
{
    const QString root = QStringLiteral(TARNWICK_SOURCE_DIR);
    QStringList files;
    for (const Room &room : kRooms) {
        QDirIterator it(root + u'/' + QLatin1String(room.folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next().mid(root.size() + 1);
            if (qstrcmp(RoomOf(file)->folder, room.folder) == 0)
                files << file;
        }
    }
    return files;
}

} // namespace

class tst_Rooms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("included");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own room") << "core/strain/rfphi.cpp" << "core/strain/rfphi.h" << true;
        QTest::newRow("below") << "core/strain/rfphi.h" << "core/model/grain.h" << true;
        QTest::newRow("util from anywhere") << "ui/zoombox.cpp" << "util/numbers.h" << true;
        QTest::newRow("above") << "core/strain/rfphi.h" << "core/formats/datafile.h" << false;
        QTest::newRow("geometry to formats") << "core/geometry/firststart.cpp"
                                             << "core/formats/settingsschema.h" << false;
        QTest::newRow("platform to document") << "platform/plotsurface.h" << "core/document/session.h" << false;
        QTest::newRow("sibling") << "core/output/figure.h" << "core/document/document.h" << false;
        QTest::newRow("no room") << "core/strain/rfphi.h" << "tests/fixture.h" << false;
        QTest::newRow("util includes nothing above") << "util/numbers.h" << "core/model/grain.h" << false;
    }

    void rule()
    {
        QFETCH(QString, file);
        QFETCH(QString, included);
        QFETCH(bool, allowed);
        QCOMPARE(IncludeFault(file, included).isEmpty(), allowed);
    }

    // Every include of the program's own code, in every room.
    void sourcesKeepTheOrder()
    {
        const QString root = QStringLiteral(TARNWICK_SOURCE_DIR);
        const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
        QStringList faults;
        int files = 0;
        for (const QString &file : ProgramSources()) {
            QFile source(root + u'/' + file);
            QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(file));
            ++files;
            while (!source.atEnd()) {
                const QRegularExpressionMatch m = include.match(QString::fromUtf8(source.readLine()));
                if (!m.hasMatch())
                    continue;
                const QString fault = IncludeFault(file, m.captured(1));
                if (!fault.isEmpty())
                    faults << fault;
            }
        }
        QVERIFY2(files > 0, "no source found");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Figures are written by the one figure encoder: no other file of the program makes an SVG
    // or a PDF of its own.
    void figuresHaveOneEncoder()
    {
        const QString root = QStringLiteral(TARNWICK_SOURCE_DIR);
        const QString encoder = QStringLiteral("core/output/figureencoder.cpp");
        const QRegularExpression writer(QStringLiteral("#\\s*include\\s*<(QSvgGenerator|QPdfWriter)>"));
        QStringList others;
        bool encoderFound = false;
        for (const QString &file : ProgramSources()) {
            QFile source(root + u'/' + file);
            QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(file));
            if (!writer.match(QString::fromUtf8(source.readAll())).hasMatch())
                continue;
            if (file == encoder)
                encoderFound = true;
            else
                others << file;
        }
        QVERIFY2(encoderFound, "the figure encoder writes no SVG or PDF");
        QVERIFY2(others.isEmpty(), qPrintable(others.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(tst_Rooms)
#include "tst_rooms.moc"
