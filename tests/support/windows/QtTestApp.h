#pragma once

#include <QApplication>

// The one QApplication of the test program, made on first use (offscreen
// platform, set by the test registration). It is never destroyed: the input
// devices it owns unregister themselves at destruction from a list that
// static clean-up may already have removed.
inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "tulk_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}
