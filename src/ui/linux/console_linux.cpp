/*
 * Writes text to a C stream in the locale's encoding.
 */
#include "ui/console.h"

namespace console {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace console
