#pragma once

#include <QFont>

// The window's fonts, each with a close free stand-in where the original is
// missing: Liberation Sans has Arial's metrics, DejaVu Sans is as wide as
// Verdana, Comic Neue is drawn after Comic Sans.
namespace fonts {

QFont arial(double points, bool bold = false);
QFont verdana(double points);
QFont comic(double points, bool underline = false);

}  // namespace fonts
