/*
 * Builds the About box's text from a fixed list of lines, with the program's version number put
 * into the first.
 */
#include "core/output/abouttext.h"

#include "core/output/resultsreport.h"

#include <QStringList>

namespace fry {

QString AboutText()
{
    const QStringList lines = {
        QStringLiteral("Tarnwick %1").arg(ProgramVersion()),
        QStringLiteral("Strain measurement using the Fry"),
        QStringLiteral("point to point method"),
        QString(),
        QStringLiteral("Written for field and laboratory geologists"),
        QStringLiteral("who measure finite strain from the centres"),
        QStringLiteral("of deformed grains, clasts and ooids."),
        QStringLiteral("By the Tarnwick developers."),
        QString(),
        QStringLiteral("Questions and reports of faults:"),
        QStringLiteral("see the README that comes with the program."),
        QString(),
        QStringLiteral("Date of this version: March 19th, 2004"),
    };
    // The separator goes between the lines only, so the text has no trailing break, and an empty
    // QString() in the list comes out as a blank line.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace fry
