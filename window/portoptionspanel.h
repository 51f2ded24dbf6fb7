#pragma once

#include "settings/settingcatalog.h"
#include "widgetkit/wholeframe.h"

#include <array>

class DeviceLister;
class PortList;
class QComboBox;

// The "Opciones de Puerto" panel: five editable lists naming a port, a speed, a parity, data bits
// and stop bits, their entries from the setting catalog. It only shows and collects choices;
// applying them is someone else's job.
class PortOptionsPanel : public WholeFrame
{
    Q_OBJECT

public:
    using Option = PortOption;

    explicit PortOptionsPanel(QWidget *parent = nullptr);

    QComboBox *list(Option option) const;

    // The choice was taken: it becomes what the list goes back to after a refused one.
    void accept(Option option);
    // The choice was refused: the list shows again what it showed before.
    void revert(Option option);
    // What the list goes back to after a refused choice.
    QString accepted(Option option) const;
    // A choice taken before was refused later: the list shows this text again, and goes back
    // to it after a refused choice.
    void restore(Option option, const QString &text);

signals:
    // The user picked an entry, or typed a value and pressed Enter or left the list; leaving
    // tells the last, where the focus has already gone elsewhere.
    void chosen(PortOptionsPanel::Option option, const QString &text, bool leaving);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row
    {
        QComboBox *list = nullptr;
        QString accepted;
    };

    void addRow(Option option, const char *labelName, const QString &caption, int labelTop,
                QComboBox *list, const char *listName, int listTop);
    void offer(Option option, bool leaving);

    std::array<Row, 5> m_rows;
    DeviceLister *m_lister;
    bool m_drawn = false;
    // Whether a list's field lost the focus last because its window went to the background.
    bool m_windowLeft = false;
};
