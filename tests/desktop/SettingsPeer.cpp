// A second process with Qt's own settings store, writing and reading record 0 as the game always kept it.
//   vyrnox-settings-peer write FILE HEX [LENGTH]   stores the bytes HEX as record 0 with the length
//       LENGTH: a number as an int, "invalid" as an invalid QVariant, other text as a string, none
//       as the count of the bytes
//   vyrnox-settings-peer read FILE                 prints "size N", "datalength TEXT" and "data HEX"
#include <QByteArray>
#include <QCoreApplication>
#include <QSettings>
#include <QVariant>
#include <cstdio>

namespace {
QVariant lengthOf(const QString& text)
{
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    return isNumber ? QVariant(n) : text == "invalid" ? QVariant() : QVariant(text);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if ((args.size() == 4 || args.size() == 5) && args[1] == "write") {
        const QByteArray data = QByteArray::fromHex(args[3].toLatin1());
        QSettings store(args[2], QSettings::IniFormat);
        store.beginWriteArray("save");
        store.setArrayIndex(0);
        store.setValue("datalength", args.size() == 5 ? lengthOf(args[4]) : QVariant(data.size()));
        store.setValue("data", data);
        store.endArray();
        store.sync();
        return store.status() == QSettings::NoError ? 0 : 1;
    }
    if (args.size() == 3 && args[1] == "read") {
        QSettings store(args[2], QSettings::IniFormat);
        const int size = store.beginReadArray("save");
        store.setArrayIndex(0);
        std::printf("size %d\ndatalength %s\ndata %s\n", size, qPrintable(store.value("datalength").toString()),
                    store.value("data").toByteArray().toHex().constData());
        store.endArray();
        return store.status() == QSettings::NoError ? 0 : 1;
    }
    std::fprintf(stderr, "usage: vyrnox-settings-peer write FILE HEX [LENGTH] | read FILE\n");
    return 2;
}
