#pragma once

#include <functional>

class QDialog;

namespace fry::platform {

// Runs one of the program's own dialogs, whose controls a person sets, modally; true when it
// was accepted. While dialogs are scripted it is shown but not run: the next handler a test
// queued gets it and drives its controls as a person would; with none queued it is cancelled.
[[nodiscard]] bool RunModalDialog(QDialog &dialog);

namespace script {
void HandleModalDialog(std::function<void(QDialog &)> handler);
[[nodiscard]] int ModalDialogsUnhandled(); // dialogs that found no handler queued
void ClearModalDialogHandlers();
} // namespace script

} // namespace fry::platform
