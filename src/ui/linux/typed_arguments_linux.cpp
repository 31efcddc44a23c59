/*
 * Decodes each argument from the locale's encoding, the program name at index 0 included.
 */
#include "ui/typed_arguments.h"

namespace command_line {

QStringList typedArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace command_line
