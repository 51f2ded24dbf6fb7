#pragma once

#include "widgetkit/wholeframe.h"

class QLabel;
class QLineEdit;

// The "Recepcion" panel: the first byte of a reply in four bases, and the whole reply as text.
class ReceivePanel : public WholeFrame
{
    Q_OBJECT

public:
    explicit ReceivePanel(QWidget *parent = nullptr);

    // Fills the fields from a reply (never empty): the four bases show its first byte.
    void showReply(const QByteArray &reply);

    QLineEdit *decimalField() const { return m_decimal; }
    QLineEdit *hexadecimalField() const { return m_hexadecimal; }
    QLineEdit *binaryField() const { return m_binary; }
    QLineEdit *octalField() const { return m_octal; }
    QLineEdit *asciiField() const { return m_ascii; }

private:
    // The Ascii field's tooltip and accessible description for its text: the bytes it stands
    // for, with their count.
    static QString bytesDescription(const QByteArray &bytes);
    void describeAscii(const QString &text);
    void showAsciiMenu(const QPoint &position);
    QLineEdit *addRow(const char *labelName, const QString &caption, const char *fieldName,
                      int labelWidth, int top);

    QLineEdit *m_decimal;
    QLineEdit *m_hexadecimal;
    QLineEdit *m_binary;
    QLineEdit *m_octal;
    QLineEdit *m_ascii;
};
