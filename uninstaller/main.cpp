// Desinstalar: removes VoltaneraIEE from the machine (shortcuts, program
// folder, configuration and uninstall record) with one click.
#include "uninstaller/Umain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // No application title: the message boxes carry the program's name.
    QApplication application(argc, argv);
    TFmain Fmain;
    Fmain.show();
    return QApplication::exec();
}
