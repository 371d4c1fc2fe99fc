#pragma once

namespace fry {

class Dataset;

// The preferences dialog on the style table; both plots are laid out again after it.
void EditPreferences(Dataset &dataset);

} // namespace fry
