// The asset compiler: turns the readable sources under assets/ into the game's resource files.
#include "Assetc.h"
#include "Icon.h"
#include "Pack.h"
#include "shell/Platform.h"
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

// Every resource file of the game, with the number of elements its package holds.
struct PackFile {
    // The name does three jobs: it is the output file's name, the key builderFor looks up and the
    // text --only is compared with.
    const char* fileName;
    int elementCount;
};
// Packages are written in this order, and the first failure ends the run, so files earlier in the
// list are already on disk by then.
const PackFile kPackFiles[] = {{"ns0.bar", 1}, {"s0.bar", 20}, {"fn0.bar", 7}, {"txts0.bar", 6}, {"snd0.bar", 20}};

// The vector is built on the first call, so a builder can register during static initialization,
// whichever source file is initialized first.
std::vector<PackBuilder>& registry()
{
    static std::vector<PackBuilder> builders;
    return builders;
}

bool writeFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
               != static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "vyrnox-assetc: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Compares the text, since equal names in different places need not share an address. If a name is
// registered twice, the first builder wins. The pointer leads into the registry's vector, so a
// later registration can invalidate it.
const PackBuilder* builderFor(const char* fileName)
{
    for (const PackBuilder& b : registry())
        if (std::strcmp(b.fileName, fileName) == 0)
            return &b;
    return nullptr;
}

bool writeVersion(const std::string& assetsDir, const QString& outDir)
{
    const std::string path = assetsDir + "/VERSION";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return sourceError(path, 0, "cannot read the version file");
    const QByteArray version = file.readAll().trimmed();
    // Trimming has already removed the newline at the end, so one found here means a second line.
    // "1.0.1" plus a newline passes and is written as five bytes.
    if (version.isEmpty() || version.contains('\n'))
        return sourceError(path, 1, "expected one version line such as 1.0.1");
    return writeFile(outDir + "/version.bar", Bytes(version.begin(), version.end()));
}

bool writePacks(const std::string& assetsDir, const QString& outDir, const std::string& only)
{
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "vyrnox-assetc: cannot create %s\n", qPrintable(outDir));
        return false;
    }
    for (const PackFile& pack : kPackFiles) {
        if (!only.empty() && only != pack.fileName)
            continue;
        std::vector<Bytes> elements;
        // A package whose builder does not exist yet is written as an empty file, which the game's
        // reader reports as a pack without its length table.
        if (const PackBuilder* b = builderFor(pack.fileName)) {
            if (!b->build(assetsDir, elements))
                return false;
            // Checked before writing, so a wrong count leaves the existing package untouched: 19
            // elements for s0.bar stop the run here.
            if (static_cast<int>(elements.size()) != pack.elementCount) {
                std::fprintf(stderr, "vyrnox-assetc: %s: built %zu elements, the package holds %d\n", pack.fileName,
                             elements.size(), pack.elementCount);
                return false;
            }
        }
        // Every expected count is at least 1, so elements is empty here only when no builder was
        // found.
        if (!writeFile(outDir + "/" + pack.fileName, elements.empty() ? Bytes() : writePack(elements)))
            return false;
    }
    // The condition groups as (only is empty or names version.bar), then chooses. With --only
    // s0.bar the version source is not even read.
    return only.empty() || only == "version.bar" ? writeVersion(assetsDir, outDir) : true;
}

bool writePreviews(const std::string& assetsDir, const QString& previewDir)
{
    if (!QDir().mkpath(previewDir)) {
        std::fprintf(stderr, "vyrnox-assetc: cannot create %s\n", qPrintable(previewDir));
        return false;
    }
    // Every preview is written that can be, so one bad source does not hide the other sheets.
    bool ok = true;
    // A builder without a preview function is skipped and does not count as a failure.
    for (const PackBuilder& b : registry())
        if (b.preview && !b.preview(assetsDir, previewDir.toStdString()))
            ok = false;
    // previewIcons stands left of && so that it runs even when an earlier preview failed.
    return previewIcons(assetsDir, previewDir.toStdString()) && ok;
}

int usage()
{
    std::fprintf(stderr, "usage: vyrnox-assetc [--assets DIR] [--out DIR [--only FILE]] [--preview DIR] [--icons DIR]\n");
    return 2;
}

} // namespace

bool registerPackBuilder(const PackBuilder& builder)
{
    registry().push_back(builder);
    return true;
}

const std::vector<PackBuilder>& packBuilders() { return registry(); }

// The constant false lets a caller report and fail in one return statement. A line of 0 stands for
// the file as a whole and is left out of the message.
bool sourceError(const std::string& file, int line, const std::string& reason)
{
    if (line > 0)
        std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, reason.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", file.c_str(), reason.c_str());
    return false;
}

int main(int argc, char** argv)
{
    std::string assetsDir = "assets";
    std::string only;
    QString outDir, previewDir, iconDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so an option in last place is a usage error. This also keeps
        // each ++i below within argv.
        if (i + 1 >= argc)
            return usage();
        if (arg == "--assets")
            assetsDir = argv[++i];
        else if (arg == "--out")
            outDir = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--only")
            only = argv[++i];
        else if (arg == "--preview")
            previewDir = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--icons")
            iconDir = QString::fromLocal8Bit(argv[++i]);
        else
            return usage();
    }
    // --assets and --only produce nothing by themselves; at least one output directory is needed.
    if (outDir.isEmpty() && previewDir.isEmpty() && iconDir.isEmpty())
        return usage();
    if (!outDir.isEmpty() && !writePacks(assetsDir, outDir, only))
        return 1;
    if (!previewDir.isEmpty() || !iconDir.isEmpty()) {
        // Previews and icons draw with QPainter, which needs a GUI application; none is shown.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform plugin is chosen while this object is constructed, so the variable must be
        // set first. The object has to outlive the drawing calls below.
        QGuiApplication app(argc, argv);
        if (!previewDir.isEmpty() && !writePreviews(assetsDir, previewDir))
            return 1;
        if (!iconDir.isEmpty() && !writeIcons(assetsDir, iconDir, Platform::kDBusService))
            return 1;
    }
    return 0;
}
