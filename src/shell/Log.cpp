// The message handler that holds Qt's and the libraries' messages to the system's logging category.
#include "shell/Log.h"

namespace {

QtMessageHandler g_printMessage = nullptr;

void routeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The system's own lines were let through by their category already.
    const bool own = context.category && qstrcmp(context.category, lcVyrnox().categoryName()) == 0;
    if (own || type == QtFatalMsg || lcVyrnox().isDebugEnabled())
        g_printMessage(type, context, message);
}

} // namespace

void routeMessagesToVyrnox()
{
    const QtMessageHandler previous = qInstallMessageHandler(routeMessage);
    if (previous != routeMessage)
        g_printMessage = previous;
}
