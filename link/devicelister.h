#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

// Lists the serial devices present on the machine, by their system names (/dev/ttyUSB0, COM3),
// on a thread of its own: finding them walks the system's device tree, which must not hold up
// the window. Asked again while a listing runs, it lists once more when that one ends, so that
// the last answer is never older than the last question.
class DeviceLister : public QObject
{
    Q_OBJECT

public:
    // Which devices exist. It runs on the listing thread and must not touch any QObject.
    using Source = std::function<QStringList()>;

    explicit DeviceLister(QObject *parent = nullptr);
    // Waits a moment for a listing still running; one that hangs in the system is left behind
    // rather than hold up the end of the program.
    ~DeviceLister() override;

    // Replaces the system's list of serial ports for every lister made afterwards, so that tests
    // can plug devices in and pull them out; an empty source restores the system's list.
    static void setSource(Source source);

    void refresh();

signals:
    void listed(const QStringList &devices);

private:
    void start();
    void finish();

    QThread *m_thread = nullptr;
    std::shared_ptr<QStringList> m_found;
    bool m_askedAgain = false;
};
