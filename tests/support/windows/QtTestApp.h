#pragma once

#include <QApplication>

// The one QApplication of the test program, made on first use (offscreen
// platform, set by the test registration).
inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "tulk_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
