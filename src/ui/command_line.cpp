/*
 * Turns the argument list into a Request and builds the texts that answer one, without printing
 * anything itself. parse() and helpText() each make their own Options, and both walk its shown()
 * list, so an option added there is recognised and listed alike. Qt's options are registered
 * beside them merely to be accepted; their values are not looked at here.
 */
#include "ui/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <vector>

namespace command_line {

namespace {

struct Options {
    QCommandLineOption help{{"h", "help"}, "Affiche cette aide et quitte."};
    QCommandLineOption version{{"v", "version"}, "Affiche la version et quitte."};
    QCommandLineOption listDevices{
        {"l", "list-devices"},
        "Affiche la liste numérotée des sorties MIDI, comme la boîte « Sortie MIDI », et quitte."};

    // The pointers lead into this object, which must outlive the list. helpText() takes names 0
    // and 1, so each option here needs a short name followed by a long one.
    std::vector<const QCommandLineOption*> shown() const { return {&help, &version, &listDevices}; }
};

// QApplication's own options, so that they reach it instead of being
// refused here.
void addQtOptions(QCommandLineParser& parser)
{
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "display", "geometry", "qwindowgeometry", "qwindowtitle",
                             "qwindowicon", "style", "stylesheet", "session", "name", "title"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        // A value name makes the option take the next word; without it the "xcb" of "-platform
        // xcb" would be left over as a positional argument and refused.
        option.setValueName("valeur");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "nograb", "dograb", "sync", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

}  // namespace

// Errors come before any request, so "--help" with a stray word is refused. Among valid options
// the order of the tests decides: "--version --help" gives the help.
Request parse(const QStringList& arguments)
{
    const Options options;
    QCommandLineParser parser;
    // Qt's options are single-dash words ("-platform xcb").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption* option : options.shown())
        parser.addOption(*option);
    addQtOptions(parser);

    if (!parser.parse(arguments)) {
        // The parser's own text is English; say it in the program's words.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return {Action::Error, QString("option inconnue : %1").arg(unknown.first())};
        // No unknown name means a known option wrongly used, such as "--help=1" or "-platform"
        // with no value after it.
        return {Action::Error, QString("option mal formée")};
    }
    if (!parser.positionalArguments().isEmpty())
        return {Action::Error,
                QString("argument inattendu : %1").arg(parser.positionalArguments().first())};
    if (parser.isSet(options.help))
        return {Action::Help, {}};
    if (parser.isSet(options.version))
        return {Action::Version, {}};
    if (parser.isSet(options.listDevices))
        return {Action::ListDevices, {}};
    // A default Request is Action::Play: there were no arguments, or just Qt's own.
    return {};
}

QString helpText(const QString& programName)
{
    const Options options;
    QString text = QString("Utilisation : %1 [option]\n"
                           "Clavier MIDI à l'écran : 20 touches de piano jouées à la souris ou "
                           "au clavier de l'ordinateur.\n\nOptions :\n")
                       .arg(programName);
    for (const QCommandLineOption* option : options.shown()) {
        const QStringList names = option->names();
        const QString left = QString("  -%1, --%2").arg(names.at(0), names.at(1));
        // The longest left part, "  -l, --list-devices", has 20 characters, so a width of 22
        // leaves two spaces before its description.
        text += left.leftJustified(22) + option->description() + '\n';
    }
    text += "\nSans option, la fenêtre du clavier s'ouvre.\n";
    return text;
}

QString versionText(const QString& version)
{
    return QString("Tessaline %1\n").arg(version);
}

QString deviceListText(const std::vector<std::string>& names)
{
    QString text;
    for (std::size_t entry = 0; entry < names.size(); ++entry)
        text += QString("%1  %2\n").arg(entry).arg(QString::fromStdString(names[entry]));
    return text;
}

}  // namespace command_line
