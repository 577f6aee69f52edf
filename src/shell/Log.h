// The system's logging category: the debug lines of every module, silent unless the user turns them on.
#pragma once
#include <QLoggingCategory>

// QT_LOGGING_RULES="vyrnox.debug=true" shows the lines; a player's terminal stays clean otherwise.
inline const QLoggingCategory& lcVyrnox()
{
    static const QLoggingCategory category("vyrnox", QtWarningMsg);
    return category;
}
