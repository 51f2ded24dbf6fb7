#pragma once

#include <QObject>

class QLineEdit;
class QPushButton;
class QWidget;

// "Enviar" and the one-character box beside it. The box keeps its character, so each press sends
// it again.
class SendBox : public QObject
{
    Q_OBJECT

public:
    explicit SendBox(QWidget *window);

    QPushButton *button() const { return m_button; }
    QLineEdit *field() const { return m_field; }

signals:
    // The byte to send, or no byte at all for an empty box.
    void sendRequested(const QByteArray &bytes);
    // The box holds a character that has no single byte on the line; nothing was sent.
    void unsendable(const QString &message);

private:
    void press();

    QPushButton *m_button;
    QLineEdit *m_field;
};
