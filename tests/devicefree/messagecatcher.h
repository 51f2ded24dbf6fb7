#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>

// Answers every modal message box that comes up while it lives, keeping their texts.
class MessageCatcher : public QObject
{
public:
    MessageCatcher()
    {
        m_timer.setInterval(std::chrono::milliseconds(10));
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start();
    }
    QStringList texts;
    // Whether any other window was on screen while a message was up.
    bool otherWindowShown = false;
    // Whether any message came without a window icon, as the window's own.
    bool iconMissing = false;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts.append(box->text());
        if (box->windowIcon().isNull())
            iconMissing = true;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w != box && w->isVisible())
                otherWindowShown = true;
        }
        box->accept();
    }
    QTimer m_timer;
};
