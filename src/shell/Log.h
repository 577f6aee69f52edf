// The system's logging category: the debug lines of every module, silent unless the user turns them on.
#pragma once
#include <QLoggingCategory>

// QT_LOGGING_RULES="vyrnox.debug=true" shows the lines; a player's terminal stays clean otherwise.
inline const QLoggingCategory& lcVyrnox()
{
    static const QLoggingCategory category("vyrnox", QtWarningMsg);
    return category;
}

// From here on the messages of every other category (Qt's own warnings, the media framework's
// lines) reach the terminal only when the system's debug lines do; a fatal one always does.
void routeMessagesToVyrnox();
