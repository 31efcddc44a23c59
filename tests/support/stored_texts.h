#pragma once

#include <QString>
#include <QtTest>

// The texts the stored output choice takes, each of which must come back
// from the platform's store exactly: OK's leading blank, the first start's
// "0", a negative index, the blank that tells " 25" from "25", nothing.
inline void addStoredTexts()
{
    QTest::addColumn<QString>("text");
    for (const char* text : {" 3", "0", "-1", " 25", "25", ""})
        QTest::newRow(text) << QString(text);
}
