// The second floor for start-up figures: a window with the program's controls, of the same kinds,
// in the same number, with the same captions and list entries, at the same places, as a form
// drawn in a designer would have them, in the program's fonts and with Qt's Spanish translations
// loaded as the program loads them, but with nothing behind them: no port, no command line, no
// font fitting (its fonts are the ones the fitting keeps here, where every caption fits), no
// logic. Its lists hold the entries of the settings' catalog, which the window's panel lists.
// What the program costs above this is its own code's.

#include "settings/settingcatalog.h"
#include "toolkit/translations.h"
#include "widgetkit/classicfont.h"
#include "widgetkit/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace {

struct Row
{
    const char *caption;
    int labelWidth;
    int top;
};

void addFields(QGroupBox *frame)
{
    const Row rows[] = {{"Decimal", 615, 240}, {"Hexadecimal", 975, 600}, {"Binario", 615, 960},
                        {"Octal", 615, 1320}, {"Ascii", 615, 1680}};
    for (const Row &row : rows) {
        auto *label = new QLabel(QString::fromLatin1(row.caption), frame);
        label->setGeometry(Twips::rect(120, row.top, row.labelWidth, 255));
        auto *field = new QLineEdit(frame);
        field->setGeometry(Twips::rect(1200, row.top, 855, 285));
        label->setBuddy(field);
    }
}

void addLists(QGroupBox *frame)
{
    struct List
    {
        const char *caption;
        int labelTop;
        int listTop;
        QStringList entries;
    };
    // The settings' entries come from the catalog, as the window's panel takes them.
    const List lists[] = {
        {"Com", 360, 240, {"Com 1", "Com 2", "Com 3", "Com 4"}},
        {"Velocidad", 720, 600, SettingCatalog::panelEntries(PortOption::Speed)},
        {"Paridad", 1080, 960, SettingCatalog::panelEntries(PortOption::Parity)},
        {"Datos", 1440, 1320, SettingCatalog::panelEntries(PortOption::DataBits)},
        {"Parada", 1800, 1680, SettingCatalog::panelEntries(PortOption::StopBits)},
    };
    for (const List &entry : lists) {
        auto *label = new QLabel(QString::fromLatin1(entry.caption), frame);
        label->setGeometry(Twips::rect(120, entry.labelTop, 855, 255));
        auto *list = new QComboBox(frame);
        list->setGeometry(Twips::rect(960, entry.listTop, 1095, 315));
        list->setEditable(true);
        list->addItems(entry.entries);
        list->setCurrentIndex(-1);
        label->setBuddy(list);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installSpanishTranslations(app);
    QWidget window;
    window.setWindowTitle(QStringLiteral("recepcion-controlswindow"));
    window.setFont(classicFont(8));
    window.resize(Twips::size(6420, 3360));

    auto *fields = new QGroupBox(QStringLiteral("Recepcion"), &window);
    fields->setGeometry(Twips::rect(120, 120, 2295, 2175));
    addFields(fields);
    auto *options = new QGroupBox(QStringLiteral("Opciones de Puerto"), &window);
    options->setGeometry(Twips::rect(4080, 120, 2175, 2175));
    addLists(options);

    auto *exit = new QPushButton(QStringLiteral("Salir"), &window);
    exit->setGeometry(Twips::rect(2520, 600, 1335, 375));
    QObject::connect(exit, &QPushButton::clicked, &window, &QWidget::close);
    auto *receive = new QPushButton(QStringLiteral("Recibir"), &window);
    receive->setGeometry(Twips::rect(2520, 120, 1335, 375));
    auto *hint = new QLabel(QStringLiteral("Precione Recibir para ver los datos del Buffer de "
                                           "recepcion Antes Elija las opcionesdel puerto"),
                            &window);
    hint->setGeometry(Twips::rect(2520, 1080, 1455, 1335));
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hint->setWordWrap(true);
    auto *rule = new QFrame(&window);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(Twips::toPixels(120), Twips::toPixels(2520) - 1, Twips::toPixels(6000) + 1, 2);
    auto *picture = new QLabel(&window);
    picture->setPixmap(QPixmap(QStringLiteral(":/recepcion-serial-32.png")));
    picture->setGeometry(Twips::rect(960, 2640, 480, 480));
    auto *send = new QPushButton(QStringLiteral("Enviar"), &window);
    send->setGeometry(Twips::rect(2280, 2640, 1455, 375));
    auto *character = new QLineEdit(&window);
    character->setGeometry(Twips::rect(4080, 2640, 495, 375));
    character->setAlignment(Qt::AlignCenter);
    character->setMaxLength(1);
    character->setFont(classicFont(12, true));

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    exit->setFocus();
    window.show();
    return QApplication::exec();
}
