#pragma once

#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace tulk::test {

// A virtual display of its own with openbox managing its windows, for what
// only a real X display and its window manager do (their keys, the closing
// of a window, windows that are not composited). Not started where the
// machine has no Xvfb or openbox.
class ManagedDisplay {
public:
    explicit ManagedDisplay(const QString& folder)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        // Xvfb takes a free display and writes its number.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!ReadUntil(m_server, "\n"))
            return;
        m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readLine()).trimmed();
        // Alt+F4 closes the active window, as in openbox's usual keys.
        const QString config = folder + QStringLiteral("/openbox.xml");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(R"(<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard>)"
                   R"(<keybind key="A-F4"><action name="Close"/></keybind></keyboard></openbox_config>)");
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_name);
        m_manager.setProcessEnvironment(environment);
        m_manager.setStandardErrorFile(QProcess::nullDevice());
        // It runs the start-up command once it manages the display.
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                                                    config, QStringLiteral("--startup"),
                                                    QStringLiteral("echo managing")});
        m_started = ReadUntil(m_manager, "managing");
    }
    ~ManagedDisplay()
    {
        for (QProcess* process : {&m_manager, &m_server}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(kStopMs))
                    process->kill();
            }
        }
    }
    ManagedDisplay(const ManagedDisplay&) = delete;
    ManagedDisplay& operator=(const ManagedDisplay&) = delete;

    bool IsStarted() const { return m_started; }
    const QString& Name() const { return m_name; }

private:
    static constexpr int kStopMs = 5000;

    // Waits until the output holds the text (peeked, not read).
    static bool ReadUntil(QProcess& process, const char* text)
    {
        while (!process.peek(4096).contains(text)) {
            if (!process.waitForReadyRead(kWaitMs))
                return false;
        }
        return true;
    }

    QProcess m_server;
    QProcess m_manager;
    QString m_name;
    bool m_started = false;
};

// Whether the test runs on an X display (the run that RunOnManagedDisplay starts).
inline bool OnXDisplay()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// Runs the current test again, alone, in a program of its own on a managed
// display (the X platform), and takes its result; skips the test where no
// such display (or a tool the test needs) is at hand. The caller returns
// after it.
inline void RunOnManagedDisplay(const QString& folder, const QStringList& tools = {})
{
    ManagedDisplay display(folder);
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << "needs " << tool.toStdString();
    }
    if (!display.IsStarted())
        GTEST_SKIP() << "needs Xvfb and openbox";
    const ::testing::TestInfo* const test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.Name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The run's display is the virtual one alone, not a desktop's it was started from.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2")
                   .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    // Longer than the waits of the run itself, which then tells what failed.
    const bool finished = run.waitForFinished(3 * kWaitMs);
    const QString output = QString::fromLocal8Bit(run.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

} // namespace tulk::test
