// The desktop icon, drawn from the title logo's art at the sizes desktops look for.
#pragma once
#include <QImage>
#include <QString>
#include <string>

// The application's icon at size x size pixels: the title logo's "V" on a dark rounded square,
// pixel-sharp wherever the art fits a whole number of times.
bool renderIcon(const std::string& assetsDir, int size, QImage& out);

// Writes iconDir/hicolor/NxN/apps/NAME.png for every size N desktops use.
bool writeIcons(const std::string& assetsDir, const QString& iconDir, const QString& name);
