#include "util/textfields.h"

#include "util/angles.h"

#include <cmath>

namespace fry {

namespace {

const QString kDefaultSeparators = QStringLiteral("\t,; ");

QString TrimBlanksLeft(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString TrimBlanksRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

int FindFirstOf(int start, const QString &text, const QString &set)
{
    // One pass from the start: the first character found in the set is the smallest position
    // any of the set's characters occurs at.
    if (set.isEmpty())
        return 0;
    if (start < 1)
        start = 1;
    for (qsizetype i = start - 1; i < text.size(); ++i)
        if (set.contains(text.at(i)))
            return int(i) + 1;
    return 0;
}

QString NextToken(int &pos, const QString &text, const QString &separators)
{
    const int length = int(text.size());
    if (pos < 1)
        pos = 1;
    if (pos > length)
        return QString();

    // Only blanks that belong to the separator set are skipped; any other separator, CR or
    // LF stops the skip without being consumed.
    while (pos <= length) {
        const QChar c = text.at(pos - 1);
        const bool isSeparator = separators.contains(c);
        const bool isLineEnd = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        if ((isSeparator || isLineEnd) && c == QLatin1Char(' '))
            ++pos;
        else
            break;
    }
    if (pos > length)
        return QString();

    const int end = FindFirstOf(pos, text, separators);
    QString token;
    if (end == 0) {
        token = text.mid(pos - 1);
        pos = length + 1;
    } else {
        token = text.mid(pos - 1, end - pos);
        pos = end + 1;
    }
    return token;
}

void GetField(const QString &line, int &pos, QString &field, const QString &separators)
{
    const QString &set = separators.isEmpty() ? kDefaultSeparators : separators;
    const QString work = TrimBlanksRight(line);
    // Empty tokens between separators are passed over up to and including the last
    // character, so a one-character last field after an empty one ("1520,,7") is read.
    do {
        field = TrimBlanksLeft(NextToken(pos, work, set));
    } while (field.isEmpty() && pos <= work.size());
}

bool IsNumber(QString &text)
{
    text = TrimBlanksRight(TrimBlanksLeft(text));
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    bool seenPoint = false;
    const QChar first = text.at(0);
    if (first == QLatin1Char('-') || first == QLatin1Char('+') || first == QLatin1Char('.')) {
        seenPoint = first == QLatin1Char('.');
        i = 1;
    }
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            if (seenPoint)
                return false;
            seenPoint = true;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

double DegToRad(double angle)
{
    const double result = kProgramPi * angle / 180.0;
    return std::isfinite(result) ? result : 9999.0;
}

} // namespace fry
