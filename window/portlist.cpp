#include "window/portlist.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalBlocker>

PortList::PortList(const QStringList &fixed, QWidget *parent)
    : QComboBox(parent)
    , m_fixed(fixed.size())
{
    setEditable(true);
    addItems(fixed);
}

void PortList::showPopup()
{
    emit opening();
    QComboBox::showPopup();
}

void PortList::showDevices(const QStringList &devices)
{
    QStringList wanted;
    for (const QString &device : devices) {
        if (!wanted.contains(device) && findText(device, Qt::MatchExactly) < 0)
            wanted.append(device);
    }
    QList<int> gone;
    for (int row = count() - 1; row >= m_fixed; --row) {
        if (!devices.contains(itemText(row)))
            gone.append(row);
    }
    if (wanted.isEmpty() && gone.isEmpty())
        return;

    QLineEdit *line = lineEdit();
    const QString text = line->text();
    const int cursor = line->cursorPosition();
    const int selectionStart = line->selectionStart();
    const int selectionLength = line->selectionLength();
    const bool modified = line->isModified();
    const QString chosen = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    const QString highlighted = view()->currentIndex().data().toString();
    const bool open = view()->isVisible();

    const QSignalBlocker quiet(this);
    for (const int row : gone)
        removeItem(row);
    addItems(wanted);

    // Removing the chosen entry makes another one current, and puts that one's text into the
    // line: the line must go on showing the port in use, or what the user is typing.
    const int stillChosen = chosen.isEmpty() ? -1 : findText(chosen, Qt::MatchExactly);
    if (currentIndex() != stillChosen)
        setCurrentIndex(stillChosen);
    if (line->text() != text) {
        line->setText(text);
        line->setModified(modified);
        if (selectionLength <= 0)
            line->setCursorPosition(cursor);
        else if (cursor == selectionStart)
            line->setSelection(selectionStart + selectionLength, -selectionLength);
        else
            line->setSelection(selectionStart, selectionLength);
    }

    if (open && count() > 0) {
        // Showing the popup again fits it to the entries it has now; the row under the user's
        // keys stays highlighted.
        QComboBox::showPopup();
        const int row = findText(highlighted, Qt::MatchExactly);
        if (row >= 0)
            view()->setCurrentIndex(model()->index(row, modelColumn()));
    }
}
