#pragma once

namespace fry {

// The preferences dialog on the style table; both plots are laid out again after it.
void EditPreferences();

} // namespace fry
