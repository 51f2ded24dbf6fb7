#pragma once

#include <QComboBox>

// The Com list: the numbered ports first, then the serial devices found on the machine. The found
// entries change while the program runs (an adapter plugged in or pulled out); what the user
// typed or chose stays in the list's text all the same.
class PortList : public QComboBox
{
    Q_OBJECT

public:
    explicit PortList(const QStringList &fixed, QWidget *parent = nullptr);

    void showPopup() override;

    // Puts these devices after the numbered ports, in place of those found before. An entry
    // that stays keeps its place; the text, the cursor and the selection in the list's line are
    // left as they are, and an open popup grows or shrinks to the new entries.
    void showDevices(const QStringList &devices);

signals:
    // The popup is about to open: the found devices should be looked for again.
    void opening();

private:
    qsizetype m_fixed;
};
