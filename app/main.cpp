#include "app/Arranque.h"

int main(int argc, char **argv) { return ejecutarVoltaneraIEE(argc, argv); }
