// The test helpers' command channel: each line the test writes to standard input, handed to a function.
#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <unistd.h>

// Calls `handle` with every complete line read from standard input, trimmed; the end of input
// quits the application, so a helper never outlives its test.
inline void handleStdinLines(QCoreApplication& app, const std::function<void(const QByteArray&)>& handle)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, [&app, pending, handle] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending->append(chunk, static_cast<int>(n));
        for (int end; (end = pending->indexOf('\n')) >= 0; pending->remove(0, end + 1))
            handle(pending->left(end).trimmed());
    });
}
