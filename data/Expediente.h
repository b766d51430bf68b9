#pragma once

#include <QString>

// The utility's expediente number: ten decimal digits, the tenth a check
// digit. With d1..d9 weighted 2, 9, 8, 7, 6, 5, 4, 3, 2 and r the weighted
// sum modulo 11, the number is valid when d10 equals r, and also when r is
// 10 and d10 is 0. Anything that is not ten decimal digits is not valid.
bool expedienteValido(const QString &expediente);
