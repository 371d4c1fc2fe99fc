#pragma once

#include <QString>

namespace fry {

// The About box's text, lines joined by CR LF.
[[nodiscard]] QString AboutText();

} // namespace fry
