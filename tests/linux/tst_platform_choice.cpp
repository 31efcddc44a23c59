// Which window system the program asks Qt for, from the session it finds.
#include "ui/linux/platform_choice.h"

#include <QtTest>

#include <map>

// Checks platform_choice::choose against environments that exist only in the test's table. Each
// row's string is unpacked into a map, and a callback answers lookups from that map, so the rows
// never change the process's own variables.
class TestPlatformChoice : public QObject {
    Q_OBJECT
private slots:
    void choose_data()
    {
        QTest::addColumn<QString>("environment");  // NAME=value pairs, ';' between
        QTest::addColumn<bool>("platformArgument");
        QTest::addColumn<QString>("chosen");       // empty: Qt's own choice
        QTest::newRow("X11 session") << "DISPLAY=:0;XDG_SESSION_TYPE=x11" << false << "";
        QTest::newRow("Wayland with XWayland") << "DISPLAY=:0;WAYLAND_DISPLAY=wayland-0;"
                                                  "XDG_SESSION_TYPE=wayland" << false << "xcb";
        QTest::newRow("Wayland display only named")
            << "DISPLAY=:1;WAYLAND_DISPLAY=wayland-1" << false << "xcb";
        QTest::newRow("Wayland session type only") << "DISPLAY=:1;XDG_SESSION_TYPE=wayland"
                                                   << false << "xcb";
        QTest::newRow("Wayland without an X server")
            << "WAYLAND_DISPLAY=wayland-0;XDG_SESSION_TYPE=wayland" << false << "";
        // "DISPLAY=" is stored as a present but empty value, so the callback returns "" here, not
        // nullopt.
        QTest::newRow("empty DISPLAY is no X server")
            << "DISPLAY=;WAYLAND_DISPLAY=wayland-0" << false << "";
        QTest::newRow("the player's QT_QPA_PLATFORM wins")
            << "QT_QPA_PLATFORM=wayland;DISPLAY=:0;WAYLAND_DISPLAY=wayland-0" << false << "";
        // The same two variables with the flag false would give "xcb", as in the "only named" row;
        // the flag alone turns the result empty.
        QTest::newRow("the player's -platform wins")
            << "DISPLAY=:0;WAYLAND_DISPLAY=wayland-0" << true << "";
        QTest::newRow("nothing at all") << "" << false << "";
    }
    void choose()
    {
        QFETCH(QString, environment);
        QFETCH(bool, platformArgument);
        QFETCH(QString, chosen);
        std::map<std::string, std::string> variables;
        // Skipping empty parts leaves the map empty for the "nothing at all" row; otherwise one
        // variable with an empty name would go in.
        for (const QString& pair : environment.split(';', Qt::SkipEmptyParts)) {
            const auto parts = pair.split('=');
            // "DISPLAY=:0" gives "DISPLAY" and ":0". A value must not contain '=' itself: the text
            // after a second one is dropped.
            variables[parts[0].toStdString()] = parts.value(1).toStdString();
        }
        const auto result = platform_choice::choose(
            [&](const char* name) -> std::optional<std::string> {
                const auto it = variables.find(name);
                return it == variables.end() ? std::nullopt : std::optional(it->second);
            },
            platformArgument);
        // No choice and an empty name compare alike here.
        QCOMPARE(QString::fromStdString(result.value_or("")), chosen);
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_platform_choice.moc"
