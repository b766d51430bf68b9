/*
 * Rejects malformed numbers before any arithmetic, so the check digit is computed from ten ASCII
 * digits only.
 */
#include "data/Expediente.h"

#include <array>

bool expedienteValido(const QString &expediente)
{
    static constexpr std::array<int, 9> kWeights = {2, 9, 8, 7, 6, 5, 4, 3, 2};
    if (expediente.size() != 10)
        return false;
    for (const QChar c : expediente) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    int sum = 0;
    for (std::size_t i = 0; i < kWeights.size(); ++i)
        sum += kWeights[i] * expediente.at(static_cast<qsizetype>(i)).digitValue();
    const int remainder = sum % 11;
    const int check = expediente.at(9).digitValue();
    // 0000020000 is valid: the sum is 5*2 = 10, the remainder 10, the check digit 0.
    return check == remainder || (remainder == 10 && check == 0);
}
