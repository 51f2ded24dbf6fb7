#include "window/sendbox.h"

#include "link/linktext.h"
#include "widgetkit/classicfont.h"
#include "widgetkit/twips.h"

#include <QLineEdit>
#include <QPushButton>

SendBox::SendBox(QWidget *window)
    : QObject(window)
    , m_button(new QPushButton(tr("Enviar"), window))
    , m_field(new QLineEdit(window))
{
    setObjectName(QStringLiteral("sendBox"));
    m_button->setObjectName(QStringLiteral("Command3"));
    m_button->setGeometry(Twips::rect(2280, 2640, 1455, 375));

    m_field->setObjectName(QStringLiteral("Text6"));
    m_field->setGeometry(Twips::rect(4080, 2640, 495, 375));
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setMaxLength(1);
    m_field->setAccessibleName(tr("Carácter a enviar"));
    m_field->setFont(classicFont(12, true));

    connect(m_button, &QPushButton::clicked, this, &SendBox::press);
}

void SendBox::press()
{
    const QString text = m_field->text();
    const std::optional<QByteArray> bytes = LinkText::toBytes(text);
    // Only a missing value is refused here; an empty box gives an empty array, which goes on to
    // sendRequested.
    if (!bytes) {
        emit unsendable(tr("El carácter «%1» no se puede enviar: no tiene un código de un solo "
                           "byte (Windows-1252). Escriba otro carácter.")
                            .arg(text));
        return;
    }
    emit sendRequested(*bytes);
}
