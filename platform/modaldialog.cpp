/*
 * Runs a dialog with exec(), or, while scripting is on, hands it to the oldest queued handler,
 * each handler serving one dialog.
 */
#include "platform/modaldialog.h"

#include "platform/dialogs.h"

#include <QDialog>

#include <deque>

namespace fry::platform {

namespace {

struct HandlerQueue {
    std::deque<std::function<void(QDialog &)>> handlers;
    int unhandled = 0;
};

HandlerQueue &Queue()
{
    static HandlerQueue queue;
    return queue;
}

} // namespace

bool RunModalDialog(QDialog &dialog)
{
    if (!script::Enabled())
        return dialog.exec() == QDialog::Accepted;
    HandlerQueue &queue = Queue();
    if (queue.handlers.empty()) {
        ++queue.unhandled;
        return false;
    }
    // Taken off the queue before it runs, so a handler that opens another dialog gets the next
    // handler, not itself.
    const auto handler = std::move(queue.handlers.front());
    queue.handlers.pop_front();
    // A handler that merely hides the dialog therefore counts as cancelling.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    handler(dialog);
    // A handler that leaves the dialog open has cancelled it.
    if (dialog.isVisible()) {
        dialog.reject();
        return false;
    }
    return dialog.result() == QDialog::Accepted;
}

namespace script {

void HandleModalDialog(std::function<void(QDialog &)> handler)
{
    Queue().handlers.push_back(std::move(handler));
}

int ModalDialogsUnhandled()
{
    return Queue().unhandled;
}

void ClearModalDialogHandlers()
{
    // Resets the unhandled count as well as the queue.
    Queue() = HandlerQueue();
}

} // namespace script

} // namespace fry::platform
