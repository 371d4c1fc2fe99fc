/*
 * Reads and writes a sample's text file, and reads a separate CSV table of finished section
 * results. Both readers split the bytes into rows with CsvRecords, find their columns by name
 * through HeaderIndex, check the fields with Finite and fold the angles before storing them. They
 * differ on a faulty row: the sample reader notes it and carries on, while the table reader stops
 * and returns no sections. The writer takes its first line and column names from the same
 * definitions the sample reader matches against, so the two change together.
 */
#include "core/formats/samplefile.h"

#include "core/formats/csvtext.h"

#include <array>
#include <cmath>
#include <utility>

namespace fry {

namespace {

const QLatin1String kSampleHeader("Tarnwick sample:");

// The values are positions in SampleColumns() and so in the index that HeaderIndex returns for it.
// A new column goes before ColumnCount and needs a name in ColumnName and a field at the same
// place in WriteSampleFile.
enum Column { Dataset, DipDirection, Dip, RefRake, View, Method, ColumnCount };

QString ColumnName(int column)
{
    switch (column) {
    case Dataset:
        return QStringLiteral("dataset");
    case DipDirection:
        return QStringLiteral("dip_direction_deg");
    case Dip:
        return QStringLiteral("dip_deg");
    case RefRake:
        return QStringLiteral("ref_rake_deg");
    case View:
        return QStringLiteral("view");
    case Method:
        return QStringLiteral("method");
    default:
        return QString();
    }
}

// The methods' words as the command line and the report give them (the strain library's
// MethodWord, spelled out here so that this reader stands on its own).
constexpr std::array<std::pair<StrainMethod, const char *>, 5> kMethodWords = {
    {{StrainMethod::Fry, "fry"}, {StrainMethod::Delaunay, "delaunay"}, {StrainMethod::RfPhi, "rfphi"},
     {StrainMethod::NormalizedFry, "nfry"}, {StrainMethod::ThetaCurves, "theta"}}};

// The comparison is exact, so a caller that accepts capitals lowers the word first.
std::optional<StrainMethod> MethodOfWord(const QString &word)
{
    for (const auto &[method, text] : kMethodWords)
        if (word == QLatin1String(text))
            return method;
    return std::nullopt;
}

// "fry, delaunay, rfphi, nfry or theta": the words a section's method may be, from the table.
QString MethodWordsText()
{
    QStringList words;
    for (const auto &entry : kMethodWords)
        words << QString::fromLatin1(entry.second);
    // Taking the last word off needs a table with at least one entry.
    const QString last = words.takeLast();
    return words.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// A method without a table entry gives an empty word, which ReadSampleFile takes as a blank field
// and reads as the default method.
QString WordOfMethod(StrainMethod method)
{
    for (const auto &[m, text] : kMethodWords)
        if (m == method)
            return QString::fromLatin1(text);
    return QString();
}

std::optional<double> Finite(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e9)
        return std::nullopt;
    return v;
}

// Where each of the names stands in the header, or -1: names match case-blind, the first of
// equal columns counts, and columns of other names are skipped.
std::vector<qsizetype> HeaderIndex(const QStringList &header, const QStringList &names)
{
    // With the names of SampleColumns(), the header "view,dip,DIP" gives 1 for dip_deg's
    // neighbours nowhere: a name must match whole, so "dip" does not stand for "dip_deg" and its
    // entry stays -1.
    std::vector<qsizetype> index(size_t(names.size()), -1);
    for (qsizetype i = 0; i < header.size(); ++i)
        for (qsizetype c = 0; c < names.size(); ++c)
            if (index[size_t(c)] < 0 && header[i].trimmed().compare(names[c], Qt::CaseInsensitive) == 0)
                index[size_t(c)] = i;
    return index;
}

// A dip direction folded into [0, 360), exactly for a direction already in it; a tiny negative
// one, which would round up to 360 itself, folds to 0.
double FoldAzimuth(double degrees)
{
    // fmod keeps the sign of its argument: 725 gives 5 at once, while -30 stays -30 and needs the
    // added turn to become 330.
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360;
    return r < 360 ? r : 0;
}

} // namespace

QStringList SampleColumns()
{
    QStringList out;
    for (int c = 0; c < ColumnCount; ++c)
        out << ColumnName(c);
    return out;
}

// Blank rows are passed over, and a row with a fault is counted and left out while the rest are
// still read. A recognised file may therefore come back with few sections or none, and the caller
// has to look at linesNotRead and problems too.
SampleContent ReadSampleFile(const QByteArray &bytes)
{
    SampleContent content;
    const std::vector<QStringList> rows = CsvRecords(QString::fromUtf8(bytes));
    // The first line has been split like any other row, so it is joined again before the test.
    // Only its start has to match, which lets "Tarnwick sample:,,,," through.
    if (rows.empty() || rows[0].isEmpty() || !rows[0].join(QLatin1Char(',')).trimmed().startsWith(kSampleHeader, Qt::CaseInsensitive))
        return content;
    content.recognised = true;
    // The header names the columns; they may come in any order, and others are skipped.
    size_t at = 1;
    while (at < rows.size() && rows[at].isEmpty())
        ++at;
    // With no header row the sample is recognised but empty, and no problem is noted.
    if (at >= rows.size())
        return content;
    const std::vector<qsizetype> index = HeaderIndex(rows[at], SampleColumns());
    QStringList missing;
    // These three columns are required. The other three may be absent, and their fields then keep
    // the defaults of SampleSection.
    for (int c : {Dataset, DipDirection, Dip})
        if (index[size_t(c)] < 0)
            missing << ColumnName(c);
    if (!missing.isEmpty()) {
        content.problems << QStringLiteral("line %1: the header has no column %2")
                                .arg(at + 1)
                                .arg(missing.join(QStringLiteral(", ")));
        // Counts the header row and all rows after it, blank ones included: with the header at
        // index 1 of 5 rows, 4 are added.
        content.linesNotRead += int(rows.size() - at);
        return content;
    }
    for (size_t r = at + 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        if (row.isEmpty() || (row.size() == 1 && row[0].trimmed().isEmpty()))
            continue;
        // A column absent from the header and a row too short to reach it both read as an empty
        // field, so the checks below need one test for either.
        const auto field = [&](int c) {
            const qsizetype i = index[size_t(c)];
            return i >= 0 && i < row.size() ? row[i].trimmed() : QString();
        };
        // The count goes on for each refused row, but the messages stop at 20 so that a long
        // faulty file does not flood the list.
        const auto refuse = [&](const QString &why) {
            ++content.linesNotRead;
            if (content.problems.size() < 20)
                content.problems << QStringLiteral("line %1: %2").arg(r + 1).arg(why);
        };
        // The limit counts accepted sections, so refused rows use up none of it. Rows after the
        // limit are still visited, to be counted as not read.
        if (int(content.sections.size()) >= kMaxSampleSections) {
            refuse(QStringLiteral("a sample holds at most %1 sections").arg(kMaxSampleSections));
            continue;
        }
        SampleSection s;
        s.dataset = field(Dataset);
        if (s.dataset.isEmpty() || s.dataset.size() > 4096) {
            refuse(QStringLiteral("no dataset file"));
            continue;
        }
        const auto dipDirection = Finite(field(DipDirection));
        const auto dip = Finite(field(Dip));
        // The dip must lie in its range, both ends included, but the direction may be any number
        // Finite takes, since it is folded below.
        if (!dipDirection || !dip || *dip < 0 || *dip > 90) {
            refuse(QStringLiteral("the dip direction must be a number and the dip 0 to 90 degrees"));
            continue;
        }
        s.dipDirection = FoldAzimuth(*dipDirection);
        s.dip = *dip;
        // Here and for the view and method, a blank field keeps the default, while a filled one
        // that cannot be read refuses the whole row instead of quietly using the default.
        if (!field(RefRake).isEmpty()) {
            const auto rake = Finite(field(RefRake));
            if (!rake) {
                refuse(QStringLiteral("the reference rake must be a number of degrees"));
                continue;
            }
            s.refRake = FoldRake(*rake);
        }
        if (!field(View).isEmpty()) {
            const auto side = ViewingSideFromWord(field(View));
            if (!side) {
                refuse(QStringLiteral("the view must be upper or lower"));
                continue;
            }
            s.side = *side;
        }
        if (!field(Method).isEmpty()) {
            const auto method = MethodOfWord(field(Method).toLower());
            if (!method) {
                refuse(QStringLiteral("the method must be %1").arg(MethodWordsText()));
                continue;
            }
            s.method = *method;
        }
        content.sections.push_back(s);
    }
    return content;
}

QByteArray WriteSampleFile(const std::vector<SampleSection> &sections)
{
    // Building the array from data() relies on the header being a literal, which ends in a zero
    // byte.
    QByteArray out = QByteArray(kSampleHeader.data()) + "\r\n";
    out += SampleColumns().join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const SampleSection &s : sections) {
        // The order must be that of Column, because the header line above comes from
        // SampleColumns().
        const QStringList fields{s.dataset,
                                 FullPrecision(s.dipDirection),
                                 FullPrecision(s.dip),
                                 FullPrecision(s.refRake),
                                 ViewingSideWord(s.side),
                                 WordOfMethod(s.method)};
        // Every field quoted: a row never starts like a data file's key or point line.
        QStringList quoted;
        // Each field is taken by value because replace changes it in place. Quotes inside are
        // doubled, so a"b.txt is written as "a""b.txt".
        for (QString f : fields)
            quoted << QLatin1Char('"') + f.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
        out += quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return out;
}

// ReadSectionsTable addresses these columns by their position in this list (0 the name, 3 R, 6 the
// rake), so a change of order here must be made there as well.
QStringList SectionsTableColumns()
{
    return {QStringLiteral("name"),  QStringLiteral("dip_direction_deg"), QStringLiteral("dip_deg"),
            QStringLiteral("R"),     QStringLiteral("R_low"),             QStringLiteral("R_high"),
            QStringLiteral("rake_deg"), QStringLiteral("rake_low_deg"),   QStringLiteral("rake_high_deg")};
}

// All or nothing: ok is set after the last row has passed, and a header with no rows below it is a
// valid, empty table.
SectionsTable ReadSectionsTable(const QByteArray &bytes)
{
    SectionsTable table;
    const QStringList columns = SectionsTableColumns();
    const std::vector<QStringList> rows = CsvRecords(QString::fromUtf8(bytes));
    size_t at = 0;
    while (at < rows.size() && rows[at].isEmpty())
        ++at;
    if (at >= rows.size()) {
        table.error = QStringLiteral("no header line");
        return table;
    }
    const std::vector<qsizetype> index = HeaderIndex(rows[at], columns);
    QStringList missing;
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (index[size_t(c)] < 0)
            missing << columns[c];
    // All nine columns must be in the header, even when the interval fields are blank in the rows.
    // That is why the field lookup below needs no test for a column of -1.
    if (!missing.isEmpty()) {
        table.error = QStringLiteral("the header has no column %1").arg(missing.join(QStringLiteral(", ")));
        return table;
    }
    for (size_t r = at + 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        if (row.isEmpty() || (row.size() == 1 && row[0].trimmed().isEmpty()))
            continue;
        const auto field = [&](int c) {
            const qsizetype i = index[size_t(c)];
            return i < row.size() ? row[i].trimmed() : QString();
        };
        // Clears the sections read so far and returns a copy of the table with ok still false, so
        // no caller gets part of a table.
        const auto fail = [&](const QString &why) {
            table.error = QStringLiteral("line %1: %2").arg(r + 1).arg(why);
            table.sections.clear();
            return table;
        };
        // One row too many fails the whole table here, where the sample reader would keep the
        // first sections.
        if (int(table.sections.size()) >= kMaxSampleSections)
            return fail(QStringLiteral("a sample holds at most %1 sections").arg(kMaxSampleSections));
        SectionReading s;
        s.name = field(0).left(200);
        const auto dipDirection = Finite(field(1)), dip = Finite(field(2)), ratio = Finite(field(3));
        const auto rake = Finite(field(6));
        if (!dipDirection || !dip || *dip < 0 || *dip > 90)
            return fail(QStringLiteral("the dip direction must be a number and the dip 0 to 90 degrees"));
        if (!ratio || *ratio < 1)
            return fail(QStringLiteral("R must be a number of 1 or more"));
        if (!rake)
            return fail(QStringLiteral("rake_deg must be a number of degrees"));
        s.plane = {FoldAzimuth(*dipDirection), *dip};
        s.ratio = *ratio;
        s.rake = FoldRake(*rake);
        const QString rl = field(4), rh = field(5), kl = field(7), kh = field(8);
        // The first two tests pair the ends of each interval, and the third ties the intervals
        // together: an R interval of 1.2 to 1.8 with both rake ends blank passes the first two and
        // fails the third.
        if (rl.isEmpty() != rh.isEmpty() || kl.isEmpty() != kh.isEmpty() || rl.isEmpty() != kl.isEmpty())
            return fail(QStringLiteral("give both ends of both intervals, or none"));
        // After the test above the four fields are all blank or all filled, so one of them speaks
        // for the rest.
        if (!rl.isEmpty()) {
            const auto low = Finite(rl), high = Finite(rh), rakeLow = Finite(kl), rakeHigh = Finite(kh);
            // The ends may equal R. For an R of 1.5, 1.2 to 1.9 passes, while 1.6 to 1.9 fails
            // because its low end is above R.
            if (!low || !high || !(*low > 0) || *low > *ratio || *high < *ratio)
                return fail(QStringLiteral("R_low..R_high must hold R"));
            // The rake ends are not compared with each other, since an interval from 170 to 10 is
            // a valid one through 180.
            if (!rakeLow || !rakeHigh)
                return fail(QStringLiteral("rake_low_deg and rake_high_deg must be numbers of degrees"));
            s.ratioLow = *low;
            s.ratioHigh = *high;
            s.rakeLow = FoldRake(*rakeLow);
            s.rakeHigh = FoldRake(*rakeHigh);
        }
        table.sections.push_back(s);
    }
    table.ok = true;
    return table;
}

} // namespace fry
