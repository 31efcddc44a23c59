/*
 * Builds each font from an ordered list of family names, so that Qt takes the next name when an
 * earlier one is not installed, with sizes in points that may be fractional.
 */
#include "look/fonts.h"

#include <QStringList>

namespace fonts {
namespace {

QFont make(const QStringList& families, double points)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(points);
    return font;
}

}  // namespace

QFont arial(double points, bool bold)
{
    QFont font = make({"Arial", "Liberation Sans", "Arimo"}, points);
    font.setBold(bold);
    return font;
}

QFont verdana(double points)
{
    return make({"Verdana", "DejaVu Sans"}, points);
}

QFont comic(double points, bool underline)
{
    QFont font = make({"Comic Sans MS", "Comic Neue"}, points);
    font.setUnderline(underline);
    return font;
}

}  // namespace fonts
