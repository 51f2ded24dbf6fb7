#pragma once

#include <QObject>

// Carries the end of the program to everything that is still running when it comes: once it is
// set, nothing that waits is answered any more and the program finishes with its status.
class ProgramEnd : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // From here on the program is to finish with this status; only the first call counts.
    void endProgram(int status);
    bool ending() const { return m_ending; }
    int status() const { return m_status; }

signals:
    void programEnded(int status);

private:
    bool m_ending = false;
    int m_status = 0;
};
