#pragma once

#include <QString>

#include <sys/types.h>

// The device simulator as a process of its own, for programs started from outside: it makes a
// pseudo-terminal and answers on its master side until it ends with this object.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(const QString &program);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    bool isRunning() const { return !m_path.isEmpty(); }
    QString errorString() const { return m_error; }
    // The port the programs are to open.
    QString path() const { return m_path; }

private:
    pid_t m_pid = -1;
    // The simulator's standard input: it ends when this closes, also when the bench dies.
    int m_lifeline = -1;
    QString m_path;
    QString m_error;
};
