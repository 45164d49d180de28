#include <QApplication>
#include <QDialog>

// The yardstick of the login dialog's appearance: a Qt program that shows
// one empty dialog and nothing else.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("空白"));
    dialog.show();
    return application.exec();
}
