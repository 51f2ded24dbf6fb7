// The Com list looks for serial devices again each time it opens, off the window's thread.
#include "link/devicelister.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

const QStringList kNumbered = {"Com 1", "Com 2", "Com 3", "Com 4"};

// The machine's serial devices as the test plugs them in and pulls them out, behind a gate
// that holds listings back. The lister asks from its own thread; each listing takes its
// snapshot first and then waits at the gate, as a slow walk through the devices would.
class Machine
{
public:
    void plug(const QString &device)
    {
        const std::lock_guard lock(m_mutex);
        m_present.append(device);
    }
    void pull(const QString &device)
    {
        const std::lock_guard lock(m_mutex);
        m_present.removeAll(device);
    }
    void shutGate()
    {
        const std::lock_guard lock(m_mutex);
        m_shut = true;
    }
    void openGate()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_shut = false;
        }
        m_opened.notify_all();
    }
    int started() const
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }
    int finished() const
    {
        const std::lock_guard lock(m_mutex);
        return m_finished;
    }
    int mostAtOnce() const
    {
        const std::lock_guard lock(m_mutex);
        return m_mostAtOnce;
    }

    // Shared with the listing threads, which may outlive the window and the test function.
    static DeviceLister::Source sourceOf(const std::shared_ptr<Machine> &machine)
    {
        return [machine] { return machine->list(); };
    }

private:
    QStringList list()
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        m_mostAtOnce = std::max(m_mostAtOnce, m_started - m_finished);
        const QStringList snapshot = m_present;
        m_opened.wait(lock, [this] { return !m_shut; });
        ++m_finished;
        return snapshot;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    QStringList m_present;
    bool m_shut = false;
    int m_started = 0;
    int m_finished = 0;
    int m_mostAtOnce = 0;
};

QStringList entries(const QComboBox *list)
{
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown.append(list->itemText(i));
    return shown;
}

QString described(const QComboBox *list)
{
    return QStringLiteral("entries: %1; text: «%2»")
        .arg(entries(list).join(QStringLiteral(", ")), list->currentText());
}

void pick(QComboBox *list, int row)
{
    if (!list->view()->isVisible())
        list->showPopup();
    QAbstractItemView *view = list->view();
    view->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

} // namespace

class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void pluggedDevicesComeAndGo();
    void theLineKeepsThePortInUse();
    void typingSurvivesAListing();
    void askedAgainWhileListing();
    void windowEndsDuringAListing_data();
    void windowEndsDuringAListing();

private:
    std::shared_ptr<Machine> m_machine = std::make_shared<Machine>();
};

void TestPortList::cleanup()
{
    m_machine->openGate();
    m_machine = std::make_shared<Machine>();
    DeviceLister::setSource({});
}

void TestPortList::pluggedDevicesComeAndGo()
{
    PtyDevice first;
    PtyDevice later;
    QVERIFY2(first.isValid() && later.isValid(), qPrintable(first.errorString() + later.errorString()));
    m_machine->plug(first.path());
    DeviceLister::setSource(Machine::sourceOf(m_machine));
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    auto *list = w.form->findChild<QComboBox *>("Combo5");
    QTRY_VERIFY2(entries(list) == kNumbered + QStringList{first.path()},
                 qPrintable("waited for the device present at start; " + described(list)));

    // Plugged in while the program runs: it is there once the list has opened.
    m_machine->plug(later.path());
    list->showPopup();
    const QStringList both = kNumbered + QStringList{first.path(), later.path()};
    QTRY_VERIFY2(entries(list) == both,
                 qPrintable("waited for the plugged-in device; " + described(list)));
    QAbstractItemView *view = list->view();
    QVERIFY2(view->isVisible(), "the list stays open");
    QVERIFY2(view->viewport()->rect().contains(view->visualRect(list->model()->index(5, 0))),
             "the open list shows the new entry without scrolling");
    QVERIFY2(list->currentText().isEmpty(), "listing chooses nothing");
    list->hidePopup();

    // Pulled out: gone at the next opening; the device plugged in later can be picked and used.
    m_machine->pull(first.path());
    list->showPopup();
    QTRY_VERIFY2(entries(list) == kNumbered + QStringList{later.path()},
                 qPrintable("waited for the pulled-out device to go; " + described(list)));
    pick(list, 4);
    QTRY_VERIFY2(w.form->link().port().device == later.path(), "waited for the line to move to the new device");
    later.setReply("L");
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "L", "waited for the answer from the new device");
    QVERIFY(w.openMessages().isEmpty());
}

void TestPortList::theLineKeepsThePortInUse()
{
    PtyDevice adapter;
    QVERIFY2(adapter.isValid(), qPrintable(adapter.errorString()));
    m_machine->plug(adapter.path());
    DeviceLister::setSource(Machine::sourceOf(m_machine));
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    auto *list = w.form->findChild<QComboBox *>("Combo5");
    QTRY_VERIFY2(list->count() == 5, qPrintable("waited for the start-up listing; " + described(list)));
    pick(list, 4);
    QTRY_VERIFY2(w.form->link().port().device == adapter.path(), "waited for the line to move to the adapter");

    // The chosen entry goes from the list; the line still names the port in use.
    m_machine->pull(adapter.path());
    list->showPopup();
    QTRY_VERIFY2(entries(list) == kNumbered, qPrintable("waited for the entry to go; " + described(list)));
    QCOMPARE(list->currentText(), adapter.path());
    list->hidePopup();
    QCOMPARE(list->currentText(), adapter.path());
    QCOMPARE(w.form->link().port().device, adapter.path());
    QVERIFY(w.openMessages().isEmpty());
}

void TestPortList::typingSurvivesAListing()
{
    PtyDevice adapter;
    QVERIFY2(adapter.isValid(), qPrintable(adapter.errorString()));
    m_machine->plug(adapter.path());
    m_machine->shutGate();
    DeviceLister::setSource(Machine::sourceOf(m_machine));
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    auto *list = w.form->findChild<QComboBox *>("Combo5");
    QTRY_VERIFY2(m_machine->started() == 1, "waited for the start-up listing to begin");

    // The user is half-way through typing a device's name, with its last letter selected, when
    // the devices found at start arrive.
    const QString typed = adapter.path().chopped(1) + QLatin1Char('X');
    QLineEdit *line = list->lineEdit();
    line->setFocus();
    QTest::keyClicks(line, typed);
    QTest::keyClick(line, Qt::Key_Left, Qt::ShiftModifier);
    m_machine->openGate();
    QTRY_VERIFY2(list->count() == 5, qPrintable("waited for the start-up listing; " + described(list)));

    QCOMPARE(line->text(), typed);
    QCOMPARE(line->selectedText(), "X");
    QCOMPARE(line->cursorPosition(), typed.size() - 1);
    QVERIFY(line->isModified());
    QTest::keyClicks(line, adapter.path().right(1));
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_VERIFY2(w.form->link().port().device == adapter.path(), "waited for the line to move to the typed device");
    QVERIFY(w.openMessages().isEmpty());
}

void TestPortList::askedAgainWhileListing()
{
    PtyDevice adapter;
    QVERIFY2(adapter.isValid(), qPrintable(adapter.errorString()));
    m_machine->shutGate();
    DeviceLister::setSource(Machine::sourceOf(m_machine));
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    auto *list = w.form->findChild<QComboBox *>("Combo5");
    QTRY_VERIFY2(m_machine->started() == 1, "waited for the start-up listing to begin");

    // Plugged in after the start-up listing looked: the list opened twice meanwhile must still
    // end up showing it, with one listing after the running one, never two at once.
    m_machine->plug(adapter.path());
    list->showPopup();
    list->hidePopup();
    list->showPopup();
    m_machine->openGate();
    QTRY_VERIFY2(entries(list) == kNumbered + QStringList{adapter.path()},
                 qPrintable("waited for the listing after the running one; " + described(list)));
    QCOMPARE(m_machine->finished(), 2);
    QCOMPARE(m_machine->mostAtOnce(), 1);
    QVERIFY2(list->currentText().isEmpty(), "listing chooses nothing");
}

void TestPortList::windowEndsDuringAListing_data()
{
    QTest::addColumn<bool>("stuck");
    QTest::newRow("listing ends as the window goes") << false;
    QTest::newRow("listing stuck in the system") << true;
}

void TestPortList::windowEndsDuringAListing()
{
    QFETCH(bool, stuck);
    m_machine->shutGate();
    DeviceLister::setSource(Machine::sourceOf(m_machine));
    auto w = std::make_unique<WindowFixture>();
    QVERIFY2(w->start(), qPrintable(w->device.errorString()));
    w->form->findChild<QComboBox *>("Combo5")->showPopup();
    QTRY_VERIFY2(m_machine->started() == 1, "waited for a listing to begin");

    // Its answer must find no window to write into, and the end must not wait for it forever.
    if (!stuck)
        m_machine->openGate();
    w.reset();
    m_machine->openGate();
    QTRY_VERIFY2(m_machine->finished() == 1, "waited for the listing left behind to end");
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_machine->started(), 1);
}

QTEST_MAIN(TestPortList)
#include "tst_portlist.moc"
