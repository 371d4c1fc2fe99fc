#pragma once

#include <QByteArray>

namespace fry::test {

// The worked example dataset "quartzite A" as the writer stores it, byte for byte.
inline const QByteArray kWorkedExample = "Tarnwick data: \r\n"
                                         "Name: quartzite A\r\n"
                                         "EllipseMajor:  412.5 \r\n"
                                         "EllipseMinor:  236.75 \r\n"
                                         "EllipseAngle: -31.5 \r\n"
                                         "RefLineAngle=  12.5 \r\n"
                                         " 1520  2340 \r\n"
                                         " 1875  2012 \r\n"
                                         " 2210  2466 \r\n";

} // namespace fry::test
